/*
 * Drives the suppliers window mostly through its logic object: a test shows a supplier with
 * ShowObject, sets edit mode, tab and focus kind, triggers a named action, then reads back lists,
 * trees and the current entry. A small catalog built in the fixture's constructor is shared by the
 * tests, with the window created on top of it. Dialogs opened by an action are answered from a
 * TModalRunnerScope callback and questions by the logic's Confirm hook, so nothing waits for a
 * user. Tests of settings, search, tool bars and the picture show the window and process events
 * first, since geometry and visibility count there.
 */
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/catalog/wizards/SortamentExSelect.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/services/UndoManager.h"
#include "platform/testing/WindowPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTableView>
#include <QTreeView>

namespace materials::catalogtest {
namespace {

// A supplier of three materials in two groups (one of them a subgroup) and of one instance; another supplier of
// nothing; a fourth material no supplier has.
class SuppliersTest : public CatalogFixture {
protected:
    // The undo manager is attached before the first object is made and the window comes last, over
    // finished data. No supplier is shown yet, so a test starts with its own ShowObject.
    SuppliersTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        om::Object* plants = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
        mmk = Leaf(QStringLiteral("Supplier"), QStringLiteral("ММК"), plants);
        empty = Leaf(QStringLiteral("Supplier"), QStringLiteral("Новый завод"), plants);
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        carbon = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Углеродистые"), steels);
        s10 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 10"), carbon);
        s20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), carbon);
        s45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        // Shares its group with s10 and s20 but gets no link to a supplier. A tree or an unlink
        // that went by group instead of by link would show up on this object.
        unlinked = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 50"), carbon);
        for (om::Object* m : {s10, s20, s45}) mmk->list(u"material").add(m);
        om::Object* round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"),
                                 Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат")));
        instance = Instance(Pair(round, s20), TypoSize(round, QStringLiteral("10")), QStringLiteral("Круг 10 Сталь 20"));
        mmk->list(u"sortamentEx").add(instance);
        window = std::make_unique<TfrmSuppliers>(*space);
    }
    TSuppliersLogic& L() { return window->Logic(); }
    // Names come in the order of the model's rows, so comparing the result checks the sorting as
    // well as the content.
    QStringList ListNames(int tab) {
        QStringList out;
        TExpressionListModel& list = tab == stMaterials ? L().MaterialList() : L().InstanceList();
        for (om::Object* o : list.Objects()) out << TextOf(o, u"name");
        return out;
    }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    om::Object *mmk, *empty, *steels, *carbon, *s10, *s20, *s45, *unlinked, *instance;
    // Declared last and therefore destroyed first: the window refers to the space, which the base
    // class releases only after these members are gone.
    std::unique_ptr<TfrmSuppliers> window;
};

TEST_F(SuppliersTest, ASupplierWithoutMaterialsShowsEmptyViewsAndCanBeLinkedInEditMode) {
    L().ShowObject(empty);
    L().SetEditMode(true);
    L().SetActiveTab(stMaterials);
    // The window is not shown in this test, so no widget can take the focus; the logic is told
    // directly which view the commands are to act on.
    L().SetFocusKind(sfMaterials);
    EXPECT_EQ(L().MaterialList().Count(), 0);
    EXPECT_EQ(L().MaterialTree().rowCount(), 0);
    EXPECT_EQ(L().InstanceTree().rowCount(), 0);
    EXPECT_TRUE(L().Action(QStringLiteral("ActionAddMaterial"))->isEnabled());
    EXPECT_FALSE(L().Action(QStringLiteral("ActionDelMaterial"))->isEnabled());
    // Choosing links the chosen materials; the last one is focused.
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmMaterialSelect&>(dialog);
        EXPECT_TRUE(select.Logic().Settings().ShowAll);
        EXPECT_EQ(HelpContextOf(&select), 40);
        // Chosen deliberately out of name order, 45 before 10, so the checks below can tell list
        // order from pick order.
        select.Logic().Settings().Materials = {s45, s10};
        select.Logic().Settings().OnSelect(select.Logic().Settings());
        dialog.accept();
        return dialog.result();
    });
    L().Action(QStringLiteral("ActionAddMaterial"))->trigger();
    // The list reads 10, 45 although the picks were 45, 10, so rows do not follow the order of
    // linking. The focus does: s10 was picked last and is current, although it stands in the first
    // row.
    EXPECT_EQ(ListNames(stMaterials), (QStringList{"Сталь 10", "Сталь 45"}));
    EXPECT_EQ(L().CurrentEntry(stMaterials), s10);
    // s45 lies directly in steels and s10 in carbon, itself a child of steels, so both materials
    // hang from a single root row.
    EXPECT_EQ(L().MaterialTree().rowCount(), 1);  // "Стали"
    // Read mode hides the linking commands.
    L().SetEditMode(false);
    EXPECT_FALSE(L().Action(QStringLiteral("ActionAddMaterial"))->isVisible());
}

