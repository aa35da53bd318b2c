#include "materials/catalog/searchwindow/SearchWindow.h"

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/MainWindowHooks.h"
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

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextEdit>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <unordered_set>

namespace materials {

namespace {

constexpr TResourceString rsSearchCaption{"Поиск"};
constexpr TResourceString rsSearchConditions{"Условия поиска"};
constexpr TResourceString rsSearchFor{"Искать"};
constexpr TResourceString rsSearchRange{"О&граничить область поиска"};
constexpr TResourceString rsSearchSet{"Набор условий"};
constexpr TResourceString rsSearchAll{"Удовлетворяющие всем условиям"};
constexpr TResourceString rsSearchAny{"Удовлетворяющие любому из условий"};
constexpr TResourceString rsSearchResults{"Результаты поиска"};
constexpr TResourceString rsSearchGoing{"Идет поиск..."};
constexpr TResourceString rsSearchStop{"Стоп"};
constexpr TResourceString rsSearchFound{"Найдено объектов: "};
constexpr TResourceString rsSearchFiles{"Файлы условий поиска (*.xml);;Все файлы (*)"};
constexpr TResourceString rsContextCaption{"Область поиска"};
constexpr TResourceString rsContextChoose{"Вы&брать"};
constexpr TResourceString rsContextCancel{"О&тмена"};
constexpr TResourceString rsEditorBy{"Поиск по"};
constexpr TResourceString rsEditorProperty{"Свойство"};
constexpr TResourceString rsEditorCondition{"Условие"};
constexpr TResourceString rsEditorValue{"Значение"};
constexpr TResourceString rsEditorUnit{"Ед.измерения"};
constexpr TResourceString rsEditorPartial{"Учитывать частичное вхождение значения в &диапазон"};
constexpr TResourceString rsEditorSqlLike{"Использовать &синтаксис SQL LIKE"};
constexpr TResourceString rsEditorYes{"Да"};
constexpr TResourceString rsEditorNo{"Нет"};
constexpr TResourceString rsEditorAllowed{"Разрешен к применению"};
constexpr TResourceString rsEditorLimited{"Ограниченно разрешен"};
constexpr TResourceString rsEditorForbidden{"Запрещен к применению"};
constexpr TResourceString rsEditorOK{"O&K"};
constexpr TResourceString rsEditorClose{"&Закрыть"};
constexpr TResourceString rsEditorNotSearchable{"Данный тип свойства не применяется для поиска!"};
constexpr TResourceString rsEditorHelp{"С&правка"};
const TResourceStringRegistration searchWindowTexts{
    "Search",
    {&rsSearchCaption, &rsSearchConditions, &rsSearchFor, &rsSearchRange, &rsSearchSet, &rsSearchAll, &rsSearchAny,
     &rsSearchResults, &rsSearchGoing, &rsSearchStop, &rsSearchFound, &rsSearchFiles, &rsContextCaption,
     &rsContextChoose, &rsContextCancel, &rsEditorBy, &rsEditorProperty, &rsEditorCondition, &rsEditorValue,
     &rsEditorUnit, &rsEditorPartial, &rsEditorSqlLike, &rsEditorYes, &rsEditorNo, &rsEditorAllowed, &rsEditorLimited,
     &rsEditorForbidden, &rsEditorOK, &rsEditorClose, &rsEditorNotSearchable, &rsEditorHelp}};

const char* const kContextTabs[] = {"Материалы", "Сортаменты", "Обработки", "Формы", "Документы", "", "",
                                    "Внешний классификатор"};
const char* const kGroupClasses[] = {"MaterialGroup", "SortamentGroup", "ProcessingGroup", "ShapeGroup", "GostGroup"};

enum TEditorPage : int { epEmpty = 0, epNumeric, epEnum, epText, epBoolean, epEnumSet, epStatus };

QPointer<TfrmSearch>& SearchWindowRef() {
    static QPointer<TfrmSearch> window;
    return window;
}

}  // namespace

TSearchHooks& SearchHooks() {
    static TSearchHooks hooks;
    return hooks;
}

// ---- context window ----

TfrmSearchContext::TfrmSearchContext(TCatalogSpace& space, QWidget* parent) : TManagedForm(parent), space_(space) {
    setObjectName(QStringLiteral("frmSearchContext"));
    setWindowTitle(Tr(rsContextCaption));
    setMinimumSize(500, 200);
    SetHelpContextOf(this, 303);
    auto* root = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    root->addWidget(toolBar);
    QList<QAction*> actions;
    QAction* select = MakeWindowAction(this, actions, "ActionSelect", QStringLiteral("Вы&брать"),
                                       QStringLiteral("TfrmSearchContext"), QStringLiteral("Ctrl+Return"));
    QAction* collapse = MakeWindowAction(this, actions, "ActionCollapse", QStringLiteral("Свернуть дерево"),
                                         QStringLiteral("TfrmSearchContext"), QStringLiteral("F5"));
    connect(select, &QAction::triggered, this, [this] { Choose(); });
    connect(collapse, &QAction::triggered, this, [this] { Collapse(); });
    toolBar->addActions(actions);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pc"));
    root->addWidget(tabs_, 1);
    for (int type : {0, 1, 2, 3, 4, 7}) {
        TTreeDescription d;
        d.Name = QStringLiteral("btvContext%1").arg(type);
        d.Kind = type;
        TNodeDescription node;
        TTreePart part;
        if (type == tkLegacy) {
            // The classifier's own groups, with its own pictures.
            node.Name = node.ContextClass = QStringLiteral("ClassificationNode");
            d.RootExpression = QStringLiteral("ClassificationNode.allInstances->select(partOfG=nil)->orderby(name)");
            part.Expression = QStringLiteral("partsG->orderby(name)");
        } else {
            const QString cls = QString::fromLatin1(kGroupClasses[type]);
            node.Name = node.ContextClass = cls;
            d.RootExpression = cls + QStringLiteral(".allInstances->select(partOf=nil)->orderby(name)");
            part.Expression = QStringLiteral("parts->filterOnType(AbsTreeNode)->orderby(name)");
        }
        node.Parts.push_back(part);
        node.Text = QStringLiteral("name");
        d.Descriptions.push_back(node);
        models_.push_back(std::make_unique<TCatalogTreeModel>(space, d));
        auto* tree = new QTreeView(tabs_);
        tree->setHeaderHidden(true);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setModel(models_.back().get());
        tree->setContextMenuPolicy(Qt::ActionsContextMenu);
        tree->addActions(actions);
        // A press beside every node means the whole tree.
        tree->viewport()->installEventFilter(this);
        connect(tree, &QTreeView::doubleClicked, this, [this, tree](const QModelIndex& index) {
            if (!tree->model()->hasChildren(index)) Choose();
        });
        tabs_->addTab(tree, QString::fromUtf8(kContextTabs[type]));
        tabs_->widget(tabs_->count() - 1)->setProperty("contextType", type);
        trees_.emplace_back(type, tree);
    }
    // The classifier's groups are offered only to a search of its objects.
    tabs_->setTabVisible(tabs_->count() - 1, false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = MakeNamedButton(Tr(rsContextChoose), this, "btnOK");
    ok->setDefault(true);
    auto* cancel = MakeNamedButton(Tr(rsContextCancel), this, "btnCancel");
    auto* help = MakeNamedButton(Tr(rsEditorHelp), this, "btnHelp");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, select, &QAction::trigger);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 420);
}

