/*
 * Shared logic for module windows built around two catalogue trees, a property value grid and a
 * clipboard of values, plus simpler list windows. The windows plug in through callbacks such as
 * OnSelectNode and OnClose, and user commands run through named actions. Tree selections are kept
 * as persistent indexes in nodes_; a model reset invalidates them, so the selected object is saved
 * beforehand and located again by TreeReset. Trees must be set before anything is located, and
 * actions must be made before their state is touched. Changes of mode, active tree or clipboard
 * content end in UpdateActionStates.
 */
#include "materials/modules/core/ModuleLogic.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/modules/core/ModuleTools.h"

#include <QColor>
#include <QIcon>

#include <algorithm>

namespace materials {

namespace {

// The grids' captions are translated where the pair-properties window first had them.
const QString kValuesSection = QStringLiteral("TfrmMainPairProperties");
// A value whose tag equals this number is drawn as inherited: icon and tooltip in the name column,
// grey text across the row.
constexpr int kInheritedValueTag = 999;

// Follows definition, measurement entity and user unit in turn; a gap anywhere along that chain
// gives an empty text, so values without a unit need no special case in the grid.
QString unitTextOf(TPropValue* value) {
    TPropDef* definition = value->propDef();
    TMeasurementEntity* entity = definition ? definition->measurementEntity() : nullptr;
    TMeasurementUnit* unit = entity ? entity->userUnit() : nullptr;
    return unit ? unit->designation() : QString();
}

QString definitionNameOf(TPropValue* value) { return value->propDef() ? value->propDef()->name() : QString(); }

}  // namespace

bool HasValueDialog(const TCatalogSpace& space) { return PropertyPanels(space) != nullptr; }

// Returns null when no property panel provider is registered, otherwise whatever EditValue
// returns. HasValueDialog tests the same condition, so a caller can find out beforehand.
TPropValue* ExecuteValueDialog(TCatalogSpace& space, int mode, TPropValue* value, om::Object* holder, quint8 flags,
                               TMeasurementUnit* displayUnit, int helpContext) {
    IPropertyPanelProvider* values = PropertyPanels(space);
    if (!values) return nullptr;
    TValueDialog dialog(space);
    dialog.Mode = mode;
    dialog.Value = value;
    dialog.Holder = holder;
    dialog.Flags = flags;
    dialog.DisplayUnit = displayUnit;
    dialog.HelpContext = helpContext;
    return values->EditValue(dialog);
}

// With no unit picker registered the current unit is returned unchanged, so a caller can assign
// the result without checking first.
om::Object* SelectModuleUnit(TCatalogSpace& space, om::Object* current) {
    if (!space.Extensions().Find<IObjectPicker>(extid::Unit)) return current;
    TPickRequest request(space);
    request.Current = current;
    return PickRegistered(extid::Unit, request);
}

// The roots are visible groups that are not part of another object. A group lists its subgroups
// first and its materials after them, while a material has no parts and is a leaf. The
// NodeDescription strings refer to the Name of an entry in Descriptions, so the two must be
// changed together.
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

bool TPairValuesModel::Forget(TPropValue* value) {
    // Works on a copy of the list and hands it back through SetValues only if something was
    // erased. A value the model does not hold leaves it untouched and gives false.
    std::vector<TPropValue*> kept = Values();
    if (std::erase(kept, value) == 0) return false;
    SetValues(std::move(kept));
    return true;
}

QVariant TPairValuesModel::data(const QModelIndex& index, int role) const {
    TPropValue* value = ValueAt(index.row());
    // A deleted value can still sit in the list until Forget or a new SetValues takes it out; its
    // cells stay blank and its other members are not read.
    if (!value || value->isDeleted()) return {};
    TPropDef* definition = value->propDef();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return definition ? definition->name() : QString();
        case 1: return value->format();
        case 2: return unitTextOf(value);
        case 3: return value->context() ? value->context()->name() : QString();
        default: return {};
        }
    }
    if (role == Qt::ToolTipRole && index.column() == 0 && value->tag == kInheritedValueTag)
        return Tr(QStringLiteral("Унаследованное свойство"), kValuesSection);
    if (role == Qt::DecorationRole && index.column() == 0 && value->tag == kInheritedValueTag)
        return QIcon(CommonImage(20));
    // A colour property shows its colour beside the text.
    if (role == Qt::DecorationRole && index.column() == 1 && definition && definition->propType() == 5) {
        const QColor colour(value->asColor());
        if (colour.isValid()) return colour;
    }
    // Unlike the tooltip and the icon, the grey text has no column test, so it covers the whole
    // row.
    if (role == Qt::ForegroundRole && value->tag == kInheritedValueTag) return QColor(Qt::darkGray);
    return {};
}

