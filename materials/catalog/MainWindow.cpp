#include "materials/catalog/MainWindow.h"

#include "materials/catalog/ClipBoardWindow.h"
#include "materials/catalog/DemoCatalog.h"
#include "materials/catalog/ProgramClipboard.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/Registry.h"
#include "materials/forms/FormManager.h"
#include "materials/model/space/CatalogEvaluator.h"
#include "materials/model/space/ObjectSpace.h"
#include "materials/model/space/CoreObject.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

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

TfrmClient::TfrmClient(om::System& system, TUndoManager* undo, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Window), space_(std::make_unique<TCatalogSpace>(system)) {
    space_->SetUndoManager(undo);
    Initialise();
}

TfrmClient::TfrmClient(TObjectSpace* objectSpace, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Window),
      space_(std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model())) {
    space_->SetUndoManager(objectSpace->UndoManager());
    TObjectSpaceForm::SetObjectSpace(objectSpace);
    Initialise();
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
    resize(1090, 738);
    setMinimumSize(800, 600);
    setWindowTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Справочник материалов")
                                                                  : QCoreApplication::applicationName());
    BuildLayout();
    BuildMenus();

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
    l.OnRepaintTree = [this] { trees_[size_t(logic_->ActiveTab())]->viewport()->update(); };
    l.OnNotFound = [this](const QString&) {
        GetMessageService().ShowMessageBox(QStringLiteral("Объект не найден."), windowTitle(), mbOK | mbIconWarning);
    };
    l.OnLoadDemo = [this] { LoadDemo(); };
    connect(l.Action(QStringLiteral("ActionClipBoard")), &QAction::triggered, this, [this] {
        if (!logic_->IsEditMode() || GetClipBoard().Count() == 0) return;
        TfrmClipBoard window(GetClipBoard(), this);
        window.exec();
    });
    connect(l.Action(QStringLiteral("ActionSubsFind")), &QAction::triggered, this, [this] {
        om::Object* row = logic_->Substitutes().ObjectAt(substitutesGrid_->currentIndex().row());
        if (om::Object* material = LinkOf(row, u"substitutes"))
            logic_->Navigate(this, TextOf(material, u"simpleLocation"));
    });
    l.CheckWriteAccess = [this] { return ObjectSpace() ? ObjectSpace()->CheckWriteAccess() : true; };
    l.OnReloadObjectSpace = [this] {
        TObjectSpace* objectSpace = ObjectSpace();
        if (!objectSpace) return;
        objectSpace->Reload();
        SetObjectSpace(objectSpace);
    };
    l.Instances().OnFocusRowMessage = [this](int row) {
        instanceGrid_->setCurrentIndex(logic_->Instances().List().index(row, 0));
    };
    l.Instances().Confirm = [this](const QString& question) {
        return GetMessageService().ShowMessageBox(question, windowTitle(), mbYesNo | mbIconQuestion) == idYes;
    };
    l.TypoSizes().ShowInformation = [this](const QString& text) {
        GetMessageService().ShowMessageBox(text, windowTitle(), mbOK | mbIconInformation);
    };
    connect(&l, &TMainWindowLogic::EditModeChanged, this, [this] { SyncView(); });
    connect(&l, &TMainWindowLogic::ClipboardCountChanged, this, [this] { SyncView(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
    // The external classifier's tab waits for the classifier engine of the object space.
    l.SetTabVisible(mtLegacy, false);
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
    selectedPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sel->addWidget(selLabel);
    sel->addWidget(selectedPath_, 1);
    root->addWidget(pnSelected_);

    auto* body = new QSplitter(Qt::Horizontal, this);
    body_ = body;
    root->addWidget(body, 1);

    // The tree stack: a button per tab, the trees in a stack.
    auto* pnTree = new QWidget(body);
    auto* treeLayout = new QVBoxLayout(pnTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(1);
    treeStack_ = new QStackedWidget(pnTree);
    for (int tab = 0; tab < mtCount; ++tab) {
        auto* button = new QPushButton(TMainWindowLogic::TabCaption(tab), pnTree);
        button->setFixedHeight(22);
        tabButtons_[size_t(tab)] = button;
        connect(button, &QPushButton::clicked, this, [this, tab] { logic_->SetActiveTab(tab); });
        auto* tree = new QTreeView(treeStack_);
        tree->setObjectName(logic_->Tree(tab).Description().Name);
        tree->setHeaderHidden(true);
        tree->setModel(&logic_->Tree(tab));
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setDragEnabled(true);
        connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, tab](const QModelIndex& current) {
                    if (logic_->SelectedNode(tab) != current) logic_->SelectNode(tab, current);
                });
        trees_[size_t(tab)] = tree;
        treeStack_->addWidget(tree);
    }
    for (QPushButton* b : tabButtons_) treeLayout->addWidget(b);
    treeLayout->addWidget(treeStack_, 1);
    body->addWidget(pnTree);

    auto* pnRight = new QWidget(body);
    auto* right = new QVBoxLayout(pnRight);
    right->setContentsMargins(0, 0, 0, 0);
    pnPrototype_ = new QWidget(pnRight);
    auto* proto = new QHBoxLayout(pnPrototype_);
    proto->addWidget(new QLabel(QStringLiteral("Сопоставленный объект"), pnPrototype_));
    proto->addWidget(new QLabel(pnPrototype_), 1);
    right->addWidget(pnPrototype_);

    auto* vertical = new QSplitter(Qt::Vertical, pnRight);
    vertical_ = vertical;
    right->addWidget(vertical, 1);
    pcProperties_ = new QTabWidget(vertical);
    propertyGrid_ = MakeGrid(pcProperties_, &logic_->PropertyValues());
    pcProperties_->addTab(propertyGrid_, QStringLiteral("Свойства"));
    auto* info = new QWidget(pcProperties_);
    auto* infoLayout = new QVBoxLayout(info);
    auto* descriptionBox = new QGroupBox(QStringLiteral("Описание"), info);
    infoLayout->addWidget(descriptionBox, 1);
    substitutesBox_ = new QGroupBox(QStringLiteral("Заменители и условия замены"), info);
    auto* subsLayout = new QVBoxLayout(substitutesBox_);
    substitutesGrid_ = MakeGrid(substitutesBox_, &logic_->Substitutes(), false);
    subsLayout->addWidget(substitutesGrid_);
    infoLayout->addWidget(substitutesBox_);
    pcProperties_->addTab(info, QStringLiteral("Дополнительная информация"));
    vertical->addWidget(pcProperties_);

    auto* pnDock = new QSplitter(Qt::Horizontal, vertical);
    dock_ = pnDock;
    pnTSV_ = new QWidget(pnDock);
    auto* tsv = new QVBoxLayout(pnTSV_);
    tsv->setContentsMargins(0, 0, 0, 0);
    typoSizeFilter_ = new QLineEdit(pnTSV_);
    typoSizeFilter_->setPlaceholderText(QStringLiteral("Фильтр"));
    typoSizeFilter_->setVisible(false);
    tsv->addWidget(typoSizeFilter_);
    typoSizeProxy_ = new QSortFilterProxyModel(this);
    typoSizeProxy_->setSourceModel(&logic_->TypoSizes().List());
    typoSizeProxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    typoSizeGrid_ = MakeGrid(pnTSV_, typoSizeProxy_);
    typoSizeGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tsv->addWidget(typoSizeGrid_);
    pnTSV_->setMinimumWidth(100);
    pnDock->addWidget(pnTSV_);
    connect(typoSizeFilter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        typoSizeProxy_->setFilterFixedString(text);
        logic_->TypoSizes().SetFilterText(text);
    });
    connect(logic_->Action(QStringLiteral("ActionTSVLocator")), &QAction::toggled, this,
            [this](bool on) { typoSizeFilter_->setVisible(on); if (!on) typoSizeFilter_->clear(); });
    connect(typoSizeGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const QModelIndex source = typoSizeProxy_->mapToSource(current);
                logic_->TypoSizes().FocusObject(logic_->TypoSizes().List().ObjectAt(source.row()));
            });
    connect(typoSizeGrid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::vector<om::Object*> selected;
        for (const QModelIndex& i : typoSizeGrid_->selectionModel()->selectedRows())
            selected.push_back(logic_->TypoSizes().List().ObjectAt(typoSizeProxy_->mapToSource(i).row()));
        logic_->TypoSizes().SetSelected(selected);
    });

    pcSortamentEx_ = new QTabWidget(pnDock);
    auto* sortPage = new QWidget(pcSortamentEx_);
    auto* sortLayout = new QVBoxLayout(sortPage);
    sortLayout->setContentsMargins(0, 0, 0, 0);
    instanceGrid_ = MakeGrid(sortPage, &logic_->Instances().List(), false);
    instanceGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sortLayout->addWidget(instanceGrid_, 1);
    // The designation is shown as text until its drawing is part of the program.
    designation_ = new QLabel(sortPage);
    designation_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sortLayout->addWidget(designation_);
    pcSortamentEx_->addTab(sortPage, QStringLiteral("Сортамент"));
    definedSizesGrid_ = MakeGrid(pcSortamentEx_, &logic_->DefinedSizes());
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

    legacyBox_ = new QGroupBox(QStringLiteral("Объект внешнего классификатора"), pnDock);
    legacyBox_->setFixedWidth(180);
    pnDock->addWidget(legacyBox_);
    vertical->addWidget(pnDock);

    summaryGrid_ = MakeGrid(vertical, &logic_->Summary());
    vertical->addWidget(summaryGrid_);
    connect(summaryGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { logic_->SetSummaryRow(logic_->Summary().ObjectAt(current.row())); });
    vertical->setSizes({193, 300, 139});
    body->addWidget(pnRight);
    body->setSizes({490, 600});

    searchBar_ = new QWidget(this);
    auto* search = new QHBoxLayout(searchBar_);
    search->setContentsMargins(2, 0, 2, 0);
    search->addWidget(new QLabel(QStringLiteral("Поиск"), searchBar_));
    auto* searchEdit = new QLineEdit(searchBar_);
    searchEdit->setFixedWidth(100);
    search->addWidget(searchEdit);
    // Fast find over the trees belongs to the search subsystem; its buttons wait for it.
    for (const char* hint : {"Найти первый", "Найти предыдущий", "Найти следующий", "Найти последний"}) {
        auto* b = new QPushButton(QString::fromUtf8(hint), searchBar_);
        b->setEnabled(false);
        search->addWidget(b);
    }
    search->addStretch(1);
    root->addWidget(searchBar_);

    statusBar_ = new QStatusBar(this);
    const int widths[6] = {50, 135, 240, 100, 70, 0};
    for (int i = 0; i < 6; ++i) {
        statusPanels_[size_t(i)] = new QLabel(statusBar_);
        if (widths[i]) statusPanels_[size_t(i)]->setMinimumWidth(widths[i]);
        statusBar_->addWidget(statusPanels_[size_t(i)], i == 5 ? 1 : 0);
    }
    statusPanels_[0]->setText(QStringLiteral("Режим"));
    statusPanels_[2]->setText(QStringLiteral("Включен фильтр по категориям"));
    statusPanels_[2]->hide();
    statusPanels_[3]->setText(QStringLiteral("Буфер обмена"));
    root->addWidget(statusBar_);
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
    add(menu_->addMenu(QStringLiteral("&Файл")), {"ActionSelectExt", "|", "ActionExit"});
    add(menu_->addMenu(QStringLiteral("&Редактор")),
        {"ActionAddToSelected", "|", "ActionInform", "ActionPelvar", "|", "ActionNewTreeNode", "ActionNewTreeLeaf",
         "ActionUpdate", "ActionDelete", "|", "ActionNewOnBasis", "|", "ActionCut", "ActionPaste"});
    add(menu_->addMenu(QStringLiteral("&Вид")),
        {"ActionViewToolBar", "ActionViewStatusBar", "ActionViewProperties", "ActionViewSummary", "ActionViewSelected",
         "ActionViewFind", "|", "ActionAbilityOnly", "ActionTSVAbility", "|", "ActionCollapse"});
    add(menu_->addMenu(QStringLiteral("&Инструменты")),
        {"ActionGlue", "ActionPairProperties", "ActionCoating", "ActionComposites", "ActionSuppliers"});
    add(menu_->addMenu(QStringLiteral("С&ервис")),
        {"ActionSelected", "ActionSearch", "ActionCodification2", "|", "ActionPropDefManager", "ActionContextManager",
         "ActionAdminCategoryAll", "ActionAnalogs", "|", "ActionSetup", "ActionEditMode", "|", "ActionFilterCategories",
         "ActionCategoriesManager", "|", "ActionClipBoard", "|", "ActionCodificator", "ActionSortamentExAll", "|",
         "ActionDataDoctor", "|", "ActionRefreshSystem", "ActionDemoCatalog"});
    add(menu_->addMenu(QStringLiteral("&Справка")), {"ActionHelp", "ActionAbout"});
    add(toolBar_, {"ActionSelectExt", "|", "ActionSearch", "|", "ActionCollapse", "|", "ActionAbilityOnly", "|",
                   "ActionAddToSelected", "ActionSelected", "|", "ActionInform", "ActionAnalogs", "|",
                   "ActionNewTreeNode", "ActionNewTreeLeaf", "ActionUpdate", "ActionDelete", "ActionNewOnBasis", "|",
                   "ActionCut", "ActionPaste", "|", "ActionExit"});
    // Shortcuts and context menus of the grids: every action is reachable from the window.
    for (const QString& list : l.ActionListNames())
        for (QAction* a : l.ActionList(list)) addAction(a);
    for (QTreeView* tree : trees_) {
        tree->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const char* name : {"ActionSelectExt", "ActionCollapse", "ActionAddToSelected", "ActionInform",
                                 "ActionAnalogs", "ActionNewTreeNode", "ActionNewTreeLeaf", "ActionUpdate",
                                 "ActionDelete", "ActionNewOnBasis", "ActionCut", "ActionPaste"})
            tree->addAction(l.Action(QString::fromLatin1(name)));
    }
    instanceGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    instanceGrid_->addActions(l.ActionList(QStringLiteral("ActionListSortamentEx")));
    typoSizeGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    typoSizeGrid_->addActions(l.ActionList(QStringLiteral("ActionListTypoSizes")));
    substitutesGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    substitutesGrid_->addActions(l.ActionList(QStringLiteral("ActionListSubs")));
    summaryGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    summaryGrid_->addActions(l.ActionList(QStringLiteral("ActionListSummary")));
}

