/*
 * Runs the windows for contexts and their groups: the manager with its tree, the wizard for one
 * context, the list of the values that carry a context, and the check before a deletion. In the
 * manager the logic object owns the actions and decides what is allowed, while the window passes
 * the tree's selection to it and follows its callbacks. A manager session that may edit runs
 * inside one undo block, which is committed or rolled back as a whole when the window closes. The
 * values window opens the same manager in selection mode to move values to another context.
 */
#include "materials/propvalues/ContextWindows.h"

#include "materials/admin/CanDeleteGroup.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propvalues/HelpKey.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/services/UndoManager.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsCtxCaption{"Контексты"};
constexpr TResourceString rsCtxToolBar{"Панель инструментов"};
constexpr TResourceString rsCtxDescription{"Описание"};
constexpr TResourceString rsCtxNewGroup{"Новая группа..."};
constexpr TResourceString rsCtxNewContext{"Новый контекст..."};
constexpr TResourceString rsCtxUpdate{"Изменить..."};
constexpr TResourceString rsCtxInform{"Подробнее..."};
constexpr TResourceString rsCtxDelete{"Удалить"};
constexpr TResourceString rsCtxSelect{"Выбрать"};
constexpr TResourceString rsCtxObjects{"Объекты с указанным контекстом"};
constexpr TResourceString rsCtxCollapse{"Свернуть дерево"};
constexpr TResourceString rsCtxCut{"Вырезать"};
constexpr TResourceString rsCtxPaste{"Вставить"};
constexpr TResourceString rsCtxFind{"Панель  быстрого поиска"};
constexpr TResourceString rsCtxOk{"O&K"};
constexpr TResourceString rsCtxChoose{"Вы&брать"};
constexpr TResourceString rsCtxCancel{"О&тмена"};
constexpr TResourceString rsCtxClose{"&Закрыть"};
constexpr TResourceString rsCtxHelp{"С&правка"};
constexpr TResourceString rsCtxSearchKind{"Вид поиска"};
// Registers the texts above under the window's name. A text added above has to be added to this
// list too, or it is not registered with them.
const TResourceStringRegistration contextManagerTexts{"frmContextManager",
    {&rsCtxCaption, &rsCtxToolBar, &rsCtxDescription, &rsCtxNewGroup, &rsCtxNewContext, &rsCtxUpdate, &rsCtxInform,
     &rsCtxDelete, &rsCtxSelect, &rsCtxObjects, &rsCtxCollapse, &rsCtxCut, &rsCtxPaste, &rsCtxFind, &rsCtxOk,
     &rsCtxChoose, &rsCtxCancel, &rsCtxClose, &rsCtxHelp, &rsCtxSearchKind}};

constexpr TResourceString rsCtxWizardCaption{"Добавление контекста"};
constexpr TResourceString rsCtxWizardStep{"Введите наименование и описание контекста"};
constexpr TResourceString rsCtxWizardMain{"Основные сведения"};
constexpr TResourceString rsCtxWizardName{"Наименование"};
constexpr TResourceString rsCtxWizardPartOf{"Входит в группу"};
// The wizard hands this text to its check for an equal name in the same group. The %s is the place
// for the name, so a translation has to keep it.
constexpr TResourceString rsCtxExists{
    "Контекст \"%s\" уже присутствует в выбранной группе.\nПоказать указанный контекст в справочнике?"};
const TResourceStringRegistration contextWizardTexts{"frmContextWizard",
    {&rsCtxWizardCaption, &rsCtxWizardStep, &rsCtxWizardMain, &rsCtxWizardName, &rsCtxWizardPartOf, &rsCtxExists}};

constexpr TResourceString rsCtxPropCaption{"Объекты и свойства с указанным контекстом"};
constexpr TResourceString rsCtxPropObjects{"Свойства объектов"};
constexpr TResourceString rsCtxPropPairs{"Свойства пар объектов"};
constexpr TResourceString rsCtxPropObject{"Объект"};
constexpr TResourceString rsCtxPropLeft{"Левая часть"};
constexpr TResourceString rsCtxPropRight{"Правая часть"};
constexpr TResourceString rsCtxPropProperty{"Свойство"};
constexpr TResourceString rsCtxPropValue{"Значение"};
constexpr TResourceString rsCtxPropUnit{"Ед.изм."};
constexpr TResourceString rsCtxPropEdit{"Изменить..."};
constexpr TResourceString rsCtxPropReassign{"Назначить другой контекст..."};
constexpr TResourceString rsCtxDeleteCaption{"Удаление объекта"};
constexpr TResourceString rsCtxDeleteHeader{"Свойства данного контекста"};
const TResourceStringRegistration contextPropertiesTexts{"frmContextProperties",
    {&rsCtxPropCaption, &rsCtxPropObjects, &rsCtxPropPairs, &rsCtxPropObject, &rsCtxPropLeft, &rsCtxPropRight,
     &rsCtxPropProperty, &rsCtxPropValue, &rsCtxPropUnit, &rsCtxPropEdit, &rsCtxPropReassign, &rsCtxDeleteCaption,
     &rsCtxDeleteHeader}};

constexpr int kManagerHelpContext = 15;
constexpr int kContextPropertiesHelpContext = 16;
constexpr int kDeleteHelpContext = 1;
constexpr int kContextSearchKind = 9;