QVariant TPairValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The order must match the column cases in data(). The captions are UTF-8 source text and
    // double as the keys passed to Tr.
    static const char* captions[] = {"Свойство", "Значение", "Ед.изм", "Контекст"};
    return section >= 0 && section < 4 ? Tr(QString::fromUtf8(captions[section]), kValuesSection) : QVariant();
}

// ---- TModuleLogic ----

TModuleLogic::TModuleLogic(TCatalogSpace& space, const QString& section, QObject* parent)
    : QObject(parent),
      space_(space),
      section_(section),
      editModeFollower_(std::make_unique<TEditModeFollower>(space, [this](bool on) {
          // A notice that repeats the current mode is dropped; otherwise SetEditMode would run
          // LeaveEditMode again with nothing to leave.
          if (on != editMode_) SetEditMode(on);
      })) {}

TModuleLogic::~TModuleLogic() {
    // The listener captures this, so it has to be gone before the object is. An unset handle means
    // WatchDeletions was never called.
    if (deletionListener_) space_.RemoveDeletionListener(deletionListener_);
}

// The name is the key under which SetActionState later finds the action, so both must use the same
// string.
QAction* TModuleLogic::Make(const char* name, const QString& caption, const QString& shortcut, bool checkable) {
    QAction* action = MakeModuleAction(this, name, caption, section_, shortcut, checkable);
    actions_.insert(QString::fromLatin1(name), action);
    return action;
}

void TModuleLogic::SetTrees(std::unique_ptr<TCatalogTreeModel> first, std::unique_ptr<TCatalogTreeModel> second) {
    trees_[0] = std::move(first);
    trees_[1] = std::move(second);
    // The object is saved before the reset because the index can still be resolved then;
    // afterwards nodes_ holds an invalid index. TreeReset picks the object up from kept_.
    for (int side = 0; side < 2; ++side)
        connect(trees_[side].get(), &QAbstractItemModel::modelAboutToBeReset, this, [this, side] { kept_[side] = Element(side); });
}