TEST_F(SuppliersTest, UnlinkingAGroupNodeRemovesTheLinksOfExactlyTheLinkedMaterialsBelowIt) {
    L().ShowObject(mmk);
    L().SetEditMode(true);
    L().SetFocusKind(sfMaterials);
    window->LinkedTree(stMaterials)->show();
    L().SetAsTree(stMaterials, true);
    // The carbon node holds s10 and s20 for this supplier, while the group itself also contains
    // the unlinked material. Unlinking the node must touch two links and leave the materials
    // themselves alone.
    const QModelIndex group = L().ItemOf(L().MaterialTree(), carbon);
    ASSERT_TRUE(group.isValid());
    L().SetTreeCurrent(stMaterials, group);
    L().SetTreeSelection(stMaterials, {group});
    EXPECT_TRUE(L().Action(QStringLiteral("ActionDelMaterial"))->isEnabled());
    L().Confirm = [](const QString& question) {
        EXPECT_EQ(question, QStringLiteral("Удалить связь производителя/поставщика с выделенными объектами?"));
        return true;
    };
    L().Action(QStringLiteral("ActionDelMaterial"))->trigger();
    EXPECT_EQ(ListNames(stMaterials), QStringList{QStringLiteral("Сталь 45")});
    EXPECT_FALSE(unlinked->isDeleted());
    // Counts the link objects in the whole space, not the rows of the view: the constructor made
    // three, those of s10 and s20 went with the group, and the one of s45 is left.
    EXPECT_TRUE(space->EvaluateList(QStringLiteral("SupplierMaterial.allInstances"), nullptr).size() == 1);
    // The group is gone from the tree; the nearest shown parent is selected.
    EXPECT_EQ(L().CurrentEntry(stMaterials), steels);
    EXPECT_FALSE(L().ItemOf(L().MaterialTree(), carbon).isValid());
}

TEST_F(SuppliersTest, UnlinkingOnTheListFocusesTheNextRowAndTheViewSwitchKeepsTheMaterial) {
    L().ShowObject(mmk);
    L().SetEditMode(true);
    L().SetFocusKind(sfMaterials);
    // Fixes what row 1 means before it is used below: it has to be s20, otherwise the focus checks
    // would prove nothing.
    ASSERT_EQ(ListNames(stMaterials), (QStringList{"Сталь 10", "Сталь 20", "Сталь 45"}));
    L().SetListCurrent(stMaterials, 1);
    L().SetListSelection(stMaterials, {1});
    L().Confirm = [](const QString&) { return true; };
    L().Unlink(stMaterials);
    EXPECT_EQ(ListNames(stMaterials), (QStringList{"Сталь 10", "Сталь 45"}));
    // Removing row 1 moves s45 up from row 2 to row 1. The focus therefore keeps its row number
    // and lands on the next material.
    EXPECT_EQ(L().CurrentEntry(stMaterials), s45);
    EXPECT_EQ(window->List(stMaterials)->currentIndex().row(), 1);
    // No to the question changes nothing.
    L().Confirm = [](const QString&) { return false; };
    L().Unlink(stMaterials);
    EXPECT_EQ(L().MaterialList().Count(), 2);

    L().SetAsTree(stMaterials, true);
    // Tree and list keep one current material between them: s45 survives the switch to the tree,
    // and s10, picked in the tree, becomes row 0 when the list returns.
    EXPECT_EQ(L().CurrentEntry(stMaterials), s45);
    L().SetTreeCurrent(stMaterials, L().ItemOf(L().MaterialTree(), s10));
    L().SetAsTree(stMaterials, false);
    EXPECT_EQ(L().CurrentEntry(stMaterials), s10);
    EXPECT_EQ(window->List(stMaterials)->currentIndex().row(), 0);
}

