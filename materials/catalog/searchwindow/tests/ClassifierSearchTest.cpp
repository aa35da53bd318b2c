// A search of the external classifier's objects: its property definitions chosen in "Выбор типа свойства", the
// condition editor's pages for them, and the conditions matched against the classifier's values.

#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/searchwindow/SelectExternalPropDef.h"
#include "materials/catalog/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelServices.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

namespace materials::catalogtest {
namespace {

// Fixture with a small external classifier: two length units, two categories, three property
// definitions and two leaves under one node. Modal dialogs are answered by the step a test sets
// beforehand, so a test can drive the select window without a user. The search logic is already
// switched to the classifier's objects.
class ClassifierSearchTest : public CatalogFixture {
protected:
    ClassifierSearchTest() {
        // The tests expect texts with a decimal comma, whatever the locale of the machine.
        SetDecimalSeparator(u',');
        ShippedUnits();
        length = system->create(u"MeasurementEntity");
        // The factor counts how many of the unit make one basic unit: 1 for the metre and 1000 for
        // the millimetre, so 20 mm is 0,02 m.
        metre = FactorUnit(length, QStringLiteral("м"), 1);
        millimetre = FactorUnit(length, QStringLiteral("мм"), 1000);
        physical = Category(QStringLiteral("Физические"));
        om::Object* naming = Category(QStringLiteral("Наименования"));
        // The type numbers show in the window as "Числовой" for 0, "Перечислимый" for 1 and
        // "Логический" for 3. Only this definition has a unit.
        diameter = Definition(QStringLiteral("Диаметр"), 0, physical, millimetre);
        grade = Definition(QStringLiteral("Марка"), 1, naming);
        // Created as "Ст3", then "Ст20", the reverse of their text order, so the editor's list
        // shows whether it sorts by value. grades[0] is "Ст3" and grades[1] is "Ст20".
        for (const char* value : {"Ст3", "Ст20"}) {
            om::Object* e = system->create(u"ExternalEnum");
            e->set(u"value", QString::fromUtf8(value));
            e->set(u"externalPropDef", grade);
            grades.push_back(e);
        }
        note = Definition(QStringLiteral("Арматура"), 3, naming);
        root = system->create(u"ClassificationNode");
        root->set(u"name", QStringLiteral("Прокат"));
        // LeafOf links to root, diameter and grade, so those must exist by now.
        bar10 = LeafOf(QStringLiteral("Круг 10"), 10, grades[0]);
        bar20 = LeafOf(QStringLiteral("Круг 20"), 20, grades[1]);
        logic = std::make_unique<TSearchWindowLogic>(*space);
        logic->SetObjectType(sotExternal);
        // Takes the place of the modal loop: the dialog is shown, the current step acts on it, and
        // the step's return value becomes the dialog's result. With no step set the dialog counts
        // as rejected.
        runner = std::make_unique<TModalRunnerScope>([this](QDialog& dialog) {
            dialog.show();
            ProcessEvents();
            const int result = step ? step(dialog) : int(QDialog::Rejected);
            // A step answers one dialog only. A second dialog opened without a new step is
            // rejected rather than handled by a step meant for another window.
            step = nullptr;
            dialog.hide();
            return result;
        });
    }

