// Deleting objects and groups with a check of their links: the link tree, the deletion with details, the group
// window and the main window's "Удалить объект".

#include "materials/admin/AdminBinding.h"
#include "materials/admin/ApplyAbility.h"
#include "materials/admin/CanDeleteGroup.h"
#include "materials/admin/CanDeleteObject.h"
#include "materials/admin/DeleteObjectForm.h"
#include "materials/admin/ObjectDetails.h"
#include "materials/admin/tests/AdminFixture.h"
#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/forms/ManagedForm.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>

namespace materials::admintest {
namespace {

// Every test starts from the same small catalogue: the material st3 refers to the document
// gost380, and the sortament round in the group bars has two instances, d10 and d12, both made of
// st3. One object therefore has links of several kinds, and deleting steels, round or bars touches
// the others. Message boxes are answered through boxes and dialogs through a TModalRunnerScope, so
// a test sees which of the two a deletion used.
class DeletionTest : public AdminFixture {
protected:
    // The order follows the references: gost380 exists before st3 is pointed at it, and round and
    // st3 exist before the instances that join them. The apply-ability list is reached through a
    // global accessor and is cleared last, so entries left from earlier work cannot satisfy a test
    // that looks for its own.
    DeletionTest() {
        deletion = std::make_unique<TExtensionSet>(space->Extensions());
        InstallAdminDeletion(*deletion);
        matDocs = Group(QStringLiteral("GostGroup"), QStringLiteral("Документы на материалы"));
        gost380 = Document(QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 380"), matDocs);
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st3 = Material(QStringLiteral("Ст3сп"), steels, 1);
        st3->set(u"gost_Mat", gost380);
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Сортовой прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        d10 = InstanceOf(round, st3, sesAllowed, QStringLiteral("10"));
        d12 = InstanceOf(round, st3, sesAllowed, QStringLiteral("12"));
        GetApplyAbilityList().Clear();
    }
    // Compares addresses and never dereferences o, so it may be given an object that has already
    // been destroyed. The list must be fetched after the deletion, since an older one would still
    // hold the pointer.
    static bool Gone(const std::vector<om::Object*>& live, om::Object* o) {
        return std::find(live.begin(), live.end(), o) == live.end();
    }
    // The class name must be known to the type system, because the result of classInfo is
    // dereferenced unchecked. The list is returned by value and does not follow later deletions.
    std::vector<om::Object*> All(const char16_t* cls) { return system->allInstances(*system->typeSystem().classInfo(cls)); }

    // Plain pointers that the fixture does not own. They keep their value after a deletion, which
    // is why tests check deleted objects with Gone and call isDeleted on those expected to
    // survive.
    om::Object *matDocs, *gost380, *steels, *st3, *bars, *round, *d10, *d12;
    // Held by pointer so that a test can withdraw the deletion service with reset() while the
    // space lives on.
    std::unique_ptr<TExtensionSet> deletion;
};

TEST_F(DeletionTest, NoneOrADeletedObjectIsRefusedWithoutAWindow) {
    int windows = 0;
    // Counts every dialog and rejects it. The zero at the end shows that the refusals came before
    // a window was opened, not from a window that was cancelled.
    TModalRunnerScope runner([&](QDialog&) { ++windows; return int(QDialog::Rejected); });
    EXPECT_FALSE(DeleteObjectWithCheck(nullptr));
    // A deleted object stays readable while the system keeps what is deleted.
    system->setRetainDeleted(true);
    om::Object* spare = Material(QStringLiteral("Лишний"), steels, 0);
    om::Object* spareGroup = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Лишняя"));
    spare->deleteObject();
    spareGroup->deleteObject();
    EXPECT_FALSE(DeleteObjectWithCheck(spare));
    EXPECT_FALSE(DeleteTreeObjectWithCheck(nullptr, true));
    EXPECT_FALSE(DeleteTreeObjectWithCheck(spareGroup, true));
    // The checks above are EXPECT and not ASSERT, so this line is reached even when one of them
    // fails and the mode is switched back.
    system->setRetainDeleted(false);
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(DeletionTest, TheLastProxyOfADocumentTakesTheDocumentWithIt) {
    om::Object* sortDocs = Group(QStringLiteral("GostGroup"), QStringLiteral("Документы на сортаменты"));
    om::Object* proxy = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590"), sortDocs);
    // Read before the deletion, because the proxy cannot be asked for its document afterwards.
    om::Object* gost = proxy->get(u"gost").toObject();
    boxes.Answer(idYes);
    ASSERT_TRUE(DeleteObjectWithCheck(proxy));
    ASSERT_EQ(boxes.Shown().size(), 1u) << "askMode 1 confirms a deletion that needs no window";
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("ГОСТ 2590")));
    EXPECT_TRUE(Gone(All(u"GOST"), gost));
    // A refused question leaves everything as it was.
    om::Object* other = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 8509"), sortDocs);
    boxes.Answer(idNo);
    EXPECT_FALSE(DeleteObjectWithCheck(other));
    EXPECT_FALSE(other->isDeleted());
    // The proxy of a document with another proxy leaves the document.
    om::Object* shared = other->get(u"gost").toObject();
    // A second proxy is built by hand on the same document. With two proxies, deleting one leaves
    // one, so the document must stay; in the first part of the test the only proxy went and took
    // the document along.
    om::Object* second = system->create(u"GOST_TU");
    second->set(u"gost", shared);
    second->set(u"partOf", sortDocs);
    EXPECT_TRUE(DeleteObjectWithCheck(other, nullptr, true, {}, true, 0));
    EXPECT_FALSE(Gone(All(u"GOST"), shared));
}

TEST_F(DeletionTest, ASortamentWithInstancesShowsItsInstancesAndOkDeletesThemWithTypoSizesAndPairs) {
    TLinkNode seen;
    QStringList headers;
    QString caption;
    // The runner stands in for the modal loop and copies what it needs out of the window, so the
    // checks after the call do not touch a closed dialog.
    TModalRunnerScope runner([&](QDialog& dialog) {
        // The cast to a reference throws if another kind of dialog opens, so it also checks which
        // window was chosen.
        auto& window = dynamic_cast<TfrmCanDeleteObjectEx&>(dialog);
        caption = window.windowTitle();
        headers = window.Logic().HeaderTexts();
        seen = window.Logic().Roots().front();
        EXPECT_EQ(window.Tree()->topLevelItemCount(), int(headers.size()));
        // Ok() has to come before result() is read, since the runner's return value is what the
        // caller takes as the user's answer.
        window.Ok();
        return dialog.result();
    });
    om::Object* pair = Pair(round, st3);
    ASSERT_TRUE(DeleteObjectWithCheck(round));
    EXPECT_EQ(caption, QStringLiteral("Удаление объекта \"Круг\""));
    ASSERT_FALSE(headers.isEmpty());
    EXPECT_EQ(headers.front(), QStringLiteral("Имеет экземпляры сортаментов, которые будут удалены"));
    ASSERT_EQ(seen.Children.size(), 1u) << "one pair, standing for its material";
    EXPECT_TRUE(seen.Children.front().Text.startsWith(QStringLiteral("Ст3сп"))) << seen.Children.front().Text.toStdString();
    // The two are d10 and d12: the tree goes from the header to the material of the pair and from
    // there to its instances.
    EXPECT_EQ(seen.Children.front().Children.size(), 2u);
    EXPECT_TRUE(Gone(All(u"Sortament"), round));
    EXPECT_TRUE(All(u"SortamentEx").empty());
    // round is the only sortament here, so no typo-size may remain at all.
    EXPECT_TRUE(All(u"TypoSizeValue").empty());
    EXPECT_TRUE(Gone(All(u"SortamentMaterial"), pair));
    EXPECT_FALSE(st3->isDeleted());
    EXPECT_TRUE(boxes.Shown().empty()) << "the window asked instead of a question";
    // What the sortament's deletion may make non-applicable is listed for the next save.
    const auto& listed = GetApplyAbilityList().Objects();
    EXPECT_NE(std::find(listed.begin(), listed.end(), st3), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), bars), listed.end());
}