// Evaluated with the context as root. This expression and the next differ in the "not" alone, so a
// value falls into exactly one of the two lists: held by an assembly, it is a pair's value,
// otherwise an object's. The test oclIsTypeOf asks for the exact class, not for a descendant.
const QString kObjectValues = QStringLiteral(
    "contextPropValue->select(not propHavingObject.oclIsTypeOf(Assembly))->orderby(propHavingObject.displayValue)");
const QString kPairValues = QStringLiteral(
    "contextPropValue->select(propHavingObject.oclIsTypeOf(Assembly))->orderby(propHavingObject.displayValue)");
// The same split ordered by property name, for the deletion dialog.
const QString kObjectValuesByName = QStringLiteral(
    "contextPropValue->select(not propHavingObject.oclIsTypeOf(Assembly))->orderby(propDef.name)");
const QString kPairValuesByName = QStringLiteral(
    "contextPropValue->select(propHavingObject.oclIsTypeOf(Assembly))->orderby(propDef.name)");

// Both kinds of list share the property, value and unit columns. The holder takes one column for
// objects and two for pairs, which makes four and five columns. The cast to Assembly in the pair
// columns relies on the pair expressions letting through assemblies alone.
std::vector<TListColumnDef> valueColumns(bool pairs) {
    std::vector<TListColumnDef> columns;
    if (pairs) {
        columns.push_back({Tr(rsCtxPropLeft), QStringLiteral("propHavingObject.oclAsType(Assembly).leftPart.refPHO.displayValue"), {}, {}, {}});
        columns.push_back({Tr(rsCtxPropRight), QStringLiteral("propHavingObject.oclAsType(Assembly).rightPart.refPHO.displayValue"), {}, {}, {}});
    } else {
        columns.push_back({Tr(rsCtxPropObject), QStringLiteral("propHavingObject.displayValue"), {}, {}, {}});
    }
    columns.push_back({Tr(rsCtxPropProperty), QStringLiteral("propDef.name"), {}, {}, {}});
    // The text comes from a function instead of an expression: it is the value's "format"
    // attribute.
    columns.push_back({Tr(rsCtxPropValue), {}, [](om::Object* v) { return TextOf(v, u"format"); }, {}, {}});
    columns.push_back({Tr(rsCtxPropUnit), QStringLiteral("propDef.measurementEntity.userUnit.designation"), {}, {}, {}});
    return columns;
}

// Rows are selected whole and several at a time, which lets one command reassign many values. The
// view does not own the model, so the caller has to keep the model alive longer than the grid.
QTableView* makeValueGrid(QWidget* parent, QAbstractItemModel* model) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setDefaultSectionSize(160);
    return grid;
}

// Each tab only when its list has rows; the headers only when both show.
void showNonEmptyTabs(QTabWidget* tabs, TExpressionListModel& objects, TExpressionListModel& pairs) {
    tabs->setTabVisible(0, objects.Count() > 0);
    tabs->setTabVisible(1, pairs.Count() > 0);
    tabs->tabBar()->setVisible(objects.Count() > 0 && pairs.Count() > 0);
    // If the current tab is hidden, the view moves to the one with rows: with 0 objects and 3
    // pairs it goes to tab 1.
    if (!tabs->isTabVisible(tabs->currentIndex())) tabs->setCurrentIndex(objects.Count() > 0 ? 0 : 1);
}

}  // namespace

// The tree has two kinds of node. The roots are groups that are part of nothing; a group shows its
// child groups first and then its contexts, each by name, and the same description serves at any
// depth. A context has no parts and is a leaf. The roots are groups, so a context outside a group
// does not appear.
TTreeDescription ContextTreeDescription() {
    TTreeDescription t;
    t.Name = QStringLiteral("btvContexts");
    t.Kind = -1;
    t.RootExpression = QStringLiteral("ContextGroup.allInstances->select(partOf=nil)->orderby(name)");
    TTreePart groups;
    groups.Expression = QStringLiteral("parts->filterOnType(ContextGroup)->orderby(name)");
    TTreePart contexts;
    contexts.Expression = QStringLiteral("parts->filterOnType(Context)->orderby(name)");
    t.Descriptions.push_back(TNodeDescription{QStringLiteral("ContextGroup"), QStringLiteral("ContextGroup"),
                                              {groups, contexts}, QStringLiteral("name")});
    t.Descriptions.push_back(TNodeDescription{QStringLiteral("Context"), QStringLiteral("Context"), {}, QStringLiteral("name")});
    return t;
}

// ---- manager logic ----

