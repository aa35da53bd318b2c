#include "materials/catalog/MainWindow.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/catalog/classifier/ClassifierEditorsView.h"

#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/FontManagedPages.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/settings/SetupWindow.h"
#include "materials/foundation/DialogTools.h"
#include "materials/services/ExternalTools.h"
#include "materials/services/UserConfig.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/Registry.h"
#include "materials/controls/Locator.h"
#include "materials/controls/PageControlOutLook.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/RegistryConfig.h"
#include "materials/space/CatalogEvaluator.h"
#include "materials/space/ObjectSpace.h"
#include "materials/model/ModelCast.h"
#include "materials/space/CoreObject.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/properties/DesignationDrawing.h"
#include "materials/properties/Designations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace materials {

namespace {

QTableView* MakeGrid(QWidget* parent, QAbstractItemModel* model, bool header = true) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setVisible(header);
    grid->horizontalHeader()->setDefaultSectionSize(200);
    return grid;
}

// The least width or height a pane keeps when a stored size of a pane beside it is applied.
constexpr int kLeastPaneSize = 100;

// A stored size of a pane within the room it shares: at least the least size, and leaving `others` panes beside it
// their least size. A size stored on a larger screen (or written by hand) would otherwise hide the panes beside it,
// and their zero would be saved back.
int FittedPaneSize(int stored, int room, int others) {
    const int most = room - others * kLeastPaneSize;
    return most < kLeastPaneSize ? std::max(most, 0) : std::clamp(stored, kLeastPaneSize, most);
}

}  // namespace

TfrmClient::TfrmClient(om::System& system, TUndoManager* undo, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Window), space_(std::make_unique<TCatalogSpace>(system)) {
    space_->SetUndoManager(undo);
    Initialise();
    ApplyFonts();
}

TfrmClient::TfrmClient(TObjectSpace* objectSpace, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Window),
      space_(std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model())) {
    space_->SetUndoManager(objectSpace->UndoManager());
    TObjectSpaceForm::SetObjectSpace(objectSpace);
    Initialise();
    logic_->Instances().SetDrawing(&objectSpace->Drawing());
    BindAction(logic_->Action(QStringLiteral("ActionSetup")), this, [this] { RunSetup(); });
    logic_->UpdateActionStates();
    ApplyFonts();
}

