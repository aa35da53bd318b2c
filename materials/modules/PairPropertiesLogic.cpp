/*
 * Holds the state and commands behind the pair-properties window and the setup of property groups,
 * without touching widgets. The two chosen tree nodes and the current property group determine an
 * assembly, the pair, whose values Rebuild collects, filters and sorts into the grid's model.
 * Changes of node, group or row end in UpdateActionStates, which sets the actions and tells the
 * window through OnStateChanged. Editing creates a pair on demand, and DropEmptyPair removes it
 * again if it ends up without values. Model objects are held as raw pointers, so a deletion
 * listener and SetAttached clear them when the objects go away.
 */
#include "materials/modules/PairPropertiesLogic.h"

#include "materials/catalog/GroupSelect.h"
#include "materials/catalog/WindowTools.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/model/services/UndoManager.h"
#include "materials/modules/ModuleTools.h"

#include <QColor>
#include <QIcon>

#include <algorithm>

namespace materials {

namespace {

const QString kPairLogicSection = QStringLiteral("TfrmMainPairProperties");
const QString kSetupLogicSection = QStringLiteral("ExtAppSetup");
// A value with this tag is inherited: it is shown in grey and can be hidden. Tag 0 marks the
// pair's own value, and only those can be edited or deleted here.
constexpr int kPairInheritedTag = 999;

TPropHavingObject* pairHolderOf(om::Object* object) { return ModelCast<TPropHavingObject>(object); }

// Follows value, definition, measurement entity and user unit; a missing link anywhere gives an
// empty cell instead of an error.
QString pairUnitTextOf(TPropValue* value) {
    TPropDef* definition = value->propDef();
    TMeasurementEntity* entity = definition ? definition->measurementEntity() : nullptr;
    TMeasurementUnit* unit = entity ? entity->userUnit() : nullptr;
    return unit ? unit->designation() : QString();
}

}  // namespace

// One shared set of hooks for the process, made on first use. While ExecutePropValueEditor is not
// set, adding and editing stay disabled.
TModuleHooks& ModuleHooks() {
    static TModuleHooks hooks;
    return hooks;
}

// The setup dialog uses this identifier to offer only property groups from the matching domain.
QString PairPropertiesDomainID() { return QStringLiteral("VBD749880201D5E5399D9F9C7D29DD402"); }

// Describes a tree whose roots are the visible material groups without a parent. A group contains
// its visible subgroups and its visible materials; a material has no parts and is therefore a
// leaf. The NodeDescription of a part must equal the Name of one of the descriptions, as that is
// the link between them. Both sides of the window use this description and differ only in the
// name.
TTreeDescription ModuleMaterialTreeDescription(const QString& name) {
    TTreeDescription t;
    t.Name = name;
    t.Kind = tkMaterial;
    t.RootExpression = QStringLiteral("MaterialGroup.allInstances->select((partOf=nil) and visible)->orderby(name)");
    TNodeDescription group;
    group.Name = group.ContextClass = QStringLiteral("MaterialGroup");
    TTreePart groups;
    groups.Expression = QStringLiteral("parts->filterOnType(MaterialGroup)->select(visible)->orderby(name)");
    groups.NodeDescription = QStringLiteral("MaterialGroup");
    TTreePart materials;
    materials.Expression = QStringLiteral("parts->filterOnType(Material)->select(visible)->orderby(nameAndDocument)");
    materials.NodeDescription = QStringLiteral("Material");
    group.Parts = {groups, materials};
    group.Text = QStringLiteral("name");
    TNodeDescription material;
    material.Name = material.ContextClass = QStringLiteral("Material");
    material.Text = QStringLiteral("nameAndDocument");
    t.Descriptions = {group, material};
    return t;
}

// ---- TPairValuesModel ----

QVariant TPairValuesModel::data(const QModelIndex& index, int role) const {
    // A value that has been deleted but still occupies a row gives blank cells, so none of its
    // properties are read.
    TPropValue* value = ValueAt(index.row());
    if (!value || value->isDeleted()) return {};
    TPropDef* definition = value->propDef();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // The column numbers must match the captions in headerData: name, value, unit, context.
        case 0: return definition ? definition->name() : QString();
        case 1: return value->format();
        case 2: return pairUnitTextOf(value);
        case 3: return value->context() ? value->context()->name() : QString();
        default: return {};
        }
    }
    if (role == Qt::ToolTipRole && index.column() == 0 && value->tag == kPairInheritedTag)
        return Tr(QStringLiteral("Унаследованное свойство"), kPairLogicSection);
    if (role == Qt::DecorationRole && index.column() == 0 && value->tag == kPairInheritedTag)
        return QIcon(CommonImage(20));
    // A colour property shows its colour beside the text.
    if (role == Qt::DecorationRole && index.column() == 1 && definition && definition->propType() == 5) {
        // An invalid colour falls through, and the cell then shows its text alone.
        const QColor colour(value->asColor());
        if (colour.isValid()) return colour;
    }
    if (role == Qt::ForegroundRole && value->tag == kPairInheritedTag) return QColor(Qt::darkGray);
    return {};
}