bool TfrmSearchContext::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        for (auto& [type, tree] : trees_)
            if (watched == tree->viewport() && !tree->indexAt(static_cast<QMouseEvent*>(event)->pos()).isValid()) {
                tree->clearSelection();
                tree->setCurrentIndex(QModelIndex());
            }
    return TManagedForm::eventFilter(watched, event);
}

TfrmSearchContext::~TfrmSearchContext() {
    for (auto& [type, tree] : trees_) tree->setModel(nullptr);
}

QTreeView* TfrmSearchContext::Tree(int contextType) const {
    for (const auto& [type, tree] : trees_)
        if (type == contextType) return tree;
    return nullptr;
}

void TfrmSearchContext::SetObjectType(int objectType) {
    const std::vector<int> types = ContextTypesOf(objectType);
    for (int i = 0; i < tabs_->count(); ++i) {
        const int type = tabs_->widget(i)->property("contextType").toInt();
        tabs_->setTabVisible(i, std::find(types.begin(), types.end(), type) != types.end());
    }
    tabs_->tabBar()->setVisible(types.size() > 1);
    SetContextType(DefaultContextType(objectType));
}

void TfrmSearchContext::SetContextType(int contextType) {
    if (QTreeView* tree = Tree(contextType == 6 ? 0 : contextType)) tabs_->setCurrentWidget(tree);
}

int TfrmSearchContext::ContextType() const { return tabs_->currentWidget()->property("contextType").toInt(); }

