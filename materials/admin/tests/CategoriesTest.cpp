// Access categories: assigning and taking back with the counted references, the derived visibility under the
// user's filter, the editor of one element, the categories window's rules and the filter window.

#include "materials/admin/AdminCategoryAssign.h"
#include "materials/admin/AdminCategoryWindows.h"
#include "materials/admin/tests/AdminFixture.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace materials::admintest {
namespace {

// Ст3сп is paired with the round and Сталь 45 is not, so a category of Ст3сп reaches the round and
// its group while one of Сталь 45 stops at the material group. The categories form a tree: top
// holds sub and common, and sub holds secret.
class CategoriesTest : public AdminFixture {
protected:
    CategoriesTest() {
        config = ModelCast<TUserConfig>(system->create(u"UserConfig"));
        // The filter tests read filterDisabled and set the applicability switch on this object, so
        // it has to be the current configuration.
        config->setIsCurrent(true);
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st3 = Material(QStringLiteral("Ст3сп"), steels, 1);
        st45 = Material(QStringLiteral("Сталь 45"), steels, 1);
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Сортовой прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        // The pair is made for its effect alone: it is the link over which the references travel
        // from the material to the sortament.
        Pair(round, st3);
        top = system->create<TAdmCategoryGroup>();
        top->setName(QStringLiteral("Все категории"));
        top->setStatus(1);
        sub = system->create<TAdmCategoryGroup>();
        sub->setName(QStringLiteral("Производство"));
        sub->setStatus(1);
        sub->setPartOf(top);
        secret = Category(QStringLiteral("Закрытые"), sub);
        common = Category(QStringLiteral("Общие"), top);
    }
    // Makes a category directly in the model, past the editor and its checks, so an empty name is
    // possible; the editor tests rely on that.
    TAdmCategory* Category(const QString& name, TAdmNode* group) {
        auto* category = system->create<TAdmCategory>();
        category->setName(name);
        category->setStatus(1);
        category->setPartOf(group);
        return category;
    }
    static TSelectedAbleObject* S(om::Object* o) { return ModelCast<TSelectedAbleObject>(o); }
    // Reads how many times a category reaches an object by reference. Zero comes back both without
    // a holder and with a holder that has no live link for the category, so tests about the holder
    // itself ask AdmCategoryHolder. Links already deleted are skipped.
    static int RefCount(om::Object* object, TAdmCategory* category) {
        TAbsCategoryObject* holder = AdmCategoryHolder(S(object), ahkAccess);
        if (!holder) return 0;
        for (TAccessCategory* link : holder->AccessCategory())
            if (!link->isDeleted() && link->admCategory() == category) return link->refCount();
        return 0;
    }
    // The events are processed between show and the picture, so that the window has been laid out
    // and painted with its present contents.
    static bool Shot(QDialog& dialog, const QString& name) {
        dialog.show();
        ProcessEvents();
        return SaveWindowShot(dialog, name);
    }
    static bool Visible(om::Object* object) { return object->get(u"visible").toBool(); }