QVariant TPairValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* captions[] = {"Свойство", "Значение", "Ед.изм", "Контекст"};
    // The bounds check protects the array; a column outside 0 to 3 gets an empty header.
    return section >= 0 && section < 4 ? Tr(QString::fromUtf8(captions[section]), kPairLogicSection) : QVariant();
}

// ---- TPairPropertiesLogic ----

TPairPropertiesLogic::TPairPropertiesLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent), space_(space), values_(this), clipboard_(this) {
    for (int side = 0; side < 2; ++side)
        trees_[side] = std::make_unique<TCatalogTreeModel>(
            space, ModuleMaterialTreeDescription(side == 0 ? QStringLiteral("btvMaterial1") : QStringLiteral("btvMaterial2")), this);
    // While the reset is still ahead the node is valid and its object can be read. Afterwards the
    // persistent index is void, so TreeReset uses the object kept here to find the place again.
    for (int side = 0; side < 2; ++side)
        connect(trees_[side].get(), &QAbstractItemModel::modelAboutToBeReset, this, [this, side] { kept_[side] = Element(side); });
    Make("ActionInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make("ActionCollapse", QStringLiteral("Свернуть дерево"), QStringLiteral("F5"));
    Make("ActionShowInCatalog", QStringLiteral("Показать в справочнике"), QStringLiteral("Alt+F"));
    Make("ActionFindPair", QStringLiteral("Найти парный объект"));
    Make("ActionAdd", QStringLiteral("Добавить свойство..."), QStringLiteral("Ins"));
    Make("ActionEdit", QStringLiteral("Редактировать свойство..."), QStringLiteral("F4"));
    Make("ActionDelete", QStringLiteral("Удалить свойство"), QStringLiteral("Del"));
    Make("ActionCopy", QStringLiteral("Копировать свойства"), QStringLiteral("Ctrl+C"));
    Make("ActionPaste", QStringLiteral("Вставить свойства из буфера обмена"), QStringLiteral("Ctrl+V"));
    Make("ActionClipboard", QStringLiteral("Буфер обмена..."), QStringLiteral("Shift+F3"));
    Make("ActionClearClipboard", QStringLiteral("Очистить буфер обмена"), QStringLiteral("Ctrl+Del"));
    Make("ActionSetup", QStringLiteral("Настройка свойств..."));
    Make("ActionEditMode", QStringLiteral("Режим редактирования"), {}, true);
    // This and the next switch start checked. Nothing is connected yet, so setting them has no
    // effect on the user's configuration.
    Make("ActionAbility", QStringLiteral("Показать материалы с учетом применяемости"), {}, true)->setChecked(true);
    Make("ActionShowInherited", QStringLiteral("Показать унаследованные свойства"), {}, true)->setChecked(true);
    Make("ActionSelect", QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"));
    Make("ActionExit", QStringLiteral("Выход"), QStringLiteral("Alt+X"));

    // The commands are connected to triggered, which setChecked does not send. Code can therefore
    // bring a check mark up to date, as SetEditMode and FormShow do, without running the command
    // again.
    connect(Action(QStringLiteral("ActionInform")), &QAction::triggered, this, [this] { Inform(); });
    connect(Action(QStringLiteral("ActionCollapse")), &QAction::triggered, this, [this] {
        if (activeTree_ >= 0 && OnCollapse) OnCollapse(activeTree_);
    });
    connect(Action(QStringLiteral("ActionShowInCatalog")), &QAction::triggered, this, [this] { ShowInCatalog(); });
    connect(Action(QStringLiteral("ActionFindPair")), &QAction::triggered, this, [this] { FindPairObject(); });
    connect(Action(QStringLiteral("ActionAdd")), &QAction::triggered, this, [this] { AddProperty(); });
    connect(Action(QStringLiteral("ActionEdit")), &QAction::triggered, this, [this] { EditProperty(); });
    connect(Action(QStringLiteral("ActionDelete")), &QAction::triggered, this, [this] { DeleteProperties(); });
    connect(Action(QStringLiteral("ActionCopy")), &QAction::triggered, this, [this] { CopyProperties(); });
    connect(Action(QStringLiteral("ActionPaste")), &QAction::triggered, this, [this] { PasteClipboard(); });
    connect(Action(QStringLiteral("ActionClipboard")), &QAction::triggered, this, [this] {
        // The modal window may have changed the clipboard, so the paste and clear commands are
        // checked again after it closes.
        if (OnShowClipboard) OnShowClipboard();
        UpdateActionStates();
    });
    connect(Action(QStringLiteral("ActionClearClipboard")), &QAction::triggered, this, [this] { ClearClipboard(); });
    connect(Action(QStringLiteral("ActionSetup")), &QAction::triggered, this, [this] { Setup(); });
    connect(Action(QStringLiteral("ActionEditMode")), &QAction::triggered, this, [this](bool on) { SetEditMode(on); });
    connect(Action(QStringLiteral("ActionAbility")), &QAction::triggered, this, [this](bool on) {
        if (TUserConfig* config = CurrentUserConfig(space_.System())) config->setAbilityChecked(on);
    });
    // Needs no argument: Rebuild reads the check mark itself through ShowInherited.
    connect(Action(QStringLiteral("ActionShowInherited")), &QAction::triggered, this, [this] { Rebuild(); });
    // Both commands do the same thing here, which is to ask the window to close.
    for (const char* name : {"ActionSelect", "ActionExit"})
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this] {
            if (OnClose) OnClose();
        });
    // A deleted value leaves the grid and the clipboard at once.
    // The applicability mark follows the user's switch, whoever sets it.
    abilityWatch_ = new TConfigSwitchWatch(space_, QStringLiteral("abilityChecked"), [this](bool on) {
        QAction* ability = Action(QStringLiteral("ActionAbility"));
        const QSignalBlocker quiet(ability);
        ability->setChecked(on);
    }, this);
    // Drops raw pointers to objects that are being deleted: start objects are forgotten, values
    // leave both models and all_. SetValues is called only if a model really held the value, since
    // it resets the view and with it the selection.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        auto* value = ModelCast<TPropValue>(object);
        if (!value) {
            if (object == startAssembly_) startAssembly_ = nullptr;
            if (object == startObject_) startObject_ = nullptr;
            return;
        }
        for (TPairValuesModel* model : {&values_, &clipboard_}) {
            std::vector<TPropValue*> kept = model->Values();
            if (std::erase(kept, value) > 0) model->SetValues(std::move(kept));
        }
        std::erase(all_, value);
    });
    // Does nothing until the window supplies its dialog. Because the function is not empty,
    // ActionSetup is enabled even so.
    ShowSetup = [this](bool allowEdit) {
        Q_UNUSED(allowEdit);
    };
}