void TfrmClient::SetObjectSpace(TObjectSpace* objectSpace) {
    TObjectSpaceForm::SetObjectSpace(objectSpace);
    if (!objectSpace || !objectSpace->GetSystem()) return;
    space_->Rebind(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    space_->SetUndoManager(objectSpace->UndoManager());
}

void TfrmClient::Initialise() {
    setObjectName(QStringLiteral("frmClient"));
    logic_ = std::make_unique<TMainWindowLogic>(*space_, this);
    SetupWindow = [](TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode) {
        return ExecuteSetup(space, objectSpace, editMode);
    };
    setMinimumSize(800, 600);
    // The first size fits the screen's free area with the window manager's frame around it: a 1024 x 768 screen
    // gets no window wider than itself.
    QSize size(1090, 738);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    resize(size.expandedTo(minimumSize()));
    setWindowTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Справочник материалов")
                                                                  : QCoreApplication::applicationName());
    BuildLayout();
    BuildMenus();
    TreeView(pcTreeView_->currentIndex());
    connect(logic_.get(), &TMainWindowLogic::RegisteredWindowsChanged, this, [this] { TakeInRegisteredWindows(); });
    GiveActionsTheirPictures();
    if (TdmCommonUtils* utils = GetCommonUtils()) {
        images_.Clear();
        for (int i = 0; i < utils->ImageListSearch.Count(); ++i) images_.Add(utils->ImageListSearch.Image(i));
        searchBox_->SetImages(&images_);
    }

    TMainWindowLogic& l = *logic_;
    l.OnPanelsChanged = [this] { SyncView(); };
    l.OnCurrentChanged = [this] { SyncView(); };
    l.OnSelectNode = [this](int tab, const QModelIndex& index) { SelectTreeNode(tab, index); };
    l.OnShowWindow = [this] {
        show();
        raise();
        activateWindow();
    };
    l.OnHideWindow = [this] { hide(); };
    l.OnCloseWindow = [this] { close(); };
    l.OnRepaintTree = [this] { TreeView(logic_->ActiveTab())->viewport()->update(); };
    // A wizard's window closing gives the activation back to nobody (it has no parent): the window takes it and the
    // tree the keys, so that Ins, F4 or Del act at once.
    l.OnFocusTree = [this](int tab) {
        activateWindow();
        TreeView(tab)->setFocus(Qt::OtherFocusReason);
    };
    // Ctrl+Tab and Ctrl+Shift+Tab go round the tree tabs wherever the focus is, the keys then in the tree shown.
    // Shift+Tab reaches the program as Backtab, with or without Shift among the modifiers.
    const std::pair<QList<QKeySequence>, int> rounds[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_Tab)}, 1},
        {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}, -1}};
    for (const auto& [keys, step] : rounds) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        const auto go = [this, step = step] {
            const int tab = logic_->NeighbourTab(step);
            pageBar_->ShowPage(tab);
            TreeView(tab)->setFocus(Qt::TabFocusReason);
        };
        // One key may match two of the forms at once, which Qt calls ambiguous: it is the same command.
        connect(shortcut, &QShortcut::activated, this, go);
        connect(shortcut, &QShortcut::activatedAmbiguously, this, go);
    }
    l.OnNotFound = [](const QString&, om::Object* object, const std::set<int>& reasons) {
        // An object that exists gets the reasons why the trees may not show it; a reference to nothing the plain word.
        if (object) ShowNotFoundReasons(*object, reasons);
        else ShowWarningMessage(QStringLiteral("Объект не найден."));
    };
    BindAction(l.Action(QStringLiteral("ActionAbout")), this, [this] { ShowAboutBox(this); });
    BindAction(l.Action(QStringLiteral("ActionHelp")), this, [this] { ShowHelp(); });
    BindAction(l.Action(QStringLiteral("ActionSubsInform")), this, [this] {
        om::Object* row = logic_->Substitutes().ObjectAt(substitutesGrid_->currentIndex().row());
        if (om::Object* material = LinkOf(row, u"substitutes")) InformObjectByClass(material);
    });
    l.OnLoadDemo = [this] { LoadDemo(); };
    BindAction(l.Action(QStringLiteral("ActionSearch")), this, [this] {
        // The search window shows a found object here; once shown, the search window goes.
        ShowSearchWindow(*space_, logic_->IsEditMode(), [this](const QString& reference) {
            TfrmSearch* search = SearchWindow();
            const bool shown = logic_->Navigate(search, reference);
            if (shown && search) search->close();
            return shown;
        });
    });
    l.OnFocusSummaryRow = [this](om::Object* row) {
        const int at = logic_->Summary().IndexOf(row);
        if (at >= 0) summaryGrid_->setCurrentIndex(logic_->Summary().index(at, 0));
        summaryGrid_->setFocus();
    };
    BindAction(l.Action(QStringLiteral("ActionClipBoard")), this, [this] {
        if (!logic_->IsEditMode() || GetClipBoard().Count() == 0) return;
        TfrmClipBoard window(GetClipBoard(), this);
        window.exec();
    });
    BindAction(l.Action(QStringLiteral("ActionSubsFind")), this, [this] {
        om::Object* row = logic_->Substitutes().ObjectAt(substitutesGrid_->currentIndex().row());
        if (om::Object* material = LinkOf(row, u"substitutes"))
            logic_->Navigate(this, TextOf(material, u"simpleLocation"));
    });
    l.CheckWriteAccess = [this] { return ObjectSpace() ? ObjectSpace()->CheckWriteAccess() : true; };
    l.OnReloadObjectSpace = [this] {
        TObjectSpace* objectSpace = ObjectSpace();
        if (!objectSpace) return;
        // A catalog whose connection is gone is not reloaded: the windows keep their objects for the lost
        // connection's road.
        objectSpace->RequireConnection();
        // The objects go with the old system: nothing may listen to it any more.
        space_->Detach();
        objectSpace->Reload();
        SetObjectSpace(objectSpace);
        ApplyMeasurementBindings();
        // The user's tools as the reloaded configuration holds them.
        RebuildToolsMenu();
    };
    l.Instances().OnFocusRowMessage = [this](int row) {
        instanceGrid_->setCurrentIndex(logic_->Instances().List().index(row, 1));
    };
    l.Instances().Confirm = [](const QString& question) {
        return AskYesNo(question);
    };
    l.TypoSizes().ShowInformation = [](const QString& text) {
        ShowInfoMessage(text);
    };
    connect(&l, &TMainWindowLogic::EditModeChanged, this, [this] { SyncView(); });
    connect(&l, &TMainWindowLogic::ClipboardCountChanged, this, [this] { SyncView(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
    // The external classifier's tab waits for the classifier engine of the object space.
    l.SetTabVisible(mtLegacy, false);
    // The handlers bound here count from now on.
    l.UpdateActionStates();
    SyncView();
}

TfrmClient::~TfrmClient() {
    // Focus moves while the child widgets go; the logic is gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    if (GetFormManager().Client() == this) GetFormManager().SetClient(nullptr);
}

void TfrmClient::BuildLayout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    menu_ = new QMenuBar(this);
    root->setMenuBar(menu_);
    toolBar_ = new QToolBar(QStringLiteral("ToolBar"), this);
    root->addWidget(toolBar_);

    pnSelected_ = new QWidget(this);
    auto* sel = new QHBoxLayout(pnSelected_);
    sel->setContentsMargins(2, 0, 2, 0);
    auto* selLabel = new QLabel(QStringLiteral("Выбранный объект"), pnSelected_);
    selLabel->setFixedWidth(130);
    selectedPath_ = new QLabel(pnSelected_);
    selectedPath_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    selectedPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sel->addWidget(selLabel);
    sel->addWidget(selectedPath_, 1);
    root->addWidget(pnSelected_);

    auto* body = new QSplitter(Qt::Horizontal, this);
    body_ = body;
    root->addWidget(body, 1);

    // The tree tabs as a stack of buttons (the page bar), one per visible tab, above and below the active tree.
    auto* pnTree = new QWidget(body);
    pcTreeView_ = new QTabWidget(pnTree);
    pcTreeView_->setObjectName(QStringLiteral("pcTreeView"));
    // Each tab's page holds its tree once the tab is first shown (TreeView): the start builds the shown tree only.
    for (int tab = 0; tab < mtCount; ++tab) {
        auto* page = new QWidget(pcTreeView_);
        (new QVBoxLayout(page))->setContentsMargins(0, 0, 0, 0);
        treePages_[size_t(tab)] = page;
        pcTreeView_->addTab(page, CommonIcon(TMainWindowLogic::TabImage(tab)), TMainWindowLogic::TabCaption(tab));
    }
    pageBar_ = new TlxPageControlOutLook(this, QStringLiteral("lxPageControlOutLook"));
    pageBar_->SetPageControl(pcTreeView_);
    connect(pcTreeView_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab >= 0) TreeView(tab);
        if (tab >= 0 && tab != logic_->ActiveTab()) logic_->SetActiveTab(tab);
        UpdateSearchButtons();
    });
    body->addWidget(pnTree);

    auto* pnRight = new QWidget(body);
    auto* right = new QVBoxLayout(pnRight);
    right->setContentsMargins(0, 0, 0, 0);
    pnPrototype_ = new QWidget(pnRight);
    auto* proto = new QHBoxLayout(pnPrototype_);
    proto->addWidget(new QLabel(QStringLiteral("Сопоставленный объект"), pnPrototype_));
    lbPrototype_ = new QLabel(pnPrototype_);
    lbPrototype_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    proto->addWidget(lbPrototype_, 1);
    right->addWidget(pnPrototype_);
    connect(&logic_->LegacyProperties(), &TLegacyPropertiesLogic::Changed, this, [this] { lbPrototype_->setText(logic_->LegacyPrototypeText()); });

    auto* vertical = new QSplitter(Qt::Vertical, pnRight);
    vertical_ = vertical;
    right->addWidget(vertical, 1);
    pcProperties_ = new QTabWidget(vertical);
    auto* propertiesPage = new QWidget(pcProperties_);
    auto* propertiesLayout = new QVBoxLayout(propertiesPage);
    propertiesLayout->setContentsMargins(0, 0, 0, 0);
    propertiesLayout->setSpacing(2);
    auto* filterRow = new QHBoxLayout;
    cbPropertiesFilters_ = new QComboBox(propertiesPage);
    cbPropertiesFilters_->setObjectName(QStringLiteral("cbPropertiesFilters"));
    cbPropertiesFilters_->setFixedWidth(184);
    cbPropertiesFilters_->addItem(QStringLiteral("Все свойства"));
    cbPropertiesFilters_->hide();
    filterRow->addWidget(cbPropertiesFilters_);
    filterRow->addStretch(1);
    propertiesLayout->addLayout(filterRow);
    propertyGrid_ = MakeGrid(propertiesPage, &logic_->PropertyValues());
    propertiesLayout->addWidget(propertyGrid_, 1);
    pcProperties_->addTab(propertiesPage, QStringLiteral("Свойства"));
    auto* info = new QWidget(pcProperties_);
    auto* infoLayout = new QVBoxLayout(info);
    auto* descriptionBox = new QGroupBox(QStringLiteral("Описание"), info);
    auto* descriptionLayout = new QVBoxLayout(descriptionBox);
    description_ = new TfrmDescriptionEditor(descriptionBox);
    descriptionLayout->addWidget(description_);
    infoLayout->addWidget(descriptionBox, 1);
    substitutesBox_ = new QGroupBox(QStringLiteral("Заменители и условия замены"), info);
    auto* subsLayout = new QVBoxLayout(substitutesBox_);
    substitutesGrid_ = MakeGrid(substitutesBox_, &logic_->Substitutes(), false);
    subsLayout->addWidget(substitutesGrid_);
    substitutionDescription_ = new TfrmDescriptionEditor(substitutesBox_);
    substitutionDescription_->setObjectName(QStringLiteral("frmSubstitutionDescription"));
    subsLayout->addWidget(substitutionDescription_);
    connect(substitutesGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        substitutionDescription_->Logic().SetOwnerObject(i.isValid() ? logic_->Substitutes().ObjectAt(i.row()) : nullptr);
    });
    // The typo-size list switched between its two lists: the notice says what it leaves out.
    connect(&logic_->TypoSizes().List(), &TExpressionListModel::ListChanged, this,
            [this] { if (statusPanels_[5]) statusPanels_[5]->setText(logic_->Notice()); });
    connect(&logic_->Substitutes(), &TExpressionListModel::ListChanged, this, [this] {
        const QModelIndex i = substitutesGrid_->currentIndex();
        substitutionDescription_->Logic().SetOwnerObject(i.isValid() ? logic_->Substitutes().ObjectAt(i.row()) : nullptr);
    });
    infoLayout->addWidget(substitutesBox_);
    pcProperties_->addTab(info, QStringLiteral("Дополнительная информация"));
    vertical->addWidget(pcProperties_);

    auto* pnDock = new QSplitter(Qt::Horizontal, vertical);
    dock_ = pnDock;
    pnTSV_ = new QWidget(pnDock);
    auto* tsv = new QVBoxLayout(pnTSV_);
    tsv->setContentsMargins(0, 0, 0, 0);
    // The locator above the typo-sizes: hidden until "Показать фильтр"; its text filters as it is typed.
    locator_ = new TlxLocator(pnTSV_);
    locator_->setObjectName(QStringLiteral("lxLocator"));
    locator_->Loaded();
    locator_->SetLocatorButton(false);
    locator_->setVisible(false);
    tsv->addWidget(locator_);
    logic_->TypoSizes().SetLocator(&locator_->Logic());
    logic_->TypoSizes().OnShowLocator = [this](bool on) {
        locator_->setVisible(on);
        if (on) locator_->FocusValue();
        else typoSizeGrid_->setFocus();
    };
    typoSizeGrid_ = MakeGrid(pnTSV_, &logic_->TypoSizes().List());
    typoSizeGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tsv->addWidget(typoSizeGrid_);
    pnTSV_->setMinimumWidth(100);
    pnDock->addWidget(pnTSV_);
    connect(typoSizeGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                logic_->TypoSizes().FocusObject(logic_->TypoSizes().List().ObjectAt(current.row()));
            });
    // A list read anew (the filter, the switch between the sizes with instances and the allowed ones) takes the
    // grid's current row: once the logic has kept or moved its focus, the grid shows that row again.
    connect(&logic_->TypoSizes().List(), &QAbstractItemModel::modelReset, this,
            [this] { QMetaObject::invokeMethod(this, [this] { ShowFocusedTypoSize(); }, Qt::QueuedConnection); });
    connect(typoSizeGrid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::vector<om::Object*> selected;
        for (const QModelIndex& i : typoSizeGrid_->selectionModel()->selectedRows())
            selected.push_back(logic_->TypoSizes().List().ObjectAt(i.row()));
        logic_->TypoSizes().SetSelected(selected);
    });

    pcSortamentEx_ = new QTabWidget(pnDock);
    auto* sortPage = new QWidget(pcSortamentEx_);
    sortamentExPage_ = sortPage;
    auto* sortLayout = new QVBoxLayout(sortPage);
    sortLayout->setContentsMargins(0, 0, 0, 0);
    instanceGrid_ = MakeGrid(sortPage, &logic_->Instances().List(), false);
    instanceGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The status column: the picture of each instance's status, as narrow as the picture.
    instanceGrid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    instanceGrid_->setColumnWidth(0, 22);
    // Each instance's designation is drawn as its pattern lays it out, in its status colour.
    instanceGrid_->setItemDelegateForColumn(1, new TDesignationCellDelegate([this](const QModelIndex& index) {
        return logic_->Instances().List().ObjectAt(index.row());
    }, instanceGrid_));
    sortLayout->addWidget(instanceGrid_, 1);
    designation_ = new QLabel(sortPage);
    designation_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    designation_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sortLayout->addWidget(designation_);
    pcSortamentEx_->addTab(sortPage, QStringLiteral("Сортамент"));
    definedSizesGrid_ = MakeGrid(pcSortamentEx_, &logic_->DefinedSizes());
    definedSizesGrid_->setItemDelegateForColumn(1, new TPropValueCellDelegate([this](const QModelIndex& index) {
        return logic_->DefinedSizes().ObjectAt(index.row());
    }, definedSizesGrid_));
    pcSortamentEx_->addTab(definedSizesGrid_, QStringLiteral("Размеры"));
    pnDock->addWidget(pcSortamentEx_);
    connect(instanceGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (logic_->Instances().GetCurrent() != logic_->Instances().List().ObjectAt(current.row()))
                    logic_->Instances().FocusRow(current.row());
                SyncView();
            });
    connect(instanceGrid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::vector<om::Object*> selected;
        for (const QModelIndex& i : instanceGrid_->selectionModel()->selectedRows())
            selected.push_back(logic_->Instances().List().ObjectAt(i.row()));
        logic_->Instances().SetSelected(selected);
    });
    connect(pcSortamentEx_, &QTabWidget::currentChanged, this,
            [this](int page) { logic_->SetSizesTabActive(page == 1); });
    // The sizes' names take what their values and units leave.
    definedSizesGrid_->horizontalHeader()->setStretchLastSection(false);
    definedSizesGrid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column : {1, 2}) definedSizesGrid_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Lists read anew may need a wider pane, once the grids have laid them out.
    for (QAbstractItemModel* list : std::initializer_list<QAbstractItemModel*>{
             &logic_->Instances().List(), &logic_->DefinedSizes(), &logic_->TypoSizes().List()})
        connect(list, &QAbstractItemModel::modelReset, this,
                [this] { QMetaObject::invokeMethod(this, [this] { FitSortamentExPane(); }, Qt::QueuedConnection); });

    // The box's commands and grid are built when it is first shown (the classifier's tab): BuildLegacyBox.
    legacyBox_ = new QGroupBox(QStringLiteral("Объект внешнего классификатора"), pnDock);
    legacyBox_->setFixedWidth(180);
    (new QVBoxLayout(legacyBox_))->setContentsMargins(0, 0, 0, 0);
    pnDock->addWidget(legacyBox_);
    vertical->addWidget(pnDock);

    summaryGrid_ = MakeGrid(vertical, &logic_->Summary());
    vertical->addWidget(summaryGrid_);
    connect(summaryGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { logic_->SetSummaryRow(logic_->Summary().ObjectAt(current.row())); });
    // Column widths: the names, the values and the narrow unit column.
    propertyGrid_->setColumnWidth(0, 230);
    propertyGrid_->setColumnWidth(1, 150);
    summaryGrid_->setColumnWidth(0, 186);
    connect(summaryGrid_, &QTableView::doubleClicked, this, [this] { logic_->SummaryDoubleClick(); });
    vertical->setSizes({193, 300, 139});
    body->addWidget(pnRight);
    body->setSizes({490, 600});

    // The fast-search bar "Поиск": the search box of the window's trees, whose find buttons run the fast find in
    // the active tree.
    searchBar_ = new QToolBar(QStringLiteral("Поиск"), this);
    searchBar_->setObjectName(QStringLiteral("Поиск"));
    root->addWidget(searchBar_);
    searchBox_ = new TlxSearchBoxBarManager(this, QStringLiteral("barSearch"));
    searchBox_->Controller().SearchEdit.SetWidth(100);
    searchBox_->GetSearchEdit()->setFixedWidth(100);
    searchBox_->SetBarManager(this);
    searchBox_->SetBarName(QStringLiteral("Поиск"));
    searchBox_->OnGetEscapeControl = [this](QObject*) -> QWidget* { return TreeView(logic_->ActiveTab()); };
    // A found object becomes the tree's current one with the focus, so that the commands it allows (the "Редактор"
    // menu, Shift+Insert, F3...) act on it; Ctrl+K brings the search box back.
    searchBox_->OnButtonClick = [this](QObject*, TlxButtonType button) {
        if (logic_->FastFind(searchBox_->Controller(), button)) TreeView(logic_->ActiveTab())->setFocus();
    };
    connect(searchBox_->GetSearchEdit(), &QLineEdit::textChanged, this, [this] { UpdateSearchButtons(); });
    connect(searchBox_->GetComboBox(), &QComboBox::currentIndexChanged, this, [this] { UpdateSearchButtons(); });

    statusBar_ = new QStatusBar(this);
    const int widths[6] = {50, 135, 240, 100, 70, 0};
    for (int i = 0; i < 6; ++i) {
        // Panels 1, 2 and 4 carry a picture before their text.
        statusIcons_[size_t(i)] = new QLabel(statusBar_);
        statusIcons_[size_t(i)]->setVisible(i == 1 || i == 2 || i == 4);
        if (i == 1 || i == 2 || i == 4) statusBar_->addWidget(statusIcons_[size_t(i)]);
        statusPanels_[size_t(i)] = new QLabel(statusBar_);
        statusPanels_[size_t(i)]->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
        if (widths[i]) statusPanels_[size_t(i)]->setMinimumWidth(widths[i]);
        statusBar_->addWidget(statusPanels_[size_t(i)], i == 5 ? 1 : 0);
        statusPanels_[size_t(i)]->installEventFilter(this);
        statusIcons_[size_t(i)]->installEventFilter(this);
    }
    statusIcons_[2]->setPixmap(CommonIcon(6).pixmap(16, 16));
    statusIcons_[2]->hide();
    statusPanels_[0]->setText(QStringLiteral("Режим"));
    statusPanels_[2]->setText(QStringLiteral("Включен фильтр по категориям"));
    statusPanels_[2]->hide();
    statusPanels_[3]->setText(QStringLiteral("Буфер обмена"));
    // The notice of an object the tree does not show names the object and the mode that hides it: it goes on in a
    // second line rather than past the window's edge.
    statusPanels_[5]->setObjectName(QStringLiteral("StatusNotice"));
    statusPanels_[5]->setWordWrap(true);
    root->addWidget(statusBar_);
}