void TModuleLogic::MakeTreeActions() {
    Make("ActionInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make("ActionCollapse", QStringLiteral("Свернуть дерево"), QStringLiteral("F5"));
    Make("ActionShowInCatalog", QStringLiteral("Показать в справочнике"), QStringLiteral("Alt+F"));
    On("ActionInform", [this] {
        // With no active tree, or none of its nodes selected, Element gives null and the command
        // does nothing.
        if (om::Object* element = Element(activeTree_)) InformObjectByClass(element);
    });
    On("ActionCollapse", [this] {
        if (activeTree_ >= 0 && OnCollapse) OnCollapse(activeTree_);
    });
    On("ActionShowInCatalog", [this] {
        if (om::Object* element = Element(activeTree_))
            ShowInCatalogAndClose(showInCatalog_, TextOf(element, u"simpleLocation"), OnClose);
    });
}

void TModuleLogic::MakeModeActions() {
    Make("ActionEditMode", QStringLiteral("Режим редактирования"), {}, true);
    Make("ActionExit", QStringLiteral("Выход"), QStringLiteral("Alt+X"));
    // QAction emits triggered for a user's click but not for setChecked, so the setChecked call
    // inside SetEditMode does not lead back here.
    connect(Action(QStringLiteral("ActionEditMode")), &QAction::triggered, this, [this](bool on) { SetEditMode(on); });
    On("ActionExit", [this] {
        if (OnClose) OnClose();
    });
}

// Keeps the switch and the user's configuration in step both ways: a click writes the setting, and
// a change of the setting updates the action. ActionAbility must already have been made.
void TModuleLogic::FollowAbilitySwitch() {
    connect(Action(QStringLiteral("ActionAbility")), &QAction::triggered, this, [this](bool on) {
        if (TUserConfig* config = CurrentUserConfig(space_.System())) config->setAbilityChecked(on);
    });
    abilityWatch_ = new TConfigSwitchWatch(space_, QStringLiteral("abilityChecked"), [this](bool on) {
        QAction* ability = Action(QStringLiteral("ActionAbility"));
        const QSignalBlocker quiet(ability);
        ability->setChecked(on);
    }, this);
}

void TModuleLogic::WatchDeletions(std::function<void(om::Object*)> deleted) {
    deletionListener_ = space_.AddDeletionListener([this, deleted = std::move(deleted)](om::Object* object) {
        // The start object is forgotten before the callback runs, so ShowStartObject cannot later
        // use a pointer to a deleted object. One handle is stored, so register once per logic
        // object.
        if (object == startObject_) startObject_ = nullptr;
        deleted(object);
    });
}

void TModuleLogic::ShowStartObject() {
    if (TUserConfig* config = CurrentUserConfig(space_.System()))
        Action(QStringLiteral("ActionAbility"))->setChecked(config->abilityChecked());
    if (om::Object* start = startObject_) {
        // Cleared before use, so the start object is shown once and a later call does not move the
        // selection again.
        startObject_ = nullptr;
        // The first tree decides whether the object counts as found. If the second tree lacks it,
        // its Locate returns false and that tree's selection stays as it was.
        if (trees_[0]->Locate(start).isValid()) {
            Locate(0, start);
            Locate(1, start);
        } else {
            ShowNotFoundReasons(*start, {nfrAbility, nfrCategories});
        }
    }
}

bool TModuleLogic::Locate(int side, om::Object* object) {
    const QModelIndex node = object ? trees_[side]->Locate(object) : QModelIndex();
    if (!node.isValid()) return false;
    // The node is stored before the callback, so a view that answers with SetNode for the same
    // node hits the equality test there and causes no extra Refresh.
    nodes_[side] = node;
    if (OnSelectNode) OnSelectNode(side, node);
    return true;
}

// Drops the references into the trees and the pending start object; Element then returns null for
// both sides.
void TModuleLogic::Detach() {
    for (QPersistentModelIndex& node : nodes_) node = QPersistentModelIndex();
    startObject_ = nullptr;
}

void TModuleLogic::SetNode(int side, const QModelIndex& node) {
    if (nodes_[side] == node) return;
    nodes_[side] = node;
    Refresh();
}

// Accepts any side number, including a negative activeTree_, and answers null when there is no
// tree or no valid node for it.
om::Object* TModuleLogic::Element(int side) const {
    return side >= 0 && side < 2 && nodes_[side].isValid() ? trees_[side]->ObjectAt(nodes_[side]) : nullptr;
}

void TModuleLogic::SetActiveTree(int side) {
    activeTree_ = side;
    UpdateActionStates();
}

QString TModuleLogic::PathText(int side) const { return TextOf(Element(side), u"path"); }

// Call once the model has finished resetting. If the saved object is no longer in the tree, the
// node becomes invalid and nothing is selected, but Refresh still runs so the window drops the old
// content.
void TModuleLogic::TreeReset(int side) {
    om::Object* kept = kept_[side];
    kept_[side] = nullptr;
    const QModelIndex node = kept ? trees_[side]->Locate(kept) : QModelIndex();
    nodes_[side] = node;
    if (node.isValid() && OnSelectNode) OnSelectNode(side, node);
    Refresh();
}

bool TModuleLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    // With no active tree (-1) the search runs in the first one, side 0.
    const int side = std::max(activeTree_, 0);
    return ModuleFastFind(
        space_, *trees_[side], nodes_[side],
        [this, side](const QModelIndex& node) {
            // The view moves first. If it has already reported the node through SetNode, the call
            // below finds it unchanged and returns; if not, that call does the refresh.
            if (OnSelectNode) OnSelectNode(side, node);
            SetNode(side, node);
        },
        controller, button, Action(QStringLiteral("ActionAbility"))->isChecked());
}