// The listener captures this object, so it must be gone before the members are.
TPairPropertiesLogic::~TPairPropertiesLogic() { space_.RemoveDeletionListener(deletionListener_); }

// Files the action under its name; UpdateActionStates finds it by that same text.
QAction* TPairPropertiesLogic::Make(const char* name, const QString& caption, const QString& shortcut, bool checkable) {
    QAction* action = MakeModuleAction(this, name, caption, kPairLogicSection, shortcut, checkable);
    actions_.insert(QString::fromLatin1(name), action);
    return action;
}

// An empty callback is allowed and turns ActionShowInCatalog off at the next state update.
void TPairPropertiesLogic::Prepare(std::function<bool(const QString&)> showInCatalog) {
    showInCatalog_ = std::move(showInCatalog);
}

// Prepares the state for a window that is being shown or is asked for again while open. The
// property groups are read first, because the group of a start pair is looked up among them. Start
// pair and start object are cleared as they are used, so the next showing does not jump back to
// them. Locate does not refresh the values, hence the Rebuild at the end.
void TPairPropertiesLogic::FormShow() {
    RebindApplications();
    if (TAssembly* start = startAssembly_) {
        startAssembly_ = nullptr;
        const auto at = std::find(apps_.begin(), apps_.end(), start->extApp());
        if (at != apps_.end()) SetApplication(int(at - apps_.begin()));
        std::vector<TAssemblyMember*> members;
        for (TAssemblyMember* member : start->members()) members.push_back(member);
        if (members.size() >= 2) {
            Locate(0, members[0]->refPHO());
            // Nodes of two different trees can be equal only if neither is valid. So the second
            // search is skipped when both members refer to one object and neither side has a node,
            // which means the first search has just failed; the user then sees the reasons once
            // and not twice.
            if (members[1]->refPHO() != members[0]->refPHO() || nodes_[1] != nodes_[0]) Locate(1, members[1]->refPHO());
        }
    }
    if (TUserConfig* config = CurrentUserConfig(space_.System()))
        Action(QStringLiteral("ActionAbility"))->setChecked(config->abilityChecked());
    if (om::Object* start = startObject_) {
        startObject_ = nullptr;
        // The first tree is tested before either side is moved, so an object that cannot be found
        // gives one message rather than one for each side.
        if (trees_[0]->Locate(start).isValid()) {
            Locate(0, start);
            Locate(1, start);
        } else {
            ShowNotFoundReasons(*start, {nfrAbility, nfrCategories});
        }
    }
    Rebuild();
}

// Finds the object kept before the reset in the new tree. If there was none, or it is no longer in
// the tree, this side has no element and the grid becomes empty. The node is stored before
// OnSelectNode, so that SetNode sees no change when the view reports back.
void TPairPropertiesLogic::TreeReset(int side) {
    om::Object* kept = kept_[side];
    kept_[side] = nullptr;
    const QModelIndex node = kept ? trees_[side]->Locate(kept) : QModelIndex();
    nodes_[side] = node;
    if (node.isValid() && OnSelectNode) OnSelectNode(side, node);
    Rebuild();
}

