/*
 * Exercises the main window's logic by driving it the way a user does: activate a tab, make a
 * control current, select a node, then read back action states, panels, grids and the current
 * object. The fixture builds one small catalog and the logic over it, and the tests mostly reach
 * their starting state through SelectInTree. Windows and confirmations are stood in for by
 * callbacks on the logic or by registrations in a TExtensionSet, whose lambdas record what they
 * were given. Posted messages and blocking selections depend on the event loop, so those tests
 * process events or queue their steps before the blocking call.
 */
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/copy/CloneObject.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/space/CoreObject.h"
#include "materials/model/ModelHelpers.h"

#include <QMimeData>

namespace materials::catalogtest {

// A catalog of two material groups, a sortament with a pair, typo-sizes and instances, and the document roots.
class CatalogMainWindowLogicTest : public CatalogFixture {
protected:
    // The order follows the links: groups before their leaves, then the pair, which needs both
    // round and st20, then the instances, which need the pair and a typo-size. The logic comes
    // last, so it starts over a complete catalog.
    CatalogMainWindowLogicTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        others = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Прочие"));
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        // Matches st20 except in letter case and group; the cut and paste test needs exactly this
        // clash.
        otherSt20 = Leaf(QStringLiteral("Material"), QStringLiteral("СТАЛЬ 20"), others);
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Сортовой прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        // One object seen from two sides: it stands under round in the sortament tree and under
        // st20 in the materials tree.
        pair = Pair(round, st20);
        d10 = TypoSize(round, QStringLiteral("10"));
        d12 = TypoSize(round, QStringLiteral("12"));
        e10 = Instance(pair, d10, QStringLiteral("Круг 10 / Сталь 20"));
        e12 = Instance(pair, d12, QStringLiteral("Круг 12 / Сталь 20"));
        matDocs = CreateDocumentGroup(*system, QStringLiteral("Документы на материалы"), 1);
        sortDocs = CreateDocumentGroup(*system, QStringLiteral("Документы на сортаменты"), 2);
        gost2590 = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), sortDocs);
        logic = std::make_unique<TMainWindowLogic>(*space);
    }
    // Finds an object by itself. For a pair the tests use ChildShowing under a located parent
    // instead, because the parent decides which side the pair is seen from.
    QModelIndex Node(int tab, om::Object* object) { return logic->Tree(tab).Locate(object); }
    // Sets the tab, then the active control, then the node, since action states depend on all
    // three. A tab other than the three named ones falls through to the classifier tree's control.
    void SelectInTree(int tab, om::Object* object) {
        logic->SetActiveTab(tab);
        logic->ActiveControlChanged(tab == mtMaterial ? ackMaterialTree : tab == mtSortament ? ackSortamentTree
                                    : tab == mtGost ? ackGostTree : ackLegacyTree);
        logic->SelectNode(tab, Node(tab, object));
    }

    // Plain pointers that the fixture does not delete. A test that deletes one of these objects
    // may afterwards compare the pointer but must not read through it.
    om::Object *steels, *others, *st20, *st45, *otherSt20, *bars, *round, *pair, *d10, *d12, *e10, *e12;
    om::Object *matDocs, *sortDocs, *gost2590;
    // As a member of the derived class it is destroyed before the base fixture's space, over which
    // it was built.
    std::unique_ptr<TMainWindowLogic> logic;
};

TEST_F(CatalogMainWindowLogicTest, ClassifierTabHidesInstancePanelsAndShowsThePrototypeRow) {
    logic->SetActiveTab(mtLegacy);
    EXPECT_FALSE(logic->Panels().SortamentEx);
    EXPECT_FALSE(logic->Panels().TypoSizes);
    EXPECT_FALSE(logic->Panels().Summary);
    EXPECT_TRUE(logic->Panels().Prototype);
    logic->SetActiveTab(mtMaterial);
    EXPECT_TRUE(logic->Panels().SortamentEx);
    EXPECT_TRUE(logic->Panels().TypoSizes);
    EXPECT_TRUE(logic->Panels().Summary);
    EXPECT_FALSE(logic->Panels().Prototype);
    // The summary comes back only while its view action is checked.
    logic->Action(QStringLiteral("ActionViewSummary"))->setChecked(false);
    // The classifier tab hides the summary anyway, so the check needs this round trip: on
    // returning to an ordinary tab the panel must stay hidden because its action is unchecked.
    logic->SetActiveTab(mtLegacy);
    logic->SetActiveTab(mtSortament);
    EXPECT_FALSE(logic->Panels().Summary);
}