void TfrmClient::BuildLegacyBox() {
    QLayout* box = legacyBox_->layout();
    if (box->count() > 0) return;
    auto* bar = new QToolBar(legacyBox_);
    bar->addActions(logic_->ActionList(QStringLiteral("ActionList1")));
    box->addWidget(bar);
    auto* grid = new TframeLegacyPropertiesGrid(*space_, legacyBox_, &logic_->LegacyProperties());
    static_cast<QVBoxLayout*>(box)->addWidget(grid, 1);
    FinishLatePanel(bar);
    FinishLatePanel(grid);
}

QTreeView* TfrmClient::TreeView(int tab) {
    if (QTreeView* built = trees_[size_t(tab)]) return built;
    auto* tree = new QTreeView(treePages_[size_t(tab)]);
    tree->setObjectName(logic_->Tree(tab).Description().Name);
    tree->setHeaderHidden(true);
    tree->setModel(&logic_->Tree(tab));
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragEnabled(true);
    tree->setIndentation(tab == mtLegacy ? 27 : tree->indentation());
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, tab](const QModelIndex& current) {
                if (logic_->SelectedNode(tab) != current) logic_->SelectNode(tab, current);
                UpdateSearchButtons();
            });
    treePages_[size_t(tab)]->layout()->addWidget(tree);
    // Tab reaches the tree where its page stands in the window's order, as if it had been built with the page: after
    // the last widget before the page that takes the focus (Qt orders nothing after a page, which takes none).
    for (QWidget* before = treePages_[size_t(tab)]->previousInFocusChain(); before != this;
         before = before->previousInFocusChain())
        if (before->focusPolicy() != Qt::NoFocus) {
            QWidget::setTabOrder(before, tree);
            break;
        }
    trees_[size_t(tab)] = tree;
    AddCopyRowsAction(tree);
    AttachContextMenu(tree, [this](QMenu& menu) {
        FillMenu(menu, {"ActionSelectExt", "|", "ActionCollapse", "ActionAddToSelected", "|", "ActionInform",
                        "ActionAnalogs", "ActionPelvar", "|", "ActionNewTreeNode", "ActionNewTreeLeaf",
                        "ActionUpdate", "ActionDelete", "|", "ActionNewOnBasis", "|", "ActionCategoriesManager",
                        "|", "ActionWithPrototype", "ActionWithoutPrototype", "ActionApplyLegacyFilters", "|"});
        menu.addMenu(ShowAtToolMenu(&menu));
    });
    ApplyTreeFont(tab);
    FinishLatePanel(tree);
    return tree;
}

