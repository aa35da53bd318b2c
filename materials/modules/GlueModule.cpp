/*
 * Builds the glue module window and its three dialogs, and wires their Qt views to logic objects
 * that hold the data and the actions. User input goes to the logic as selection, focus and click
 * calls. Answers come back through callbacks such as OnSelectNode and OnStateChanged, and through
 * model resets that the views follow. The clipboard dialog shares the main window's logic, while
 * the source and search dialogs each own one. Order matters in the constructors: a view gets its
 * model before its selection model is connected. Destructors detach views from the logic's models
 * before the logic goes.
 */
#include "materials/modules/GlueModule.h"

#include "materials/controls/SearchBox.h"
#include "materials/foundation/Localizer.h"
#include "materials/forms/CommonUtils.h"
#include "materials/modules/ModuleTools.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

// The section names go to Tr with each caption, so the same Russian text can be looked up
// separately for each window.
const QString kGlueWindowSection = QStringLiteral("TfrmMainGlue");
const QString kGlueClipSection = QStringLiteral("TfrmClipBoardGlue");
const QString kGlueMembersSection = QStringLiteral("TfrmGlueMembers");
constexpr int kGlueHelp = 810;
// Marks the path label of the active tree; ShowState() sets it on one side and clears it on the
// other.
const QString kGlueActiveBar = QStringLiteral("background-color: #A6CAF0;");