void TPairPropertiesLogic::SetAttached(bool attached) {
    if (!attached) {
        // Nothing of the model stays: it is read again after the reload.
        for (QPersistentModelIndex& node : nodes_) node = QPersistentModelIndex();
        values_.SetValues({});
        clipboard_.SetValues({});
        all_.clear();
        apps_.clear();
        // Without a current group CurrentPair gives null, so the state updates during the
        // detaching cannot try to delete an empty pair.
        app_ = -1;
        selectedRows_.clear();
        focusedRow_ = -1;
        startAssembly_ = nullptr;
        startObject_ = nullptr;
        if (OnApplicationsChanged) OnApplicationsChanged();
    }
    // On detaching, the trees follow after the state above is empty. On attaching, they come back
    // before the groups are read and the values rebuilt.
    for (auto& tree : trees_) tree->SetAttached(attached);
    abilityWatch_->SetAttached(attached);
    if (attached) {
        RebindApplications();
        Rebuild();
    } else {
        UpdateActionStates();
    }
}

void TPairPropertiesLogic::FormClose() {
    startAssembly_ = nullptr;
    // The empty pair goes before the update, so that its removal is written too. An open
    // transaction prevents both steps.
    DropEmptyPair();
    if (TUndoManager* undo = space_.UndoManager(); undo && !undo->InTransaction()) space_.UpdateDatabase();
}

// Moves one side to an object. If it is not in the tree the reasons are shown and the old node
// stays. The values are not refreshed, so callers that move both sides need only one Rebuild
// afterwards.
void TPairPropertiesLogic::Locate(int side, om::Object* object) {
    if (!object) return;
    const QModelIndex node = trees_[side]->Locate(object);
    if (!node.isValid()) {
        ShowNotFoundReasons(*object, {nfrAbility, nfrCategories});
        return;
    }
    nodes_[side] = node;
    if (OnSelectNode) OnSelectNode(side, node);
}

// ---- applications ----

void TPairPropertiesLogic::RebindApplications() {
    // The old group is only compared as a pointer, to keep the choice when positions shift: with
    // groups A and B and B chosen, index 1 becomes 2 once a new group sorts before them. If it is
    // gone the first group is taken, or -1 when there are none.
    TExtApp* kept = CurrentApplication();
    apps_.clear();
    for (om::Object* object :
         space_.EvaluateList(QStringLiteral("ExtApp.allInstances->select(options=1)->orderby(displayName)"), nullptr))
        if (auto* app = ModelCast<TExtApp>(object)) apps_.push_back(app);
    const auto at = std::find(apps_.begin(), apps_.end(), kept);
    app_ = at != apps_.end() ? int(at - apps_.begin()) : apps_.empty() ? -1 : 0;
    if (OnApplicationsChanged) OnApplicationsChanged();
}

QString TPairPropertiesLogic::ApplicationText(int index) const {
    return index >= 0 && index < int(apps_.size()) ? TextOf(apps_[size_t(index)], u"displayName") : QString();
}

void TPairPropertiesLogic::SetApplication(int index) {
    if (index == app_) return;
    // An index outside the list means no group, which empties the grid.
    app_ = index >= 0 && index < int(apps_.size()) ? index : -1;
    Rebuild();
}

TExtApp* TPairPropertiesLogic::CurrentApplication() const {
    return app_ >= 0 && app_ < int(apps_.size()) ? apps_[size_t(app_)] : nullptr;
}

// ---- what the window reports ----

void TPairPropertiesLogic::SetNode(int side, const QModelIndex& node) {
    if (nodes_[side] == node) return;
    // Has to run before the node changes, because the pair to be checked is derived from the
    // nodes; afterwards it would look at the new pair.
    DropEmptyPair();
    nodes_[side] = node;
    Rebuild();
}

// Null for a side without a valid node, which callers take as no element chosen.
om::Object* TPairPropertiesLogic::Element(int side) const {
    return nodes_[side].isValid() ? trees_[side]->ObjectAt(nodes_[side]) : nullptr;
}

void TPairPropertiesLogic::SetActiveTree(int side) {
    activeTree_ = side;
    UpdateActionStates();
}

void TPairPropertiesLogic::SetSelectedRows(const std::vector<int>& rows) {
    selectedRows_ = rows;
    UpdateActionStates();
}

// The focused row serves as a substitute when the selection is empty; see the choice of rows in
// UpdateActionStates.
void TPairPropertiesLogic::SetFocusedRow(int row) {
    focusedRow_ = row;
    UpdateActionStates();
}

QString TPairPropertiesLogic::PathText(int side) const { return TextOf(Element(side), u"path"); }

// ---- the pair ----

TAssembly* TPairPropertiesLogic::CurrentPair() const {
    // Looks up the pair for the two elements and the group each time instead of storing it, so
    // there is no pointer to go stale. The last argument false means that nothing is created; null
    // means there is no such pair yet.
    TExtApp* app = CurrentApplication();
    if (!app) return nullptr;
    return FindOrCreateExtAppAssembly(app, pairHolderOf(Element(1)), pairHolderOf(Element(0)), false);
}