    TUserConfig* config;
    om::Object *steels, *st3, *st45, *bars, *round;
    TAdmCategoryGroup *top, *sub;
    TAdmCategory *secret, *common;
};

// A category is had by the object it is assigned to and merely referred to by the objects around
// it. The test counts those references and shows that repeating an assignment is harmless unless a
// rebuild is asked for.
TEST_F(CategoriesTest, AssigningCountsReferencesOnTheObjectsReachedAndRebuildCountsThemAgain) {
    AddAdmCategoryHaving(S(st3), secret, false);
    EXPECT_TRUE(HasAdmCategoryHaving(S(st3), secret));
    EXPECT_EQ(RefCount(steels, secret), 1);
    EXPECT_EQ(RefCount(round, secret), 1) << "the material's sortament";
    EXPECT_EQ(RefCount(bars, secret), 1) << "and its group";
    EXPECT_TRUE(HasAdmCategory(S(round), secret));
    EXPECT_FALSE(HasAdmCategoryHaving(S(round), secret));
    // What the object has already changes nothing; the rebuild counts the references once more.
    S(st3)->AddCategoryHaving(secret);
    EXPECT_EQ(RefCount(steels, secret), 1);
    // With true as the last argument the references are counted once more, from 1 to 2, although
    // the material's own list of categories still has one entry.
    AddAdmCategoryHaving(S(st3), secret, true);
    EXPECT_EQ(RefCount(steels, secret), 2);
    EXPECT_EQ(S(st3)->havingCategories().Count(), 1);
}

// Taking back is the mirror of assigning, and it must not touch references that another object
// gave. Holders exist as long as something is in them.
TEST_F(CategoriesTest, RemovingWhatTheObjectLacksChangesNothingAndTheLastCategoryTakesTheHolder) {
    AddAdmCategoryHaving(S(st3), secret, false);
    AddAdmCategoryHaving(S(st3), common, false);
    // Сталь 45 never had the category, so this must not lower the count that Ст3сп gave to their
    // common group.
    DelAdmCategoryHaving(S(st45), secret);
    DelAdmCategoryHaving(S(round), secret);  // it has the category by reference only
    EXPECT_EQ(RefCount(round, secret), 1);
    S(st3)->DelCategoryHaving(secret);
    // The holder is still needed for the second category; it goes with the next removal, as does
    // the holder of references on the group.
    ASSERT_NE(AdmCategoryHolder(S(st3), ahkHaving), nullptr);
    EXPECT_EQ(RefCount(steels, secret), 0);
    S(st3)->DelCategoryHaving(common);
    EXPECT_EQ(AdmCategoryHolder(S(st3), ahkHaving), nullptr);
    EXPECT_EQ(AdmCategoryHolder(S(steels), ahkAccess), nullptr) << "no reference left: the holder goes";
}

// Two materials of one group give 2, and taking the category from one leaves 1. A plain yes or no
// in place of the count would lose the group's category too early.
TEST_F(CategoriesTest, OverlappingReferencesCountTwoThenOne) {
    AddAdmCategoryHaving(S(st3), secret, false);
    AddAdmCategoryHaving(S(st45), secret, false);
    EXPECT_EQ(RefCount(steels, secret), 2);
    DelAdmCategoryHaving(S(st45), secret);
    EXPECT_EQ(RefCount(steels, secret), 1);
    EXPECT_TRUE(HasAdmCategory(S(steels), secret));
}

// No category is removed by hand here; deleting the object has to do it. The steels count falls
// from 2 to 1, while the round falls to 0, as it was reached through Ст3сп alone.
TEST_F(CategoriesTest, AnObjectDeletedTakesBackTheReferencesItsCategoriesGave) {
    AddAdmCategoryHaving(S(st3), secret, false);
    AddAdmCategoryHaving(S(st45), secret, false);
    st3->deleteObject();
    EXPECT_EQ(RefCount(steels, secret), 1);
    EXPECT_EQ(RefCount(round, secret), 0);
}

TEST_F(CategoriesTest, TheFilterShowsOnlyWhatACheckedCategoryReaches) {
    auto* propDef = system->create<TPropDef>();
    propDef->setName(QStringLiteral("Плотность"));
    AddAdmCategoryHaving(S(st3), secret, false);
    // The cast gives the braced list one element type; without it the loop could not deduce one
    // from two pointer types. With nothing checked, the filter is off and each of these is
    // visible.
    for (om::Object* o : {st3, st45, steels, round, static_cast<om::Object*>(propDef)}) EXPECT_TRUE(Visible(o));
    EXPECT_TRUE(config->filterDisabled());
    // Checking a category is enough: the visibility is derived, so it is read afresh below without
    // any call to apply the filter.
    secret->setChecked(true);
    EXPECT_FALSE(config->filterDisabled());
    EXPECT_TRUE(Visible(st3));
    EXPECT_FALSE(Visible(st45)) << "a material without the checked category disappears";
    EXPECT_TRUE(Visible(steels)) << "its group carries the category by reference";
    EXPECT_TRUE(Visible(round));
    EXPECT_TRUE(Visible(propDef)) << "a definition without categories is always visible";
    // The definition now has a category, and it is not the checked one, so the rule for objects
    // without categories no longer covers it.
    AddAdmCategoryHaving(S(propDef), common, false);
    EXPECT_FALSE(Visible(propDef));
    // Applicability narrows further what the categories let through.
    config->setAbilityChecked(true);
    // Ст3сп still has the checked category, so its disappearance comes from the applicability
    // switch alone. Both conditions have to hold.
    st3->set(u"ability", qint32(0));
    EXPECT_FALSE(Visible(st3));
    config->setAbilityChecked(false);
    // With the last category unchecked the filter is off again, and objects hidden by it return
    // without any change to their own categories.
    secret->setChecked(false);
    EXPECT_TRUE(Visible(st45));
    EXPECT_TRUE(Visible(propDef));
}

// Groups are judged by their contents: steels has materials and may be used, the new group is
// empty and may not. A sortament gets categories by reference from its materials, so it is refused
// for direct assignment.
TEST_F(CategoriesTest, MayAssignToMaterialsInstancesDefinitionsAndGroupsThatHoldSomething) {
    EXPECT_TRUE(MayAssignAdmCategories(st3));
    EXPECT_TRUE(MayAssignAdmCategories(steels));
    EXPECT_FALSE(MayAssignAdmCategories(Group(QStringLiteral("MaterialGroup"), QStringLiteral("Пустая"))));
    EXPECT_FALSE(MayAssignAdmCategories(round));
    EXPECT_FALSE(MayAssignAdmCategories(nullptr));
}

// The checks come in two stages. The OK button looks for a name that is not blank, while length
// and duplicates are found on Accept, which reports them in a message box and leaves the editor
// open to another try.
TEST_F(CategoriesTest, TheEditorRefusesEmptyLongAndDuplicateNames) {
    TAdmCategory* created = Category(QString(), sub);
    TAdmElementEditorLogic editor(aemAdd, created);
    EXPECT_EQ(editor.NameLabel(), QStringLiteral("Наименование категории"));
    EXPECT_FALSE(editor.OkEnabled());
    editor.SetName(QStringLiteral("   "));
    EXPECT_FALSE(editor.OkEnabled());
    // 256 characters are over the limit, yet the button stays enabled; the refusal comes from
    // Accept.
    editor.SetName(QString(256, u'я'));
    EXPECT_TRUE(editor.OkEnabled());
    EXPECT_FALSE(editor.Accept());
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The name is trimmed and compared without regard to case, so this one clashes with Закрытые
    // in the same group. The message quotes it trimmed but in the user's letters.
    editor.SetName(QStringLiteral(" закрытые "));
    EXPECT_FALSE(editor.Accept());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Категория \"закрытые\" уже присутствует в выбранной группе."));
    editor.SetName(QStringLiteral(" Новые "));
    EXPECT_TRUE(editor.Accept());
    EXPECT_EQ(created->name(), QStringLiteral("Новые"));
    // The same name in another group, or a group of that name, is no clash.
    TAdmElementEditorLogic other(aemChange, common);
    // The category being changed lies in top and Закрытые lies in sub. Names have to differ within
    // a group, not across the whole tree.
    other.SetName(QStringLiteral("Закрытые"));
    EXPECT_TRUE(other.Check().isEmpty());
    TAdmElementEditorLogic group(aemChange, sub);
    EXPECT_EQ(group.NameLabel(), QStringLiteral("Наименование группы категорий"));
    TAdmElementEditorLogic inform(aemInform, sub);
    EXPECT_FALSE(inform.OkVisible());
    EXPECT_EQ(inform.CancelText(), QStringLiteral("&Закрыть"));
    // A new element the user did not accept goes again.
    TAdmElementEditorLogic cancelled(aemAdd, created);
    // Rejecting in the adding mode deletes the element, because it was created before the editor
    // opened.
    cancelled.Reject();
    EXPECT_TRUE(Deleted(created));
}