TContextManagerLogic::TContextManagerLogic(TCatalogSpace& space, bool editable, bool selectionMode, om::Object* current)
    : space_(space),
      tree_(std::make_unique<TCatalogTreeModel>(space, ContextTreeDescription())),
      editable_(editable),
      selectionMode_(selectionMode) {
    Q_UNUSED(current);
    // The object names are the keys by which UpdateActions and the window find the actions, so a
    // name changed here has to be changed there too.
    Make("ActionNewContextGroup", Tr(rsCtxNewGroup), "Ctrl+Ins", &TContextManagerLogic::NewGroup);
    Make("ActionNewContext", Tr(rsCtxNewContext), "Ins", &TContextManagerLogic::NewContext);
    Make("ActionUpdate", Tr(rsCtxUpdate), "F4", &TContextManagerLogic::Update);
    Make("ActionInform", Tr(rsCtxInform), "F3", &TContextManagerLogic::Inform);
    Make("ActionDelete", Tr(rsCtxDelete), "Del", &TContextManagerLogic::Delete);
    Make("ActionSelect", Tr(rsCtxSelect), "Ctrl+Return", &TContextManagerLogic::SelectContextNow);
    Make("ActionContextObjects", Tr(rsCtxObjects), "Alt+F3", &TContextManagerLogic::ContextObjects);
    Make("ActionCut", Tr(rsCtxCut), "Ctrl+X", &TContextManagerLogic::Cut);
    Make("ActionPaste", Tr(rsCtxPaste), "Ctrl+V", &TContextManagerLogic::Paste);
    // The cut and the chosen object are plain pointers. The listener clears them when their object
    // is deleted, so that neither is used afterwards.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == cut_) cut_ = nullptr;
        if (object == chosen_) chosen_ = nullptr;
    });
    // Runs after the actions are made, so they start in the state for an empty selection.
    UpdateActions();
}

// The listener captures this object, so it must not stay registered with the space, which lives
// on.
TContextManagerLogic::~TContextManagerLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Makes an action owned by the logic object. After its handler has run the states are worked out
// again, because the handler may have changed the tree, the cut object or the selection.
QAction* TContextManagerLogic::Make(const char* name, const QString& caption, const char* shortcut,
                                    void (TContextManagerLogic::*handler)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    connect(a, &QAction::triggered, this, [this, handler] {
        (this->*handler)();
        UpdateActions();
    });
    actions_ << a;
    return a;
}

// Gives null for an unknown name. UpdateActions tests for that, but the window uses the result
// directly, so its names have to match those made in the constructor.
QAction* TContextManagerLogic::Action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

// The window calls this when the tree's current node changes; the commands act on the node stored
// here, not on the view.
void TContextManagerLogic::Select(const QModelIndex& node) {
    selected_ = node;
    UpdateActions();
}

om::Object* TContextManagerLogic::Selected() const { return selected_.isValid() ? tree_->ObjectAt(selected_) : nullptr; }

// Changes still waiting are applied to the tree first, otherwise an object made a moment ago would
// have no node to find.
QModelIndex TContextManagerLogic::Locate(om::Object* object) {
    if (!object) return {};
    tree_->ApplyPendingChanges();
    return tree_->Locate(object);
}

// The group that new or pasted objects go to: a selected group itself, or the group that holds a
// selected context. So with a context selected, a new one is made beside it.
om::Object* TContextManagerLogic::GroupOfSelection() const {
    om::Object* selected = Selected();
    if (IsKindOf(selected, u"ContextGroup")) return selected;
    return LinkOf(selected, u"partOf");
}

// Needs a live cut object and a target group. The walk goes from the target up to its root: with
// group A cut and the target C lying in B, which lies in A, it meets A and refuses. Without this a
// group could become part of itself and drop out of the tree.
bool TContextManagerLogic::CanPaste() const {
    om::Object* target = GroupOfSelection();
    if (!cut_ || cut_->isDeleted() || !target) return false;
    // Never into itself or below itself.
    for (om::Object* g = target; g; g = LinkOf(g, u"partOf"))
        if (g == cut_) return false;
    return true;
}

// Visibility follows the mode of the window, and being enabled follows the selection. A group can
// be deleted just when it has no parts, while a context may be deleted with values, since its own
// check deals with them. Viewing details and listing a context's values stay visible in a window
// that cannot edit.
void TContextManagerLogic::UpdateActions() {
    om::Object* s = Selected();
    const bool context = IsKindOf(s, u"Context");
    const bool group = IsKindOf(s, u"ContextGroup");
    const auto set = [this](const char* name, bool visible, bool enabled) {
        if (QAction* a = Action(QString::fromLatin1(name))) {
            a->setVisible(visible);
            // A hidden action is disabled as well, so that its shortcut does nothing either.
            a->setEnabled(visible && enabled);
        }
    };
    set("ActionDelete", editable_, context || (group && s->list(u"parts").count() == 0));
    set("ActionUpdate", editable_, s != nullptr);
    set("ActionNewContext", editable_, s != nullptr);
    set("ActionNewContextGroup", editable_, true);
    set("ActionSelect", selectionMode_, context);
    set("ActionContextObjects", true, context);
    set("ActionInform", true, s != nullptr);
    set("ActionCut", editable_, s != nullptr);
    set("ActionPaste", editable_, s != nullptr && CanPaste());
}

// Moves the view to the object and then selects it in the logic too, so the selection is right
// even when no view is attached. An object without a node leaves the selection as it was.
void TContextManagerLogic::ShowObject(om::Object* object) {
    const QModelIndex at = Locate(object);
    if (!at.isValid()) return;
    if (OnSelectNode) OnSelectNode(at);
    Select(at);
}

void TContextManagerLogic::NewGroup() {
    if (!editable_) return;
    // With nothing selected the parent is null, and the wizard is asked for a group at the top of
    // the tree.
    om::Object* parent = GroupOfSelection();
    om::Object* made = ExecuteGroupWizard(space_, 0, QStringLiteral("ContextGroup"), selectionMode_, nullptr, parent, nullptr);
    if (made) ShowObject(made);
}