// Qt gives selected rows in no promised order, so they are sorted: picking row 5 and then row 2
// yields {2, 5}. A row counts only when all its columns are selected, and no selection gives an
// empty vector.
std::vector<int> selectedRowsOf(QTableView* grid) {
    std::vector<int> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// ---- TfrmMainGlue ----

TfrmMainGlue::TfrmMainGlue(TCatalogSpace& space, QWidget* parent)
    : TManagedForm(parent), logic_(std::make_unique<TGlueLogic>(space)) {
    SetUpModuleWindow(this, "frmMainGlue", Tr(QStringLiteral("Склеиваемые материалы"), kGlueWindowSection), {640, 440},
                      {1000, 700}, kGlueHelp);
    TGlueLogic& l = *logic_;
    // Looks an action up by its name at run time, so a misspelled name is not caught by the
    // compiler. The same action goes into menus, tool bar and panes, which therefore show one
    // common enabled and checked state.
    auto a = [&l](const char* name) { return l.Action(QString::fromLatin1(name)); };

    // View toggles of the window itself.
    auto toggle = [this](const char* name, const QString& caption) {
        QAction* action = MakeModuleAction(this, name, caption, kGlueWindowSection, {}, true);
        // Checked before anything is connected to toggled, so this sets only the starting mark. It
        // agrees with the bars and labels, which are visible by default.
        action->setChecked(true);
        return action;
    };
    QAction* showSearch = toggle("ActionShowFastSearch", QStringLiteral("Панель быстрого поиска"));
    QAction* showBar = toggle("ActionShowToolBar", QStringLiteral("Панель инструментов"));
    QAction* showStatus = toggle("ActionShowStatusBar", QStringLiteral("Строка состояния"));
    QAction* showPath = toggle("ActionShowPath", QStringLiteral("Строки выбранных объектов"));
    viewToggles_ = {showSearch, showBar, showStatus, showPath};

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* menuBar = new QMenuBar(this);
    menuBar->addMenu(Tr(QStringLiteral("&Файл"), kGlueWindowSection))->addAction(a("ActionExit"));
    QMenu* glueMenu = menuBar->addMenu(Tr(QStringLiteral("&Клей"), kGlueWindowSection));
    glueMenu->addActions({a("ActionAddGlue"), a("ActionDeleteGlue"), MakeSeparator(this), a("ActionGlueSource"),
                          a("ActionGlueInform"), a("ActionGlueShowInCatalog"), a("ActionSearchGlue")});
    QMenu* propMenu = menuBar->addMenu(Tr(QStringLiteral("&Свойства"), kGlueWindowSection));
    propMenu->addActions({a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), MakeSeparator(this), a("ActionCopy"),
                          a("ActionPaste"), a("ActionClipboard"), a("ActionClearClipboard")});
    QMenu* viewMenu = menuBar->addMenu(Tr(QStringLiteral("&Вид"), kGlueWindowSection));
    viewMenu->addActions({a("ActionInform"), a("ActionShowInCatalog"), a("ActionSearchTree"), a("ActionCollapse"),
                          MakeSeparator(this),
                          a("ActionAbility"), a("ActionAbilityOnly"), a("ActionShowInherited"), a("ActionShowDenied"),
                          MakeSeparator(this), showBar, showStatus, showPath, showSearch});
    menuBar->addMenu(Tr(QStringLiteral("С&ервис"), kGlueWindowSection))->addAction(a("ActionEditMode"));
    root->setMenuBar(menuBar);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barMain"));
    // The tool bar keeps the commands used most; the rest are in the menus and the pop-ups.
    bar->addActions({a("ActionExit"), a("ActionEditMode"), MakeSeparator(this), a("ActionInform"),
                     a("ActionShowInCatalog"), MakeSeparator(this), a("ActionAddGlue"), a("ActionDeleteGlue"),
                     a("ActionGlueSource"), MakeSeparator(this), a("ActionShowInherited"), a("ActionShowDenied")});
    root->addWidget(bar);
    // The fast search runs in the active tree.
    const TModuleSearchBar search = MakeModuleSearchBar(
        this, [this]() -> QWidget* { return trees_[std::max(logic_->ActiveTree(), 0)]; },
        [this](TlxSearchBoxController& controller, TlxButtonType button) { logic_->FastFind(controller, button); });
    // The lambda above looks into trees_ at call time, because the trees are only created further
    // down. ActiveTree() can be negative when no tree is active, and std::max then picks the first
    // one: -1 gives 0, while 1 stays 1.
    searchBar_ = search.Bar;
    searchBox_ = search.Box;
    root->addWidget(searchBar_);

    auto* vertical = new QSplitter(Qt::Vertical, this);
    // A QSplitter takes in widgets created with it as parent, in creation order, so no addWidget
    // call is needed. The trees therefore become pane 0 of the vertical splitter and the lower
    // half pane 1; the stretch factors below depend on that order.
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    const QString captions[2] = {Tr(QStringLiteral("Первый склеиваемый материал"), kGlueWindowSection),
                                 Tr(QStringLiteral("Второй склеиваемый материал"), kGlueWindowSection)};
    // The side number, 0 or 1, ties together a caption, a path label, a tree view and the logic's
    // tree model. The lambdas capture it by value, so each connection keeps its own side after the
    // loop ends.
    for (int side = 0; side < 2; ++side) {
        auto* panel = new QWidget(horizontal);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new QLabel(captions[side], panel));
        paths_[side] = new QLabel(panel);
        paths_[side]->setFrameShape(QFrame::StyledPanel);
        column->addWidget(paths_[side]);
        trees_[side] = MakeGroupTreeView(panel);
        trees_[side]->setObjectName(side == 0 ? QStringLiteral("btvLeft") : QStringLiteral("btvRight"));
        // Must come before both connections below. setModel creates a new selection model, so an
        // earlier connection would hang on the old one. It also connects the view to the model's
        // reset first, and Qt runs slots in connection order, so TreeReset() finds the view
        // already reset.
        trees_[side]->setModel(&l.Tree(side));
        trees_[side]->addActions({a("ActionInform"), a("ActionShowInCatalog"), a("ActionSearchTree"), a("ActionCollapse")});
        // Focus changes on this tree reach eventFilter(), which makes its side the active one.
        trees_[side]->installEventFilter(this);
        column->addWidget(trees_[side], 1);
        connect(trees_[side]->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, side](const QModelIndex& node) { logic_->SetNode(side, node); });
        // Told after the view has taken in the new tree.
        connect(&l.Tree(side), &QAbstractItemModel::modelReset, this, [this, side] { logic_->TreeReset(side); });
    }
    auto* lower = new QSplitter(Qt::Horizontal, vertical);
    auto* gluePanel = new QWidget(lower);
    auto* glueColumn = new QVBoxLayout(gluePanel);
    glueColumn->setContentsMargins(0, 0, 0, 0);
    glueColumn->addWidget(new QLabel(Tr(QStringLiteral("Клеи"), kGlueWindowSection), gluePanel));
    glues_ = MakeRowGrid(gluePanel, "tvGlues", false);
    glues_->setModel(&l.Glues());
    for (int column = 0; column < 3; ++column) glues_->setColumnWidth(column, 24);
    glues_->addActions({a("ActionAddGlue"), a("ActionDeleteGlue"), MakeSeparator(this), a("ActionGlueSource"),
                        a("ActionGlueInform"), a("ActionGlueShowInCatalog"), a("ActionSearchGlue")});
    glues_->installEventFilter(this);
    glueColumn->addWidget(glues_, 1);
    auto* propPanel = new QWidget(lower);
    auto* propColumn = new QVBoxLayout(propPanel);
    propColumn->setContentsMargins(0, 0, 0, 0);
    propColumn->addWidget(new QLabel(Tr(QStringLiteral("Свойства клеевого соединения"), kGlueWindowSection), propPanel));
    properties_ = MakeRowGrid(propPanel, "tvProperties", true);
    properties_->setModel(&l.Properties());
    properties_->setColumnWidth(0, 200);
    properties_->addActions({a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), MakeSeparator(this), a("ActionCopy"),
                             a("ActionPaste"), a("ActionClipboard"), a("ActionClearClipboard")});
    properties_->installEventFilter(this);
    propColumn->addWidget(properties_, 1);
    // Pane 0 is the glue list and pane 1 the property list, again by creation order. On resizing,
    // the property list is favoured 3 to 2 here, and the trees 3 to 2 over the lower half.
    lower->setStretchFactor(0, 2);
    lower->setStretchFactor(1, 3);
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 2);
    root->addWidget(vertical, 1);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(2, 0, 2, 0);
    statusRow->addWidget(new QLabel(Tr(QStringLiteral("Режим"), kGlueWindowSection), status));
    editState_ = new QLabel(status);
    TriggerOnClick(editState_, logic_->Action(QStringLiteral("ActionEditMode")));
    statusRow->addWidget(editState_);
    statusRow->addStretch(1);
    root->addWidget(status);
    connect(showSearch, &QAction::toggled, searchBar_, &QWidget::setVisible);
    connect(showBar, &QAction::toggled, bar, &QWidget::setVisible);
    connect(showStatus, &QAction::toggled, status, &QWidget::setVisible);
    connect(showPath, &QAction::toggled, this, [this](bool on) {
        for (QLabel* path : paths_) path->setVisible(on);
    });
    // Puts the logic's actions on the window, so their shortcuts work wherever the focus is inside
    // it. This has to precede paneKeys, which takes some of them off again; run later, it would
    // put them back.
    addActions(l.Actions());
    // Ins, Del and the other row keys act on the pane that has the focus: the glue list and the property list
    // share them, so each pane holds its own and the window holds neither.
    const auto paneKeys = [this](QWidget* pane, std::initializer_list<QAction*> actions) {
        for (QAction* action : actions) {
            // With this context a key works when the focus is in a widget holding the action or in
            // one of its children. Under Qt's default window context, two enabled actions with the
            // same key would be ambiguous and neither would be triggered.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            removeAction(action);
            pane->addAction(action);
        }
    };
    paneKeys(glues_, {a("ActionAddGlue"), a("ActionDeleteGlue"), a("ActionGlueSource")});
    paneKeys(properties_, {a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), a("ActionCopy"), a("ActionPaste")});

    // An invalid index, meaning no current row, is passed on as -1.
    connect(glues_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { logic_->SetFocusedGlue(index.isValid() ? index.row() : -1); });
    connect(glues_, &QTableView::doubleClicked, this, [this] { logic_->ShowSource(); });
    // The whole selection is read again on every change instead of applying the signal's
    // differences, so the logic gets the complete sorted list, empty when nothing is selected.
    connect(properties_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { logic_->SetSelectedProperties(selectedRowsOf(properties_)); });
    connect(properties_, &QTableView::doubleClicked, this, [this] { logic_->EditProperty(); });

    // Created once and reused for every opening, so its selection can last from one opening to the
    // next. It holds a reference to the logic and must not be used after logic_ is destroyed.
    clipboard_ = new TfrmClipBoardGlue(l, this);
    l.OnSelectNode = [this](int side, const QModelIndex& node) {
        // Ancestors are expanded from the nearest parent up to the root, so the node is visible
        // before the view scrolls to it. Setting the current index fires currentChanged, which
        // reports the node back to the logic through SetNode().
        for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) trees_[side]->expand(up);
        trees_[side]->setCurrentIndex(node);
        trees_[side]->scrollTo(node);
    };
    l.OnCollapse = [this](int side) {
        // A negative side means there is no tree to collapse, and it must not be used as an index
        // into trees_.
        if (side >= 0) trees_[side]->collapseAll();
    };
    l.OnFocusTree = [this](int side) { trees_[side]->setFocus(); };
    l.OnFocusGlue = [this](int row) {
        // The row comes from the logic itself, so the selection model is silenced while it is
        // applied. Otherwise selectRow would fire currentChanged and call SetFocusedGlue() from
        // inside the logic's own call.
        const QSignalBlocker quiet(glues_->selectionModel());
        if (row < 0) glues_->clearSelection();
        else glues_->selectRow(row);
    };
    l.OnFocusProperty = [this](int row) {
        // Signals are not blocked here, unlike for the glue list: the logic hears of the new
        // selection through SetSelectedProperties(). With row -1 the selection just ends up empty.
        properties_->clearSelection();
        if (row >= 0) properties_->selectRow(row);
    };
    l.OnStateChanged = [this] { ShowState(); };
    l.OnShowClipboard = [this] { ExecModal(*clipboard_); };
    l.OnClose = [this] { close(); };
    l.ShowGlueSource = [this](TAssemblyMember* glue, bool editable, bool canLocate) {
        TfrmGlueMembers dialog(logic_->Space(), glue, editable, canLocate, logic_->ShowInCatalogCallback(), this);
        // When the logic reports that something was located, the dialog is rejected and the module
        // window closes too, so the lambda's result is false. Capturing the local dialog by
        // reference works because the callback is stored in that dialog's own logic and ends with
        // it.
        dialog.Logic().OnLocated = [&dialog, this] {
            dialog.reject();
            close();
        };
        return ExecModal(dialog) == QDialog::Accepted;
    };
    l.ShowSearch = [this](om::Object* glue) {
        TfrmSearchAssembly search(*logic_, glue, this);
        ExecModal(search);
    };
    // First fill of the labels and of the clipboard's buttons; it needs the status label, the path
    // labels and the clipboard dialog to exist.
    ShowState();
}

