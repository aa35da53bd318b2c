/*
 * Builds the widgets of the pair-properties window and of the property group dialog and wires them
 * to their logic objects. Choices made by the user go down as plain rows and indexes; the logic
 * answers through function members such as OnFocusRow and OnStateChanged, and the widgets are then
 * refilled from it. The commands are actions owned by the logic and shared by menus, tool bar and
 * pop-ups, so a state set once shows in each place. The functions at the end prepare the single
 * window before showing it, and register the material modules with the main window.
 */
#include "materials/modules/material/PairProperties.h"

#include "materials/catalog/MainWindowLogic.h"
#include "materials/controls/SearchBox.h"
#include "materials/modules/material/CoatingModule.h"
#include "materials/foundation/Localizer.h"
#include "materials/forms/CommonUtils.h"
#include "materials/model/ModelCast.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/model/ModelHelpers.h"
#include "materials/modules/material/Composites.h"
#include "materials/modules/material/GlueModule.h"
#include "materials/modules/core/ModuleTools.h"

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

// These names choose the section in which Tr looks up a text; the logic file uses the same
// strings, so both must change together.
const QString kPairWindowSection = QStringLiteral("TfrmMainPairProperties");
const QString kPairClipSection = QStringLiteral("TfrmClipBoardPairProperties");
const QString kExtAppSetupWindowSection = QStringLiteral("ExtAppSetup");
constexpr int kPairPropertiesHelp = 811;
constexpr int kExtAppSetupHelp = 904;

}  // namespace

// ---- TfrmMainPairProperties ----

