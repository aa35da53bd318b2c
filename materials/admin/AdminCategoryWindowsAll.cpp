// The categories window (frmAdminCategoryAll, "Категории объектов"): its tree, object list, menus and tool bar.
#include "materials/admin/AdminCategoryWindows.h"
#include "materials/admin/AdminCategoryWindowsShared.h"

#include "materials/admin/AdminCategoryAssign.h"

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propdefs/PropDefManager.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

using admcategories::TrCat;

// ---- the categories window ----

namespace {

// The tree of a categories window: several sibling nodes selectable, drops of the selection on groups.
class TAdmCategoryTreeWidget : public QTreeWidget {
public:
    explicit TAdmCategoryTreeWidget(QWidget* parent) : QTreeWidget(parent) {}
    // Hook the window fills in to say whether the current selection may go onto the node under the
    // cursor. While it is empty, dragMoveEvent refuses every position.
    std::function<bool(om::Object*)> CanDrop;
    // Hook that performs the move. It gets only the target, because the dragged nodes are whatever
    // the logic holds as its selection.
    std::function<void(om::Object*)> Drop;

protected:
    // The base class runs first for its own drag handling, such as scrolling at the edges. Its
    // verdict is then overwritten by CanDrop, so the accept or ignore call has to stay after it.
    // Drags that start in another widget are refused.
    void dragMoveEvent(QDragMoveEvent* event) override {
        QTreeWidget::dragMoveEvent(event);
        om::Object* target = AdmTreeItemObject(itemAt(event->position().toPoint()));
        if (event->source() == this && CanDrop && CanDrop(target)) event->acceptProposedAction();
        else event->ignore();
    }
    // The base handler is left out on purpose: it would move the items itself. Ignoring the event
    // also makes the drag end without a move action, so Qt does not remove the source rows. The
    // model is changed through Drop, and the tree is refilled from it when the logic emits
    // TreeChanged.
    void dropEvent(QDropEvent* event) override {
        om::Object* target = AdmTreeItemObject(itemAt(event->position().toPoint()));
        event->ignore();
        if (event->source() == this && Drop) Drop(target);
    }
};

// Shows what TAdmCategoriesLogic holds and keeps no model state of its own. User input goes to the
// logic through SetSelection, SetObjectRows and SetTreeFocused or through its actions, and the
// logic answers with signals that make the window refill the tree or the list. The logic is held
// by reference, so it must outlive the window.
class TfrmAdminCategoryAll : public TManagedForm {
public:
    explicit TfrmAdminCategoryAll(TAdmCategoriesLogic& logic) : logic_(logic) {
        setObjectName(QStringLiteral("frmAdminCategoryAll"));
        setWindowTitle(TrCat(QStringLiteral("Категории объектов")));
        SetHelpContextOf(this, logic.HelpContext());
        resize(720, 480);
        auto* root = new QVBoxLayout(this);
        SetAdmActionIcons([&logic](const QString& name) { return logic.Action(name); },
                          {{"ActionNewGroup", 30}, {"ActionNewCategory", 5}, {"ActionUpdateGroup", 3},
                           {"ActionUpdateCategory", 3}, {"ActionDeleteGroup", 0}, {"ActionDeleteCategory", 0},
                           {"ActionInform", 1}, {"ActionUnlink", 105}, {"ActionShowInCatalog", 18},
                           {"ActionCollapse", 62}, {"ActionSelect", 40}});
        auto* bar = new QToolBar(this);
        // The "|" entries are not action names; they become separators in the tool bar.
        for (const char* name : {"ActionNewGroup", "ActionNewCategory", "ActionUpdateGroup", "ActionUpdateCategory",
                                 "ActionDeleteGroup", "ActionDeleteCategory", "|", "ActionInform", "ActionShowObjects",
                                 "ActionUnlink", "ActionShowInCatalog", "|", "ActionCollapse", "ActionSelect"}) {
            if (QLatin1String(name) == QLatin1String("|")) bar->addSeparator();
            else bar->addAction(logic.Action(QString::fromLatin1(name)));
        }
        // Adding every action to the window itself makes its shortcut work wherever the focus is
        // in the window, also for actions that are not on the tool bar.
        for (QAction* a : logic.Actions()) {
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        auto* types = new QMenu(this);
        for (const char* name : {"ActionTypeMaterial", "ActionTypeSortamentEx", "ActionTypePropDef"})
            types->addAction(logic.Action(QString::fromLatin1(name)));
        logic.Action(QStringLiteral("ActionFilterTypes"))->setMenu(types);
        bar->addAction(logic.Action(QStringLiteral("ActionFilterTypes")));
        root->addWidget(bar);
        auto* split = new QSplitter(this);
        tree_ = new TAdmCategoryTreeWidget(split);
        tree_->setObjectName(QStringLiteral("tvCategories"));
        tree_->setHeaderHidden(true);
        tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree_->setDragEnabled(logic.AllowEdit());
        tree_->setAcceptDrops(logic.AllowEdit());
        // Without edit rights there is no dragging at all. With them a drag stays inside the tree,
        // and the drop is left to TAdmCategoryTreeWidget.
        tree_->setDragDropMode(logic.AllowEdit() ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
        // With this policy Qt builds the context menu from the actions added to the widget, in the
        // order of the list below. Hidden actions do not appear in it, so the menu follows
        // UpdateActions.
        tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const char* name : {"ActionNewGroup", "ActionNewCategory", "ActionUpdateGroup", "ActionUpdateCategory",
                                 "ActionDeleteGroup", "ActionDeleteCategory", "ActionInform", "ActionShowObjects",
                                 "ActionCollapse", "ActionSelect"})
            tree_->addAction(logic.Action(QString::fromLatin1(name)));
        tree_->CanDrop = [this](om::Object* target) { return logic_.CanDrop(target); };
        tree_->Drop = [this](om::Object* target) { logic_.Drop(target); };
        // The caption and the list share one panel, so a single setVisible shows or hides both.
        objectsPanel_ = new QWidget(split);
        auto* objectsLayout = new QVBoxLayout(objectsPanel_);
        objectsLayout->setContentsMargins(0, 0, 0, 0);
        objectsLayout->addWidget(new QLabel(TrCat(QStringLiteral("Объекты")), objectsPanel_));
        objects_ = new QListWidget(objectsPanel_);
        objects_->setObjectName(QStringLiteral("lvObjects"));
        // Several rows can be selected only when editing is allowed, where unlinking works on all
        // of them at once.
        objects_->setSelectionMode(logic.AllowEdit() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        objects_->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const char* name : {"ActionInform", "ActionUnlink", "ActionShowInCatalog"})
            objects_->addAction(logic.Action(QString::fromLatin1(name)));
        objectsLayout->addWidget(objects_, 1);
        split->addWidget(tree_);
        split->addWidget(objectsPanel_);
        split->setStretchFactor(0, 1);
        objectsPanel_->setVisible(logic.ObjectsShown());
        root->addWidget(split, 1);
        progress_ = new QProgressBar(this);
        progress_->setObjectName(QStringLiteral("pbProgress"));
        progress_->hide();
        root->addWidget(progress_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        ok_ = MakeNamedButton(TrCat(QStringLiteral("OK")), this, "btnOK");
        cancel_ = MakeNamedButton(logic.CancelText(), this, "btnCancel");
        // Without edit rights there is no OK. The other button then carries the closing text from
        // CancelText and becomes the default button; in select mode a category is taken with
        // ActionSelect or a double click.
        ok_->setVisible(logic.AllowEdit());
        buttons->addWidget(ok_);
        buttons->addWidget(cancel_);
        root->addLayout(buttons);
        if (logic.AllowEdit()) ok_->setDefault(true);
        else cancel_->setDefault(true);

        // The button does not close the window by itself. In select mode Ok closes it only if a
        // category is current; CloseRequested below is what ends the dialog.
        connect(ok_, &QPushButton::clicked, this, [this] { logic_.Ok(); });
        // The pointer to the virtual method reaches the reject override below, so this button also
        // passes through CanClose.
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        connect(&logic, &TAdmCategoriesLogic::CloseRequested, this, [this] { accept(); });
        connect(&logic, &TAdmCategoriesLogic::TreeChanged, this, [this] { Rebuild(); });
        // The old selection is cleared first, so the element ends up as the only selected node. An
        // element that has no node leaves the selection as it was.
        connect(&logic, &TAdmCategoriesLogic::SelectElement, this, [this](om::Object* element) {
            if (QTreeWidgetItem* item = FindAdmTreeItem(tree_, element)) {
                tree_->clearSelection();
                tree_->setCurrentItem(item);
                item->setSelected(true);
                tree_->scrollToItem(item);
            }
        });
        connect(&logic, &TAdmCategoriesLogic::ObjectsChanged, this, [this] { FillObjects(); });
        connect(&logic, &TAdmCategoriesLogic::ObjectsPanelToggled, objectsPanel_, &QWidget::setVisible);
        connect(logic.Action(QStringLiteral("ActionCollapse")), &QAction::triggered, tree_, &QTreeWidget::collapseAll);
        connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
        // A chooser takes a category on a double click.
        connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
            // Both tests are needed: the window may be open for browsing, and in select mode the
            // action is enabled only while a category is current.
            QAction* choose = logic_.Action(QStringLiteral("ActionSelect"));
            if (logic_.SelectMode() && choose->isEnabled()) choose->trigger();
        });
        // The current node goes first in the list given to the logic, and it can change while the
        // set of selected nodes does not, so this signal is watched as well.
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
        connect(objects_, &QListWidget::itemSelectionChanged, this, [this] { ObjectRowsChanged(); });
        connect(objects_, &QListWidget::currentRowChanged, this, [this] { ObjectRowsChanged(); });
        // Only the tree and the list count. When the focus moves to a button or elsewhere, the
        // logic keeps the last of the two, so its actions still know which one they act on.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now == tree_) logic_.SetTreeFocused(true);
            else if (now == objects_) logic_.SetTreeFocused(false);
        });
        // The callback captures the window, while the logic lives longer. Nothing may report
        // progress after the window is gone; Finish, which runs then, does not.
        logic.OnProgress = [this](int done, int total) {
            // A negative count marks the end of the work, as in the (-1, 0) call that closes
            // UnlinkObjects.
            if (done < 0) {
                progress_->hide();
                return;
            }
            progress_->setRange(0, total);
            progress_->setValue(done);
            progress_->show();
            // Lets the bar repaint in the middle of the loop. User input is handled here too,
            // which is why UnlinkObjects disables the actions through busy_ before it starts.
            QCoreApplication::processEvents();
        };
        // The first fill comes after the connections, since it ends in SetSelection and the
        // resulting ObjectsChanged has to reach FillObjects.
        Rebuild();
        (logic.AllowEdit() ? static_cast<QWidget*>(tree_) : cancel_)->setFocus();
        FitWindowToToolBar(this, bar);
    }

    TAdmCategoryTreeWidget* Tree() const { return tree_; }
    QListWidget* ObjectList() const { return objects_; }

    // Escape and the title bar's close button arrive here as well as the cancel button. When
    // CanClose says no, the window simply stays open. CloseRequested goes through accept and is
    // not asked again.
    void reject() override {
        if (!logic_.CanClose()) return;
        TManagedForm::reject();
    }

