/*
 * Sets a group tree beside an object grid, with menus, a toolbar and status lines, and runs the
 * window modally. The commands are actions owned by logic_, and the same action is placed in
 * several spots, so its enabled state and check mark agree everywhere. The grid reports its rows
 * to the logic through GridChanged, while the logic moves the grid's selection through OnFocusRow.
 * ExecuteCodeClassifier prepares the logic before the run and reads its result after it.
 */
#include "materials/modules/codification/CodeClassifier.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/ClientWindow.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/Localizer.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/core/ModuleTools.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kCodeClassifierSection = QStringLiteral("TfrmCodification2");
constexpr int kCodeClassifierHelp = 332;

}  // namespace

TfrmCodification2::TfrmCodification2(TCatalogSpace& space, QWidget* parent)
    : TCodificationTreeForm(space, parent) {
    SetUpModuleWindow(this, "frmCodification2", Tr(QStringLiteral("Классификатор материалов по коду"), kCodeClassifierSection),
                      {520, 360}, {820, 540}, kCodeClassifierHelp);
    TCodeClassifierLogic& l = *logic_;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu(Tr(QStringLiteral("&Файл"), kCodeClassifierSection));
    fileMenu->addActions({l.ActionSelect(), MakeSeparator(this), l.ActionExit()});
    QMenu* objectMenu = menuBar->addMenu(Tr(QStringLiteral("&Объект"), kCodeClassifierSection));
    objectMenu->addActions({l.ActionShowObject(), l.ActionInformObj(), l.ActionAddToSelected()});
    QMenu* viewMenu = menuBar->addMenu(Tr(QStringLiteral("&Вид"), kCodeClassifierSection));
    QMenu* sortMenu = viewMenu->addMenu(Tr(QStringLiteral("Сортировать"), kCodeClassifierSection));
    sortMenu->setObjectName(QStringLiteral("ActionSort"));
    sortMenu->addActions({l.ActionSortByName(), l.ActionSortByCode()});
    viewMenu->addAction(l.ActionCollapse());
    root->setMenuBar(menuBar);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barMain"));
    bar->addActions({l.ActionSelect(), MakeSeparator(this), l.ActionShowObject(), l.ActionInformObj(),
                     l.ActionAddToSelected(), MakeSeparator(this)});
    auto* sortButton = new QToolButton(bar);
    sortButton->setText(sortMenu->title());
    // The menu bar, this button and the tree share one sort menu, so the check marks need no
    // copying.
    sortButton->setMenu(sortMenu);
    // The button has no command of its own, so a click opens the menu at once.
    sortButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(sortButton);
    bar->addAction(l.ActionCollapse());
    root->addWidget(bar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tree_ = MakeGroupTreeView(splitter);
    // menuAction stands for the whole submenu, which lets the tree carry it as a single action.
    tree_->addActions({sortMenu->menuAction(), l.ActionCollapse()});
    grid_ = MakeRowGrid(splitter, "tvObjects", true);
    ShowModel(grid_, l.Objects());
    grid_->addActions({l.ActionSelect(), MakeSeparator(this), l.ActionShowObject(), l.ActionInformObj(),
                       l.ActionAddToSelected()});
    // Extra width is shared about two to three: 500 more pixels give the tree some 200 and the
    // grid some 300.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    root->addWidget(splitter, 1);

    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("StatusBar"));
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("StatusBar1"));
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(state_, 1);
    root->addLayout(statusRow);
    root->addWidget(path_);
    // Shortcuts act in the whole window.
    addActions({l.ActionSelect(), l.ActionShowObject(), l.ActionInformObj(), l.ActionAddToSelected(),
                l.ActionSortByName(), l.ActionSortByCode(), l.ActionCollapse(), l.ActionExit()});

    BindTree();
    // A view gets a new selection model along with its model, so these connections must come after
    // ShowModel. Both signals are needed, as the current row and the selected rows can change
    // separately.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { GridChanged(); });
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { GridChanged(); });
    connect(grid_, &QTableView::doubleClicked, this, [this] { logic_->DoubleClick(); });
    // A selection model that is reset emits no signals of its own, so without this the logic would
    // keep row numbers of the old list.
    connect(&l.Objects(), &QAbstractItemModel::modelReset, this, [this] { GridChanged(); });
    // Without an object to focus the grid keeps no row and the focus stays where it is.
    l.OnFocusRow = [this](int row) {
        // Clearing comes before the row test, so that -1 also removes the selection of an earlier
        // group.
        grid_->clearSelection();
        if (row < 0) return;
        // Selecting the row sends it back through GridChanged, which gives the logic the row it
        // already has.
        grid_->selectRow(row);
        grid_->setFocus();
    };
    FollowLogic();
}

// Passes on the selected rows and the current row separately. With rows 2 and 5 selected and the
// cursor on 5, the logic gets both rows and the focus 5; without a current row the focus is -1.
void TfrmCodification2::GridChanged() {
    std::vector<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) rows.push_back(index.row());
    logic_->SetSelectedRows(rows);
    const QModelIndex current = grid_->currentIndex();
    logic_->SetFocusedRow(current.isValid() ? current.row() : -1);
}

void TfrmCodification2::ShowState() {
    // The labels are made late in the constructor; a state reported before then has nowhere to be
    // written.
    if (!state_) return;
    ShowCompleteness(logic_->FocusedState());
    path_->setText(logic_->PathText());
}

void TfrmCodification2::DoShow() {
    // The window is kept between runs and may lie behind others, so it is brought forward after
    // the base has shown it.
    TCodificationTreeForm::DoShow();
    raise();
    activateWindow();
}

void TfrmCodification2::DoClose() {
    // Drops the result of a run that ended without a choice, before the base closes the window.
    logic_->FormClose();
    TManagedForm::DoClose();
}

TfrmCodification2* GetCodeClassifierForm(TCatalogSpace& space) { return SingleWindowFor<TfrmCodification2>(space); }

om::Object* ExecuteCodeClassifier(TCatalogSpace& space, bool selectMode, const QString& startText, qint64 callerWindow,
                                  std::function<bool(const QString&)> showInCatalog) {
    // A second run while the window is open leaves that run alone.
    static bool running = false;
    // The caller gets the same null as for a run without a choice.
    if (running) return nullptr;
    TfrmCodification2* window = GetCodeClassifierForm(space);
    running = true;
    // The shared pointer holds nothing but its deleter, which runs even for null. The flag is thus
    // cleared on each return below and also when an exception passes through.
    const std::shared_ptr<void> done(nullptr, [](void*) { running = false; });
    // The start text is only stored here; FormShow is what looks it up.
    window->Logic().Prepare(selectMode, startText, std::move(showInCatalog));
    // The window goes if its catalog space ends while it runs: then it answers nothing.
    const QPointer<TfrmCodification2> alive(window);
    {
        // Opened for another program, the window stays above that program's window.
        const TClientWindowScope caller(callerWindow);
        ExecModal(*window);
    }
    if (!alive) return nullptr;
    // Repeating FormClose does no harm: it clears the list only when nothing was chosen.
    window->Logic().FormClose();
    const std::vector<om::Object*>& result = window->Logic().Result();
    // Choose collects the rows in list order, so the front object is the uppermost chosen one, not
    // the one clicked first.
    return result.empty() ? nullptr : result.front();
}

}  // namespace materials