TfrmMainPairProperties::TfrmMainPairProperties(TCatalogSpace& space, QWidget* parent)
    : TPropertyModuleWindow(space, kPairWindowSection, parent) {
    SetUpModuleWindow(this, "frmMainPairProperties", Tr(QStringLiteral("Свойства пар материалов"), kPairWindowSection),
                      {640, 440}, {980, 680}, kPairPropertiesHelp);
    TPairPropertiesLogic& l = Logic();
    // Fetches an action by the name under which the logic's constructor made it. The names are
    // plain strings that the compiler does not check, so a renamed action must be changed here as
    // well.
    auto a = [&l](const char* name) { return l.Action(QString::fromLatin1(name)); };

    // View toggles of the window itself (the fast search first in the settings, last in the menu).
    const TStandardToggles show = MakeStandardViewToggles();

    QVBoxLayout* root = MakeRoot();
    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu(Tr(QStringLiteral("&Файл"), kPairWindowSection));
    fileMenu->addActions({a("ActionSelect"), MakeSeparator(this), a("ActionExit")});
    QMenu* editMenu = menuBar->addMenu(Tr(QStringLiteral("&Редактор"), kPairWindowSection));
    editMenu->addActions({a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), MakeSeparator(this), a("ActionCopy"),
                          a("ActionPaste"), a("ActionClipboard"), a("ActionClearClipboard"), MakeSeparator(this),
                          a("ActionInform"), a("ActionShowInCatalog"), a("ActionFindPair")});
    QMenu* viewMenu = menuBar->addMenu(Tr(QStringLiteral("&Вид"), kPairWindowSection));
    viewMenu->addActions({show.Bar, show.Status, show.Path, show.Search, MakeSeparator(this), a("ActionAbility"),
                          a("ActionShowInherited"), MakeSeparator(this), a("ActionCollapse")});
    QMenu* serviceMenu = menuBar->addMenu(Tr(QStringLiteral("С&ервис"), kPairWindowSection));
    serviceMenu->addActions({a("ActionSetup"), a("ActionEditMode")});
    root->setMenuBar(menuBar);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barMain"));
    // The tool bar keeps the commands used most; the rest are in the menus and the pop-ups.
    bar->addActions({a("ActionExit"), a("ActionEditMode"), a("ActionSetup"), MakeSeparator(this), a("ActionInform"),
                     a("ActionShowInCatalog"), MakeSeparator(this), a("ActionAdd"), a("ActionEdit"), a("ActionDelete")});
    root->addWidget(bar);
    AddSearchBar(root);
    // The property group of the pairs, on a row of its own below the tool bar.
    auto* appRow = new QHBoxLayout;
    appRow->addWidget(new QLabel(Tr(QStringLiteral("Группа свойств:"), kPairWindowSection), this));
    apps_ = new QComboBox(this);
    apps_->setObjectName(QStringLiteral("cbExtApp"));
    // The width comes from this length and not from the longest entry, so refilling the box with
    // long group names does not stretch the row.
    apps_->setMinimumContentsLength(30);
    apps_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    appRow->addWidget(apps_);
    appRow->addStretch(1);
    root->addLayout(appRow);

    auto* vertical = new QSplitter(Qt::Vertical, this);
    // A splitter takes in a widget created with it as parent, so no addWidget call follows.
    // Creation order gives the positions: the trees are 0 and the grid is 1, as the stretch
    // factors below expect.
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    const QString captions[2] = {Tr(QStringLiteral("Первый материал"), kPairWindowSection),
                                 Tr(QStringLiteral("Второй материал"), kPairWindowSection)};
    // The side number is the index the logic uses too: 0 is Element(0), the first material, and 1
    // is Element(1), the second.
    for (int side = 0; side < 2; ++side) {
        MakeTreePanel(horizontal, side, captions[side], side == 0 ? QStringLiteral("btvMaterial1") : QStringLiteral("btvMaterial2"),
                      {a("ActionInform"), a("ActionShowInCatalog"), a("ActionFindPair"), a("ActionCollapse")});
        paths_[side]->setObjectName(side == 0 ? QStringLiteral("dxStatusBarMaterials1") : QStringLiteral("dxStatusBarMaterials2"));
        paths_[side]->setAutoFillBackground(true);
    }
    grid_ = MakeRowGrid(vertical, "tvProperties", true);
    ShowModel(grid_, l.Values());
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    grid_->setColumnWidth(0, 260);
    grid_->setColumnWidth(1, 200);
    grid_->addActions({a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), MakeSeparator(this), a("ActionCopy"),
                       a("ActionPaste"), a("ActionClipboard"), a("ActionClearClipboard")});
    grid_->installEventFilter(this);
    // When the window grows, the trees take the larger share of the added height, weighted 3 to 2
    // against the grid.
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 2);
    root->addWidget(vertical, 1);

    QWidget* status = MakeStatusBar();
    root->addWidget(status);

    // Adding the actions to the window itself lets a shortcut such as Ctrl+Return of ActionSelect
    // work wherever the focus is inside it.
    addActions(l.Actions());
    ShowWithStandardToggles(show, bar, status);
    // The activated signal comes from a user's choice and not from code that sets the index, so
    // refilling the box in OnApplicationsChanged does not call back into SetApplication.
    connect(apps_, &QComboBox::activated, this, [this](int index) { Logic().SetApplication(index); });
    // The connections belong to the selection model the grid has now. Setting a model on a view
    // gives it a new selection model, so ShowModel has to come before these lines. Both signals
    // are needed, because the current row and the selection can change separately.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { GridChanged(); });
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { GridChanged(); });
    // No check is needed here: EditProperty returns at once while ActionEdit is disabled, as it is
    // outside edit mode or on an inherited value.
    connect(grid_, &QTableView::doubleClicked, this, [this] { Logic().EditProperty(); });

    MakeClipboard();
    BindTrees();
    // Selecting the row makes the grid report it back through GridChanged, with the number the
    // logic has already stored. A negative row clears the selection and leaves the keyboard focus
    // where it was, so an empty grid does not take it.
    l.OnFocusRow = [this](int row) {
        grid_->clearSelection();
        if (row < 0) return;
        grid_->selectRow(row);
        grid_->setFocus();
    };
    // The texts are read anew by position, so the index in the box stays equal to the index in the
    // logic's list of applications.
    l.OnApplicationsChanged = [this] {
        QStringList texts;
        for (int i = 0; i < int(Logic().Applications().size()); ++i) texts.append(Logic().ApplicationText(i));
        ShowChoices(apps_, texts, Logic().ApplicationIndex());
    };
    l.OnStateChanged = [this] { ShowState(); };
    l.OnClose = [this] { close(); };
    // Replaces the function that does nothing, set by the logic's constructor. The dialog is
    // modal, so the logic's Setup goes on to read the groups again after it has closed.
    l.ShowSetup = [this](bool allowEdit) { ShowExtAppSetup(Logic().Space(), allowEdit); };
    // The logic has been computing action states since before OnStateChanged was set, so the first
    // state has to be shown by hand.
    ShowState();
}

void TfrmMainPairProperties::GridChanged() {
    // Reports both the current row and the selected rows, since the logic falls back on the
    // current row when nothing is selected. With no current row it gets -1.
    const QModelIndex current = grid_->currentIndex();
    Logic().SetFocusedRow(current.isValid() ? current.row() : -1);
    Logic().SetSelectedRows(SelectedRowsOf(grid_));
}

// ---- TfrmClipBoardPairProperties ----

TfrmClipBoardPairProperties::TfrmClipBoardPairProperties(TPairPropertiesLogic& logic, QWidget* parent)
    : TfrmModuleClipboard(logic, kPairClipSection, "tvClipBoard", kPairPropertiesHelp, parent) {}

// ---- TfrmExtAppSetup ----

TfrmExtAppSetup::TfrmExtAppSetup(TCatalogSpace& space, bool allowEdit, QWidget* parent)
    : QDialog(parent), logic_(space, allowEdit) {
    SetUpModuleWindow(this, "frmExtAppSetup", Tr(QStringLiteral("Добавление/Удаление групп свойств"), kExtAppSetupWindowSection),
                      {360, 240}, {480, 340}, kExtAppSetupHelp);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(this);
    bar->addActions({logic_.ActionAdd(), logic_.ActionDelete(), MakeSeparator(this), logic_.ActionExit()});
    root->addWidget(bar);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("TableView"));
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The same two actions serve the pop-up menu of the list, the tool bar and the dialog's
    // shortcuts.
    list_->addActions({logic_.ActionAdd(), logic_.ActionDelete()});
    root->addWidget(list_, 1);
    addActions({logic_.ActionAdd(), logic_.ActionDelete(), logic_.ActionExit()});
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { logic_.SetCurrent(row); });
    // The logic calls this after it has read its entries again, so the texts must be refilled
    // before the row is set; the old list may be shorter than the new row number.
    logic_.OnFocusRow = [this](int row) {
        Fill();
        list_->setCurrentRow(row);
    };
    // Add and Delete change the catalog at once, so closing with reject discards nothing.
    logic_.OnClose = [this] { reject(); };
    Fill();
}

