/*
 * Builds the three Qt windows for the properties of material pairs and wires them to logic objects
 * that hold the state and the commands. In the main window two trees choose the materials, a combo
 * box chooses the property group and a grid lists the values; these choices go to
 * TPairPropertiesLogic, which recomputes and answers through callbacks installed by the
 * constructor. The clipboard dialog shares that same logic object, while the setup dialog owns a
 * separate one. The free functions at the end show the main window and register openers for the
 * module windows as hooks of the catalog's main window.
 */
#include "materials/modules/PairProperties.h"

#include "materials/catalog/MainWindowLogic.h"
#include "materials/controls/SearchBox.h"
#include "materials/modules/CoatingModule.h"
#include "materials/foundation/Localizer.h"
#include "materials/forms/CommonUtils.h"
#include "materials/model/ModelCast.h"
#include "materials/catalog/WizardUtils.h"
#include "materials/model/ModelHelpers.h"
#include "materials/modules/Composites.h"
#include "materials/modules/GlueModule.h"
#include "materials/modules/ModuleTools.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

// Sections handed to Tr and MakeModuleAction with the Russian source text, one for each of the
// three windows.
const QString kPairWindowSection = QStringLiteral("TfrmMainPairProperties");
const QString kPairClipSection = QStringLiteral("TfrmClipBoardPairProperties");
const QString kSetupWindowSection = QStringLiteral("ExtAppSetup");
constexpr int kPairPropertiesHelp = 811;
constexpr int kExtAppSetupHelp = 904;

// Marks the path label of the active tree; ShowState gives the other label an empty style sheet.
const QString kPairActiveBar = QStringLiteral("background-color: #A6CAF0;");

}  // namespace

// ---- TfrmMainPairProperties ----

