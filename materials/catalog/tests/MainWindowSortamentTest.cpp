// The main window's sortament commands: new shapes and sortaments through their wizards, the ordering of a
// sortament's defined sizes from the "Размеры" tab, and the window of all instances.

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/sortament/SortamentExAll.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/sortament/tests/SortamentWindowsFixture.h"

#include <QAction>
#include <QPushButton>

namespace materials::catalogtest {
namespace {

// The main window's "Новый объект..." runs the sortament wizard on the sortament tree and the member wizard on the
// shape tree, and selects what was made.
TEST_F(SortamentWindowsTest, TheMainWindowMakesNewShapesAndSortamentsThroughTheirWizards) {
    TMainWindowLogic logic(*space);
    QAction* action = logic.Action(QStringLiteral("ActionNewTreeLeaf"));
    logic.SetActiveTab(mtShape);
    logic.ActiveControlChanged(ackShapeTree);
    logic.SelectNode(mtShape, logic.Tree(mtShape).Locate(circle));
    logic.SetEditMode(true);
    ASSERT_TRUE(action->isEnabled());
    EXPECT_EQ(action->text(), QStringLiteral("Новая форма..."));
    Wizard([&](TStdWizardForm& f) {
        NameEdit(f)->setEditText(QStringLiteral("Шестигранник"));
        f.Logic().ActionOK();
    });
    action->trigger();
    om::Object* made = logic.GetNodeSubject(mtShape, logic.SelectedNode());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA(u"Shape"));
    EXPECT_EQ(TextOf(made, u"name"), QStringLiteral("Шестигранник"));
    EXPECT_EQ(LinkOf(made, u"partOf"), shapes);

