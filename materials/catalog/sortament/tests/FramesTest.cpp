/*
 * Checks how the typo-size list, the instance list and the clipboard act together over one small
 * catalog. Binding a pair fills the typo-size list; its focused typo-size passes through a
 * callback to the instance list, whose current instance the host actions then work on. Actions are
 * plain QAction objects reached by position, so the tests drive the frames by triggering or
 * checking them. The clipboard outlives a single test, so the fixture empties it at the end.
 */
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/sortament/SortamentExFrameLogic.h"
#include "materials/catalog/sortament/TypoSizeFrameLogic.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"
#include "materials/properties/DesignationPatterns.h"

#include <QAction>

#include <memory>

namespace materials::catalogtest {

// A pair with three typo-sizes, instances on two of them, and the frames wired as a host wires them.
class CatalogFramesTest : public CatalogFixture {
protected:
    CatalogFramesTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"),
                     Group(QStringLiteral("SortamentGroup"), QStringLiteral("Сортовой прокат")));
        pair = Pair(round, st20);
        pair45 = Pair(round, st45);
        d10 = TypoSize(round, QStringLiteral("10"));
        d12 = TypoSize(round, QStringLiteral("12"));
        // Gets no instance under either pair, so it is listed only while the base list action is
        // unchecked.
        d16 = TypoSize(round, QStringLiteral("16"));
        e10 = Instance(pair, d10, QStringLiteral("Круг 10 / Сталь 20"));
        e12 = Instance(pair, d12, QStringLiteral("Круг 12 / Сталь 20"));
        typoSizes = std::make_unique<TTypoSizeFrameLogic>(*space);
        instances = std::make_unique<TSortamentExFrameLogic>(*space);
        for (int i = 0; i < 4; ++i) tsvActions.push_back(new QAction(&owner));
        tsvActions[0]->setCheckable(true);
        tsvActions[1]->setCheckable(true);
        // Checked before the frame receives the list, so the tests start with only the typo-sizes
        // that have instances: 10 and 12.
        tsvActions[1]->setChecked(true);
        typoSizes->SetActionList(tsvActions);
        instances->SetTypoSizes(typoSizes.get());
        typoSizes->OnFocusedChanged = [this](om::Object* t) { instances->SetTypoSizeValue(t); };
    }
    // This body runs before the members and the base fixture are destroyed, so the clipboard lets
    // go of the test's objects while they still exist.
    ~CatalogFramesTest() override { GetClipBoard().Clear(); }
    void Bind(om::Object* p) {
        instances->SetSortamentMaterial(p);
        typoSizes->SetSortamentMaterial(p);
        // Hands over the focused typo-size explicitly, so the instance list does not depend on the
        // callback having fired during the binding.
        instances->SetTypoSizeValue(typoSizes->GetFocused());
    }
    QList<QAction*> HostActions(int count) {
        QList<QAction*> list;
        for (int i = 0; i < count; ++i) list.push_back(new QAction(&owner));
        return list;
    }

    // Parent of the actions. Declared before the frames, it is destroyed after them, so the
    // actions outlive both frames.
    QObject owner;
    QList<QAction*> tsvActions;
    om::Object *steels, *st20, *st45, *round, *pair, *pair45, *d10, *d12, *d16, *e10, *e12;
    std::unique_ptr<TTypoSizeFrameLogic> typoSizes;
    // Declared after typoSizes and so destroyed first, because it was given a raw pointer to that
    // frame.
    std::unique_ptr<TSortamentExFrameLogic> instances;
};

TEST_F(CatalogFramesTest, InstanceFrameWorksWithAnEightActionHostList) {
    QList<QAction*> actions = HostActions(8);
    instances->SetActionList(actions);
    instances->SetEditMode(true);
    Bind(pair);
    instances->SetActive(true);
    // No typo-size was focused by hand: binding alone puts the focus on 10, whose only instance in
    // this pair is e10.
    EXPECT_EQ(instances->GetCurrent(), e10);
    EXPECT_TRUE(actions[2]->isEnabled());  // delete
    EXPECT_TRUE(actions[3]->isEnabled());  // copy
    EXPECT_TRUE(actions[7]->isEnabled());  // choose
    actions[3]->trigger();
    EXPECT_EQ(GetClipBoard().CountOfClass(u"SortamentEx"), 1);
}

