// The browser window's tree panel: the tab strip, the fastener-set and favourites tool bars, the catalog tree
// with its context menu, and dragging favourites within the tree.
#include "quillon/ui/MainWindow.h"

#include "quillon/component/Content.h"
#include "quillon/component/TreeNodes.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace quillon {

// Builds the tree panel and turns its clicks, menu choices and drags into calls on form_, which
// holds the tree model, the selection and the commands. buildTreePanel creates the widgets and
// hooks up the few actions that need a handler of their own. wireFavorites then connects the
// remaining commands by action name and installs the viewport filter, so it must run after the
// panel exists. treeDragEvent translates the viewport's mouse and drag events into SelectNode,
// DragStart, CanDropOn, DropOn and DragEnd.
void MainWindow::buildTreePanel() {
    treePanel_ = new QWidget;
    treePanel_->setObjectName(QStringLiteral("pnTree"));
    auto* layout = new QVBoxLayout(treePanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("tcCurrentTree"));
    tabs_->setExpanding(false);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setUsesScrollButtons(true);
    for (int tab = 0; tab < MainForm::kTabCount; ++tab)
        tabs_->addTab(form_.TabCaption(tab));
    // Connected after the tabs are added, because the first addTab already makes a tab current and
    // would call SelectTab during construction. Later, updatingTabs_ keeps tab changes made by
    // code from being taken for a user's choice.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!updatingTabs_)
            form_.SelectTab(index);
    });
    layout->addWidget(tabs_);

    auto* tkr = new QToolBar;
    tkr->setObjectName(QStringLiteral("ToolBarTKR"));
    tkr->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* name : {"tbCreateTKR", "tbEditTKR", "tbRefreshTKR", "tbRenameTKR", "tbDeleteTKR"})
        tkr->addAction(action(name));
    layout->addWidget(tkr);
    auto* fav = new QToolBar;
    fav->setObjectName(QStringLiteral("ToolBarFavorite"));
    fav->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* go = action("tbFavGoto");
    // This action is connected here and is absent from the lists in wireFavorites; naming it there
    // too would run the jump twice per click.
    connect(go, &QAction::triggered, this, [this] {
        if (TreeItem* item = form_.FirstSelected())
            form_.GoToFavElement(item->Node);
    });
    fav->addAction(go);
    for (const char* name : {"tbFavAddFolder", "tbFavRename", "tbFavDelete"})
        fav->addAction(action(name));
    layout->addWidget(fav);

    tree_ = new QTreeView;
    tree_->setObjectName(QStringLiteral("Tree"));
    tree_->setHeaderHidden(true);
    // The model goes in first: setModel gives the view a fresh selection model, which the form's
    // own then replaces, so view and form share one selection.
    tree_->setModel(&form_.Tree());
    tree_->setSelectionModel(&form_.TreeSelection());
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click belongs to TreeDblClick alone; with Qt's default the node would also open or
    // close.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->installEventFilter(this);
    // The open state is copied into the item because the view forgets it when the model is reset;
    // the modelReset handler below reads it back.
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        form_.SetExpanded(form_.Tree().ItemOf(index), true);
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        form_.SetExpanded(form_.Tree().ItemOf(index), false);
    });
    connect(tree_, &QTreeView::doubleClicked, this, [this] { form_.TreeDblClick(); });
    // The view's own reset handler was connected by setModel and so runs first, closing
    // everything. This one then reopens the items marked Expanded.
    connect(&form_.Tree(), &QAbstractItemModel::modelReset, this, [this] {
        for (TreeItem* item : form_.Tree().AllItems())
            if (item->Expanded)
                tree_->setExpanded(form_.Tree().IndexOf(item), true);
    });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PMMain"));
    popup_->addAction(action("PM_AddToFav"));
    QAction* rexnal = action("PM_Rexnal");
    connect(rexnal, &QAction::triggered, this, [this] { form_.ShowInRexnal(); });
    popup_->addAction(rexnal);
    for (const char* name : {"PM_CreatConf", "PM_EditConf", "PM_RefreshTKR", "PM_RenameConf", "PM_DeleteConf"})
        popup_->addAction(action(name));
    QAction* favGo = action("PM_FavGoTo");
    connect(favGo, &QAction::triggered, this, [this] {
        if (TreeItem* item = form_.FirstSelected())
            form_.GoToFavElement(item->Node);
    });
    popup_->addAction(favGo);
    for (const char* name : {"PM_FavAddFolder", "PM_FavRename", "PM_FavDelete"})
        popup_->addAction(action(name));
    // The position is in viewport coordinates, hence the viewport's mapping. When all the entries
    // are hidden no menu opens, rather than an empty frame.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        bool any = false;
        for (QAction* item : popup_->actions())
            any = any || item->isVisible();
        if (any)
            popup_->popup(tree_->viewport()->mapToGlobal(at));
    });
    layout->addWidget(tree_, 1);
}

