/*
 * Builds the suppliers window as a view over TSuppliersLogic, which supplies the models, the
 * actions and the current state. User events go down to the logic: the selection models, the page
 * tabs and the application's focus signal end in calls such as SetSupplierNode, SetListCurrent and
 * SetFocusKind. Answers come back through the hooks that the constructor assigns, and ShownChanged
 * and StateChanged then read the new state from the logic and refresh the editors and labels. The
 * logic is created before the widgets because they show its models and actions, and the destructor
 * takes the views off those models before the logic goes. ShowSuppliers keeps one shared window
 * and hands it its callbacks and start reference before showing it, since DoShow consumes the
 * reference.
 */
#include "materials/catalog/suppliers/SuppliersWindow.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/CatalogReference.h"
#include "materials/forms/CommonUtils.h"
#include "materials/catalog/core/PropertiesPanel.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/controls/SearchBox.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/Registry.h"
#include "materials/properties/DescriptionEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

// Passed with every caption to Tr and to the shared panel builders, so all texts of the window are
// looked up under one section.
const QString kSuppliersWindowSection = QStringLiteral("TfrmSuppliers");
constexpr int kSuppliersHelp = 919;
// The property actions the window lends its frame: all but the analog search.
constexpr int kSuppliersPropertyActions = 13;
// Property-definition domains the frame takes values of: the suppliers' domain only.
constexpr quint8 kSuppliersPropertyDomains = 1 << 4;

// The QPointer turns null by itself when the window is deleted, whoever deletes it, so callers
// test it instead of keeping a flag of their own.
QPointer<TfrmSuppliers>& SharedSuppliers() {
    static QPointer<TfrmSuppliers> window;
    return window;
}

// Common set-up of the two linked-object lists and the property grid. Selecting whole rows matters
// to ListChanged, because selectedRows reports only rows that are selected in full. With
// ActionsContextMenu the actions added to the view later become its context menu.
QTableView* SuppliersGrid(QWidget* parent, const QString& name) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    return view;
}

// Makes a new separator action for each call, owned by the widget, so that every context menu has
// its own.
void SuppliersSeparator(QWidget* widget) {
    auto* separator = new QAction(widget);
    separator->setSeparator(true);
    widget->addAction(separator);
}

}  // namespace