void TfrmClient::AddCopyRowsAction(QAbstractItemView* view) {
    // Ctrl+C where no list binds it: the selected rows' visible text on the system clipboard.
    auto* copy = new QAction(QStringLiteral("Копировать"), view);
    copy->setObjectName(QStringLiteral("ActionCopyRows"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    BindAction(copy, this, [view] { CopySelectedRowsText(view); });
    view->addAction(copy);
}

void TfrmClient::FinishLatePanel(QWidget* part) {
    // Before the first show the show does it for the whole window.
    if (!Localized()) return;
    GetLocalizer()->LocalizeComponent(part);
    // The part itself is among its parent's children.
    FitColumnCaptions(*part->parentWidget());
    FitToolBars(*part->parentWidget());
}

void TfrmClient::BuildMenus() {
    TMainWindowLogic& l = *logic_;
    auto add = [&](QWidget* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (QByteArray(name) == "|") {
                if (auto* m = qobject_cast<QMenu*>(menu)) m->addSeparator();
                else if (auto* t = qobject_cast<QToolBar*>(menu)) t->addSeparator();
                continue;
            }
            if (QAction* a = l.Action(QString::fromLatin1(name))) menu->addAction(a);
        }
    };
    add(menu_->addMenu(QStringLiteral("&Файл")), {"ActionSelectExt", "ActionCancelSelect", "|", "ActionExit"});
    QMenu* editor = menu_->addMenu(QStringLiteral("&Редактор"));
    add(editor, {"ActionAddToSelected", "|", "ActionInform", "ActionPelvar", "|", "ActionNewTreeNode",
                 "ActionNewTreeLeaf", "ActionUpdate", "ActionDelete", "|", "ActionNewOnBasis", "|", "ActionCut",
                 "ActionPaste", "|"});
    editorShowAt_ = ShowAtToolMenu(editor);
    editor->addMenu(editorShowAt_);
    add(menu_->addMenu(QStringLiteral("&Вид")),
        {"ActionViewToolBar", "ActionViewStatusBar", "ActionViewProperties", "ActionViewSummary", "ActionViewSelected",
         "ActionViewFind", "|", "ActionAbilityOnly", "ActionTSVAbility", "|", "ActionCollapse"});
    toolsMenu_ = menu_->addMenu(QStringLiteral("&Инструменты"));
    toolsMenu_->setToolTipsVisible(true);
    RebuildToolsMenu();
    serviceMenu_ = menu_->addMenu(QStringLiteral("С&ервис"));
    RebuildServiceMenu();
    add(menu_->addMenu(QStringLiteral("&Справка")), {"ActionHelp", "ActionAbout"});
    add(toolBar_, {"ActionSelectExt", "|", "ActionSearch", "|"});
    // The "Вид" drop-down of the toolbar: the six panel toggles.
    auto* view = new QToolButton(toolBar_);
    view->setText(QStringLiteral("Вид"));
    view->setToolTip(view->text());
    view->setPopupMode(QToolButton::InstantPopup);
    auto* viewMenu = new QMenu(view);
    add(viewMenu, {"ActionViewToolBar", "ActionViewStatusBar", "ActionViewProperties", "ActionViewSummary",
                   "ActionViewSelected", "ActionViewFind"});
    view->setMenu(viewMenu);
    toolBar_->addWidget(view);
    add(toolBar_, {"|", "ActionCollapse", "|", "ActionAbilityOnly", "ActionAbilityEditor", "|", "ActionAddToSelected", "ActionSelected", "|",
                   "ActionInform", "ActionAnalogs", "|", "ActionNewTreeNode", "ActionNewTreeLeaf", "ActionUpdate",
                   "ActionDelete", "ActionNewOnBasis", "|", "ActionCut", "ActionPaste", "|", "ActionExit"});
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Shortcuts by scope. The window's own lists act wherever the focus is in the window; each frame's list only
    // while the focus is in that frame, so that one key (Ctrl+V, Alt+F, F4, Insert, Delete) serves the part the
    // user works in. The action rules keep the window's own tree commands off while a frame has the focus.
    for (const char* list : {"ActionListView", "ActionList", "ActionListTools"})
        for (QAction* a : l.ActionList(QString::fromLatin1(list))) {
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
    auto scope = [&](QWidget* widget, const char* list) {
        for (QAction* a : l.ActionList(QString::fromLatin1(list))) {
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            widget->addAction(a);
        }
    };
    scope(propertyGrid_, "ActionListProperties");
    scope(sortamentExPage_, "ActionListSortamentEx");
    scope(pnTSV_, "ActionListTypoSizes");
    scope(summaryGrid_, "ActionListSummary");
    scope(legacyBox_, "ActionList1");
    scope(substitutesGrid_, "ActionListSubs");

    // Ctrl+C where no list binds it (each tree gets it when it is built).
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{typoSizeGrid_, summaryGrid_, definedSizesGrid_})
        AddCopyRowsAction(view);

    // Context menus, opened by the window from each part's context-menu request.
    AttachContextMenu(summaryGrid_, [this](QMenu& menu) {
        FillMenu(menu, {"ActionSummaryInform", "ActionSummaryUpdate", "|", "ActionSummaryAddToSelected",
                        "ActionSummaryPelvar", "|"});
        QMenu* showAt = menu.addMenu(QStringLiteral("Показать на вкладке"));
        FillMenu(*showAt, {"ActionShowAtMaterial", "ActionShowAtSortament", "ActionShowAtProcessing",
                           "ActionShowAtShape", "ActionShowAtDocum"});
        showAt->menuAction()->setVisible(IsKindOf(logic_->Summary().ObjectAt(summaryGrid_->currentIndex().row()),
                                                  u"SortamentEx"));
        FillMenu(menu, {"ActionShowAt"});
    });
    AttachContextMenu(instanceGrid_, [this](QMenu& menu) {
        FillMenu(menu, {"ActionSortamentExSelect", "|", "ActionSortamentExFilter", "|",
                        "ActionSortamentExAddToSelected", "|", "ActionSortamentExInform", "ActionSortamentExAnalogs",
                        "|", "ActionSortamentExInsert", "ActionSortamentExUpdate", "ActionSortamentExDelete", "|",
                        "ActionSortamentExCopy", "ActionSortamentExCategoriesManager"});
    });
    auto listMenu = [this](QWidget* widget, const char* list) {
        AttachContextMenu(widget, [this, list](QMenu& menu) {
            for (QAction* a : logic_->ActionList(QString::fromLatin1(list))) menu.addAction(a);
        });
    };
    listMenu(propertyGrid_, "ActionListProperties");
    if (IPropertyPanelProvider* values = PropertyPanels(*space_)) {
        cbPropertiesFilters_->show();
        propertiesFrame_ = values->MakeFrame(*space_, *propertyGrid_, logic_->PropertyValues(), *cbPropertiesFilters_,
                                             logic_->ActionList(QStringLiteral("ActionListProperties")),
                                             [this](const QString& reference) { return logic_->Navigate(this, reference); });
        propertiesFrame_->SetAllowEdit(logic_->IsEditMode());
        propertiesFrame_->SetPropHavingObject(logic_->CurrentObject());
    }
    listMenu(typoSizeGrid_, "ActionListTypoSizes");
    listMenu(legacyBox_, "ActionList1");
    AttachContextMenu(definedSizesGrid_, [this](QMenu& menu) { FillMenu(menu, {"ActionOrderPropDefSizes"}); });
    AttachContextMenu(substitutesGrid_, [this](QMenu& menu) { FillMenu(menu, {"ActionSubsInform", "ActionSubsFind"}); });
    AttachContextMenu(pnSelected_, [this](QMenu& menu) { FillMenu(menu, {"ActionCopyToClipBoard"}); });
}

QMenu* TfrmClient::ShowAtToolMenu(QWidget* parent) {
    auto* menu = new QMenu(logic_->Action(QStringLiteral("ActionShowAtTool"))->text(), parent);
    menu->addActions(logic_->ShowAtActions());
    QAction* tool = logic_->Action(QStringLiteral("ActionShowAtTool"));
    menu->menuAction()->setVisible(tool->isVisible());
    menu->menuAction()->setEnabled(tool->isEnabled());
    connect(tool, &QAction::changed, menu, [menu, tool] {
        menu->menuAction()->setVisible(tool->isVisible());
        menu->menuAction()->setEnabled(tool->isEnabled());
    });
    return menu;
}

namespace {

// A menu of entries by their order, a separator between entries of different hundreds.
void FillOrderedMenu(QMenu& menu, std::vector<std::pair<int, QAction*>> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].first / 100 != entries[i - 1].first / 100) menu.addSeparator();
        menu.addAction(entries[i].second);
    }
}

}  // namespace