// A deletion that takes other objects with it waits for its OK: Enter pressed in its list (one Enter too many after
// the command) cancels, and nothing goes.
TEST_F(DeletionTest, EnterInADeletionWindowThatTakesOtherObjectsCancels) {
    // Target is the object that must survive, and Delete is the call under test, wrapped because
    // the two cases go through different functions.
    struct TCase {
        const char* Name;
        om::Object* Target;
        std::function<bool()> Delete;
    };
    const std::vector<TCase> cases = {
        {"group", steels, [this] { return DeleteTreeObjectWithCheck(steels, true); }},
        {"sortament with instances", round, [this] { return DeleteObjectWithCheck(round); }},
    };
    // Both cases run on the same objects, so the second relies on the first having deleted
    // nothing.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int windows = 0;
        TModalRunnerScope runner([&](QDialog& dialog) {
            ++windows;
            // No modal loop runs here, so the dialog is shown explicitly. Otherwise the list could
            // not take the focus, and isVisible() below would say nothing about the key press.
            dialog.show();
            QTreeWidget* list = dialog.findChild<QTreeWidget*>();
            EXPECT_NE(list, nullptr);
            if (!list) return int(QDialog::Rejected);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            // If Enter left the dialog open, that counts as a rejection. If Enter closed it, its
            // own result is passed on, so an accepting Enter would let the deletion run and fail
            // the checks below.
            const int result = dialog.isVisible() ? QDialog::Rejected : dialog.result();
            dialog.hide();
            return result;
        });
        EXPECT_FALSE(c.Delete());
        EXPECT_EQ(windows, 1);
        EXPECT_FALSE(c.Target->isDeleted());
        EXPECT_FALSE(st3->isDeleted());
        // d10 depends on both targets: it is an instance of round, and its material st3 lies in
        // steels.
        EXPECT_FALSE(d10->isDeleted());
    }
}