void TfrmSearchContext::SetNode(om::Object* node) {
    if (!node) {
        Collapse();
        return;
    }
    const int type = ContextTypeOfNode(node);
    SetContextType(type);
    QTreeView* tree = Tree(type);
    auto* model = static_cast<TCatalogTreeModel*>(tree->model());
    const QModelIndex at = model->Locate(node);
    for (QModelIndex p = at.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->setCurrentIndex(at);
}

om::Object* TfrmSearchContext::SelectedObject() const {
    auto* tree = qobject_cast<QTreeView*>(tabs_->currentWidget());
    if (!tree || !tree->currentIndex().isValid()) return nullptr;
    return static_cast<TCatalogTreeModel*>(tree->model())->ObjectAt(tree->currentIndex());
}

QString TfrmSearchContext::ContextText() const {
    if (om::Object* node = SelectedObject()) return TextOf(node, u"path");
    return QStringLiteral("%1.Все").arg(tabs_->tabText(tabs_->currentIndex()));
}

void TfrmSearchContext::Choose() {
    chosen_ = true;
    accept();
}

void TfrmSearchContext::Collapse() {
    for (auto& [type, tree] : trees_) {
        tree->setCurrentIndex(QModelIndex());
        tree->collapseAll();
    }
}

// ---- condition editor ----

TfrmSearchConditionEditor::TfrmSearchConditionEditor(TCatalogSpace& space, TSearchCondition& condition, int mode,
                                                     QWidget* parent)
    : TManagedForm(parent), space_(space), condition_(condition), mode_(mode) {
    setObjectName(QStringLiteral("frmSearchConditionEditor"));
    setWindowTitle(SearchText(stxCondition));
    setMinimumSize(380, 280);
    SetHelpContextOf(this, 601);
    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(Tr(rsEditorBy), this), 0, 0);
    cbSearchType_ = new QComboBox(this);
    cbSearchType_->setObjectName(QStringLiteral("cbSearchType"));
    top->addWidget(cbSearchType_, 0, 1);
    root->addLayout(top);
    pnPropDef_ = new QWidget(this);
    auto* prop = new QHBoxLayout(pnPropDef_);
    prop->setContentsMargins(0, 0, 0, 0);
    prop->addWidget(new QLabel(Tr(rsEditorProperty), pnPropDef_));
    edPropDef_ = new QLineEdit(pnPropDef_);
    edPropDef_->setReadOnly(true);
    prop->addWidget(edPropDef_, 1);
    // Definitions are chosen in the property-definition manager, which comes with the property subsystem; those of
    // the external classifier in "Выбор типа свойства".
    btnPropDef_ = MakeNamedButton(QStringLiteral("..."), pnPropDef_, "btnPropDef");
    btnPropDef_->setEnabled(mode_ != 2 &&
                            (condition_.Context().ObjectType == sotExternal || bool(SearchHooks().SelectPropDef)));
    connect(btnPropDef_, &QPushButton::clicked, this, [this] { ChooseProperty(); });
    prop->addWidget(btnPropDef_);
    root->addWidget(pnPropDef_);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(new QWidget(pages_));  // empty
    auto* numeric = new QWidget(pages_);
    auto* n = new QGridLayout(numeric);
    n->addWidget(new QLabel(Tr(rsEditorCondition), numeric), 0, 0);
    cbOpNumeric_ = new QComboBox(numeric);
    for (int op = 0; op < 6; ++op) cbOpNumeric_->addItem(NumericOperationCaption(op));
    n->addWidget(cbOpNumeric_, 0, 1);
    n->addWidget(new QLabel(Tr(rsEditorValue), numeric), 1, 0);
    edValueNum_ = new QLineEdit(QStringLiteral("0"), numeric);
    edValueNum_->setObjectName(QStringLiteral("edValueNum"));
    n->addWidget(edValueNum_, 1, 1);
    imageError_ = new QLabel(QStringLiteral("!"), numeric);
    imageError_->setVisible(false);
    n->addWidget(imageError_, 1, 2);
    n->addWidget(new QLabel(Tr(rsEditorUnit), numeric), 2, 0);
    cbUnit_ = new QComboBox(numeric);
    cbUnit_->setObjectName(QStringLiteral("MUnitComboBox"));
    cbUnit_->setMaxVisibleItems(8);
    cbUnit_->setEnabled(false);
    n->addWidget(cbUnit_, 2, 1);
    cbRangeNotStrong_ = new QCheckBox(Tr(rsEditorPartial), numeric);
    n->addWidget(cbRangeNotStrong_, 3, 0, 1, 3);
    pages_->addWidget(numeric);
    auto* enumPage = new QWidget(pages_);
    auto* e = new QGridLayout(enumPage);
    cbOpEnum_ = new QComboBox(enumPage);
    cbOpEnum_->addItems({NumericOperationCaption(0), NumericOperationCaption(1)});
    cbEnum_ = new QComboBox(enumPage);
    e->addWidget(cbOpEnum_, 0, 0);
    e->addWidget(cbEnum_, 0, 1);
    pages_->addWidget(enumPage);
    auto* textPage = new QWidget(pages_);
    auto* t = new QVBoxLayout(textPage);
    t->addWidget(new QLabel(Tr(rsEditorValue), textPage));
    edValueText_ = new QLineEdit(textPage);
    edValueText_->setObjectName(QStringLiteral("edValueText"));
    t->addWidget(edValueText_);
    cbSQLLike_ = new QCheckBox(Tr(rsEditorSqlLike), textPage);
    t->addWidget(cbSQLLike_);
    const char* const ops[] = {"По&лное совпадение", "На&чинается с ...", "... со&держится ..."};
    for (int i = 0; i < 3; ++i) {
        rgTextOp_[size_t(i)] = new QRadioButton(Tr(QString::fromUtf8(ops[i]), QStringLiteral("SearchDefs")), textPage);
        t->addWidget(rgTextOp_[size_t(i)]);
    }
    rgTextOp_[2]->setChecked(true);
    t->addStretch(1);
    pages_->addWidget(textPage);
    auto* boolPage = new QWidget(pages_);
    auto* b = new QVBoxLayout(boolPage);
    rbYes_ = new QRadioButton(Tr(rsEditorYes), boolPage);
    rbNo_ = new QRadioButton(Tr(rsEditorNo), boolPage);
    rbYes_->setChecked(true);
    b->addWidget(rbYes_);
    b->addWidget(rbNo_);
    pages_->addWidget(boolPage);
    auto* setPage = new QWidget(pages_);
    auto* s = new QVBoxLayout(setPage);
    cbOpEnumSet_ = new QComboBox(setPage);
    cbOpEnumSet_->addItems({NumericOperationCaption(0), NumericOperationCaption(1),
                            Tr(QStringLiteral("Содержит"), QStringLiteral("SearchDefs")),
                            Tr(QStringLiteral("Не содержит"), QStringLiteral("SearchDefs"))});
    s->addWidget(cbOpEnumSet_);
    // The sets are edited in the set-value editor, docked without its description; without the property-value
    // subsystem the set is typed as its text.
    if (SearchHooks().MakeSetEditor) {
        auto* site = new QWidget(setPage);
        site->setObjectName(QStringLiteral("pnSetEditor"));
        s->addWidget(site, 1);
        setEditor_ = SearchHooks().MakeSetEditor(space_, site, mode_ != 2, [this] { UpdateOk(); });
    } else {
        edSet_ = new QLineEdit(setPage);
        s->addWidget(edSet_);
    }
    pages_->addWidget(setPage);
    auto* statusPage = new QWidget(pages_);
    auto* st = new QVBoxLayout(statusPage);
    const TResourceString* statuses[] = {&rsEditorAllowed, &rsEditorLimited, &rsEditorForbidden};
    for (int i = 0; i < 3; ++i) {
        rgStatus_[size_t(i)] = new QRadioButton(Tr(*statuses[i]), statusPage);
        st->addWidget(rgStatus_[size_t(i)]);
    }
    rgStatus_[0]->setChecked(true);
    pages_->addWidget(statusPage);
    root->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK_ = MakeNamedButton(Tr(rsEditorOK), this, "btnOK");
    btnOK_->setDefault(true);
    btnCancel_ = MakeNamedButton(Tr(rsContextCancel), this, "btnCancel");
    btnHelp_ = MakeNamedButton(Tr(rsEditorHelp), this, "btnHelp");
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnHelp_);
    root->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        if (Apply()) accept();
        else reject();
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbSearchType_, &QComboBox::currentIndexChanged, this, [this] {
        condition_.SearchType = cbSearchType_->currentData().toInt();
        SearchTypeChanged();
    });
    connect(edValueNum_, &QLineEdit::textChanged, this, [this](const QString& text) {
        double value = 0;
        numberValid_ = TryParseFloat(text, value);
        imageError_->setVisible(!numberValid_);
        UpdateOk();
    });
    auto clean = [this] {
        if (!cbSQLLike_->isChecked()) return;
        bool removed = false;
        const QString text = CleanSqlLikeText(edValueText_->text(), removed);
        if (!removed) return;
        edValueText_->setText(text);
        ShowWarningMessage(SqlLikeWarning());
    };
    connect(edValueText_, &QLineEdit::textChanged, this, clean);
    connect(cbSQLLike_, &QCheckBox::toggled, this, [this, clean](bool on) {
        for (QRadioButton* r : rgTextOp_) r->setVisible(!on);
        clean();
    });
    LoadCondition();
}