void TfrmClient::RebuildServiceMenu() {
    if (!serviceMenu_) return;
    // The window's own commands by their order; the registered windows' commands come between them by theirs.
    static const std::pair<int, const char*> own[] = {
        {10, "ActionSelected"}, {20, "ActionSearch"}, {140, "ActionAnalogs"}, {210, "ActionSetup"},
        {220, "ActionEditMode"}, {320, "ActionCategoriesManager"}, {410, "ActionClipBoard"},
        {520, "ActionSortamentExAll"}, {710, "ActionRefreshSystem"}, {720, "ActionDemoCatalog"}};
    std::vector<std::pair<int, QAction*>> entries = logic_->RegisteredMenuEntries(mmService);
    for (const auto& [order, name] : own)
        if (QAction* a = logic_->Action(QString::fromLatin1(name))) entries.emplace_back(order, a);
    serviceMenu_->clear();
    FillOrderedMenu(*serviceMenu_, std::move(entries));
}

void TfrmClient::GiveActionsTheirPictures() { materials::GiveActionsTheirPictures(logic_->Actions()); }

void TfrmClient::TakeInRegisteredWindows() {
    for (const auto& [order, action] : logic_->RegisteredMenuEntries(mmService)) addAction(action);
    for (const auto& [order, action] : logic_->RegisteredMenuEntries(mmTools)) addAction(action);
    for (QAction* action : logic_->ShowAtActions()) addAction(action);
    GiveActionsTheirPictures();
    RebuildServiceMenu();
    RebuildToolsMenu();
    if (editorShowAt_) {
        editorShowAt_->clear();
        editorShowAt_->addActions(logic_->ShowAtActions());
    }
}

void TfrmClient::FillMenu(QMenu& menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (QByteArray(name) == "|") {
            menu.addSeparator();
            continue;
        }
        if (QAction* a = logic_->Action(QString::fromLatin1(name))) menu.addAction(a);
    }
}

void TfrmClient::AttachContextMenu(QWidget* widget, std::function<void(QMenu&)> fill) {
    menuBuilders_[widget] = std::move(fill);
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint& at) {
        std::unique_ptr<QMenu> menu = ContextMenuOf(widget);
        if (!menu || menu->isEmpty()) return;
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        menu->exec((area ? area->viewport() : widget)->mapToGlobal(at));
    });
}

