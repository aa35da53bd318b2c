/*
 * Makes the actions, grids, trees and search bar that module windows are put together from, and
 * holds two small classes that tie together objects of different lifetimes. The building functions
 * keep no state: what they make belongs to the owner or parent passed in. TConfigSwitchWatch keeps
 * the last value read of a configuration switch; a stale notice queues a new read, and the
 * callback hears of it only when the value differs. TLogicViews remembers the views it gave models
 * to and takes the models away again when it is destroyed.
 */
#include "materials/modules/core/ModuleTools.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/core/TreeDescriptions.h"
#include "materials/controls/ImageList.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonUtils.h"
#include "materials/foundation/Registry.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/Localizer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

namespace materials {

void OnCatalogSpaceEnd(std::function<void(TCatalogSpace&)> handler) { TCatalogSpace::AddEndHandler(std::move(handler)); }

QAction* MakeModuleAction(QObject* owner, const char* name, const QString& caption, const QString& section,
                          const QString& shortcut, bool checkable) {
    auto* action = new QAction(Tr(caption, section), owner);
    action->setObjectName(QString::fromLatin1(name));
    // text() returns a copy, so the mark goes from the hint only: "&Add" stays the caption and
    // "Add" becomes the hint.
    action->setToolTip(action->text().remove(u'&'));
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    action->setCheckable(checkable);
    return action;
}

void SetUpModuleWindow(QDialog* window, const char* name, const QString& caption, QSize minimum, QSize size, int help) {
    window->setObjectName(QString::fromLatin1(name));
    window->setWindowTitle(caption);
    // Replaces the whole set of flags. Qt hides a visible window when its flags change, so this
    // belongs before the first show.
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint);
    window->setMinimumSize(minimum);
    window->resize(size);
    SetHelpContextOf(window, help);
}