    om::Object* Category(const QString& name) {
        om::Object* c = system->create(u"ExternalPropDefCategory");
        c->set(u"name", name);
        return c;
    }
    om::Object* Definition(const QString& name, int type, om::Object* category, om::Object* unit = nullptr) {
        om::Object* d = system->create(u"ExternalPropDef");
        d->set(u"name", name);
        d->set(u"propType", qint32(type));
        d->set(u"category", category);
        d->set(u"extKey", QStringLiteral("DEM") + name);
        if (unit) d->set(u"measurementUnit", unit);
        return d;
    }
    // Makes a leaf under root with two property values, a diameter and a grade. The number is
    // stored as given, in the millimetres of the diameter's definition.
    om::Object* LeafOf(const QString& designation, double millimetres, om::Object* enumValue) {
        om::Object* leaf = system->create(u"ClassificationLeaf");
        leaf->set(u"designation", designation);
        leaf->set(u"partOfM", root);
        om::Object* size = system->create(u"ExternalProp");
        size->set(u"externalPropDef", diameter);
        size->set(u"numberOriginal", millimetres);
        size->set(u"classificationLeaf", leaf);
        om::Object* kind = system->create(u"ExternalProp");
        kind->set(u"externalPropDef", grade);
        kind->set(u"enumValue", enumValue);
        kind->set(u"classificationLeaf", leaf);
        return leaf;
    }
    // A property-value condition of the classifier search, as "Добавить" makes it and the editor turns it.
    TSearchCondition* PropertyCondition() {
        // The search type is set directly on the condition, so an editor opened on it starts at
        // the property-value page.
        TSearchCondition* c = logic->NewCondition(-1);
        c->SearchType = stPropValue;
        return c;
    }
    // The editor's "..." answered in "Выбор типа свойства" by choosing the definition's row.
    void ChooseInSelect(TfrmSearchConditionEditor& editor, om::Object* definition) {
        // The definition is captured by value because the step runs later, inside the click below.
        // The cast relies on the select window being the next modal dialog to open.
        step = [definition](QDialog& dialog) {
            auto& select = static_cast<TfrmSelectExternalPropDef&>(dialog);
            const int row = select.Logic().RowOf(definition);
            EXPECT_GE(row, 0);
            select.Grid()->setCurrentItem(select.Grid()->topLevelItem(row));
            select.SelectAction()->trigger();
            return select.result();
        };
        // The click returns only after the step has answered the dialog, so the editor already
        // holds the definition when this helper ends.
        editor.PropertyButton()->click();
    }
    TSearchList Search() {
        logic->Search();
        return logic->Results();
    }