// Members are destroyed before the base class deletes the child widgets, so the views would
// outlive the models inside logic_. Detaching them here, while the logic is still alive, keeps
// them from touching models that are going away. The clipboard grid is included because it shows a
// model of the same logic.
TfrmMainGlue::~TfrmMainGlue() {
    for (QTreeView* tree : trees_) tree->setModel(nullptr);
    glues_->setModel(nullptr);
    properties_->setModel(nullptr);
    if (clipboard_) clipboard_->Grid()->setModel(nullptr);
}

// A mark changed by loading fires toggled, and the constructor's connections then show or hide the
// matching part, so no separate visibility step follows.
void TfrmMainGlue::LoadSettings(TCustomRegistry& registry) { LoadCheckedSettings(registry, viewToggles_, true); }

void TfrmMainGlue::SaveSettings(TCustomRegistry& registry) { SaveCheckedSettings(registry, viewToggles_); }

// Redraws everything that depends on the logic's state and does nothing until the status label
// exists. With ActiveTree() at 1 the second path label gets the active colour and the first an
// empty style sheet; with a negative value both stay plain.
void TfrmMainGlue::ShowState() {
    if (!editState_) return;
    editState_->setText(logic_->EditStateText());
    for (int side = 0; side < 2; ++side) {
        paths_[side]->setText(logic_->PathText(side));
        paths_[side]->setStyleSheet(logic_->ActiveTree() == side ? kGlueActiveBar : QString());
    }
    // Paste in the clipboard depends on the edit mode and the focused glue, which change outside
    // that dialog, so its buttons are refreshed from here.
    if (clipboard_) clipboard_->UpdateActionStates();
}