TfrmMainPairProperties::TfrmMainPairProperties(TCatalogSpace& space, QWidget* parent)
    : TManagedForm(parent), logic_(std::make_unique<TPairPropertiesLogic>(space)) {
    SetUpModuleWindow(this, "frmMainPairProperties", Tr(QStringLiteral("Свойства пар материалов"), kPairWindowSection),
                      {640, 440}, {980, 680}, kPairPropertiesHelp);
    TPairPropertiesLogic& l = *logic_;
    // The logic keeps one action per command, and that same object goes into the menus, the tool
    // bar and the pop-ups, so a change of its state in UpdateActionStates reaches them all.
    auto a = [&l](const char* name) { return l.Action(QString::fromLatin1(name)); };

    // View toggles of the window itself.
    auto toggle = [this](const char* name, const QString& caption) {
        // The toggle is checked before the toggled connections further down exist, so making it
        // moves no widget.
        QAction* action = MakeModuleAction(this, name, caption, kPairWindowSection, {}, true);
        action->setChecked(true);
        return action;
    };
    QAction* showBar = toggle("ActionShowToolBar", QStringLiteral("Панель инструментов"));
    QAction* showStatus = toggle("ActionShowStatusBar", QStringLiteral("Строка состояния"));
    QAction* showPath = toggle("ActionShowPath", QStringLiteral("Строки выбранных объектов"));
    QAction* showSearch = toggle("ActionShowFastSearch", QStringLiteral("Панель быстрого поиска"));
    // LoadSettings and SaveSettings both work on this list, so a toggle left out of it would not
    // be remembered.
    viewToggles_ = {showSearch, showBar, showStatus, showPath};

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu(Tr(QStringLiteral("&Файл"), kPairWindowSection));
    fileMenu->addActions({a("ActionSelect"), MakeSeparator(this), a("ActionExit")});
    QMenu* editMenu = menuBar->addMenu(Tr(QStringLiteral("&Редактор"), kPairWindowSection));
    editMenu->addActions({a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), MakeSeparator(this), a("ActionCopy"),
                          a("ActionPaste"), a("ActionClipboard"), a("ActionClearClipboard"), MakeSeparator(this),
                          a("ActionInform"), a("ActionShowInCatalog"), a("ActionFindPair")});
    QMenu* viewMenu = menuBar->addMenu(Tr(QStringLiteral("&Вид"), kPairWindowSection));
    viewMenu->addActions({showBar, showStatus, showPath, showSearch, MakeSeparator(this), a("ActionAbility"),
                          a("ActionShowInherited"), MakeSeparator(this), a("ActionCollapse")});
    QMenu* serviceMenu = menuBar->addMenu(Tr(QStringLiteral("С&ервис"), kPairWindowSection));
    serviceMenu->addActions({a("ActionSetup"), a("ActionEditMode")});
    root->setMenuBar(menuBar);

    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("barMain"));
    // The tool bar keeps the commands used most; the rest are in the menus and the pop-ups.
    bar_->addActions({a("ActionExit"), a("ActionEditMode"), a("ActionSetup"), MakeSeparator(this), a("ActionInform"),
                      a("ActionShowInCatalog"), MakeSeparator(this), a("ActionAdd"), a("ActionEdit"), a("ActionDelete")});
    root->addWidget(bar_);
    // The fast search runs in the active tree.
    const TModuleSearchBar search = MakeModuleSearchBar(
        this, [this]() -> QWidget* { return trees_[std::max(logic_->ActiveTree(), 0)]; },
        [this](TlxSearchBoxController& controller, TlxButtonType button) { logic_->FastFind(controller, button); });
    // The callbacks above treat a negative ActiveTree, which means that no tree is active, as side
    // 0. FastFind in the logic uses the same fallback, so the box and the search agree on the
    // tree.
    searchBar_ = search.Bar;
    searchBox_ = search.Box;
    root->addWidget(searchBar_);
    // The property group of the pairs, on a row of its own below the tool bar.
    auto* appRow = new QHBoxLayout;
    appRow->addWidget(new QLabel(Tr(QStringLiteral("Группа свойств:"), kPairWindowSection), this));
    apps_ = new QComboBox(this);
    apps_->setObjectName(QStringLiteral("cbExtApp"));
    // A fixed minimum length together with the size policy keeps the box from changing width with
    // the longest name whenever FillApplications refills it.
    apps_->setMinimumContentsLength(30);
    apps_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    appRow->addWidget(apps_);
    appRow->addStretch(1);
    root->addLayout(appRow);

    // A widget created with a splitter as its parent becomes its next pane, so the order of
    // creation is the order on screen: the pair of trees on top, the grid below. The stretch
    // factors set later address the panes by that index.
    auto* vertical = new QSplitter(Qt::Vertical, this);
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    const QString captions[2] = {Tr(QStringLiteral("Первый материал"), kPairWindowSection),
                                 Tr(QStringLiteral("Второй материал"), kPairWindowSection)};
    // Side 0 is the first material and side 1 the second. The same index is used for trees, labels
    // and the logic's nodes, and must stay in step between them.
    for (int side = 0; side < 2; ++side) {
        auto* panel = new QWidget(horizontal);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new QLabel(captions[side], panel));
        paths_[side] = new QLabel(panel);
        paths_[side]->setObjectName(side == 0 ? QStringLiteral("dxStatusBarMaterials1") : QStringLiteral("dxStatusBarMaterials2"));
        paths_[side]->setAutoFillBackground(true);
        paths_[side]->setFrameShape(QFrame::StyledPanel);
        column->addWidget(paths_[side]);
        trees_[side] = MakeGroupTreeView(panel);
        trees_[side]->setObjectName(side == 0 ? QStringLiteral("btvMaterial1") : QStringLiteral("btvMaterial2"));
        // setModel gives the view a new selection model, so the connection to selectionModel below
        // has to come after it. The grid follows the same order.
        trees_[side]->setModel(&l.Tree(side));
        trees_[side]->addActions({a("ActionInform"), a("ActionShowInCatalog"), a("ActionFindPair"), a("ActionCollapse")});
        // The filter reports focus to the logic, which is how a tree becomes the active one for
        // the commands.
        trees_[side]->installEventFilter(this);
        column->addWidget(trees_[side], 1);
        // Also fires when OnSelectNode moves the current index from code. SetNode returns at once
        // if the logic already holds that node, which ends the loop between view and logic.
        connect(trees_[side]->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, side](const QModelIndex& node) { logic_->SetNode(side, node); });
        // Told after the view has taken in the new tree.
        connect(&l.Tree(side), &QAbstractItemModel::modelReset, this, [this, side] { logic_->TreeReset(side); });
    }
    grid_ = MakeRowGrid(vertical, "tvProperties", true);
    grid_->setModel(&l.Values());
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    grid_->setColumnWidth(0, 260);
    grid_->setColumnWidth(1, 200);
    grid_->addActions({a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), MakeSeparator(this), a("ActionCopy"),
                       a("ActionPaste"), a("ActionClipboard"), a("ActionClearClipboard")});
    grid_->installEventFilter(this);
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 2);
    root->addWidget(vertical, 1);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(2, 0, 2, 0);
    mode_ = new QLabel(Tr(QStringLiteral("Режим"), kPairWindowSection), status);
    editState_ = new QLabel(status);
    editState_->setObjectName(QStringLiteral("EditState"));
    // A click on the state label triggers the same action as the menu, so the write access check
    // in SetEditMode applies here too.
    TriggerOnClick(editState_, logic_->Action(QStringLiteral("ActionEditMode")));
    statusRow->addWidget(mode_);
    statusRow->addWidget(editState_);
    statusRow->addStretch(1);
    root->addWidget(status);

    // With the actions on the window itself, their shortcuts do not depend on which bar or pop-up
    // happens to be visible.
    addActions(l.Actions());
    // These use toggled rather than triggered, so a check mark set from code shows or hides its
    // widget as well.
    connect(showBar, &QAction::toggled, bar_, &QWidget::setVisible);
    connect(showStatus, &QAction::toggled, status, &QWidget::setVisible);
    connect(showPath, &QAction::toggled, this, [this](bool on) {
        for (QLabel* path : paths_) path->setVisible(on);
    });
    connect(showSearch, &QAction::toggled, searchBar_, &QWidget::setVisible);
    // activated comes only from a choice by the user, so setting the index in FillApplications
    // does not call back into the logic.
    connect(apps_, &QComboBox::activated, this, [this](int index) { logic_->SetApplication(index); });
    // The current row and the selection can change separately, for instance when a row is
    // deselected but stays current, so both signals lead to GridChanged.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { GridChanged(); });
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { GridChanged(); });
    // A double click calls the method directly and not through the action; EditProperty therefore
    // checks for itself that editing is enabled.
    connect(grid_, &QTableView::doubleClicked, this, [this] { logic_->EditProperty(); });

    // Owned by this window through the Qt parent, and bound to the same logic, so both windows see
    // one clipboard.
    clipboard_ = new TfrmClipBoardPairProperties(l, this);
    // Setting the current index comes back through currentChanged to SetNode. Callers that have
    // stored the node beforehand, such as Locate, get no second rebuild from it.
    l.OnSelectNode = [this](int side, const QModelIndex& node) {
        QTreeView* tree = trees_[side];
        for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) tree->expand(up);
        tree->setCurrentIndex(node);
        tree->scrollTo(node);
    };
    l.OnCollapse = [this](int side) { trees_[side]->collapseAll(); };
    l.OnFocusTree = [this](int side) { trees_[side]->setFocus(); };
    // A negative row means that nothing is to be focused: the selection is cleared and the
    // keyboard focus stays where it is.
    l.OnFocusRow = [this](int row) {
        grid_->clearSelection();
        if (row < 0) return;
        grid_->selectRow(row);
        grid_->setFocus();
    };
    l.OnApplicationsChanged = [this] { FillApplications(); };
    l.OnStateChanged = [this] { ShowState(); };
    l.OnShowClipboard = [this] { ExecModal(*clipboard_); };
    l.OnClose = [this] { close(); };
    // Replaces the logic's default, which does nothing. The flag passed on is the current edit
    // mode, so in reading mode the groups can be looked at but not changed.
    l.ShowSetup = [this](bool allowEdit) { ShowExtAppSetup(logic_->Space(), allowEdit); };
    // The callbacks have only just been installed, so the first state has to be fetched rather
    // than awaited.
    ShowState();
}