// The order of construction counts: the models and actions of the logic exist first, then the
// widgets that use them, then the signal connections and hooks, and last the property frame and
// the first StateChanged, which need the finished widgets.
TfrmSuppliers::TfrmSuppliers(TCatalogSpace& space, QWidget* parent)
    : TManagedForm(parent), space_(space), logic_(std::make_unique<TSuppliersLogic>(space)) {
    setObjectName(QStringLiteral("frmSuppliers"));
    setWindowTitle(Tr(QStringLiteral("Производители и поставщики"), kSuppliersWindowSection));
    // A dialog-type window: the window manager keeps it above the main window it disables (X11 managers are told the
    // owner of a dialog only).
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(800, 600);
    resize(895, 668);
    SetHelpContextOf(this, kSuppliersHelp);
    TSuppliersLogic& l = *logic_;
    // The lookup returns null for a name the logic has not registered, so each name used below
    // must match one made there exactly.
    auto a = [&l](const char* name) { return l.Action(QString::fromLatin1(name)); };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);

    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(Tr(QStringLiteral("&Файл"), kSuppliersWindowSection));
    // Menus, tool bars and context menus share the same action objects, so enabling or checking a
    // command in the logic shows in all of them at once.
    file->addActions({a("ActionEditMode"), a("ActionPropDefs")});
    file->addSeparator();
    file->addAction(a("ActionExit"));
    QMenu* edit = menu->addMenu(Tr(QStringLiteral("&Редактор"), kSuppliersWindowSection));
    edit->addActions({a("ActionInformSupplier"), a("ActionNewGroup"), a("ActionAddSupplier"), a("ActionUpdateSupplier"),
                      a("ActionDelSupplier")});
    QMenu* view = menu->addMenu(Tr(QStringLiteral("&Вид"), kSuppliersWindowSection));
    view->addActions({a("ActionShowAbility"), a("ActionCollapse")});
    view->addSeparator();
    for (const char* toggle : kSuppliersViewToggles) view->addAction(a(toggle));
    QAction* help = menu->addAction(Tr(QStringLiteral("&Справка"), kSuppliersWindowSection));
    connect(help, &QAction::triggered, this, [] { ShowHelpContext(kSuppliersHelp); });
    // Set on the layout, the menu bar lies above the layout's items and is not one of them, so the
    // widgets added to root start below it.
    root->setMenuBar(menu);

    toolBar_ = new QToolBar(QStringLiteral("ToolBar"), this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->addActions({a("ActionSelect")});
    toolBar_->addSeparator();
    toolBar_->addActions({a("ActionExpand"), a("ActionCollapse"), a("ActionShowAbility")});
    toolBar_->addSeparator();
    toolBar_->addAction(a("ActionInformSupplier"));
    toolBar_->addSeparator();
    toolBar_->addActions({a("ActionNewGroup"), a("ActionAddSupplier"), a("ActionUpdateSupplier"), a("ActionDelSupplier")});
    toolBar_->addSeparator();
    toolBar_->addAction(a("ActionExit"));
    root->addWidget(toolBar_);

    // The fast-search bar of the supplier tree: four methods, "содержит" first chosen, Escape back to the tree.
    searchBar_ = new QToolBar(QStringLiteral("FastSearch"), this);
    searchBar_->setObjectName(QStringLiteral("FastSearch"));
    root->addWidget(searchBar_);
    searchBox_ = new TlxSearchBoxBarManager(this, QStringLiteral("lxSearchBox"));
    TlxSearchBoxController& box = searchBox_->Controller();
    box.Methods.SetAvailable(MethodBit(lmBeginFrom) | MethodBit(lmContain) | MethodBit(lmFullHit) |
                             MethodBit(lmSQLLike));
    box.Methods.SetCurrent(lmContain);
    box.SearchEdit.SetWidth(100);
    box.SetOptions(OptionBit(soDisableEmptySearch));
    searchBox_->SetBarManager(this);
    searchBox_->SetBarName(searchBar_->objectName());
    searchBox_->GetSearchEdit()->setFixedWidth(100);
    // The tree does not exist yet at this point; the lambda captures this and reads btv_ only when
    // it is called, so the search bar can be built first.
    searchBox_->OnGetEscapeControl = [this](QObject*) -> QWidget* { return btv_; };
    searchBox_->OnButtonClick = [this](QObject*, TlxButtonType button) {
        logic_->FastFind(searchBox_->Controller(), button);
    };
    box.UpdateButtons();

    const TSelectedObjectPanel selected = MakeSelectedObjectPanel(this, kSuppliersWindowSection, a("ActionCopyToClipBoard"));
    pnSelected_ = selected.Panel;
    path_ = selected.Path;
    root->addWidget(pnSelected_);
    // Copies the path as the label shows it, that is, as StateChanged last wrote it.
    BindAction(a("ActionCopyToClipBoard"), this, [this] { QApplication::clipboard()->setText(path_->text()); });

    // The tree stands on the left; the right side is a vertical splitter with the property tabs
    // above and, below, a horizontal splitter of the linked objects and the commentary.
    auto* split = split_ = new QSplitter(Qt::Horizontal, this);
    btv_ = new QTreeView(split);
    btv_->setObjectName(QStringLiteral("btv"));
    btv_->setHeaderHidden(true);
    btv_->setModel(&l.SupplierTree());
    btv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btv_->setContextMenuPolicy(Qt::ActionsContextMenu);
    btv_->addActions({a("ActionExpand"), a("ActionCollapse"), a("ActionShowAbility")});
    SuppliersSeparator(btv_);
    btv_->addAction(a("ActionInformSupplier"));
    SuppliersSeparator(btv_);
    btv_->addActions({a("ActionNewGroup"), a("ActionAddSupplier"), a("ActionUpdateSupplier"), a("ActionDelSupplier")});
    // Expanding changes only the view and no state of the logic, so the command is bound here
    // directly to the widget.
    BindAction(a("ActionExpand"), this, [this] { btv_->expandAll(); });

    auto* pnRight = pnRight_ = new QSplitter(Qt::Vertical, split);
    pnRight->setObjectName(QStringLiteral("pnRight"));
    pcProperties_ = new QTabWidget(pnRight);
    pcProperties_->setObjectName(QStringLiteral("pcProperties"));
    auto* propertiesPage = new QWidget(pcProperties_);
    auto* propertiesLayout = new QVBoxLayout(propertiesPage);
    propertiesLayout->setContentsMargins(0, 0, 0, 0);
    propertiesBar_ = new QToolBar(QStringLiteral("Properties"), propertiesPage);
    propertiesBar_->setObjectName(QStringLiteral("Properties"));
    propertiesLayout->addWidget(propertiesBar_);
    properties_ = SuppliersGrid(propertiesPage, QStringLiteral("frameProperties"));
    // SuppliersGrid hides the column header; of the three tables only the property grid shows it
    // again.
    properties_->horizontalHeader()->show();
    properties_->setModel(&l.Properties());
    propertiesLayout->addWidget(properties_, 1);
    pcProperties_->addTab(propertiesPage, Tr(QStringLiteral("Свойства"), kSuppliersWindowSection));
    description_ = new TfrmDescriptionEditor(pcProperties_);
    description_->setObjectName(QStringLiteral("frameDescriptionEditor"));
    // The description stays read-only even in edit mode: ShownChanged gives it a new owner object
    // but does not turn editing on, unlike the commentary.
    description_->Logic().SetEditable(false);
    pcProperties_->addTab(description_, Tr(QStringLiteral("Описание"), kSuppliersWindowSection));

    auto* bottom = new QSplitter(Qt::Horizontal, pnRight);
    pages_ = new QTabWidget(bottom);
    pages_->setObjectName(QStringLiteral("PageControl"));
    // Names of the widgets and actions of one tab, so that a single loop can build both. The names
    // are plain Latin-1, while the caption holds Cyrillic text and has to be read as UTF-8.
    struct TTabSpec {
        const char* caption;
        const char* listName;
        const char* treeName;
        const char* asTree;
        const char* expand;
        const char* collapse;
        const char* inform;
        const char* find;
        const char* add;
        const char* remove;
    };
    // Indexed by TSuppliersTab: entry 0 is stMaterials and entry 1 is stInstances, so the order
    // must follow the enum.
    const TTabSpec specs[2] = {
        {"Материалы", "tvMaterial", "btvMaterial", "ActionMaterialsAsTree", "ActionExpandMatTree",
         "ActionCollapseMatTree", "ActionInformMaterial", "ActionMaterialFind", "ActionAddMaterial", "ActionDelMaterial"},
        {"Сортаменты", "tvSortamentEx", "btvSortamentEx", "ActionSortExsAsTree", "ActionExpandSortTree",
         "ActionCollapseSortTree", "ActionInformSortamentEx", "ActionSortamentExFind", "ActionAddSortEx",
         "ActionDelSortEx"}};
    // The pages are added in enum order, which makes the page index of the tab widget equal to the
    // tab number. The currentChanged connection and FocusChanged rely on that when they use the
    // index as a tab.
    for (int tab : {stMaterials, stInstances}) {
        const TTabSpec& spec = specs[tab];
        auto* page = new QWidget(pages_);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QToolBar(page);
        bar->setObjectName(tab == stMaterials ? QStringLiteral("Materials") : QStringLiteral("SortamentEx"));
        // A null entry stands for a separator. The one list fills the tool bar and the context
        // menus of both views, so the three show the same commands in the same order.
        const QList<QAction*> commands{a(spec.asTree), a(spec.expand), a(spec.collapse), nullptr, a(spec.inform),
                                       a(spec.find), nullptr, a(spec.add), a(spec.remove)};
        inner_[tab] = new QStackedWidget(page);
        lists_[tab] = SuppliersGrid(inner_[tab], QString::fromLatin1(spec.listName));
        lists_[tab]->setModel(tab == stMaterials ? &l.MaterialList() : &l.InstanceList());
        trees_[tab] = new QTreeView(inner_[tab]);
        trees_[tab]->setObjectName(QString::fromLatin1(spec.treeName));
        trees_[tab]->setHeaderHidden(true);
        trees_[tab]->setModel(tab == stMaterials ? &l.MaterialTree() : &l.InstanceTree());
        trees_[tab]->setSelectionMode(QAbstractItemView::ExtendedSelection);
        trees_[tab]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        trees_[tab]->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (QAction* command : commands) {
            if (!command) {
                bar->addSeparator();
                SuppliersSeparator(lists_[tab]);
                SuppliersSeparator(trees_[tab]);
                continue;
            }
            bar->addAction(command);
            lists_[tab]->addAction(command);
            trees_[tab]->addAction(command);
        }
        // The order of these two calls fixes the stack: index 0 is the list and index 1 the tree,
        // which is what OnPageChanged switches between.
        inner_[tab]->addWidget(lists_[tab]);
        inner_[tab]->addWidget(trees_[tab]);
        layout->addWidget(bar);
        layout->addWidget(inner_[tab], 1);
        pages_->addTab(page, Tr(QString::fromUtf8(spec.caption), kSuppliersWindowSection));
        BindAction(a(spec.expand), this, [this, tab] { trees_[tab]->expandAll(); });
        // The selection models are taken after setModel, because setModel gives the view a new
        // one; setting another model later would leave these connections on the old one. Current
        // item and selection can change independently, for example when Ctrl+click deselects a
        // row, so both signals lead to the same handler, which reports both values.
        connect(lists_[tab]->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, tab] { ListChanged(tab); });
        connect(lists_[tab]->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, tab] { ListChanged(tab); });
        connect(trees_[tab]->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, tab] { TreeChanged(tab); });
        connect(trees_[tab]->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, tab] { TreeChanged(tab); });
        // The tree models are rebuilt: the views' selection models stay, their indexes go.
        connect(tab == stMaterials ? &l.MaterialTree() : &l.InstanceTree(), &QAbstractItemModel::modelReset, this,
                [this, tab] { TreeChanged(tab); });
    }
    auto* commentaryBox = commentaryBox_ = new QWidget(bottom);
    auto* commentaryLayout = new QVBoxLayout(commentaryBox);
    commentaryLayout->setContentsMargins(0, 0, 0, 0);
    commentaryLayout->addWidget(new QLabel(Tr(QStringLiteral("Комментарий"), kSuppliersWindowSection), commentaryBox));
    commentary_ = new TfrmDescriptionEditor(commentaryBox);
    commentary_->setObjectName(QStringLiteral("frmCommentaryEditor"));
    commentary_->Logic().SetEditable(false);
    commentaryLayout->addWidget(commentary_, 1);
    // Splitter indexes follow the order of creation: here 0 is the tabs of linked objects and 1
    // the commentary, so their stretch is 2 to 1.
    bottom->setStretchFactor(0, 2);
    bottom->setStretchFactor(1, 1);
    pnRight->setStretchFactor(1, 2);
    split->setStretchFactor(1, 3);
    root->addWidget(split, 1);

    auto* status = status_ = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(4, 0, 4, 0);
    statusLayout->addWidget(new QLabel(Tr(QStringLiteral("Режим"), kSuppliersWindowSection), status));
    state_ = new QLabel(status);
    state_->setObjectName(QStringLiteral("lbEditState"));
    statusLayout->addWidget(state_);
    // A click on the mode label triggers the same action as the menu command, so the mode is
    // switched in one place.
    TriggerOnClick(state_, l.Action(QStringLiteral("ActionEditMode")));
    statusLayout->addStretch(1);
    root->addWidget(status);

    // Adding the actions to the window itself lets their shortcuts work whichever child has the
    // focus, including commands that stand in no menu or tool bar.
    addActions(l.Actions());
    GiveActionsTheirPictures(l.Actions());
    connect(btv_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) { logic_->SetSupplierNode(node); });
    // Connected after both pages exist, so the signal the tab widget sends when its first page is
    // added does not reach the logic. Nothing is lost, since the logic starts with stMaterials,
    // the page shown first.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int tab) { logic_->SetActiveTab(tab); });

    // The ancestors are expanded from the node upwards so that the row is visible before scrolling
    // to it. Setting the current index fires currentChanged, so the logic hears of its own request
    // through SetSupplierNode and must cope with that call coming back.
    l.OnSelectSupplierNode = [this](const QModelIndex& node) {
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) btv_->expand(p);
        btv_->setCurrentIndex(node);
        btv_->scrollTo(node);
    };
    // Makes the row current and the only one selected. The Rows flag extends the selection over
    // all columns, without which ListChanged might not count the row as selected.
    l.OnFocusListRow = [this](int tab, int row) {
        lists_[tab]->selectionModel()->setCurrentIndex(lists_[tab]->model()->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    l.OnSelectTreeNode = [this](int tab, const QModelIndex& node) {
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) trees_[tab]->expand(p);
        trees_[tab]->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
        trees_[tab]->scrollTo(node);
    };
    // A negative tab means the supplier tree, which is collapsed, gets its first top node as
    // current if it had none, and takes the focus. Tab 0 or 1 clears the list and the tree of that
    // tab, whichever of them is showing. clearSelection leaves the current item in place, so the
    // logic may afterwards see an empty selection together with a current row.
    l.OnClearSelection = [this](int tab) {
        if (tab < 0) {
            btv_->collapseAll();
            if (!btv_->currentIndex().isValid() && btv_->model()->rowCount() > 0)
                btv_->setCurrentIndex(btv_->model()->index(0, 0));
            btv_->setFocus();
            return;
        }
        lists_[tab]->clearSelection();
        trees_[tab]->clearSelection();
        trees_[tab]->collapseAll();
    };
    l.OnPageChanged = [this](int tab, bool asTree) { inner_[tab]->setCurrentIndex(asTree ? 1 : 0); };
    l.OnShownChanged = [this] { ShownChanged(); };
    // A read-only commentary does not count as modified, whatever the editor reports.
    l.CommentaryModified = [this] { return commentary_->Logic().IsEditable() && commentary_->Logic().IsModified(); };
    l.OnSaveCommentary = [this] { return commentary_->Logic().SaveDescription(); };
    l.OnHide = [this] { close(); };
    l.OnStateChanged = [this] { StateChanged(); };
    l.OnViewChanged = [this] { ApplyView(); };
    // Comes last because the frame is built on the property tool bar, the grid and its model, and
    // takes its first object from the logic.
    MakePropertiesFrame();
    StateChanged();
}