// Watches focus only and hands each event on to the base class, so the views still handle it
// themselves. A tree reports its side; the glue list reports 1 and the property list 2.
bool TfrmMainGlue::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (int side = 0; side < 2; ++side)
            if (watched == trees_[side]) logic_->SetActiveTree(side);
        if (watched == glues_) logic_->SetGridFocus(1);
        if (watched == properties_) logic_->SetGridFocus(2);
    }
    return TManagedForm::eventFilter(watched, event);
}

void TfrmMainGlue::DoShow() {
    TManagedForm::DoShow();
    logic_->FormShow();
    trees_[0]->setFocus();
    // Set explicitly as well, because setFocus() sends no FocusIn when the tree already has the
    // focus, and eventFilter() would then leave the other side active.
    logic_->SetActiveTree(0);
}

void TfrmMainGlue::DoClose() {
    // The logic is told first, before the base class carries out its part of closing.
    logic_->FormClose();
    TManagedForm::DoClose();
}

// ---- TfrmClipBoardGlue ----

TfrmClipBoardGlue::TfrmClipBoardGlue(TGlueLogic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
    SetUpModuleWindow(this, "frmClipBoardGlue", Tr(QStringLiteral("Буфер обмена"), kGlueClipSection), {420, 240},
                      {640, 360}, kGlueHelp);
    // Set while the dialog is still hidden, since changing window flags hides a visible window.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    remove_ = MakeModuleAction(this, "ActionDelete", QStringLiteral("Удалить свойство"), kGlueClipSection);
    paste_ = MakeModuleAction(this, "ActionPaste", QStringLiteral("Вставить свойства"), kGlueClipSection);
    clear_ = MakeModuleAction(this, "ActionClear", QStringLiteral("Очистить буфер обмена"), kGlueClipSection);
    QAction* exit = MakeModuleAction(this, "ActionExit", QStringLiteral("Выход"), kGlueClipSection, QStringLiteral("Esc"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->addActions({exit, MakeSeparator(this), remove_, paste_, clear_});
    root->addWidget(bar);
    grid_ = MakeRowGrid(this, "tvProperties", true);
    // The model belongs to the shared logic, so properties copied in another window of this module
    // appear here without any transfer.
    grid_->setModel(&logic.ClipboardValues());
    grid_->setColumnWidth(0, 220);
    grid_->addActions({remove_, paste_, clear_});
    root->addWidget(grid_, 1);
    addActions({remove_, paste_, clear_, exit});
    // The rows are read when the action is triggered, so the logic gets the selection of that
    // moment.
    connect(remove_, &QAction::triggered, this, [this] { logic_.RemoveFromClipboard(SelectedRows()); });
    connect(paste_, &QAction::triggered, this, [this] { logic_.PasteRows(SelectedRows()); });
    connect(clear_, &QAction::triggered, this, [this] { logic_.ClearClipboard(); });
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActionStates(); });
    // A model reset empties the selection without emitting selectionChanged, so the buttons need
    // this second trigger. The grid was connected to the model earlier, by setModel, so its
    // selection is already cleared when this runs.
    connect(&logic.ClipboardValues(), &QAbstractItemModel::modelReset, this, [this] { UpdateActionStates(); });
    UpdateActionStates();
}