// The commands depend on what is selected and where it stands in the tree, and a drop is allowed
// if it leaves the tree without cycles. The selection is what is dragged, and the argument is the
// target.
TEST_F(CategoriesTest, TheWindowKeepsTopGroupsAndRefusesDropsOnDescendants) {
    TAdmCategoriesLogic logic(*space, true, false, {});
    ASSERT_EQ(logic.Tree().size(), 1u);
    EXPECT_EQ(logic.Tree().front().Children.size(), 2u) << "the subgroup, then the category";
    logic.SetSelection({top});
    // The top group can take new categories but can be neither changed nor deleted; the same
    // deletion is open for its subgroup below.
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionUpdateGroup"))->isEnabled());
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionDeleteGroup"))->isEnabled());
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionNewCategory"))->isEnabled());
    EXPECT_FALSE(logic.CanDrop(sub)) << "a group onto its own descendant";
    logic.SetSelection({sub});
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionDeleteGroup"))->isEnabled());
    // The Del key belongs to whichever delete command fits the selection: to the group's now, and
    // to the category's once a category is selected.
    EXPECT_EQ(logic.Action(QStringLiteral("ActionDeleteGroup"))->shortcut(), QKeySequence(QStringLiteral("Del")));
    // Dropping a group onto itself is refused just like dropping it onto a descendant.
    EXPECT_FALSE(logic.CanDrop(sub));
    logic.SetSelection({common});
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionDeleteGroup"))->isVisible());
    EXPECT_EQ(logic.Action(QStringLiteral("ActionDeleteCategory"))->shortcut(), QKeySequence(QStringLiteral("Del")));
    EXPECT_FALSE(logic.CanDrop(common)) << "only groups take drops";
    // The drop changes the category's owner: common leaves top and is now in sub, which the next
    // step builds on.
    EXPECT_TRUE(logic.Drop(sub));
    EXPECT_EQ(common->partOf(), sub);
    // Several groups dragged: refused when any lies above the target.
    auto* deep = system->create<TAdmCategoryGroup>();
    deep->setName(QStringLiteral("Цех"));
    deep->setStatus(1);
    deep->setPartOf(sub);
    // The category alone could go into the new group, but sub is that group's parent, and one
    // unfit element refuses the whole drag.
    logic.SetSelection({common, sub});
    EXPECT_FALSE(logic.CanDrop(deep));
}