// Builds the property commands and the frame that serves the grid. The frame can come back null,
// which is why each later use tests it first.
void TfrmSuppliers::MakePropertiesFrame() {
    TPropertiesPanel panel = MakePropertiesPanel(*this, kSuppliersWindowSection, kSuppliersPropertyActions, nullptr, space_,
                                                 *propertiesBar_, *properties_, logic_->Properties(),
                                                 [this](const QString& reference) {
                                                     // Locate is read when a reference is followed, not
                                                     // here, because ShowSuppliers assigns it only after
                                                     // construction. Without a handler, or when the
                                                     // handler does not find the object, the window stays
                                                     // open and false is returned; on success it closes
                                                     // to leave the main window in view.
                                                     if (!logic_->Locate || !logic_->Locate(reference)) return false;
                                                     close();
                                                     return true;
                                                 });
    propertyActions_ = panel.Actions;
    propertyFilters_ = panel.Filters;
    propertiesFrame_ = std::move(panel.Frame);
    if (!propertiesFrame_) return;
    // The mask is 1 << 4 = 16, one single bit, so exactly one domain is accepted.
    propertiesFrame_->SetAcceptedDomains(kSuppliersPropertyDomains);
    // Brings the new frame to the state ShownChanged would give it, since no change need follow to
    // do so.
    propertiesFrame_->SetAllowEdit(logic_->IsEditMode());
    propertiesFrame_->SetPropHavingObject(logic_->ShownObject());
}

