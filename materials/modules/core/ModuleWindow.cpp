/*
 * Builds the common parts of a module window (search bar, two tree panels with path lines, status
 * bar, view toggles) and connects them with the logic it owns. What the user does in the trees and
 * the search box goes to the logic; the logic answers through the hooks set in BindTrees, and
 * ShowTreeState brings the path lines and the edit state up to date. The tree panels and the
 * status bar must exist before the window is shown or its state is refreshed, since their pointers
 * are used unchecked there. The clipboard dialog at the end is a separate view of the values a
 * property logic holds.
 */
#include "materials/modules/core/ModuleWindow.h"

#include "materials/controls/BoldBar.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonUtils.h"
#include "materials/foundation/Localizer.h"
#include "materials/modules/core/ModuleTools.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

// Gives the rows in grid order, whatever order they were selected in: selecting row 5 and then row
// 2 gives 2, 5. The grid must have its model already, since without one it has no selection model.
std::vector<int> SelectedRowsOf(QTableView* grid) {
    std::vector<int> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QAction* MakeViewToggle(QWidget* window, QList<QAction*>& toggles, const char* name, const QString& caption,
                        const QString& section) {
    QAction* action = MakeModuleAction(window, name, caption, section, {}, true);
    // Checked before anything listens, in line with the parts, which start out visible.
    action->setChecked(true);
    toggles.append(action);
    return action;
}

QWidget* MakeModeStatusBar(QWidget* window, const QString& section, QAction* editMode, QLabel*& state) {
    auto* status = new QWidget(window);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(2, 0, 2, 0);
    statusRow->addWidget(new QLabel(Tr(QStringLiteral("Режим"), section), status));
    // Handed back through the reference parameter; it has no text until the window fills in the
    // edit state.
    state = new QLabel(status);
    state->setObjectName(QStringLiteral("EditState"));
    // The window opens in the main window's mode and follows it; the status says how to change it here alone.
    state->setToolTip(Tr(QStringLiteral("Режим этого окна следует режиму главного окна; щелчок здесь или команда "
                                        "«Режим редактирования» переключает его только в этом окне"),
                         section));
    TriggerOnClick(state, editMode);
    statusRow->addWidget(state);
    statusRow->addStretch(1);
    return status;
}

// ---- TModuleWindow ----

namespace {

const QString kActiveBar = QStringLiteral("background-color: #A6CAF0;");

}  // namespace

// Takes the logic over and makes no widgets; the derived window calls the building methods in the
// order it needs.
TModuleWindow::TModuleWindow(std::unique_ptr<TModuleLogic> logic, const QString& section, QWidget* parent)
    : TManagedForm(parent), section_(section), module_(std::move(logic)) {}

QAction* TModuleWindow::MakeViewToggle(const char* name, const QString& caption) {
    // The qualified name is needed: the method hides the free function of the same name, and a
    // plain call would not reach it.
    return materials::MakeViewToggle(this, viewToggles_, name, caption, section_);
}

QVBoxLayout* TModuleWindow::MakeRoot() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    return root;
}

// Escape goes to the tree active at that moment. With no active tree (-1) the larger of -1 and 0
// picks the first one.
void TModuleWindow::AddSearchBar(QBoxLayout* root) {
    // The fast search runs in the active tree.
    const TModuleSearchBar search = MakeModuleSearchBar(
        this, [this]() -> QWidget* { return trees_[std::max(module_->ActiveTree(), 0)]; },
        [this](TlxSearchBoxController& controller, TlxButtonType button) { module_->FastFind(controller, button); });
    searchBar_ = search.Bar;
    searchBox_ = search.Box;
    root->addWidget(searchBar_);
}