    om::Object* s = Sortament(QStringLiteral("Круг 26"));
    logic.SetActiveTab(mtSortament);
    logic.ActiveControlChanged(ackSortamentTree);
    logic.SelectNode(mtSortament, logic.Tree(mtSortament).Locate(s));
    ASSERT_TRUE(action->isEnabled());
    Wizard([&](TStdWizardForm& f) {
        NameEdit(f)->setEditText(QStringLiteral("Полоса 4x20"));
        TSortamentWizard* w = RunningWizard();
        w->Sortament()->set(u"gost_SORT", gost);
        w->AddChosenMaterials({st20}, nullptr);
        f.Logic().ActionOK();
    });
    action->trigger();
    om::Object* sortament = logic.GetNodeSubject(mtSortament, logic.SelectedNode());
    ASSERT_NE(sortament, nullptr);
    EXPECT_EQ(TextOf(sortament, u"name"), QStringLiteral("Полоса 4x20"));
    EXPECT_EQ(typoSizeWindows, std::vector<om::Object*>{sortament});
}

// With "Показать материалы с учетом применяемости" on, a new sortament has no instance, and the filter would hide it
// with its material pairs: the tree lists both, the sortament selected, so that a pair's typo-sizes can be reached.
TEST_F(SortamentWindowsTest, ANewSortamentTheFilterHidesIsListedWithItsMaterials) {
    om::Object* config = system->create(u"UserConfig");
    config->set(u"isCurrent", true);
    om::Object* s = Sortament(QStringLiteral("Круг 26"));
    // An applicable sortament in an applicable group: the tree shows them in the mode.
    sortaments->set(u"options", qint32(8));
    s->set(u"options", qint32(8));
    TMainWindowLogic logic(*space);
    logic.SetActiveTab(mtSortament);
    logic.ActiveControlChanged(ackSortamentTree);
    logic.ApplyAbilityMode(true);
    ASSERT_TRUE(logic.Tree(mtSortament).Locate(s).isValid()) << "an applicable sortament is shown";
    logic.SelectNode(mtSortament, logic.Tree(mtSortament).Locate(s));
    logic.SetEditMode(true);
    Wizard([&](TStdWizardForm& f) {
        NameEdit(f)->setEditText(QStringLiteral("Полоса 4x20"));
        TSortamentWizard* w = RunningWizard();
        w->Sortament()->set(u"gost_SORT", gost);
        w->AddChosenMaterials({st20}, nullptr);
        f.Logic().ActionOK();
    });
    logic.Action(QStringLiteral("ActionNewTreeLeaf"))->trigger();
    om::Object* made = logic.GetNodeSubject(mtSortament, logic.SelectedNode());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(TextOf(made, u"name"), QStringLiteral("Полоса 4x20"));
    EXPECT_FALSE(made->get(u"visible").toBool()) << "the filter would hide it";
    const std::vector<om::Object*> pairs = Living(space->ListOf(made, u"sortamentMaterial"));
    ASSERT_EQ(pairs.size(), 1u);
    TCatalogTreeModel& tree = logic.Tree(mtSortament);
    EXPECT_TRUE(tree.ChildShowing(tree.Locate(made), pairs.front()).isValid()) << "its material is listed under it";
    EXPECT_TRUE(logic.Notice().contains(QStringLiteral("Показать материалы с учетом применяемости")))
        << logic.Notice().toStdString();
}

// "Порядок сортировки" needs the edit mode, the "Размеры" tab focused and defined sizes listed, and orders the sizes
// of the focused typo-size's sortament.
TEST_F(SortamentWindowsTest, OrderingCommandOfTheMainWindowFollowsTheSizesTab) {
    om::Object* s = Sortament(QStringLiteral("Круг 28"));
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* p20 = Pair(s, st20);
    Instance(p20, t10, QStringLiteral("Круг 10 Сталь 20"));
    TSortamentPropDefFrameLogic frame(*space);
    frame.SetSortament(s);
    for (const char* name : {"b", "a"}) frame.AddDefinedSizeWithValues(PropDef(QString::fromLatin1(name)));
    TMainWindowLogic logic(*space);
    QAction* action = logic.Action(QStringLiteral("ActionOrderPropDefSizes"));
    logic.SetActiveTab(mtSortament);
    const QModelIndex node = logic.Tree(mtSortament).ChildShowing(logic.Tree(mtSortament).Locate(s), p20);
    ASSERT_TRUE(node.isValid());
    logic.SelectNode(mtSortament, node);
    logic.Action(QStringLiteral("ActionTSVAbility"))->setChecked(false);
    logic.TypoSizes().FocusObject(t10);
    ProcessEvents();
    logic.ActiveControlChanged(ackDefinedSizes);
    EXPECT_FALSE(action->isEnabled());  // not in edit mode
    logic.SetEditMode(true);
    ASSERT_GT(logic.DefinedSizes().Count(), 0);
    EXPECT_TRUE(action->isEnabled());
    logic.ActiveControlChanged(ackTypoSizes);
    EXPECT_FALSE(action->isEnabled());
    logic.ActiveControlChanged(ackDefinedSizes);
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentDefSizesOrdering&>(dialog);
        window.ActionSortOrderABC()->trigger();
        window.OkButton()->click();
        return dialog.result();
    });
    action->trigger();
    EXPECT_EQ(DefinedSizeNames(s), (QStringList{QStringLiteral("a 1"), QStringLiteral("b 2")}));
    // "Экземпляры сортаментов..." opens the window of all instances in the window's edit mode.
    QAction* all = logic.Action(QStringLiteral("ActionSortamentExAll"));
    ASSERT_TRUE(all->isEnabled());
    bool editable = false;
    Dialog([&](QDialog& dialog) {
        editable = dynamic_cast<TfrmSortamentExAll&>(dialog).Logic().EditMode();
        dialog.reject();
        return dialog.result();
    });
    all->trigger();
    EXPECT_TRUE(editable);
    EXPECT_EQ(undo.Level(), 0);
}

}  // namespace
}  // namespace materials::catalogtest
