// The search window "Поиск": the conditions, the context, the run and its results; one window per process.
#include "materials/catalog/searchwindow/SearchWindow.h"

#include "materials/catalog/searchwindow/SearchWindowTexts.h"
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/searchwindow/SelectExternalPropDef.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/controls/BoldBar.h"
#include "materials/controls/ListDataSource.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelHelpers.h"
#include "materials/foundation/Exception.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// Puts a user's search together and runs it over the catalog. The logic object holds the state
// (object type, two context nodes, conditions, results), and the widgets are a copy of it:
// SyncView pulls that state into the controls, and UpdateActions then decides what may be used.
// Control handlers write straight back to the logic. RunSearch calls the logic synchronously, and
// its progress callback pumps the event queue, so clicks arrive while a search is still on the
// stack. FillResults then loads both the table and the tree, and CurrentResult reads from
// whichever is shown. The reference here is a QPointer, so it turns null by itself when the window
// is destroyed.
QPointer<TfrmSearch>& SearchWindowRef() {
    static QPointer<TfrmSearch> window;
    return window;
}

}  // namespace

// The order of construction matters: the actions come first because toolbars, context menus and
// buttons share them, then the two panes, then the signal connections, and SyncView last, since it
// touches nearly every control and looks actions up by name.
TfrmSearch::TfrmSearch(TCatalogSpace& space, QWidget* parent)
    // A dialog-type window (with the buttons of a main window): only such a window is named transient for its
    // owner to the window manager, which then keeps it above the main window it blocks.
    : TManagedForm(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      logic_(std::make_unique<TSearchWindowLogic>(space)) {
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(Tr(rsSearchCaption));
    setMinimumSize(785, 570);
    SetHelpContextOf(this, 36);
    // The context windows are owned twice, by the unique_ptr and by this window as Qt parent. That
    // works because members are destroyed before the QObject base deletes its children, and a
    // destroyed child takes itself off its parent's list.
    for (auto& c : contexts_) c = std::make_unique<TfrmSearchContext>(space, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* menu = new QMenuBar(this);
    root->setMenuBar(menu);
    auto* toolBar = new QToolBar(this);
    root->addWidget(toolBar);

    // Makes a command and files it in actions_ under its name. Action(name) finds it there later,
    // and UpdateActions walks the same collection, so a command made in another way would not be
    // switched off during a search.
    auto act = [this](const char* name, const QString& caption, const QString& key, auto handler) {
        QAction* a = MakeWindowAction(this, actions_, name, caption, QStringLiteral("TfrmSearch"), key);
        ConnectWindowCommand(a, this, handler);
        return a;
    };
    QAction* search = act("ActionSearch", QStringLiteral("На&йти"), QStringLiteral("Ctrl+F"), [this] { RunSearch(); });
    QAction* load = act("ActionLoadConditions", QStringLiteral("Загрузить условия поиска..."), QStringLiteral("Ctrl+O"), [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), Tr(rsSearchFiles));
        if (!file.isEmpty()) logic_->LoadConditions(file);
    });
    QAction* save = act("ActionSaveConditions", QStringLiteral("Сохранить условия поиска..."), QStringLiteral("Ctrl+S"), [this] {
        QString file = QFileDialog::getSaveFileName(this, QString(), QString(), Tr(rsSearchFiles));
        // An empty name means the user cancelled the dialog, so nothing is written.
        if (file.isEmpty()) return;
        if (!file.contains(u'.')) file += QStringLiteral(".xml");
        try {
            logic_->SaveConditions(file);
        } catch (const std::exception& e) {
            ShowErrorMessage(UserErrorText(e));
        }
    });
    QAction* add = act("ActionAddCondition", QStringLiteral("Добавить"), QStringLiteral("Ins"), [this] { AddCondition(); });
    QAction* change = act("ActionUpdateCondition", QStringLiteral("Изменить условие..."), QStringLiteral("F4"), [this] { ChangeCondition(false); });
    QAction* view = act("ActionViewCondition", QStringLiteral("Подробнее об условии поиска"), QStringLiteral("F7"), [this] { ChangeCondition(true); });
    QAction* remove = act("ActionDeleteCondition", QStringLiteral("Удалить условие"), QStringLiteral("Del"), [this] { DeleteConditions(); });
    // The view is rebuilt before the focus is set, so that row - 1 already holds the moved
    // condition: moving row 2 makes it row 1, and the focus follows it there. UpdateActions
    // enables the command only for rows above 0, which keeps the target from going negative.
    QAction* up = act("ActionMoveUp", QStringLiteral("На позицию вверх"), QStringLiteral("Ctrl+Up"), [this] {
        const int row = FocusedCondition();
        logic_->MoveCondition(row, row - 1);
        SyncView();
        FocusCondition(row - 1);
    });
    // The mirror of moving up: UpdateActions leaves this off on the last row, so row + 1 is always
    // an existing position.
    QAction* down = act("ActionMoveDown", QStringLiteral("На позицию вниз"), QStringLiteral("Ctrl+Down"), [this] {
        const int row = FocusedCondition();
        logic_->MoveCondition(row, row + 1);
        SyncView();
        FocusCondition(row + 1);
    });
    // When the object was not shown in the catalog, the search window is brought back to the
    // front.
    QAction* find = act("ActionFind", QStringLiteral("Показать объект в справочнике"), QStringLiteral("Alt+F"), [this] {
        if (!logic_->ShowInCatalog(CurrentResult())) raise();
    });
    QAction* inform = act("ActionInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"), [this] { logic_->Inform(CurrentResult()); });
    QAction* pelvar = act("ActionPelvar", QStringLiteral("Открыть в системе Рекснал/Кордилат"), {},
                          [this] { OpenObjectInGlossary(CurrentResult()); });
    // Switching the mode does not search again: the results already found are filtered anew by
    // VisibleResults in FillResults. The inner block ends the life of the cursor scope before the
    // actions are updated.
    QAction* ability = act("ActionAbilityOnly", QStringLiteral("Показать объекты с учетом применяемости"), {}, [this](bool on) {
        {
            TCursorScope busy;
            logic_->SetAbilityChecked(on);
            FillResults();
        }
        UpdateActions();
    });
    ability->setCheckable(true);
    QAction* asTree = act("ActionResultsAsTree", QStringLiteral("Результаты поиска в виде дерева"), {}, [this](bool on) { ShowResultsAsTree(on); });
    asTree->setCheckable(true);
    QAction* collapse = act("ActionCollapseTree", QStringLiteral("Свернуть дерево"), QStringLiteral("F5"), [this] { btv_->collapseAll(); });
    QAction* categories = act("ActionCategoriesManager", QStringLiteral("Назначить категорию..."), {}, [this] { AssignCategories(); });
    // Hidden from the start; UpdateActions shows it as soon as there are results.
    categories->setVisible(false);
    QAction* exit = act("ActionExit", QStringLiteral("Выход"), QStringLiteral("Alt+X"), [this] { close(); });
    QAction* addToSelected = act("ActionAddToSelected", QStringLiteral("Включить в избранное"), QStringLiteral("Shift+Ins"),
                                 [this] { AddObjectToSelected(FavoriteObject()); });
    // A checkable action flips its own check mark on every trigger, so the mark is set afterwards
    // from what the form manager reports about the favorites window, not from the click.
    QAction* favorites = act("ActionSelected", QStringLiteral("Избранное..."), QStringLiteral("F6"), [this] {
        ShowFavorites(logic_->Space().System(), false, logic_->Locate);
        Action(QStringLiteral("ActionSelected"))->setChecked(GetFormManager().FavoritesShown());
    });
    favorites->setCheckable(true);
    auto* file = menu->addMenu(Tr(QStringLiteral("&Файл"), QStringLiteral("TfrmSearch")));
    file->addActions({load, save});
    file->addSeparator();
    file->addAction(exit);
    menu->addMenu(Tr(QStringLiteral("С&ервис"), QStringLiteral("TfrmSearch")))->addActions({search, favorites});
    toolBar->addAction(search);
    toolBar->addSeparator();
    toolBar->addActions({load, save});
    toolBar->addSeparator();
    toolBar->addAction(favorites);
    toolBar->addSeparator();
    toolBar->addAction(exit);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    root->addWidget(splitter, 1);
    auto* pnLeft = new QWidget(splitter);
    pnLeft->setObjectName(QStringLiteral("pnLeft"));
    pnLeft->setMinimumWidth(300);
    auto* left = new QVBoxLayout(pnLeft);
    auto* header = new QLabel(Tr(rsSearchConditions), pnLeft);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    left->addWidget(header);
    left->addWidget(new QLabel(Tr(rsSearchFor), pnLeft));
    // Each entry carries its type number as item data, and the code reads and finds entries
    // through that data and not by position, so an entry may be added or removed without shifting
    // the meaning of the others.
    cbObjectType_ = new QComboBox(pnLeft);
    cbObjectType_->setObjectName(QStringLiteral("cbObjectType"));
    // The classifier's objects are not offered: a search of them comes from a condition file (SyncView).
    for (int type = 0; type < sotExternal; ++type)
        cbObjectType_->addItem(TreeImageIcon(ObjectTypeImage(type)), ObjectTypeCaption(type), type);
    left->addWidget(cbObjectType_);
    cbRangeContext_ = new QCheckBox(Tr(rsSearchRange), pnLeft);
    cbRangeContext_->setChecked(true);
    left->addWidget(cbRangeContext_);
    // The logic numbers the context nodes 1 and 2 while the arrays here start at 0, hence i + 1 in
    // each call that names a node. The button handler captures i by value because the loop
    // variable is gone when the click comes.
    for (int i = 0; i < 2; ++i) {
        auto* row = new QHBoxLayout;
        edContext_[size_t(i)] = new QLineEdit(pnLeft);
        edContext_[size_t(i)]->setReadOnly(true);
        edContext_[size_t(i)]->setObjectName(QStringLiteral("edContext%1").arg(i + 1));
        btnContext_[size_t(i)] = MakeNamedButton(QStringLiteral("..."), pnLeft, i == 0 ? "btnContext1" : "btnContext2");
        imgContext_[size_t(i)] = new QLabel(pnLeft);
        imgContext_[size_t(i)]->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        imgContext_[size_t(i)]->setFixedSize(16, 16);
        row->addWidget(imgContext_[size_t(i)]);
        row->addWidget(edContext_[size_t(i)], 1);
        row->addWidget(btnContext_[size_t(i)]);
        left->addLayout(row);
        connect(btnContext_[size_t(i)], &QPushButton::clicked, this, [this, i] { ChooseNode(i + 1); });
    }
    auto* set = new QGroupBox(Tr(rsSearchSet), pnLeft);
    auto* setLayout = new QVBoxLayout(set);
    auto* conditionBar = new QToolBar(set);
    conditionBar->addActions({add, change, remove});
    conditionBar->addSeparator();
    conditionBar->addActions({up, down});
    conditionBar->addSeparator();
    conditionBar->addAction(view);
    setLayout->addWidget(conditionBar);
    // The conditions: a list-bound grid over the context's conditions, the check box of each posted at once.
    tvConditions_ = new TListTableView(set);
    tvConditions_->setObjectName(QStringLiteral("tvConditions"));
    tvConditions_->AddColumn(QString());
    tvConditions_->AddColumn(QString());
    // The binding numbers given here are the ones both handlers below test: 0 is the check box, 1
    // the text of the condition.
    tvConditions_->BindColumn(0, QMetaType(QMetaType::Bool));
    tvConditions_->BindColumn(1, QMetaType(QMetaType::QString));
    // The data source keeps the address of conditionList_, a member of this window. SyncView
    // refills the list in place, and the destructor must detach it before the member goes.
    tvConditions_->GetDataSource()->SetList(&conditionList_);
    tvConditions_->GetDataController().OnGetValueEvent = [](TCustomListDataSource*, void* object, int, int binding) -> QVariant {
        auto* condition = static_cast<TSearchCondition*>(object);
        if (!condition) return {};
        if (binding == 0) return QVariant(condition->Enabled);
        // A long text is cut to kConditionRowChars characters and gets an ellipsis, so a cut row
        // is one character longer than the limit; a text of exactly that length stays whole.
        const QString text = condition->Presentation();
        return text.size() > kConditionRowChars ? text.left(kConditionRowChars) + u'…' : text;
    };
    // Only the check box is writable. The value goes directly into the condition object that the
    // logic holds, so the next search sees it without a separate step to apply it.
    tvConditions_->GetDataController().OnSetValueEvent = [this](TCustomListDataSource*, void* object, int, int binding,
                                                              const QVariant& value) {
        if (binding != 0 || !object) return;
        static_cast<TSearchCondition*>(object)->Enabled = value.toBool();
        UpdateActions();
    };
    tvConditions_->horizontalHeader()->hide();
    tvConditions_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tvConditions_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvConditions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvConditions_->setContextMenuPolicy(Qt::ActionsContextMenu);
    tvConditions_->addActions({search, add, change, remove, up, down, view});
    setLayout->addWidget(tvConditions_, 1);
    auto* andOr = new QGroupBox(set);
    auto* andOrLayout = new QVBoxLayout(andOr);
    rbAnd_ = new QRadioButton(Tr(rsSearchAll), andOr);
    rbOr_ = new QRadioButton(Tr(rsSearchAny), andOr);
    rbAnd_->setChecked(true);
    andOrLayout->addWidget(rbAnd_);
    andOrLayout->addWidget(rbOr_);
    setLayout->addWidget(andOr);
    left->addWidget(set, 1);
    auto* btnSearch = MakeNamedButton(search->text(), pnLeft, "btnSearch");
    // The button goes through the action rather than calling RunSearch, so it obeys the action's
    // state: triggering a disabled action does nothing, and a click during a running search cannot
    // start a second one.
    connect(btnSearch, &QPushButton::clicked, search, &QAction::trigger);
    left->addWidget(btnSearch);
    splitter->addWidget(pnLeft);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    auto* resultsHeader = new QLabel(Tr(rsSearchResults), right);
    resultsHeader->setFont(bold);
    rightLayout->addWidget(resultsHeader);
    pages_ = new QStackedWidget(right);
    auto* progressPage = new QWidget(pages_);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addStretch(1);
    progressLayout->addWidget(new QLabel(Tr(rsSearchGoing), progressPage), 0, Qt::AlignHCenter);
    progress_ = new QProgressBar(progressPage);
    progressLayout->addWidget(progress_);
    auto* stop = MakeNamedButton(Tr(rsSearchStop), progressPage, "btnStop");
    // This click is delivered from inside the running search, when the progress callback processes
    // events. It only leaves a request; the search itself has to notice it.
    connect(stop, &QPushButton::clicked, this, [this] { logic_->RequestStop(); });
    progressLayout->addWidget(stop, 0, Qt::AlignHCenter);
    progressLayout->addStretch(1);
    auto* resultsPage = new QWidget(pages_);
    auto* resultsLayout = new QVBoxLayout(resultsPage);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    auto* resultsBar = new QToolBar(resultsPage);
    resultsBar->addActions({addToSelected, find, inform, ability});
    resultsBar->addSeparator();
    resultsBar->addActions({asTree, collapse});
    resultsBar->addSeparator();
    resultsBar->addAction(categories);
    // The count of the shown results, followed from the list it is computed on. It has a bar of its own beside the
    // commands: at the window's size the commands' bar overflows, and the count must not go into its "››" menu.
    found_ = new TdxBoldBarStatic(this);
    found_->setObjectName(QStringLiteral("bsFound"));
    // The expression is evaluated on the handle that ShowFoundCount attaches, so self is the list
    // of shown results and its size is the number after the caption.
    found_->BoldProperties().Expression = QStringLiteral("'Найдено объектов: '.translate + self->size.asString");
    auto* resultsBars = new QHBoxLayout;
    resultsBars->addWidget(resultsBar, 1);
    auto* foundBar = new QToolBar(resultsPage);
    foundBar->setObjectName(QStringLiteral("FoundBar"));
    foundBar->addAction(found_);
    resultsBars->addWidget(foundBar);
    resultsLayout->addLayout(resultsBars);
    // Results the applicability mode hides are told, with the mode: a search that shows nothing is no "not found".
    lbHidden_ = new QLabel(resultsPage);
    lbHidden_->setObjectName(QStringLiteral("lbHidden"));
    lbHidden_->setWordWrap(true);
    lbHidden_->hide();
    resultsLayout->addWidget(lbHidden_);
    resultPages_ = new QStackedWidget(resultsPage);
    results_ = new QStandardItemModel(this);
    tvResults_ = new QTableView(resultPages_);
    tvResults_->setObjectName(QStringLiteral("tvResults"));
    tvResults_->setModel(results_);
    tvResults_->verticalHeader()->hide();
    tvResults_->horizontalHeader()->setStretchLastSection(true);
    tvResults_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvResults_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvResults_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Makes a new separator on each call, since a widget holds a given action only once: adding
    // the same separator a second time would move it instead of repeating it.
    const auto separator = [this] {
        auto* line = new QAction(this);
        line->setSeparator(true);
        return line;
    };
    tvResults_->addActions({addToSelected, find, inform, ability, pelvar, separator(), asTree, collapse, separator(), categories});
    btv_ = new QTreeWidget(resultPages_);
    btv_->setObjectName(QStringLiteral("btv"));
    btv_->setHeaderHidden(true);
    btv_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The tree gets the same action objects as the table, so one call of UpdateActions serves the
    // toolbar and both context menus.
    btv_->addActions({addToSelected, find, inform, ability, pelvar, separator(), asTree, collapse, separator(), categories});
    // The order sets the page numbers used elsewhere: 0 is the table and 1 the tree.
    // CurrentResult, UpdateActions, AssignCategories and ShowResultsAsTree rely on it.
    resultPages_->addWidget(tvResults_);
    resultPages_->addWidget(btv_);
    // The results above, the description of the current one below a splitter.
    auto* resultsSplitter = new QSplitter(Qt::Vertical, resultsPage);
    resultsSplitter->addWidget(resultPages_);
    auto* descriptionBox = new QGroupBox(Tr(QStringLiteral("Описание (назначение)"), QStringLiteral("TfrmSearch")), resultsSplitter);
    auto* descriptionLayout = new QVBoxLayout(descriptionBox);
    description_ = new QTextEdit(descriptionBox);
    description_->setObjectName(QStringLiteral("frameDescription"));
    description_->setReadOnly(true);
    descriptionLayout->addWidget(description_);
    resultsSplitter->addWidget(descriptionBox);
    resultsSplitter->setStretchFactor(0, 3);
    resultsSplitter->setStretchFactor(1, 1);
    resultsLayout->addWidget(resultsSplitter, 1);
    // Here too the order is used as a number: SyncView picks page 0 for the results and page 1 for
    // the progress while a search runs.
    pages_->addWidget(resultsPage);
    pages_->addWidget(progressPage);
    rightLayout->addWidget(pages_, 1);
    splitter->addWidget(right);
    splitter->setSizes({345, 440});

    // While SyncView fills the combo box, filling_ keeps this handler from writing the type back
    // into the logic. A choice by the user goes to the logic first, and the context windows then
    // take the type the logic ended up with.
    connect(cbObjectType_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        logic_->SetObjectType(cbObjectType_->currentData().toInt());
        for (auto& c : contexts_) c->SetObjectType(logic_->Context().ObjectType);
    });
    connect(cbRangeContext_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) logic_->SetRangeContext(on);
    });
    // This one needs no filling_ guard: SyncView checks the button that matches AsAnd, so the
    // value sent back is the one the logic already has.
    connect(rbAnd_, &QRadioButton::toggled, this, [this](bool on) { logic_->SetAsAnd(on); });
    connect(tvConditions_, &QTableView::doubleClicked, this, [this] { ChangeCondition(false); });
    connect(tvConditions_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(tvResults_, &QTableView::doubleClicked, find, &QAction::trigger);
    connect(tvResults_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(btv_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(&PelvarNotifier(), &TPelvarNotifier::AvailabilityChanged, this, [this] { UpdateActions(); });
    // A node without children shows its object in the catalog on a double click.
    connect(btv_, &QTreeWidget::itemDoubleClicked, this, [find](QTreeWidgetItem* item) {
        // Only leaves trigger the command, as a double click on a node with children already
        // expands or collapses it.
        if (item && item->childCount() == 0 && find->isEnabled()) find->trigger();
    });

    TSearchWindowLogic& l = *logic_;
    l.OnChanged = [this] { SyncView(); };
    // Code 0 starts a run and gives its length, 1 reports the position, 2 resets the bar. The
    // length is at least 1, because a bar with a range of 0 to 0 turns into a busy indicator. The
    // position is capped, since the bar ignores values beyond its maximum: 12 of 10 is shown as
    // 10.
    l.OnProgress = [this](int code, int value) {
        if (code == 0) {
            progress_->setMaximum(std::max(value, 1));
            progress_->setValue(0);
        } else if (code == 1) {
            progress_->setValue(std::min(value, progress_->maximum()));
        } else if (code == 2) {
            progress_->setValue(0);
        }
        // The search runs on the interface thread, so without this call the bar would not repaint
        // and the stop button would not answer. It also lets other input in, which is why
        // UpdateActions disables the commands and closing first asks CanClose.
        QCoreApplication::processEvents();
    };
    // The combo box selected its first entry, type 0, before its handler was connected, so the
    // context windows are given that type by hand.
    for (auto& c : contexts_) c->SetObjectType(0);
    resize(900, 620);
    SyncView();
}

TfrmSearch::~TfrmSearch() {
    // The grid is a child widget and is destroyed by the base class, after conditionList_ is
    // already gone; detaching the list first keeps the data source from pointing at a dead member.
    tvConditions_->GetDataSource()->SetList(nullptr);
    // What the search window changed is saved when it goes.
    if (logic_->Space().UndoManager()) logic_->Space().UpdateDatabase();
}

QTableView* TfrmSearch::Conditions() const { return tvConditions_; }

QAction* TfrmSearch::Action(const QString& name) const { return FindWindowAction(actions_, name); }

// Attaches the list of shown results to the count on the bar. The handle is made on first use,
// kept between searches, and rebuilt when the evaluator it was made with is no longer the current
// one.
void TfrmSearch::ShowFoundCount(const TSearchList& shown) {
    // The handle reads through the evaluator of the catalog's system, which a reload replaces.
    auto* ocl = dynamic_cast<om::ocl::RuntimeEvaluator*>(logic_->Space().System().expressionEvaluator());
    if (shownResults_ && (!ocl || &shownResults_->Ocl() != ocl)) {
        // The bar item lets go of the handle before the handle is deleted, so it is never left
        // with a dangling pointer.
        found_->SetBoldHandle(nullptr);
        delete shownResults_;
        shownResults_ = nullptr;
    }
    // Without an evaluator of the expected kind no count can be computed, and the item stays
    // without a handle.
    if (!ocl) return;
    if (!shownResults_) {
        shownResults_ = new TBoldReferenceHandle(*ocl, this);
        found_->SetBoldHandle(shownResults_);
    }
    shownResults_->SetValue(SearchListValue(shown));
}

// Sets the row both in the grid's data controller and in the Qt selection, because
// FocusedCondition reads the view's current index and deletion reads its selected rows.
void TfrmSearch::FocusCondition(int row) {
    tvConditions_->GetDataController().SetFocusedIndex(row);
    tvConditions_->selectRow(row);
}

// Returns -1 when no row is current; the callers test for it before they use the number as an
// index.
int TfrmSearch::FocusedCondition() const {
    const QModelIndex current = tvConditions_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Copies the state of the logic into the controls. It runs whenever the logic reports a change and
// also after edits made here, so it must be repeatable at any time. While filling_ is set, the
// handlers of the type and the range check box do not write back.
void TfrmSearch::SyncView() {
    filling_ = true;
    const TSearchContext& c = logic_->Context();
    // A loaded search of the classifier's objects names them while it lasts.
    const int external = cbObjectType_->findData(int(sotExternal));
    if (c.ObjectType == sotExternal && external < 0)
        cbObjectType_->addItem(TreeImageIcon(ObjectTypeImage(sotExternal)), ObjectTypeCaption(sotExternal), int(sotExternal));
    else if (c.ObjectType != sotExternal && external >= 0)
        cbObjectType_->removeItem(external);
    // A type that is not in the list gives -1 from findData, which becomes 0, so the first entry
    // is chosen rather than none.
    cbObjectType_->setCurrentIndex(std::max(0, cbObjectType_->findData(c.ObjectType)));
    cbObjectType_->setEnabled(!logic_->ObjectTypeLocked() && !logic_->Searching());
    cbRangeContext_->setChecked(c.RangeContext);
    for (int i = 0; i < 2; ++i) {
        edContext_[size_t(i)]->setText(logic_->NodeText(i + 1));
        imgContext_[size_t(i)]->setPixmap(TreeImageIcon(ObjectTypeImage(c.ContextType)).pixmap(16, 16));
    }
    // The focus is read before the list is refilled, since the refill may lose it. It is restored
    // only if the row still exists: with the focus on row 2 of three conditions, deleting one
    // leaves rows 0 and 1, and the focus is not set again.
    const int focused = FocusedCondition();
    // The list holds plain pointers to conditions that belong to the context. It has to be rebuilt
    // after each addition, removal or move, and DataChanged then makes the grid read it anew.
    conditionList_.clear();
    for (int i = 0; i < c.Count(); ++i) conditionList_ << c.Condition(i);
    tvConditions_->DataChanged();
    if (focused >= 0 && focused < c.Count()) FocusCondition(focused);
    (c.AsAnd ? rbAnd_ : rbOr_)->setChecked(true);
    pages_->setCurrentIndex(logic_->Searching() ? 1 : 0);
    filling_ = false;
    UpdateActions();
}

// Sets what is available from the state of the search, the focused condition and the current
// result. It has to be called after a change to any of these, as the controls keep no rules of
// their own.
void TfrmSearch::UpdateActions() {
    const bool idle = !logic_->Searching();
    const int focused = FocusedCondition();
    const int count = logic_->Context().Count();
    // First every command follows idle, then the lines below narrow single ones. A command without
    // a line of its own is thus available except while a search runs.
    for (QAction* a : actions_) a->setEnabled(idle);
    // Exit stays available during a search; whether the window may really close is decided by
    // CanClose in closeEvent.
    Action(QStringLiteral("ActionExit"))->setEnabled(true);
    Action(QStringLiteral("ActionUpdateCondition"))->setEnabled(idle && focused >= 0);
    Action(QStringLiteral("ActionViewCondition"))->setEnabled(idle && focused >= 0);
    Action(QStringLiteral("ActionDeleteCondition"))->setEnabled(idle && !tvConditions_->selectionModel()->selectedRows().isEmpty());
    Action(QStringLiteral("ActionMoveUp"))->setEnabled(idle && focused > 0);
    // Both bounds are needed: with three conditions row 1 can move down and row 2 cannot, while no
    // focus, -1, would pass the second test alone.
    Action(QStringLiteral("ActionMoveDown"))->setEnabled(idle && focused >= 0 && focused < count - 1);
    om::Object* current = CurrentResult();
    // Locate is the callback handed over in ShowSearchWindow; if it is empty, there is no catalog
    // view to show the object in and the command stays off.
    Action(QStringLiteral("ActionFind"))->setEnabled(idle && current && bool(logic_->Locate));
    // Details open the object's own window, once its subsystem has registered one.
    const bool inform = idle && current && HasObjectWindow(logic_->InformTarget(current), false);
    Action(QStringLiteral("ActionInform"))->setEnabled(inform);
    // The glossary command is shown only where it can open the current document.
    const bool pelvar = inform && GetPelvarIntegrator().CanOpen(current);
    Action(QStringLiteral("ActionPelvar"))->setEnabled(pelvar);
    Action(QStringLiteral("ActionPelvar"))->setVisible(pelvar);
    Action(QStringLiteral("ActionAddToSelected"))->setEnabled(idle && current);
    Action(QStringLiteral("ActionSelected"))->setEnabled(idle);
    // The description follows the current result, and is emptied while a search runs.
    description_->setPlainText(idle ? logic_->DescriptionOf(current) : QString());
    Action(QStringLiteral("ActionResultsAsTree"))->setEnabled(idle && logic_->Context().ObjectType != sotMaterialPairs);
    Action(QStringLiteral("ActionCollapseTree"))->setVisible(resultPages_->currentIndex() == 1);
    // Categories are assigned in edit mode to a result that may receive them.
    QAction* categories = Action(QStringLiteral("ActionCategoriesManager"));
    // Visibility looks at all results, including those hidden by the applicability mode, while the
    // enabled state depends on the current one.
    categories->setVisible(!logic_->Results().empty());
    categories->setEnabled(idle && editMode_ && current && HasOpener(logic_->Space(), extid::CategoriesAssign, current));
    // The node buttons work only while the search is limited to a context; the second also needs a
    // logic state in which a second node has a use.
    const bool range = cbRangeContext_->isChecked() && idle;
    btnContext_[0]->setEnabled(range);
    btnContext_[1]->setEnabled(range && logic_->SecondNodeUsable());
    edContext_[1]->setEnabled(logic_->SecondNodeUsable());
    rbAnd_->setEnabled(idle && logic_->AndOrEnabled());
    rbOr_->setEnabled(idle && logic_->AndOrEnabled());
    tvConditions_->setEnabled(idle);
}

// The new condition is already part of the context when its editor opens, so a cancelled editor
// has to take it out again. The view is synchronized in both cases, and the focus goes to the last
// condition if there is one.
void TfrmSearch::AddCondition() {
    TSearchCondition* c = logic_->NewCondition(FocusedCondition());
    if (!EditSearchCondition(logic_->Space(), *c, 0, this)) logic_->Context().RemoveCondition(c);
    SyncView();
    if (logic_->Context().Count() > 0) FocusCondition(logic_->Context().Count() - 1);
}

void TfrmSearch::ChangeCondition(bool viewOnly) {
    const int row = FocusedCondition();
    if (row < 0) return;
    // The third argument is the editor's mode: 0 for a new condition, as in AddCondition, 1 for
    // changing and 2 for viewing.
    EditSearchCondition(logic_->Space(), *logic_->Context().Condition(row), viewOnly ? 2 : 1, this);
    SyncView();
}

void TfrmSearch::DeleteConditions() {
    std::vector<int> rows;
    // The row numbers are copied out first, so the deletion does not depend on a selection that
    // changes as the grid is refilled.
    for (const QModelIndex& i : tvConditions_->selectionModel()->selectedRows()) rows.push_back(i.row());
    logic_->DeleteConditions(rows);
}

void TfrmSearch::ChooseNode(int which) {
    TfrmSearchContext& window = *contexts_[size_t(which - 1)];
    // The type is set again on each opening: when it came from a loaded file, SyncView changed the
    // combo box under filling_, and the handler that informs the context windows returned early.
    window.SetObjectType(logic_->Context().ObjectType);
    window.SetNode(logic_->Node(which));
    // The node is replaced only if the dialog was accepted with something chosen; otherwise the
    // former node stays.
    if (ExecModal(window) == QDialog::Accepted && window.Chosen()) logic_->SetNode(which, window.SelectedObject());
}

void TfrmSearch::RunSearch() {
    // Both views are emptied before the search starts. Their items carry plain object pointers,
    // and events handled during the search could otherwise act on rows of the previous result.
    results_->clear();
    btv_->clear();
    try {
        logic_->Search();
    } catch (const std::exception& e) {
        // A failed search is reported, and the code then goes on to fill the views with whatever
        // results the logic holds.
        ShowErrorMessage(UserErrorText(e));
    }
    FillResults();
    UpdateActions();
}

// Rebuilds the table, the count, the hint about hidden results and the tree from the logic,
// without searching. It fills both pages whichever is shown, so switching between them needs no
// reload.
void TfrmSearch::FillResults() {
    results_->clear();
    const bool pairs = logic_->Context().ObjectType == sotMaterialPairs;
    // Clearing the model also removes its header labels, so they are set again each time. The
    // header is shown only for pairs, where the two columns need telling apart.
    results_->setHorizontalHeaderLabels({Tr(QStringLiteral("Первый материал"), QStringLiteral("TfrmSearch")),
                                         Tr(QStringLiteral("Второй материал"), QStringLiteral("TfrmSearch"))});
    tvResults_->horizontalHeader()->setVisible(pairs);
    // Picks the text by class: documents, assortment entries and classification leaves have their
    // own source, and the rest use displayValue.
    auto name = [](om::Object* o) {
        if (IsKindOf(o, u"GOST_Proxy")) return DocumentTitleOf(o);
        if (IsKindOf(o, u"SortamentEx")) return TextOf(o, u"name");
        if (IsKindOf(o, u"ClassificationLeaf")) return TextOf(o, u"designation");
        return TextOf(o, u"displayValue");
    };
    const TSearchList shown = logic_->VisibleResults();
    for (om::Object* o : shown) {
        QString first = name(o), second;
        QIcon firstIcon = ObjectClassIcon(o), secondIcon;
        if (pairs) {
            // A result of a pair search is an object whose members lead to the two materials
            // through refPHO. A pair with one member leaves m2 null instead of reading past the
            // list.
            const std::vector<om::Object*> members = logic_->Space().ListOf(o, u"members");
            om::Object* m1 = members.size() > 0 ? LinkOf(members[0], u"refPHO") : nullptr;
            om::Object* m2 = members.size() > 1 ? LinkOf(members[1], u"refPHO") : nullptr;
            first = TextOf(m1, u"displayValue");
            second = TextOf(m2, u"displayValue");
            firstIcon = ObjectClassIcon(m1);
            secondIcon = ObjectClassIcon(m2);
        }
        auto* item = new QStandardItem(firstIcon, first);
        // The object sits only on the item of column 0, so readers must go to that column whatever
        // cell is current. For a pair it is the pair object itself, not one of its materials.
        item->setData(QVariant::fromValue<void*>(o), Qt::UserRole);
        results_->appendRow({item, new QStandardItem(secondIcon, second)});
    }
    tvResults_->setColumnHidden(1, !pairs);
    ShowFoundCount(shown);
    const QString hidden = logic_->HiddenResultsText();
    lbHidden_->setText(hidden);
    lbHidden_->setVisible(!hidden.isEmpty());
    // The tree over T: the top groups, then level by level what each node lists for the result view.
    btv_->clear();
    // A std::function, because the lambda calls itself and needs a name to do so.
    std::function<void(QTreeWidgetItem*, om::Object*, int)> addChildren = [&](QTreeWidgetItem* parent, om::Object* o,
                                                                               int depth) {
        // The children of a root are added at depth 0, so depths 0 to 64 give at most 65 levels
        // below the roots.
        if (depth > 64) return;  // no catalog tree is that deep; a cycle of groups stops here
        for (const TSearchWindowLogic::TTreeNode& child : logic_->TreeChildren(o)) {
            auto* item = new QTreeWidgetItem(parent, {child.Text});
            // The node keeps its own object, while the icon comes from the object related to it;
            // CurrentResult therefore returns the node's object, and callers that need the related
            // one ask the logic.
            item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(child.Object));
            item->setIcon(0, ObjectClassIcon(logic_->RelatedObject(child.Object)));
            addChildren(item, child.Object, depth + 1);
        }
    };
    for (const TSearchWindowLogic::TTreeNode& root : logic_->TreeRoots()) {
        auto* item = new QTreeWidgetItem(btv_, {root.Text});
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(root.Object));
        item->setIcon(0, ObjectClassIcon(root.Object));
        addChildren(item, root.Object, 0);
    }
}

// Gives the object the commands act on, or null if nothing is current. On the tree page it is the
// object of the current node, on the table page that of the current row, except for pairs, where
// the column decides.
om::Object* TfrmSearch::CurrentResult() const {
    if (resultPages_->currentIndex() == 1) {
        QTreeWidgetItem* item = btv_->currentItem();
        return item ? static_cast<om::Object*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
    }
    const QModelIndex current = tvResults_->currentIndex();
    if (!current.isValid()) return nullptr;
    auto* o = static_cast<om::Object*>(results_->index(current.row(), 0).data(Qt::UserRole).value<void*>());
    if (o && logic_->Context().ObjectType == sotMaterialPairs) {
        const std::vector<om::Object*> members = logic_->Space().ListOf(o, u"members");
        // In a pair search the cell picks the material: column 1 gives the second member, any
        // other column the first. A pair that lacks this member gives null, and the commands that
        // need an object go off.
        const size_t which = current.column() == 1 ? 1 : 0;
        return which < members.size() ? LinkOf(members[which], u"refPHO") : nullptr;
    }
    return o;
}

void TfrmSearch::AssignCategories() {
    om::Object* current = CurrentResult();
    if (!current || !HasOpener(logic_->Space(), extid::CategoriesAssign)) return;
    std::vector<om::Object*> objects;
    // Several rows count only on the table page and outside pair searches, because rows of pairs
    // hold pair objects and not materials. With three rows selected the request carries a list of
    // three; with one it carries the current result.
    if (resultPages_->currentIndex() == 0 && logic_->Context().ObjectType != sotMaterialPairs)
        for (const QModelIndex& row : tvResults_->selectionModel()->selectedRows())
            if (auto* o = static_cast<om::Object*>(results_->index(row.row(), 0).data(Qt::UserRole).value<void*>()))
                objects.push_back(o);
    // The tree page and a single row assign to the current result; several rows to the list of their objects.
    TOpenRequest request(logic_->Space());
    if (objects.size() > 1) request.Objects = objects;
    else request.Start = current;
    request.Editable = editMode_;
    OpenRegistered(extid::CategoriesAssign, request);
    UpdateActions();
}

// Chooses what goes into the favorites for the current result: for a SortamentMaterial its
// sortament, unless the tree view is 2 or 3, and otherwise the object the logic relates to it.
om::Object* TfrmSearch::FavoriteObject() const {
    om::Object* current = CurrentResult();
    const int view = logic_->TreeView();
    if (IsKindOf(current, u"SortamentMaterial") && view != 2 && view != 3) return LinkOf(current, u"sortament");
    return logic_->RelatedObject(current);
}

void TfrmSearch::ShowResultsAsTree(bool on) {
    resultPages_->setCurrentIndex(on ? 1 : 0);
    // CurrentResult now reads from the other page, so the commands and the description must be
    // worked out again.
    UpdateActions();
}

// Refuses to close while the logic does not allow it, which keeps the window from being destroyed
// under a search that is still running on the stack.
void TfrmSearch::closeEvent(QCloseEvent* event) {
    if (!logic_->CanClose()) {
        event->ignore();
        return;
    }
    TManagedForm::closeEvent(event);
}

// Escape reaches a dialog through reject and not through closeEvent, so the same question is asked
// here.
void TfrmSearch::reject() {
    if (logic_->CanClose()) TManagedForm::reject();
}

// Null if the window has not been opened yet or has been destroyed; it does not create one.
TfrmSearch* SearchWindow() { return SearchWindowRef(); }

// Opens the single search window or brings the existing one forward, keeping its conditions and
// results as long as the space is the same. The edit mode and the locate callback are taken from
// the latest call.
TfrmSearch* ShowSearchWindow(TCatalogSpace& space, bool editMode, std::function<bool(const QString&)> locate) {
    QPointer<TfrmSearch>& window = SearchWindowRef();
    // The logic is bound to the space it was built with, so a window for another space cannot be
    // reused. Deleting it runs the destructor, which saves pending changes, and the QPointer
    // becomes null, so the next line makes a new window.
    if (window && &window->Logic().Space() != &space) delete window.data();
    if (!window) window = new TfrmSearch(space);
    window->SetEditMode(editMode);
    window->Logic().Locate = std::move(locate);
    // The context is validated before SyncView, so that the controls show the state after
    // validation.
    window->Logic().Context().Validate();
    window->SyncView();
    window->show();
    window->raise();
    return window;
}

}  // namespace materials