// The member logic_ is destroyed before the base class deletes the child widgets. The views,
// including the one in the clipboard window, must let go of its models first, or they would still
// be attached to models that are being destroyed.
TfrmMainPairProperties::~TfrmMainPairProperties() {
    for (QTreeView* tree : trees_) tree->setModel(nullptr);
    grid_->setModel(nullptr);
    if (clipboard_) clipboard_->Grid()->setModel(nullptr);
}

void TfrmMainPairProperties::LoadSettings(TCustomRegistry& registry) { LoadCheckedSettings(registry, viewToggles_, true); }

void TfrmMainPairProperties::SaveSettings(TCustomRegistry& registry) { SaveCheckedSettings(registry, viewToggles_); }

// Refills the box in the order of the logic's list, so an index in the box can go straight to
// SetApplication. An ApplicationIndex of -1 leaves the box without a choice.
void TfrmMainPairProperties::FillApplications() {
    const QSignalBlocker quiet(apps_);
    apps_->clear();
    for (int i = 0; i < int(logic_->Applications().size()); ++i) apps_->addItem(logic_->ApplicationText(i));
    apps_->setCurrentIndex(logic_->ApplicationIndex());
}

// Runs after every UpdateActionStates through OnStateChanged. The clipboard window is refreshed
// here because its paste button depends on the edit mode, the pair and the property group, none of
// which it watches itself.
void TfrmMainPairProperties::ShowState() {
    if (!editState_) return;
    editState_->setText(logic_->EditStateText());
    for (int side = 0; side < 2; ++side) {
        paths_[side]->setText(logic_->PathText(side));
        paths_[side]->setStyleSheet(logic_->ActiveTree() == side ? kPairActiveBar : QString());
    }
    if (clipboard_) clipboard_->UpdateActionStates();
}