// A refused write access turns the request into switching off, so LeaveEditMode runs in that case
// too. It runs before editMode_ changes and can still see the old mode. The final setChecked also
// clears the tick that a refused click has put on the action.
void TModuleLogic::SetEditMode(bool on) {
    if (on && CheckWriteAccess && !CheckWriteAccess()) on = false;  // the probe has shown its own message
    if (!on) LeaveEditMode();
    editMode_ = on;
    Action(QStringLiteral("ActionEditMode"))->setChecked(on);
    UpdateActionStates();
}

QString TModuleLogic::EditStateText() const {
    return Tr(editMode_ ? QStringLiteral("Редактирование") : QStringLiteral("Чтение"), section_);
}

// The name must be one already passed to Make, since the looked-up pointer is used unchecked. A
// hidden action is disabled even when enabled is true.
void TModuleLogic::SetActionState(const char* name, bool visible, bool enabled) {
    QAction* action = actions_.value(QString::fromLatin1(name));
    action->setVisible(visible);
    action->setEnabled(visible && enabled);
}

// ---- TPropertyModuleLogic ----

void TPropertyModuleLogic::MakePropertyActions() {
    Make("ActionAdd", QStringLiteral("Добавить свойство..."), QStringLiteral("Ins"));
    Make("ActionEdit", QStringLiteral("Редактировать свойство..."), QStringLiteral("F4"));
    Make("ActionDelete", QStringLiteral("Удалить свойство"), QStringLiteral("Del"));
    Make("ActionCopy", QStringLiteral("Копировать свойства"), QStringLiteral("Ctrl+C"));
    Make("ActionPaste", QStringLiteral("Вставить свойства из буфера обмена"), QStringLiteral("Ctrl+V"));
    Make("ActionClipboard", QStringLiteral("Буфер обмена..."), QStringLiteral("Shift+F3"));
    Make("ActionClearClipboard", QStringLiteral("Очистить буфер обмена"), QStringLiteral("Ctrl+Del"));
    On("ActionAdd", [this] { AddProperty(); });
    On("ActionEdit", [this] { EditProperty(); });
    On("ActionDelete", [this] { DeleteProperties(); });
    On("ActionCopy", [this] { CopyProperties(); });
    On("ActionPaste", [this] { PasteClipboard(); });
    On("ActionClipboard", [this] {
        if (OnShowClipboard) OnShowClipboard();
        // The callback may have changed the clipboard, so the states are worked out again after it
        // returns.
        UpdateActionStates();
    });
    On("ActionClearClipboard", [this] { ClearClipboard(); });
}

void TPropertyModuleLogic::PasteClipboard() {
    // Applies the rule that governs the menu command to direct calls as well: when pasting is
    // disabled, nothing happens.
    if (!Action(QStringLiteral("ActionPaste"))->isEnabled()) return;
    std::vector<int> rows;
    for (int row = 0; row < clipboard_.rowCount(); ++row) rows.push_back(row);
    PasteRows(rows);
}

void TPropertyModuleLogic::RemoveFromClipboard(const std::vector<int>& rows) {
    // Collects the rows to keep instead of erasing one by one, so the given numbers all refer to
    // the old order. Removing rows 0 and 2 from A, B, C, D leaves B, D. Numbers outside the list
    // have no effect.
    std::vector<TPropValue*> held;
    for (int row = 0; row < clipboard_.rowCount(); ++row)
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) held.push_back(clipboard_.ValueAt(row));
    clipboard_.SetValues(std::move(held));
    UpdateActionStates();
}

void TPropertyModuleLogic::ClearClipboard() {
    clipboard_.SetValues({});
    UpdateActionStates();
}