// Returns the existing pair or creates it in an edit of its own. The result is null if the group
// or one of the elements is missing. A new pair starts empty, so a caller that adds no value
// leaves it to DropEmptyPair.
TAssembly* TPairPropertiesLogic::EnsurePair() {
    TExtApp* app = CurrentApplication();
    TPropHavingObject* left = pairHolderOf(Element(0));
    TPropHavingObject* right = pairHolderOf(Element(1));
    if (!app || !left || !right) return nullptr;
    if (TAssembly* pair = CurrentPair()) return pair;
    TAssembly* made = nullptr;
    space_.RunEdit(Tr(QStringLiteral("Добавление пары"), kPairLogicSection),
                   [&] { made = FindOrCreateExtAppAssembly(app, left, right, true); });
    return made;
}

// Deletes the current pair if it has no values, for example after the value editor was cancelled.
// UpdateActionStates calls this on every state change, so the early returns decide when the
// catalog is written.
void TPairPropertiesLogic::DropEmptyPair() {
    if (!editMode_) return;  // browsing never writes to the catalog
    TAssembly* pair = CurrentPair();
    if (!pair || pair->isDeleted() || pair->propValue().Count() > 0) return;
    // Within an open transaction the pair stays for now; a later state update after the
    // transaction can remove it.
    if (TUndoManager* undo = space_.UndoManager(); undo && undo->InTransaction()) return;
    space_.RunEdit(Tr(QStringLiteral("Удаление пары"), kPairLogicSection), [pair] { pair->deleteObject(); });
}

bool TPairPropertiesLogic::ShowInherited() const { return Action(QStringLiteral("ActionShowInherited"))->isChecked(); }

void TPairPropertiesLogic::Rebuild() {
    // all_ keeps every collected value, including inherited ones that are hidden, while values_
    // gets only those to be shown.
    all_.clear();
    TExtApp* app = CurrentApplication();
    TPropHavingObject* left = pairHolderOf(Element(0));
    TPropHavingObject* right = pairHolderOf(Element(1));
    if (app && left && right) CollectPairPropValues(app, right, left, all_);
    std::vector<TPropValue*> shown;
    for (TPropValue* value : all_)
        if (value->tag != kPairInheritedTag || ShowInherited()) shown.push_back(value);
    // The sort ignores case and is stable, so values of the same name keep the order in which they
    // were collected. A value without a definition counts as an empty name and comes first.
    std::stable_sort(shown.begin(), shown.end(), [](TPropValue* a, TPropValue* b) {
        const QString x = a->propDef() ? a->propDef()->name() : QString();
        const QString y = b->propDef() ? b->propDef()->name() : QString();
        return x.compare(y, Qt::CaseInsensitive) < 0;
    });
    values_.SetValues(std::move(shown));
    // The reset grid shows no current row: neither does the logic, so the row keys wait for a row to be chosen.
    selectedRows_.clear();
    focusedRow_ = -1;
    UpdateActionStates();
}

void TPairPropertiesLogic::FocusRow(int row) {
    // A row outside the grid, such as the -1 for a value that is not shown, becomes no focus at
    // all.
    focusedRow_ = row >= 0 && row < values_.rowCount() ? row : -1;
    selectedRows_.clear();
    if (focusedRow_ >= 0) selectedRows_.push_back(focusedRow_);
    UpdateActionStates();
    // The logic already holds the row at this point. The grid then selects it and reports it back
    // through the same setters.
    if (OnFocusRow) OnFocusRow(focusedRow_);
}

// ---- commands ----

void TPairPropertiesLogic::SetEditMode(bool on) {
    // The refusal is treated like switching off, and the check mark that the user's click has set
    // is taken back below.
    if (on && CheckWriteAccess && !CheckWriteAccess()) on = false;  // the probe has shown its own message
    // Must precede the assignment to editMode_, since DropEmptyPair does nothing in reading mode.
    if (!on) DropEmptyPair();  // an empty pair left by the editing goes before the window turns read-only
    editMode_ = on;
    Action(QStringLiteral("ActionEditMode"))->setChecked(on);
    UpdateActionStates();
}

QString TPairPropertiesLogic::EditStateText() const {
    return Tr(editMode_ ? QStringLiteral("Редактирование") : QStringLiteral("Чтение"), kPairLogicSection);
}

void TPairPropertiesLogic::AddProperty() {
    const auto& editor = ModuleHooks().ExecutePropValueEditor;
    if (!editor || !Action(QStringLiteral("ActionAdd"))->isEnabled()) return;
    // The editor needs a pair to put the value in, so it is created first. If the user cancels,
    // the following Rebuild removes the pair again through UpdateActionStates.
    TAssembly* pair = EnsurePair();
    if (!pair) return;
    TPropValue* made = editor(space_, 0, nullptr, pair, 15, nullptr, -1);
    Rebuild();
    if (made) FocusRow(values_.RowOf(made));
}