    TScriptedMessageService boxes;
    // Declared after boxes, so it is destroyed first and the service is no longer installed when
    // boxes goes.
    TMessageServiceScope scope{boxes};
    std::function<int(QDialog&)> step;
    // Its lambda uses step, which is declared earlier and therefore outlives it.
    std::unique_ptr<TModalRunnerScope> runner;
    // These have no initial values; the constructor's body sets each of them.
    om::Object *length, *metre, *millimetre, *physical, *diameter, *grade, *note, *root, *bar10, *bar20;
    std::vector<om::Object*> grades;
    std::unique_ptr<TSearchWindowLogic> logic;
};

TEST_F(ClassifierSearchTest, TheSelectListsEveryDefinitionByNameWithItsUnitTypeAndCategory) {
    // The constructor fills the grid, so the rows can be checked before the window is shown.
    TfrmSelectExternalPropDef window(*space);
    ASSERT_EQ(window.Grid()->topLevelItemCount(), 3);
    // The rows come by name, not in the order of creation, which was "Диаметр", "Марка",
    // "Арматура". Definitions without a unit show an empty cell.
    const QStringList expected[] = {{QStringLiteral("Арматура"), QString(), QStringLiteral("Логический"), QStringLiteral("Наименования")},
                                    {QStringLiteral("Диаметр"), QStringLiteral("мм"), QStringLiteral("Числовой"), QStringLiteral("Физические")},
                                    {QStringLiteral("Марка"), QString(), QStringLiteral("Перечислимый"), QStringLiteral("Наименования")}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(window.Grid()->topLevelItem(row)->text(column), expected[row][column]) << row << ' ' << column;
    // "Вы&брать" needs a focused row; "В&ыход" chooses nothing.
    window.Grid()->setCurrentItem(nullptr);
    EXPECT_FALSE(window.SelectAction()->isEnabled());
    window.Grid()->setCurrentItem(window.Grid()->topLevelItem(1));
    EXPECT_TRUE(window.SelectAction()->isEnabled());
    window.show();
    ProcessEvents();
    // Besides the check, this leaves a picture of the window in the folder the build names.
    EXPECT_TRUE(window.grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("SelectExternalPropDef.png"))));
    step = [](QDialog& dialog) {
        static_cast<TfrmSelectExternalPropDef&>(dialog).ExitAction()->trigger();
        return dialog.result();
    };
    // Leaving the window returns null and not the current definition that was passed in, so a
    // caller can tell that nothing was chosen.
    EXPECT_EQ(SelectExternalPropDef(*space, grade), nullptr);
    step = [](QDialog& dialog) {
        auto& select = static_cast<TfrmSelectExternalPropDef&>(dialog);
        // The current definition is focused; a double click on a row chooses it.
        EXPECT_EQ(select.FocusedDefinition(), select.Logic().Definition(2));
        // Row 1 is clicked while row 2 has the focus, so the result proves that the double click
        // moves the focus before it chooses. The signal is emitted directly, with no mouse event.
        emit select.Grid()->itemDoubleClicked(select.Grid()->topLevelItem(1), 0);
        return select.result();
    };
    EXPECT_EQ(SelectExternalPropDef(*space, grade), diameter);
}

TEST_F(ClassifierSearchTest, AnEnumerationConditionIsMadeFromTheClassifiersValuesAndFindsItsLeaves) {
    TSearchCondition* c = PropertyCondition();
    // The last argument is the editor's mode: 0 for a new condition, 1 for one opened again and 2
    // for viewing.
    TfrmSearchConditionEditor editor(*space, *c, 0);
    ASSERT_TRUE(editor.PropertyButton()->isEnabled());
    // A property-value condition cannot be confirmed until it has a property.
    EXPECT_FALSE(editor.OkEnabled());
    ChooseInSelect(editor, grade);
    EXPECT_EQ(c->ExternalPropDef, grade);
    EXPECT_TRUE(editor.OkEnabled());
    // The classifier's values of the definition, by value.
    ASSERT_EQ(editor.EnumBox()->count(), 2);
    EXPECT_EQ(editor.EnumBox()->itemText(0), QStringLiteral("Ст20"));
    editor.EnumBox()->setCurrentIndex(0);
    ASSERT_TRUE(editor.Apply());
    EXPECT_EQ(c->Text, QStringLiteral("Ст20"));
    // "Ст20" was given to the 20 mm leaf alone; the other one holds "Ст3".
    EXPECT_EQ(Search(), TSearchList{bar20});
    // Opened again, the condition shows its definition and value.
    TfrmSearchConditionEditor again(*space, *c, 1);
    EXPECT_EQ(again.EnumBox()->currentText(), QStringLiteral("Ст20"));
    // A new condition of the classifier search is one the list offers ("наименованию").
    TSearchCondition* byName = logic->NewCondition(-1);
    TfrmSearchConditionEditor named(*space, *byName, 0);
    // Apply is not called here: the type is already settled once the editor has been constructed.
    EXPECT_EQ(byName->SearchType, stExternalName);
}

TEST_F(ClassifierSearchTest, TheClassifiersNumbersCompareInTheBasicUnit) {
    TSearchCondition* c = PropertyCondition();
    TfrmSearchConditionEditor editor(*space, *c, 0);
    ChooseInSelect(editor, diameter);
    // The definition's own unit is chosen among its entity's units.
    EXPECT_EQ(editor.UnitBox()->currentText(), QStringLiteral("мм"));
    EXPECT_EQ(editor.UnitBox()->count(), 2);
    // The number is read in the unit shown beside it, so this means 20 mm, the stored diameter of
    // bar20.
    editor.NumberEdit()->setText(QStringLiteral("20"));
    ASSERT_TRUE(editor.Apply());
    EXPECT_EQ(c->MUnit, millimetre);
    EXPECT_EQ(Search(), TSearchList{bar20});
    // In metres: 0,02 m is the 20 mm bar.
    c->MUnit = metre;
    // The condition is changed directly, past the editor. Its number always goes with MUnit: 0.02
    // m times 1000 is the stored 20 mm.
    c->NumberValue = 0.02;
    EXPECT_EQ(Search(), TSearchList{bar20});
    c->Operation = 3;  // less than 0,015 m
    // 10 mm is 0.010 m and passes; 20 mm is 0.020 m and does not.
    c->NumberValue = 0.015;
    EXPECT_EQ(Search(), TSearchList{bar10});
}
// A number of an external property is kept in its definition's unit and compared in the basic unit; the condition
// editor offers the units of that unit's entity, and the search converts the number it was given in one of them
// (1500 mm is below 2 m and above 1000 mm, which the numbers alone would say the other way round).
TEST_F(ClassifierSearchTest, AnExternalNumberIsSearchedInTheUnitTheConditionNames) {
    // A third leaf, on top of the fixture's two, whose number is large in millimetres but small in
    // metres.
    om::Object* leaf = LeafOf(QStringLiteral("Круг 1500"), 1500, grades[0]);
    TSearchCondition* c = PropertyCondition();
    // Sets the condition through a fresh editor each time. The first call opens it as new and
    // chooses the property; later calls find the property set and open it for change. The editor
    // is gone before the search runs.
    const auto condition = [&](int operation, const char* unit, const char* number) {
        TfrmSearchConditionEditor editor(*space, *c, c->ExternalPropDef ? 1 : 0);
        if (!c->ExternalPropDef) ChooseInSelect(editor, diameter);
        EXPECT_EQ(editor.UnitBox()->count(), 2);
        editor.NumericOperationBox()->setCurrentIndex(operation);
        editor.UnitBox()->setCurrentIndex(editor.UnitBox()->findText(QString::fromUtf8(unit)));
        editor.NumberEdit()->setText(QString::fromUtf8(number));
        EXPECT_TRUE(editor.Apply());
    };
    condition(2, "м", "2");  // ">"
    EXPECT_EQ(c->MUnit, metre);
    EXPECT_EQ(c->Presentation(), QStringLiteral("Диаметр > 2 м"));
    EXPECT_TRUE(Search().empty()) << "1500 mm is not above 2 m";
    condition(3, "м", "2");  // "<"
    // All three leaves are below 2 m: 0.01, 0.02 and 1.5. Compared as bare numbers, 10, 20 and
    // 1500 would all be above 2.
    TSearchList below = Search(), all{bar10, bar20, leaf};
    // The order of the results is not what is tested, so both lists are sorted by pointer before
    // they are compared.
    std::sort(below.begin(), below.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(below, all);
    condition(2, "мм", "1000");
    EXPECT_EQ(c->MUnit, millimetre);
    EXPECT_EQ(c->Presentation(), QStringLiteral("Диаметр > 1000 мм"));
    // 1000 mm is 1 m, and only the leaf of 1.5 m is above it.
    EXPECT_EQ(Search(), TSearchList{leaf});
    // Opened again, the editor shows the condition's own unit.
    TfrmSearchConditionEditor again(*space, *c, 1);
    EXPECT_EQ(again.UnitBox()->currentText(), QStringLiteral("мм"));
}


TEST_F(ClassifierSearchTest, TheContextWindowOffersTheClassifiersGroupsAndCollapsesWithF5) {
    TfrmSearchContext context(*space);
    context.SetObjectType(sotExternal);
    EXPECT_EQ(context.ContextType(), int(sotExternal));
    EXPECT_FALSE(context.Tabs()->tabBar()->isVisible());
    context.SetNode(root);
    EXPECT_EQ(context.SelectedObject(), root);
    EXPECT_EQ(context.ContextText(), QStringLiteral("Прокат"));
    auto* collapse = context.findChild<QAction*>(QStringLiteral("ActionCollapse"));
    ASSERT_NE(collapse, nullptr);
    EXPECT_EQ(collapse->shortcut(), QKeySequence(Qt::Key_F5));
    collapse->trigger();
    // No selected object stands for the whole classifier, which the context text then names.
    EXPECT_EQ(context.SelectedObject(), nullptr);
    EXPECT_EQ(context.ContextText(), QStringLiteral("Внешний классификатор.Все"));
    // "С&правка" opens the window's topic, as does the condition editor's.
    std::vector<int> topics;
    SetApplicationHelpFile(QStringLiteral("materials.chm"));
    // The viewer and the help file are set for the whole application. The lambda refers to the
    // local topics, so it has to be removed before this test ends.
    SetHelpViewer([&](const QString&, int topic) { topics.push_back(topic); });
    context.show();
    ProcessEvents();
    context.findChild<QPushButton*>(QStringLiteral("btnHelp"))->click();
    TSearchCondition* c = logic->NewCondition(-1);
    // Opened for viewing, where the help button must still work.
    TfrmSearchConditionEditor editor(*space, *c, 2);
    editor.show();
    ProcessEvents();
    EXPECT_TRUE(editor.HelpButton()->isEnabled());
    editor.HelpButton()->click();
    SetHelpViewer({});
    SetApplicationHelpFile(QString());
    // The topics come in the order of the clicks: 303 from the context window, then 601 from the
    // condition editor.
    EXPECT_EQ(topics, (std::vector<int>{303, 601}));
    // Other searches never see the classifier's tab.
    context.SetObjectType(sotMaterials);
    // The classifier's tab is the last one. isTabVisible reads the tab's own flag and does not
    // depend on the window being shown.
    EXPECT_FALSE(context.Tabs()->isTabVisible(context.Tabs()->count() - 1));
}

}  // namespace
}  // namespace materials::catalogtest