std::unique_ptr<QMenu> TfrmClient::ContextMenuOf(QWidget* widget) {
    const auto it = menuBuilders_.find(widget);
    if (it == menuBuilders_.end()) return nullptr;
    // The states follow the row or node the click chose.
    logic_->UpdateActionStates();
    auto menu = std::make_unique<QMenu>(this);
    it->second(*menu);
    return menu;
}

void TfrmClient::ShowHelp() {
    if (ApplicationHelpFile().isEmpty()) {
        ShowInfoMessage(MissingHelpText());
        return;
    }
    ShowHelpContext(-1);
}

QString TfrmClient::SelectedPathText() const { return selectedPath_->text(); }

QString TfrmClient::DesignationText() const { return designation_->accessibleName(); }

void TfrmClient::FocusChanged(QWidget* now) {
    if (!logic_ || !now || now->window() != this) return;
    int kind = ackOther;
    for (int tab = 0; tab < mtCount; ++tab)
        if (now == trees_[size_t(tab)]) {
            static const int kinds[mtCount] = {ackMaterialTree, ackSortamentTree, ackProcessingTree, ackShapeTree,
                                               ackGostTree, ackLegacyTree};
            kind = kinds[tab];
        }
    if (now == typoSizeGrid_ || locator_->isAncestorOf(now)) kind = ackTypoSizes;
    if (now == instanceGrid_ || now == pcSortamentEx_) kind = ackSortamentEx;
    if (now == propertyGrid_ || now == pcProperties_ || now == cbPropertiesFilters_) kind = ackProperties;
    if (now == summaryGrid_) kind = ackSummary;
    if (now == definedSizesGrid_) kind = ackDefinedSizes;
    if (kind != logic_->ActiveControlKind()) logic_->ActiveControlChanged(kind);
    if (propertiesFrame_) propertiesFrame_->SetActive(kind == ackProperties);
}

void TfrmClient::SelectTreeNode(int tab, const QModelIndex& index) {
    QTreeView* tree = TreeView(tab);
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->setCurrentIndex(index);
    if (index.isValid()) tree->scrollTo(index);
    else tree->collapseAll();
}

void TfrmClient::SyncView() {
    if (!logic_ || !statusBar_) return;
    const TMainWindowLogic& l = *logic_;
    const TMainPanels& p = l.Panels();
    if (propertiesFrame_) {
        propertiesFrame_->SetAllowEdit(l.IsEditMode());
        propertiesFrame_->SetPropHavingObject(l.CurrentObject());
    }
    bool tabsChanged = false;
    for (int tab = 0; tab < mtCount; ++tab)
        if (pcTreeView_->isTabVisible(tab) != l.IsTabVisible(tab)) {
            pcTreeView_->setTabVisible(tab, l.IsTabVisible(tab));
            tabsChanged = true;
        }
    if (pcTreeView_->currentIndex() != l.ActiveTab()) pageBar_->ShowPage(l.ActiveTab());
    else if (tabsChanged) pageBar_->Refresh();
    toolBar_->setVisible(p.ToolBar);
    statusBar_->setVisible(p.StatusBar);
    pnSelected_->setVisible(p.SelectedBar);
    searchBox_->SetBarVisible(p.SearchBar);
    pcProperties_->setVisible(p.Properties);
    pnPrototype_->setVisible(p.Prototype);
    pnTSV_->setVisible(p.TypoSizes);
    pcSortamentEx_->setVisible(p.SortamentEx);
    if (p.LegacyBox) BuildLegacyBox();
    legacyBox_->setVisible(p.LegacyBox);
    summaryGrid_->setVisible(p.Summary);
    substitutesBox_->setVisible(p.Substitutes);
    pcProperties_->setTabVisible(1, p.AdditionalInfo);
    selectedPath_->setText(l.SelectedPath());
    if (description_->Logic().OwnerObject() != l.CurrentObject()) description_->Logic().SetOwnerObject(l.CurrentObject());
    const bool edit = logic_->IsEditMode();
    ShowEditState(statusPanels_[1], edit);
    statusIcons_[1]->setPixmap(CommonIcon(edit ? 78 : 77).pixmap(16, 16));
    statusPanels_[2]->setVisible(p.CategoryFilter);
    statusIcons_[2]->setVisible(p.CategoryFilter);
    statusPanels_[3]->setVisible(edit);
    statusPanels_[4]->setVisible(edit);
    statusIcons_[4]->setVisible(edit);
    const int clipboard = GetClipBoard().Count();
    statusPanels_[4]->setText(QString::number(clipboard));
    statusPanels_[5]->setText(l.Notice());
    statusIcons_[4]->setPixmap(CommonIcon(clipboard > 0 ? 34 : 124).pixmap(16, 16));
    // The grids show the row the logic holds current: the first typo-size used is the one highlighted.
    ShowFocusedTypoSize();
    om::Object* instance = logic_->Instances().GetCurrent();
    const int instanceRow = logic_->Instances().List().IndexOf(instance);
    if (instanceRow >= 0 && instanceGrid_->currentIndex().row() != instanceRow)
        instanceGrid_->selectionModel()->setCurrentIndex(logic_->Instances().List().index(instanceRow, 1),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowDesignation(instance);
    instanceGrid_->setColumnHidden(0, !logic_->Instances().StatusColumnVisible());
    ShowDesignation(instance);
}

namespace {

// The width a grid needs to show its shown columns whole (their contents and captions), with room for a vertical
// scroll bar.
int GridWidthNeeded(const QTableView& grid) {
    const QHeaderView* header = grid.horizontalHeader();
    int width = 2 * grid.frameWidth() + grid.verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < header->count(); ++column) {
        if (grid.isColumnHidden(column)) continue;
        if (header->sectionResizeMode(column) == QHeaderView::Fixed) {
            width += grid.columnWidth(column);
            continue;
        }
        // QTableView keeps its override protected; the view's own is public.
        const int contents = static_cast<const QAbstractItemView&>(grid).sizeHintForColumn(column);
        width += std::max(contents, header->isVisible() ? header->sectionSizeHint(column) : 0);
    }
    return width;
}

}  // namespace

void TfrmClient::FitSortamentExPane() {
    if (pnTSV_->isHidden() || pcSortamentEx_->isHidden()) return;
    QList<int> sizes = dock_->sizes();
    if (sizes.size() < 2 || sizes[0] <= 0 || sizes[1] <= 0) return;
    // The tab widget's frame and margins around its pages.
    const int frame = pcSortamentEx_->width() - pcSortamentEx_->currentWidget()->width();
    const int needed = std::max(GridWidthNeeded(*instanceGrid_), GridWidthNeeded(*definedSizesGrid_)) + frame;
    if (sizes[1] >= needed) return;
    const int typoSizes = std::max({GridWidthNeeded(*typoSizeGrid_), pnTSV_->minimumWidth(), kLeastPaneSize});
    const int shared = sizes[0] + sizes[1];
    const int width = std::clamp(needed, sizes[1], std::max(shared - typoSizes, sizes[1]));
    if (width == sizes[1]) return;
    sizes[0] = shared - width;
    sizes[1] = width;
    dock_->setSizes(sizes);
}