// Adds to what is already held, skipping nulls and pointers already present: A, B plus B, C gives
// A, B, C. The clipboard holds pointers, not copies, so a paste reads the values as they are at
// that moment.
void TPropertyModuleLogic::CopyToClipboard(const std::vector<TPropValue*>& values, bool byName) {
    std::vector<TPropValue*> held = clipboard_.Values();
    for (TPropValue* value : values)
        if (value && std::find(held.begin(), held.end(), value) == held.end()) held.push_back(value);
    // Sorts the old and new entries together. Equal names keep their order, and values without a
    // definition have an empty name and come first.
    if (byName)
        std::stable_sort(held.begin(), held.end(), [](TPropValue* a, TPropValue* b) {
            return definitionNameOf(a).compare(definitionNameOf(b), Qt::CaseInsensitive) < 0;
        });
    clipboard_.SetValues(std::move(held));
    UpdateActionStates();
}

void TPropertyModuleLogic::ReplaceInClipboard(TPropValue* before, TPropValue* after) {
    // A null result means there is no replacement, so the held value stays. The number of rows
    // does not change here.
    if (!after || after == before) return;
    std::vector<TPropValue*> held = clipboard_.Values();
    std::replace(held.begin(), held.end(), before, after);
    clipboard_.SetValues(std::move(held));
}

void TPropertyModuleLogic::PasteInto(TPropHavingObject* holder, const std::vector<int>& rows, const QString& caption) {
    std::vector<TPropValue*> sources;
    for (int row : rows)
        if (TPropValue* value = clipboard_.ValueAt(row)) sources.push_back(value);
    // All values are pasted in one edit under the given caption. The lambda captures locals by
    // reference, so it relies on RunEdit running it before returning.
    space_.RunEdit(caption, [&] {
        for (TPropValue* source : sources) {
            TPropValueRec record;
            // The content travels through a record, while the definition and context come from the
            // source itself, so the holder gets its own value and not the clipboard's pointer.
            source->SaveToRecord(record);
            holder->EnsurePropValue(source->propDef(), source->context(), record);
        }
    });
}

// ---- TRegistrationListLogic ----

TRegistrationListLogic::TRegistrationListLogic(TCatalogSpace& space, const QString& section, QObject* parent)
    : QObject(parent), space_(space) {
    add_ = MakeModuleAction(this, "ActionAdd", QStringLiteral("Добавить..."), section, QStringLiteral("Ins"));
    delete_ = MakeModuleAction(this, "ActionDelete", QStringLiteral("Удалить"), section, QStringLiteral("Del"));
    exit_ = MakeModuleAction(this, "ActionExit", QStringLiteral("Выход"), section, QStringLiteral("Esc"));
    connect(add_, &QAction::triggered, this, [this] { Add(); });
    connect(delete_, &QAction::triggered, this, [this] { Delete(); });
    connect(exit_, &QAction::triggered, this, [this] {
        if (OnClose) OnClose();
    });
}

void TRegistrationListLogic::Refresh() {
    entries_ = ReadEntries();
    // Keeps the current row in range after entries disappear: with row 4 current and 4 entries
    // left, it becomes 3. An empty list gives -1. The cast to int comes before the subtraction
    // because an unsigned 0 - 1 would wrap.
    if (current_ >= int(entries_.size())) current_ = int(entries_.size()) - 1;
    // A list that had no current row and now has entries starts at the first one.
    if (current_ < 0 && !entries_.empty()) current_ = 0;
    UpdateActionStates();
}

void TRegistrationListLogic::SetCurrent(int row) {
    // A row outside the list means no current row, stored as -1.
    current_ = row >= 0 && row < int(entries_.size()) ? row : -1;
    UpdateActionStates();
}

void TRegistrationListLogic::FocusRow(int row) {
    SetCurrent(row);
    // Passes on the checked current_ and not the argument, so the view receives -1 for a row that
    // does not exist.
    if (OnFocusRow) OnFocusRow(current_);
}

}  // namespace materials