void TContextManagerLogic::NewContext() {
    om::Object* group = GroupOfSelection();
    // Unlike a group, a context needs a group to stand in, so without one nothing is opened.
    if (!editable_ || !group) return;
    if (TContext* made = ExecuteContextWizard(space_, 0, nullptr, group, selectionMode_)) ShowObject(made);
}

void TContextManagerLogic::Update() {
    om::Object* s = Selected();
    if (!editable_ || !s) return;
    // Contexts have a wizard of their own in this file; groups go to the editor registered for
    // their class.
    if (auto* context = ModelCast<TContext>(s)) ExecuteContextWizard(space_, 1, context, LinkOf(s, u"partOf"), selectionMode_);
    else EditObjectByClass(s);
    // The node is looked up again, because a new name can move it in the tree, which is ordered by
    // name.
    ShowObject(s);
}

// Opens the same wizard in mode 2, for information. It does not ask whether the manager may edit,
// as nothing is changed here.
void TContextManagerLogic::Inform() {
    om::Object* s = Selected();
    if (auto* context = ModelCast<TContext>(s)) ExecuteContextWizard(space_, 2, context, LinkOf(s, u"partOf"), false);
    else if (s) InformObjectByClass(s);
}

void TContextManagerLogic::Delete() {
    om::Object* s = Selected();
    if (!editable_ || !s) return;
    // A deletion ends a pending cut, even one of another object and even if the user then refuses
    // the deletion.
    cut_ = nullptr;
    if (auto* context = ModelCast<TContext>(s)) {
        // A context goes through the check that lists its values; a group goes through the general
        // one for tree objects.
        DeleteContextWithCheck(space_, context);
    } else {
        DeleteTreeObjectWithCheck(s, true);
    }
}

void TContextManagerLogic::SelectContextNow() {
    auto* context = ModelCast<TContext>(Selected());
    if (!selectionMode_ || !context) return;
    // The choice and the flag have to be set before OnClose, which accepts the window; runManager
    // reads both once the window is gone.
    chosen_ = context;
    selectionFlag_ = true;
    if (OnClose) OnClose();
}

void TContextManagerLogic::ContextObjects() {
    if (auto* context = ModelCast<TContext>(Selected())) ShowContextProperties(space_, editable_, context);
}

// Cutting just remembers the object. It stays in its group until it is pasted, so an abandoned cut
// changes nothing.
void TContextManagerLogic::Cut() {
    if (editable_ && Selected()) cut_ = Selected();
}

void TContextManagerLogic::Paste() {
    if (!CanPaste()) return;
    // Kept in a local, because the cut is cleared before the moved object is shown in its new
    // place.
    om::Object* moved = cut_;
    moved->set(u"partOf", GroupOfSelection());
    cut_ = nullptr;
    ShowObject(moved);
}

// A double click on a group is left to the tree, which opens or closes the node. On a context it
// does the main thing for the mode: choose it, else edit it, else show it.
void TContextManagerLogic::DoubleClick() {
    om::Object* s = Selected();
    if (!IsKindOf(s, u"Context")) return;
    if (selectionMode_) SelectContextNow();
    else if (editable_) Update();
    else Inform();
    // The handlers are called directly here and not through their actions, so the states have to
    // be updated by hand.
    UpdateActions();
}

// ---- manager window ----

