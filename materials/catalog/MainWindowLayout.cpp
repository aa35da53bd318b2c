// The main window's layout: the tabs and their trees, the grids and panels of the current object, the status bar
// and the panels that join late.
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

}  // namespace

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

}  // namespace materials