TEST_F(DeletionTest, ASortamentWithTypoSizesOnlyIsFatAndGoesWithDetailsAfterTheQuestion) {
    om::Object* angle = Leaf(QStringLiteral("Sortament"), QStringLiteral("Уголок"), bars);
    TypoSize(angle, QStringLiteral("25x3"));
    TypoSize(angle, QStringLiteral("32x4"));
    ASSERT_TRUE(ObjectIsFat(angle));
    // A new sortament has a typo-size of its own besides.
    const int sizes = angle->list(u"typoSizeValue").count();
    ASSERT_GE(sizes, 2);
    // Taken before the deletion and includes the typo-sizes of round, so the last check can tell
    // that exactly those of angle went.
    const size_t allSizes = All(u"TypoSizeValue").size();
    int progressSteps = 0;
    // The hook runs once for each typo-size deleted. The counter covers both calls below, so a
    // step taken during the refused one would also break the final equality.
    TfrmDeleteObject::SetStepHook([&](TfrmDeleteObject& window) {
        ++progressSteps;
        EXPECT_EQ(window.GroupLabel()->text(), QStringLiteral("Типоразмеры: (%1)").arg(sizes));
    });
    boxes.Answer(idNo);
    EXPECT_FALSE(DeleteObjectWithCheck(angle));
    EXPECT_FALSE(angle->isDeleted());
    boxes.Answer(idYes);
    EXPECT_TRUE(DeleteObjectWithCheck(angle));
    // The hook is static and its lambda refers to locals of this test, so it must be removed
    // before they go out of scope.
    TfrmDeleteObject::SetStepHook(nullptr);
    EXPECT_EQ(progressSteps, sizes) << "the typo-sizes went as a group, behind the progress window";
    EXPECT_EQ(All(u"TypoSizeValue").size(), allSizes - size_t(sizes)) << "only the round bar's typo-sizes are left";
}

TEST_F(DeletionTest, WithoutAWindowAFatObjectGoesWithTheProgressWindowAndNoQuestion) {
    int shown = 0;
    TModalRunnerScope runner([&](QDialog&) { ++shown; return int(QDialog::Rejected); });
    int groups = 0;
    TfrmDeleteObject::SetStepHook([&](TfrmDeleteObject&) { ++groups; });
    // The fifth argument, false, turns the window off. The same object opens a window in the test
    // with default arguments, so the difference comes from the arguments and not from the data.
    ASSERT_TRUE(DeleteObjectWithCheck(round, nullptr, true, {}, false, 1));
    TfrmDeleteObject::SetStepHook(nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_GT(groups, 0);
    EXPECT_TRUE(All(u"SortamentEx").empty());
}

TEST_F(DeletionTest, LinksModeWithoutLinksSaysSoAndDeletesNothing) {
    om::Object* lonely = Material(QStringLiteral("Сталь 10"), steels, 0);
    // With false as the third argument the call only shows links. It returns false whether or not
    // there are any, so the result cannot be used to tell the two apart.
    EXPECT_FALSE(DeleteObjectWithCheck(lonely, nullptr, false));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Нет объектов для отображения."));
    EXPECT_FALSE(lonely->isDeleted());
    // With links the window shows them and closes with nothing deleted.
    QString caption;
    QStringList headers;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmCanDeleteObjectEx&>(dialog);
        caption = window.windowTitle();
        headers = window.Logic().HeaderTexts();
        // Without an OK button the window offers no way to confirm a deletion.
        EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("btnOk")), nullptr);
        return int(QDialog::Rejected);
    });
    // st3 has links of two kinds, one header for each: its instances d10 and d12, and the
    // references from sortaments.
    EXPECT_FALSE(DeleteObjectWithCheck(st3, nullptr, false));
    EXPECT_EQ(caption, QStringLiteral("Связи объекта \"%1\"").arg(st3->get(u"displayValue").toString()));
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Имеет экземпляры сортаментов, которые будут удалены"),
                                    QStringLiteral("Имеет ссылки от сортаментов")}));
    EXPECT_FALSE(st3->isDeleted());
}