// Sends the focused row and the selection to the logic. The rows are sorted because selectedRows
// promises no order, while the logic takes the first entry as the row to edit: a selection
// reported as 4, 1 must arrive as 1, 4.
void TfrmMainPairProperties::GridChanged() {
    std::vector<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    const QModelIndex current = grid_->currentIndex();
    logic_->SetFocusedRow(current.isValid() ? current.row() : -1);
    logic_->SetSelectedRows(rows);
}

// Only notes which tree received the focus and passes the event on, so the trees still handle it
// as usual.
bool TfrmMainPairProperties::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (int side = 0; side < 2; ++side)
            if (watched == trees_[side]) logic_->SetActiveTree(side);
    }
    return TManagedForm::eventFilter(watched, event);
}

void TfrmMainPairProperties::DoShow() {
    TManagedForm::DoShow();
    logic_->FormShow();
    // FocusIn arrives only once the window is active, so the active tree is also set directly
    // instead of relying on the event filter.
    trees_[0]->setFocus();
    logic_->SetActiveTree(0);
}

// The logic finishes first, while the window is still intact: it removes an empty pair and writes
// pending changes.
void TfrmMainPairProperties::DoClose() {
    logic_->FormClose();
    TManagedForm::DoClose();
}

// ---- TfrmClipBoardPairProperties ----