TModuleWindow::TTreePanel TModuleWindow::MakeTreePanel(QWidget* parent, int side, const QString& caption,
                                                       const QString& treeName, const QList<QAction*>& actions,
                                                       bool followResets) {
    TTreePanel made;
    made.Panel = new QWidget(parent);
    auto* column = new QVBoxLayout(made.Panel);
    column->setContentsMargins(0, 0, 0, 0);
    made.Caption = new QLabel(caption, made.Panel);
    column->addWidget(made.Caption);
    // The path of the tree's element, followed through the model: a renamed group shows its new path at once.
    paths_[side] = new TdxBoldStatusBarTextPanelStyle(made.Panel);
    paths_[side]->setObjectName(side == 0 ? QStringLiteral("PathPanel0") : QStringLiteral("PathPanel1"));
    paths_[side]->BoldProperties().Expression = QStringLiteral("path");
    paths_[side]->setFrameShape(QFrame::StyledPanel);
    column->addWidget(paths_[side]);
    QTreeView* tree = trees_[side] = MakeGroupTreeView(made.Panel);
    // Replaces the name MakeGroupTreeView gave, so that the two trees of a window can be told
    // apart.
    tree->setObjectName(treeName);
    // The model comes first: the selection model used below exists only with it, and the view's
    // own reset handling is connected here, ahead of the TreeReset connection.
    ShowModel(tree, module_->Tree(side));
    tree->addActions(actions);
    // Sends the tree's focus events through eventFilter, which makes the focused tree the active
    // one.
    tree->installEventFilter(this);
    column->addWidget(tree, 1);
    // Clearing the current node is reported too, as an invalid index.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, side](const QModelIndex& node) { module_->SetNode(side, node); });
    // Told after the view has taken in the new tree.
    if (followResets)
        connect(&module_->Tree(side), &QAbstractItemModel::modelReset, this, [this, side] { module_->TreeReset(side); });
    return made;
}

QWidget* TModuleWindow::MakeStatusBar() {
    // The logic must have made "ActionEditMode" by now; Action() gives null for an unknown name.
    return MakeModeStatusBar(this, section_, module_->Action(QStringLiteral("ActionEditMode")), editState_);
}

void TModuleWindow::BindTrees() {
    module_->OnSelectNode = [this](int side, const QModelIndex& node) {
        QTreeView* tree = trees_[side];
        for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) tree->expand(up);
        // When the current node changes, this sends it back through SetNode, so a node chosen by
        // the logic takes the same path as one the user clicks.
        tree->setCurrentIndex(node);
        tree->scrollTo(node);
    };
    module_->OnCollapse = [this](int side) {
        // The side may be -1 when no tree is active; then nothing is collapsed.
        if (side >= 0) trees_[side]->collapseAll();
    };
    // Takes side 0 or 1 only. The focus event that follows sets the active tree through
    // eventFilter.
    module_->OnFocusTree = [this](int side) { trees_[side]->setFocus(); };
}

void TModuleWindow::SetAttached(bool attached) {
    // The path panels let go of the system before it goes; they follow the trees' elements again afterwards.
    if (!attached)
        for (TdxBoldStatusBarTextPanelStyle* path : paths_)
            if (path) SetPanelObject(*path, nullptr);
    // Attaching sets no path panel here; ShowTreeState gives them their elements.
    module_->SetAttached(attached);
}

void TModuleWindow::ShowTreeState() {
    editState_->setText(module_->EditStateText());
    for (int side = 0; side < 2; ++side) {
        SetPanelObject(*paths_[side], module_->Element(side));
        // The empty style takes the mark off the other tree's path. With no active tree (-1)
        // neither side matches and both are plain.
        paths_[side]->setStyleSheet(module_->ActiveTree() == side ? kActiveBar : QString());
    }
}

// Acts on later changes only and does not apply the current state, so parts are connected before
// the saved settings are loaded; otherwise a toggle loaded as off would leave its part visible.
void TModuleWindow::ShowWith(QAction* toggle, QWidget* part) { connect(toggle, &QAction::toggled, part, &QWidget::setVisible); }

TModuleWindow::TStandardToggles TModuleWindow::MakeStandardViewToggles() {
    TStandardToggles toggles;
    toggles.Search = MakeViewToggle("ActionShowFastSearch", QStringLiteral("Панель быстрого поиска"));
    toggles.Bar = MakeViewToggle("ActionShowToolBar", QStringLiteral("Панель инструментов"));
    toggles.Status = MakeViewToggle("ActionShowStatusBar", QStringLiteral("Строка состояния"));
    toggles.Path = MakeViewToggle("ActionShowPath", QStringLiteral("Строки выбранных объектов"));
    return toggles;
}

// Needs the search bar and both tree panels made already, as it connects to the widgets
// themselves.
void TModuleWindow::ShowWithStandardToggles(const TStandardToggles& toggles, QWidget* toolBar, QWidget* statusBar) {
    ShowWith(toggles.Search, searchBar_);
    ShowWith(toggles.Bar, toolBar);
    ShowWith(toggles.Status, statusBar);
    for (QLabel* path : paths_) ShowWith(toggles.Path, path);
}

