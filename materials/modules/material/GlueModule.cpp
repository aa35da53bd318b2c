#include "materials/modules/material/GlueModule.h"

#include "materials/controls/SearchBox.h"
#include "materials/foundation/Localizer.h"
#include "materials/forms/CommonUtils.h"
#include "materials/modules/core/ModuleTools.h"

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

const QString kGlueWindowSection = QStringLiteral("TfrmMainGlue");
const QString kGlueClipSection = QStringLiteral("TfrmClipBoardGlue");
const QString kGlueMembersSection = QStringLiteral("TfrmGlueMembers");
constexpr int kGlueHelp = 810;

}  // namespace

// ---- TfrmMainGlue ----

TfrmMainGlue::TfrmMainGlue(TCatalogSpace& space, QWidget* parent)
    : TPropertyModuleWindow(space, kGlueWindowSection, parent) {
    SetUpModuleWindow(this, "frmMainGlue", Tr(QStringLiteral("Склеиваемые материалы"), kGlueWindowSection), {640, 440},
                      {1000, 700}, kGlueHelp);
    TGlueLogic& l = Logic();
    auto a = [&l](const char* name) { return l.Action(QString::fromLatin1(name)); };

    // View toggles of the window itself.
    const TStandardToggles show = MakeStandardViewToggles();

    QVBoxLayout* root = MakeRoot();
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
                          MakeSeparator(this), show.Bar, show.Status, show.Path, show.Search});
    menuBar->addMenu(Tr(QStringLiteral("С&ервис"), kGlueWindowSection))->addAction(a("ActionEditMode"));
    root->setMenuBar(menuBar);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barMain"));
    // The tool bar keeps the commands used most; the rest are in the menus and the pop-ups.
    bar->addActions({a("ActionExit"), a("ActionEditMode"), MakeSeparator(this), a("ActionInform"),
                     a("ActionShowInCatalog"), MakeSeparator(this), a("ActionAddGlue"), a("ActionDeleteGlue"),
                     a("ActionGlueSource"), MakeSeparator(this), a("ActionShowInherited"), a("ActionShowDenied")});
    root->addWidget(bar);
    AddSearchBar(root);

    auto* vertical = new QSplitter(Qt::Vertical, this);
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    const QString captions[2] = {Tr(QStringLiteral("Первый склеиваемый материал"), kGlueWindowSection),
                                 Tr(QStringLiteral("Второй склеиваемый материал"), kGlueWindowSection)};
    for (int side = 0; side < 2; ++side)
        MakeTreePanel(horizontal, side, captions[side], side == 0 ? QStringLiteral("btvLeft") : QStringLiteral("btvRight"),
                      {a("ActionInform"), a("ActionShowInCatalog"), a("ActionSearchTree"), a("ActionCollapse")});
    auto* lower = new QSplitter(Qt::Horizontal, vertical);
    auto* gluePanel = new QWidget(lower);
    auto* glueColumn = new QVBoxLayout(gluePanel);
    glueColumn->setContentsMargins(0, 0, 0, 0);
    glueColumn->addWidget(new QLabel(Tr(QStringLiteral("Клеи"), kGlueWindowSection), gluePanel));
    glues_ = MakeRowGrid(gluePanel, "tvGlues", false);
    ShowModel(glues_, l.Glues());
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
    ShowModel(properties_, l.Properties());
    properties_->setColumnWidth(0, 200);
    properties_->addActions({a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), MakeSeparator(this), a("ActionCopy"),
                             a("ActionPaste"), a("ActionClipboard"), a("ActionClearClipboard")});
    properties_->installEventFilter(this);
    propColumn->addWidget(properties_, 1);
    lower->setStretchFactor(0, 2);
    lower->setStretchFactor(1, 3);
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 2);
    root->addWidget(vertical, 1);

    QWidget* status = MakeStatusBar();
    root->addWidget(status);
    ShowWithStandardToggles(show, bar, status);
    addActions(l.Actions());
    // Ins, Del and the other row keys act on the pane that has the focus: the glue list and the property list
    // share them, so each pane holds its own and the window holds neither.
    const auto paneKeys = [this](QWidget* pane, std::initializer_list<QAction*> actions) {
        for (QAction* action : actions) {
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            removeAction(action);
            pane->addAction(action);
        }
    };
    paneKeys(glues_, {a("ActionAddGlue"), a("ActionDeleteGlue"), a("ActionGlueSource")});
    paneKeys(properties_, {a("ActionAdd"), a("ActionEdit"), a("ActionDelete"), a("ActionCopy"), a("ActionPaste")});

    connect(glues_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { Logic().SetFocusedGlue(index.isValid() ? index.row() : -1); });
    connect(glues_, &QTableView::doubleClicked, this, [this] { Logic().ShowSource(); });
    connect(properties_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Logic().SetSelectedProperties(SelectedRowsOf(properties_)); });
    connect(properties_, &QTableView::doubleClicked, this, [this] { Logic().EditProperty(); });

    MakeClipboard();
    BindTrees();
    l.OnFocusGlue = [this](int row) {
        const QSignalBlocker quiet(glues_->selectionModel());
        if (row < 0) glues_->clearSelection();
        else glues_->selectRow(row);
    };
    l.OnFocusProperty = [this](int row) {
        properties_->clearSelection();
        if (row >= 0) properties_->selectRow(row);
    };
    l.OnStateChanged = [this] { ShowState(); };
    l.OnClose = [this] { close(); };
    l.ShowGlueSource = [this](TAssemblyMember* glue, bool editable, bool canLocate) {
        TfrmGlueMembers dialog(Logic().Space(), glue, editable, canLocate, Logic().ShowInCatalogCallback(), this);
        dialog.Logic().OnLocated = [&dialog, this] {
            dialog.reject();
            close();
        };
        return ExecModal(dialog) == QDialog::Accepted;
    };
    l.ShowSearch = [this](om::Object* glue) {
        TfrmSearchAssembly search(Logic(), glue, this);
        ExecModal(search);
    };
    ShowState();
}