TEST_F(DeletionTest, DetailGroupsFormOnlyOfTwoObjectsOrMore) {
    om::Object* propDefs = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Свойства"));
    om::Object* density = Leaf(QStringLiteral("PropDef"), QStringLiteral("Плотность"), propDefs);
    om::Object* first = CreateNumberValue(*system, st3, density, 7.85, 7.85);
    TObjectDetail one;
    one.SetObject(density);
    one.Build();
    EXPECT_TRUE(one.Groups().empty()) << "a single value forms no group";
    // Fatness and groups are separate questions: one value already makes the definition fat, while
    // a group needs two.
    EXPECT_TRUE(ObjectIsFat(density)) << "a definition with values is fat";
    om::Object* st45 = Material(QStringLiteral("Сталь 45"), steels, 1);
    om::Object* second = CreateNumberValue(*system, st45, density, 7.82, 7.82);
    // A fresh plan is built, because the first one was made when there was a single value. Now
    // there are two, 7.85 for st3 and 7.82 for st45, and they form one group.
    TObjectDetail two;
    two.SetObject(density);
    two.Build();
    ASSERT_EQ(two.Groups().size(), 1u);
    EXPECT_EQ(two.Groups().front().Caption, QStringLiteral("Значения свойств"));
    // Deletes the members of the groups and then the object itself, which the three checks below
    // confirm by looking for each of them.
    two.DeleteWithDetails(nullptr);
    EXPECT_TRUE(Gone(All(u"PropValue"), first));
    EXPECT_TRUE(Gone(All(u"PropValue"), second));
    EXPECT_TRUE(Gone(All(u"PropDef"), density));
    EXPECT_EQ(two.Object(), nullptr) << "the plan is empty afterwards";
    // A sortament: instances, typo-sizes and pairs, in this order.
    TObjectDetail sortament;
    // round has two instances, enough for a group, and the captions are compared in order because
    // the list fixes the sequence of the groups.
    sortament.SetObject(round);
    sortament.Build();
    QStringList captions;
    for (const TObjectDetailGroup& g : sortament.Groups()) captions << g.Caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Экземпляры сортаментов"), QStringLiteral("Типоразмеры")}))
        << "one pair forms no group";
}

TEST_F(DeletionTest, AnEmptyUnlinkedGroupAsksOnceAndNoDeletesNothing) {
    om::Object* empty = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Пустая"));
    boxes.Answer(idNo);
    EXPECT_FALSE(DeleteTreeObjectWithCheck(empty, true));
    // Counted after the first call only, so it shows that a single question was asked before the
    // refusal was taken.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Удалить объект")));
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("Пустая")));
    EXPECT_FALSE(empty->isDeleted());
    boxes.Answer(idYes);
    EXPECT_TRUE(DeleteTreeObjectWithCheck(empty, true));
    EXPECT_TRUE(Gone(All(u"MaterialGroup"), empty));
}

TEST_F(DeletionTest, AGroupWindowCountsEveryCollectedElementAndLeavesNoDocumentWithoutAProxy) {
    om::Object* sub = Group(QStringLiteral("GostGroup"), QStringLiteral("ГОСТы"), matDocs);
    om::Object* gost1050 = Document(QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050"), sub);
    // Both documents are noted before the deletion, while their proxies can still be read.
    om::Object* docs1050 = gost1050->get(u"gost").toObject();
    om::Object* docs380 = gost380->get(u"gost").toObject();
    QStringList progress;
    int windows = 0;
    TfrmCanDeleteGroup::SetProgressHook([&](TfrmCanDeleteGroup& window) { progress << window.StatusPanel()->text(); });
    TModalRunnerScope runner([&](QDialog& dialog) {
        ++windows;
        auto& window = dynamic_cast<TfrmCanDeleteGroup&>(dialog);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Удаление группы \"Документы на материалы\""));
        EXPECT_EQ(window.Tree()->topLevelItemCount(), 1);
        window.Ok();
        return dialog.result();
    });
    // The count of 4 comes from matDocs, sub, gost380 and gost1050. The two GOST objects behind
    // the proxies are not counted, yet they go too, since each loses its only proxy.
    ASSERT_TRUE(DeleteTreeObjectWithCheck(matDocs, true));
    TfrmCanDeleteGroup::SetProgressHook(nullptr);
    EXPECT_EQ(windows, 1);
    // The group, its subgroup and its two documents.
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Удалено 1 из 4"), QStringLiteral("Удалено 2 из 4"),
                                     QStringLiteral("Удалено 3 из 4"), QStringLiteral("Удалено 4 из 4")}));
    const std::vector<om::Object*> gosts = All(u"GOST");
    EXPECT_TRUE(Gone(gosts, docs1050));
    EXPECT_TRUE(Gone(gosts, docs380));
    // The material outlives the document it referred to, and its reference is emptied instead of
    // pointing at a deleted object.
    EXPECT_EQ(st3->get(u"gost_Mat").toObject(), nullptr);
}