void TPairPropertiesLogic::EditProperty() {
    const auto& editor = ModuleHooks().ExecutePropValueEditor;
    // Repeats the check of the action because a double click in the grid comes here directly.
    if (!editor || !Action(QStringLiteral("ActionEdit"))->isEnabled()) return;
    // With several rows selected the topmost one is edited, as the rows arrive sorted: for 2 and 5
    // it is row 2.
    TPropValue* value = values_.ValueAt(selectedRows_.empty() ? focusedRow_ : selectedRows_.front());
    if (!value || value->tag != 0) return;
    TPropValue* edited = editor(space_, 1, value, CurrentPair(), 15, nullptr, -1);
    // The editor can return a different object from the one it was given. A clipboard entry that
    // still refers to the old object is switched to the new one.
    if (edited && edited != value) {
        std::vector<TPropValue*> held = clipboard_.Values();
        std::replace(held.begin(), held.end(), value, edited);
        clipboard_.SetValues(std::move(held));
    }
    Rebuild();
    // The rebuild has cleared the focus and may have moved the value, for instance to another
    // context or name order, so its row is looked up anew.
    FocusRow(values_.RowOf(edited ? edited : value));
}

void TPairPropertiesLogic::DeleteProperties() {
    if (!Action(QStringLiteral("ActionDelete"))->isEnabled()) return;
    // The values are collected before anything is deleted. Every deletion shrinks the grid's model
    // through the deletion listener, so row numbers would shift during the loop.
    std::vector<TPropValue*> chosen;
    for (int row : selectedRows_.empty() ? std::vector<int>{focusedRow_} : selectedRows_)
        if (TPropValue* value = values_.ValueAt(row)) chosen.push_back(value);
    if (chosen.empty()) return;
    const QString question = chosen.size() == 1 ? Tr(QStringLiteral("Удалить значение свойства?"), kPairLogicSection)
                                                : Tr(QStringLiteral("Удалить значения выбранных свойств?"), kPairLogicSection);
    if (!AskYesNo(question)) return;
    // Pair and values are deleted in one edit, so the pair does not remain behind empty when its
    // last value goes.
    TAssembly* pair = CurrentPair();
    space_.RunEdit(Tr(QStringLiteral("Удаление свойств"), kPairLogicSection), [&] {
        for (TPropValue* value : chosen)
            if (value->tag == 0 && !value->isDeleted()) value->deleteObject();  // inherited values stay
        if (pair && !pair->isDeleted() && pair->propValue().Count() == 0) pair->deleteObject();
    });
    Rebuild();
    FocusRow(values_.rowCount() > 0 ? 0 : -1);
}

void TPairPropertiesLogic::CopyProperties() {
    if (!Action(QStringLiteral("ActionCopy"))->isEnabled()) return;
    // Copying adds to the clipboard. With A and B held, copying B and C gives A, B and C, because
    // a value already there is skipped. The entries refer to the catalog's own values and are not
    // snapshots, so a value changed later is pasted as it is then, and a deleted one disappears.
    std::vector<TPropValue*> held = clipboard_.Values();
    for (int row : selectedRows_)
        if (TPropValue* value = values_.ValueAt(row); value && std::find(held.begin(), held.end(), value) == held.end())
            held.push_back(value);
    // Sorted by name like the grid, so the clipboard window shows the same order.
    std::stable_sort(held.begin(), held.end(), [](TPropValue* a, TPropValue* b) {
        return (a->propDef() ? a->propDef()->name() : QString()).compare(b->propDef() ? b->propDef()->name() : QString(),
                                                                          Qt::CaseInsensitive) < 0;
    });
    clipboard_.SetValues(std::move(held));
    UpdateActionStates();
}

void TPairPropertiesLogic::PasteClipboard() {
    if (!Action(QStringLiteral("ActionPaste"))->isEnabled()) return;
    std::vector<int> rows;
    for (int row = 0; row < clipboard_.rowCount(); ++row) rows.push_back(row);
    PasteRows(rows);
}

void TPairPropertiesLogic::PasteRows(const std::vector<int>& rows) {
    // The clipboard window calls this too, so the edit mode is checked here and not only by the
    // action.
    if (!editMode_ || rows.empty()) return;
    // Rows are turned into values before EnsurePair changes the catalog.
    std::vector<TPropValue*> sources;
    for (int row : rows)
        if (TPropValue* value = clipboard_.ValueAt(row)) sources.push_back(value);
    TAssembly* pair = EnsurePair();
    if (!pair) return;
    // All values are written in a single edit. The content travels through a record, which leaves
    // the source value and its own pair unchanged.
    space_.RunEdit(Tr(QStringLiteral("Вставка свойств"), kPairLogicSection), [&] {
        for (TPropValue* source : sources) {
            TPropValueRec record;
            source->SaveToRecord(record);
            pair->EnsurePropValue(source->propDef(), source->context(), record);
        }
    });
    Rebuild();
}