// Derives the visibility of each panel from the check mark of its action, so the marks are the
// only stored state. It can be run at any time and repeated without effect. The search bar is
// switched through its manager, the other panels directly.
void TfrmSuppliers::ApplyView() {
    auto on = [this](const char* name) { return logic_->Action(QString::fromLatin1(name))->isChecked(); };
    toolBar_->setVisible(on("ActionViewToolBar"));
    status_->setVisible(on("ActionViewStatusBar"));
    pcProperties_->setVisible(on("ActionViewProperties"));
    pnSelected_->setVisible(on("ActionViewSelected"));
    searchBox_->SetBarVisible(on("ActionShowFastSearch"));
    commentaryBox_->setVisible(on("ActionViewCommentary"));
}

// Loading and saving both use this list, so they cover the same toggles in the same order.
QList<QAction*> TfrmSuppliers::ViewToggles() const {
    QList<QAction*> toggles;
    for (const char* name : kSuppliersViewToggles) toggles << logic_->Action(QString::fromLatin1(name));
    return toggles;
}

void TfrmSuppliers::LoadSettings(TCustomRegistry& registry) {
    // The check marks are restored first and applied to the panels next; the splitter sizes follow
    // once the panels have their final visibility.
    LoadCheckedSettings(registry, ViewToggles(), true);
    ApplyView();
    LoadRightPanelSizes(registry, split_, pnRight_);
}