void TfrmClient::FocusChanged(QWidget* now) {
    if (!logic_ || !now || now->window() != this) return;
    int kind = ackOther;
    for (int tab = 0; tab < mtCount; ++tab)
        if (now == trees_[size_t(tab)] || now == tabButtons_[size_t(tab)]) {
            static const int kinds[mtCount] = {ackMaterialTree, ackSortamentTree, ackProcessingTree, ackShapeTree,
                                               ackGostTree, ackLegacyTree};
            kind = kinds[tab];
        }
    if (now == typoSizeGrid_ || now == typoSizeFilter_) kind = ackTypoSizes;
    if (now == instanceGrid_ || now == pcSortamentEx_) kind = ackSortamentEx;
    if (now == propertyGrid_ || now == pcProperties_) kind = ackProperties;
    if (now == summaryGrid_) kind = ackSummary;
    if (kind != logic_->ActiveControlKind()) logic_->ActiveControlChanged(kind);
}

void TfrmClient::SelectTreeNode(int tab, const QModelIndex& index) {
    QTreeView* tree = trees_[size_t(tab)];
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->setCurrentIndex(index);
    if (index.isValid()) tree->scrollTo(index);
    else tree->collapseAll();
}

void TfrmClient::SyncView() {
    if (!logic_ || !statusBar_) return;
    const TMainWindowLogic& l = *logic_;
    const TMainPanels& p = l.Panels();
    treeStack_->setCurrentIndex(l.ActiveTab());
    for (int tab = 0; tab < mtCount; ++tab) {
        tabButtons_[size_t(tab)]->setVisible(l.IsTabVisible(tab));
        QFont f = tabButtons_[size_t(tab)]->font();
        f.setBold(tab == l.ActiveTab());
        tabButtons_[size_t(tab)]->setFont(f);
    }
    toolBar_->setVisible(p.ToolBar);
    statusBar_->setVisible(p.StatusBar);
    pnSelected_->setVisible(p.SelectedBar);
    searchBar_->setVisible(p.SearchBar);
    pcProperties_->setVisible(p.Properties);
    pnPrototype_->setVisible(p.Prototype);
    pnTSV_->setVisible(p.TypoSizes);
    pcSortamentEx_->setVisible(p.SortamentEx);
    legacyBox_->setVisible(p.LegacyBox);
    summaryGrid_->setVisible(p.Summary);
    substitutesBox_->setVisible(p.Substitutes);
    pcProperties_->setTabVisible(1, p.AdditionalInfo);
    selectedPath_->setText(l.SelectedPath());
    statusPanels_[1]->setText(l.EditStateText());
    statusPanels_[2]->setVisible(p.CategoryFilter);
    const bool edit = logic_->IsEditMode();
    statusPanels_[3]->setVisible(edit);
    statusPanels_[4]->setVisible(edit);
    statusPanels_[4]->setText(QString::number(GetClipBoard().Count()));
    om::Object* instance = logic_->Instances().GetCurrent();
    designation_->setText(instance ? TextOf(instance, u"name") : QString());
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
    const int total = body.value(0) + body.value(1);
    body[1] = registry.ReadInteger(QStringLiteral("pnRight.Width"), body[1]);
    body[0] = std::max(total - body[1], 0);
    vertical[0] = registry.ReadInteger(QStringLiteral("pcProperties.Height"), vertical[0]);
    vertical[2] = registry.ReadInteger(QStringLiteral("cxGridSummary.Height"), vertical[2]);
    dock[0] = registry.ReadInteger(QStringLiteral("pnTSV.Width"), dock[0]);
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

bool TfrmClient::LoadDemo() {
    try {
        LoadDemoCatalog(*space_);
    } catch (const EMaterialsError& e) {
        GetMessageService().ShowMessageBox(e.Message(), windowTitle(), mbOK | mbIconWarning);
        return false;
    } catch (const std::exception& e) {
        GetMessageService().ShowMessageBox(QString::fromUtf8(e.what()), windowTitle(), mbOK | mbIconWarning);
        return false;
    }
    logic_->Refresh(true);
    return true;
}

bool TfrmClient::LoadDemoIntoEmptyCatalog() { return CatalogTakesDemo(*space_) && LoadDemo(); }

void TfrmClient::closeEvent(QCloseEvent* event) {
    logic_->CloseQuery();
    TManagedForm::closeEvent(event);
}

TfrmClient* CreateCatalogMainWindow(TObjectSpace* objectSpace, QWidget* parent) {
    auto* window = new TfrmClient(objectSpace, parent);
    GetFormManager().SetClient(window);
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
    return window;
}

}  // namespace materials