void MainWindow::wireFavorites() {
    // Connects the slot to every action of that name among the window's descendants, so a menu
    // entry, a tool button and a popup entry can share one command. A name that matches nothing is
    // passed over silently, and calling this twice would connect the slots twice.
    const auto on = [this](const char* name, auto slot) {
        for (QAction* act : findChildren<QAction*>(QLatin1String(name)))
            connect(act, &QAction::triggered, this, slot);
    };
    for (const char* name : {"mAddToFav", "tbAddToFav", "PM_AddToFav"})
        on(name, [this] { form_.AddToFavorite(); });
    for (const char* name : {"tbFavAddFolder", "PM_FavAddFolder"})
        on(name, [this] { form_.AddFavFolder(); });
    for (const char* name : {"tbFavRename", "PM_FavRename"})
        on(name, [this] {
            // The selection is read when the command runs, not when it is wired; with nothing
            // selected the command does nothing.
            if (TreeItem* item = form_.FirstSelected())
                form_.RenameFavNode(item->Node);
        });
    for (const char* name : {"tbFavDelete", "PM_FavDelete"})
        on(name, [this] { form_.DeleteFavNode(); });
    // The fastener-set commands.
    for (const char* name : {"tbCreateTKR", "PM_CreatConf"})
        on(name, [this] { form_.createTKRConfig(); });
    for (const char* name : {"tbEditTKR", "PM_EditConf"})
        on(name, [this] { form_.EditTKRConfig(); });
    for (const char* name : {"tbRefreshTKR", "PM_RefreshTKR"})
        on(name, [this] { form_.refreshTKR(); });
    for (const char* name : {"tbRenameTKR", "PM_RenameConf"})
        on(name, [this] { form_.RenameTKRNode(form_.FirstSelected()); });
    for (const char* name : {"tbDeleteTKR", "PM_DeleteConf"})
        on(name, [this] { form_.DeleteTKRConfig(); });
    // Mouse and drop events of an item view arrive at its viewport, so the filter on the tree
    // itself does not see them.
    tree_->viewport()->installEventFilter(this);
    tree_->viewport()->setAcceptDrops(true);
}

bool MainWindow::treeDragEvent(QEvent* event) {
    static const QString kMime = QStringLiteral("application/x-quillon-favourite");
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press with another button stores (-1, -1), which the move case reads as no drag
        // pending. Returning false leaves normal selection to the view.
        dragFrom_ = mouse->button() == Qt::LeftButton ? mouse->position().toPoint() : QPoint(-1, -1);
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag needs the left button held, a recorded press, the favourites tab and enough
        // travel. With a start distance of 10, moving 6 right and 5 down gives 11 and starts it.
        if (!(mouse->buttons() & Qt::LeftButton) || dragFrom_.x() < 0 || form_.CurrentTab() != MainForm::tabFavorites ||
            (mouse->position().toPoint() - dragFrom_).manhattanLength() < QApplication::startDragDistance())
            return false;
        // The item is looked up at the press point, since the pointer may already be over a
        // neighbouring row. Clearing the point allows one attempt per press, even when the item is
        // refused.
        TreeItem* item = form_.Tree().ItemOf(tree_->indexAt(dragFrom_));
        dragFrom_ = QPoint(-1, -1);
        if (!item || !item->Node || item->Node->OID() == QLatin1String(kFavoriteRootOID))
            return false;
        form_.SelectNode(item);
        form_.DragStart();
        auto* drag = new QDrag(tree_);
        auto* mime = new QMimeData;
        // The drag owns the mime data once it is set, and Qt disposes of the drag object after
        // exec.
        mime->setData(kMime, item->Node->OID().toUtf8());
        drag->setMimeData(mime);
        // Blocks until the drop or a cancel; the DragEnter, DragMove and Drop cases run inside
        // this call. DragEnd therefore follows DropOn, and is reached after a cancelled drag too.
        drag->exec(Qt::MoveAction);
        form_.DragEnd();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. The target
        // is judged again on every move.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        TreeItem* target = form_.Tree().ItemOf(tree_->indexAt(drag->position().toPoint()));
        if (drag->mimeData()->hasFormat(kMime) && form_.CanDropOn(target))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Returning true after this keeps the view from applying its own drop handling to the
        // model.
        form_.DropOn(form_.Tree().ItemOf(tree_->indexAt(drop->position().toPoint())));
        drop->acceptProposedAction();
        return true;
    }
    default: return false;
    }
}

}  // namespace quillon