std::vector<int> TfrmClipBoardGlue::SelectedRows() const { return selectedRowsOf(grid_); }

// Removing needs selected rows, clearing needs just some content, and pasting also needs edit mode
// and a focused glue. With three rows and none selected, only clear is enabled.
void TfrmClipBoardGlue::UpdateActionStates() {
    const bool any = logic_.ClipboardValues().rowCount() > 0;
    remove_->setEnabled(any && grid_->selectionModel()->hasSelection());
    clear_->setEnabled(any);
    paste_->setEnabled(logic_.IsEditMode() && logic_.FocusedGlue() && grid_->selectionModel()->hasSelection());
}

void TfrmClipBoardGlue::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With nothing selected, all rows are selected, so a paste takes the whole clipboard by
    // default. A selection left from an earlier opening is kept.
    if (!grid_->selectionModel()->hasSelection()) grid_->selectAll();
    // Still needed after selectAll, which emits nothing when the clipboard is empty or the step
    // was skipped.
    UpdateActionStates();
}

// ---- TfrmGlueMembers ----

TfrmGlueMembers::TfrmGlueMembers(TCatalogSpace& space, TAssemblyMember* glue, bool editable, bool canLocate,
                                 std::function<bool(const QString&)> showInCatalog, QWidget* parent)
    : QDialog(parent), logic_(space, glue, editable, canLocate, std::move(showInCatalog)) {
    SetUpModuleWindow(this, "frmGlueMembers", Tr(QStringLiteral("Информация об источнике назначения"), kGlueMembersSection),
                      {380, 300}, {480, 380}, kGlueHelp);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->addActions({logic_.ActionInform(), logic_.ActionShowInCatalog()});
    root->addWidget(bar);
    auto* glueRow = new QHBoxLayout;
    glueRow->addWidget(new QLabel(Tr(QStringLiteral("Клей"), kGlueMembersSection), this));
    auto* glueName = new QLabel(logic_.GlueText(), this);
    glueName->setObjectName(QStringLiteral("lbGlue"));
    glueName->setFrameShape(QFrame::StyledPanel);
    glueRow->addWidget(glueName, 1);
    root->addLayout(glueRow);
    root->addWidget(new QLabel(Tr(QStringLiteral("Склеиваемые материалы"), kGlueMembersSection), this));
    parts_ = new QListWidget(this);
    parts_->setObjectName(QStringLiteral("tvAssembly"));
    parts_->addItems(logic_.PartTexts());
    parts_->setContextMenuPolicy(Qt::ActionsContextMenu);
    parts_->addActions({logic_.ActionInform(), logic_.ActionShowInCatalog()});
    // An empty list gets -1, Qt's value for no current row.
    parts_->setCurrentRow(logic_.Parts().empty() ? -1 : 0);
    root->addWidget(parts_, 1);
    auto* box = new QGroupBox(Tr(QStringLiteral("Область применения"), kGlueMembersSection), this);
    box->setObjectName(QStringLiteral("rgAbilityArea"));
    auto* boxColumn = new QVBoxLayout(box);
    areas_ = new QButtonGroup(this);
    const QString captions[2] = {Tr(QStringLiteral("Применяется для подгрупп и материалов"), kGlueMembersSection),
                                 Tr(QStringLiteral("Запрещается для подгрупп и материалов"), kGlueMembersSection)};
    for (int area = 0; area < 2; ++area) {
        auto* button = new QRadioButton(captions[area], box);
        // The button's id equals the area value, so idClicked can pass it to SetArea() without
        // conversion: the first button gives 0, the second 1.
        areas_->addButton(button, area);
        boxColumn->addWidget(button);
        // An area other than 0 or 1 leaves both buttons unchecked.
        button->setChecked(logic_.Area() == area);
    }
    // Disabling the box blocks both buttons but still shows which area applies.
    box->setEnabled(editable);
    root->addWidget(box);
    auto* buttons = new QDialogButtonBox(this);
    // Only an editable dialog has OK.
    if (editable) buttons->addButton(QDialogButtonBox::Ok);
    // Either caption gets the reject role, so Cancel and Close both end in reject() and the caller
    // sees no acceptance.
    buttons->addButton(editable ? Tr(QStringLiteral("Отмена"), kGlueMembersSection)
                                : Tr(QStringLiteral("Закрыть"), kGlueMembersSection),
                       QDialogButtonBox::RejectRole);
    root->addWidget(buttons);
    addActions({logic_.ActionInform(), logic_.ActionShowInCatalog()});
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // idClicked comes from user clicks and not from setChecked, so the initial state is never
    // written back. The logic learns of a choice at the click, before the dialog is accepted or
    // rejected.
    connect(areas_, &QButtonGroup::idClicked, this, [this](int area) { logic_.SetArea(area); });
    connect(parts_, &QListWidget::currentRowChanged, this, [this](int row) { logic_.SetFocusedPart(row); });
}