// A pair node stands for the side that is not already its parent: under st20 the current object is
// round, under round it is st20. The typo-size grid is rooted on the pair itself in either case.
TEST_F(CatalogMainWindowLogicTest, PairNodeMakesTheOtherSideCurrentAndLoadsTypoSizesAndInstances) {
    logic->SetActiveTab(mtMaterial);
    const QModelIndex m = Node(mtMaterial, st20);
    const QModelIndex p = logic->Tree(mtMaterial).ChildShowing(m, pair);
    ASSERT_TRUE(p.isValid());
    logic->SelectNode(mtMaterial, p);
    EXPECT_EQ(logic->CurrentObject(), round);
    EXPECT_EQ(logic->TypoSizes().SortamentMaterial(), pair);
    EXPECT_EQ(logic->TypoSizes().List().Count(), 2);
    // The pair has two instances, e10 and e12, on different typo-sizes. A count of one shows that
    // the grid is narrowed and does not list the whole pair.
    EXPECT_EQ(logic->Instances().List().Count(), 1);

    logic->SetActiveTab(mtSortament);
    const QModelIndex ps = logic->Tree(mtSortament).ChildShowing(Node(mtSortament, round), pair);
    logic->SelectNode(mtSortament, ps);
    EXPECT_EQ(logic->CurrentObject(), st20);
    // The last segment is the material's name, not the pair's own, because the sortament is
    // already in the path above it.
    EXPECT_EQ(logic->SelectedPath(), QStringLiteral("Сортовой прокат\\Круг\\Сталь 20"));
}