TEST_F(DeletionTest, WithoutAskingNoQuestionNoListWindowButFatObjectsStillGetTheirOwn) {
    int windows = 0;
    TModalRunnerScope runner([&](QDialog&) { ++windows; return int(QDialog::Rejected); });
    int fatSteps = 0;
    // The deletion window of a fat object reports through this hook and does not pass through the
    // modal runner, so windows can stay 0 while fatSteps grows.
    TfrmDeleteObject::SetStepHook([&](TfrmDeleteObject&) { ++fatSteps; });
    ASSERT_TRUE(DeleteTreeObjectWithCheck(bars, false));
    TfrmDeleteObject::SetStepHook(nullptr);
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_GT(fatSteps, 0) << "the sortament went through its deletion window";
    EXPECT_TRUE(All(u"Sortament").empty());
    EXPECT_TRUE(All(u"SortamentEx").empty());
    EXPECT_TRUE(All(u"SortamentGroup").empty());
}

TEST_F(DeletionTest, TheMainWindowDeletesTheSelectedGroupOrLeafInEditModeOnly) {
    TMainWindowLogic logic(*space);
    logic.SetActiveTab(mtMaterial);
    logic.ActiveControlChanged(ackMaterialTree);
    om::Object* spare = Material(QStringLiteral("Сталь 10"), steels, 0);
    // spare was created after the window logic, so the tree has to take in the pending change
    // before the node can be located.
    logic.Tree(mtMaterial).ApplyPendingChanges();
    logic.SelectNode(mtMaterial, logic.Tree(mtMaterial).Locate(spare));
    QAction* remove = logic.Action(QStringLiteral("ActionDelete"));
    EXPECT_FALSE(remove->isVisible());
    logic.SetEditMode(true);
    // The conditions are checked one by one before the action itself, so a failure names the one
    // that is missing.
    ASSERT_EQ(logic.GetNodeSubject(mtMaterial, logic.SelectedNode()), spare);
    ASSERT_TRUE(logic.TreeActive());
    ASSERT_TRUE(logic.IsEditMode());
    ASSERT_TRUE(logic.CanDeleteWithCheck(spare));
    ASSERT_TRUE(HasActionHandler(remove));
    ASSERT_TRUE(logic.Action(QStringLiteral("ActionCut"))->isEnabled());
    // Must hold before trigger() below, because Qt ignores a trigger on a disabled action and the
    // deletion would silently not happen.
    ASSERT_TRUE(remove->isEnabled());
    boxes.Answer(idYes);
    remove->trigger();
    EXPECT_TRUE(Gone(All(u"Material"), spare));
    // Without the service the action stays disabled.
    const QModelIndex group = logic.Tree(mtMaterial).Locate(steels);
    ASSERT_TRUE(group.isValid());
    logic.SelectNode(mtMaterial, group);
    EXPECT_TRUE(logic.IsEditMode());
    EXPECT_EQ(logic.GetNodeSubject(mtMaterial, group), steels);
    EXPECT_TRUE(logic.TreeActive());
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionUpdate"))->isVisible());
    // The action is enabled for the selected group at this point, so when it turns disabled below,
    // the removal of the service is the only thing that changed.
    EXPECT_TRUE(remove->isEnabled());
    deletion.reset();
    // The states are recomputed explicitly after the service is gone, and the check that follows
    // reads the new state.
    logic.UpdateActionStates();
    EXPECT_FALSE(remove->isEnabled());
}

}  // namespace
}  // namespace materials::admintest