void TfrmSuppliers::SaveSettings(TCustomRegistry& registry) {
    // The placement's key is open: the settings go beside it.
    SaveCheckedSettings(registry, ViewToggles());
    // Takes the same two splitters as LoadSettings; a change of the layout has to be made in both.
    SaveRightPanelSizes(registry, split_, pnRight_);
}

void TfrmSuppliers::SetAttached(bool attached) {
    // Before a reload the frame lets go of its object first, while that object still exists; only
    // then does the logic release the space's objects. On attaching, the frame is left alone here
    // and receives an object the next time ShownChanged runs.
    if (!attached && propertiesFrame_) propertiesFrame_->SetPropHavingObject(nullptr);
    logic_->SetAttached(attached);
}

// The logic is a member and is destroyed before the child widgets, which the QWidget base deletes
// afterwards. The views are therefore taken off its models here, while the models still exist. The
// focus connection is cut first, because tearing down widgets can move the focus and call
// FocusChanged on a half-destroyed window. The property frame goes before its grid loses the model
// it works on.
TfrmSuppliers::~TfrmSuppliers() {
    QObject::disconnect(focus_);
    btv_->setModel(nullptr);
    for (int tab : {stMaterials, stInstances}) {
        lists_[tab]->setModel(nullptr);
        trees_[tab]->setModel(nullptr);
    }
    propertiesFrame_.reset();
    properties_->setModel(nullptr);
}