TEST_F(CatalogFramesTest, TheSortOrderOpensTheTechnicalConditionsPatternInItsSortOrderMode) {
    QList<QAction*> actions = HostActions(8);
    instances->SetActionList(actions);
    Bind(pair);
    instances->SetActive(true);
    // Without a TU document there is no pattern to order by.
    EXPECT_FALSE(actions[5]->isEnabled());
    om::Object* tu = Document(QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1"), nullptr);
    pair->set(u"gost_TU", tu);
    EnsureDesignationPattern(ModelCast<TPropHavingObject>(tu));
    // The pattern was attached after the frame became active, so the action states are worked out
    // again before the check.
    instances->UpdateActions();
    ASSERT_TRUE(actions[5]->isEnabled());
    QString caption;
    TModalRunnerScope runner([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        // Rejecting closes the dialog without accepting an order; only its caption matters here.
        return int(QDialog::Rejected);
    });
    actions[5]->trigger();
    EXPECT_EQ(caption, QStringLiteral("Сортировка экземпляров сортамента"));
}

TEST_F(CatalogFramesTest, NoPairBoundDisablesFilterAndBaseListAndListsNothing) {
    // Active before the null pair is set, so the disabled actions below cannot be put down to an
    // inactive frame.
    typoSizes->SetActive(true);
    typoSizes->SetSortamentMaterial(nullptr);
    EXPECT_FALSE(tsvActions[0]->isEnabled());
    EXPECT_FALSE(tsvActions[1]->isEnabled());
    EXPECT_EQ(typoSizes->List().Count(), 0);
}

TEST_F(CatalogFramesTest, BaseListSwitchesBetweenTypoSizesWithInstancesAndAllowedOnes) {
    Bind(pair);
    EXPECT_EQ(typoSizes->Rows().size(), 2u);
    typoSizes->SetActive(true);
    // setChecked emits toggled but not triggered, so the frame has to follow the check state and
    // not just a click.
    tsvActions[1]->setChecked(false);
    const std::vector<om::Object*> rows = typoSizes->Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), d16), rows.end());  // no instance, but allowed
}

TEST_F(CatalogFramesTest, FilterKeepsTheFocusedTypoSizeWhenItStillPasses) {
    Bind(pair);
    typoSizes->FocusObject(d12);
    // Both listed names, 10 and 12, contain "1", so the focus stays on 12. The "0" below leaves
    // only 10, and the focus has to move there.
    typoSizes->SetFilterText(QStringLiteral("1"));
    EXPECT_EQ(typoSizes->GetFocused(), d12);
    typoSizes->SetFilterText(QStringLiteral("0"));
    EXPECT_EQ(typoSizes->GetFocused(), d10);
}

TEST_F(CatalogFramesTest, DeletingTheLastInstanceOfATypoSizeRefreshesTheTypoSizeList) {
    QList<QAction*> actions = HostActions(11);
    instances->SetActionList(actions);
    instances->SetEditMode(true);
    Bind(pair);
    typoSizes->FocusObject(d12);
    instances->SetActive(true);
    ASSERT_EQ(instances->GetCurrent(), e12);
    QString asked;
    // Answers yes and records the question, so the deletion goes ahead and its wording can be
    // checked.
    instances->Confirm = [&](const QString& q) { asked = q; return true; };
    actions[2]->trigger();
    EXPECT_EQ(asked, QStringLiteral("Удалить \"Круг 12 / Сталь 20\"?"));
    EXPECT_TRUE(e12 == nullptr || typoSizes->Rows().size() == 1u);
    EXPECT_EQ(typoSizes->Rows().size(), 1u);  // 12 has no instance left
    EXPECT_EQ(typoSizes->GetFocused(), d10);
}

TEST_F(CatalogFramesTest, PasteOntoTypoSizesWithAnEqualInstanceCreatesNothing) {
    GetClipBoard().AddObject(e10);
    Bind(pair);
    typoSizes->SetEditMode(true);
    typoSizes->SetActive(true);
    EXPECT_TRUE(tsvActions[3]->isEnabled());
    // Brings 16 into the list, since it has no instance yet.
    tsvActions[1]->setChecked(false);
    typoSizes->SetSelected({d10, d16});
    // One instance onto two typo-sizes makes two attempts: 10 already has an equal instance and is
    // cancelled, 16 receives a copy. The pair then holds three: e10, e12 and the new one.
    const QString message = typoSizes->Paste();
    EXPECT_EQ(message, QStringLiteral("Скопировано объектов : 1\nОтменено копирование : 1\nПричина: объекты уже "
                                      "существуют или несовместимы!"));
    EXPECT_EQ(pair->list(u"sortamentEx").count(), 3);
    EXPECT_EQ(GetClipBoard().PasteSortamentExToTypoSizes(e10, pair, {d10}), 0);
}