TEST_F(CategoriesTest, UnlinkingWaitsForTheFilterAndDeletingACategoryUnlinksItsObjectsFirst) {
    AddAdmCategoryHaving(S(st3), secret, false);
    AddAdmCategoryHaving(S(st45), secret, false);
    TAdmCategoriesLogic logic(*space, true, false, {});
    // The object panel has to be switched on before Objects lists what the selected category is
    // assigned to.
    logic.Action(QStringLiteral("ActionShowObjects"))->setChecked(true);
    logic.SetSelection({secret});
    ASSERT_EQ(logic.Objects().size(), 2u);
    EXPECT_EQ(logic.Objects().front(), st3);
    // Unlinking works on the rows of the object panel, so the focus is moved there and the first
    // row is selected before the command is checked.
    logic.SetTreeFocused(false);
    logic.SetObjectRows({0}, 0);
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionUnlink"))->isEnabled());
    secret->setChecked(true);
    // The category was checked in the model and not through this window, so the state of the
    // actions has to be refreshed by hand.
    logic.UpdateActions();
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionUnlink"))->isEnabled());
    secret->setChecked(false);
    // The focus goes back to the tree so that the deletion concerns the category and not an
    // object; the filter was taken off just before.
    logic.SetTreeFocused(true);
    boxes.Answer(idYes);
    logic.Action(QStringLiteral("ActionDeleteCategory"))->trigger();
    EXPECT_EQ(boxes.Shown().front().Text, QStringLiteral("Удалить категорию \"Закрытые\"?"));
    EXPECT_TRUE(Deleted(secret));
    // Deleting the category took it from both materials first, so neither the holder on the
    // material nor the references on the group remain.
    EXPECT_EQ(AdmCategoryHolder(S(st3), ahkHaving), nullptr);
    EXPECT_EQ(AdmCategoryHolder(S(steels), ahkAccess), nullptr);
}