// Focus changes are followed only from here until DoClose. The start reference is handled last,
// when the applicability check and the edit mode are already set, so the object is shown in the
// tree's final state.
void TfrmSuppliers::DoShow() {
    TManagedForm::DoShow();
    focus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
    // The applicability check follows the user's configuration.
    QAction* ability = logic_->Action(QStringLiteral("ActionShowAbility"));
    // Without a current configuration the loop does not run and the check keeps its previous
    // value; with several, the last one decides.
    for (om::Object* config : space_.EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr)) {
        // Held back for the rest of the loop body, so that taking over the stored value does not
        // run handlers of the check as if the user had clicked it.
        const QSignalBlocker block(ability);
        ability->setChecked(space_.Evaluate(QStringLiteral("abilityChecked"), config).toBool());
    }
    logic_->FollowCallerEditMode(true);
    btv_->setFocus();
    // Reported explicitly, because Qt sends no focusChanged while the window is not yet active,
    // nor when the tree already has the focus.
    logic_->SetFocusKind(sfSuppliers);
    if (!StartReference.isEmpty()) {
        // The reference resolves to a chain of objects whose last element is the one to show. An
        // empty chain or a null last element leaves the tree as it is.
        const std::vector<om::Object*> chain = TCatalogReference::FromText(StartReference).Resolve(space_);
        // Cleared before use, so that a later opening without a reference does not jump to the
        // same object again.
        StartReference.clear();
        if (!chain.empty() && chain.back()) logic_->ShowObject(chain.back());
    }
}

// Following is stopped before edit mode is switched off, so the window's mode no longer depends on
// the caller's when it changes. Leaving edit mode is also a point where an edited commentary is
// due to be saved, so it comes before the base class closes the form.
void TfrmSuppliers::DoClose() {
    QObject::disconnect(focus_);
    logic_->FollowCallerEditMode(false);
    logic_->SetEditMode(false);
    TManagedForm::DoClose();
}