TEST_F(SuppliersTest, TheInstanceTreeShowsGroupsSortamentsPairsAndInstancesAndTheCommentaryFollowsTheLink) {
    L().ShowObject(mmk);
    L().SetActiveTab(stInstances);
    L().SetFocusKind(sfInstances);
    L().SetAsTree(stInstances, true);
    QStandardItemModel& tree = L().InstanceTree();
    ASSERT_EQ(tree.rowCount(), 1);
    const QModelIndex group = tree.index(0, 0);
    EXPECT_EQ(group.data().toString(), QStringLiteral("Прокат"));
    const QModelIndex leaf = L().ItemOf(tree, instance);
    ASSERT_TRUE(leaf.isValid());
    // The instance's parent is the pair node, and it is labelled with the pair's material, s20,
    // since the sortament already stands above it.
    EXPECT_EQ(leaf.parent().data().toString(), TextOf(s20, u"displayValue"));
    L().SetTreeCurrent(stInstances, leaf);
    EXPECT_EQ(L().ShownObject(), instance);
    // The commentary belongs to the link between supplier and instance, not to the instance. A
    // pair has no such link object, which is why the same call gives null further down.
    ASSERT_NE(L().CommentaryObject(), nullptr);
    EXPECT_TRUE(L().CommentaryObject()->isA(u"SupplierSortamentEx"));
    // A pair informs about its material.
    L().SetTreeCurrent(stInstances, leaf.parent());
    EXPECT_EQ(L().ShownObject(), s20);
    EXPECT_EQ(L().CommentaryObject(), nullptr);
}

// A pick of a pair links all its instances in one edit block (one undo step, one save), not one block each.
TEST_F(SuppliersTest, ThePickedInstancesOfAPairAreLinkedInOneEditBlock) {
    // The fixture keeps no pointer to the sortament, so it is reached back through the instance's
    // pair. The new pair joins it with s45, and its three instances start without a supplier.
    om::Object* round = LinkOf(LinkOf(instance, u"sortamentMaterial"), u"sortament");
    om::Object* pair = Pair(round, s45);
    for (const char* d : {"12", "14", "16"})
        Instance(pair, TypoSize(round, QString::fromLatin1(d)), QStringLiteral("Круг %1 Сталь 45").arg(QLatin1String(d)));
    int commits = 0;
    // Installed after the test data is made, so creating the pair and its instances is not
    // counted; from here on a commit can come only from the steps under test.
    undo.OnChange = [&](TUndoManager&, quint8 kind) {
        if (kind == uckCommit) ++commits;
    };
    L().ShowObject(mmk);
    L().SetEditMode(true);
    L().SetActiveTab(stInstances);
    L().SetFocusKind(sfInstances);
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmSortamentExSelect&>(dialog);
        select.show();
        const QModelIndex node = select.BaseLogic().LocateNode(pair);
        EXPECT_TRUE(node.isValid());
        // Walks from the node's parent up to the root and expands each ancestor, so the pair is
        // really visible in the tree before it is made current.
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) select.Tree()->expand(p);
        select.Tree()->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
        select.SelectButton()->click();
        // The callback calls no accept itself: the result is whatever the click on the select
        // button left in the dialog.
        return dialog.result();
    });
    L().Action(QStringLiteral("ActionAddSortEx"))->trigger();
    // The handler captures the local counter by reference, while the undo manager outlives this
    // function; it has to be detached before the counter goes.
    undo.OnChange = nullptr;
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(undo.Level(), 0);
    EXPECT_EQ(ListNames(stInstances),
              (QStringList{"Круг 10 Сталь 20", "Круг 12 Сталь 45", "Круг 14 Сталь 45", "Круг 16 Сталь 45"}));
    EXPECT_EQ(TextOf(L().CurrentEntry(stInstances), u"name"), QStringLiteral("Круг 16 Сталь 45"));
}