// What the panel hides is a matter of display, and the deletion must still find it. The test hides
// materials and gives one of them two categories, so that too little and too much unlinking would
// both show.
TEST_F(CategoriesTest, DeletingACategoryUnlinksObjectsOfKindsThePanelDoesNotList) {
    // Materials are not listed: the material still loses its category, and the references it gave go with it.
    AddAdmCategoryHaving(S(st3), secret, false);
    AddAdmCategoryHaving(S(st3), common, false);
    auto* propDef = system->create<TPropDef>();
    propDef->setName(QStringLiteral("Плотность"));
    AddAdmCategoryHaving(propDef, secret, false);
    ASSERT_EQ(RefCount(steels, secret), 1);
    TAdmCategoriesLogic logic(*space, true, false, {});
    logic.Action(QStringLiteral("ActionShowObjects"))->setChecked(true);
    logic.Action(QStringLiteral("ActionTypeMaterial"))->setChecked(false);
    logic.SetSelection({secret});
    // The material has the category as well, but with its kind switched off the definition alone
    // is listed.
    ASSERT_EQ(logic.Objects(), std::vector<om::Object*>{propDef});
    int steps = 0;
    // A progress call that reports nothing done adds 0 and any other adds 1, so two objects, Ст3сп
    // and the definition, give 2.
    logic.OnProgress = [&](int done, int) { steps += done > 0; };
    boxes.Answer(idYes);
    logic.Action(QStringLiteral("ActionDeleteCategory"))->trigger();
    EXPECT_TRUE(Deleted(secret));
    EXPECT_EQ(steps, 2) << "both objects counted by the progress";
    EXPECT_EQ(AdmCategoryHolder(propDef, ahkHaving), nullptr);
    EXPECT_FALSE(HasAdmCategoryHaving(S(st3), secret));
    EXPECT_TRUE(HasAdmCategoryHaving(S(st3), common)) << "the other category stays";
    // The references are separate for each category: those of the deleted one fall to 0 on the
    // group, and those of common stay at 1 on both the group and the round.
    EXPECT_EQ(RefCount(steels, secret), 0);
    EXPECT_EQ(RefCount(steels, common), 1);
    EXPECT_EQ(RefCount(round, common), 1);
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionTypeMaterial"))->isChecked()) << "the panel's kinds stay";
}

TEST_F(CategoriesTest, TheSelectModeAnswersTheChosenCategoryAndCancelAnswersNone) {
    // The runner is called in place of the dialog's own modal loop; what it returns is taken as
    // the dialog's result, so the test can work the widgets and then answer.
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("tvCategories"));
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("Общие")) {
                tree->setCurrentItem(*it);
                (*it)->setSelected(true);
            }
        EXPECT_TRUE(Shot(dialog, QStringLiteral("categories-select")));
        // The command is found among the dialog's actions by its object name and triggered as a
        // menu or a key would do it; the dialog then sets the result that is returned.
        for (QAction* a : dialog.actions())
            if (a->objectName() == QStringLiteral("ActionSelect")) a->trigger();
        return dialog.result();
    });
    EXPECT_EQ(ExecuteAdmCategories(*space, false, true, {}), common);
    // The runner made last is the one that answers, although the first is still in scope. It
    // rejects, and the selection must then give no category.
    TModalRunnerScope cancel([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(ExecuteAdmCategories(*space, false, true, {}), nullptr);
    // A double click on a category chooses it.
    TModalRunnerScope twice([&](QDialog& dialog) {
        dialog.show();
        ProcessEvents();
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("tvCategories"));
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("Закрытые")) {
                tree->setCurrentItem(*it);
                (*it)->setSelected(true);
                // The signal is emitted directly, so the test does not depend on where the item is
                // drawn.
                emit tree->itemDoubleClicked(*it, 0);
            }
        return dialog.result();
    });
    EXPECT_EQ(ExecuteAdmCategories(*space, false, true, {}), secret);
}