// The mode decides whether an editing command is visible; whether it is also enabled depends on
// the selection. The test therefore checks only visibility for the list and keeps st20 selected
// throughout.
TEST_F(CatalogMainWindowLogicTest, ReadModeShowsNoEditingActionAndRefreshInBothModes) {
    SelectInTree(mtMaterial, st20);
    // The commands of registered windows of the edit mode ("Кодификатор...", "Проверка данных") follow it too
    // (TheDataDoctorOpensInEditModeAndAReportedChangeRefreshesTheWindow).
    const char* editing[] = {"ActionNewTreeNode", "ActionNewTreeLeaf", "ActionUpdate", "ActionDelete",
                             "ActionNewOnBasis", "ActionCut", "ActionPaste",
                             "ActionCategoriesManager", "ActionClipBoard", "ActionSummaryUpdate",
                             "ActionSortamentExInsert", "ActionSortamentExDelete", "ActionTSVPaste"};
    // The loop shares one source line between all the names, so the streamed name is what tells
    // which action failed.
    for (const char* name : editing) EXPECT_FALSE(logic->Action(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionRefreshSystem"))->isEnabled());
    logic->SetEditMode(true);
    for (const char* name : editing) EXPECT_TRUE(logic->Action(QString::fromLatin1(name))->isVisible()) << name;
    // Another user's changes are read without leaving the edit mode.
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionRefreshSystem"))->isEnabled());
    EXPECT_EQ(logic->EditStateText(), QStringLiteral("Редактирование"));
}

TEST_F(CatalogMainWindowLogicTest, TheDataDoctorOpensInEditModeAndAReportedChangeRefreshesTheWindow) {
    EXPECT_EQ(logic->Action(QStringLiteral("ActionDataDoctor")), nullptr) << "no data doctor registered: no command";
    int opened = 0, reloads = 0;
    bool changed = false;
    const TMenuPlace place{
        .Menu = mmService, .Order = 610, .Action = QStringLiteral("ActionDataDoctor"), .EditModeOnly = true};
    // Declared after the counters and the flag that its lambda captures by reference, so they
    // outlive it.
    TExtensionSet windows(space->Extensions());
    // The opener's return value says whether the window changed data, and the logic reloads only
    // on true. The flag is captured by reference so that one registration can answer false first
    // and true later.
    windows.Add<TOpener>(
        QStringLiteral("datadoctor"), QStringLiteral("Проверка данных"), place,
        [&](TOpenRequest&) {
            ++opened;
            return changed;
        },
        oeCatalog);
    // The logic already existed when the opener was registered, so finding the action here shows
    // that a registration adds its command to a live window.
    QAction* doctor = logic->Action(QStringLiteral("ActionDataDoctor"));
    ASSERT_NE(doctor, nullptr) << "the command comes with the registration";
    logic->OnReloadObjectSpace = [&] { ++reloads; };
    logic->SetEditMode(false);
    EXPECT_FALSE(doctor->isVisible());
    // Triggers the hidden action directly: the opener must not run even when the command is
    // reached without a visible menu item.
    doctor->trigger();
    EXPECT_EQ(opened, 0) << "not outside the edit mode";
    logic->SetEditMode(true);
    ASSERT_TRUE(doctor->isVisible() && doctor->isEnabled());
    doctor->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(reloads, 0) << "nothing done: no refresh";
    changed = true;
    // Second opening, now with changed set: opened goes from 1 to 2 and reloads from 0 to 1, so
    // the earlier opening that answered false added nothing.
    doctor->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(reloads, 1) << "an action was done: a full refresh";
    EXPECT_TRUE(logic->IsEditMode()) << "the refresh keeps the edit mode";
}

// "Композиционные материалы" and its item of "Показать в" open the composites window, without a start object and
// with the selected material, and are not offered while no window is registered; a sortament is not shown there.
TEST_F(CatalogMainWindowLogicTest, TheCompositesCommandsOpenTheirWindowWithAndWithoutTheSelectedMaterial) {
    SelectInTree(mtMaterial, st20);
    EXPECT_EQ(logic->Action(QStringLiteral("ActionComposites")), nullptr);
    EXPECT_EQ(logic->Action(QStringLiteral("ActionShowAtToolComposite")), nullptr);
    // With no tool registered the parent item has nothing to offer, so it is disabled even though
    // a material is selected.
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionShowAtTool"))->isEnabled());
    std::vector<om::Object*> starts;
    // One registration yields two commands: Action opens the window by itself, ShowAtAction opens
    // it on the selected object.
    const TMenuPlace place{
        .Menu = mmTools, .Order = 40, .Action = QStringLiteral("ActionComposites"),
        .ShowAtAction = QStringLiteral("ActionShowAtToolComposite")};
    TExtensionSet windows(space->Extensions());
    windows.Add<TOpener>(QStringLiteral("composites"), QStringLiteral("Композиционные материалы"), place,
                         [&](TOpenRequest& request) {
                             starts.push_back(request.Start);
                             // Runs for both openings, so the callback back into the catalog must
                             // be supplied even when there is no start object.
                             EXPECT_TRUE(bool(request.ShowInCatalog));
                             return true;
                         });
    QAction* composites = logic->Action(QStringLiteral("ActionComposites"));
    QAction* showAt = logic->Action(QStringLiteral("ActionShowAtToolComposite"));
    ASSERT_NE(composites, nullptr);
    ASSERT_NE(showAt, nullptr);
    EXPECT_EQ(composites->text(), QStringLiteral("Композиционные материалы"));
    // Selects again after the registration, so that the states read below are worked out with the
    // opener present.
    SelectInTree(mtMaterial, st20);
    ASSERT_TRUE(composites->isEnabled());
    ASSERT_TRUE(showAt->isVisible() && showAt->isEnabled());
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionShowAtTool"))->isEnabled());
    composites->trigger();
    showAt->trigger();
    // The menu command passes a null start although st20 is selected; only the second command
    // passes the selection. The order of the two entries is the order of the triggers above.
    EXPECT_EQ(starts, (std::vector<om::Object*>{nullptr, st20}));
    // The selected object's class affects only the command that passes it on; the plain command
    // stays enabled for a sortament.
    SelectInTree(mtSortament, round);
    EXPECT_FALSE(showAt->isVisible());
    EXPECT_TRUE(composites->isEnabled());
}

// Edit mode makes the command visible, while the active control decides whether it is enabled. The
// steps change one condition at a time.
TEST_F(CatalogMainWindowLogicTest, TheApplicabilityEditorIsOfferedInEditModeForASelectedNodeOffTheClassifierTree) {
    QAction* ability = logic->Action(QStringLiteral("ActionAbilityEditor"));
    SelectInTree(mtMaterial, st20);
    logic->ActiveControlChanged(ackMaterialTree);
    EXPECT_FALSE(ability->isVisible());
    logic->SetEditMode(true);
    EXPECT_TRUE(ability->isVisible() && ability->isEnabled());
    // Only the active control changes here; st20 stays selected and edit mode stays on, so the
    // focus alone disables the command.
    logic->ActiveControlChanged(ackOther);
    EXPECT_FALSE(ability->isEnabled());
    logic->SetActiveTab(mtLegacy);
    logic->ActiveControlChanged(ackLegacyTree);
    EXPECT_FALSE(ability->isEnabled());
}

// "Поиск аналога..." goes with "Подробнее...": for a selected object whose class has an information window and that
// has property values.
TEST_F(CatalogMainWindowLogicTest, AnalogsAreOfferedWithTheInformationOfAnObjectWithPropertyValues) {
    QAction* inform = logic->Action(QStringLiteral("ActionInform"));
    QAction* analogs = logic->Action(QStringLiteral("ActionAnalogs"));
    om::Object* hardness = system->create(u"PropDef");
    hardness->set(u"name", QStringLiteral("Твёрдость"));
    hardness->set(u"propType", qint32(0));
    om::Object* value = system->create(u"PropValue");
    value->set(u"propDef", hardness);
    // Attaches the value to st20 and not to st45, which is the only difference between the two
    // materials that the checks below use.
    value->set(u"propHavingObject", st20);
    // No information window for materials: neither.
    SelectInTree(mtMaterial, st20);
    EXPECT_FALSE(inform->isEnabled());
    EXPECT_FALSE(analogs->isEnabled());
    TExtensionSet windows(space->Extensions());
    windows.Add<TObjectWindow>(QStringLiteral("Material"), [](om::Object&, bool) { return false; });
    // st45 has a registered window but no values, which separates the two conditions: information
    // is offered, analogs are not.
    SelectInTree(mtMaterial, st45);
    EXPECT_TRUE(inform->isEnabled());
    EXPECT_FALSE(analogs->isEnabled());  // no values
    SelectInTree(mtMaterial, st20);
    EXPECT_TRUE(inform->isEnabled());
    EXPECT_TRUE(analogs->isEnabled());
}

// The probe is asked once on entering edit mode, and a refusal must leave both the mode and its
// status text as they were.
TEST_F(CatalogMainWindowLogicTest, RefusedWriteProbeKeepsReadMode) {
    int probes = 0;
    logic->CheckWriteAccess = [&] { ++probes; return false; };
    logic->SetEditMode(true);
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(logic->IsEditMode());
    EXPECT_EQ(logic->EditStateText(), QStringLiteral("Чтение"));
}

TEST_F(CatalogMainWindowLogicTest, CopyOnBasisIsOfferedForLeavesInEditModeAndSelectsTheCopy) {
    QAction* copyAction = logic->Action(QStringLiteral("ActionNewOnBasis"));
    om::Object* asked = nullptr;
    // Stands in for the copying dialog: it creates the copy and returns it, and the logic then
    // selects what was returned. The copy goes into the source's own group, so it has a place in
    // the materials tree.
    logic->CloneWindow = [&](TCatalogSpace& on, om::Object* source) {
        asked = source;
        om::Object* copy = CreateTreeElement(on.System(), QStringLiteral("Material"), QStringLiteral("Сталь 20 (копия)"),
                                             LinkOf(source, u"partOf"));
        return copy;
    };
    SelectInTree(mtMaterial, st20);
    EXPECT_FALSE(copyAction->isVisible());
    logic->SetEditMode(true);
    // For a group the command stays visible, since that follows the mode, but is disabled, since
    // that follows the selected node.
    SelectInTree(mtMaterial, steels);  // a group
    EXPECT_TRUE(copyAction->isVisible());
    EXPECT_FALSE(copyAction->isEnabled());
    SelectInTree(mtGost, gost2590);  // a document
    EXPECT_FALSE(copyAction->isEnabled());
    SelectInTree(mtMaterial, st20);
    ASSERT_TRUE(copyAction->isEnabled());
    copyAction->trigger();
    EXPECT_EQ(asked, st20);
    // Compared by name because the pointer to the copy stays inside the lambda.
    EXPECT_EQ(TextOf(logic->Tree(mtMaterial).ObjectAt(logic->SelectedNode()), u"name"), QStringLiteral("Сталь 20 (копия)"));
}

TEST_F(CatalogMainWindowLogicTest, CutMaterialIsRefusedWhereTheNameExistsInAnyCaseAndAllowedBackHome) {
    logic->SetEditMode(true);
    SelectInTree(mtMaterial, st20);
    ASSERT_TRUE(logic->Action(QStringLiteral("ActionCut"))->isEnabled());
    // Cutting only marks the object. st20 keeps its group until Paste relinks it, so the
    // selections in between still see it under steels.
    logic->Cut();
    SelectInTree(mtMaterial, others);
    EXPECT_FALSE(logic->CanPaste());  // "СТАЛЬ 20" is there already
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionPaste"))->isEnabled());
    // Selecting a leaf makes its group the target. In steels the only matching name is that of the
    // cut object itself, which must not count as a clash.
    SelectInTree(mtMaterial, st45);   // its own group
    EXPECT_TRUE(logic->CanPaste());
    // Renaming the other material removes the clash, so the target refused above now accepts the
    // same cut object.
    otherSt20->set(u"name", QStringLiteral("Сталь 10"));
    SelectInTree(mtMaterial, others);
    ASSERT_TRUE(logic->CanPaste());
    logic->Paste();
    EXPECT_EQ(LinkOf(st20, u"partOf"), others);
    // A paste uses up the cut object, so a second paste has nothing left to move.
    EXPECT_EQ(logic->CutObject(), nullptr);
    EXPECT_EQ(logic->Tree(mtMaterial).ObjectAt(logic->SelectedNode()), st20);
}

// The document group decides what may be pasted: gost2590 was created under sortDocs and may
// return there, but matDocs must refuse it.
TEST_F(CatalogMainWindowLogicTest, SortamentDocumentIsNotPasteableUnderMaterialDocuments) {
    logic->SetEditMode(true);
    SelectInTree(mtGost, gost2590);
    logic->Cut();
    ASSERT_EQ(logic->CutObject(), gost2590);
    SelectInTree(mtGost, matDocs);
    EXPECT_FALSE(logic->CanPaste());
    SelectInTree(mtGost, sortDocs);
    EXPECT_TRUE(logic->CanPaste());
}

// A root group differs from what lies beneath it: gost2590 inside this group can be cut in the
// same mode.
TEST_F(CatalogMainWindowLogicTest, TopLevelDocumentGroupCannotBeCut) {
    logic->SetEditMode(true);
    SelectInTree(mtGost, sortDocs);
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionCut"))->isEnabled());
}

TEST_F(CatalogMainWindowLogicTest, ReferenceToAnInstanceSelectsPairTypoSizeAndInstance) {
    // The chain starts with the side whose tree is wanted: round, st20, e12 for the sortament tab,
    // and st20, round, e10 for the materials tab.
    const QString reference = TCatalogReference::FromChain(*space, tkSortament, {round, st20, e12}).Text();
    EXPECT_TRUE(reference.startsWith(QStringLiteral("6;Sortament:")));
    EXPECT_TRUE(logic->Navigate(nullptr, reference));
    EXPECT_EQ(logic->ActiveTab(), mtSortament);
    EXPECT_EQ(logic->Tree(mtSortament).ObjectAt(logic->SelectedNode()), pair);
    // The target is d12 and e12, not the typo-size and instance created first, so merely focusing
    // the first row would not satisfy these checks.
    EXPECT_EQ(logic->TypoSizes().GetFocused(), d12);
    EXPECT_EQ(logic->Instances().GetCurrent(), e12);
    // The same reference read from the materials tab lands on the pair under the material.
    EXPECT_TRUE(logic->Navigate(nullptr, TCatalogReference::FromChain(*space, tkMaterial, {st20, round, e10}).Text()));
    EXPECT_EQ(logic->ActiveTab(), mtMaterial);
    EXPECT_EQ(logic->Instances().GetCurrent(), e10);
}

TEST_F(CatalogMainWindowLogicTest, ReferenceToAMovedInstanceIsFollowedThroughItsOwnLocation) {
    // The reference names the instance under Сталь 20, but it belongs to Сталь 45 now.
    om::Object* other = Pair(round, st45);
    om::Object* e = Instance(other, d10, QStringLiteral("Круг 10 / Сталь 45"));
    // The chain is wrong on purpose: it names st20, while e was created under the pair of round
    // and st45. Navigation must trust the instance's own links and land on that other pair.
    const QString moved = TCatalogReference::FromChain(*space, tkSortament, {round, st20, e}).Text();
    EXPECT_TRUE(logic->Navigate(nullptr, moved));
    EXPECT_EQ(logic->Tree(mtSortament).ObjectAt(logic->SelectedNode()), other);
    EXPECT_EQ(logic->Instances().GetCurrent(), e);
}

TEST_F(CatalogMainWindowLogicTest, UnknownOrEmptyReferencesAnswerFalse) {
    int warned = 0;
    // Four references are refused but the handler runs for only two of them, so a false answer
    // does not by itself mean that OnNotFound was called.
    logic->OnNotFound = [&](const QString&, om::Object*, const std::set<int>&) { ++warned; };
    EXPECT_FALSE(logic->Navigate(nullptr, QString()));
    EXPECT_FALSE(logic->Navigate(nullptr, QStringLiteral("no kind")));
    EXPECT_FALSE(logic->Navigate(nullptr, QStringLiteral("0^Material:V00000000000000000000000000000000")));
    EXPECT_FALSE(logic->Navigate(nullptr, QStringLiteral("0^Material:' or 1=1")));
    EXPECT_EQ(warned, 2);
}

// With the applicability check on, a forbidden instance is not in the instance grid: its pair and typo-size are
// found, but the answer is false; an allowed instance of the same typo-size is still found.
TEST_F(CatalogMainWindowLogicTest, ReferenceToAnInstanceTheFrameDoesNotShowAnswersFalse) {
    // The applicability mode is stored in the user's current configuration object, so one has to
    // exist and be marked current before the mode is applied; the assertion below reads it back
    // from there.
    om::Object* config = system->create(u"UserConfig");
    config->set(u"isCurrent", true);
    for (om::Object* holder : {steels, bars, round, pair}) holder->set(u"options", qint32(8));
    st20->set(u"ability", qint32(1));
    // Shares the pair and the typo-size with e12, so only the differing last argument can make the
    // grid leave this one out and keep the other.
    om::Object* forbidden = Instance(pair, d12, QStringLiteral("Круг 12 / Сталь 20 запрещённый"), 2);
    logic->ApplyAbilityMode(true);
    ASSERT_TRUE(config->get(u"abilityChecked").toBool());
    // The answer is false, yet navigation goes as far as it can: the pair is selected and d12
    // focused, and only the instance is missing.
    EXPECT_FALSE(logic->Navigate(nullptr, TCatalogReference::FromChain(*space, tkSortament, {round, st20, forbidden}).Text()));
    EXPECT_EQ(logic->Tree(mtSortament).ObjectAt(logic->SelectedNode()), pair);
    EXPECT_EQ(logic->TypoSizes().GetFocused(), d12);
    EXPECT_NE(logic->Instances().GetCurrent(), forbidden);
    EXPECT_TRUE(logic->Navigate(nullptr, TCatalogReference::FromChain(*space, tkSortament, {round, st20, e12}).Text()));
    EXPECT_EQ(logic->Instances().GetCurrent(), e12);
}

TEST_F(CatalogMainWindowLogicTest, CurrentReferenceNavigatesBackToTheSameNode) {
    SelectInTree(mtMaterial, st45);
    const QString reference = logic->GetCurrentReference();
    EXPECT_EQ(reference, QStringLiteral("0^Material:") + TextOf(st45, u"objectID"));
    // Leaves the tab first, so that Navigate has to switch back to the materials tree as well as
    // select the node.
    logic->SetActiveTab(mtSortament);
    EXPECT_TRUE(logic->Navigate(nullptr, reference));
    EXPECT_EQ(logic->Tree(mtMaterial).ObjectAt(logic->SelectedNode()), st45);
    EXPECT_EQ(logic->GetTreeKind(), tkMaterial);
}

TEST_F(CatalogMainWindowLogicTest, DragFromATreeCarriesTheNodesReference) {
    TCatalogTreeModel& tree = logic->Tree(mtSortament);
    const QModelIndex p = tree.ChildShowing(tree.Locate(round), pair);
    // The caller owns the object that mimeData returns, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(tree.mimeData({p}));
    ASSERT_TRUE(data);
    // The pair is written as its two sides, with the sortament first because the drag starts in
    // the sortament tree; no identifier of the pair itself appears.
    EXPECT_EQ(data->text(), QStringLiteral("6;Sortament:%1^Material:%2").arg(TextOf(round, u"objectID"),
                                                                           TextOf(st20, u"objectID")));
    logic->SetActiveTab(mtMaterial);
    EXPECT_TRUE(logic->Navigate(nullptr, data->text()));
    EXPECT_EQ(logic->Tree(mtSortament).ObjectAt(logic->SelectedNode()), pair);
}

TEST_F(CatalogMainWindowLogicTest, NavigateMessageIsQueuedAndHandledLater) {
    const QString reference = TCatalogReference::FromChain(*space, tkMaterial, {st20}).Text();
    logic->PostMessage(kMsgNavigate, reference);
    // Posting returns before anything is handled. The selection changes only once ProcessEvents
    // lets the queued message through.
    EXPECT_FALSE(logic->SelectedNode().isValid());
    ProcessEvents();
    EXPECT_EQ(logic->Tree(mtMaterial).ObjectAt(logic->SelectedNode()), st20);
    int repaints = 0;
    logic->OnRepaintTree = [&] { ++repaints; };
    logic->PostMessage(kMsgRepaintTree);
    ProcessEvents();
    EXPECT_EQ(repaints, 1);
}

TEST_F(CatalogMainWindowLogicTest, CategoryFilterListsOnlyPairsWithVisibleInstances) {
    om::Object* other = Pair(round, st45);  // no instances
    Q_UNUSED(other);
    TCatalogTreeModel& tree = logic->Tree(mtMaterial);
    // Children are loaded on demand: st45 reports 0 rows here although its pair exists, and 1
    // after EnsureChildren.
    EXPECT_EQ(tree.rowCount(tree.Locate(st45)), 0);
    tree.EnsureChildren(tree.Locate(st45));
    EXPECT_EQ(tree.rowCount(tree.Locate(st45)), 1);
    // Loaded before the filter changes, so the final counts compare two filled nodes: st45 drops
    // from 1 to 0 because its pair has no instances, while st20 keeps its pair.
    tree.EnsureChildren(tree.Locate(st20));
    logic->ApplyCategoryFilterState(false);
    EXPECT_EQ(tree.rowCount(tree.Locate(st45)), 0);
    EXPECT_EQ(tree.rowCount(tree.Locate(st20)), 1);
}

// Without the modal flag, Select shows the window, goes to the given location and returns. False
// here means that nothing was chosen, not that navigation failed, and no busy state is left
// behind.
TEST_F(CatalogMainWindowLogicTest, SelectWithoutShowAnswersFalseAtOnce) {
    int shown = 0;
    logic->OnShowWindow = [&] { ++shown; };
    logic->IsAutomation = [] { return false; };
    QString location = TCatalogReference::FromChain(*space, tkMaterial, {st20}).Text();
    EXPECT_FALSE(logic->Select(false, location, nullptr));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(logic->Tree(mtMaterial).ObjectAt(logic->SelectedNode()), st20);
    EXPECT_FALSE(GetCoreObject().Busy());
}

TEST_F(CatalogMainWindowLogicTest, SecondSelectOutsideAutomationGetsTheBusyMarkerAndClosingEndsTheFirst) {
    logic->IsAutomation = [] { return false; };
    QString second;
    // Starts as true, so the false checked at the end proves that the queued step ran and that the
    // second call was refused.
    bool secondResult = true;
    // Queued before the first Select, because that call does not return until the selection ends;
    // the lambda runs from the event loop inside it.
    QMetaObject::invokeMethod(logic.get(), [&] {
        // A separate logic over the same space: the busy state belongs to the shared core object,
        // so a second window is refused too and finds the marker in its location.
        TMainWindowLogic other(*space);
        other.IsAutomation = [] { return false; };
        secondResult = other.Select(true, second, nullptr);
        // Ends the waiting first selection. Without this step the outer Select would have nothing
        // to finish it.
        logic->CloseQuery();  // the user closes the main window
    }, Qt::QueuedConnection);
    QString location;
    EXPECT_FALSE(logic->Select(true, location, nullptr));
    EXPECT_FALSE(secondResult);
    EXPECT_EQ(second, QString::fromUtf16(kBusyMarker));
    EXPECT_FALSE(GetCoreObject().Busy());
}

TEST_F(CatalogMainWindowLogicTest, SelectEndsWithTheSelectedNodesReference) {
    logic->IsAutomation = [] { return true; };
    int closed = 0;
    logic->OnCloseWindow = [&] { ++closed; };
    QMetaObject::invokeMethod(logic.get(), [&] {
        // The node is selected while Select is already waiting, because the choosing command is
        // visible only during a selection; the last check confirms that it is hidden again
        // afterwards.
        SelectInTree(mtMaterial, st45);
        ASSERT_TRUE(logic->Action(QStringLiteral("ActionSelectExt"))->isVisible());
        logic->Action(QStringLiteral("ActionSelectExt"))->trigger();
    }, Qt::QueuedConnection);
    QString location;
    EXPECT_TRUE(logic->Select(true, location, nullptr));
    EXPECT_EQ(location, QStringLiteral("0^Material:") + TextOf(st45, u"objectID"));
    EXPECT_EQ(closed, 1);  // under automation the window closes after its selection
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionSelectExt"))->isVisible());
}

TEST_F(CatalogMainWindowLogicTest, ChoosingThroughTheFormManagerEndsTheSelection) {
    logic->IsAutomation = [] { return true; };
    // The chosen text comes back unchanged in location; it need not name an existing object, as
    // this one shows.
    QMetaObject::invokeMethod(logic.get(), [&] { logic->ChooseLocation(QStringLiteral("6;Sortament:X")); },
                              Qt::QueuedConnection);
    QString location;
    EXPECT_TRUE(logic->Select(true, location, nullptr));
    EXPECT_EQ(location, QStringLiteral("6;Sortament:X"));
}

TEST_F(CatalogMainWindowLogicTest, SummaryListsThePartnersOfTheCurrentObject) {
    logic->SetActiveTab(mtSortament);
    logic->SelectNode(mtSortament, logic->Tree(mtSortament).ChildShowing(Node(mtSortament, round), pair));
    // The current object follows the active pane, so the instance grid is made active first, then
    // a row is focused, and the repeated call makes the logic take up that row.
    logic->ActiveControlChanged(ackSortamentEx);
    logic->Instances().FocusRow(0);
    logic->ActiveControlChanged(ackSortamentEx);
    ASSERT_EQ(logic->CurrentObject(), e10);
    TExpressionListModel& summary = logic->Summary();
    ASSERT_GT(summary.Count(), 0);
    EXPECT_EQ(summary.CellText(0, 0), QStringLiteral("Код"));
    logic->ActiveControlChanged(ackSummary);
    // The show-at commands act on the summary's row. Here it is e10, which the jump to the
    // materials tab must make current again.
    logic->SetSummaryRow(e10);
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionShowAtMaterial"))->isVisible());
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionShowAtSortament"))->isVisible());  // the active tree
    logic->Action(QStringLiteral("ActionShowAtMaterial"))->trigger();
    EXPECT_EQ(logic->ActiveTab(), mtMaterial);
    EXPECT_EQ(logic->Instances().GetCurrent(), e10);
}

}  // namespace materials::catalogtest

namespace materials::catalogtest {

TEST_F(CatalogMainWindowLogicTest, ObjectWindowsOpenOnlyOnceTheirSubsystemInstalledThem) {
    SelectInTree(mtMaterial, st20);
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionInform"))->isEnabled());
    // Kept outside the block because it is read after the registration has gone out of scope, and
    // the lambda holds a reference to it.
    std::vector<std::pair<om::Object*, bool>> opened;
    {
        TExtensionSet windows(space->Extensions());
        // The second argument tells viewing from editing: the information command passes false,
        // the update command true. Returning true reports a change, after which the renamed
        // material has to be selected again.
        windows.Add<TObjectWindow>(QStringLiteral("Material"), [&](om::Object& o, bool update) {
            opened.emplace_back(&o, update);
            if (update) o.set(u"name", QStringLiteral("Сталь 20А"));
            return update;
        });
        // Nothing is reselected after the registration, so the states are recalculated explicitly
        // before they are read.
        logic->UpdateActionStates();
        ASSERT_TRUE(logic->Action(QStringLiteral("ActionInform"))->isEnabled());
        logic->Action(QStringLiteral("ActionInform"))->trigger();
        logic->SetEditMode(true);
        ASSERT_TRUE(logic->Action(QStringLiteral("ActionUpdate"))->isEnabled());
        logic->Action(QStringLiteral("ActionUpdate"))->trigger();
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair(st20, false));
    EXPECT_EQ(opened[1], std::make_pair(st20, true));
    // Renamed, the material is selected again in its new place.
    EXPECT_EQ(logic->Tree(mtMaterial).ObjectAt(logic->SelectedNode()), st20);
    EXPECT_EQ(logic->Tree(mtMaterial).TextAt(logic->SelectedNode()), QStringLiteral("Сталь 20А"));
}

}  // namespace materials::catalogtest

namespace materials::catalogtest {

// With the typo-sizes listed as allowed, deleting the last instance of a typo-size leaves the typo-size listed and
// no instance current: no pane may keep the deleted instance (a grid re-reading it read freed memory).
TEST_F(CatalogMainWindowLogicTest, DeletingTheLastInstanceOfAnAllowedTypoSizeLeavesNoPaneOnIt) {
    SelectInTree(mtSortament, round);
    const QModelIndex pairNode = logic->Tree(mtSortament).ChildShowing(Node(mtSortament, round), pair);
    ASSERT_TRUE(pairNode.isValid());
    logic->SelectNode(mtSortament, pairNode);
    // With this switched off, d12 stays listed after losing its only instance; that leaves a
    // focused typo-size with an empty instance grid, the case under test.
    logic->Action(QStringLiteral("ActionTSVAbility"))->setChecked(false);
    logic->TypoSizes().FocusObject(d12);
    logic->ActiveControlChanged(ackSortamentEx);
    ASSERT_EQ(logic->Instances().GetCurrent(), e12);
    ASSERT_EQ(logic->CurrentObject(), e12);
    // Kept only to compare addresses. Once the instance is deleted it must not be dereferenced.
    const om::Object* doomed = e12;
    logic->Instances().Confirm = [](const QString&) { return true; };
    logic->Instances().Delete();
    // Lets updates queued by the deletion run first, so the checks see the panes in their settled
    // state.
    ProcessEvents();
    EXPECT_EQ(logic->Instances().GetCurrent(), nullptr);
    EXPECT_NE(logic->CurrentObject(), doomed);
    EXPECT_NE(logic->PropertyValues().Root(), doomed);
    EXPECT_NE(logic->Summary().Root(), doomed);
    // The panes went back to what the tree shows: the pair's material.
    EXPECT_EQ(logic->CurrentObject(), st20);
    EXPECT_EQ(logic->TypoSizes().GetFocused(), d12);  // still allowed, so still listed
}

// A grid whose root or row is deleted lets go of it at once, before anything may read it again.
TEST_F(CatalogMainWindowLogicTest, GridsLetGoOfDeletedRootsAndRows) {
    // A list of its own, without the window logic, so letting go of deleted objects is shown to be
    // the model's own work.
    TExpressionListModel list(*space, QStringLiteral("sortamentEx"));
    list.SetRoot(pair);
    ASSERT_EQ(list.Count(), 2);
    // No events are processed between a deletion and its check: the count must fall from 2 to 1 at
    // once, and deleting the pair must clear the root just as directly.
    e10->deleteObject();
    EXPECT_EQ(list.Count(), 1);
    pair->deleteObject();
    EXPECT_EQ(list.Root(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    ProcessEvents();
}

// After "Свернуть дерево" and after "Обновить..." no pane shows the former object, the path panel included.
TEST_F(CatalogMainWindowLogicTest, CollapseAndRefreshEmptyThePathWithThePanes) {
    int told = 0;
    QString pathWhenTold;
    // Records the path inside the notification, so the path must already be up to date when
    // listeners are told, not merely some time later.
    logic->OnCurrentChanged = [&] {
        ++told;
        pathWhenTold = logic->SelectedPath();
    };
    SelectInTree(mtMaterial, st20);
    EXPECT_EQ(pathWhenTold, QStringLiteral("Стали\\Сталь 20"));
    logic->Action(QStringLiteral("ActionCollapse"))->trigger();
    EXPECT_EQ(logic->CurrentObject(), nullptr);
    EXPECT_TRUE(pathWhenTold.isEmpty()) << pathWhenTold.toStdString();
    SelectInTree(mtMaterial, st20);
    logic->Refresh(true);
    EXPECT_TRUE(logic->SelectedPath().isEmpty());
    EXPECT_GT(told, 2);
}

}  // namespace materials::catalogtest
