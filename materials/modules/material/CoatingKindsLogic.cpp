// The coating kinds (TfrmCoatingManager, "Виды покрытий") and the coating lists (TfrmCoatingExtAppSetup,
// "Добавление/Удаление свойств"): the catalog's coating vocabulary, apart from the module's assignments.
#include "materials/modules/material/CoatingLogic.h"

#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/core/ModuleTools.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"

#include <algorithm>

namespace materials {

namespace {

// Drives two editors of the coating vocabulary through named actions and callbacks that a window
// fills in. In the first, the tree node passed to SetNode decides which actions are enabled; the
// handlers act on the object under it, and Start, Accept and Cancel bracket the changes in an undo
// operation. In the second, the entries are registrations read from the space, and a chosen
// definition is registered only if no entry already has its ID or name.
const QString kCoatingManagerSection = QStringLiteral("TfrmCoatingManager");
const QString kCoatingListsSection = QStringLiteral("TfrmCoatingExtAppSetup");

}  // namespace

// ---- TCoatingManagerLogic ----

TCoatingManagerLogic::TCoatingManagerLogic(TCatalogSpace& space, bool editable, QObject* parent)
    : QObject(parent), space_(space), editable_(editable),
      tree_(std::make_unique<TCatalogTreeModel>(space, CoatingTreeDescription(false), this)) {
    Make("ActionDelete", QStringLiteral("Удалить"), QStringLiteral("Del"));
    Make("ActionEdit", QStringLiteral("Изменить..."), QStringLiteral("F4"));
    Make("ActionNewGroup", QStringLiteral("Новая группа..."), QStringLiteral("Ctrl+Ins"));
    Make("ActionNewKind", QStringLiteral("Новый вид..."), QStringLiteral("Ins"));
    Make("ActionPaste", QStringLiteral("Вставить"), QStringLiteral("Ctrl+V"));
    Make("ActionCut", QStringLiteral("Вырезать"), QStringLiteral("Ctrl+X"));
    Make("ActionInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make("ActionAssigned", QStringLiteral("Объекты с указанным покрытием..."));
    Make("ActionCollapse", QStringLiteral("Свернуть дерево"), QStringLiteral("F5"));
    // `this` is the connection's context object, so the handlers are disconnected when the logic
    // is destroyed.
    auto on = [this](const char* name, auto handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    // A group can be made with nothing selected; a kind, below, needs a selected node.
    on("ActionNewGroup", [this] {
        if (!editable_) return;
        NewGroupInTree(space_, *this, QStringLiteral("CoatingGroup"), false, nullptr);
        UpdateActionStates();
    });
    on("ActionNewKind", [this] {
        if (!editable_ || !Selected() || !RunWizard) return;
        NewLeafInTree(space_, *this, [this](TCatalogSpace&, int mode, om::Object* object, bool, om::Object* group) {
            return RunWizard(mode, object, group);
        }, false);
        UpdateActionStates();
    });
    // The object is located again after the edit, so the selection follows it if its place in the
    // tree has changed.
    on("ActionEdit", [this] {
        om::Object* object = Selected();
        if (!editable_ || !object) return;
        EditObjectByClass(object);
        ShowObject(object);
    });
    on("ActionDelete", [this] {
        om::Object* object = Selected();
        if (!editable_ || !object) return;
        // A coating takes its assignments with it, so it has its own path. Other objects go
        // through the space's deletion service, or, where there is none, through a plain
        // confirmation by name.
        if (auto* coating = ModelCast<TCoating>(object)) {
            if (!coating->isDeleted()) DeleteCoatingAsked(coating);
        } else if (IObjectDeletion* deletion = ObjectDeletion(space_)) {
            deletion->DeleteTreeObjectWithCheck(*object, true);
        } else if (ConfirmDelete(TextOf(object, u"name"))) {
            object->deleteObject();
        }
        // Both references could point at what was just removed. With no node, Selected() gives
        // null until SetNode or ShowObject supplies a new one.
        cut_ = nullptr;
        node_ = QPersistentModelIndex();
        UpdateActionStates();
    });
    // Cutting only remembers the object; nothing moves in the tree until the paste.
    on("ActionCut", [this] {
        cut_ = Selected();
        UpdateActionStates();
    });
    on("ActionPaste", [this] {
        auto* target = ModelCast<TAbsTreeElement>(Selected());
        auto* moved = ModelCast<TAbsTreeElement>(cut_);
        if (!target || !moved || !target->CanPaste(moved, 1)) return;
        target->Paste(moved, 1);
        // Forgetting the object makes a cut good for one paste.
        cut_ = nullptr;
        ShowObject(moved);
        UpdateActionStates();
    });
    on("ActionInform", [this] {
        if (om::Object* object = Selected()) InformObjectByClass(object);
    });
    on("ActionAssigned", [this] {
        auto* coating = ModelCast<TCoating>(Selected());
        if (!coating) return;
        const std::vector<om::Object*> objects = AssignedObjects(coating);
        // The last argument of ShowAssigned is false when the list is only shown;
        // DeleteCoatingAsked passes true and takes the result as the user's answer.
        if (objects.empty()) ShowInfoMessage(Tr(QStringLiteral("Нет объектов с указанным покрытием!"), kCoatingManagerSection));
        else if (ShowAssigned) ShowAssigned(coating, objects, false);
    });
    on("ActionCollapse", [this] {
        if (OnCollapse) OnCollapse();
    });
    // A read-only manager hides its six editing actions, and UpdateActionStates keeps the same six
    // disabled.
    for (const char* name : {"ActionDelete", "ActionEdit", "ActionNewGroup", "ActionNewKind", "ActionPaste", "ActionCut"})
        Action(QString::fromLatin1(name))->setVisible(editable_);
    UpdateActionStates();
}

// A session neither accepted nor cancelled is undone here. Accept and Cancel clear undoStarted_,
// so a finished one is not rolled back again.
TCoatingManagerLogic::~TCoatingManagerLogic() {
    if (undoStarted_)
        if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
}

// The name is the key by which the handlers and UpdateActionStates refer to the action, so the
// spelling must match in all these places.
QAction* TCoatingManagerLogic::Make(const char* name, const QString& caption, const QString& shortcut) {
    QAction* action = MakeModuleAction(this, name, caption, kCoatingManagerSection, shortcut);
    actions_.insert(QString::fromLatin1(name), action);
    return action;
}

// The node is kept as a persistent index: it follows its row when others are inserted or removed,
// and becomes invalid when the row itself goes.
void TCoatingManagerLogic::SetNode(const QModelIndex& node) {
    node_ = node;
    UpdateActionStates();
}

// Null stands both for no node and for an object already deleted, so callers need only the one
// check.
om::Object* TCoatingManagerLogic::Selected() const {
    om::Object* object = node_.isValid() ? tree_->ObjectAt(node_) : nullptr;
    return object && !object->isDeleted() ? object : nullptr;
}

// An object the tree cannot locate leaves the current selection as it is.
void TCoatingManagerLogic::ShowObject(om::Object* object) {
    const QModelIndex node = tree_->Locate(object);
    if (!node.isValid()) return;
    node_ = node;
    if (OnSelectNode) OnSelectNode(node);
    UpdateActionStates();
}

// A second call does nothing. Without an undo manager undoStarted_ stays false, and Accept and
// Cancel then have no session to end.
void TCoatingManagerLogic::Start() {
    if (!editable_ || undoStarted_) return;
    if (TUndoManager* undo = space_.UndoManager()) {
        undo->Start(Tr(QStringLiteral("Виды покрытий"), kCoatingManagerSection));
        undoStarted_ = true;
    }
}

// The search is given the current node. A hit is shown in the view and also stored through
// SetNode, so the logic follows it even when no view listens.
bool TCoatingManagerLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    const bool found = FastFindInTree(
        space_, kCoatingTreeKind, *tree_, node_,
        [this](const QModelIndex& node) {
            if (OnSelectNode) OnSelectNode(node);
            SetNode(node);
        },
        controller, button, 0);
    UpdateActionStates();
    return found;
}

void TCoatingManagerLogic::Accept() {
    if (undoStarted_)
        if (TUndoManager* undo = space_.UndoManager()) undo->Commit();
    undoStarted_ = false;
}

// True means the window may close. False means the user kept the changes: the session stays open
// and the cut object is still remembered.
bool TCoatingManagerLogic::Cancel() {
    if (!undoStarted_) return true;
    TUndoManager* undo = space_.UndoManager();
    if (undo && !undo->ConfirmCancel(0)) return false;
    // Let go before the rollback, which can undo the creation of the object this points to.
    cut_ = nullptr;
    if (undo) undo->RollBack();
    undoStarted_ = false;
    return true;
}

void TCoatingManagerLogic::UpdateActionStates() {
    om::Object* selected = Selected();
    auto* coating = ModelCast<TCoating>(selected);
    // A group can be deleted only when it has no parts: one holding a single kind leaves the
    // delete action disabled.
    const bool emptyGroup = selected && !coating && space_.ListOf(selected, u"parts").empty();
    // The order of the calls matters: the state of ActionCut is read from ActionEdit, which must
    // be set first.
    auto set = [this](const char* name, bool enabled) { Action(QString::fromLatin1(name))->setEnabled(enabled); };
    set("ActionDelete", editable_ && (coating || emptyGroup));
    set("ActionEdit", editable_ && selected && HasObjectWindow(selected, true));
    set("ActionNewGroup", editable_);
    set("ActionNewKind", editable_ && selected && RunWizard);
    set("ActionCut", editable_ && selected && Action(QStringLiteral("ActionEdit"))->isEnabled());
    auto* target = ModelCast<TAbsTreeElement>(selected);
    auto* moved = ModelCast<TAbsTreeElement>(cut_);
    set("ActionPaste", editable_ && target && moved && !moved->isDeleted() && target->CanPaste(moved, 1));
    set("ActionInform", selected);
    set("ActionAssigned", coating);
}

// Goes from the coating to its coating assemblies and collects the other objects in them, each
// once. For example, assemblies {C, B} and {C, A, B} of coating C give A and B, sorted by display
// text without regard to case.
std::vector<om::Object*> TCoatingManagerLogic::AssignedObjects(TCoating* coating) {
    std::vector<om::Object*> objects;
    if (!coating) return objects;
    for (TAssemblyMember* member : coating->assemblyMember()) {
        TAssembly* assembly = member->assembly();
        if (!assembly || assembly->isDeleted() || !assembly->isCoating()) continue;
        for (TAssemblyMember* other : assembly->members())
            if (om::Object* object = other->refPHO(); object && object != coating &&
                                                      std::find(objects.begin(), objects.end(), object) == objects.end())
                objects.push_back(object);
    }
    std::stable_sort(objects.begin(), objects.end(), [](om::Object* a, om::Object* b) {
        return TextOf(a, u"displayValue").compare(TextOf(b, u"displayValue"), Qt::CaseInsensitive) < 0;
    });
    return objects;
}

void TCoatingManagerLogic::DeleteCoating(TCatalogSpace& space, TCoating* coating) {
    const TCursorScope cursor;
    // Gathered before the coating is deleted, while its memberships can still be walked; each
    // assembly is listed once even if the coating is in it twice.
    std::vector<TAssembly*> assemblies;
    for (TAssemblyMember* member : coating->assemblyMember())
        if (TAssembly* assembly = member->assembly();
            assembly && std::find(assemblies.begin(), assemblies.end(), assembly) == assemblies.end())
            assemblies.push_back(assembly);
    space.RunEdit(Tr(QStringLiteral("Удаление вида покрытия"), kCoatingManagerSection), [&] {
        coating->deleteObject();
        // Deleting the coating may already have taken an assembly with it, hence the check.
        for (TAssembly* assembly : assemblies)
            if (!assembly->isDeleted()) assembly->deleteObject();
    });
}

// An unused coating needs a plain confirmation. One in use needs ShowAssigned to approve; without
// that callback the answer is no and nothing is deleted.
bool TCoatingManagerLogic::DeleteCoatingAsked(TCoating* coating) {
    const std::vector<om::Object*> objects = AssignedObjects(coating);
    const bool confirmed = objects.empty() ? ConfirmDelete(coating->name()) : ShowAssigned && ShowAssigned(coating, objects, true);
    if (!confirmed) return false;
    DeleteCoating(space_, coating);
    return true;
}

// ---- TCoatingListsLogic ----

TCoatingListsLogic::TCoatingListsLogic(TCatalogSpace& space, QObject* parent)
    : TRegistrationListLogic(space, kCoatingListsSection, parent) {
    // Virtual calls reach this class's overrides only once the base is constructed, so the first
    // reading is done here.
    Refresh();
}

// The texts keep the order of entries_, so a row number serves for both.
QStringList TCoatingListsLogic::EntryTexts() const {
    QStringList texts;
    for (TExtApp* app : entries_) texts << app->name();
    return texts;
}

std::vector<TExtApp*> TCoatingListsLogic::ReadEntries() const { return CoatingListRegistrations(space_); }

// A null definition means nothing was chosen, and only the action states are refreshed.
void TCoatingListsLogic::Register(TPropDef* definition) {
    if (!definition) {
        UpdateActionStates();
        return;
    }
    // Runs from the last row up and stops at the first match. The same ID just focuses the row;
    // the same name under another ID, such as "Lacquer" against "lacquer", also tells the user why
    // nothing was added.
    for (int row = int(entries_.size()) - 1; row >= 0; --row) {
        TExtApp* app = entries_[size_t(row)];
        if (app->objectID() == definition->objectID()) {
            FocusRow(row);
            return;
        }
        if (app->name().compare(definition->name(), Qt::CaseInsensitive) == 0) {
            FocusRow(row);
            ShowInfoMessage(Tr(QStringLiteral("Свойство с именем \"%1\" уже присутствует в списке!"), kCoatingListsSection)
                                .arg(definition->name()));
            return;
        }
    }
    TExtApp* made = RegisterCoatingList(space_, definition);
    Refresh();
    // Refresh has reread the list, so the new entry's row is looked up afresh; -1 means it is not
    // listed.
    const auto it = std::find(entries_.begin(), entries_.end(), made);
    FocusRow(it == entries_.end() ? -1 : int(it - entries_.begin()));
}

void TCoatingListsLogic::Add() {
    // The chooser opens on the current entry's definition, or on the default coating list when no
    // row is current or its definition is not found.
    om::Object* preselected = nullptr;
    if (current_ >= 0)
        preselected = FindObjectByKey(space_.System(), QStringLiteral("PropDef"), entries_[size_t(current_)]->objectID());
    if (!preselected) preselected = FindObjectByObjectID(space_.System(), QStringLiteral("PropDef"), QString::fromUtf16(kDefaultCoatingListID));
    om::Object* chosen = ChooseDefinition ? ChooseDefinition(preselected) : nullptr;
    Register(ModelCast<TPropDef>(chosen));
}

void TCoatingListsLogic::Delete() {
    // The indexing below relies on this: the action is enabled only while current_ is a row of
    // entries_.
    if (!delete_->isEnabled()) return;
    TExtApp* app = entries_[size_t(current_)];
    if (!AskYesNo(Tr(QStringLiteral("Удалить \"%1\" из списка?"), kCoatingListsSection).arg(app->name()))) return;
    space_.RunEdit(Tr(QStringLiteral("Удаление из списка"), kCoatingListsSection), [app] { app->deleteObject(); });
    Refresh();
    if (OnFocusRow) OnFocusRow(current_);
}

void TCoatingListsLogic::UpdateActionStates() {
    add_->setEnabled(true);
    // The range is tested before the entry is read: with three entries, rows 0 to 2 go on to the
    // ID check, while -1 and 3 stop short of it.
    delete_->setEnabled(current_ >= 0 && current_ < int(entries_.size()) &&
                        !IsUndeletableObjectID(entries_[size_t(current_)]->objectID()));
}

}  // namespace materials
