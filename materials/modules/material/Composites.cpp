/*
 * Builds the composite materials window (a material tree, three grids of components and owners, a
 * property table and a description) and the modal dialog that edits one component's value. The
 * state is kept in the logic objects: widgets pass each user action to them, and callbacks such as
 * OnShownChanged, OnStateChanged and OnChanged tell the widgets to read the state again. Choosing
 * a tree node goes to SetNode, and editing a component comes back through EditPart to
 * ExecuteComponentEditor, which runs the dialog and returns a measurement unit. The views show
 * models that the logic hands out, so they are detached before the logic goes. DoShow and DoClose
 * work as a pair, and Prepare has to run before the window is shown.
 */
#include "materials/modules/material/Composites.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/Registry.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/core/ModuleWindow.h"
#include "materials/properties/DescriptionEditor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// These names are the sections under which Tr looks up the captions, one for the window and one
// for the dialog; a caption moved between the two needs its section changed as well.
const QString kCompositesWindowSection = QStringLiteral("TfrmComposites");
const QString kComponentWindowSection = QStringLiteral("TfrmComponentEditor");
constexpr int kCompositesHelp = 828;
constexpr int kComponentEditorHelp = 829;
// The property actions the window lends its frame: all but the analog search.
constexpr int kCompositesPropertyActions = 13;

}  // namespace

// ---- TfrmComposites ----