TEST_F(CatalogFramesTest, PastingInstancesOfAnotherPairReportsAllCancelled) {
    GetClipBoard().AddObject(e10);
    GetClipBoard().AddObject(e12);
    Bind(pair45);
    typoSizes->SetEditMode(true);
    typoSizes->SetActive(true);
    tsvActions[1]->setChecked(false);
    typoSizes->SetSelected({d10, d12, d16});
    // Two instances times three typo-sizes gives six attempts, all cancelled. Both pairs share the
    // sortament, so it is the material that differs.
    EXPECT_EQ(typoSizes->Paste(), QStringLiteral("Скопировано объектов : 0\nОтменено копирование : 6\nПричина: "
                                                  "объекты уже существуют или несовместимы!"));
    EXPECT_EQ(pair45->list(u"sortamentEx").count(), 0);
}

TEST_F(CatalogFramesTest, ClipboardPagesFollowWhatItHoldsAndDeletedObjectsLeaveIt) {
    TProgramClipboard& clipboard = GetClipBoard();
    int notices = 0;
    clipboard.OnCountChanged = [&](int) { ++notices; };
    EXPECT_EQ(clipboard.AddObject(e10), cbpSortamentEx);
    EXPECT_EQ(clipboard.AddObject(e10), cbpSortamentEx);  // once
    EXPECT_EQ(clipboard.VisiblePages(), std::vector<int>{cbpSortamentEx});
    EXPECT_FALSE(TProgramClipboard::CanHold(st20));
    EXPECT_TRUE(TProgramClipboard::CanHold(e12));
    e10->deleteObject();
    EXPECT_EQ(clipboard.Count(), 0);
    // Two notices fit the first add and the deletion; adding the same object again changes nothing
    // to report.
    EXPECT_EQ(notices, 2);
    // The callback refers to a local counter, and the fixture's destructor clears the clipboard
    // after that counter is gone, so it must be detached here.
    clipboard.OnCountChanged = nullptr;
}

TEST_F(CatalogFramesTest, FocusRowMessageArrivesAfterTheCurrentEvent) {
    int focused = -1;
    instances->OnFocusRowMessage = [&](int row) { focused = row; };
    Bind(pair);
    typoSizes->FocusObject(d12);
    // Still -1 because the message is queued, not sent from within FocusObject. Once events are
    // processed it carries row 0, as 12 has a single instance.
    EXPECT_EQ(focused, -1);
    ProcessEvents();
    EXPECT_EQ(focused, 0);
}

}  // namespace materials::catalogtest

#include "materials/catalog/core/ClipBoardWindow.h"

#include <QListWidget>
#include <QTabWidget>

namespace materials::catalogtest {

TEST_F(CatalogFramesTest, ClipboardWindowShowsOnlyInstancePagesAndClosesWithItsLastObject) {
    GetClipBoard().AddObject(e10);
    GetClipBoard().AddObject(e12);
    TfrmClipBoard window(GetClipBoard());
    EXPECT_FALSE(window.Pages()->isTabVisible(cbpPropValue));
    EXPECT_TRUE(window.Pages()->isTabVisible(cbpSortamentEx));
    EXPECT_FALSE(window.PasteAction()->isVisible());  // opened from the main window: no pattern callbacks
    // Says yes only to this exact question, so a changed wording would leave the object in place
    // and fail the counts below.
    window.Confirm = [](const QString& q) { return q == QStringLiteral("Удалить объект из буфера обмена?"); };
    window.Focus(cbpSortamentEx, 0);
    window.DeleteFocused();
    EXPECT_EQ(GetClipBoard().Count(), 1);
    EXPECT_EQ(window.Page(cbpSortamentEx)->count(), 1);
    // Shown before the last deletion; otherwise the final check would pass for a window that had
    // never been visible.
    window.show();
    // No row is focused again here, so the window must have moved its focus to the remaining
    // instance after the first deletion.
    window.DeleteFocused();
    EXPECT_EQ(GetClipBoard().Count(), 0);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace materials::catalogtest
