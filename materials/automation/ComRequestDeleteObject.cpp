#include "materials/automation/ComRequestDeleteObject.h"

#include "materials/automation/RequestEvaluator.h"
#include "materials/catalog/CatalogSpace.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelServices.h"
#include "materials/model/services/UndoManager.h"
#include "materials/model/space/ObjectSpace.h"

#include <memory>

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

// Hears whether one object was deleted; deleted objects may be freed, so the answer never reads the object again.
class TDeletedFlag {
public:
    TDeletedFlag(om::System& system, TObjectSpace* space, om::Object* object) : object_(object) {
        catalog_ = FindCatalogSpace(system);
        if (!catalog_) {
            own_ = std::make_unique<TCatalogSpace>(system, space && space->Evaluator() ? &space->Evaluator()->model() : nullptr);
            catalog_ = own_.get();
        }
        id_ = catalog_->AddDeletionListener([this](om::Object* gone) {
            if (gone == object_) deleted_ = true;
        });
    }
    ~TDeletedFlag() { catalog_->RemoveDeletionListener(id_); }
    TDeletedFlag(const TDeletedFlag&) = delete;
    TDeletedFlag& operator=(const TDeletedFlag&) = delete;
    bool Deleted() const { return deleted_; }

private:
    om::Object* object_;
    TCatalogSpace* catalog_ = nullptr;
    std::unique_ptr<TCatalogSpace> own_;
    int id_ = 0;
    bool deleted_ = false;
};

// Deletes the object as its kind asks; true when the routine reports the deletion.
bool deleteByKind(om::Object* object, TObjectSpace* space) {
    ModelServices& services = Services();
    if (ModelCast<TAbsTreeNode>(object)) {
        return services.deleteTreeObjectWithCheck && services.deleteTreeObjectWithCheck(*object, false);
    }
    if (ModelCast<TAbsTreeLeaf>(object)) {
        return services.deleteObjectWithCheck &&
               services.deleteObjectWithCheck(*object, nullptr, true, QString(), false, 0);
    }
    object->deleteObject();
    TUndoManager* undo = space ? space->UndoManager() : nullptr;
    if (undo) undo->UpdateDatabase();
    else if (space) space->UpdateDatabase();
    return true;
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
    TDeletedFlag flag(object->objectSystem(), e.ObjectSpace(), object);
    bool reported = false;
    try {
        reported = deleteByKind(object, e.ObjectSpace());
    } catch (const std::exception&) {
        // A deletion or a save that failed is no success, whatever it left in memory.
        p.AddError(106, kCannotDelete);
        return;
    }
    // A window that refused or was cancelled leaves the object in place: that is no success for the client.
    if (!reported && !flag.Deleted()) p.AddError(106, kCannotDelete);
}

}  // namespace materials