TfrmClipBoardPairProperties::TfrmClipBoardPairProperties(TPairPropertiesLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
    SetUpModuleWindow(this, "frmClipBoardPairProperties", Tr(QStringLiteral("Буфер обмена"), kPairClipSection), {420, 240},
                      {640, 360}, kPairPropertiesHelp);
    // These actions are separate from those of the main window, since they work on the rows
    // selected in this dialog; their state is kept by UpdateActionStates below.
    remove_ = MakeModuleAction(this, "ActionDelete", QStringLiteral("Удалить свойство"), kPairClipSection);
    paste_ = MakeModuleAction(this, "ActionPaste", QStringLiteral("Вставить свойства"), kPairClipSection);
    clear_ = MakeModuleAction(this, "ActionClear", QStringLiteral("Очистить буфер обмена"), kPairClipSection);
    QAction* exit = MakeModuleAction(this, "ActionExit", QStringLiteral("Выход"), kPairClipSection, QStringLiteral("Esc"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->addActions({exit, MakeSeparator(this), remove_, paste_, clear_});
    root->addWidget(bar);
    grid_ = MakeRowGrid(this, "tvClipBoard", true);
    grid_->setModel(&logic.ClipboardValues());
    grid_->setColumnWidth(0, 220);
    grid_->addActions({remove_, paste_, clear_});
    root->addWidget(grid_, 1);
    addActions({remove_, paste_, clear_, exit});
    connect(remove_, &QAction::triggered, this, [this] { logic_.RemoveFromClipboard(SelectedRows()); });
    connect(paste_, &QAction::triggered, this, [this] { logic_.PasteRows(SelectedRows()); });
    connect(clear_, &QAction::triggered, this, [this] { logic_.ClearClipboard(); });
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActionStates(); });
    // A model reset clears the selection without sending selectionChanged, so the buttons need
    // this second trigger after rows are removed or the clipboard is emptied.
    connect(&logic.ClipboardValues(), &QAbstractItemModel::modelReset, this, [this] { UpdateActionStates(); });
    UpdateActionStates();
}

// Returned in ascending order, which is the order in which PasteRows goes through the sources.
std::vector<int> TfrmClipBoardPairProperties::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Removing needs a selection, clearing needs only some row, and pasting also needs edit mode, an
// element on both sides and a property group. With an empty clipboard nothing can be selected, so
// all three are off.
void TfrmClipBoardPairProperties::UpdateActionStates() {
    const bool any = logic_.ClipboardValues().rowCount() > 0;
    remove_->setEnabled(any && grid_->selectionModel()->hasSelection());
    clear_->setEnabled(any);
    paste_->setEnabled(logic_.IsEditMode() && logic_.Element(0) && logic_.Element(1) && logic_.CurrentApplication() &&
                       grid_->selectionModel()->hasSelection());
}

void TfrmClipBoardPairProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With nothing selected the whole clipboard is offered, so paste works without a further
    // click. A selection that is still there from the last showing is kept.
    if (!grid_->selectionModel()->hasSelection()) grid_->selectAll();
    UpdateActionStates();
}

// ---- TfrmExtAppSetup ----

TfrmExtAppSetup::TfrmExtAppSetup(TCatalogSpace& space, bool allowEdit, QWidget* parent)
    : QDialog(parent), logic_(space, allowEdit) {
    SetUpModuleWindow(this, "frmExtAppSetup", Tr(QStringLiteral("Добавление/Удаление групп свойств"), kSetupWindowSection),
                      {360, 240}, {480, 340}, kExtAppSetupHelp);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->addActions({logic_.ActionAdd(), logic_.ActionDelete(), MakeSeparator(this), logic_.ActionExit()});
    root->addWidget(bar);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("TableView"));
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addActions({logic_.ActionAdd(), logic_.ActionDelete()});
    root->addWidget(list_, 1);
    addActions({logic_.ActionAdd(), logic_.ActionDelete(), logic_.ActionExit()});
    // A row in the list equals an index in the logic's entries, because Fill adds the texts in
    // that order.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { logic_.SetCurrent(row); });
    // Called after an entry was added or deleted, so the list is rebuilt before the row is chosen;
    // the row number refers to the new order.
    logic_.OnFocusRow = [this](int row) {
        Fill();
        list_->setCurrentRow(row);
    };
    logic_.OnClose = [this] { reject(); };
    Fill();
}