// The panel toggles and the two splitter sizes are kept beside the window's placement; a configuration without them
// shows every panel.
TEST_F(SuppliersTest, TheWindowKeepsItsPanelsAndSizesInItsSettings) {
    TRegistryXML fresh;
    window->resize(895, 668);
    window->LoadSettings(fresh);
    // An empty store must count as "shown" for each toggle, not as "off".
    for (const char* name : kSuppliersViewToggles) EXPECT_TRUE(L().Action(QString::fromLatin1(name))->isChecked()) << name;
    window->show();
    ProcessEvents();
    // Both toggles were just checked to be on, so triggering them once switches them off.
    L().Action(QStringLiteral("ActionShowFastSearch"))->trigger();
    L().Action(QStringLiteral("ActionViewCommentary"))->trigger();
    // isHidden asks about the widget's own hidden flag, so the answer does not depend on whether
    // its parents are on the screen.
    EXPECT_TRUE(window->SearchBar()->isHidden());
    EXPECT_TRUE(window->CommentaryPanel()->isHidden());
    auto* split = window->findChild<QSplitter*>(QStringLiteral("pnRight"));
    ASSERT_NE(split, nullptr);
    auto* body = qobject_cast<QSplitter*>(split->parentWidget());
    ASSERT_NE(body, nullptr);
    body->setSizes({300, 590});
    // Read back instead of taking 590 for granted: a splitter fits requested sizes to the width it
    // has and to its children's minimum sizes.
    const int rightWidth = body->sizes().value(1);
    TRegistryXML stored;
    window->SaveSettings(stored);
    window->hide();

    TfrmSuppliers again(*space);
    again.resize(895, 668);
    again.show();
    // The second window gets the same size and is laid out before the settings are loaded, so the
    // stored splitter sizes are applied to the same width and can be compared within 2 pixels.
    ProcessEvents();
    again.LoadSettings(stored);
    ProcessEvents();
    EXPECT_FALSE(again.Logic().Action(QStringLiteral("ActionShowFastSearch"))->isChecked());
    EXPECT_FALSE(again.Logic().Action(QStringLiteral("ActionViewCommentary"))->isChecked());
    // The tool bar was not toggled, so it must come back on; this tells restored states from
    // panels that are simply all off.
    EXPECT_TRUE(again.Logic().Action(QStringLiteral("ActionViewToolBar"))->isChecked());
    EXPECT_TRUE(again.SearchBar()->isHidden());
    EXPECT_TRUE(again.CommentaryPanel()->isHidden());
    auto* againBody = qobject_cast<QSplitter*>(again.findChild<QSplitter*>(QStringLiteral("pnRight"))->parentWidget());
    EXPECT_NEAR(againBody->sizes().value(1), rightWidth, 2);
    again.hide();
}

// While the window is open the main window is disabled; the fast-search bar finds suppliers by the chosen method
// and selects them, an empty text finds nothing.
TEST_F(SuppliersTest, TheOpenWindowBlocksTheMainWindowAndItsSearchBarFindsSuppliers) {
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    QWidget client;
    GetFormManager().SetClient(&client);
    window->show();
    ProcessEvents();
    EXPECT_FALSE(client.isEnabled());
    TlxSearchBoxBarManager* box = window->SearchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Controller().Methods.Current(), lmContain);
    EXPECT_FALSE(box->ButtonItem(btFirst)->isEnabled());
    // The fragment stands inside "Новый завод" and not in "ММК", so a "contains" search has
    // exactly one supplier to find.
    box->GetSearchEdit()->setText(QStringLiteral("ый"));
    EXPECT_TRUE(box->ButtonItem(btFirst)->isEnabled());
    EXPECT_TRUE(box->EditKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(L().CurrentTreeObject(), empty);
    EXPECT_EQ(L().SupplierTree().ObjectAt(window->SupplierTree()->currentIndex()), empty);
    // "начинается с": no name begins with it.
    box->Controller().Methods.SetCurrent(lmBeginFrom);
    L().ShowObject(mmk);
    // The same text now has to open the name, which it does in neither supplier. The search fails,
    // mmk stays current, and the one box counted below is the only message of the test so far.
    EXPECT_FALSE(L().FastFind(box->Controller(), btFirst));
    EXPECT_EQ(L().CurrentTreeObject(), mmk);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    window->close();
    ProcessEvents();
    EXPECT_TRUE(client.isEnabled());
    // The client is a local widget, so the form manager must let go of it before it is destroyed.
    GetFormManager().SetClient(nullptr);
}

// "Свойства производителей/поставщиков..." opens the definitions of suppliers, editable in edit mode; without the
// property windows it stays disabled.
TEST_F(SuppliersTest, TheSupplierPropertyDefinitionsOpenWithTheEditMode) {
    QAction* propDefs = L().Action(QStringLiteral("ActionPropDefs"));
    L().UpdateActionStates();
    EXPECT_FALSE(propDefs->isEnabled());
    std::vector<bool> opened;
    {
        // The opener is registered for the lifetime of this set, hence the inner block: when it
        // ends the action must go back to disabled. UpdateActionStates is called by hand after
        // either change.
        TExtensionSet windows(space->Extensions());
        windows.Add<TOpener>(extid::PropDefsSuppliers, [&](TOpenRequest& request) {
            EXPECT_EQ(&request.Space, space.get());
            opened.push_back(request.Editable);
            return true;
        });
        L().UpdateActionStates();
        EXPECT_TRUE(propDefs->isEnabled());
        propDefs->trigger();
        L().SetEditMode(true);
        propDefs->trigger();
    }
    L().UpdateActionStates();
    EXPECT_FALSE(propDefs->isEnabled()) << "the manager's subsystem has gone";
    // One entry per trigger: the first came in read mode, the second after edit mode was switched
    // on.
    EXPECT_EQ(opened, (std::vector<bool>{false, true}));
}