// The window works on a copy of the checks: Begin loads it from the model, Toggle and CheckAll
// change it, and Apply writes it back or Cancel drops it.
TEST_F(CategoriesTest, TheFilterWindowAppliesOnOkAndKeepsTheFilterWhenCancelled) {
    TAdmCategoryFilterLogic logic(*space);
    secret->setChecked(true);
    logic.Begin();
    EXPECT_TRUE(logic.IsChecked(secret));
    // One category is switched off and the other on, so Cancel is tested for both directions of
    // change.
    logic.Toggle(secret);
    logic.Toggle(common);
    logic.Cancel();
    EXPECT_TRUE(secret->checked());
    EXPECT_FALSE(common->checked());
    logic.Begin();
    logic.CheckAll(false);
    logic.Apply();
    EXPECT_TRUE(config->filterDisabled()) << "every category off: the filter is off";
    // Groups without categories are not shown.
    Category(QStringLiteral("Ещё"), top);
    auto* empty = system->create<TAdmCategoryGroup>();
    empty->setName(QStringLiteral("Пустая"));
    empty->setPartOf(top);
    const std::vector<TAdmTreeNode> tree = logic.Tree();
    ASSERT_EQ(tree.size(), 1u);
    // Three children remain under the top group: sub with its category, common and the new
    // category. The empty group made above is left out.
    EXPECT_EQ(tree.front().Children.size(), 3u);
    // The window itself: a double click toggles, OK applies.
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("tvCategories"));
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("Общие")) (*it)->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(Shot(dialog, QStringLiteral("category-filter")));
        // Accepting is what makes the function apply the choice; the category set in the tree is
        // checked in the model afterwards and turns the filter on.
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ExecuteCategoryFilter(*space));
    EXPECT_TRUE(common->checked());
    EXPECT_FALSE(config->filterDisabled());
}

// The same rules as in the editor's logic, now through the real widgets: the button follows the
// text as it changes, and the stored name has lost the spaces around it.
TEST_F(CategoriesTest, TheEditorWindowEnablesOkWithANameAndStoresItTrimmed) {
    TAdmCategory* created = Category(QString(), sub);
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edName"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
        EXPECT_FALSE(ok->isEnabled());
        name->setText(QStringLiteral(" Опытные "));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(Shot(dialog, QStringLiteral("category-editor")));
        // The click goes through the button, so the dialog's own check and storing run before its
        // result is read.
        ok->click();
        return dialog.result();
    });
    EXPECT_TRUE(ExecuteAdminElementEditor(*space, aemAdd, created));
    EXPECT_EQ(created->name(), QStringLiteral("Опытные"));
}

// The two display switches exclude each other. Here the object has both categories, so one switch
// empties the tree down to its top group and the other shows it whole.
TEST_F(CategoriesTest, ASingleObjectWithEveryCategoryShowsNoneUnderOnlyNotAssigned) {
    AddAdmCategoryHaving(S(st3), secret, false);
    AddAdmCategoryHaving(S(st3), common, false);
    TAdmCategoryAssignLogic logic(*space, st3, true);
    EXPECT_FALSE(logic.CounterVisible());
    EXPECT_FALSE(logic.MembersVisible());
    logic.Action(QStringLiteral("ActionOnlyNotAssigned"))->setChecked(true);
    std::vector<TAdmTreeNode> tree = logic.CategoryTree();
    ASSERT_EQ(tree.size(), 1u) << "the top-level group stays";
    EXPECT_TRUE(tree.front().Children.empty());
    logic.Action(QStringLiteral("ActionOnlyAssigned"))->setChecked(true);
    EXPECT_FALSE(logic.OnlyNotAssigned()) << "the switches never hold together";
    tree = logic.CategoryTree();
    // Under the top group stand sub and common, and sub again holds secret, so both assigned
    // categories are shown in their places.
    ASSERT_EQ(tree.front().Children.size(), 2u);
    EXPECT_EQ(tree.front().Children.front().Children.size(), 1u);
}

// In group mode the switch filters the members by the current category. While none is chosen, no
// member can count as having it, so the two materials both disappear.
TEST_F(CategoriesTest, GroupModeWithASwitchAndNoCategoryShowsNothing) {
    TAdmCategoryAssignLogic logic(*space, steels, true);
    EXPECT_TRUE(logic.GroupMode());
    EXPECT_EQ(logic.CounterText(), QStringLiteral("Выбрано: 0"));
    EXPECT_EQ(logic.MemberTree().Children.size(), 2u);
    logic.Action(QStringLiteral("ActionOnlyAssigned"))->setChecked(true);
    EXPECT_TRUE(logic.MemberTree().Children.empty());
    // With a category the objects that have it show, and their groups.
    AddAdmCategoryHaving(S(st45), secret, false);
    // Сталь 45 has the category and Ст3сп does not, so one of the two members is left.
    logic.SetCurrentCategory(secret);
    ASSERT_EQ(logic.MemberTree().Children.size(), 1u);
    EXPECT_EQ(logic.MemberTree().Children.front().Element, st45);
}