// Works on every toggle made through MakeViewToggle, since that adds it to the list; a new toggle
// needs no code here.
void TModuleWindow::LoadSettings(TCustomRegistry& registry) { LoadCheckedSettings(registry, viewToggles_, true); }

void TModuleWindow::SaveSettings(TCustomRegistry& registry) { SaveCheckedSettings(registry, viewToggles_); }

// Only watches: the event always goes on to the base class. Focus moving to another control, such
// as the search box, leaves the active tree as it was, so a search still knows where to run.
bool TModuleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        for (int side = 0; side < 2; ++side)
            if (watched == trees_[side]) module_->SetActiveTree(side);
    return TManagedForm::eventFilter(watched, event);
}

void TModuleWindow::DoShow() {
    TManagedForm::DoShow();
    // Taken before FormShow, so that the edit mode is already settled when the logic fills the
    // window.
    module_->FollowCallerEditMode(true);
    module_->FormShow();
    trees_[0]->setFocus();
    // Set directly as well, because a window that is not active yet may get its focus event only
    // later.
    module_->SetActiveTree(0);
}

void TModuleWindow::DoClose() {
    // Stops following first, so that a mode change in the main window cannot reach the module
    // while it writes its pending changes.
    module_->FollowCallerEditMode(false);
    module_->FormClose();
    TManagedForm::DoClose();
}

// ---- TfrmModuleClipboard ----

TfrmModuleClipboard::TfrmModuleClipboard(TPropertyModuleLogic& logic, const QString& section, const char* gridName,
                                         int help, QWidget* parent)
    : QDialog(parent), logic_(logic) {
    // The object name is the class name without its "T".
    const QByteArray name = section.mid(1).toLatin1();
    SetUpModuleWindow(this, name.constData(), Tr(QStringLiteral("Буфер обмена"), section), {420, 240}, {640, 360}, help);
    remove_ = MakeModuleAction(this, "ActionDelete", QStringLiteral("Удалить свойство"), section);
    paste_ = MakeModuleAction(this, "ActionPaste", QStringLiteral("Вставить свойства"), section);
    clear_ = MakeModuleAction(this, "ActionClear", QStringLiteral("Очистить буфер обмена"), section);
    QAction* exit = MakeModuleAction(this, "ActionExit", QStringLiteral("Выход"), section, QStringLiteral("Esc"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->addActions({exit, MakeSeparator(this), remove_, paste_, clear_});
    root->addWidget(bar);
    grid_ = MakeRowGrid(this, gridName, true);
    grid_->setModel(&logic.ClipboardValues());
    // Set after the model, because the grid has no columns to size before it.
    grid_->setColumnWidth(0, 220);
    grid_->addActions({remove_, paste_, clear_});
    root->addWidget(grid_, 1);
    addActions({remove_, paste_, clear_, exit});
    // The rows are collected before the logic changes the model, so a reset that clears the
    // selection cannot shorten the list halfway.
    connect(remove_, &QAction::triggered, this, [this] { logic_.RemoveFromClipboard(SelectedRows()); });
    connect(paste_, &QAction::triggered, this, [this] { logic_.PasteRows(SelectedRows()); });
    connect(clear_, &QAction::triggered, this, [this] { logic_.ClearClipboard(); });
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActionStates(); });
    // A reset clears the selection without selectionChanged, so the buttons need this second
    // trigger.
    connect(&logic.ClipboardValues(), &QAbstractItemModel::modelReset, this, [this] { UpdateActionStates(); });
    UpdateActionStates();
}

std::vector<int> TfrmModuleClipboard::SelectedRows() const { return SelectedRowsOf(grid_); }

void TfrmModuleClipboard::UpdateActionStates() {
    const bool any = logic_.ClipboardValues().rowCount() > 0;
    const bool selected = grid_->selectionModel()->hasSelection();
    remove_->setEnabled(any && selected);
    clear_->setEnabled(any);
    // A selection implies that there are rows, so `any` is not asked again here.
    paste_->setEnabled(logic_.CanPasteClipboard() && selected);
}

void TfrmModuleClipboard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With nothing selected every row is taken, ready to paste at once; a selection left from an
    // earlier showing is kept.
    if (!grid_->selectionModel()->hasSelection()) grid_->selectAll();
    // Needed even when the selection did not change: whether pasting is allowed may have changed
    // while the dialog was hidden, and no signal here reports that.
    UpdateActionStates();
}

}  // namespace materials
