#include "materials/automation/windows/ComRequestDeleteObject.h"

#include "materials/admin/CanDeleteGroup.h"
#include "materials/admin/CanDeleteObject.h"
#include "materials/admin/ObjectDetails.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"

namespace materials {

namespace {

const QString kCannotDelete = QStringLiteral("Невозможно удалить объект.");

bool holdsAnything(om::Object* node, QStringView member) {
    const om::MemberInfo* link = node->classInfo().member(member);
    if (!link || !link->isMulti()) return false;
    for (om::Object* part : node->list(member))
        if (part && !part->isDeleted()) return true;
    return false;
}

// Deletes the object as its kind asks (what the routines answer is not trusted: the object tells).
void deleteByKind(om::Object* object, TComRequestEvaluator& e) {
    if (ModelCast<TAbsTreeNode>(object)) {
        DeleteTreeObjectWithCheck(object, false);
        return;
    }
    if (ModelCast<TAbsTreeLeaf>(object)) {
        DeleteObjectWithCheck(object, nullptr, true, QString(), false, 0);
        return;
    }
    // A category leaves no holder without categories behind it.
    if (auto* category = ModelCast<TAdmCategory>(object)) DeleteAdmCategory(category);
    else object->deleteObject();
    SaveRequestChanges(e);
}

}  // namespace

bool MayDeleteOnRequest(om::Object* object) {
    if (!object || object->isDeleted()) return false;
    // A root document group holds a whole document tree.
    if (auto* group = ModelCast<TGostGroup>(object)) return group->partOf() != nullptr;
    if (object->isA(u"ClassificationNode")) return !holdsAnything(object, u"partsG") && !holdsAnything(object, u"partsM");
    return true;
}

void RequestObjectDelete(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(nullptr, QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    if (!p.ValidateAll()) return;
    om::Object* object = p.ObjectOf(1);
    if (!object) return;
    if (!MayDeleteOnRequest(object)) {
        p.AddError(106, kCannotDelete);
        return;
    }
    // The object may be freed by its deletion: the watch answers without reading it again.
    const TDeletionWatch watch(object->objectSystem());
    const TDatabaseErrorWatch database;
    try {
        deleteByKind(object, e);
    } catch (const std::exception& error) {
        // A deletion or a save that failed is no success; the write that failed took its changes back from memory.
        // A failure of the catalog says what happened after the refusal (an object another program deleted, a lost
        // connection: as every request says them).
        if (!p.AddCatalogError(error, database, 106, kCannotDelete)) p.AddError(106, kCannotDelete);
        return;
    }
    // Whatever the routine answered: a window that refused or was cancelled (also inside a group's deletion) leaves
    // the object in place, and that is no success for the client.
    if (!watch.Gone(object)) p.AddError(106, kCannotDelete);
}

}  // namespace materials