int TfrmSearchConditionEditor::Page() const { return pages_->currentIndex(); }

bool TfrmSearchConditionEditor::OkEnabled() const { return btnOK_->isEnabled(); }

void TfrmSearchConditionEditor::DoShow() {
    TManagedForm::DoShow();
    if (!FocusFirstInput(pages_->currentWidget())) cbSearchType_->setFocus(Qt::OtherFocusReason);
}

void TfrmSearchConditionEditor::UpdateOk() {
    // The docked set editor tells of its first state while the editor is still being made.
    if (!btnOK_) return;
    bool ok = mode_ != 2;
    if (condition_.SearchType == stPropValue || condition_.SearchType == stDefinedSize)
        ok = ok && (condition_.PropDef || condition_.ExternalPropDef);
    if (pages_->currentIndex() == epNumeric) ok = ok && numberValid_;
    // A set condition needs a set to compare with.
    if (pages_->currentIndex() == epEnumSet && setEditor_) ok = ok && !setEditor_->HasErrors();
    btnOK_->setEnabled(ok);
    // While OK is off the window only closes.
    btnCancel_->setText(ok ? Tr(rsContextCancel) : Tr(rsEditorClose));
}

bool TfrmSearchConditionEditor::TakePropDef(om::Object* propDef) {
    if (!propDef) return false;
    if (IntOf(propDef, u"propType") == ptColor) {
        btnOK_->setEnabled(false);
        ShowErrorMessage(Tr(rsEditorNotSearchable));
        return false;
    }
    const bool other = propDef != condition_.PropDef;
    condition_.PropDef = propDef;
    condition_.ExternalPropDef = nullptr;
    ShowPageOf(propDef);
    // The sets of another definition's items mean nothing for this one.
    if (other && setEditor_) setEditor_->SetText(QString());
    cbRangeNotStrong_->setEnabled(true);
    UpdateOk();
    return true;
}

om::Object* TfrmSearchConditionEditor::SelectedUnit() const {
    const int index = cbUnit_->currentIndex();
    return index >= 0 && size_t(index) < units_.size() ? units_[size_t(index)] : nullptr;
}

void TfrmSearchConditionEditor::SelectUnit(om::Object* unit) {
    const auto it = std::find(units_.begin(), units_.end(), unit);
    if (unit && it != units_.end()) cbUnit_->setCurrentIndex(int(it - units_.begin()));
}

void TfrmSearchConditionEditor::ShowUnits(om::Object* entity, om::Object* wanted) {
    units_ = entity ? space_.ListOf(entity, u"unitsOrdered") : std::vector<om::Object*>();
    cbUnit_->clear();
    for (om::Object* unit : units_) cbUnit_->addItem(TextOf(unit, u"designation"));
    if (!units_.empty()) cbUnit_->setCurrentIndex(0);
    SelectUnit(wanted);
    cbUnit_->setEnabled(entity != nullptr && mode_ != 2);
}

void TfrmSearchConditionEditor::TakeExternalPropDef(om::Object* definition) {
    if (!definition) return;
    condition_.ExternalPropDef = definition;
    condition_.PropDef = nullptr;
    ShowPageOf(definition);
    cbRangeNotStrong_->setChecked(false);
    cbRangeNotStrong_->setEnabled(false);
    UpdateOk();
}

void TfrmSearchConditionEditor::ChooseProperty() {
    if (!btnPropDef_->isEnabled()) return;
    if (condition_.Context().ObjectType == sotExternal) {
        TakeExternalPropDef(SelectExternalPropDef(space_, condition_.ExternalPropDef));
        return;
    }
    if (!SearchHooks().SelectPropDef) return;
    const int type = condition_.SearchType;
    const int kind = type == stPropValue ? (condition_.Context().ObjectType == sotSortamentEx ? 5 : 1)
                     : type == stDefinedSize ? 2
                                             : 0;
    SearchHooks().SelectPropDef(space_, kind, condition_.PropDef, [this](om::Object* d) { return TakePropDef(d); });
}

void TfrmSearchConditionEditor::ShowPageOf(om::Object* propDef) {
    edPropDef_->setText(TextOf(propDef, u"name"));
    const bool external = IsKindOf(propDef, u"ExternalPropDef");
    switch (IntOf(propDef, u"propType")) {
    case 0: {
        pages_->setCurrentIndex(epNumeric);
        // A definition of ours measures an entity and is searched in the user's unit of it; one of the external
        // classifier names its own unit, and its entity's units are offered.
        if (propDef->isA(u"PropDef")) {
            om::Object* entity = LinkOf(propDef, u"measurementEntity");
            ShowUnits(entity, LinkOf(entity, u"userUnit"));
        } else {
            om::Object* unit = LinkOf(propDef, u"measurementUnit");
            ShowUnits(LinkOf(unit, u"partOf"), unit);
        }
        break;
    }
    case 1: {
        pages_->setCurrentIndex(epEnum);
        cbEnum_->clear();
        // A classifier definition lists its values, a catalog definition its items.
        const QString list = external ? QStringLiteral("externalEnum->orderby(value)") : QStringLiteral("items->orderby(itemValue)");
        for (om::Object* item : space_.EvaluateList(list, propDef))
            cbEnum_->addItem(TextOf(item, external ? u"value" : u"itemValue"));
        cbEnum_->setEnabled(cbEnum_->count() > 0);
        break;
    }
    case 2: pages_->setCurrentIndex(epText); break;
    case 3: pages_->setCurrentIndex(epBoolean); break;
    case 4:
        // Classifier definitions have no sets.
        if (external) {
            pages_->setCurrentIndex(epText);
            break;
        }
        pages_->setCurrentIndex(epEnumSet);
        if (setEditor_) setEditor_->SetPropDef(propDef);
        break;
    default: pages_->setCurrentIndex(external ? epText : epEmpty); break;
    }
}