TfrmContextManager::TfrmContextManager(TContextManagerLogic& logic, om::Object* current, QWidget* parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmContextManager"));
    setWindowTitle(Tr(rsCtxCaption));
    AddHelpKey(*this, kManagerHelpContext);
    setMinimumSize(455, 300);
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("barMain"));
    layout->addWidget(toolBar);
    barSearch_ = new QToolBar(this);
    barSearch_->setObjectName(QStringLiteral("barSearch"));
    layout->addWidget(barSearch_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    tree_ = new QTreeView(splitter);
    tree_->setObjectName(QStringLiteral("tvContexts"));
    tree_->setHeaderHidden(true);
    tree_->setModel(&logic_.Tree());
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The description is for reading here and starts hidden; its toggle action starts unchecked to
    // match.
    description_ = new TfrmDescriptionEditor(splitter);
    description_->Logic().SetEditable(false);
    description_->hide();
    layout->addWidget(splitter, 1);
    auto* buttons = new QDialogButtonBox(this);
    // In selection mode the button says that it chooses. The other button cancels when there may
    // be changes to drop and merely closes when there can be none.
    ok_ = buttons->addButton(Tr(logic_.SelectionMode() ? rsCtxChoose : rsCtxOk), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("btnOK"));
    cancel_ = buttons->addButton(Tr(logic_.Editable() ? rsCtxCancel : rsCtxClose), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* help = buttons->addButton(Tr(rsCtxHelp), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    ok_->setVisible(logic_.Editable() || logic_.SelectionMode());
    if (!logic_.Editable()) cancel_->setFocus();

    auto* viewToolBar = new QAction(Tr(rsCtxToolBar), this);
    viewToolBar->setCheckable(true);
    viewToolBar->setChecked(true);
    connect(viewToolBar, &QAction::toggled, toolBar, &QToolBar::setVisible);
    auto* viewDescription = new QAction(Tr(rsCtxDescription), this);
    viewDescription->setCheckable(true);
    connect(viewDescription, &QAction::toggled, description_, &QWidget::setVisible);
    auto* viewFind = new QAction(Tr(rsCtxFind), this);
    viewFind->setCheckable(true);
    viewFind->setChecked(true);
    connect(viewFind, &QAction::toggled, barSearch_, &QToolBar::setVisible);
    auto* collapse = new QAction(Tr(rsCtxCollapse), this);
    collapse->setShortcut(QKeySequence(Qt::Key_F5));
    connect(collapse, &QAction::triggered, tree_, &QTreeView::collapseAll);
    // Added to the dialog itself and given a window-wide shortcut, the actions answer to their
    // keys wherever the focus is, not just in the tree.
    for (QAction* a : logic_.Actions()) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    collapse->setShortcutContext(Qt::WindowShortcut);
    addAction(collapse);
    // The sign "|" stands for a separator; the other entries are object names of actions.
    for (const char* name : {"ActionNewContextGroup", "ActionNewContext", "ActionUpdate", "ActionDelete", "|",
                             "ActionInform", "ActionContextObjects", "|", "ActionCut", "ActionPaste", "|", "ActionSelect"}) {
        if (QString::fromLatin1(name) == u"|") toolBar->addSeparator();
        else toolBar->addAction(logic_.Action(QString::fromLatin1(name)));
    }
    toolBar->addAction(collapse);
    toolBar->addAction(viewDescription);

    searchBox_ = new TlxSearchBoxBarManager(this, QStringLiteral("SearchBox"));
    TlxSearchBoxController& box = searchBox_->Controller();
    box.Methods.SetAvailable(MethodBit(lmBeginFrom) | MethodBit(lmContain) | MethodBit(lmFullHit) | MethodBit(lmSQLLike));
    box.Methods.SetCurrent(lmContain);
    box.SetOptions(OptionBit(soDisableEmptySearch));
    // Wide enough for a name to be read as it is typed (the box's own default is a few pixels).
    box.SearchEdit.SetWidth(100);
    searchBox_->SetBarManager(this);
    searchBox_->SetBarName(barSearch_->objectName());
    searchBox_->SetCaption(Tr(rsCtxSearchKind));
    searchBox_->OnButtonClick = [this](QObject*, TlxButtonType button) {
        const QModelIndex selected = tree_->currentIndex();
        // The search starts from the current node and moves the view through the callback. When it
        // reports success, the focus goes to the tree, so the user can go on from the found node
        // with the keys.
        if (FastFindInTree(logic_.Space(), kContextSearchKind, logic_.Tree(), selected,
                           [this](const QModelIndex& node) {
                               tree_->setCurrentIndex(node);
                               tree_->scrollTo(node);
                           },
                           searchBox_->Controller(), button, 0))
            tree_->setFocus();
    };
    box.UpdateButtons();

    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        logic_.Select(index);
        Sync();
    });
    connect(tree_, &QTreeView::doubleClicked, this, [this] { logic_.DoubleClick(); });
    // The menu shows the logic's own actions without owning them. Those hidden for the mode do not
    // appear in it.
    connect(tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        for (const char* name : {"ActionSelect", "ActionNewContextGroup", "ActionNewContext", "ActionUpdate",
                                 "ActionDelete", "ActionInform", "ActionContextObjects", "ActionCut", "ActionPaste"})
            menu.addAction(logic_.Action(QString::fromLatin1(name)));
        menu.exec(tree_->viewport()->mapToGlobal(at));
    });
    // The main button depends on the select action, so Sync runs when an action changes. Sync must
    // not change an action itself, or the two would call each other.
    for (QAction* a : logic_.Actions()) connect(a, &QAction::changed, this, [this] { Sync(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        // The select action is visible just in selection mode. There the button triggers it, so
        // that the context is recorded before the window closes; accepting directly would close
        // with nothing chosen. Otherwise the button simply accepts.
        QAction* select = logic_.Action(QStringLiteral("ActionSelect"));
        if (select->isVisible()) {
            if (select->isEnabled()) select->trigger();
            return;
        }
        accept();
    });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kManagerHelpContext); });
    // These callbacks hold the window while the logic outlives it, so the logic must run no
    // command after the window is destroyed. After that runManager just reads its results.
    logic_.OnSelectNode = [this](const QModelIndex& node) {
        tree_->setCurrentIndex(node);
        tree_->scrollTo(node);
    };
    logic_.OnClose = [this] { accept(); };
    // Done after the connections above, so that the change of the current node also reaches the
    // logic. Without a starting object the index is invalid and nothing is selected.
    if (const QModelIndex at = logic_.Locate(current); at.isValid()) {
        tree_->setCurrentIndex(at);
        tree_->scrollTo(at);
    }
    tree_->setFocus();
    Sync();
    resize(480, 440);
}

// Shows the description of the selected object and sets the main button: in selection mode it is
// enabled when the selection is a context, otherwise when the manager may edit.
void TfrmContextManager::Sync() {
    description_->Logic().SetOwnerObject(logic_.Selected());
    if (logic_.SelectionMode()) ok_->setEnabled(logic_.Action(QStringLiteral("ActionSelect"))->isEnabled());
    else ok_->setEnabled(logic_.Editable());
}