bool TfrmMainGlue::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == glues_) Logic().SetGridFocus(1);
        if (watched == properties_) Logic().SetGridFocus(2);
    }
    return TModuleWindow::eventFilter(watched, event);
}

// ---- TfrmClipBoardGlue ----

TfrmClipBoardGlue::TfrmClipBoardGlue(TGlueLogic& logic, QWidget* parent)
    : TfrmModuleClipboard(logic, kGlueClipSection, "tvProperties", kGlueHelp, parent) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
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
        areas_->addButton(button, area);
        boxColumn->addWidget(button);
        button->setChecked(logic_.Area() == area);
    }
    box->setEnabled(editable);
    root->addWidget(box);
    auto* buttons = new QDialogButtonBox(this);
    // Only an editable dialog has OK.
    if (editable) buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(editable ? Tr(QStringLiteral("Отмена"), kGlueMembersSection)
                                : Tr(QStringLiteral("Закрыть"), kGlueMembersSection),
                       QDialogButtonBox::RejectRole);
    root->addWidget(buttons);
    addActions({logic_.ActionInform(), logic_.ActionShowInCatalog()});
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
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
    pairs_->setSelectionBehavior(QAbstractItemView::SelectItems);
    pairs_->setSelectionMode(QAbstractItemView::SingleSelection);
    pairs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pairs_->verticalHeader()->hide();
    pairs_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    pairs_->setModel(new QStandardItemModel(this));
    connect(pairs_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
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
            [this] { logic_.SetSelectedProperties(SelectedRowsOf(properties_)); });
    connect(a("ActionShowProperties"), &QAction::toggled, properties_, &QWidget::setVisible);
    logic_.OnPairsChanged = [this] { FillPairs(); };
    logic_.OnClose = [this] { reject(); };
    FillPairs();
}

TfrmSearchAssembly::~TfrmSearchAssembly() { properties_->setModel(nullptr); }

void TfrmSearchAssembly::FillPairs() {
    glue_->setText(TextOf(logic_.Glue(), u"displayValue"));
    auto* model = static_cast<QStandardItemModel*>(pairs_->model());
    model->clear();
    model->setHorizontalHeaderLabels({Tr(QStringLiteral("Первый склеиваемый материал"), QStringLiteral("TfrmSearchAssembly")),
                                      Tr(QStringLiteral("Второй склеиваемый материал"), QStringLiteral("TfrmSearchAssembly"))});
    for (TAssembly* pair : logic_.Pairs())
        model->appendRow({new QStandardItem(TextOf(TGlueSearchLogic::PartOf(pair, 0), u"displayValue")),
                          new QStandardItem(TextOf(TGlueSearchLogic::PartOf(pair, 1), u"displayValue"))});
    if (model->rowCount() > 0) pairs_->setCurrentIndex(model->index(0, 0));
}

bool TfrmSearchAssembly::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) logic_.SetPropertiesFocused(watched == properties_);
    return QDialog::eventFilter(watched, event);
}

// ---- entry points ----

TfrmMainGlue* GetGlueForm(TCatalogSpace& space) { return SingleWindowFor<TfrmMainGlue>(space); }

TfrmMainGlue* ShowGlueModule(TCatalogSpace& space, om::Object* object, std::function<bool(const QString&)> showInCatalog) {
    TfrmMainGlue* window = GetGlueForm(space);
    window->Logic().Prepare(std::move(showInCatalog));
    return ShowModuleWindowAt(window, object);
}

}  // namespace materials