TEST_F(CategoriesTest, AssigningInGroupModeChangesOnlyWhatLacksTheCategory) {
    AddAdmCategoryHaving(S(st3), secret, false);
    TAdmCategoryAssignLogic logic(*space, steels, true);
    logic.SetCurrentCategory(secret);
    logic.SetMemberSelection(st3, {st3});
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionAssign"))->isEnabled()) << "it has the category already";
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionRemove"))->isEnabled());
    // The group is in the selection but is not counted: two materials are chosen. One of them
    // lacks the category, which is enough to enable the command.
    logic.SetMemberSelection(st3, {st3, st45, steels});
    EXPECT_EQ(logic.Chosen().size(), 2u) << "groups are not chosen";
    EXPECT_EQ(logic.CounterText(), QStringLiteral("Выбрано: 2"));
    ASSERT_TRUE(logic.Action(QStringLiteral("ActionAssign"))->isEnabled());
    logic.Assign();
    // Each material gives the group one reference, so 2 is right; had the assignment been repeated
    // for Ст3сп, the count would be higher.
    EXPECT_EQ(RefCount(steels, secret), 2);
    EXPECT_EQ(S(st3)->havingCategories().Count(), 1);
    // The user's filter on: neither command.
    secret->setChecked(true);
    // The check was set past this window, so the actions are refreshed explicitly before they are
    // read.
    logic.UpdateActions();
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionAssign"))->isEnabled());
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionRemove"))->isEnabled());
}

TEST_F(CategoriesTest, AListOfOneOpensAsTheSingleObjectAndTheWindowShowsTheGroup) {
    TAdmCategoryAssignLogic one(*space, std::vector<om::Object*>{st3}, true);
    EXPECT_FALSE(one.CounterVisible());
    EXPECT_EQ(one.SingleObject(), st3);
    TAdmCategoryAssignLogic two(*space, std::vector<om::Object*>{st45, st3}, true);
    EXPECT_TRUE(two.ListMode());
    // The list was passed with Сталь 45 first, yet Ст3сп comes first: the rows do not keep the
    // caller's order.
    EXPECT_EQ(two.ListRows().front(), st3);
    AddAdmCategoryHaving(S(st3), common, false);
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("tvMembers"));
        EXPECT_NE(tree, nullptr);
        // The check above does not stop the runner, so the pointer is tested again before it is
        // used.
        if (tree) tree->expandAll();
        EXPECT_TRUE(Shot(dialog, QStringLiteral("category-assign")));
        return int(QDialog::Accepted);
    });
    AssignAdmCategoriesToObject(*space, steels, true);
}

// The status panel follows the current object through the model: its path, and the new path once it is renamed,
// without the window setting it again.
TEST_F(CategoriesTest, TheStatusPanelFollowsTheCurrentObjectsPath) {
    // The texts are gathered while the dialog is alive and compared after it has closed, since its
    // label cannot be read then.
    QString before, after, expectedBefore, expectedAfter;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("tvMembers"));
        auto* status = dialog.findChild<QLabel*>(QStringLiteral("lbCurrent"));
        EXPECT_TRUE(tree && status);
        if (!tree || !status) return int(QDialog::Rejected);
        tree->expandAll();
        // The tree is searched at all depths, because the material lies below the group and a
        // plain search would look at the top level alone.
        for (QTreeWidgetItem* item : tree->findItems(TextOf(st3, u"displayValue"), Qt::MatchExactly | Qt::MatchRecursive))
            tree->setCurrentItem(item);
        // Pending events are handled before the label is read, so an update that was queued has
        // reached it.
        QCoreApplication::processEvents();
        expectedBefore = TextOf(st3, u"path");
        before = status->text();
        // The name is changed in the model alone; neither the tree's selection nor the window is
        // touched, so a new text in the label has to come through the model.
        st3->set(u"name", om::Value(QStringLiteral("Ст3 переименованная")));
        QCoreApplication::processEvents();
        expectedAfter = TextOf(st3, u"path");
        after = status->text();
        return int(QDialog::Rejected);
    });
    AssignAdmCategoriesToObject(*space, steels, true);
    // If the runner gave up early, the four texts would be empty and equal; this check and the one
    // for a changed path keep that from passing.
    EXPECT_FALSE(expectedBefore.isEmpty());
    EXPECT_EQ(before, expectedBefore);
    EXPECT_NE(expectedAfter, expectedBefore);
    EXPECT_EQ(after, expectedAfter);
}