// QDialog brings Escape and the window's close button here too, so the question is asked for them
// as well as for the Cancel button.
void TfrmContextManager::reject() {
    TUndoManager* undo = logic_.Space().UndoManager();
    // Changes are dropped only when the user agrees.
    if (logic_.Editable() && undo && !logic_.SelectionFlag() && !undo->ConfirmCancel(0)) return;
    QDialog::reject();
}

namespace {

// Runs one session of the manager. A session that cannot edit opens no undo block, so all steps on
// undo below are skipped for it. The result is null when the window was cancelled or nothing was
// chosen.
TContext* runManager(TCatalogSpace& space, om::Object* current, bool editable, bool selectionMode) {
    TUndoManager* undo = editable ? space.UndoManager() : nullptr;
    // Started before the logic and the window exist, so that whatever they change falls into the
    // block.
    if (undo) undo->Start(QStringLiteral("ContextManager"));
    TContextManagerLogic logic(space, editable, selectionMode, current);
    bool accepted = false;
    try {
        // The window lives in this inner scope, so it is gone before the block is committed or
        // rolled back, and before the logic it refers to.
        TfrmContextManager window(logic, current);
        accepted = ExecModal(window) == QDialog::Accepted;
    } catch (...) {
        // An exception must not leave the block open; it is rolled back and the exception goes on
        // to the caller.
        if (undo) undo->RollBack();
        throw;
    }
    if (undo) {
        if (accepted || logic.SelectionFlag()) {
            // The commit closes the block first, and then the result is sent to the database.
            undo->Commit();
            undo->UpdateDatabase();
        } else {
            undo->RollBack();
        }
    }
    return accepted ? logic.Chosen() : nullptr;
}

}  // namespace

void ShowContextManager(TCatalogSpace& space, bool editable) { runManager(space, nullptr, editable, false); }

// Gives back the current context when the user cancels, so a caller cannot tell a cancel from
// choosing the same context again.
TContext* SelectContext(TCatalogSpace& space, TContext* current, bool editable) {
    TContext* chosen = runManager(space, current, editable, true);
    return chosen ? chosen : current;
}

// ---- wizard ----

namespace {

// Holds the controls of the wizard's single page. The widget itself is not shown as a window: its
// main_ panel is lent to the wizard's step, and the empty description_ area is handed over as the
// place for the description editor.
class TfrmContextWizard : public QWidget {
public:
    TfrmContextWizard() {
        setObjectName(QStringLiteral("frmContextWizard"));
        main_ = new QWidget(this);
        main_->setMinimumSize(392, 166);
        auto* layout = new QVBoxLayout(main_);
        auto* top = new QGridLayout;
        name_ = new QComboBox(main_);
        name_->setObjectName(QStringLiteral("edName"));
        name_->setEditable(true);
        name_->setMaxVisibleItems(12);
        // The group is shown in a label, so it can be read but not typed over; it comes from the
        // caller.
        partOf_ = new QLabel(main_);
        partOf_->setObjectName(QStringLiteral("edPartOf"));
        partOf_->setFrameShape(QFrame::StyledPanel);
        top->addWidget(new QLabel(Tr(rsCtxWizardName), main_), 0, 0);
        top->addWidget(name_, 1, 0);
        top->addWidget(new QLabel(Tr(rsCtxWizardPartOf), main_), 2, 0);
        top->addWidget(partOf_, 3, 0);
        layout->addLayout(top);
        description_ = new QWidget(main_);
        layout->addWidget(description_, 1);
    }
    QWidget* main_ = nullptr;
    QComboBox* name_ = nullptr;
    QLabel* partOf_ = nullptr;
    QWidget* description_ = nullptr;
};

}  // namespace