void TPairPropertiesLogic::ClearClipboard() {
    clipboard_.SetValues({});
    UpdateActionStates();
}

// Collects the rows that remain and sets them in one go, so the given numbers all refer to the old
// list: of four rows, removing 1 and 3 leaves 0 and 2. The values in the catalog are not affected.
void TPairPropertiesLogic::RemoveFromClipboard(const std::vector<int>& rows) {
    std::vector<TPropValue*> held;
    for (int row = 0; row < clipboard_.rowCount(); ++row)
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) held.push_back(clipboard_.ValueAt(row));
    clipboard_.SetValues(std::move(held));
    UpdateActionStates();
}

void TPairPropertiesLogic::Setup() {
    if (ShowSetup) ShowSetup(editMode_);
    // Groups may have been added or deleted in the dialog, so the list and the values that depend
    // on it are read again.
    RebindApplications();
    Rebuild();
}

void TPairPropertiesLogic::FindPairObject() {
    if (activeTree_ < 0) return;
    om::Object* element = Element(activeTree_);
    if (!element) return;
    // Turns 0 into 1 and 1 into 0.
    const int other = 1 - activeTree_;
    // For a material group the other tree is collapsed before the group is located; for a material
    // its open branches stay.
    if (IsKindOf(element, u"MaterialGroup") && OnCollapse) OnCollapse(other);
    Locate(other, element);
    Rebuild();
    if (OnFocusTree) OnFocusTree(other);
    // The other side becomes active, so calling the command again searches in the opposite
    // direction.
    SetActiveTree(other);
}

bool TPairPropertiesLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    const int side = std::max(activeTree_, 0);
    return ModuleFastFind(
        space_, *trees_[side], nodes_[side],
        [this, side](const QModelIndex& node) {
            // The view moves first and normally reports the node itself; the SetNode that follows
            // then finds nothing to do. It is still needed when no view is connected.
            if (OnSelectNode) OnSelectNode(side, node);
            SetNode(side, node);
        },
        controller, button, Action(QStringLiteral("ActionAbility"))->isChecked());
}

void TPairPropertiesLogic::ShowInCatalog() {
    om::Object* element = activeTree_ >= 0 ? Element(activeTree_) : nullptr;
    // An element is found in the catalog by its simpleLocation text, and OnClose is handed over so
    // that this window can give way to it.
    if (element) ShowInCatalogAndClose(showInCatalog_, TextOf(element, u"simpleLocation"), OnClose);
}

void TPairPropertiesLogic::Inform() {
    if (om::Object* element = activeTree_ >= 0 ? Element(activeTree_) : nullptr) InformObjectByClass(element);
}

// The one place where all commands are enabled or hidden, called after each change of state. It
// first removes an empty pair, so callers need not do so after a cancelled edit.
void TPairPropertiesLogic::UpdateActionStates() {
    DropEmptyPair();
    om::Object* active = activeTree_ >= 0 ? Element(activeTree_) : nullptr;
    const bool both = Element(0) && Element(1) && CurrentApplication();
    // The selection has priority over the focused row: with rows 1 and 4 selected and row 6
    // focused, the rows are 1 and 4; with nothing selected they are just 6.
    const std::vector<int> rows = selectedRows_.empty() && focusedRow_ >= 0 ? std::vector<int>{focusedRow_} : selectedRows_;
    TPropValue* first = rows.empty() ? nullptr : values_.ValueAt(rows.front());
    // Only the first row decides. DeleteProperties therefore skips inherited values further down
    // in a mixed selection.
    const bool own = editMode_ && first && first->tag == 0;
    const bool hasEditor = bool(ModuleHooks().ExecutePropValueEditor);
    auto set = [this](const char* name, bool visible, bool enabled) {
        // The name must be one registered by Make; an unknown one would give a null action, which
        // is used right away.
        QAction* action = actions_.value(QString::fromLatin1(name));
        action->setVisible(visible);
        // A hidden action is also disabled, so the Add, F4 or Del shortcuts do nothing in reading
        // mode.
        action->setEnabled(visible && enabled);
    };
    set("ActionInform", true, active);
    set("ActionCollapse", true, activeTree_ >= 0);
    set("ActionShowInCatalog", true, active && showInCatalog_);
    set("ActionFindPair", true, active);
    set("ActionAdd", editMode_, both && hasEditor);
    set("ActionEdit", editMode_, own && hasEditor);
    set("ActionDelete", editMode_, own);
    set("ActionCopy", editMode_, !rows.empty() && first);
    set("ActionPaste", editMode_, clipboard_.rowCount() > 0 && both);
    set("ActionClipboard", editMode_, true);
    set("ActionClearClipboard", editMode_, clipboard_.rowCount() > 0);
    set("ActionSetup", true, bool(ShowSetup));
    if (OnStateChanged) OnStateChanged();
}

// ---- TExtAppSetupLogic ----