void TfrmClient::ShowFocusedTypoSize() {
    TTypoSizeFrameLogic& sizes = logic_->TypoSizes();
    const int row = sizes.List().IndexOf(sizes.GetFocused());
    if (row >= 0 && typoSizeGrid_->currentIndex().row() != row)
        typoSizeGrid_->selectionModel()->setCurrentIndex(sizes.List().index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmClient::ShowDesignation(om::Object* instance) {
    // The current instance's designation under the grid, drawn in the window's font.
    auto* owner = ModelCast<TPropHavingObject>(instance);
    if (!owner) {
        designation_->clear();
        designation_->setAccessibleName(QString());
        return;
    }
    // The picture's text, for screen readers and the window's readers.
    designation_->setAccessibleName(BuildDesignation(instance, dmPlain));
    const QColor background = designation_->palette().color(QPalette::Window);
    const QColor own = logic_->Instances().List().index(logic_->Instances().List().IndexOf(instance), 1)
                           .data(Qt::ForegroundRole)
                           .value<QColor>();
    const QString savedFont = owner->Font;
    const TColor savedBackground = owner->BackGround;
    SetDesignationFont(owner, designation_->font(), own.isValid() ? own : designation_->palette().color(QPalette::WindowText));
    owner->BackGround = RGBColor(background.red(), background.green(), background.blue());
    designation_->setPixmap(QPixmap::fromImage(GetDesignationBitmap(owner)));
    owner->Font = savedFont;
    owner->BackGround = savedBackground;
    // One-line designations take a lower row than fractions.
    TDesignationPattern* pattern = DesignationPatternOf(instance);
    const bool singleLine = !pattern || (TopSequence(pattern).empty() && BottomSequence(pattern).empty());
    instanceGrid_->verticalHeader()->setDefaultSectionSize(
        DesignationRowHeight(QFontMetrics(instanceGrid_->font()), singleLine));
}

void TfrmClient::UpdateSearchButtons() {
    if (!searchBox_ || !logic_) return;
    // The classifier tree has no fast find; elsewhere the buttons follow the text, once fast find is wired.
    if (!searchBox_->OnButtonClick || logic_->ActiveTab() == mtLegacy) searchBox_->Controller().DisableButtons(AllButtons);
    else searchBox_->Controller().UpdateButtons();
}

QString TfrmClient::StatusText(int panel) const {
    return panel >= 0 && panel < 6 ? statusPanels_[size_t(panel)]->text() : QString();
}

// The panel sizes are kept beside the view settings, each absent value keeping the size the window has.
void TfrmClient::LoadSettings(TCustomRegistry& registry) {
    logic_->LoadSettings(registry);
    QList<int> body = body_->sizes();
    QList<int> vertical = vertical_->sizes();
    QList<int> dock = dock_->sizes();
    // The tree and the right-hand panes share the window's width.
    const int width = body.value(0) + body.value(1);
    body[1] = FittedPaneSize(registry.ReadSize(QStringLiteral("pnRight.Width"), body[1]), width, 1);
    body[0] = width - body[1];
    // The properties, the typo-size and instance panes and the summary share the height; the panes between them
    // take what the two stored heights leave.
    const int height = vertical.value(0) + vertical.value(1) + vertical.value(2);
    vertical[0] = FittedPaneSize(registry.ReadSize(QStringLiteral("pcProperties.Height"), vertical[0]), height, 2);
    vertical[2] = FittedPaneSize(registry.ReadSize(QStringLiteral("cxGridSummary.Height"), vertical[2]),
                                 height - vertical[0], 1);
    vertical[1] = std::max(height - vertical[0] - vertical[2], 0);
    // The typo-sizes share the right-hand width with the instances (shown or not yet).
    dock[0] = FittedPaneSize(registry.ReadSize(QStringLiteral("pnTSV.Width"), dock[0]), body[1], 1);
    body_->setSizes(body);
    vertical_->setSizes(vertical);
    dock_->setSizes(dock);
}

void TfrmClient::SaveSettings(TCustomRegistry& registry) {
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    registry.WriteInteger(QStringLiteral("pnRight.Width"), body_->sizes().value(1));
    registry.WriteInteger(QStringLiteral("pcProperties.Height"), vertical_->sizes().value(0));
    registry.WriteInteger(QStringLiteral("cxGridSummary.Height"), vertical_->sizes().value(2));
    registry.WriteInteger(QStringLiteral("pnTSV.Width"), dock_->sizes().value(0));
    logic_->SaveSettings(registry);
}

bool TfrmClient::LoadDemo() { return LoadDemoUnderLock(false); }

bool TfrmClient::LoadDemoIntoEmptyCatalog() { return LoadDemoUnderLock(true); }

bool TfrmClient::LoadDemoUnderLock(bool onlyIntoEmpty) {
    TObjectSpace* objectSpace = GetObjectSpace(&space_->System());
    const bool stored = objectSpace && objectSpace->Database().isOpen();
    try {
        // Two programs started at once on one new catalog load one demo: the second waits for the first and
        // then finds material groups stored, which its memory, read before, may not show yet.
        std::optional<TCatalogLock> lock;
        if (stored) lock.emplace(objectSpace->Database());
        if (onlyIntoEmpty) {
            if (stored) {
                QSqlQuery groups(objectSpace->Database());
                if (!groups.exec(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT o JOIN BOLD_TYPE t "
                                                "ON t.BOLD_TYPE = o.BOLD_TYPE WHERE UPPER(t.CLASSNAME) = 'MATERIALGROUP'")) ||
                    !groups.next())
                    throw EMaterialsError(DatabaseErrorText(groups.lastError()));
                if (groups.value(0).toLongLong() != 0) return false;
            }
            if (!CatalogTakesDemo(*space_)) return false;
        }
        LoadDemoCatalog(*space_);
        if (lock) lock->Commit();
    } catch (const EMaterialsError& e) {
        ShowWarningMessage(e.Message());
        return false;
    } catch (const std::exception& e) {
        ShowWarningMessage(UserErrorText(e));
        return false;
    }
    // Shown once the demo is stored: the refresh reads the catalog anew.
    logic_->Refresh(true);
    return true;
}

bool TfrmClient::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && logic_) {
        auto panelIs = [&](int i) { return watched == statusPanels_[size_t(i)] || watched == statusIcons_[size_t(i)]; };
        QAction* action = nullptr;
        if (panelIs(1)) action = logic_->Action(QStringLiteral("ActionEditMode"));
        else if (panelIs(2)) action = logic_->Action(QStringLiteral("ActionFilterCategories"));
        else if (panelIs(3) || panelIs(4)) action = logic_->Action(QStringLiteral("ActionClipBoard"));
        if (action && action->isEnabled()) action->trigger();
    }
    return TObjectSpaceForm::eventFilter(watched, event);
}

void TfrmClient::DoShow() {
    TObjectSpaceForm::DoShow();
    // The font pages are read when the window first shows, like the user's units: a start for automation alone,
    // which never shows it, writes no keys of the user's.
    const bool fontPages = !fontPagesRead_ && ObjectSpace();
    ReadUserConfiguration(fontPages);
    if (fontPages) {
        fontPagesRead_ = true;
        ApplyFonts();
        RebuildToolsMenu();
    }
}

void TfrmClient::ApplyMeasurementBindings() { ReadUserConfiguration(false); }

void TfrmClient::ReadUserConfiguration(bool fontPages) {
    TObjectSpace* objectSpace = ObjectSpace();
    if (!objectSpace) return;
    // Values read for the first time get keys with their defaults. One program at a time reads the keys anew from
    // the catalog, makes the missing ones and saves them: two programs of one user started at the same moment make
    // each key once.
    try {
        std::optional<TCatalogLock> lock;
        if (objectSpace->Database().isOpen()) lock.emplace(objectSpace->Database());
        TRegistryConfig& registry = *GetRegistryConfig();
        registry.Reread();
        try {
            registry.LoadMeasurementBindings();
        } catch (const std::exception&) {
            // Without the user's bindings the values show in the basic units.
        }
        if (fontPages) FontManagedPages().LoadFromRegistry(registry, font());
        space_->UpdateDatabase();
        if (lock) lock->Commit();
    } catch (const std::exception&) {
        // Without the user's configuration the pages keep what they hold; a failed save is the next save's to tell.
    }
}