// ---- TfrmSearchAssembly ----

TfrmSearchAssembly::TfrmSearchAssembly(TGlueLogic& module, om::Object* glue, QWidget* parent)
    : QDialog(parent), logic_(module, glue) {
    SetUpModuleWindow(this, "frmSearchAssembly", Tr(QStringLiteral("Склеиваемые материалы"), QStringLiteral("TfrmSearchAssembly")),
                      {480, 360}, {760, 520}, kGlueHelp);
    auto a = [this](const char* name) { return logic_.Action(QString::fromLatin1(name)); };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->addActions({a("ActionExit"), MakeSeparator(this), a("ActionSelect"), a("ActionInform"), a("ActionShowInCatalog"),
                     MakeSeparator(this), a("ActionCopy"), a("ActionClipboard"), a("ActionShowProperties")});
    root->addWidget(bar);
    auto* glueRow = new QHBoxLayout;
    glueRow->addWidget(new QLabel(Tr(QStringLiteral("Клей"), QStringLiteral("TfrmSearchAssembly")), this));
    glue_ = new QLabel(this);
    glue_->setFrameShape(QFrame::StyledPanel);
    glueRow->addWidget(glue_, 1);
    root->addLayout(glueRow);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    pairs_ = new QTableView(splitter);
    pairs_->setObjectName(QStringLiteral("tvPairs"));
    // Single cells are selected instead of rows because the column matters: the row names the pair
    // and the column one of its two materials.
    pairs_->setSelectionBehavior(QAbstractItemView::SelectItems);
    pairs_->setSelectionMode(QAbstractItemView::SingleSelection);
    pairs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pairs_->verticalHeader()->hide();
    pairs_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The dialog owns this model and FillPairs() refills it in place, so the selection model
    // connected below stays the same for the dialog's lifetime.
    pairs_->setModel(new QStandardItemModel(this));
    connect(pairs_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // For an invalid index the column is -1 as well, so the logic gets -1 for both.
        logic_.SetFocused(index.isValid() ? index.row() : -1, index.column());
    });
    pairs_->setContextMenuPolicy(Qt::ActionsContextMenu);
    pairs_->addActions({a("ActionSelect"), a("ActionInform"), a("ActionShowInCatalog")});
    pairs_->installEventFilter(this);
    properties_ = MakeRowGrid(splitter, "tvProperties", true);
    properties_->setModel(&logic_.Properties());
    properties_->setColumnWidth(0, 220);
    properties_->addActions({a("ActionCopy"), a("ActionClipboard")});
    properties_->installEventFilter(this);
    root->addWidget(splitter, 1);
    addActions(logic_.Actions());
    connect(pairs_, &QTableView::doubleClicked, a("ActionSelect"), &QAction::trigger);
    connect(properties_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { logic_.SetSelectedProperties(selectedRowsOf(properties_)); });
    connect(a("ActionShowProperties"), &QAction::toggled, properties_, &QWidget::setVisible);
    logic_.OnPairsChanged = [this] { FillPairs(); };
    logic_.OnClose = [this] { reject(); };
    // The hook was set after the logic had been constructed, so the first fill is made by hand.
    FillPairs();
}