void TfrmSearchConditionEditor::SearchTypeChanged() {
    const int type = condition_.SearchType;
    if (type != stPropValue && type != stDefinedSize) {
        condition_.PropDef = nullptr;
        condition_.ExternalPropDef = nullptr;
        edPropDef_->clear();
    }
    pnPropDef_->setVisible(type == stPropValue || type == stDefinedSize);
    if (type == stPropValue || type == stDefinedSize) {
        cbRangeNotStrong_->setVisible(type == stPropValue);
        if (condition_.PropDef) ShowPageOf(condition_.PropDef);
        else if (condition_.ExternalPropDef) ShowPageOf(condition_.ExternalPropDef);
        else pages_->setCurrentIndex(epEmpty);
    } else if (type == stStatus) {
        pages_->setCurrentIndex(epStatus);
    } else {
        pages_->setCurrentIndex(epText);
    }
    UpdateOk();
}

void TfrmSearchConditionEditor::LoadCondition() {
    if (condition_.SearchType < 0) condition_.SearchType = stName;
    const QSignalBlocker blocker(cbSearchType_);
    cbSearchType_->clear();
    for (const auto& [caption, type] : FillSearchTypes(condition_.Context().ObjectType)) cbSearchType_->addItem(caption, type);
    cbSearchType_->setCurrentIndex(SearchTypeIndex(condition_.Context().ObjectType, condition_.SearchType));
    // A type the object type does not offer is shown as the first offered one, and is that one from now on.
    condition_.SearchType = cbSearchType_->currentData().toInt();
    SearchTypeChanged();
    const bool yes = condition_.Text.compare(GetLocalizer()->BoolToText(true), Qt::CaseInsensitive) == 0 ||
                     condition_.Text == u"1";
    switch (pages_->currentIndex()) {
    case epNumeric:
        cbOpNumeric_->setCurrentIndex(std::clamp(condition_.Operation, 0, 5));
        edValueNum_->setText(FormatFloatValue(condition_.NumberValue));
        // A condition without a unit holds its number in the basic unit.
        if (condition_.MUnit) SelectUnit(condition_.MUnit);
        else
            for (om::Object* unit : units_)
                if (unit->get(u"isBasic").toBool()) SelectUnit(unit);
        cbRangeNotStrong_->setChecked(!condition_.RangeStrong);
        break;
    case epEnum:
        cbOpEnum_->setCurrentIndex(condition_.Operation == 1 ? 1 : 0);
        cbEnum_->setCurrentIndex(std::max(0, cbEnum_->findText(condition_.Text)));
        break;
    case epBoolean: (yes ? rbYes_ : rbNo_)->setChecked(true); break;
    case epEnumSet:
        cbOpEnumSet_->setCurrentIndex(std::clamp(condition_.Operation, 0, 3));
        if (setEditor_) setEditor_->SetText(condition_.Text);
        else edSet_->setText(condition_.Text);
        break;
    case epStatus: rgStatus_[size_t(std::clamp(int(condition_.NumberValue), 0, 2))]->setChecked(true); break;
    case epText:
        edValueText_->setText(condition_.Text);
        cbSQLLike_->setChecked(condition_.Operation == toSQLLike);
        if (condition_.Operation >= 0 && condition_.Operation <= 2) rgTextOp_[size_t(condition_.Operation)]->setChecked(true);
        break;
    default: break;
    }
    if (mode_ == 2)
        for (QWidget* w : findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w))
                if (w != btnCancel_ && w != btnHelp_ && !(setEditor_ && setEditor_->Widget()->isAncestorOf(w)))
                    w->setEnabled(false);
    UpdateOk();
}

bool TfrmSearchConditionEditor::Apply() {
    if (mode_ == 2) return false;
    TSearchCondition& c = condition_;
    c.MUnit = nullptr;
    c.RangeStrong = true;
    auto textOperation = [&] {
        if (cbSQLLike_->isChecked()) return int(toSQLLike);
        for (int i = 0; i < 3; ++i)
            if (rgTextOp_[size_t(i)]->isChecked()) return i;
        return int(toContain);
    };
    if (c.SearchType == stPropValue || c.SearchType == stDefinedSize) {
        om::Object* definition = c.PropDef ? c.PropDef : c.ExternalPropDef;
        if (!definition) return false;
        switch (pages_->currentIndex()) {
        case epNumeric: {
            c.Operation = cbOpNumeric_->currentIndex();
            double value = 0;
            TryParseFloat(edValueNum_->text(), value);
            c.NumberValue = value;
            c.MUnit = SelectedUnit();
            c.RangeStrong = !(cbRangeNotStrong_->isVisible() && cbRangeNotStrong_->isChecked());
            break;
        }
        case epEnum:
            c.Operation = cbOpEnum_->currentIndex();
            c.Text = cbEnum_->currentText();
            break;
        case epBoolean:
            c.Operation = 0;
            c.Text = GetLocalizer()->BoolToText(rbYes_->isChecked());
            break;
        case epEnumSet:
            c.Operation = cbOpEnumSet_->currentIndex();
            c.Text = setEditor_ ? setEditor_->Text() : edSet_->text();
            break;
        default:
            c.Operation = textOperation();
            c.Text = edValueText_->text();
            break;
        }
        return true;
    }
    c.PropDef = nullptr;
    c.ExternalPropDef = nullptr;
    if (c.SearchType == stStatus) {
        for (int i = 0; i < 3; ++i)
            if (rgStatus_[size_t(i)]->isChecked()) {
                c.NumberValue = i;
                c.Text = rgStatus_[size_t(i)]->text();
            }
        return true;
    }
    c.Operation = textOperation();
    c.Text = edValueText_->text();
    return true;
}