// The edit-state panel of the status bar toggles the edit mode with a click, as the main window's does.
TEST_F(SuppliersTest, AClickOnTheEditStatePanelTogglesTheEditMode) {
    auto* state = window->findChild<QLabel*>(QStringLiteral("lbEditState"));
    ASSERT_NE(state, nullptr);
    auto click = [&] {
        // Only a release is sent, with no press before it, so it is the release that toggles. The
        // held buttons are empty, as they are once the left one has come up.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(state, &release);
    };
    click();
    EXPECT_TRUE(L().IsEditMode());
    EXPECT_EQ(state->text(), QStringLiteral("Редактирование"));
    click();
    EXPECT_FALSE(L().IsEditMode());
    EXPECT_EQ(state->text(), QStringLiteral("Чтение"));
}

// The supplier shown with its materials as a tree by group: the supplier and each of its materials under their
// groups, and no material it does not supply.
TEST_F(SuppliersTest, PictureOfTheSuppliersWindow) {
    window->show();
    L().ShowObject(mmk);
    L().SetAsTree(stMaterials, true);
    window->LinkedTree(stMaterials)->expandAll();
    ProcessEvents();
    const QString file = QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("Suppliers.png"));
    EXPECT_TRUE(suite::testing::CheckWindowPicture(
        *window, file,
        {QStringLiteral("ММК"), QStringLiteral("Стали"), QStringLiteral("Углеродистые"), QStringLiteral("Сталь 10"),
         QStringLiteral("Сталь 20"), QStringLiteral("Сталь 45")}));
    // This material shares the "Углеродистые" group with two that are shown, so its absence proves
    // the tree follows links and not group membership.
    EXPECT_FALSE(suite::testing::ShowsText(*window, QStringLiteral("Сталь 50")));
    window->hide();
}

// Each tab's tool bar shows every command it offers, the linking ones too, beside the commentary, down to the
// window's smallest size: on the bar, or on the row the bar goes on in when it is too narrow; none is left hidden.
TEST_F(SuppliersTest, EveryCommandOfATabsToolBarStandsOnTheBar) {
    TdmCommonUtils commonUtils;  // the pictures of the commands, as the program has them
    // The window is built anew so that its commands are created while the picture source above
    // exists.
    window = std::make_unique<TfrmSuppliers>(*space);
    window->resize(window->minimumSize().expandedTo(QSize(800, 600)));
    window->show();
    L().ShowObject(mmk);
    L().SetEditMode(true);
    for (int tab : {stMaterials, stInstances}) {
        window->Pages()->setCurrentIndex(tab);
        L().SetActiveTab(tab);
        L().SetFocusKind(tab == stMaterials ? sfMaterials : sfInstances);
        ProcessEvents();
        const QString name = tab == stMaterials ? QStringLiteral("Materials") : QStringLiteral("SortamentEx");
        // The bar and the rows it goes on in ("...More").
        std::vector<QToolBar*> rows;
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            if (bar->objectName().startsWith(name)) rows.push_back(bar);
        ASSERT_FALSE(rows.empty());
        const bool m = tab == stMaterials;
        const QStringList commands{m ? QStringLiteral("ActionAddMaterial") : QStringLiteral("ActionAddSortEx"),
                                   m ? QStringLiteral("ActionDelMaterial") : QStringLiteral("ActionDelSortEx"),
                                   m ? QStringLiteral("ActionInformMaterial") : QStringLiteral("ActionInformSortamentEx")};
        // The linking commands are hidden in read mode; this makes sure edit mode has taken effect
        // before their buttons are looked for.
        ASSERT_TRUE(L().Action(commands.front())->isVisible());
        int shown = 0;
        for (const QString& command : commands) {
            QAction* action = L().Action(command);
            bool onABar = false;
            for (QToolBar* bar : rows) {
                // Being among a bar's actions is not enough: a tool bar that is too narrow hides
                // the buttons that do not fit, so the button's own visibility is checked as well
                // as the bar's.
                const QWidget* button = bar->actions().contains(action) ? bar->widgetForAction(action) : nullptr;
                onABar = onABar || (button && button->isVisible() && bar->isVisible());
            }
            EXPECT_TRUE(onABar) << command.toStdString() << " is on no bar the user sees";
            shown += onABar;
        }
        EXPECT_EQ(shown, 3);
    }
    window->hide();
    // The window belongs to the fixture and would outlive the local commonUtils, so it is released
    // here, ahead of it.
    window.reset();
}

}  // namespace
}  // namespace materials::catalogtest