// The property grid shows a model inside logic_, which is destroyed before the child widgets. The
// pair grid needs no such step, as its model is a child of the dialog.
TfrmSearchAssembly::~TfrmSearchAssembly() { properties_->setModel(nullptr); }

// Rows are added in the order of Pairs(), one row for each pair, so a row number in the grid can
// serve as the pair's index in SetFocused().
void TfrmSearchAssembly::FillPairs() {
    glue_->setText(TextOf(logic_.Glue(), u"displayValue"));
    auto* model = static_cast<QStandardItemModel*>(pairs_->model());
    // clear() drops the header labels along with the rows, so they are set again on every fill.
    model->clear();
    model->setHorizontalHeaderLabels({Tr(QStringLiteral("Первый склеиваемый материал"), QStringLiteral("TfrmSearchAssembly")),
                                      Tr(QStringLiteral("Второй склеиваемый материал"), QStringLiteral("TfrmSearchAssembly"))});
    for (TAssembly* pair : logic_.Pairs())
        model->appendRow({new QStandardItem(TextOf(TGlueSearchLogic::PartOf(pair, 0), u"displayValue")),
                          new QStandardItem(TextOf(TGlueSearchLogic::PartOf(pair, 1), u"displayValue"))});
    // Clearing removed the current cell, so this fires currentChanged and the logic receives row
    // 0, column 0. With no pairs, no cell becomes current.
    if (model->rowCount() > 0) pairs_->setCurrentIndex(model->index(0, 0));
}

bool TfrmSearchAssembly::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed on both grids: focus on the property grid reports true, focus on the
    // pair grid false.
    if (event->type() == QEvent::FocusIn) logic_.SetPropertiesFocused(watched == properties_);
    return QDialog::eventFilter(watched, event);
}

// ---- entry points ----

TfrmMainGlue* GetGlueForm(TCatalogSpace& space) { return SingleWindowFor<TfrmMainGlue>(space); }

// Reuses the single window for the space and gives it the new callback and start object before it
// is shown, so FormShow() runs with both in place.
TfrmMainGlue* ShowGlueModule(TCatalogSpace& space, om::Object* object, std::function<bool(const QString&)> showInCatalog) {
    TfrmMainGlue* window = GetGlueForm(space);
    window->Logic().Prepare(std::move(showInCatalog));
    window->Logic().SetStartObject(object);
    // Calling show() on a visible window does not show it anew, so FormShow() is called directly
    // here; for a hidden window DoShow() makes that call.
    if (window->isVisible()) window->Logic().FormShow();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace materials