// Mainly for the pictures, with one real check: the object panel must list the two materials of
// the selected category, which takes both the selection and the switched-on panel.
TEST_F(CategoriesTest, PicturesOfTheEditingWindowWithItsObjectsAndOfTheListMode) {
    AddAdmCategoryHaving(S(st3), secret, false);
    AddAdmCategoryHaving(S(st45), secret, false);
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("tvCategories"));
        if (!tree) return int(QDialog::Rejected);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("Закрытые")) {
                tree->setCurrentItem(*it);
                (*it)->setSelected(true);
            }
        for (QAction* a : dialog.actions())
            if (a->objectName() == QStringLiteral("ActionShowObjects")) a->setChecked(true);
        auto* objects = dialog.findChild<QListWidget*>(QStringLiteral("lvObjects"));
        // A missing list counts as 0, so the check fails with a number and does not crash.
        EXPECT_EQ(objects ? objects->count() : 0, 2);
        EXPECT_TRUE(Shot(dialog, QStringLiteral("categories-edit")));
        return int(QDialog::Accepted);
    });
    ExecuteAdmCategories(*space, true, false, {});
    TModalRunnerScope list([&](QDialog& dialog) {
        EXPECT_TRUE(Shot(dialog, QStringLiteral("category-assign-list")));
        return int(QDialog::Accepted);
    });
    AssignAdmCategoriesToList(*space, {st3, st45}, true);
}

// The main window's commands open the windows once installed, and its material tree follows the user's filter.
TEST_F(CategoriesTest, TheMainWindowFollowsTheFilterAndOffersTheCategoryCommands) {
    TExtensionSet windows(space->Extensions());
    // The category windows are installed before the main window's logic is made, so that the logic
    // finds the commands when it looks at their state.
    InstallAdminCategoryWindows(windows);
    AddAdmCategoryHaving(S(st3), secret, false);
    TMainWindowLogic logic(*space);
    logic.SetActiveTab(mtMaterial);
    logic.ActiveControlChanged(ackMaterialTree);
    TCatalogTreeModel& tree = logic.Tree(mtMaterial);
    const QModelIndex group = tree.Locate(steels);
    ASSERT_TRUE(group.isValid());
    // The children of a node are loaded on demand, so they are requested before the rows are
    // counted; both materials show while no filter is set.
    tree.EnsureChildren(group);
    EXPECT_EQ(tree.rowCount(group), 2);
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionAdminCategoryAll"))->isEnabled());
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionFilterCategories"))->isEnabled());
    logic.SelectNode(mtMaterial, tree.Locate(st3));
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionCategoriesManager"))->isVisible()) << "read mode";
    // Managing categories belongs to the edit mode. The mode is switched off again so that the
    // filter is checked in the ordinary reading state.
    logic.SetEditMode(true);
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionCategoriesManager"))->isEnabled());
    logic.SetEditMode(false);
    secret->setChecked(true);
    // Checking the category changes the model, and this call carries the new state to the panel's
    // indicator.
    logic.UpdateCategoryFilterState();
    EXPECT_TRUE(logic.Panels().CategoryFilter);
    // The tree collects changes of visibility and carries them out here; before this call the row
    // count need not have changed.
    tree.ApplyPendingChanges();
    ASSERT_EQ(tree.rowCount(group), 1) << "the material without the category goes";
    EXPECT_EQ(tree.ObjectAt(tree.index(0, 0, group)), st3);
    // The way back takes the same two calls: the indicator goes off, and the hidden material
    // returns to the group.
    secret->setChecked(false);
    logic.UpdateCategoryFilterState();
    tree.ApplyPendingChanges();
    EXPECT_FALSE(logic.Panels().CategoryFilter);
    EXPECT_EQ(tree.rowCount(group), 2);
}

}  // namespace
}  // namespace materials::admintest