void TfrmExtAppSetup::Fill() {
    // Without the blocker, clear would report row -1 to SetCurrent and the logic would lose the
    // current entry before it is read back two lines further on.
    const QSignalBlocker quiet(list_);
    list_->clear();
    list_->addItems(logic_.EntryTexts());
    list_->setCurrentRow(logic_.Current());
}

// ---- entry points ----

TfrmMainPairProperties* GetPairPropertiesForm(TCatalogSpace& space) {
    return SingleWindowFor<TfrmMainPairProperties>(space);
}

TfrmMainPairProperties* ShowPairProperties(TCatalogSpace& space, TAssembly* assembly, bool prepareOnly,
                                           std::function<bool(const QString&)> showInCatalog) {
    TfrmMainPairProperties* window = GetPairPropertiesForm(space);
    // The navigation callback and the start pair are stored before the window is shown, because
    // FormShow reads the start pair and then forgets it.
    window->Logic().Prepare(std::move(showInCatalog));
    window->Logic().SetStartAssembly(assembly);
    if (!prepareOnly) {
        // show does nothing for a window that is already visible, so DoShow would not run and the
        // new start would be ignored; FormShow is called directly instead.
        if (window->isVisible()) window->Logic().FormShow();
        window->show();
        window->raise();
        window->activateWindow();
    }
    return window;
}

TfrmMainPairProperties* ShowPairPropertiesAt(TCatalogSpace& space, om::Object* object,
                                             std::function<bool(const QString&)> showInCatalog) {
    // Only prepares the window, without a start pair, so that the start object below is in place
    // before anything is shown.
    TfrmMainPairProperties* window = ShowPairProperties(space, nullptr, true, std::move(showInCatalog));
    window->Logic().SetStartObject(object);
    if (window->isVisible()) window->Logic().FormShow();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void ShowExtAppSetup(TCatalogSpace& space, bool allowEdit) {
    // Lives on the stack for the length of the modal call, so when this returns the logic can
    // reread the property groups.
    TfrmExtAppSetup window(space, allowEdit);
    ExecModal(window);
}

void InstallModuleWindows() {
    // The catalog's main window opens the modules through these hooks. They are plain assignments,
    // so installing them again merely replaces them with the same functions.
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.ShowPairProperties = [](TCatalogSpace& space, om::Object* start, std::function<bool(const QString&)> navigate,
                                  std::function<bool()> checkWriteAccess) {
        // The probe is in place before the window appears, because SetEditMode asks it each time
        // editing is switched on.
        GetPairPropertiesForm(space)->Logic().CheckWriteAccess = std::move(checkWriteAccess);
        // With a start object both trees are moved to it; without one the window opens on whatever
        // it showed before.
        if (start) ShowPairPropertiesAt(space, start, std::move(navigate));
        else ShowPairProperties(space, nullptr, false, std::move(navigate));
    };
    hooks.ShowGlueModule = [](TCatalogSpace& space, om::Object* start, std::function<bool(const QString&)> navigate,
                              std::function<bool()> checkWriteAccess) {
        GetGlueForm(space)->Logic().CheckWriteAccess = std::move(checkWriteAccess);
        ShowGlueModule(space, start, std::move(navigate));
    };
    hooks.ShowComposites = [](TCatalogSpace& space, om::Object* start, std::function<bool(const QString&)> navigate,
                              std::function<bool()> checkWriteAccess) {
        GetCompositesForm(space)->Logic().CheckWriteAccess = std::move(checkWriteAccess);
        ShowComposites(space, start, std::move(navigate));
    };
    // The model's windows of a composite part: the component editor, editing or viewing.
    RegisterObjectWindow(QStringLiteral("CompositePart"), [](om::Object& object, bool update) {
        // Objects that are not composite parts are turned away here, before a catalog space is
        // asked for.
        auto* part = ModelCast<TCompositePart>(&object);
        if (!part) return false;
        RunWithCatalogSpace(object, [&](TCatalogSpace& space) {
            ExecuteComponentEditor(space, update, part, nullptr);
            return false;
        });
        return false;  // the part is edited in place
    });
    InstallCoatingWindows();
}

}  // namespace materials