void TfrmSuppliers::FocusChanged(QWidget* now) {
    // A null widget means the application lost the focus, and another window may be a dialog
    // opened from here. In both cases the last kind is kept, so commands still refer to the part
    // the user worked in.
    if (!now || now->window() != this) return;
    int kind = sfOther;
    // Climbs from the focused widget to the window until a known area is met. A cell editor inside
    // the property grid, for instance, reaches pcProperties_ and gives sfProperties; so does the
    // description, which lies in the same tab widget.
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        if (w == btv_) kind = sfSuppliers;
        else if (w == pcProperties_) kind = sfProperties;
        else if (w == inner_[stMaterials] || w == lists_[stMaterials] || w == trees_[stMaterials]) kind = sfMaterials;
        else if (w == inner_[stInstances] || w == lists_[stInstances] || w == trees_[stInstances]) kind = sfInstances;
        if (kind != sfOther) break;
    }
    // Catches widgets of the lower tabs outside the list and tree stack, such as the tab bar, and
    // assigns them to the page in front. The commentary is not inside pages_, so it stays sfOther.
    if (kind == sfOther && now->parentWidget() && pages_->isAncestorOf(now))
        kind = pages_->currentIndex() == stMaterials ? sfMaterials : sfInstances;
    if (propertiesFrame_) propertiesFrame_->SetActive(kind == sfProperties);
    logic_->SetFocusKind(kind);
}

// Reports the full selection first and the focused row second. With rows 2 and 5 selected and the
// focus on 5, the logic gets those two rows and then 5; without a current row it gets -1.
void TfrmSuppliers::ListChanged(int tab) {
    std::vector<int> rows;
    for (const QModelIndex& row : lists_[tab]->selectionModel()->selectedRows()) rows.push_back(row.row());
    logic_->SetListSelection(tab, rows);
    const QModelIndex current = lists_[tab]->currentIndex();
    logic_->SetListCurrent(tab, current.isValid() ? current.row() : -1);
}

// Also runs after a model reset, when Qt drops the selection and the current index without sending
// their signals; the logic then receives an empty list and an invalid node in place of stale ones.
// selectedIndexes returns one index for each cell, so only column 0 is kept and each node counts
// once.
void TfrmSuppliers::TreeChanged(int tab) {
    std::vector<QModelIndex> nodes;
    for (const QModelIndex& node : trees_[tab]->selectionModel()->selectedIndexes())
        if (node.column() == 0) nodes.push_back(node);
    logic_->SetTreeSelection(tab, nodes);
    logic_->SetTreeCurrent(tab, trees_[tab]->currentIndex());
}

// Passes the logic's current objects to the three places that show them. The frame learns whether
// it may edit before it gets the object.
void TfrmSuppliers::ShownChanged() {
    om::Object* shown = logic_->ShownObject();
    if (propertiesFrame_) {
        propertiesFrame_->SetAllowEdit(logic_->IsEditMode());
        propertiesFrame_->SetPropHavingObject(shown);
    }
    description_->Logic().SetOwnerObject(shown);
    // The editor turns to another link here, so changed text must already have been written back
    // through SaveCommentary by the time the logic calls this hook.
    commentary_->Logic().SetOwnerObject(logic_->CommentaryObject());
    // Both conditions are needed: in edit mode with no link object, for example, the commentary
    // remains read-only because there is nothing to write to.
    commentary_->Logic().SetEditable(logic_->IsEditMode() && logic_->CommentaryObject());
}

void TfrmSuppliers::StateChanged() {
    // The path follows the current node of the view itself; with no node an invalid index is
    // passed to PathOf.
    path_->setText(logic_->SupplierTree().PathOf(btv_ ? btv_->currentIndex() : QModelIndex()));
    if (state_) state_->setText(logic_->EditStateText());
}

// Null before the first ShowSuppliers and again after the window is deleted. A returned window
// need not be visible.
TfrmSuppliers* SuppliersWindow() { return SharedSuppliers(); }

// Opens the shared window or brings the open one to the front. Both callbacks are replaced at each
// call, so they belong to the latest caller, and an empty one removes its predecessor.
TfrmSuppliers* ShowSuppliers(TCatalogSpace& space, const QString& startReference,
                             std::function<bool(const QString&)> locate, std::function<bool()> checkWriteAccess) {
    QPointer<TfrmSuppliers>& window = SharedSuppliers();
    // A window is bound to its space for life, so another space needs a new one. The immediate
    // delete nulls the QPointer at once, and the next line depends on this to create the
    // replacement.
    if (window && &window->Space() != &space) delete window.data();
    if (!window) window = new TfrmSuppliers(space);
    window->Logic().Locate = std::move(locate);
    window->Logic().CheckWriteAccess = std::move(checkWriteAccess);
    window->StartReference = startReference;
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return window;
    }
    window->show();
    window->raise();
    return window;
}

}  // namespace materials