TfrmComposites::TfrmComposites(TCatalogSpace& space, QWidget* parent)
    : TManagedForm(parent), space_(space), logic_(std::make_unique<TCompositesLogic>(space)) {
    SetUpModuleWindow(this, "frmComposites", Tr(QStringLiteral("Композиционные материалы"), kCompositesWindowSection),
                      {720, 480}, {1000, 700}, kCompositesHelp);
    TCompositesLogic& l = *logic_;
    // Looks up a command of the logic by name. The result is used without a null test, so a name
    // written below has to be one the logic knows.
    auto a = [&l](const char* name) { return l.Action(QString::fromLatin1(name)); };

    // The toggles share viewToggles_, which also ends the View menu and is the list that
    // LoadSettings and SaveSettings work on. A new toggle made this way needs no other
    // registration, only its connect to a widget.
    auto toggle = [this](const char* name, const QString& caption) {
        return MakeViewToggle(this, viewToggles_, name, caption, kCompositesWindowSection);
    };
    QAction* showBar = toggle("ActionViewToolBar", QStringLiteral("Панель инструментов"));
    QAction* showStatus = toggle("ActionViewStatusBar", QStringLiteral("Строка состояния"));
    QAction* showProperties = toggle("ActionViewProperties", QStringLiteral("Панель свойств"));
    QAction* showSelected = toggle("ActionViewSelected", QStringLiteral("Строка выбранного объекта"));
    QAction* showSearch = toggle("ActionShowFastSearch", QStringLiteral("Панель быстрого поиска"));
    QAction* help = MakeModuleAction(this, "ActionHelp", QStringLiteral("&Справка"), kCompositesWindowSection,
                                     QStringLiteral("F1"));
    connect(help, &QAction::triggered, this, [] { ShowHelpContext(kCompositesHelp); });

    // The pictures of the commands, as the main window has them.
    static const std::pair<const char*, int> images[] = {
        {"ActionExit", 63}, {"ActionEditMode", 78}, {"ActionCollapse", 62}, {"ActionInform", 1},
        {"ActionInformComponent", 1}, {"ActionInformOwner", 1}, {"ActionShowInCatalog", 40}, {"ActionNewComponent", 5},
        {"ActionDeleteComponent", 0}, {"ActionEditComponent", 3}, {"ActionAbility", 72}, {"ActionCompositesOnly", 117}};
    for (const auto& [name, image] : images) a(name)->setIcon(CommonIcon(image));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu(Tr(QStringLiteral("&Файл"), kCompositesWindowSection));
    fileMenu->addActions({a("ActionEditMode"), MakeSeparator(this), a("ActionSelect"), a("ActionExit")});
    QMenu* editMenu = menuBar->addMenu(Tr(QStringLiteral("&Редактор"), kCompositesWindowSection));
    editMenu->addActions({a("ActionNewComponent"), a("ActionDeleteComponent"), a("ActionEditComponent"),
                          MakeSeparator(this), a("ActionInform"), a("ActionShowInCatalog"), MakeSeparator(this),
                          a("ActionInformComponent"), a("ActionLocateComponent"), a("ActionInformOwner"),
                          a("ActionLocateOwner")});
    QMenu* viewMenu = menuBar->addMenu(Tr(QStringLiteral("&Вид"), kCompositesWindowSection));
    viewMenu->addActions({a("ActionAbility"), a("ActionCompositesOnly"), a("ActionCollapse"), MakeSeparator(this)});
    viewMenu->addActions(viewToggles_);
    menuBar->addAction(help);
    root->setMenuBar(menuBar);

    toolBar_ = new QToolBar(QStringLiteral("ToolBar"), this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->addActions({a("ActionExit"), a("ActionEditMode"), MakeSeparator(this), a("ActionCollapse"),
                          a("ActionAbility"), a("ActionCompositesOnly"), MakeSeparator(this), a("ActionInform"),
                          a("ActionShowInCatalog"), MakeSeparator(this), a("ActionNewComponent"),
                          a("ActionDeleteComponent"), a("ActionEditComponent")});
    root->addWidget(toolBar_);
    // The tree is asked for through a lambda because tree_ is assigned only further down; passing
    // the pointer here would hand over its value from before the tree exists.
    const TModuleSearchBar search = MakeModuleSearchBar(
        this, [this]() -> QWidget* { return tree_; },
        [this](TlxSearchBoxController& controller, TlxButtonType button) { logic_->FastFind(controller, button); });
    searchBar_ = search.Bar;
    searchBox_ = search.Box;
    root->addWidget(searchBar_);

    const TSelectedObjectPanel selected = MakeSelectedObjectPanel(this, kCompositesWindowSection, a("ActionCopyToClipBoard"));
    pnSelected_ = selected.Panel;
    path_ = selected.Path;
    root->addWidget(pnSelected_);

    // The body is split twice: on the left the tree above the component pages, on the right the
    // properties above the description. The right half is one widget, pnRight_, so a single toggle
    // hides both of its parts.
    body_ = new QSplitter(Qt::Horizontal, this);
    auto* left = new QSplitter(Qt::Vertical, body_);
    tree_ = MakeGroupTreeView(left);
    tree_->setObjectName(QStringLiteral("btvMaterial"));
    tree_->setModel(&l.Tree());
    tree_->addActions({a("ActionInform"), a("ActionShowInCatalog"), MakeSeparator(this), a("ActionCollapse"),
                       a("ActionAbility"), a("ActionCompositesOnly")});
    pages_ = new QTabWidget(left);
    pages_->setObjectName(QStringLiteral("PageControl"));
    struct TPageSpec {
        const char* caption;
        const char* name;
        TCompositeRowsModel* model;
    };
    const TPageSpec specs[3] = {{"Состав", "tvSostav", &l.Sostav()},
                                {"Рецептура", "tvRecept", &l.Recept()},
                                {"Входит в состав", "tvMemberOf", &l.MemberOf()}};
    // The page number is also the index in grids_: 0 composition, 1 recipe, 2 owners. The row
    // handlers, Grid and FocusChanged rely on this order, so a page can't be moved here alone.
    for (int page = 0; page < 3; ++page) {
        QTableView* grid = grids_[page] = MakeRowGrid(pages_, specs[page].name, false);
        grid->setModel(specs[page].model);
        grid->setColumnWidth(0, page == 2 ? 240 : 280);
        grid->setColumnWidth(1, 120);
        pages_->addTab(grid, Tr(QString::fromUtf8(specs[page].caption), kCompositesWindowSection));
    }
    // Each grid holds its own keys (Ins, Del, F4, F3): they act on the grid that has the focus.
    const auto paneKeys = [this](QWidget* pane, std::initializer_list<QAction*> actions) {
        // A null pointer in the list stands for a separator; any other entry becomes a key and a
        // context command of the pane.
        for (QAction* action : actions) {
            if (!action) {
                pane->addAction(MakeSeparator(this));
                continue;
            }
            // With the default window context the key would work wherever the focus is in the
            // window. This context limits it to the widgets that hold the action, and their
            // children.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            pane->addAction(action);
        }
    };
    for (int page = 0; page < 2; ++page)
        paneKeys(grids_[page], {a("ActionNewComponent"), a("ActionDeleteComponent"), a("ActionEditComponent"), nullptr,
                                a("ActionInformComponent"), a("ActionLocateComponent")});
    paneKeys(grids_[2], {a("ActionNewComponent"), a("ActionDeleteComponent"), nullptr, a("ActionInformOwner"),
                         a("ActionLocateOwner")});
    a("ActionInform")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 2);

    pnRight_ = new QSplitter(Qt::Vertical, body_);
    pnRight_->setObjectName(QStringLiteral("pnRight"));
    pcProperties_ = new QTabWidget(pnRight_);
    pcProperties_->setObjectName(QStringLiteral("pcProperties"));
    auto* propertiesPage = new QWidget(pcProperties_);
    auto* propertiesLayout = new QVBoxLayout(propertiesPage);
    propertiesLayout->setContentsMargins(0, 0, 0, 0);
    propertiesBar_ = new QToolBar(QStringLiteral("Properties"), propertiesPage);
    propertiesBar_->setObjectName(QStringLiteral("Properties"));
    propertiesLayout->addWidget(propertiesBar_);
    properties_ = MakeRowGrid(propertiesPage, "frameProperties", true);
    properties_->setModel(&l.Properties());
    properties_->setColumnWidth(0, 200);
    propertiesLayout->addWidget(properties_, 1);
    pcProperties_->addTab(propertiesPage, Tr(QStringLiteral("Свойства"), kCompositesWindowSection));
    auto* descriptionPanel = new QWidget(pnRight_);
    auto* descriptionLayout = new QVBoxLayout(descriptionPanel);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    descriptionLayout->addWidget(new QLabel(Tr(QStringLiteral("Описание"), kCompositesWindowSection), descriptionPanel));
    description_ = new TfrmDescriptionEditor(descriptionPanel);
    description_->setObjectName(QStringLiteral("frameDescriptionEditor"));
    // The description is for reading only here, in edit mode too: ShownChanged changes its object
    // but not this flag.
    description_->Logic().SetEditable(false);
    descriptionLayout->addWidget(description_, 1);
    pnRight_->setStretchFactor(0, 3);
    pnRight_->setStretchFactor(1, 2);
    body_->setStretchFactor(0, 3);
    body_->setStretchFactor(1, 2);
    root->addWidget(body_, 1);

    // The helper hands the label back through editState_, so the label can be used only after this
    // call. StateChanged writes the mode text into it later.
    status_ = MakeModeStatusBar(this, kCompositesWindowSection, a("ActionEditMode"), editState_);
    editState_->setObjectName(QStringLiteral("lbEditState"));
    root->addWidget(status_);

    // Adding the commands to the window makes their keys work even when the menu or the tool bar
    // doesn't have the focus.
    addActions(l.Actions());
    addAction(help);
    // These commands have the context of a widget with its children. Left on the window, whose
    // children include every pane, they would answer to their keys everywhere, and the limit to
    // single panes would be lost. Removing them here doesn't take them off the grids and the tree.
    for (QAction* action : {a("ActionNewComponent"), a("ActionDeleteComponent"), a("ActionEditComponent"),
                            a("ActionInformComponent"), a("ActionInformOwner"), a("ActionInform")})
        removeAction(action);
    tree_->addAction(a("ActionInform"));

    connect(showBar, &QAction::toggled, toolBar_, &QWidget::setVisible);
    connect(showStatus, &QAction::toggled, status_, &QWidget::setVisible);
    connect(showProperties, &QAction::toggled, pnRight_, &QWidget::setVisible);
    connect(showSelected, &QAction::toggled, pnSelected_, &QWidget::setVisible);
    connect(showSearch, &QAction::toggled, searchBar_, &QWidget::setVisible);
    // setModel gives a view a new selection model, so this connection has to come after the models
    // are set. Made earlier, it would listen to an object the view no longer uses.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) { logic_->SetNode(node); });
    // The tree read again from its roots selects its object again where it still shows it (told after the view).
    connect(&l.Tree(), &QAbstractItemModel::modelReset, this, [this] { logic_->TreeReset(); });
    // The two component grids keep one focused row.
    for (int page = 0; page < 2; ++page)
        connect(grids_[page]->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, page](const QModelIndex& index) {
                    // An invalid index means that nothing is current, which the logic is told as
                    // row -1.
                    logic_->SetComponentRow(index.isValid() ? index.row() : -1);
                    // 1 - page names the partner grid: page 0 gives 1 and page 1 gives 0. Page 2
                    // takes no part in this.
                    QTableView* other = grids_[1 - page];
                    // Without the blocker, moving the partner's row would call this same handler
                    // for the partner, which would then move the row here again.
                    const QSignalBlocker quiet(other->selectionModel());
                    if (!index.isValid()) other->selectionModel()->clear();
                    else
                        other->selectionModel()->setCurrentIndex(other->model()->index(index.row(), 0),
                                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    // The blocked signals don't reach the partner's view either, so it wouldn't
                    // know that its selection moved; the repaint is asked for by hand.
                    other->viewport()->update();
                });
    // The owners' grid keeps a row of its own, apart from the row shared by the two component
    // grids.
    connect(grids_[2]->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { logic_->SetMemberOfRow(index.isValid() ? index.row() : -1); });
    for (int page = 0; page < 2; ++page)
        connect(grids_[page], &QTableView::doubleClicked, this, [this] { logic_->EditComponent(); });
    connect(grids_[2], &QTableView::doubleClicked, this, [this] { logic_->InformOwner(); });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        // The focus follows the page only if it was already inside the pages. Otherwise a page
        // change made while the user is in the tree would take the focus away from there.
        if (QApplication::focusWidget() && pages_->isAncestorOf(QApplication::focusWidget())) grids_[page]->setFocus();
    });

    // From here the logic gets its way back to the widgets. The callbacks use the grids, the tree
    // and their selection models, so they are set after all of these exist.
    l.OnSelectNode = [this](const QModelIndex& node) { ShowTreeNode(tree_, node); };
    l.OnCollapse = [this] {
        tree_->collapseAll();
        // If collapsing leaves no current node, the first root is chosen, so that a tree with rows
        // doesn't stay without a current object. An empty tree is left alone.
        if (!tree_->currentIndex().isValid() && tree_->model()->rowCount() > 0) ShowTreeNode(tree_, tree_->model()->index(0, 0));
    };
    l.OnFocusTree = [this] { tree_->setFocus(); };
    // Puts both component grids on the row the logic chose; a negative row clears them. The
    // signals are blocked because the logic already knows the row and would otherwise get it back
    // through SetComponentRow. The views miss the change for the same reason and are repainted by
    // hand.
    l.OnFocusComponentRow = [this](int row) {
        for (int page = 0; page < 2; ++page) {
            QItemSelectionModel* selection = grids_[page]->selectionModel();
            const QSignalBlocker quiet(selection);
            if (row < 0) selection->clear();
            else
                selection->setCurrentIndex(grids_[page]->model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            grids_[page]->viewport()->update();
        }
    };
    l.OnFocusMemberOfRow = [this](int row) {
        QItemSelectionModel* selection = grids_[2]->selectionModel();
        const QSignalBlocker quiet(selection);
        if (row < 0) selection->clear();
        else
            selection->setCurrentIndex(grids_[2]->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grids_[2]->viewport()->update();
    };
    l.OnShownChanged = [this] { ShownChanged(); };
    l.OnStateChanged = [this] { StateChanged(); };
    l.OnClose = [this] { close(); };
    // The logic asks for the dialog through this callback and so doesn't depend on the window
    // classes. The unit returned is the one the part has after the dialog.
    l.EditPart = [this](TCompositePart* part, TMeasurementUnit* lastUnit) {
        return ExecuteComponentEditor(space_, true, part, lastUnit);
    };
    // The frame needs the tool bar, the grid and the property model, all made above. The action
    // states come last, when the widgets and callbacks they may touch are in place.
    MakePropertiesFrame();
    l.UpdateActionStates();
}

TfrmComposites::~TfrmComposites() {
    // The focus can move while the children are being destroyed, and FocusChanged would then work
    // with widgets that are already gone.
    QObject::disconnect(focus_);
    // logic_ is destroyed as a member, before the base class deletes the child widgets. The views
    // would outlive their models for that time, so each is detached first. The property frame
    // works on properties_ and its model, and is therefore released before that grid loses the
    // model.
    tree_->setModel(nullptr);
    for (QTableView* grid : grids_) grid->setModel(nullptr);
    propertiesFrame_.reset();
    properties_->setModel(nullptr);
}

// Gives the grid of a focus part. The tree, the properties and cpNone have no grid here and give
// null, which the caller has to expect.
QTableView* TfrmComposites::Grid(int part) const {
    switch (part) {
    case cpSostav: return grids_[0];
    case cpRecept: return grids_[1];
    case cpMemberOf: return grids_[2];
    default: return nullptr;
    }
}

QWidget* TfrmComposites::RightPanel() const { return pnRight_; }

// Makes the property panel and takes over its frame. The picture table follows the order of the
// panel's actions: if the count is raised without new entries, the language fills the rest with 0,
// which is a real picture number, so the mistake would show only as wrong icons.
void TfrmComposites::MakePropertiesFrame() {
    // The pictures of the property actions, by position, as the main window's property panel has them.
    static const int images[kCompositesPropertyActions] = {20, 37, 5, 3, 0, 14, 16, 34, 1, 101, 40, 76, 17};
    TPropertiesPanel panel = MakePropertiesPanel(*this, kCompositesWindowSection, kCompositesPropertyActions, images,
                                                 space_, *propertiesBar_, *properties_, logic_->Properties(),
                                                 [this](const QString& reference) { return logic_->ShowLocation(reference); });
    propertyActions_ = panel.Actions;
    propertyFilters_ = panel.Filters;
    propertiesFrame_ = std::move(panel.Frame);
    // The panel may come without a frame. The other methods test the pointer for this reason too,
    // and the window then works without property editing.
    if (!propertiesFrame_) return;
    // A new frame hasn't heard any earlier change, so it gets the edit mode and the shown object
    // once by hand. Later ShownChanged keeps it up to date with the same two calls.
    propertiesFrame_->SetAllowEdit(logic_->IsEditMode());
    propertiesFrame_->SetPropHavingObject(logic_->ShownObject());
}

// Runs when the logic reports another shown object. The object may be null, and it is passed on as
// it is, so the frame and the description also learn that nothing is shown. The edit mode is set
// first, so the frame receives the object under the right mode.
void TfrmComposites::ShownChanged() {
    om::Object* shown = logic_->ShownObject();
    if (propertiesFrame_) {
        propertiesFrame_->SetAllowEdit(logic_->IsEditMode());
        propertiesFrame_->SetPropHavingObject(shown);
    }
    description_->Logic().SetOwnerObject(shown);
}

void TfrmComposites::StateChanged() {
    if (!path_) return;
    path_->setText(logic_->PathText());
    editState_->setText(logic_->EditStateText());
    // Cells are chosen one at a time in edit mode, whole rows otherwise.
    for (QTableView* grid : grids_)
        if (grid) grid->setSelectionBehavior(logic_->IsEditMode() ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

// Turns the focused widget into a part number for the logic. A null widget (the application lost
// the focus) or one in another window changes nothing, so the last part stays in force while a
// dialog is open. A widget outside the known panes, such as a tool bar, gives cpNone.
void TfrmComposites::FocusChanged(QWidget* now) {
    if (!now || now->window() != this) return;
    int part = cpNone;
    // The grids lie inside pages_, so they are tested before it. The last test catches the tab bar
    // and anything inside a grid, such as a cell editor, and adds the page index to cpSostav: page
    // 2 gives cpSostav + 2, which has to equal cpMemberOf. The three constants must therefore stay
    // consecutive and in page order.
    if (now == tree_ || tree_->isAncestorOf(now)) part = cpTree;
    else if (now == pcProperties_ || pcProperties_->isAncestorOf(now)) part = cpProperties;
    else if (now == grids_[0]) part = cpSostav;
    else if (now == grids_[1]) part = cpRecept;
    else if (now == grids_[2]) part = cpMemberOf;
    else if (now == pages_ || pages_->isAncestorOf(now)) part = cpSostav + pages_->currentIndex();
    if (propertiesFrame_) propertiesFrame_->SetActive(part == cpProperties);
    logic_->SetFocusPart(part);
}

void TfrmComposites::LoadSettings(TCustomRegistry& registry) {
    LoadCheckedSettings(registry, viewToggles_, true);
    LoadRightPanelSizes(registry, body_, pnRight_);
    QAction* compositesOnly = logic_->Action(QStringLiteral("ActionCompositesOnly"));
    // The key is built from the action's object name and ".Checked", and has to match what
    // SaveCheckedSettings writes for the same action. The value goes through the logic rather than
    // straight to the action; without a stored value the filter is off.
    logic_->SetCompositesOnly(registry.ReadBool(compositesOnly->objectName() + QStringLiteral(".Checked"), false));
}

void TfrmComposites::SaveSettings(TCustomRegistry& registry) {
    // The placement's key is open: the settings go beside it.
    SaveCheckedSettings(registry, viewToggles_);
    SaveRightPanelSizes(registry, body_, pnRight_);
    // This switch isn't in viewToggles_, as it filters the tree and hides no panel, so it is saved
    // by a call of its own.
    SaveCheckedSettings(registry, {logic_->Action(QStringLiteral("ActionCompositesOnly"))});
}

// When detaching, the frame lets go of its object before the logic is told, so it doesn't hold an
// object the logic is about to leave.
void TfrmComposites::SetAttached(bool attached) {
    if (!attached && propertiesFrame_) propertiesFrame_->SetPropHavingObject(nullptr);
    logic_->SetAttached(attached);
}

void TfrmComposites::DoShow() {
    TManagedForm::DoShow();
    // The signal covers the whole application, so it is followed only between showing and closing.
    // The connection is kept in focus_ because DoClose and the destructor have to end it.
    focus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
    // Show and enable the edit mode and the applicability toggle.
    for (const char* name : {"ActionEditMode", "ActionAbility"}) {
        QAction* action = logic_->Action(QString::fromLatin1(name));
        action->setVisible(true);
        action->setEnabled(true);
    }
    // The window follows the caller's edit mode before FormShow, so the logic starts its work in
    // the mode that applies.
    logic_->FollowCallerEditMode(true);
    logic_->FormShow();
}

// Undoes DoShow, with the base class last. The focus is dropped first, because closing moves it
// and the logic would get a new part while it is shutting down.
void TfrmComposites::DoClose() {
    QObject::disconnect(focus_);
    logic_->FollowCallerEditMode(false);
    logic_->FormClose();
    TManagedForm::DoClose();
}

// ---- TfrmComponentEditor ----

TfrmComponentEditor::TfrmComponentEditor(TCatalogSpace& space, bool editMode, TCompositePart* part,
                                         TMeasurementUnit* lastUnit, QWidget* parent)
    : QDialog(parent), logic_(space, editMode, part, lastUnit) {
    SetUpModuleWindow(this, "frmComponentEditor", logic_.Caption(), {380, 320}, {440, 380}, kComponentEditorHelp);
    // This replaces the whole set of flags: there are no minimize and maximize buttons. Qt hides a
    // visible window when its flags change, so this belongs before the dialog is shown.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    auto* names = new QFormLayout;
    // A material's name with the ellipsis of its information view.
    auto nameRow = [this, names](const QString& caption, const char* name, const QString& text, auto inform) {
        auto* row = new QHBoxLayout;
        auto* label = new QLineEdit(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setReadOnly(true);
        row->addWidget(label, 1);
        auto* more = new QToolButton(this);
        more->setText(QStringLiteral("..."));
        connect(more, &QToolButton::clicked, this, inform);
        row->addWidget(more);
        names->addRow(caption, row);
    };
    // Both names are read once, here. Show doesn't refresh them, so they are expected to stay the
    // same while the dialog is open.
    nameRow(Tr(QStringLiteral("Композиционный материал"), kComponentWindowSection), "cxBoldLabel1", logic_.OwnerText(),
            [this] { logic_.InformOwner(); });
    nameRow(Tr(QStringLiteral("Компонент"), kComponentWindowSection), "cxBoldLabel2", logic_.ComponentText(),
            [this] { logic_.InformComponent(); });
    root->addLayout(names);

    unknown_ = new QCheckBox(Tr(QStringLiteral("Нет данных"), kComponentWindowSection), this);
    unknown_->setObjectName(QStringLiteral("cbUnknown"));
    root->addWidget(unknown_);

    // The position in the list is the number given to the logic: 0 for a simple value, 1 for a
    // range. Changing the order of the items would change the meaning of a choice.
    valueTypes_ = MakeChoice(Tr(QStringLiteral("Тип значения"), kComponentWindowSection), "rgValueType",
                             {Tr(QStringLiteral("Пр&остое"), kComponentWindowSection),
                              Tr(QStringLiteral("&Диапазон"), kComponentWindowSection)});
    root->addWidget(valueTypes_.Box);

    auto* values = new QFormLayout;
    // The caption is left empty because Show takes it from MinLabel each time; it can change with
    // the state of the logic.
    min_ = MakeBound({}, "edVMin");
    values->addRow(min_.Caption, min_.Edit);
    max_ = MakeBound(Tr(QStringLiteral("Макс.значение"), kComponentWindowSection), "edVMax");
    values->addRow(max_.Caption, max_.Edit);
    unit_ = new QLineEdit(this);
    unit_->setObjectName(QStringLiteral("edMUnit"));
    unit_->setReadOnly(true);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(unit_, 1);
    chooseUnit_ = new QToolButton(this);
    chooseUnit_->setObjectName(QStringLiteral("btMUnit"));
    chooseUnit_->setText(QStringLiteral("..."));
    chooseUnit_->setToolTip(Tr(QStringLiteral("Единица измерения"), kComponentWindowSection));
    unitRow->addWidget(chooseUnit_);
    values->addRow(Tr(QStringLiteral("Ед.измерения"), kComponentWindowSection), unitRow);
    root->addLayout(values);

    // Here too the position is the number: 0 by mass, 1 by volume, 2 without context. A basis
    // outside these numbers leaves all three unchecked.
    bases_ = MakeChoice(Tr(QStringLiteral("Соотношение"), kComponentWindowSection), "rgContextType",
                        {Tr(QStringLiteral("По массе"), kComponentWindowSection),
                         Tr(QStringLiteral("По объему"), kComponentWindowSection),
                         Tr(QStringLiteral("Без контекста"), kComponentWindowSection)});
    root->addWidget(bases_.Box);
    root->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("btOK"));
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_->setObjectName(QStringLiteral("btCancel"));
    UpdateOkCancelButtons(editMode, ok_, cancel_, Tr(QStringLiteral("&Закрыть"), kComponentWindowSection));
    // Outside edit mode there is no OK button, so the dialog can only be closed and the logic's
    // Accept isn't reached.
    ok_->setVisible(editMode);
    root->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!logic_.OkEnabled()) return;
        // The logic finishes before the dialog closes, so its work is done when
        // ExecuteComponentEditor goes on and reads the part's unit.
        logic_.Accept();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked, idClicked and textEdited are sent for actions of the user, not for setChecked or
    // setText. Show can therefore fill the widgets without calling the logic again; with toggled
    // or textChanged each refresh would come back as an edit.
    connect(unknown_, &QCheckBox::clicked, this, [this](bool checked) { logic_.SetUnknown(checked); });
    connect(valueTypes_.Buttons, &QButtonGroup::idClicked, this, [this](int type) { logic_.SetValueType(type); });
    connect(bases_.Buttons, &QButtonGroup::idClicked, this, [this](int basis) { logic_.SetBasis(basis); });
    connect(min_.Edit, &QLineEdit::textEdited, this, [this](const QString& text) { logic_.SetMinText(text); });
    connect(max_.Edit, &QLineEdit::textEdited, this, [this](const QString& text) { logic_.SetMaxText(text); });
    connect(chooseUnit_, &QToolButton::clicked, this, [this] { logic_.ChooseUnit(); });
    logic_.OnChanged = [this] { Show(); };
    Show();
}

// Makes a titled row of radio buttons whose ids are their positions in items. The dialog owns the
// box and the group, and the returned struct only points to them.
TfrmComponentEditor::TRadioChoice TfrmComponentEditor::MakeChoice(const QString& caption, const char* name,
                                                                  const QStringList& items) {
    auto* box = new QGroupBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(box);
    TRadioChoice made{box, new QButtonGroup(this)};
    for (int id = 0; id < items.size(); ++id) {
        auto* button = new QRadioButton(items[id], box);
        made.Buttons->addButton(button, id);
        row->addWidget(button);
    }
    return made;
}

TfrmComponentEditor::TBoundEdit TfrmComponentEditor::MakeBound(const QString& caption, const char* name) {
    // Digits, a decimal part after "." or ",", an exponent.
    static const QRegularExpression mask(QStringLiteral("[0-9]+([.|,][0-9]+)?(((E[+|-]?[0-9]+)?)?)"));
    TBoundEdit made{new QLabel(caption, this), new QLineEdit(this)};
    made.Edit->setObjectName(QString::fromLatin1(name));
    // The whole text has to match: "12,5" and "1E-3" pass, while "-5" and ".5" are refused at the
    // first character, so a bound can't be negative. An unfinished "12," may stand while the user
    // types.
    made.Edit->setValidator(new QRegularExpressionValidator(mask, made.Edit));
    return made;
}

// Copies the complete state of the logic into the widgets, after each change and once at the
// start. It has to be safe to run while the user is typing, since a typed character leads back
// here through OnChanged.
void TfrmComponentEditor::Show() {
    const bool edit = logic_.ControlsEnabled();
    const bool values = logic_.ValuesEnabled();
    unknown_->setChecked(logic_.Unknown());
    unknown_->setEnabled(edit);
    if (QAbstractButton* type = valueTypes_.Buttons->button(logic_.ValueType())) type->setChecked(true);
    valueTypes_.Box->setEnabled(values);
    if (QAbstractButton* basis = bases_.Buttons->button(logic_.Basis())) {
        basis->setChecked(true);
    } else {
        // No basis recorded: none of the items is checked.
        bases_.Buttons->setExclusive(false);
        // An exclusive group doesn't let its checked button be unchecked, so the rule is lifted
        // for the loop and put back after it.
        for (QAbstractButton* button : bases_.Buttons->buttons()) button->setChecked(false);
        bases_.Buttons->setExclusive(true);
    }
    bases_.Box->setEnabled(edit);
    min_.Caption->setText(logic_.MinLabel());
    // Only a different text is written. setText moves the cursor to the end, so writing the same
    // text back after each key would make it impossible to type in the middle of a number.
    if (min_.Edit->text() != logic_.MinText()) min_.Edit->setText(logic_.MinText());
    if (max_.Edit->text() != logic_.MaxText()) max_.Edit->setText(logic_.MaxText());
    min_.Edit->setReadOnly(!values);
    max_.Edit->setReadOnly(!values);
    min_.Edit->setEnabled(values);
    max_.Edit->setEnabled(values);
    max_.Caption->setVisible(logic_.MaxVisible());
    max_.Edit->setVisible(logic_.MaxVisible());
    unit_->setText(logic_.UnitText());
    unit_->setEnabled(values);
    chooseUnit_->setEnabled(values);
    ok_->setEnabled(logic_.OkEnabled());
}

void TfrmComponentEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus goes to the value if the logic wants it, otherwise to the first control that can
    // be edited. In view mode OK is hidden, so the closing button gets it.
    if (logic_.FocusValue()) min_.Edit->setFocus();
    else if (logic_.IsEditMode()) unknown_->setFocus();
    else cancel_->setFocus();
}

// ---- entry points ----

TfrmComposites* GetCompositesForm(TCatalogSpace& space) { return SingleWindowFor<TfrmComposites>(space); }

TfrmComposites* ShowComposites(TCatalogSpace& space, om::Object* object, std::function<bool(const QString&)> showInCatalog) {
    TfrmComposites* window = GetCompositesForm(space);
    // Prepare comes before the window is shown, because showing runs DoShow and the logic's
    // FormShow. The callback is handed over on each call, so a window used again doesn't keep the
    // one of an earlier caller.
    window->Logic().Prepare(std::move(showInCatalog));
    return ShowModuleWindowAt(window, object);
}

// Edits one part in a modal dialog and returns a unit, not a sign of success. Without a part no
// dialog opens and the caller gets its own lastUnit back.
TMeasurementUnit* ExecuteComponentEditor(TCatalogSpace& space, bool editMode, TCompositePart* part,
                                         TMeasurementUnit* lastUnit) {
    if (!part) return lastUnit;
    TfrmComponentEditor dialog(space, editMode, part, lastUnit);
    // The dialog runs inside the space's edit, which learns from the returned bool whether OK was
    // pressed.
    space.RunModalEdit(dialog.windowTitle(), [&] { return ExecModal(dialog) == QDialog::Accepted; });
    // The unit is read from the part after the edit has ended, for Cancel as well as for OK. The
    // part may have been deleted in the meantime; its unit isn't asked for then, and the result is
    // null.
    return part->isDeleted() ? nullptr : part->measurementUnit();
}

}  // namespace materials
