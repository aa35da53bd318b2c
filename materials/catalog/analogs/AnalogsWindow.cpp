/*
 * Runs the window that searches for analogs of an object: ticked property rows above, results
 * below as a list or a tree, with the values of the current result beside them. The logic object
 * holds rows, ticks and results; the window refills its widgets from it and passes the user's
 * changes back. FindOrStop() runs the search within the button's handler, while the logic's
 * reports process events, so clicks arrive before Search() has returned. Editing and closing
 * therefore check Searching() first, and the same button then serves as the stop.
 */
#include "materials/catalog/analogs/AnalogsWindow.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/PropertiesPanel.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/Registry.h"
#include "materials/model/ModelHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <array>

namespace materials {

namespace {

// Both result views keep the object under this role as a plain pointer. The items do not own it,
// so the views have to be cleared or refilled when the results change.
constexpr int kAnalogObjectRole = Qt::UserRole + 11;

// Null for no item and also for an item without an object, such as the bold roots of the tree,
// because an empty QVariant yields a null pointer.
om::Object* AnalogObjectOf(const QTreeWidgetItem* item) {
    return item ? static_cast<om::Object*>(item->data(0, kAnalogObjectRole).value<void*>()) : nullptr;
}

QString AnalogFileFilter() { return QStringLiteral("Файлы условий поиска (*.xml);;Все файлы (*)"); }

}  // namespace

TfrmObjectAnalogs::TfrmObjectAnalogs(TCatalogSpace& space, om::Object* source, om::Object* owner, QWidget* parent)
    : TManagedForm(parent), logic_(std::make_unique<TObjectAnalogsLogic>(space, source, owner)) {
    setObjectName(QStringLiteral("frmObjectAnalogs"));
    setWindowTitle(logic_->Caption());
    SetHelpContextOf(this, 916);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    // Registers the action in actions_, where Action() later finds it by name, so a renamed action
    // must be renamed in those calls too. The handler is tied to triggered, which setChecked()
    // does not emit: ShowResultsAsTree() and ShowSubProperties() can set their check marks without
    // being called again.
    auto act = [this](const char* name, const char* caption, const char* key, auto handler) {
        QAction* a = MakeWindowAction(this, actions_, name, QString::fromUtf8(caption),
                                      QStringLiteral("TfrmObjectAnalogs"), QString::fromLatin1(key));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // The handlers below capture this lambda by value, because the local is gone once the
    // constructor returns, while the actions live on.
    auto rowsChanged = [this] {
        FillGrid();
        RefreshStatus();
        UpdateActions();
    };
    QAction* selectAll = act("ActionSelectAll", "Выделить все", "", [this, rowsChanged] {
        logic_->TickAll(true);
        rowsChanged();
    });
    QAction* unselectAll = act("ActionUnSelectAll", "Отменить выделение", "", [this, rowsChanged] {
        logic_->TickAll(false);
        rowsChanged();
    });
    QAction* invert = act("ActionInvertSelection", "Изменить выделение", "", [this, rowsChanged] {
        logic_->InvertTicks();
        rowsChanged();
    });
    // The source of the value a row was copied from: the object the source object inherits it from.
    QAction* inheritedInfo = act("ActionInheritedInfo", "Информация об источнике свойства...", "Alt+F3", [this] {
        // FocusedRow() is -1 when no row is current, and UpdateActions() passes that value on as
        // well, so RowInherited() has to accept it.
        const int row = FocusedRow();
        om::Object* holder = logic_->RowInherited(row) ? logic_->RowHolder(row) : nullptr;
        if (IPropertyPanelProvider* values = PropertyPanels(logic_->Space()); holder && values) values->ShowSource(*holder);
    });
    QAction* addToSelected = act("ActionAddToSelected", "Включить в избранное", "Shift+Ins",
                                 [this] { AddObjectToSelected(TObjectAnalogsLogic::StandsFor(CurrentResult())); });
    QAction* find = act("ActionFind", "Показать объект в справочнике", "Alt+F", [this] {
        om::Object* current = TObjectAnalogsLogic::StandsFor(CurrentResult());
        if (!current || !locate_) return;
        // When the object could not be shown, this window returns to the front and the user stays
        // with the results.
        if (!locate_(TextOf(current, u"simpleLocation"))) {
            raise();
            activateWindow();
        }
    });
    QAction* inform = act("ActionObjectInform", "Подробнее...", "F3", [this] {
        if (om::Object* current = TObjectAnalogsLogic::StandsFor(CurrentResult())) InformObjectByClass(current);
    });
    // The category assignment of the selected results that may receive categories (the list page) or of the
    // current one (the tree page): one object alone, several as a list.
    QAction* categories = act("ActionCategoriesManager", "Назначить категорию...", "", [this, &space] {
        // The targets are collected again at the press and not kept from UpdateActions(), so the
        // request matches the selection of this moment.
        const std::vector<om::Object*> objects = CategoryTargets();
        if (objects.empty()) return;
        TOpenRequest request(space);
        if (objects.size() == 1) request.Start = objects.front();
        else request.Objects = objects;
        request.Editable = true;
        OpenRegistered(extid::CategoriesAssign, request);
        UpdateActions();
    });
    // Hidden until SetCategoriesAllowed() permits it. UpdateActions() reads this visibility as the
    // permission.
    categories->setVisible(false);
    QAction* asTree = act("ActionResultsAsTree", "Результаты поиска в виде дерева", "", [this](bool on) {
        ShowResultsAsTree(on);
    });
    asTree->setCheckable(true);
    QAction* collapse = act("ActionCollapseTree", "Свернуть дерево", "F5", [this] { tree_->collapseAll(); });
    QAction* ability = act("ActionAbilityOnly", "Показать объекты с учетом применяемости", "", [this](bool on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        logic_->SetAbilityChecked(on);
        FillResults();
        // A tree not built yet needs no work here: the first switch to it builds it from the
        // results as they are filtered by then.
        if (treeBuilt_) FillTree();
        QApplication::restoreOverrideCursor();
        UpdateActions();
    });
    ability->setCheckable(true);
    QAction* save = act("ActionSaveConditions", "Сохранить условия поиска...", "", [this] {
        QString file = QFileDialog::getSaveFileName(this, QString(), QString(), AnalogFileFilter());
        // An empty name means that the dialog was cancelled.
        if (file.isEmpty()) return;
        // Only a name without any suffix is completed: "steel" becomes "steel.xml", while
        // "steel.v2" stays as typed.
        if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xml");
        SaveConditions(file);
    });
    QAction* subProperties = act("ActionViewSubProperties", "Свойства объекта", "", [this](bool on) {
        ShowSubProperties(on);
    });
    subProperties->setCheckable(true);
    // The source of the focused value of the object properties: the properties frame binds it.
    QAction* subInfo = act("ActionInheritedSubInfo", "Информация об источнике свойства...", "Ctrl+F3", [] {});
    // Remains disabled when there is no properties provider, as no frame then takes the action
    // over.
    subInfo->setEnabled(false);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splSettings"));
    // Neither part can be dragged down to nothing, so the settings and the results both stay
    // reachable.
    splitter->setChildrenCollapsible(false);
    settingsSplitter_ = splitter;
    root->addWidget(splitter, 1);
    // The settings: the rows with their toolbar, and "Искать".
    auto* settings = new QWidget(splitter);
    settings->setObjectName(QStringLiteral("pnSettings"));
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    auto* conditionsBar = new QToolBar(settings);
    conditionsBar->setWindowTitle(AnalogText(QStringLiteral("Условия поиска")));
    auto* conditionsCaption = new QLabel(AnalogText(QStringLiteral("Условия поиска")), settings);
    QFont boldCaption = conditionsCaption->font();
    boldCaption.setBold(true);
    conditionsCaption->setFont(boldCaption);
    settingsLayout->addWidget(conditionsCaption);
    conditionsBar->addActions({selectAll, unselectAll, invert});
    conditionsBar->addSeparator();
    conditionsBar->addAction(inheritedInfo);
    settingsLayout->addWidget(conditionsBar);
    grid_ = new QTreeWidget(settings);
    grid_->setObjectName(QStringLiteral("grdProperties"));
    grid_->setRootIsDecorated(false);
    // The column numbers are used elsewhere: 0 carries the tick, 1 the name with the mark of an
    // inherited value, and 2 the value, which a double click edits.
    grid_->setHeaderLabels({QString(), AnalogText(QStringLiteral("Наименование свойства")),
                            AnalogText(QStringLiteral("Значение")), AnalogText(QStringLiteral("Ед.изм.")),
                            AnalogText(QStringLiteral("Контекст (для справки)"))});
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->addActions({selectAll, unselectAll, invert, inheritedInfo});
    settingsLayout->addWidget(grid_, 1);
    auto* classes = new QGroupBox(AnalogText(QStringLiteral("Искать")), settings);
    classes->setObjectName(QStringLiteral("cgClasses"));
    auto* classLayout = new QGridLayout(classes);
    for (int item = 0; item < aiCount; ++item) {
        auto* box = new QCheckBox(TObjectAnalogsLogic::RootText(item), classes);
        box->setObjectName(QStringLiteral("cbClass%1").arg(item));
        box->setChecked(logic_->ClassTicked(item));
        // Three boxes to a row: item 4 goes to row 1, column 1.
        classLayout->addWidget(box, item / 3, item % 3);
        connect(box, &QCheckBox::toggled, this, [this, item](bool on) {
            if (filling_) return;
            logic_->SetClassTicked(item, on);
            RefreshStatus();
            UpdateActions();
        });
        // Kept by class number, so that FindOrStop() can lock and release all boxes around a
        // search.
        classBoxes_[size_t(item)] = box;
    }
    settingsLayout->addWidget(classes);

    // The results: their toolbar with the count, the list and the tree.
    auto* results = new QWidget(splitter);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    // The caption of the results with the count, then their toolbar.
    auto* resultsHead = new QHBoxLayout;
    auto* resultsCaption = new QLabel(AnalogText(QStringLiteral("Результаты поиска")), results);
    QFont bold = resultsCaption->font();
    bold.setBold(true);
    resultsCaption->setFont(bold);
    count_ = new QLabel(results);
    count_->setObjectName(QStringLiteral("lblCount"));
    resultsHead->addWidget(resultsCaption);
    resultsHead->addStretch(1);
    resultsHead->addWidget(count_);
    resultsLayout->addLayout(resultsHead);
    auto* resultsBar = new QToolBar(results);
    resultsBar->addActions({addToSelected, find, inform, categories});
    resultsBar->addSeparator();
    resultsBar->addActions({ability, asTree, collapse});
    resultsBar->addSeparator();
    resultsBar->addActions({save, subProperties});
    resultsLayout->addWidget(resultsBar);
    pages_ = new QStackedWidget(results);
    list_ = new QTreeWidget(pages_);
    list_->setObjectName(QStringLiteral("lvResults"));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    // Several results may be selected, but only the category command uses the selection; the other
    // commands work on the current item.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addActions({addToSelected, find, inform, categories, ability, asTree});
    tree_ = new QTreeWidget(pages_);
    tree_->setObjectName(QStringLiteral("btvResults"));
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree_->addActions({addToSelected, find, inform, categories, ability, asTree, collapse});
    // The order fixes the page numbers, 0 for the list and 1 for the tree, which CurrentResult(),
    // CategoryTargets(), ShowResultsAsTree() and UpdateActions() rely on.
    pages_->addWidget(list_);
    pages_->addWidget(tree_);
    // At the right of the results, behind a splitter, the values of the current result.
    resultsSplitter_ = new QSplitter(Qt::Horizontal, results);
    resultsSplitter_->setObjectName(QStringLiteral("splSubProperties"));
    resultsSplitter_->setChildrenCollapsible(false);
    resultsSplitter_->addWidget(pages_);
    subPanel_ = new QWidget(resultsSplitter_);
    subPanel_->setObjectName(QStringLiteral("pnSubProperties"));
    auto* subLayout = new QVBoxLayout(subPanel_);
    subLayout->setContentsMargins(0, 0, 0, 0);
    subGrid_ = new QTableView(subPanel_);
    subGrid_->setObjectName(QStringLiteral("grdSubProperties"));
    subGrid_->setModel(&logic_->SubProperties());
    subGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    subGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    subGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    subGrid_->verticalHeader()->hide();
    subGrid_->horizontalHeader()->setStretchLastSection(true);
    subGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    subGrid_->addAction(subInfo);
    // The values are those of the properties frame, read-only, with the source of the focused inherited value; its
    // other commands are not the window's.
    if (IPropertyPanelProvider* values = PropertyPanels(space)) {
        QList<QAction*> frameActions;
        // The frame finds its commands by position. Position 1 gets the one command offered here,
        // and the other eight are blank actions that fill their places and appear in no menu or
        // toolbar.
        for (int position = 0; position < 9; ++position) frameActions << (position == 1 ? subInfo : new QAction(this));
        auto* filters = new QComboBox(subPanel_);
        // The frame wants a filter box, but this window offers no filters, so the box exists
        // unseen.
        filters->hide();
        // The callback reads locate_ when it is called, so a function set later through
        // SetLocate() works too; without one it answers false.
        subFrame_ = values->MakeFrame(space, *subGrid_, logic_->SubProperties(), *filters, frameActions,
                                      [this](const QString& reference) { return locate_ && locate_(reference); });
        subFrame_->SetAllowEdit(false);
        subFrame_->SetActive(true);
    }
    // The columns fit the values of each object shown.
    connect(&logic_->SubProperties(), &TExpressionListModel::ListChanged, subGrid_,
            [this] { subGrid_->resizeColumnsToContents(); });
    subLayout->addWidget(subGrid_);
    resultsSplitter_->addWidget(subPanel_);
    // Width gained by enlarging the window goes to the results, while the values panel keeps its
    // own.
    resultsSplitter_->setStretchFactor(0, 1);
    resultsSplitter_->setStretchFactor(1, 0);
    resultsSplitter_->setSizes({560, 300});
    resultsLayout->addWidget(resultsSplitter_, 1);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    // The status bar and the buttons.
    auto* bottom = new QHBoxLayout;
    statusImage_ = new QLabel(this);
    statusImage_->setFixedSize(16, 16);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    progress_ = new QProgressBar(this);
    progress_->setMaximumWidth(160);
    progress_->setVisible(false);
    btnFind_ = new QPushButton(AnalogText(QStringLiteral("&Найти")), this);
    btnFind_->setObjectName(QStringLiteral("btnFind"));
    btnFind_->setDefault(true);
    btnClose_ = new QPushButton(AnalogText(QStringLiteral("&Закрыть")), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    auto* btnHelp = new QPushButton(AnalogText(QStringLiteral("&Справка")), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    bottom->addWidget(statusImage_);
    bottom->addWidget(status_, 1);
    bottom->addWidget(progress_);
    bottom->addWidget(btnFind_);
    bottom->addWidget(btnClose_);
    bottom->addWidget(btnHelp);
    root->addLayout(bottom);

    connect(btnFind_, &QPushButton::clicked, this, [this] { FindOrStop(); });
    connect(btnClose_, &QPushButton::clicked, this, [this] { close(); });
    connect(grid_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // FillGrid() also triggers this signal when it sets ticks, texts and icons; without the
        // filling_ test it would write half-built rows back into the logic.
        if (filling_ || column != 0) return;
        logic_->SetRowTicked(grid_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
        RefreshStatus();
        UpdateActions();
    });
    connect(grid_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(grid_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 2) EditValue(grid_->indexOfTopLevelItem(item));
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { CurrentResultChanged(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { CurrentResultChanged(); });
    // The double click goes through the action, so it obeys the same conditions as the button: no
    // search running, a current result and a function to locate with.
    connect(list_, &QTreeWidget::itemDoubleClicked, find, [find] {
        if (find->isEnabled()) find->trigger();
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, find, [find](QTreeWidgetItem* item) {
        // Only a leaf is located; on an item with children the double click is left to open or
        // close the branch.
        if (item && item->childCount() == 0 && find->isEnabled()) find->trigger();
    });

    // Each report moves the bar one step, held at the maximum that FindOrStop() computed.
    // Processing events here lets the window repaint and a press on "Стоп" arrive, and it also
    // means that other handlers can run in the middle of Search().
    logic_->OnPosition = [this] {
        progress_->setValue(std::min(progress_->value() + 1, progress_->maximum()));
        QCoreApplication::processEvents();
    };
    logic_->OnStatus = [this](const QString& text) {
        status_->setText(text);
        QCoreApplication::processEvents();
    };
    FillGrid();
    FillResults();
    resize(900, 640);
    ShowSubProperties(false);
    UpdateActions();
}

// Covers a window destroyed without passing through closeEvent() or reject(), which release the
// handler themselves. The handler captures this window, so it must not stay installed.
TfrmObjectAnalogs::~TfrmObjectAnalogs() {
    // The indicator never calls a closed window.
    if (bound_) GetProgressIndicator().SetHandler(false, nullptr);
}

// An empty function hides the find command altogether, as there is no catalogue to show the object
// in.
void TfrmObjectAnalogs::SetLocate(std::function<bool(const QString&)> locate) {
    locate_ = std::move(locate);
    Action(QStringLiteral("ActionFind"))->setVisible(bool(locate_));
    UpdateActions();
}

void TfrmObjectAnalogs::ShowSubProperties(bool on) {
    TAnalogsSettings& stored = logic_->StoredSettings();
    // The width the panel had is kept while it is hidden.
    if (!on) KeepSubPropertiesWidth();
    subPanel_->setVisible(on);
    Action(QStringLiteral("ActionViewSubProperties"))->setChecked(on);
    Action(QStringLiteral("ActionInheritedSubInfo"))->setVisible(on);
    if (on && stored.SubPropertiesWidth > 0) {
        const QList<int> sizes = resultsSplitter_->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // With 860 to share and a stored width of 250 the results get 610. If the total is not
        // above the stored width, say 200 against 250, the sizes become 100 and 250, which the
        // splitter treats as proportions and scales to the room it has.
        if (total > stored.SubPropertiesWidth) resultsSplitter_->setSizes({total - stored.SubPropertiesWidth, stored.SubPropertiesWidth});
        else resultsSplitter_->setSizes({std::max(total / 2, 1), stored.SubPropertiesWidth});
    }
    stored.ViewSubProperties = on;
}

void TfrmObjectAnalogs::KeepSubPropertiesWidth() {
    // A hidden panel has size 0 in the splitter, and storing that would lose the width to restore
    // later.
    if (const int width = resultsSplitter_->sizes().value(1); !subPanel_->isHidden() && width > 0)
        logic_->StoredSettings().SubPropertiesWidth = width;
}

void TfrmObjectAnalogs::LoadSettings(TCustomRegistry& registry) {
    TAnalogsSettings& stored = logic_->StoredSettings();
    stored.Load(registry);
    // The panels are measured in the size the window reopens with.
    if (QLayout* l = layout()) l->activate();
    // With 600 in all and 580 stored, the limit is max(520, 300), so the settings get 520 and the
    // results 80. In a low window of 100 the limit is max(20, 50), which gives each half. A total
    // of 0 means that nothing is laid out yet; the stored height is then used unlimited against a
    // remainder of 1.
    if (stored.SettingsHeight > 0) {
        const QList<int> sizes = settingsSplitter_->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // The results keep a part of the window whatever height was stored.
        const int height = total > 0 ? std::min(stored.SettingsHeight, std::max(total - 80, total / 2)) : stored.SettingsHeight;
        settingsSplitter_->setSizes({height, std::max(total - height, 1)});
    }
    // Comes after Load(), because it uses the width and the visibility just read.
    ShowSubProperties(stored.ViewSubProperties);
}

void TfrmObjectAnalogs::SaveSettings(TCustomRegistry& registry) {
    TAnalogsSettings& stored = logic_->StoredSettings();
    // A height of 0 comes from a window that was never laid out; the height loaded before is then
    // kept.
    if (const int height = settingsSplitter_->sizes().value(0); height > 0) stored.SettingsHeight = height;
    KeepSubPropertiesWidth();
    stored.ViewSubProperties = Action(QStringLiteral("ActionViewSubProperties"))->isChecked();
    stored.Save(registry);
}

// Both views call this, but CurrentResult() looks at the visible page. A change in the hidden
// view, such as clearing the tree, therefore does not replace the object whose values are shown.
void TfrmObjectAnalogs::CurrentResultChanged() {
    logic_->SetCurrentResult(CurrentResult());
    if (subFrame_) subFrame_->SetPropHavingObject(TObjectAnalogsLogic::StandsFor(CurrentResult()));
    UpdateActions();
}

int TfrmObjectAnalogs::FocusedRow() const {
    return grid_->currentItem() ? grid_->indexOfTopLevelItem(grid_->currentItem()) : -1;
}

void TfrmObjectAnalogs::EditValue(int row) {
    // A false answer from EditRowValue() leaves conditions and grid as they are. The check for a
    // running search is needed here too, since events are processed during it.
    if (logic_->Searching() || !logic_->EditRowValue(row)) return;
    // The conditions follow the edited value.
    logic_->BuildConditions();
    // The whole grid is built anew, because the value text sits in a label inside a cell widget
    // and not in the item.
    FillGrid();
    RefreshStatus();
    UpdateActions();
}

void TfrmObjectAnalogs::SetCategoriesAllowed(bool on) {
    Action(QStringLiteral("ActionCategoriesManager"))->setVisible(on);
    UpdateActions();
}

std::vector<om::Object*> TfrmObjectAnalogs::CategoryTargets() const {
    std::vector<om::Object*> objects;
    const TCatalogSpace& space = logic_->Space();
    // With no opener registered the list stays empty, and that keeps the command disabled.
    if (!HasOpener(space, extid::CategoriesAssign)) return objects;
    // Takes an object only if the opener accepts this very object and it is not listed yet. Two
    // selected results that stand for the same object give one target, so the request opens for a
    // single object and not for a list.
    const auto take = [&](QTreeWidgetItem* item) {
        om::Object* object = TObjectAnalogsLogic::StandsFor(AnalogObjectOf(item));
        if (object && HasOpener(space, extid::CategoriesAssign, object) &&
            std::find(objects.begin(), objects.end(), object) == objects.end())
            objects.push_back(object);
    };
    // The tree lets one item be selected, so its current item is the whole choice.
    if (pages_->currentIndex() == 1) take(tree_->currentItem());
    else
        for (QTreeWidgetItem* item : list_->selectedItems()) take(item);
    return objects;
}

QAction* TfrmObjectAnalogs::Action(const QString& name) const { return FindWindowAction(actions_, name); }

// Row i of the grid is row i of the logic. The ticks, the edit buttons and FocusedRow() all use
// this number, so the grid must not be sorted or filtered on its own.
void TfrmObjectAnalogs::FillGrid() {
    // Set for the whole fill, so that the itemChanged signals it causes are not taken for the
    // user's ticks.
    filling_ = true;
    // Remembered before clear() drops the current item. Without one, row 0 becomes current; if the
    // list has become shorter than the remembered row, none is chosen.
    const int current = grid_->currentItem() ? grid_->indexOfTopLevelItem(grid_->currentItem()) : 0;
    grid_->clear();
    const std::vector<om::Object*>& rows = logic_->Rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        om::Object* row = rows[size_t(i)];
        auto* item = new QTreeWidgetItem(grid_, {QString(), TextOf(LinkOf(row, u"propDef"), u"name"),
                                                 QString(), logic_->RowUnitText(i),
                                                 TextOf(LinkOf(row, u"context"), u"name")});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, logic_->RowTicked(i) ? Qt::Checked : Qt::Unchecked);
        if (logic_->RowInherited(i)) {
            // Marks a value taken over from another object; the tooltip names the holder that
            // "Информация об источнике свойства..." opens.
            item->setIcon(1, QIcon(CommonImage(20)));
            item->setToolTip(1, TextOf(logic_->RowHolder(i), u"displayValue"));
        }
        // The value with its ellipsis, which edits it.
        auto* cell = new QWidget(grid_);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(2, 0, 0, 0);
        cellLayout->setSpacing(2);
        cellLayout->addWidget(new QLabel(logic_->RowValueText(i), cell), 1);
        auto* edit = new QToolButton(cell);
        edit->setObjectName(QStringLiteral("btnEditValue"));
        edit->setText(QStringLiteral("..."));
        edit->setFixedSize(20, 18);
        edit->setEnabled(!logic_->Searching());
        // The number is captured by value and holds until the next fill, which replaces the
        // buttons together with the rows.
        connect(edit, &QToolButton::clicked, this, [this, i] { EditValue(i); });
        cellLayout->addWidget(edit);
        grid_->setItemWidget(item, 2, cell);
    }
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->resizeColumnToContents(c);
    if (current >= 0 && current < grid_->topLevelItemCount()) grid_->setCurrentItem(grid_->topLevelItem(current));
    filling_ = false;
}

void TfrmObjectAnalogs::FillResults() {
    list_->clear();
    for (om::Object* o : logic_->VisibleResults()) {
        QString text = TextOf(o, u"displayValue");
        // An object without a display text is still listed, by class name and database number, for
        // instance "Material 15".
        if (text.isEmpty()) text = QStringLiteral("%1 %2").arg(o->classInfo().name, QString::number(o->dbId()));
        auto* item = new QTreeWidgetItem(list_, {text});
        item->setIcon(0, ObjectClassIcon(o));
        item->setData(0, kAnalogObjectRole, QVariant::fromValue<void*>(o));
    }
    count_->setText(QStringLiteral("  ") + logic_->CountText());
    // The former current item went with the old list, so the logic is told the result again and
    // does not hold on to an object no longer shown.
    logic_->SetCurrentResult(CurrentResult());
}

void TfrmObjectAnalogs::FillTree() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tree_->clear();
    // A std::function and not auto, because the lambda has to call itself for the children.
    std::function<void(QTreeWidgetItem*, const TObjectAnalogsLogic::TNode&)> add =
        [&](QTreeWidgetItem* parent, const TObjectAnalogsLogic::TNode& node) {
            auto* item = new QTreeWidgetItem(parent, {node.Text});
            item->setData(0, kAnalogObjectRole, QVariant::fromValue<void*>(node.Object));
            item->setIcon(0, ObjectClassIcon(TObjectAnalogsLogic::StandsFor(node.Object)));
            for (const auto& child : node.Children) add(item, child);
        };
    for (const auto& root : logic_->Tree()) {
        // The roots are headings and get no object, so CurrentResult() is null on them and the
        // commands for a result are disabled.
        auto* item = new QTreeWidgetItem(tree_, {root.Text});
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        item->setIcon(0, TreeImageIcon(34));
        item->setDisabled(!root.Enabled);
        for (const auto& child : root.Children) add(item, child);
    }
    // Keeps later page switches from building the tree again. FindOrStop() resets it, as a new
    // search makes the tree stale.
    treeBuilt_ = true;
    QApplication::restoreOverrideCursor();
}

void TfrmObjectAnalogs::ShowResultsAsTree(bool on) {
    // Read before the page changes, because CurrentResult() answers for the visible page.
    om::Object* current = CurrentResult();
    if (on && !treeBuilt_) FillTree();
    pages_->setCurrentIndex(on ? 1 : 0);
    Action(QStringLiteral("ActionResultsAsTree"))->setChecked(on);
    logic_->SetCurrentResult(CurrentResult());
    // The focus follows the object to the other view.
    QTreeWidget* view = on ? tree_ : list_;
    if (current) {
        // Selects the first item in tree order that holds the object, even if it stands under
        // several branches. If the other view does not contain it, that view keeps its own current
        // item.
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            if (AnalogObjectOf(*it) == current) {
                view->setCurrentItem(*it);
                view->scrollToItem(*it);
                break;
            }
    }
    UpdateActions();
}

om::Object* TfrmObjectAnalogs::CurrentResult() const {
    return AnalogObjectOf(pages_->currentIndex() == 1 ? tree_->currentItem() : list_->currentItem());
}

// One button starts and stops. A press during a search comes from the events processed inside
// Search(), so it only records the request and returns; the outer call then finishes and restores
// the window.
void TfrmObjectAnalogs::FindOrStop() {
    if (logic_->Searching()) {
        logic_->RequestStop();
        return;
    }
    if (!logic_->CanFind()) return;
    // Returning to the list first means that the tree is not visible while it is out of date; the
    // next switch builds it from the new results.
    ShowResultsAsTree(false);
    treeBuilt_ = false;
    tree_->clear();
    // Both views are emptied before the search, since their items point to the results of the
    // previous one.
    list_->clear();
    btnFind_->setText(AnalogText(QStringLiteral("С&топ")));
    grid_->setEnabled(false);
    for (QCheckBox* box : classBoxes_) box->setEnabled(false);
    btnClose_->setEnabled(false);
    statusImage_->clear();
    progress_->setValue(0);
    progress_->setVisible(true);
    UpdateActions();
    try {
        // Comes before the bar is scaled, because the maximum is read from the conditions built
        // here.
        logic_->BuildConditions();
        int count = 0;
        for (int item = 0; item < aiCount; ++item) count += logic_->ClassTicked(item) ? 1 : 0;
        // One step for each enabled condition in each ticked class: 4 conditions and 2 classes
        // give 8. At least 1 is needed, because a bar with the range 0 to 0 shows a busy animation
        // instead of progress.
        progress_->setMaximum(std::max(1, logic_->Contexts().front()->EnabledCount() * count));
        logic_->Search();
    } catch (const std::exception& e) {
        // The error ends here and is not passed on, so the lines after it run in every case and
        // release the grid, the boxes and the close button.
        ShowErrorMessage(UserErrorText(e));
    }
    progress_->setVisible(false);
    btnFind_->setText(AnalogText(QStringLiteral("&Найти")));
    grid_->setEnabled(true);
    for (QCheckBox* box : classBoxes_) box->setEnabled(true);
    btnClose_->setEnabled(true);
    FillResults();
    RefreshStatus();
    UpdateActions();
}

void TfrmObjectAnalogs::SaveConditions(const QString& fileName) {
    try {
        logic_->SaveConditions(fileName);
    } catch (const EMaterialsError& e) {
        ShowErrorMessage(e.Message());
    } catch (const std::exception& e) {
        ShowErrorMessage(UserErrorText(e));
    }
}

void TfrmObjectAnalogs::RefreshStatus() {
    // During a search the status line belongs to the logic's OnStatus texts and must not be
    // overwritten.
    if (logic_->Searching()) return;
    bool changed = false;
    status_->setText(logic_->ConditionsStatus(&changed));
    if (changed) statusImage_->setPixmap(CommonImage(47));
    else statusImage_->clear();
}

// Sets every command from the present state and keeps nothing, so it can be called after any
// change and in any order.
void TfrmObjectAnalogs::UpdateActions() {
    const bool idle = !logic_->Searching();
    const bool current = CurrentResult() != nullptr;
    const bool canFind = logic_->CanFind();
    // During a search the button stays enabled whatever the ticks are, because it is then the stop
    // button.
    btnFind_->setEnabled(!idle || canFind);
    Action(QStringLiteral("ActionSaveConditions"))->setEnabled(idle && canFind);
    Action(QStringLiteral("ActionAddToSelected"))->setEnabled(idle && current);
    // Details open the object's own window, once its subsystem has registered one.
    Action(QStringLiteral("ActionObjectInform"))
        ->setEnabled(idle && current && HasObjectWindow(TObjectAnalogsLogic::StandsFor(CurrentResult()), false));
    Action(QStringLiteral("ActionFind"))->setEnabled(idle && current && bool(locate_));
    // The command is hidden on the list page, where there is no tree to collapse.
    Action(QStringLiteral("ActionCollapseTree"))->setVisible(idle && pages_->currentIndex() == 1);
    Action(QStringLiteral("ActionAbilityOnly"))->setEnabled(idle);
    Action(QStringLiteral("ActionResultsAsTree"))->setEnabled(idle);
    for (const char* name : {"ActionSelectAll", "ActionUnSelectAll", "ActionInvertSelection"})
        Action(QString::fromLatin1(name))->setEnabled(idle && !logic_->Rows().empty());
    Action(QStringLiteral("ActionInheritedInfo"))
        ->setEnabled(idle && logic_->RowInherited(FocusedRow()) && PropertyPanels(logic_->Space()) != nullptr);
    QAction* categories = Action(QStringLiteral("ActionCategoriesManager"));
    // The visibility is tested first, so the openers are not asked about each selected result
    // where categories are not allowed.
    categories->setEnabled(idle && categories->isVisible() && !CategoryTargets().empty());
}

void TfrmObjectAnalogs::showEvent(QShowEvent* event) {
    TManagedForm::showEvent(event);
    // The program's indicator reports to this window while it is shown.
    GetProgressIndicator().SetHandler(false, [this](TProgressCode code, int value, const QString& text) {
        // The answer of HandleProgress() goes back to the indicator unchanged.
        return logic_->HandleProgress(code, value, text);
    });
    // Records that the handler is installed, so that closing, rejecting or destroying the window
    // removes it, and a window never shown leaves the indicator alone.
    bound_ = true;
    RefreshStatus();
    UpdateActions();
}

// Closing is refused during a search, because Search() is still running on this object further up
// the call stack.
void TfrmObjectAnalogs::closeEvent(QCloseEvent* event) {
    if (logic_->Searching()) {
        event->ignore();
        return;
    }
    if (bound_) GetProgressIndicator().SetHandler(false, nullptr);
    // Cleared before the base call: a dialog's close event leads to reject(), which would
    // otherwise release the handler a second time.
    bound_ = false;
    TManagedForm::closeEvent(event);
}

// Esc reaches this method without a close event, so the check and the release of the handler are
// needed here as well.
void TfrmObjectAnalogs::reject() {
    if (logic_->Searching()) return;
    if (bound_) GetProgressIndicator().SetHandler(false, nullptr);
    bound_ = false;
    TManagedForm::reject();
}

// A property value is enough by itself; another object must be able to have properties and have at
// least one, its own or inherited. A list that cannot be read counts as "no", so a caller that
// only asks gets an answer and not an exception.
bool CanShowObjectAnalogs(TCatalogSpace& space, om::Object* source) {
    if (!source) return false;
    if (IsKindOf(source, u"PropValue")) return true;
    if (!IsKindOf(source, u"PropHavingObject")) return false;
    try {
        return !space.ListOf(source, u"inhPropValue").empty();
    } catch (const std::exception&) {
        return false;
    }
}

void ShowObjectAnalogs(TCatalogSpace& space, om::Object* source, om::Object* owner, bool categoriesAllowed,
                       std::function<bool(const QString&)> locate) {
    // The window gets no parent widget; owner is an object of the model and goes to the logic.
    TfrmObjectAnalogs window(space, source, owner);
    // Both settings are made before the modal run, so the window first appears with the right
    // commands visible.
    window.SetLocate(std::move(locate));
    window.SetCategoriesAllowed(categoriesAllowed);
    ExecModal(window);
}

}  // namespace materials