// Mode 0 adds a context, 1 changes the given one, and other values just show it. The page is
// declared first and so destroyed last, after the wizard and the object wizard that use its
// controls. The result is null when the wizard yields no context.
TContext* ExecuteContextWizard(TCatalogSpace& space, int mode, TContext* context, om::Object* group, bool makePersistent) {
    TfrmContextWizard host;
    TlxCustomWizard wizard;
    wizard.Sizeable = true;
    wizard.SetMode(wmInsert);
    wizard.ManagedControls.Add(host.name_);
    const TlxWizardMode wizardMode = mode == 0 ? wmInsert : mode == 1 ? wmUpdate : wmInform;
    wizard.SetMode(wizardMode);
    wizard.WizardClass = QStringLiteral("Context");
    wizard.SetModeCaption(wmInsert, Tr(rsCtxWizardCaption));
    TlxWizardStep* step = wizard.Steps.Add();
    step->Panel = host.main_;
    step->SetModeCaption(wmInsert, Tr(rsCtxWizardStep));
    step->SetModeCaption(wmUpdate, Tr(rsCtxWizardMain));
    step->SetModeCaption(wmInform, Tr(rsCtxWizardMain));
    // The flags ask for a description, a name box with a list, and a name that is unique.
    TAbsTreeLeafWizard objectWizard(wizard, host.partOf_, host.name_, group, QStringLiteral("Context"), makePersistent,
                                    QStringLiteral("Context"), quint8(wpDescription | wpNameCombo | wpUniqueName),
                                    QStringLiteral("TfrmContextWizard"), space);
    objectWizard.DescriptionHost = host.description_;
    // The callbacks hold local objects by reference. That works because the wizard runs and ends
    // inside this function; none of them may be kept beyond it.
    wizard.OnSetup = [&objectWizard](TlxCustomWizard&) { objectWizard.Show(); };
    wizard.OnShow = [&objectWizard](TlxCustomWizard&) { objectWizard.FocusFirst(); };
    wizard.OnApply = [&objectWizard](TlxCustomWizard&, QVariant&) { objectWizard.Apply(); };
    wizard.OnStepComplete = [&objectWizard](TlxCustomWizard&, QVariant& value) { value = objectWizard.CanNext(); };
    // A true result from CheckNameUnique holds the wizard back, so it is negated here.
    wizard.OnCanNext = [&objectWizard](TlxCustomWizard&, QVariant& value) {
        value = !objectWizard.CheckNameUnique(Tr(rsCtxExists));
    };
    wizard.OnGetCheckSum = [&objectWizard](TlxCustomWizard&) { objectWizard.GetCheckSum(); };
    wizard.OnGetStatusBar = [&objectWizard](TlxCustomWizard&, QVariant& value) { value = objectWizard.GetStatusBarText(); };
    // The least size depends on the screen and the mode: at 96 dpi it is 450 x 400 for adding and
    // 450 x 330 otherwise; at other densities it is 400 x 400 and 400 x 365.
    wizard.OnGetConstraints = [&host](TlxCustomWizard& w) {
        const bool at96 = host.logicalDpiY() == 96;
        w.MinWidth = at96 ? 450 : 400;
        w.MinHeight = w.Mode() == wmInsert ? 400 : (at96 ? 330 : 365);
    };
    wizard.HelpContext = mode == 0 ? 14 : 714;
    // The object is set up after the callbacks are in place and before the wizard runs.
    objectWizard.Setup(context);
    return ModelCast<TContext>(objectWizard.Execute());
}

// ---- values of a context ----

TContextPropertiesLogic::TContextPropertiesLogic(TCatalogSpace& space, TContext* context, bool editable)
    : space_(space),
      context_(context),
      editable_(editable),
      objects_(space, kObjectValues),
      pairs_(space, kPairValues) {
    objects_.SetColumns(valueColumns(false));
    pairs_.SetColumns(valueColumns(true));
    objects_.SetRoot(context);
    pairs_.SetRoot(context);
}

// Gives the values another context. The choice starts at the focused value's own context, or at
// this window's if it has none.
bool TContextPropertiesLogic::Reassign(const std::vector<om::Object*>& values, om::Object* focused) {
    auto* start = ModelCast<TContext>(LinkOf(focused, u"context"));
    TContext* chosen = SelectContext(space_, start ? start : context_, false);
    // Covers a cancel too: SelectContext then gives back its starting context, which for a value
    // listed here is this window's own. Nothing is changed and false is returned.
    if (!chosen || chosen == context_) return false;
    // All the values are changed in one edit, not in one edit for each.
    space_.RunEdit(QStringLiteral("ReassignContext"), [&] {
        for (om::Object* value : values) value->set(u"context", om::Value(static_cast<om::Object*>(chosen)));
    });
    // Moved values no longer belong to this context, so both lists are read again and drop them.
    objects_.Refresh();
    pairs_.Refresh();
    return true;
}

// Does nothing in a window that cannot edit or for a value without a holder, since the editor is
// given the holder to work on.
void TContextPropertiesLogic::Edit(om::Object* value) {
    auto* v = ModelCast<TPropValue>(value);
    if (!editable_ || !v || !v->propHavingObject()) return;
    space_.RunEdit(QStringLiteral("ContextValue"), [&] {
        ExecutePropValueEditor(space_, pvmEdit, v, v->propHavingObject(), nullptr, {}, pvfPropDef, QString(), -1);
    });
    // Both lists are read again, because an edit may change a shown text.
    objects_.Refresh();
    pairs_.Refresh();
}

TfrmContextProperties::TfrmContextProperties(TContextPropertiesLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmContextProperties"));
    setWindowTitle(Tr(rsCtxPropCaption));
    AddHelpKey(*this, kContextPropertiesHelpContext);
    setMinimumSize(600, 170);
    auto* layout = new QVBoxLayout(this);
    auto* path = new QLabel(logic_.Context() ? logic_.Context()->path() : QString(), this);
    path->setObjectName(QStringLiteral("lbPath"));
    layout->addWidget(path);
    auto* toolBar = new QToolBar(this);
    layout->addWidget(toolBar);
    tabs_ = new QTabWidget(this);
    objectGrid_ = makeValueGrid(tabs_, &logic_.Objects());
    pairGrid_ = makeValueGrid(tabs_, &logic_.Pairs());
    tabs_->addTab(objectGrid_, Tr(rsCtxPropObjects));
    tabs_->addTab(pairGrid_, Tr(rsCtxPropPairs));
    layout->addWidget(tabs_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    edit_ = new QAction(Tr(rsCtxPropEdit), this);
    edit_->setShortcut(QKeySequence(Qt::Key_F4));
    reassign_ = new QAction(Tr(rsCtxPropReassign), this);
    reassign_->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    for (QAction* a : {edit_, reassign_}) {
        // In a window that cannot edit, both actions and the toolbar are hidden; Sync keeps the
        // actions disabled as well.
        a->setShortcutContext(Qt::WindowShortcut);
        a->setVisible(logic_.Editable());
        addAction(a);
        toolBar->addAction(a);
    }
    toolBar->setVisible(logic_.Editable());
    // The focused value is looked up when a command runs, in the model of the grid then shown, so
    // it follows a change of tab.
    const auto focusedValue = [this] {
        QTableView* grid = CurrentGrid();
        auto& model = grid == objectGrid_ ? logic_.Objects() : logic_.Pairs();
        return model.ObjectAt(grid->currentIndex().row());
    };
    connect(edit_, &QAction::triggered, this, [this, focusedValue] {
        logic_.Edit(focusedValue());
        Sync();
    });
    connect(reassign_, &QAction::triggered, this, [this, focusedValue] {
        logic_.Reassign(SelectedValues(CurrentGrid()), focusedValue());
        Sync();
    });
    for (QTableView* grid : {objectGrid_, pairGrid_}) {
        // Goes through the action, so a double click does nothing where editing is disabled.
        connect(grid, &QTableView::doubleClicked, this, [this] {
            if (edit_->isEnabled()) edit_->trigger();
        });
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Sync(); });
    }
    // The other tab has another grid with its own current row, so the actions have to be worked
    // out again.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { Sync(); });
    Sync();
    resize(640, 320);
}

