// The choice of a measurement unit: the tree, what it preselects, what it lets the user choose and what it answers.

#include "materials/propvalues/MeasurementSelect.h"
#include "materials/propvalues/tests/PropValuesFixture.h"

#include <QPushButton>
#include <QTreeView>

namespace materials::catalogtest {
namespace {

// Checks the unit choice on two entities, a length with a sub-entity and two units, and a mass
// with one unit. The tests reach it in two ways: by building the logic and its window directly, or
// by calling SelectMeasurementUnit with a script that answers the modal window. The logic holds
// the tree and the selection, and the window's button and action follow it.
class MeasurementSelectTest : public PropValuesFixture {
protected:
    MeasurementSelectTest() {
        length = Entity(QStringLiteral("Длина"), QStringLiteral("LEN"));
        // The length is passed as the parent, so it has to be created first.
        diameter = Entity(QStringLiteral("Диаметр"), QStringLiteral("DIAM"), length);
        mass = Entity(QStringLiteral("Масса"), QStringLiteral("MASS"));
        mm = Unit(length, QStringLiteral("MM"), QStringLiteral("мм"), QStringLiteral("Миллиметр"), true);
        m = Unit(length, QStringLiteral("M"), QStringLiteral("м"), QStringLiteral("Метр"), false, 0.001);
        kg = Unit(mass, QStringLiteral("KG"), QStringLiteral("кг"), QStringLiteral("Килограмм"), true);
    }
    om::Object* length;
    om::Object* diameter;
    om::Object* mass;
    om::Object* mm;
    om::Object* m;
    om::Object* kg;
};

TEST_F(MeasurementSelectTest, TheCurrentUnitIsPreselectedUnderItsEntityAndEntitiesCannotBeChosen) {
    // The logic is declared before the window that refers to it, and so outlives it. The second
    // argument is the current unit; the third limits the tree to one entity, and null shows them
    // all.
    TMeasurementSelectLogic logic(*space, m, nullptr);
    TfrmMeasurementSelect window(logic);
    EXPECT_EQ(logic.Selected(), m);
    EXPECT_TRUE(window.SelectButton()->isEnabled());
    // Sub-entities come before the units, units by designation with their captions.
    TCatalogTreeModel& tree = logic.Tree();
    const QModelIndex lengthNode = tree.index(0, 0);
    EXPECT_EQ(tree.TextAt(lengthNode), u"Длина"_qs);
    EXPECT_EQ(tree.TextAt(tree.index(0, 0, lengthNode)), u"Диаметр"_qs);
    EXPECT_EQ(tree.TextAt(tree.index(1, 0, lengthNode)), u"м (Метр)"_qs);
    EXPECT_EQ(tree.TextAt(tree.index(2, 0, lengthNode)), u"мм (Миллиметр)"_qs);
    window.resize(380, 300);
    window.show();
    Shot(window, QStringLiteral("MeasurementSelect"));
    // An entity can be the current node but is no valid choice, so moving from the metre to its
    // entity disables both the button and the action.
    window.TreeView()->setCurrentIndex(lengthNode);
    EXPECT_FALSE(logic.CanSelect());
    EXPECT_FALSE(window.SelectButton()->isEnabled());
    EXPECT_FALSE(window.SelectAction()->isEnabled());
}

TEST_F(MeasurementSelectTest, CancelAnswersTheCurrentUnitAndSelectTheChosenOne) {
    Script({[](QDialog&) { return int(QDialog::Rejected); }});
    EXPECT_EQ(SelectMeasurementUnit(*space, kg), kg);
    Script({[](QDialog&) { return int(QDialog::Rejected); }});
    // Cancel hands back what was passed in, so null stays null.
    EXPECT_EQ(SelectMeasurementUnit(*space, nullptr), nullptr);
    Script({[this](QDialog& d) {
        auto& w = dynamic_cast<TfrmMeasurementSelect&>(d);
        auto& tree = *static_cast<TCatalogTreeModel*>(w.TreeView()->model());
        // The first root is the length, because Длина sorts before Масса; the millimetre is looked
        // up among its children.
        w.TreeView()->setCurrentIndex(tree.ChildShowing(tree.index(0, 0), mm));
        w.SelectButton()->click();
        return d.result();
    }});
    EXPECT_EQ(SelectMeasurementUnit(*space, kg), mm);
}

TEST_F(MeasurementSelectTest, AnEntityRestrictsTheTreeAndAUnitOfAnotherIsNotPreselected) {
    {
        // The kilogram belongs to the mass, which this tree does not show, so nothing is
        // preselected and there is nothing to confirm.
        TMeasurementSelectLogic logic(*space, kg, length);
        TfrmMeasurementSelect window(logic);
        EXPECT_EQ(logic.Tree().rowCount(), 1);
        EXPECT_EQ(logic.Tree().ObjectAt(logic.Tree().index(0, 0)), length);
        EXPECT_EQ(logic.Selected(), nullptr);
        EXPECT_FALSE(window.SelectButton()->isEnabled());
    }
    TMeasurementSelectLogic logic(*space, mm, length);
    TfrmMeasurementSelect window(logic);
    EXPECT_EQ(logic.Selected(), mm);
}

}  // namespace
}  // namespace materials::catalogtest