TExtAppSetupLogic::TExtAppSetupLogic(TCatalogSpace& space, bool allowEdit, QObject* parent)
    : QObject(parent), space_(space), allowEdit_(allowEdit) {
    add_ = MakeModuleAction(this, "ActionAdd", QStringLiteral("Добавить..."), kSetupLogicSection, QStringLiteral("Ins"));
    delete_ = MakeModuleAction(this, "ActionDelete", QStringLiteral("Удалить"), kSetupLogicSection, QStringLiteral("Del"));
    exit_ = MakeModuleAction(this, "ActionExit", QStringLiteral("Выход"), kSetupLogicSection, QStringLiteral("Esc"));
    connect(add_, &QAction::triggered, this, [this] { Add(); });
    connect(delete_, &QAction::triggered, this, [this] { Delete(); });
    connect(exit_, &QAction::triggered, this, [this] {
        if (OnClose) OnClose();
    });
    // A replaceable function, so Add does not depend on the dialog. By default it offers property
    // groups of the pair domain and starts at the given group.
    ChooseGroup = [this](om::Object* focus) {
        return SelectGroup(space_, focus, Tr(QStringLiteral("Выбор группы"), kSetupLogicSection), 708, nullptr,
                           QStringLiteral("propDefDomain.objectID='%1'").arg(PairPropertiesDomainID()),
                           QStringLiteral("PropDefGroup"));
    };
    Refresh();
}

void TExtAppSetupLogic::Refresh() {
    entries_.clear();
    for (om::Object* object :
         space_.EvaluateList(QStringLiteral("ExtApp.allInstances->select(options=1)->orderby(displayValue)"), nullptr))
        if (auto* app = ModelCast<TExtApp>(object)) entries_.push_back(app);
    // Keeps the current row within the list: after the last of three entries is deleted, row 2
    // becomes 1. An empty list gives -1, and entries without a current row give 0.
    if (current_ >= int(entries_.size())) current_ = int(entries_.size()) - 1;
    if (current_ < 0 && !entries_.empty()) current_ = 0;
    UpdateActionStates();
}

QStringList TExtAppSetupLogic::EntryTexts() const {
    QStringList texts;
    // The texts have the same order as entries_, so a row in the list can serve as an index.
    for (TExtApp* app : entries_) texts << TextOf(app, u"displayValue");
    return texts;
}

void TExtAppSetupLogic::SetCurrent(int row) {
    current_ = row >= 0 && row < int(entries_.size()) ? row : -1;
    UpdateActionStates();
}

// Returns the row of the entry for a property group and creates the entry if needed. The entry
// takes over the group's objectID, which is how a group already registered is recognised and not
// added twice. Null, as after a cancelled choice, gives -1.
int TExtAppSetupLogic::Register(TPropDefGroup* group) {
    if (!group) return -1;
    const QString id = group->objectID();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->objectID() == id) return int(i);
    space_.RunEdit(Tr(QStringLiteral("Добавление группы свойств"), kSetupLogicSection), [&] {
        auto* app = space_.System().create<TExtApp>();
        app->setObjectID(id);
        app->setName(group->name());
        // Needed for the entry to appear, as the query in Refresh selects this value only.
        app->setOptions(1);
    });
    Refresh();
    // The list is sorted by name, so the new entry can be on any row and has to be searched for
    // again.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->objectID() == id) return int(i);
    return -1;
}

void TExtAppSetupLogic::Add() {
    if (!allowEdit_ || !ChooseGroup) return;
    // The group of the current entry is where the chooser starts; without an entry there is no
    // starting point.
    om::Object* focus = current_ >= 0 ? LinkOf(entries_[size_t(current_)], u"propDefGroup") : nullptr;
    const int row = Register(ModelCast<TPropDefGroup>(ChooseGroup(focus)));
    if (row >= 0) {
        // Set before the callback, because the window fills its list from Current.
        current_ = row;
        if (OnFocusRow) OnFocusRow(row);
    }
    UpdateActionStates();
}

void TExtAppSetupLogic::Delete() {
    if (!allowEdit_ || current_ < 0) return;
    // The pointer is taken before the question and the edit, as the entry's row is valid only
    // until Refresh.
    TExtApp* app = entries_[size_t(current_)];
    const QString question =
        Tr(QStringLiteral("При удалении группы будут удалены значения свойств.\nУдалить группу \"%1\"?"), kSetupLogicSection)
            .arg(TextOf(app, u"displayValue"));
    if (!AskYesNo(question)) return;
    space_.RunEdit(Tr(QStringLiteral("Удаление группы свойств"), kSetupLogicSection), [app] { app->deleteObject(); });
    Refresh();
    // Also called with -1 when the last entry is gone, since the callback is what makes the window
    // fill its list again.
    if (OnFocusRow) OnFocusRow(current_);
}

void TExtAppSetupLogic::UpdateActionStates() {
    add_->setEnabled(allowEdit_);
    delete_->setEnabled(allowEdit_ && current_ >= 0);
}

}  // namespace materials