void TfrmExtAppSetup::Fill() {
    // Without the blocker, clear() would report row -1 through currentRowChanged and the logic
    // would store it. The last line would then read back -1 in place of, say, row 2, and the
    // choice would be lost.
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
    window->Logic().Prepare(std::move(showInCatalog));
    // The logic uses the start pair once, in FormShow, so it has to be set before the window is
    // shown.
    window->Logic().SetStartAssembly(assembly);
    if (!prepareOnly) {
        // Calling show() on a window already on the screen has no effect, so FormShow is called
        // directly to bring a new start pair into the open window.
        if (window->isVisible()) window->Logic().FormShow();
        window->show();
        window->raise();
        window->activateWindow();
    }
    return window;
}

TfrmMainPairProperties* ShowPairPropertiesAt(TCatalogSpace& space, om::Object* object,
                                             std::function<bool(const QString&)> showInCatalog) {
    // Prepares without showing and with no start pair; ShowModuleWindowAt then takes over with the
    // object to focus.
    return ShowModuleWindowAt(ShowPairProperties(space, nullptr, true, std::move(showInCatalog)), object);
}

void ShowExtAppSetup(TCatalogSpace& space, bool allowEdit) {
    // The dialog lives on the stack, which works because ExecModal returns after it has closed.
    TfrmExtAppSetup window(space, allowEdit);
    ExecModal(window);
}

namespace {

// A module's place in the main window: "Инструменты" and "Показать в".
TMenuPlace moduleMenuPlace(int order, const QString& action, const QString& showAtAction, int image) {
    return TMenuPlace{.Menu = mmTools, .Order = order, .Action = action, .Image = image, .ShowAtAction = showAtAction};
}

}  // namespace

void InstallModuleWindows(TExtensionSet& into) {
    // Each opens without a start object or at the material or group of "Показать в", showing objects in the catalog
    // through the caller, its edit mode after the caller's write probe.
    into.Add<TOpener>(extid::Glue, QStringLiteral("Склеиваемые материалы"),
                      moduleMenuPlace(10, QStringLiteral("ActionGlue"), QStringLiteral("ActionShowAtToolGlue"), 108),
                      [](TOpenRequest& request) {
                          // The window outlives one opening, so the caller's write probe is set
                          // again before each showing; otherwise the probe of an earlier caller
                          // would stay in use.
                          GetGlueForm(request.Space)->Logic().CheckWriteAccess = request.CheckWriteAccess;
                          ShowGlueModule(request.Space, request.Start, request.ShowInCatalog);
                          return true;
                      });
    into.Add<TOpener>(extid::PairProperties, QStringLiteral("Свойства пар материалов"),
                      moduleMenuPlace(20, QStringLiteral("ActionPairProperties"), QStringLiteral("ActionShowAtToolPair"),
                                      109),
                      [](TOpenRequest& request) {
                          GetPairPropertiesForm(request.Space)->Logic().CheckWriteAccess = request.CheckWriteAccess;
                          // With a start object both trees are focused on it; without one the
                          // window opens with no start pair.
                          if (request.Start) ShowPairPropertiesAt(request.Space, request.Start, request.ShowInCatalog);
                          else ShowPairProperties(request.Space, nullptr, false, request.ShowInCatalog);
                          return true;
                      });
    into.Add<TOpener>(extid::Composites, QStringLiteral("Композиционные материалы"),
                      moduleMenuPlace(40, QStringLiteral("ActionComposites"),
                                      QStringLiteral("ActionShowAtToolComposite"), 117),
                      [](TOpenRequest& request) {
                          GetCompositesForm(request.Space)->Logic().CheckWriteAccess = request.CheckWriteAccess;
                          ShowComposites(request.Space, request.Start, request.ShowInCatalog);
                          return true;
                      });
    // The model's windows of a composite part: the component editor, editing or viewing.
    into.Add<TObjectWindow>(QStringLiteral("CompositePart"), [](om::Object& object, bool update) {
        // An object of another class gives null here, and no editor is opened for it.
        auto* part = ModelCast<TCompositePart>(&object);
        if (!part) return false;
        RunWithCatalogSpace(object, [&](TCatalogSpace& space) {
            ExecuteComponentEditor(space, update, part, nullptr);
            return false;
        });
        return false;  // the part is edited in place
    });
    // The coatings register their own windows in the same set.
    InstallCoatingWindows(into);
}

}  // namespace materials
