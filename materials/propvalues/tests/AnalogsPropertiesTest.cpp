// The analogs window with the property-value windows of the program: a row's value edited in the value dialog,
// the source of an inherited row, and the object properties shown by the properties frame.

#include "materials/catalog/analogs/AnalogsWindow.h"
#include "materials/model/ModelCast.h"
#include "materials/propvalues/InheritedPropValueInfo.h"
#include "materials/propvalues/tests/PropValuesFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace materials::catalogtest {
namespace {

// "Сталь 20" with a grade of its own and the finish its group gives it; "Сталь 45" of the same group.
class AnalogsPropertiesTest : public PropValuesFixture {
protected:
    // The finish is valued only on the group, so both steels inherit it, while each steel holds a
    // grade of its own: 20 against 45. A search by grade can therefore tell the steels apart and a
    // search by finish cannot, which both tests rely on.
    AnalogsPropertiesTest() {
        om::Object* group = PropGroup(QStringLiteral("Общие"), common);
        grade = Def(QStringLiteral("Марка"), group, 2);
        finish = Def(QStringLiteral("Покрытие"), group, 2);
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        s20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        s45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        Value(steels, finish, QStringLiteral("нет"));
        Value(s20, grade, QStringLiteral("20"));
        Value(s45, grade, QStringLiteral("45"));
        // Built last, on s20, when the values its rows show already exist.
        window = std::make_unique<TfrmObjectAnalogs>(*space, s20, nullptr);
        window->show();
        ProcessEvents();
    }
    ~AnalogsPropertiesTest() override {
        // Members are destroyed only after this body ends, so the explicit reset is what makes the
        // window go before the progress indicator gets its null handler.
        window.reset();
        GetProgressIndicator().SetHandler(false, nullptr);
    }
    void Value(om::Object* holder, om::Object* def, const QString& text) {
        auto* v = system->create<TPropValue>();
        v->setPropDef(ModelCast<TPropDef>(def));
        v->setPropHavingObject(ModelCast<TPropHavingObject>(holder));
        v->setFormatType(4);
        v->setTextValue(text);
    }
    // Gives the first top-level row whose column 1 holds the property's name, or -1. QTreeWidget
    // answers a null item for -1, so a missing row must be caught before its item is used.
    int Row(const QString& property) {
        for (int i = 0; i < window->Grid()->topLevelItemCount(); ++i)
            if (window->Grid()->topLevelItem(i)->text(1) == property) return i;
        return -1;
    }
    // The script has to be in place before trigger(), because the lambda runs while the dialog is
    // open inside that call and writes to the local string by reference. Without such a dialog the
    // text comes back empty.
    QString InfoObjectText(QAction* command) {
        QString shown;
        Script({[&](QDialog& d) {
            auto* info = qobject_cast<TfrmInheritedPropValueInfo*>(&d);
            EXPECT_NE(info, nullptr);
            if (info) shown = info->ObjectEdit()->text();
            return int(QDialog::Rejected);
        }});
        command->trigger();
        return shown;
    }

    om::Object *grade, *finish, *steels, *s20, *s45;
    std::unique_ptr<TfrmObjectAnalogs> window;
};

TEST_F(AnalogsPropertiesTest, ARowsValueIsEditedInTheValueDialogAndTheConditionsFollowIt) {
    const int row = Row(QStringLiteral("Марка"));
    ASSERT_GE(row, 0);
    QTreeWidget* grid = window->Grid();
    // The button is not part of the tree item: it sits in the widget placed over column 2 and is
    // found by its object name.
    auto* ellipsis = grid->itemWidget(grid->topLevelItem(row), 2)->findChild<QToolButton*>(QStringLiteral("btnEditValue"));
    ASSERT_NE(ellipsis, nullptr);
    // The dialog's own result is handed back instead of a fixed Accepted, so the caller sees what
    // the click on OK really led to.
    Script({[](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edText"))->setText(QStringLiteral("45"));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return d.result();
    }});
    // Counted just before the click, so dialogs opened earlier do not matter and exactly one more
    // is expected.
    const int opened = modalCount;
    ellipsis->click();
    EXPECT_EQ(modalCount, opened + 1) << "the value dialog opens";
    EXPECT_EQ(window->Logic().RowValueText(Row(QStringLiteral("Марка"))), QStringLiteral("45"));
    // Only the grade is ticked (the inherited finish is not): the edited grade finds "Сталь 45".
    window->FindOrStop();
    // The condition now asks for grade 45, which s45 holds, although the window was opened on the
    // steel with grade 20.
    EXPECT_EQ(window->Logic().Results(), TSearchList{s45});
    EXPECT_EQ(window->Logic().Contexts().front()->Condition(0)->Text, QStringLiteral("45"));
}

TEST_F(AnalogsPropertiesTest, TheSourceOfAnInheritedRowAndOfAnInheritedObjectValueIsShown) {
    QAction* rowSource = window->Action(QStringLiteral("ActionInheritedInfo"));
    window->Grid()->setCurrentItem(window->Grid()->topLevelItem(Row(QStringLiteral("Марка"))));
    EXPECT_FALSE(rowSource->isEnabled());
    window->Grid()->setCurrentItem(window->Grid()->topLevelItem(Row(QStringLiteral("Покрытие"))));
    ASSERT_TRUE(rowSource->isEnabled());
    // The dialog must name the group that holds the finish, not s20, whose row was current.
    EXPECT_EQ(InfoObjectText(rowSource), TextOf(steels, u"displayValue"));
    // The object properties of a result: own and inherited values of the properties frame, read-only.
    window->Grid()->setCurrentItem(window->Grid()->topLevelItem(Row(QStringLiteral("Марка"))));
    // With the finish ticked and the grade not, the inherited value alone decides. Both steels
    // have it, yet only s45 is expected: the steel the window was opened on is not among its own
    // analogs.
    window->Logic().SetRowTicked(Row(QStringLiteral("Покрытие")), true);
    window->Logic().SetRowTicked(Row(QStringLiteral("Марка")), false);
    window->FindOrStop();
    ASSERT_EQ(window->Logic().Results(), TSearchList{s45});
    window->ShowSubProperties(true);
    window->ResultList()->setCurrentItem(window->ResultList()->topLevelItem(0));
    ProcessEvents();
    QTableView* values = window->SubPropertiesGrid();
    // One row for the grade s45 holds itself and one for the finish from its group.
    ASSERT_EQ(values->model()->rowCount(), 2);
    QAction* valueSource = window->Action(QStringLiteral("ActionInheritedSubInfo"));
    // The rows are told apart by the property name in column 2, so the check does not depend on
    // their order. The source command must be enabled for the inherited row and disabled for the
    // other.
    for (int r = 0; r < 2; ++r) {
        values->setCurrentIndex(values->model()->index(r, 2));
        values->selectRow(r);
        const bool inherited = values->model()->index(r, 2).data().toString() == QStringLiteral("Покрытие");
        EXPECT_EQ(valueSource->isEnabled(), inherited) << r;
        if (inherited) { EXPECT_EQ(InfoObjectText(valueSource), TextOf(steels, u"displayValue")); }
    }
    // Nothing of the frame edits: no command adds a value to the result.
    for (QAction* a : values->actions()) EXPECT_FALSE(a->isVisible() && a->isEnabled() && a->text().contains(u"Добав"));
}

}  // namespace
}  // namespace materials::catalogtest