void TfrmClient::ApplyTreeFont(int tab) {
    // The classifier's tree has no font page.
    static const std::map<int, TFontManagedPageType> types = {
        {mtMaterial, fmpMaterial}, {mtSortament, fmpSortament}, {mtGost, fmpDocum},
        {mtShape, fmpShape},       {mtProcessing, fmpProcessing}};
    const auto type = types.find(tab);
    if (type == types.end()) return;
    ApplyFontPage(trees_[size_t(tab)], type->second);
    // Nodes take the colour of applicable or not applicable objects while the page asks for it.
    logic_->Tree(tab).ForegroundOf = [pageType = type->second](om::Object* object) -> QVariant {
        const TAbilityFontManagedPage* page = FontManagedPages().FindAbilityPage(pageType);
        if (!page || !page->Checked) return {};
        // A colour not chosen leaves the node as the view draws it.
        const TColor colour = page->ColorFor(object->get(u"abilited").toBool());
        return colour == kNoColor ? QVariant() : QVariant(ToQColor(colour));
    };
    if (trees_[size_t(tab)]) trees_[size_t(tab)]->viewport()->update();
}

void TfrmClient::ApplyFonts() {
    const TFontManagedPageList& pages = FontManagedPages();
    for (int tab = 0; tab < mtCount; ++tab) ApplyTreeFont(tab);
    ApplyFontPage(summaryGrid_, fmpObjects);
    ApplyFontPage(propertyGrid_, fmpProperties);
    ApplyFontPage(typoSizeGrid_, fmpTSV);
    ApplyFontPage(definedSizesGrid_, fmpDSV);
    ApplyFontPage(instanceGrid_, fmpSortamentEx);
    // The instance rows follow the new font.
    if (om::Object* current = logic_->Instances().GetCurrent()) ShowDesignation(current);
    else instanceGrid_->verticalHeader()->setDefaultSectionSize(DesignationRowHeight(QFontMetrics(instanceGrid_->font()), true));
    SetFavoritesFont(pages.FindByType(fmpSelected)->Font());
}

void TfrmClient::RebuildToolsMenu() {
    if (!toolsMenu_) return;
    // The registered windows' commands by their order, then the suppliers window, the window's own.
    std::vector<std::pair<int, QAction*>> entries = logic_->RegisteredMenuEntries(mmTools);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QAction*> fixed;
    for (const auto& [order, action] : entries) fixed.push_back(action);
    if (QAction* a = logic_->Action(QStringLiteral("ActionSuppliers"))) fixed.push_back(a);
    om::Object* userConfig = ObjectSpace() ? ObjectSpace()->GetUserConfig() : nullptr;
    om::Object* toolsKey = IsLiving(userConfig) ? FindUserConfigKey(userConfig, QStringLiteral("tools")) : nullptr;
    TToolsSubItem item;
    try {
        FillToolsSubItem(IsLiving(toolsKey) ? toolsKey : nullptr, item, fixed);
    } catch (const std::exception&) {
        // Tools that cannot be read leave the fixed actions.
        item.Links.clear();
        for (QAction* a : fixed) item.Links.push_back({a, nullptr, {}, {}, false});
    }
    // The menu's own tool entries go with it; the fixed actions belong to the window.
    toolsMenu_->clear();
    QHash<QString, int> seen;
    for (const TToolLink& link : item.Links) {
        if (link.BeginGroup) toolsMenu_->addSeparator();
        if (link.Action) {
            toolsMenu_->addAction(link.Action);
            continue;
        }
        auto* tool = new QAction(link.Caption, toolsMenu_);
        tool->setToolTip(link.Hint);
        tool->setStatusTip(link.Hint);
        // An entry keeps the tool's title, never its object: a reload of the object space frees the objects.
        const int occurrence = seen[link.Caption]++;
        connect(tool, &QAction::triggered, this, [this, title = link.Caption, occurrence] { RunUserTool(title, occurrence); });
        toolsMenu_->addAction(tool);
    }
}

void TfrmClient::RunUserTool(const QString& title, int occurrence) {
    om::Object* userConfig = ObjectSpace() ? ObjectSpace()->GetUserConfig() : nullptr;
    om::Object* toolsKey = IsLiving(userConfig) ? FindUserConfigKey(userConfig, QStringLiteral("tools")) : nullptr;
    if (!IsLiving(toolsKey)) return;
    // The tool of that title (the n-th of equal titles, in the menu's order) as the configuration holds it now.
    TToolsSubItem item;
    FillToolsSubItem(toolsKey, item, {});
    for (const TToolLink& link : item.Links)
        if (link.Tool && link.Caption == title && occurrence-- == 0) {
            TToolsActionManager::ToolClick(link, userConfig);
            return;
        }
}

void TfrmClient::RunSetup() {
    if (!ObjectSpace()) return;
    bool synchronised = false;
    try {
        synchronised = SetupWindow(*space_, ObjectSpace(), logic_->IsEditMode());
    } catch (const std::exception& e) {
        ShowErrorMessage(UserErrorText(e));
    }
    if (synchronised) logic_->Refresh(false);
    logic_->SetTabVisible(mtLegacy, false);
    RebuildToolsMenu();
    ApplyFonts();
    logic_->UpdateActionStates();
    SyncView();
}

void TfrmClient::keyPressEvent(QKeyEvent* event) {
    // The main window is no dialog: Escape never closes it (only "Выход" and the title bar do); in a selection for
    // a caller it is the shortcut of "Отменить выбор". Escape in the search box has moved the focus to the tree
    // before it gets here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    TObjectSpaceForm::keyPressEvent(event);
}

void TfrmClient::closeEvent(QCloseEvent* event) {
    const bool programWindow = GetCoreObject().Client == this && !GetCoreObject().Automation();
    // The program ends with its main window: the windows it opened (the favourites, the modules) close first, each
    // as its own close does; one that stays open keeps the program open.
    if (programWindow && !CloseOtherWindows()) {
        event->ignore();
        return;
    }
    // The program's own main window writes what is pending while it still stands: a refused save is shown and
    // keeps the program open with the changes.
    if (programWindow && ObjectSpace() && !ObjectSpace()->SaveBeforeClose()) {
        event->ignore();
        return;
    }
    logic_->CloseQuery();
    TManagedForm::closeEvent(event);
}

bool TfrmClient::CloseOtherWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && !window->close()) return false;
    return true;
}

TfrmClient* CreateCatalogMainWindow(TObjectSpace* objectSpace, QWidget* parent) {
    auto* window = new TfrmClient(objectSpace, parent);
    GetFormManager().SetClient(window);
    GetFormManager().SetHideFavoritesHandler([] { CloseFavoritesForm(); });
    GetCoreObject().Client = window;
    return window;
}

void InstallCatalogSelectWindows(TObjectSpace* objectSpace) {
    GetFormManager().SetSelectWindowFactory([objectSpace]() -> IObjectSelect* {
        TfrmClient* window = CreateCatalogMainWindow(objectSpace);
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        return window;
    });
}

TfrmClient* CreateCatalogMainWindow(om::System& system, TUndoManager* undo, QWidget* parent) {
    auto* window = new TfrmClient(system, undo, parent);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    GetFormManager().SetClient(window);
    GetFormManager().SetHideFavoritesHandler([] { CloseFavoritesForm(); });
    return window;
}

}  // namespace materials
