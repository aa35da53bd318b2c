/*
 * Holds the state and commands of the pair-properties window and of the property group list,
 * without touching widgets. Two tree nodes and a property group (application) together name a
 * pair, an assembly looked up when needed and not stored. A change of any of the three leads to
 * Rebuild, which collects, filters and sorts the pair's values for the grid and then updates the
 * action states. A pair is created just before a value is put into it and dropped again if it
 * stays empty. Catalog changes made here run inside RunEdit. The groups registered by the second
 * class are the applications the first one offers.
 */
#include "materials/modules/material/PairPropertiesLogic.h"

#include "materials/catalog/wizards/GroupSelect.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/services/UndoManager.h"
#include "materials/modules/core/ModuleTools.h"

#include <QColor>
#include <QIcon>

#include <algorithm>

namespace materials {

namespace {

const QString kPairLogicSection = QStringLiteral("TfrmMainPairProperties");
const QString kSetupLogicSection = QStringLiteral("ExtAppSetup");
// Rebuild hides values with this tag when inherited ones are switched off. Editing and deleting
// accept tag 0 alone, so a value with any other tag is shown but cannot be changed here.
constexpr int kPairInheritedTag = 999;

// Gives null for an object that cannot have properties; EnsurePair and Rebuild test for that and
// then do without a pair.
TPropHavingObject* pairHolderOf(om::Object* object) { return ModelCast<TPropHavingObject>(object); }

}  // namespace

// Limits the group choice of TExtAppSetupLogic to one property domain. It is matched against the
// objectID in the catalog data, so it must stay exactly as stored there.
QString PairPropertiesDomainID() { return QStringLiteral("VBD749880201D5E5399D9F9C7D29DD402"); }

// ---- TPairPropertiesLogic ----

TPairPropertiesLogic::TPairPropertiesLogic(TCatalogSpace& space, QObject* parent)
    : TPropertyModuleLogic(space, kPairLogicSection, parent), values_(this) {
    SetTrees(std::make_unique<TCatalogTreeModel>(space, ModuleMaterialTreeDescription(QStringLiteral("btvMaterial1")), this),
             std::make_unique<TCatalogTreeModel>(space, ModuleMaterialTreeDescription(QStringLiteral("btvMaterial2")), this));
    MakeTreeActions();
    Make("ActionFindPair", QStringLiteral("Найти парный объект"));
    MakePropertyActions();
    Make("ActionSetup", QStringLiteral("Настройка свойств..."));
    MakeModeActions();
    Make("ActionAbility", QStringLiteral("Показать материалы с учетом применяемости"), {}, true)->setChecked(true);
    // Both switches are checked before the handlers below are attached, so setting the start state
    // does not run Rebuild inside the constructor.
    Make("ActionShowInherited", QStringLiteral("Показать унаследованные свойства"), {}, true)->setChecked(true);
    Make("ActionSelect", QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"));

    On("ActionFindPair", [this] { FindPairObject(); });
    On("ActionSetup", [this] { Setup(); });
    On("ActionShowInherited", [this] { Rebuild(); });
    // Closes the window through the callback; no pair is handed back.
    On("ActionSelect", [this] {
        if (OnClose) OnClose();
    });
    FollowAbilitySwitch();
    // A deleted value leaves the grid and the clipboard at once.
    WatchDeletions([this](om::Object* object) {
        // The grid, the clipboard and all_ keep plain pointers, so a deleted value must leave the
        // three of them before they are read again.
        auto* value = ModelCast<TPropValue>(object);
        if (!value) {
            // A start pair waits between SetStartAssembly and FormShow; if it is deleted in that
            // time, FormShow must not open it.
            if (object == startAssembly_) startAssembly_ = nullptr;
            return;
        }
        values_.Forget(value);
        clipboard_.Forget(value);
        std::erase(all_, value);
    });
    ShowSetup = [](bool allowEdit) {
        Q_UNUSED(allowEdit);
    };
}

// The applications are read first, because the start pair is matched against them. The group is
// chosen before the trees are moved, so the nodes found below are already combined with the right
// group.
void TPairPropertiesLogic::FormShow() {
    RebindApplications();
    if (TAssembly* start = startAssembly_) {
        // Cleared before use, so the next showing of the window does not jump back to the same
        // pair.
        startAssembly_ = nullptr;
        const auto at = std::find(apps_.begin(), apps_.end(), start->extApp());
        // If the group of the start pair is not among the registered ones, the current group
        // stays.
        if (at != apps_.end()) SetApplication(int(at - apps_.begin()));
        std::vector<TAssemblyMember*> members;
        for (TAssemblyMember* member : start->members()) members.push_back(member);
        if (members.size() >= 2) {
            LocateOrTell(0, members[0]->refPHO());
            // A pair may join an object with itself. Nodes of two different trees are equal just
            // when both are invalid, meaning that the first search found nothing; the second
            // search is then skipped and the same message does not appear twice.
            if (members[1]->refPHO() != members[0]->refPHO() || nodes_[1] != nodes_[0]) LocateOrTell(1, members[1]->refPHO());
        }
    }
    ShowStartObject();
    // Needed even after SetApplication, which returns without a rebuild when the index is
    // unchanged.
    Rebuild();
}

void TPairPropertiesLogic::SetAttached(bool attached) {
    if (!attached) {
        // Nothing of the model stays: it is read again after the reload.
        Detach();
        values_.SetValues({});
        clipboard_.SetValues({});
        all_.clear();
        apps_.clear();
        app_ = -1;
        selectedRows_.clear();
        focusedRow_ = -1;
        startAssembly_ = nullptr;
        if (OnApplicationsChanged) OnApplicationsChanged();
    }
    for (auto& tree : trees_) tree->SetAttached(attached);
    abilityWatch_->SetAttached(attached);
    if (attached) {
        // The applications come first, since Rebuild collects nothing without one. The detach left
        // no current application, so the first in the list is chosen.
        RebindApplications();
        Rebuild();
    } else {
        UpdateActionStates();
    }
}

void TPairPropertiesLogic::FormClose() {
    startAssembly_ = nullptr;
    // An empty pair is removed before the database is updated, so it is not saved. Inside a
    // running transaction, or with no undo manager, the update is left out.
    DropEmptyPair();
    if (TUndoManager* undo = space_.UndoManager(); undo && !undo->InTransaction()) space_.UpdateDatabase();
}

void TPairPropertiesLogic::LocateOrTell(int side, om::Object* object) {
    // A null object is passed over silently; an object that the tree cannot show brings up a
    // message with the possible reasons.
    if (object && !Locate(side, object)) ShowNotFoundReasons(*object, {nfrAbility, nfrCategories});
}

// ---- applications ----

void TPairPropertiesLogic::RebindApplications() {
    // The choice is kept by object, since its position can move. With groups A and C and C chosen,
    // app_ is 1; once B is registered between them it becomes 2. If C is gone, the first group is
    // taken, or -1 when none is left. The old pointer is compared but not read, so it may belong
    // to a deleted group. Callers must run Rebuild afterwards.
    TExtApp* kept = CurrentApplication();
    apps_.clear();
    // Takes the groups with options 1, the value that TExtAppSetupLogic::Register sets.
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
    // An index outside the list becomes -1, no application, and the rebuild then empties the grid.
    app_ = index >= 0 && index < int(apps_.size()) ? index : -1;
    Rebuild();
}

TExtApp* TPairPropertiesLogic::CurrentApplication() const {
    return app_ >= 0 && app_ < int(apps_.size()) ? apps_[size_t(app_)] : nullptr;
}

// ---- what the window reports ----

void TPairPropertiesLogic::SetNode(int side, const QModelIndex& node) {
    if (nodes_[side] == node) return;
    // Must run before the base stores the new node: the pair is found from the current nodes, so
    // afterwards the empty pair of the old node could not be found.
    DropEmptyPair();
    TPropertyModuleLogic::SetNode(side, node);
}

void TPairPropertiesLogic::SetSelectedRows(const std::vector<int>& rows) {
    selectedRows_ = rows;
    UpdateActionStates();
}

void TPairPropertiesLogic::SetFocusedRow(int row) {
    focusedRow_ = row;
    UpdateActionStates();
}

// ---- the pair ----

TAssembly* TPairPropertiesLogic::CurrentPair() const {
    // The last argument, false, means look up without creating, so this can be called from
    // UpdateActionStates while the user is merely browsing.
    TExtApp* app = CurrentApplication();
    if (!app) return nullptr;
    return FindOrCreateExtAppAssembly(app, pairHolderOf(Element(1)), pairHolderOf(Element(0)), false);
}

TAssembly* TPairPropertiesLogic::EnsurePair() {
    TExtApp* app = CurrentApplication();
    TPropHavingObject* left = pairHolderOf(Element(0));
    TPropHavingObject* right = pairHolderOf(Element(1));
    if (!app || !left || !right) return nullptr;
    // An existing pair is returned as it is, so no second one is created and no edit is started.
    // Callers must stop on null, which they get when the group or either material is missing.
    if (TAssembly* pair = CurrentPair()) return pair;
    TAssembly* made = nullptr;
    space_.RunEdit(Tr(QStringLiteral("Добавление пары"), kPairLogicSection),
                   [&] { made = FindOrCreateExtAppAssembly(app, left, right, true); });
    return made;
}

void TPairPropertiesLogic::DropEmptyPair() {
    if (!editMode_) return;  // browsing never writes to the catalog
    TAssembly* pair = CurrentPair();
    // A pair that still has a value of its own is kept.
    if (!pair || pair->isDeleted() || pair->propValue().Count() > 0) return;
    // Inside a transaction of somebody else the deletion waits; a later call, such as the next
    // update of the action states, can do it.
    if (TUndoManager* undo = space_.UndoManager(); undo && undo->InTransaction()) return;
    space_.RunEdit(Tr(QStringLiteral("Удаление пары"), kPairLogicSection), [pair] { pair->deleteObject(); });
}

bool TPairPropertiesLogic::ShowInherited() const { return Action(QStringLiteral("ActionShowInherited"))->isChecked(); }

void TPairPropertiesLogic::Rebuild() {
    all_.clear();
    TExtApp* app = CurrentApplication();
    TPropHavingObject* left = pairHolderOf(Element(0));
    TPropHavingObject* right = pairHolderOf(Element(1));
    // If the group or either object is missing, all_ stays empty and so does the grid.
    if (app && left && right) CollectPairPropValues(app, right, left, all_);
    std::vector<TPropValue*> shown;
    for (TPropValue* value : all_)
        if (value->tag != kPairInheritedTag || ShowInherited()) shown.push_back(value);
    // Sorts by property name without regard to case. Values of equal names keep the order in which
    // they were collected, because the sort is stable; a value without a definition has an empty
    // name and comes first.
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
    // A row outside the grid means no focus: with 3 rows, both 3 and -1 become -1. Call this after
    // Rebuild, which resets the focus and may change the row numbers.
    focusedRow_ = row >= 0 && row < values_.rowCount() ? row : -1;
    selectedRows_.clear();
    if (focusedRow_ >= 0) selectedRows_.push_back(focusedRow_);
    UpdateActionStates();
    if (OnFocusRow) OnFocusRow(focusedRow_);
}

// ---- commands ----

void TPairPropertiesLogic::AddProperty() {
    if (!HasValueDialog(space_) || !Action(QStringLiteral("ActionAdd"))->isEnabled()) return;
    // The dialog needs the pair as owner of the new value, so the pair is made before it opens. If
    // the user cancels, Rebuild ends in UpdateActionStates, which drops the still empty pair in
    // edit mode.
    TAssembly* pair = EnsurePair();
    if (!pair) return;
    TPropValue* made = ExecuteValueDialog(space_, 0, nullptr, pair, 15, nullptr, -1);
    Rebuild();
    if (made) FocusRow(values_.RowOf(made));
}

void TPairPropertiesLogic::EditProperty() {
    if (!HasValueDialog(space_) || !Action(QStringLiteral("ActionEdit"))->isEnabled()) return;
    // The first selected row is edited; the focused row counts when nothing is selected.
    TPropValue* value = values_.ValueAt(selectedRows_.empty() ? focusedRow_ : selectedRows_.front());
    if (!value || value->tag != 0) return;
    TPropValue* edited = ExecuteValueDialog(space_, 1, value, CurrentPair(), 15, nullptr, -1);
    // The dialog can return another object than the one it was given, so the clipboard entry is
    // moved over to it. On null the old value keeps the focus.
    ReplaceInClipboard(value, edited);
    Rebuild();
    FocusRow(values_.RowOf(edited ? edited : value));
}

void TPairPropertiesLogic::DeleteProperties() {
    if (!Action(QStringLiteral("ActionDelete"))->isEnabled()) return;
    // The values are gathered before the first deletion, because each deletion takes its value out
    // of the grid through WatchDeletions and shifts the rows below it.
    std::vector<TPropValue*> chosen;
    for (int row : selectedRows_.empty() ? std::vector<int>{focusedRow_} : selectedRows_)
        if (TPropValue* value = values_.ValueAt(row)) chosen.push_back(value);
    if (chosen.empty()) return;
    const QString question = chosen.size() == 1 ? Tr(QStringLiteral("Удалить значение свойства?"), kPairLogicSection)
                                                : Tr(QStringLiteral("Удалить значения выбранных свойств?"), kPairLogicSection);
    if (!AskYesNo(question)) return;
    TAssembly* pair = CurrentPair();
    space_.RunEdit(Tr(QStringLiteral("Удаление свойств"), kPairLogicSection), [&] {
        for (TPropValue* value : chosen)
            if (value->tag == 0 && !value->isDeleted()) value->deleteObject();  // inherited values stay
        // When the last value goes, the pair goes in the same edit and is not left behind empty.
        if (pair && !pair->isDeleted() && pair->propValue().Count() == 0) pair->deleteObject();
    });
    Rebuild();
    FocusRow(values_.rowCount() > 0 ? 0 : -1);
}

void TPairPropertiesLogic::CopyProperties() {
    if (!Action(QStringLiteral("ActionCopy"))->isEnabled()) return;
    std::vector<TPropValue*> chosen;
    for (int row : selectedRows_) chosen.push_back(values_.ValueAt(row));
    CopyToClipboard(chosen, true);
}

void TPairPropertiesLogic::PasteRows(const std::vector<int>& rows) {
    if (!editMode_ || rows.empty()) return;
    // The pair must exist before values can be pasted into it. If nothing ends up in it, the
    // rebuild below drops it again.
    TAssembly* pair = EnsurePair();
    if (!pair) return;
    PasteInto(pair, rows, Tr(QStringLiteral("Вставка свойств"), kPairLogicSection));
    Rebuild();
}

bool TPairPropertiesLogic::CanPasteClipboard() const {
    return editMode_ && Element(0) && Element(1) && CurrentApplication();
}

void TPairPropertiesLogic::Setup() {
    if (ShowSetup) ShowSetup(editMode_);
    // The dialog may have added or deleted groups, so the list of pointers is read again before
    // Rebuild uses the current one.
    RebindApplications();
    Rebuild();
}

void TPairPropertiesLogic::FindPairObject() {
    if (activeTree_ < 0) return;
    om::Object* element = Element(activeTree_);
    if (!element) return;
    // Turns side 0 into 1 and 1 into 0. The other tree is then moved to the same object, so both
    // sides stand on it, and becomes the active one.
    const int other = 1 - activeTree_;
    if (IsKindOf(element, u"MaterialGroup") && OnCollapse) OnCollapse(other);
    LocateOrTell(other, element);
    Rebuild();
    if (OnFocusTree) OnFocusTree(other);
    SetActiveTree(other);
}

void TPairPropertiesLogic::UpdateActionStates() {
    // Done first, so that the states below are worked out after an emptied pair has gone.
    DropEmptyPair();
    om::Object* active = activeTree_ >= 0 ? Element(activeTree_) : nullptr;
    const bool both = Element(0) && Element(1) && CurrentApplication();
    // A selection wins over the focused row, which stands in when nothing is selected.
    const std::vector<int> rows = selectedRows_.empty() && focusedRow_ >= 0 ? std::vector<int>{focusedRow_} : selectedRows_;
    TPropValue* first = rows.empty() ? nullptr : values_.ValueAt(rows.front());
    // Looks at the first row alone. A mixed selection that starts with an own value can therefore
    // be deleted, and DeleteProperties skips the inherited values in it.
    const bool own = editMode_ && first && first->tag == 0;
    const bool hasEditor = HasValueDialog(space_);
    // The second argument is visibility: commands that change values are hidden outside edit mode,
    // not just disabled.
    const auto set = [this](const char* name, bool visible, bool enabled) { SetActionState(name, visible, enabled); };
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
    // Comes last, so the window reads finished states.
    if (OnStateChanged) OnStateChanged();
}

// ---- TExtAppSetupLogic ----

TExtAppSetupLogic::TExtAppSetupLogic(TCatalogSpace& space, bool allowEdit, QObject* parent)
    : TRegistrationListLogic(space, kSetupLogicSection, parent), allowEdit_(allowEdit) {
    // Kept as a replaceable function, so the group choice can be swapped without changing Add. The
    // dialog offers property groups of the pair domain and starts at the given focus.
    ChooseGroup = [this](om::Object* focus) {
        return SelectGroup(space_, focus, Tr(QStringLiteral("Выбор группы"), kSetupLogicSection), 708, nullptr,
                           QStringLiteral("propDefDomain.objectID='%1'").arg(PairPropertiesDomainID()),
                           QStringLiteral("PropDefGroup"));
    };
    Refresh();
}

std::vector<TExtApp*> TExtAppSetupLogic::ReadEntries() const {
    std::vector<TExtApp*> entries;
    for (om::Object* object :
         space_.EvaluateList(QStringLiteral("ExtApp.allInstances->select(options=1)->orderby(displayValue)"), nullptr))
        if (auto* app = ModelCast<TExtApp>(object)) entries.push_back(app);
    return entries;
}

QStringList TExtAppSetupLogic::EntryTexts() const {
    // Follows the order of entries_, so a row of the list is also an index into entries_.
    QStringList texts;
    for (TExtApp* app : entries_) texts << TextOf(app, u"displayValue");
    return texts;
}

int TExtAppSetupLogic::Register(TPropDefGroup* group) {
    if (!group) return -1;
    const QString id = group->objectID();
    // A group already registered is not added twice; its present row is returned and Add moves the
    // focus there.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->objectID() == id) return int(i);
    space_.RunEdit(Tr(QStringLiteral("Добавление группы свойств"), kSetupLogicSection), [&] {
        auto* app = space_.System().create<TExtApp>();
        // The entry takes over the group's objectID, and it is by this id that a repeated
        // registration is recognized.
        app->setObjectID(id);
        app->setName(group->name());
        // Without this value ReadEntries would leave the new entry out, and the pair window would
        // not offer it.
        app->setOptions(1);
    });
    Refresh();
    // The list is sorted by its texts, so the new entry need not be last: B added to A and D lands
    // in row 1, not 2. The result is -1 if the entry is not in the list.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->objectID() == id) return int(i);
    return -1;
}

void TExtAppSetupLogic::Add() {
    if (!allowEdit_ || !ChooseGroup) return;
    // The choice opens at the group of the current entry. If it is cancelled, Register gets null
    // and returns -1, and the current row stays.
    om::Object* focus = current_ >= 0 ? LinkOf(entries_[size_t(current_)], u"propDefGroup") : nullptr;
    const int row = Register(ModelCast<TPropDefGroup>(ChooseGroup(focus)));
    if (row >= 0) {
        current_ = row;
        if (OnFocusRow) OnFocusRow(row);
    }
    UpdateActionStates();
}

void TExtAppSetupLogic::Delete() {
    if (!allowEdit_ || current_ < 0) return;
    TExtApp* app = entries_[size_t(current_)];
    const QString question =
        Tr(QStringLiteral("При удалении группы будут удалены значения свойств.\nУдалить группу \"%1\"?"), kSetupLogicSection)
            .arg(TextOf(app, u"displayValue"));
    if (!AskYesNo(question)) return;
    space_.RunEdit(Tr(QStringLiteral("Удаление группы свойств"), kSetupLogicSection), [app] { app->deleteObject(); });
    Refresh();
    // Sent after the entries are read again, because the dialog refills its list in this callback
    // and would otherwise still show the deleted group.
    if (OnFocusRow) OnFocusRow(current_);
}

void TExtAppSetupLogic::UpdateActionStates() {
    add_->setEnabled(allowEdit_);
    // Delete works on entries_[current_], so it needs a current row; adding is possible in an
    // empty list too.
    delete_->setEnabled(allowEdit_ && current_ >= 0);
}

}  // namespace materials