private:
    // Refills the tree from the logic and puts the selection back by object, since the old items
    // are destroyed. Selected objects that no longer have a node drop out of the selection.
    void Rebuild() {
        // Clearing and reselecting fire the selection signals. Without the flag SelectionChanged
        // would overwrite the logic's selection with a half-built one.
        rebuilding_ = true;
        const std::vector<om::Object*> selection = logic_.Selection();
        tree_->clear();
        FillAdmTree(tree_, nullptr, logic_.Tree(), false);
        tree_->expandAll();
        for (om::Object* element : selection)
            if (QTreeWidgetItem* item = FindAdmTreeItem(tree_, element)) {
                item->setSelected(true);
                // The first object of the selection was the current node, so it becomes current
                // again. NoUpdate keeps this call from changing which nodes are selected.
                if (element == selection.front()) tree_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            }
        rebuilding_ = false;
        // One report for the whole rebuild, in place of those held back by the flag.
        SelectionChanged();
    }
    // Passes the selection on with the current node first. Click A, then Ctrl+click B: B is
    // current and the logic gets B, A. Ctrl+click B again: B is still current but not selected, so
    // only A is passed.
    void SelectionChanged() {
        if (rebuilding_) return;
        std::vector<om::Object*> selected;
        if (QTreeWidgetItem* current = tree_->currentItem(); current && current->isSelected())
            selected.push_back(AdmTreeItemObject(current));
        for (QTreeWidgetItem* item : tree_->selectedItems())
            if (item != tree_->currentItem()) selected.push_back(AdmTreeItemObject(item));
        logic_.SetSelection(selected);
    }
    // Row n of the list stands for element n of logic_.Objects(), and ObjectRowsChanged sends back
    // bare row numbers. The list must therefore not be sorted or filtered on its own.
    void FillObjects() {
        filling_ = true;
        objects_->clear();
        for (om::Object* object : logic_.Objects()) {
            // Passing the list to the constructor appends the item and makes the list its owner.
            auto* item = new QListWidgetItem(ObjectClassIcon(object), TextOf(object, u"displayValue"), objects_);
            (void)item;
        }
        // The row is -1 after a plain reread, which leaves nothing focused. UnlinkObjects sets a
        // row before it emits, so the cursor stays near its old place.
        const int row = logic_.FocusedObjectRow();
        if (row >= 0 && row < objects_->count()) {
            objects_->setCurrentRow(row);
            objects_->item(row)->setSelected(true);
        }
        filling_ = false;
    }
    void ObjectRowsChanged() {
        if (filling_) return;
        std::vector<int> rows;
        for (QListWidgetItem* item : objects_->selectedItems()) rows.push_back(objects_->row(item));
        logic_.SetObjectRows(rows, objects_->currentRow());
    }

    TAdmCategoriesLogic& logic_;
    TAdmCategoryTreeWidget* tree_ = nullptr;
    QWidget* objectsPanel_ = nullptr;
    QListWidget* objects_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // Set while Rebuild runs; mutes SelectionChanged.
    bool rebuilding_ = false;
    // Set while FillObjects runs; mutes ObjectRowsChanged, which would otherwise write rows of a
    // partly filled list into the logic.
    bool filling_ = false;
};

}  // namespace

// Runs the window modally and returns the chosen category, or null when none was chosen. Only
// Choose sets a result, so without selectMode the return is null.
om::Object* ExecuteAdmCategories(TCatalogSpace& space, bool allowEdit, bool selectMode,
                                 std::function<bool(const QString&)> showInCatalog) {
    TAdmCategoriesLogic logic(space, allowEdit, selectMode, std::move(showInCatalog));
    om::Object* result = nullptr;
    {
        // The inner block destroys the window before Finish commits or rolls back, so no tree item
        // still points at model objects at that moment.
        TfrmAdminCategoryAll window(logic);
        ExecModal(window);
        result = logic.Result();
    }
    logic.Finish();
    return result;
}

}  // namespace materials