QTreeView* MakeGroupTreeView(QWidget* parent) {
    auto* tree = new QTreeView(parent);
    tree->setObjectName(QStringLiteral("btvCodification"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The menu is built from the tree's own actions, so it has entries only once the caller has
    // added some.
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    return tree;
}

QTableView* MakeRowGrid(QWidget* parent, const char* name, bool multiSelect) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

QAction* MakeSeparator(QWidget* owner) {
    auto* separator = new QAction(owner);
    separator->setSeparator(true);
    return separator;
}

void ShowTreeNode(QTreeView* tree, const QModelIndex& node) {
    // Walks from the parent up to the top level; the node keeps its own expanded state. An invalid
    // node has no valid parent, so nothing is expanded.
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->setCurrentIndex(node);
    if (node.isValid()) tree->scrollTo(node);
}

void ReplaceTreeModel(std::unique_ptr<TCatalogTreeModel>& tree, std::unique_ptr<TCatalogTreeModel> fresh,
                      const std::function<void()>& replaced) {
    // Holds the old model until the function returns. When the callback runs, `tree` already gives
    // the new model, while views and indexes still tied to the old one point to a live object.
    std::unique_ptr<TCatalogTreeModel> old = std::move(tree);
    tree = std::move(fresh);
    if (replaced) replaced();
}

bool ShowInCatalogAndClose(const std::function<bool(const QString&)>& showInCatalog, const QString& location,
                           const std::function<void()>& close) {
    if (!showInCatalog || !showInCatalog(location)) return false;
    if (close) close();
    return true;
}

bool ModuleFastFind(TCatalogSpace& space, TCatalogTreeModel& tree, const QModelIndex& node,
                    const std::function<void(const QModelIndex&)>& select, TlxSearchBoxController& controller,
                    TlxButtonType button, bool ability, bool compositesOnly) {
    // The two conditions are separate bits and add up; with neither wanted the filter stays 0.
    TFastFindFilter filter = 0;
    if (ability) filter |= ffVisible;
    if (compositesOnly) filter |= ffVisibleAsComposite;
    return FastFindInTree(space, kModuleFindKind, tree, node, select, controller, button, filter);
}

TModuleSearchBar MakeModuleSearchBar(QWidget* window, std::function<QWidget*()> escapeTo,
                                     std::function<void(TlxSearchBoxController&, TlxButtonType)> find) {
    TModuleSearchBar made;
    made.Bar = new QToolBar(QStringLiteral("FastSearch"), window);
    made.Bar->setObjectName(QStringLiteral("FastSearch"));
    made.Box = new TlxSearchBoxBarManager(window, QStringLiteral("lxSearchBox"));
    TlxSearchBoxBarManager* box = made.Box;
    TlxSearchBoxController& controller = box->Controller();
    controller.Methods.SetAvailable(MethodBit(lmBeginFrom) | MethodBit(lmContain) | MethodBit(lmFullHit) |
                                    MethodBit(lmSQLLike));
    controller.Methods.SetCurrent(lmContain);
    controller.SearchEdit.SetWidth(120);
    controller.SetOptions(OptionBit(soDisableEmptySearch));
    // The find buttons show the program's search pictures when they are loaded.
    if (TdmCommonUtils* utils = GetCommonUtils()) {
        // A child of the box, so it lives as long as the box does. The images are added in their
        // original order and keep their numbers.
        auto* images = new TImageList(box);
        for (int i = 0; i < utils->ImageListSearch.Count(); ++i) images->Add(utils->ImageListSearch.Image(i));
        box->SetImages(images);
    }
    box->SetBarManager(window);
    // Reads the object name given to the bar above, so that name has to be set first.
    box->SetBarName(made.Bar->objectName());
    if (QLineEdit* edit = box->GetSearchEdit()) edit->setFixedWidth(120);
    // The control is asked for at each Escape and not fixed here, so the answer may follow the
    // active tree.
    box->OnGetEscapeControl = [escapeTo = std::move(escapeTo)](QObject*) -> QWidget* { return escapeTo ? escapeTo() : nullptr; };
    box->OnButtonClick = [box, find = std::move(find)](QObject*, TlxButtonType button) {
        if (find) find(box->Controller(), button);
    };
    controller.UpdateButtons();
    return made;
}

// ---- TConfigSwitchWatch ----

TConfigSwitchWatch::TConfigSwitchWatch(TCatalogSpace& space, const QString& member, std::function<void(bool)> changed,
                                       QObject* parent)
    : QObject(parent),
      handle_(space.Interpreter()),
      expression_(QStringLiteral("UserConfig.allInstances->select(isCurrent)->first.%1").arg(member)),
      changed_(std::move(changed)) {
    // The handle is told inside the change; the switch is read once the change is over.
    handle_.onStale = [this] { QMetaObject::invokeMethod(this, [this] { Read(true); }, Qt::QueuedConnection); };
    handle_.setExpression(expression_);
    // The first value is taken silently: `changed` must not run while the caller does not have the
    // new object yet.
    Read(false);
}

void TConfigSwitchWatch::SetAttached(bool attached) {
    // Set before the expression changes: a read queued before detaching finds the flag false and
    // returns without touching the handle. Value() keeps the last value meanwhile.
    attached_ = attached;
    handle_.setExpression(attached ? expression_ : QString());
    if (attached) Read(false);
}

void TConfigSwitchWatch::Read(bool tell) {
    if (!attached_) return;
    bool now = false;
    try {
        now = handle_.value().toBool();
    } catch (const std::exception&) {
        now = false;  // a configuration that cannot be read has the switch off
    }
    // Several notices may queue several reads. If the switch goes from false to true with two
    // notices, the first read stores true and tells, and the second stops here.
    if (now == value_) return;
    // Stored before telling, so that the callback already gets the new value from Value().
    value_ = now;
    if (tell && changed_) changed_(now);
}

void ShowChoices(QComboBox* box, const QStringList& items, int current) {
    // Unblocked, a filled box set to item 2 would report -1 on clearing, 0 when the items arrive
    // and then 2.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(current);
}

// ---- TLogicViews ----

TLogicViews::~TLogicViews() {
    // A view deleted earlier has left a null pointer here and is passed over.
    for (const QPointer<QAbstractItemView>& view : views_)
        if (view) view->setModel(nullptr);
}

void TLogicViews::Show(QAbstractItemView* view, QAbstractItemModel& model) {
    // The view does not own the model, and it gets a new selection model with it, so connections
    // to the selection are made after this call.
    view->setModel(&model);
    // A view shown again with another model is listed once; the destructor clears whichever model
    // it has then.
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.emplace_back(view);
}

}  // namespace materials