bool EditSearchCondition(TCatalogSpace& space, TSearchCondition& condition, int mode, QWidget* owner) {
    TfrmSearchConditionEditor editor(space, condition, mode, owner);
    return ExecModal(editor) == QDialog::Accepted;
}

// ---- search window ----

TfrmSearch::TfrmSearch(TCatalogSpace& space, QWidget* parent)
    // A dialog-type window (with the buttons of a main window): only such a window is named transient for its
    // owner to the window manager, which then keeps it above the main window it blocks.
    : TManagedForm(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      logic_(std::make_unique<TSearchWindowLogic>(space)) {
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(Tr(rsSearchCaption));
    setMinimumSize(785, 570);
    SetHelpContextOf(this, 36);
    for (auto& c : contexts_) c = std::make_unique<TfrmSearchContext>(space, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* menu = new QMenuBar(this);
    root->setMenuBar(menu);
    auto* toolBar = new QToolBar(this);
    root->addWidget(toolBar);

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
        if (file.isEmpty()) return;
        if (!file.contains(u'.')) file += QStringLiteral(".xml");
        try {
            logic_->SaveConditions(file);
        } catch (const std::exception& e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    });
    QAction* add = act("ActionAddCondition", QStringLiteral("Добавить"), QStringLiteral("Ins"), [this] { AddCondition(); });
    QAction* change = act("ActionUpdateCondition", QStringLiteral("Изменить условие..."), QStringLiteral("F4"), [this] { ChangeCondition(false); });
    QAction* view = act("ActionViewCondition", QStringLiteral("Подробнее об условии поиска"), QStringLiteral("F7"), [this] { ChangeCondition(true); });
    QAction* remove = act("ActionDeleteCondition", QStringLiteral("Удалить условие"), QStringLiteral("Del"), [this] { DeleteConditions(); });
    QAction* up = act("ActionMoveUp", QStringLiteral("На позицию вверх"), QStringLiteral("Ctrl+Up"), [this] {
        const int row = FocusedCondition();
        logic_->MoveCondition(row, row - 1);
        SyncView();
        FocusCondition(row - 1);
    });
    QAction* down = act("ActionMoveDown", QStringLiteral("На позицию вниз"), QStringLiteral("Ctrl+Down"), [this] {
        const int row = FocusedCondition();
        logic_->MoveCondition(row, row + 1);
        SyncView();
        FocusCondition(row + 1);
    });
    QAction* find = act("ActionFind", QStringLiteral("Показать объект в справочнике"), QStringLiteral("Alt+F"), [this] {
        if (!logic_->ShowInCatalog(CurrentResult())) raise();
    });
    QAction* inform = act("ActionInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"), [this] { logic_->Inform(CurrentResult()); });
    QAction* pelvar = act("ActionPelvar", QStringLiteral("Открыть в системе Рекснал/Кордилат"), {},
                          [this] { OpenObjectInGlossary(CurrentResult()); });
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
    categories->setVisible(false);
    QAction* exit = act("ActionExit", QStringLiteral("Выход"), QStringLiteral("Alt+X"), [this] { close(); });
    QAction* addToSelected = act("ActionAddToSelected", QStringLiteral("Включить в избранное"), QStringLiteral("Shift+Ins"),
                                 [this] { AddObjectToSelected(FavoriteObject()); });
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
    cbObjectType_ = new QComboBox(pnLeft);
    cbObjectType_->setObjectName(QStringLiteral("cbObjectType"));
    // The classifier's objects are not offered: a search of them comes from a condition file (SyncView).
    for (int type = 0; type < sotExternal; ++type)
        cbObjectType_->addItem(TreeImageIcon(ObjectTypeImage(type)), ObjectTypeCaption(type), type);
    left->addWidget(cbObjectType_);
    cbRangeContext_ = new QCheckBox(Tr(rsSearchRange), pnLeft);
    cbRangeContext_->setChecked(true);
    left->addWidget(cbRangeContext_);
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
    tvConditions_->BindColumn(0, QMetaType(QMetaType::Bool));
    tvConditions_->BindColumn(1, QMetaType(QMetaType::QString));
    tvConditions_->GetDataSource()->SetList(&conditionList_);
    tvConditions_->GetDataController().OnGetValueEvent = [](TCustomListDataSource*, void* object, int, int binding) -> QVariant {
        auto* condition = static_cast<TSearchCondition*>(object);
        if (!condition) return {};
        return binding == 0 ? QVariant(condition->Enabled) : QVariant(condition->Presentation());
    };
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
    // The count of the shown results, followed from the list it is computed on.
    found_ = new TdxBoldBarStatic(this);
    found_->setObjectName(QStringLiteral("bsFound"));
    found_->BoldProperties().Expression = QStringLiteral("'Найдено объектов: '.translate + self->size.asString");
    resultsBar->addAction(found_);
    resultsLayout->addWidget(resultsBar);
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
    btv_->addActions({addToSelected, find, inform, ability, pelvar, separator(), asTree, collapse, separator(), categories});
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
    pages_->addWidget(resultsPage);
    pages_->addWidget(progressPage);
    rightLayout->addWidget(pages_, 1);
    splitter->addWidget(right);
    splitter->setSizes({345, 440});

    connect(cbObjectType_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        logic_->SetObjectType(cbObjectType_->currentData().toInt());
        for (auto& c : contexts_) c->SetObjectType(logic_->Context().ObjectType);
    });
    connect(cbRangeContext_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) logic_->SetRangeContext(on);
    });
    connect(rbAnd_, &QRadioButton::toggled, this, [this](bool on) { logic_->SetAsAnd(on); });
    connect(tvConditions_, &QTableView::doubleClicked, this, [this] { ChangeCondition(false); });
    connect(tvConditions_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(tvResults_, &QTableView::doubleClicked, find, &QAction::trigger);
    connect(tvResults_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(btv_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(&PelvarNotifier(), &TPelvarNotifier::AvailabilityChanged, this, [this] { UpdateActions(); });
    // A node without children shows its object in the catalog on a double click.
    connect(btv_, &QTreeWidget::itemDoubleClicked, this, [find](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0 && find->isEnabled()) find->trigger();
    });

    TSearchWindowLogic& l = *logic_;
    l.OnChanged = [this] { SyncView(); };
    l.OnProgress = [this](int code, int value) {
        if (code == 0) {
            progress_->setMaximum(std::max(value, 1));
            progress_->setValue(0);
        } else if (code == 1) {
            progress_->setValue(std::min(value, progress_->maximum()));
        } else if (code == 2) {
            progress_->setValue(0);
        }
        QCoreApplication::processEvents();
    };
    for (auto& c : contexts_) c->SetObjectType(0);
    resize(900, 620);
    SyncView();
}

TfrmSearch::~TfrmSearch() {
    tvConditions_->GetDataSource()->SetList(nullptr);
    // What the search window changed is saved when it goes.
    if (logic_->Space().UndoManager()) logic_->Space().UpdateDatabase();
}

QTableView* TfrmSearch::Conditions() const { return tvConditions_; }

QAction* TfrmSearch::Action(const QString& name) const { return FindWindowAction(actions_, name); }

void TfrmSearch::ShowFoundCount(const TSearchList& shown) {
    // The handle reads through the evaluator of the catalog's system, which a reload replaces.
    auto* ocl = dynamic_cast<om::ocl::RuntimeEvaluator*>(logic_->Space().System().expressionEvaluator());
    if (shownResults_ && (!ocl || &shownResults_->Ocl() != ocl)) {
        found_->SetBoldHandle(nullptr);
        delete shownResults_;
        shownResults_ = nullptr;
    }
    if (!ocl) return;
    if (!shownResults_) {
        shownResults_ = new TBoldReferenceHandle(*ocl, this);
        found_->SetBoldHandle(shownResults_);
    }
    shownResults_->SetValue(SearchListValue(shown));
}

void TfrmSearch::FocusCondition(int row) {
    tvConditions_->GetDataController().SetFocusedIndex(row);
    tvConditions_->selectRow(row);
}

int TfrmSearch::FocusedCondition() const {
    const QModelIndex current = tvConditions_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TfrmSearch::SyncView() {
    filling_ = true;
    const TSearchContext& c = logic_->Context();
    // A loaded search of the classifier's objects names them while it lasts.
    const int external = cbObjectType_->findData(int(sotExternal));
    if (c.ObjectType == sotExternal && external < 0)
        cbObjectType_->addItem(TreeImageIcon(ObjectTypeImage(sotExternal)), ObjectTypeCaption(sotExternal), int(sotExternal));
    else if (c.ObjectType != sotExternal && external >= 0)
        cbObjectType_->removeItem(external);
    cbObjectType_->setCurrentIndex(std::max(0, cbObjectType_->findData(c.ObjectType)));
    cbObjectType_->setEnabled(!logic_->ObjectTypeLocked() && !logic_->Searching());
    cbRangeContext_->setChecked(c.RangeContext);
    for (int i = 0; i < 2; ++i) {
        edContext_[size_t(i)]->setText(logic_->NodeText(i + 1));
        imgContext_[size_t(i)]->setPixmap(TreeImageIcon(ObjectTypeImage(c.ContextType)).pixmap(16, 16));
    }
    const int focused = FocusedCondition();
    conditionList_.clear();
    for (int i = 0; i < c.Count(); ++i) conditionList_ << c.Condition(i);
    tvConditions_->DataChanged();
    if (focused >= 0 && focused < c.Count()) FocusCondition(focused);
    (c.AsAnd ? rbAnd_ : rbOr_)->setChecked(true);
    pages_->setCurrentIndex(logic_->Searching() ? 1 : 0);
    filling_ = false;
    UpdateActions();
}

void TfrmSearch::UpdateActions() {
    const bool idle = !logic_->Searching();
    const int focused = FocusedCondition();
    const int count = logic_->Context().Count();
    for (QAction* a : actions_) a->setEnabled(idle);
    Action(QStringLiteral("ActionExit"))->setEnabled(true);
    Action(QStringLiteral("ActionUpdateCondition"))->setEnabled(idle && focused >= 0);
    Action(QStringLiteral("ActionViewCondition"))->setEnabled(idle && focused >= 0);
    Action(QStringLiteral("ActionDeleteCondition"))->setEnabled(idle && !tvConditions_->selectionModel()->selectedRows().isEmpty());
    Action(QStringLiteral("ActionMoveUp"))->setEnabled(idle && focused > 0);
    Action(QStringLiteral("ActionMoveDown"))->setEnabled(idle && focused >= 0 && focused < count - 1);
    om::Object* current = CurrentResult();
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
    description_->setPlainText(idle ? logic_->DescriptionOf(current) : QString());
    Action(QStringLiteral("ActionResultsAsTree"))->setEnabled(idle && logic_->Context().ObjectType != sotMaterialPairs);
    Action(QStringLiteral("ActionCollapseTree"))->setVisible(resultPages_->currentIndex() == 1);
    // Categories are assigned in edit mode to a result that may receive them.
    const TMainWindowHooks& hooks = MainWindowHooks();
    QAction* categories = Action(QStringLiteral("ActionCategoriesManager"));
    categories->setVisible(!logic_->Results().empty());
    categories->setEnabled(idle && editMode_ && current && hooks.MayAssignCategories && hooks.MayAssignCategories(current) &&
                           hooks.AssignCategoriesToObject && hooks.AssignCategoriesToList);
    const bool range = cbRangeContext_->isChecked() && idle;
    btnContext_[0]->setEnabled(range);
    btnContext_[1]->setEnabled(range && logic_->SecondNodeUsable());
    edContext_[1]->setEnabled(logic_->SecondNodeUsable());
    rbAnd_->setEnabled(idle && logic_->AndOrEnabled());
    rbOr_->setEnabled(idle && logic_->AndOrEnabled());
    tvConditions_->setEnabled(idle);
}

void TfrmSearch::AddCondition() {
    TSearchCondition* c = logic_->NewCondition(FocusedCondition());
    if (!EditSearchCondition(logic_->Space(), *c, 0, this)) logic_->Context().RemoveCondition(c);
    SyncView();
    if (logic_->Context().Count() > 0) FocusCondition(logic_->Context().Count() - 1);
}

void TfrmSearch::ChangeCondition(bool viewOnly) {
    const int row = FocusedCondition();
    if (row < 0) return;
    EditSearchCondition(logic_->Space(), *logic_->Context().Condition(row), viewOnly ? 2 : 1, this);
    SyncView();
}

void TfrmSearch::DeleteConditions() {
    std::vector<int> rows;
    for (const QModelIndex& i : tvConditions_->selectionModel()->selectedRows()) rows.push_back(i.row());
    logic_->DeleteConditions(rows);
}

void TfrmSearch::ChooseNode(int which) {
    TfrmSearchContext& window = *contexts_[size_t(which - 1)];
    window.SetObjectType(logic_->Context().ObjectType);
    window.SetNode(logic_->Node(which));
    if (ExecModal(window) == QDialog::Accepted && window.Chosen()) logic_->SetNode(which, window.SelectedObject());
}

void TfrmSearch::RunSearch() {
    results_->clear();
    btv_->clear();
    try {
        logic_->Search();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    FillResults();
    UpdateActions();
}

void TfrmSearch::FillResults() {
    results_->clear();
    const bool pairs = logic_->Context().ObjectType == sotMaterialPairs;
    results_->setHorizontalHeaderLabels({Tr(QStringLiteral("Первый материал"), QStringLiteral("TfrmSearch")),
                                         Tr(QStringLiteral("Второй материал"), QStringLiteral("TfrmSearch"))});
    tvResults_->horizontalHeader()->setVisible(pairs);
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
            const std::vector<om::Object*> members = logic_->Space().ListOf(o, u"members");
            om::Object* m1 = members.size() > 0 ? LinkOf(members[0], u"refPHO") : nullptr;
            om::Object* m2 = members.size() > 1 ? LinkOf(members[1], u"refPHO") : nullptr;
            first = TextOf(m1, u"displayValue");
            second = TextOf(m2, u"displayValue");
            firstIcon = ObjectClassIcon(m1);
            secondIcon = ObjectClassIcon(m2);
        }
        auto* item = new QStandardItem(firstIcon, first);
        item->setData(QVariant::fromValue<void*>(o), Qt::UserRole);
        results_->appendRow({item, new QStandardItem(secondIcon, second)});
    }
    tvResults_->setColumnHidden(1, !pairs);
    ShowFoundCount(shown);
    // The tree over T: the top groups, then level by level what each node lists for the result view.
    btv_->clear();
    std::function<void(QTreeWidgetItem*, om::Object*, int)> addChildren = [&](QTreeWidgetItem* parent, om::Object* o,
                                                                               int depth) {
        if (depth > 64) return;  // no catalog tree is that deep; a cycle of groups stops here
        for (const TSearchWindowLogic::TTreeNode& child : logic_->TreeChildren(o)) {
            auto* item = new QTreeWidgetItem(parent, {child.Text});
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
        const size_t which = current.column() == 1 ? 1 : 0;
        return which < members.size() ? LinkOf(members[which], u"refPHO") : nullptr;
    }
    return o;
}

void TfrmSearch::AssignCategories() {
    const TMainWindowHooks& hooks = MainWindowHooks();
    om::Object* current = CurrentResult();
    if (!current || !hooks.AssignCategoriesToObject || !hooks.AssignCategoriesToList) return;
    std::vector<om::Object*> objects;
    if (resultPages_->currentIndex() == 0 && logic_->Context().ObjectType != sotMaterialPairs)
        for (const QModelIndex& row : tvResults_->selectionModel()->selectedRows())
            if (auto* o = static_cast<om::Object*>(results_->index(row.row(), 0).data(Qt::UserRole).value<void*>()))
                objects.push_back(o);
    // The tree page and a single row assign to the current result; several rows to the list of their objects.
    if (objects.size() > 1) hooks.AssignCategoriesToList(logic_->Space(), objects, editMode_);
    else hooks.AssignCategoriesToObject(logic_->Space(), current, editMode_);
    UpdateActions();
}

om::Object* TfrmSearch::FavoriteObject() const {
    om::Object* current = CurrentResult();
    const int view = logic_->TreeView();
    if (IsKindOf(current, u"SortamentMaterial") && view != 2 && view != 3) return LinkOf(current, u"sortament");
    return logic_->RelatedObject(current);
}

void TfrmSearch::ShowResultsAsTree(bool on) {
    resultPages_->setCurrentIndex(on ? 1 : 0);
    UpdateActions();
}

void TfrmSearch::closeEvent(QCloseEvent* event) {
    if (!logic_->CanClose()) {
        event->ignore();
        return;
    }
    TManagedForm::closeEvent(event);
}

void TfrmSearch::reject() {
    if (logic_->CanClose()) TManagedForm::reject();
}

TfrmSearch* SearchWindow() { return SearchWindowRef(); }

TfrmSearch* ShowSearchWindow(TCatalogSpace& space, bool editMode, std::function<bool(const QString&)> locate,
                             QWidget* owner) {
    QPointer<TfrmSearch>& window = SearchWindowRef();
    if (window && &window->Logic().Space() != &space) delete window.data();
    if (!window) window = new TfrmSearch(space);
    window->SetEditMode(editMode);
    window->Logic().Locate = std::move(locate);
    window->Logic().Context().Validate();
    window->SyncView();
    // The window blocks the main window while it is open: the window manager keeps it above the main window (a
    // click on the disabled main window must not hide it). Not a child widget: that would be disabled with it.
    if (QWidget* client = owner ? owner->window() : GetFormManager().Client();
        client && client != window && client->windowHandle()) {
        window->winId();
        window->windowHandle()->setTransientParent(client->windowHandle());
    }
    window->show();
    window->raise();
    return window;
}

}  // namespace materials