// Index 1 is the grid of pairs; any other index, also -1 for no tab, gives the grid of objects.
QTableView* TfrmContextProperties::CurrentGrid() const { return tabs_->currentIndex() == 1 ? pairGrid_ : objectGrid_; }

// The selected rows, or the focused row alone when nothing is selected, so that a command still
// has something to act on. The result can be empty.
std::vector<om::Object*> TfrmContextProperties::SelectedValues(QTableView* grid) const {
    auto& model = grid == objectGrid_ ? logic_.Objects() : logic_.Pairs();
    std::vector<om::Object*> values;
    for (const QModelIndex& row : grid->selectionModel()->selectedRows())
        if (om::Object* v = model.ObjectAt(row.row())) values.push_back(v);
    if (values.empty())
        if (om::Object* v = model.ObjectAt(grid->currentIndex().row())) values.push_back(v);
    return values;
}

void TfrmContextProperties::Sync() {
    // Comes first, because it may switch to the other tab and so change which grid is the current
    // one below.
    showNonEmptyTabs(tabs_, logic_.Objects(), logic_.Pairs());
    QTableView* grid = CurrentGrid();
    auto& model = grid == objectGrid_ ? logic_.Objects() : logic_.Pairs();
    // Both actions need a focused value with a holder.
    const bool has = LinkOf(model.ObjectAt(grid->currentIndex().row()), u"propHavingObject") != nullptr;
    edit_->setEnabled(logic_.Editable() && has);
    reassign_->setEnabled(logic_.Editable() && has);
}

void ShowContextProperties(TCatalogSpace& space, bool editable, TContext* context) {
    if (!context) return;
    // The logic is declared before the window, so the window and its grids go before the models
    // they show.
    TContextPropertiesLogic logic(space, context, editable);
    TfrmContextProperties window(logic);
    ExecModal(window);
}

// Returns true when the context was deleted, and false when there is none, it was deleted already
// or the user refused.
bool DeleteContextWithCheck(TCatalogSpace& space, TContext* context) {
    if (!context || context->isDeleted()) return false;
    // A context without values needs a plain question and no lists.
    if (context->contextPropValue().Count() == 0) {
        if (!ConfirmDelete(context->name())) return false;
        space.RunEdit(QStringLiteral("DeleteContext"), [context] { context->deleteObject(); });
        return true;
    }
    // The models are declared before the dialog, so they outlive the grids that show them.
    TExpressionListModel objects(space, kObjectValuesByName);
    TExpressionListModel pairs(space, kPairValuesByName);
    objects.SetColumns(valueColumns(false));
    pairs.SetColumns(valueColumns(true));
    objects.SetRoot(context);
    pairs.SetRoot(context);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmCanDeleteContext"));
    dialog.setWindowTitle(Tr(rsCtxDeleteCaption));
    AddHelpKey(dialog, kDeleteHelpContext);
    dialog.setMinimumSize(500, 250);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(Tr(rsCtxDeleteHeader), &dialog));
    auto* tabs = new QTabWidget(&dialog);
    tabs->setObjectName(QStringLiteral("pcValues"));
    tabs->addTab(makeValueGrid(tabs, &objects), Tr(rsCtxPropObjects));
    tabs->addTab(makeValueGrid(tabs, &pairs), Tr(rsCtxPropPairs));
    layout->addWidget(tabs, 1);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(Tr(rsCtxOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    QPushButton* cancel = buttons->addButton(Tr(rsCtxCancel), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The columns and roots have to be set before this call, since the rows found decide which
    // tabs are shown.
    showNonEmptyTabs(tabs, objects, pairs);
    dialog.resize(560, 300);
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    // The values stay and lose their context.
    space.RunEdit(QStringLiteral("DeleteContext"), [context] {
        // The values are detached in the same edit as the deletion and before it, so that none of
        // them refers to the context when it goes.
        for (om::Object* value : context->contextPropValue().list().items()) value->set(u"context", om::Value(static_cast<om::Object*>(nullptr)));
        context->deleteObject();
    });
    return true;
}

}  // namespace materials
