/*
 * Plans and carries out the deletion of an object together with the objects that hang on it.
 * SetObject chooses the object, Build reads its links into groups while they still exist, and
 * DeleteWithDetails deletes the groups in order and the object last. Build also records the
 * neighbours whose ability may need another look, since they could not be found from the object
 * afterwards. A TDeletionWatch listens to the object system during the run, because deleting one
 * object may take others of the plan with it. The plan is dropped at the end, whether the run
 * succeeded or threw.
 */
#include "materials/admin/ObjectDetails.h"

#include "materials/admin/ApplyAbility.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"

#include "platform/objectmodel/System.h"

#include <unordered_set>

namespace materials {

namespace {

// Joins the live instances of the pairs, pair after pair; an instance reached through two pairs
// would appear twice.
std::vector<om::Object*> pairInstances(const std::vector<om::Object*>& pairs) {
    std::vector<om::Object*> instances;
    for (om::Object* pair : pairs)
        for (om::Object* instance : ObjectsOf(pair, u"sortamentEx")) instances.push_back(instance);
    return instances;
}

// Puts a yes/no question to the model and turns a failure into "no". Null, deleted or foreign
// objects also answer false, so false does not prove that the model was asked.
template <class Read> bool modelAnswer(om::Object* object, Read read) {
    auto* root = ModelCast<TBusinessClassesRoot>(object);
    if (!root || root->isDeleted()) return false;
    try {
        return read(root);
    } catch (const om::Error&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TDeletionWatch::TDeletionWatch(om::System& system) : system_(system) { system_.addObserver(this); }
TDeletionWatch::~TDeletionWatch() { system_.removeObserver(this); }
void TDeletionWatch::objectDeleting(om::Object& object) { deleted_.insert(&object); }
// The set is tested first, so a pointer already reported as deleted is not dereferenced by
// isDeleted(). The second test covers objects deleted before the watch began.
bool TDeletionWatch::Gone(om::Object* object) const { return deleted_.count(object) > 0 || object->isDeleted(); }

std::vector<om::Object*> ObjectsOf(om::Object* object, QStringView member) {
    std::vector<om::Object*> objects;
    const om::MemberInfo* info = object ? object->classInfo().member(member) : nullptr;
    // An unknown member or a single-valued one gives an empty list instead of an error, so a
    // misspelled member name shows up merely as a missing group.
    if (!info || !info->isMulti()) return objects;
    for (om::Object* o : object->list(info->index))
        if (o && !o->isDeleted()) objects.push_back(o);
    return objects;
}

// Tries the sources from best to plainest: the linked document's name and title for a proxy, the
// display value, then the "name" member. An object with none of them gives an empty text.
QString DeletionObjectText(om::Object* object) {
    if (!object) return {};
    if (auto* proxy = ModelCast<TGOST_Proxy>(object))
        if (TGOST* gost = proxy->gost()) {
            try {
                return gost->nameAndTitle().trimmed();
            } catch (const om::Error&) {
                return gost->name();
            }
        }
    if (auto* root = ModelCast<TBusinessClassesRoot>(object)) {
        try {
            const QString display = root->displayValue();
            // An empty display value or a model error falls through to the "name" member below, so
            // a broken expression does not stop the caller.
            if (!display.isEmpty()) return display;
        } catch (const om::Error&) {
        }
    }
    const om::MemberInfo* name = object->classInfo().member(u"name");
    return name ? object->get(name->index).toString() : QString();
}

// The object's own manager wins; the catalog space of its object system is asked only when there
// is none.
TUndoManager* DeletionUndoManager(om::Object* object) {
    if (TUndoManager* undo = GetUndoManager(object)) return undo;
    if (TCatalogSpace* space = FindCatalogSpace(object->objectSystem())) return space->UndoManager();
    return nullptr;
}

bool ObjectIsFat(om::Object* object) {
    return modelAnswer(object, [](TBusinessClassesRoot* root) { return root->isFatObject(); });
}

bool ObjectHasLinks(om::Object* object) {
    return modelAnswer(object, [](TBusinessClassesRoot* root) { return root->hasLinks(); });
}

void CollectAbilityDependents(om::Object* object, TApplyAbilityList& list) {
    if (!object || object->isDeleted()) return;
    // Not part of the chain below, so a tree element has its parent recorded and then also goes
    // through the branch for its class.
    if (auto* element = ModelCast<TAbsTreeElement>(object)) list.AddMaterial(element->partOf(), false);
    if (auto* sortament = ModelCast<TSortament>(object)) {
        // From a sortament the walk goes through each pair to the material and the document on its
        // other side; the next branches do the same starting from those ends.
        for (TSortamentMaterial* pair : sortament->SortamentMaterial()) {
            list.AddMaterial(pair->material(), false);
            list.AddMaterial(pair->gost_TU(), false);
        }
        list.AddMaterial(sortament->gost_SORT(), false);
        list.AddMaterial(sortament->shape(), false);
        list.AddMaterial(sortament->processing(), false);
    } else if (auto* material = ModelCast<TMaterial>(object)) {
        for (TSortamentMaterial* pair : material->SortamentMaterial()) {
            list.AddMaterial(pair->sortament(), false);
            list.AddMaterial(pair->gost_TU(), false);
        }
        list.AddMaterial(material->gost_Mat(), false);
    } else if (auto* tu = ModelCast<TGOST_TU>(object)) {
        for (TSortamentMaterial* pair : tu->sortamentMaterial()) {
            list.AddMaterial(pair->material(), false);
            list.AddMaterial(pair->sortament(), false);
        }
    } else if (auto* size = ModelCast<TTypoSizeValue>(object)) {
        for (TSortamentEx* instance : size->sortamentEx()) list.AddMaterial(instance->sortamentMaterial(), false);
    }
}

void TObjectDetail::SetObject(om::Object* object) {
    // Setting the same object again keeps the plan already built; another object, or null, clears
    // it and makes Build run anew.
    if (object == object_) return;
    object_ = object;
    built_ = false;
    groups_.clear();
}

void TObjectDetail::AddGroup(const char* caption, std::vector<om::Object*> objects) {
    // Groups of none or one are left out, so each group shown has at least two objects.
    if (objects.size() < 2) return;
    groups_.push_back({Tr(QString::fromUtf8(caption), QStringLiteral("ObjectDetails")), std::move(objects)});
}

void TObjectDetail::Build() {
    // The plan is built once per object: links added after the first Build are not seen until
    // SetObject is given a different object and then this one again.
    if (built_ || !object_ || object_->isDeleted()) return;
    CollectAbilityDependents(object_, GetApplyAbilityList());
    groups_.clear();
    if (ModelCast<TSortament>(object_)) {
        const std::vector<om::Object*> pairs = ObjectsOf(object_, u"sortamentMaterial");
        // The order of these calls is the order of deletion: instances go first, and the pairs
        // they were reached through go last.
        AddGroup("Экземпляры сортаментов", pairInstances(pairs));
        AddGroup("Типоразмеры", ObjectsOf(object_, u"typoSizeValue"));
        AddGroup("Пары \"Сортамент-материал\"", pairs);
    } else if (ModelCast<TMaterial>(object_) || ModelCast<TGOST_TU>(object_)) {
        const std::vector<om::Object*> pairs = ObjectsOf(object_, u"sortamentMaterial");
        AddGroup("Экземпляры сортаментов", pairInstances(pairs));
        AddGroup("Пары \"Сортамент-материал\"", pairs);
    } else if (ModelCast<TPropDef>(object_)) {
        AddGroup("Значения свойств", ObjectsOf(object_, u"values"));
    }
    // Stands outside the chain above, so an object that already received groups there can get this
    // one too.
    if (ModelCast<TPropHavingObject>(object_)) {
        std::vector<om::Object*> values;
        for (om::Object* member : ObjectsOf(object_, u"assemblyMember"))
            for (om::Object* value : ObjectsOf(member, u"propValue")) values.push_back(value);
        AddGroup("Инструменты", std::move(values));
    }
    built_ = true;
}

void TObjectDetail::DeleteWithDetails(IDeleteObjectProgress* progress) {
    // Without odDeleteGroups nothing happens at all; the object itself is not deleted either.
    if (!object_ || !(Options & odDeleteGroups)) return;
    if (object_->isDeleted()) {
        SetObject(nullptr);
        return;
    }
    Build();
    if (progress) progress->BeginDelete();
    TDeletionWatch watch(object_->objectSystem());
    try {
        for (const TObjectDetailGroup& group : groups_) {
            if (group.Objects.empty()) continue;
            if (progress) progress->BeginGroup(group);
            int done = 0;
            for (auto it = group.Objects.rbegin(); it != group.Objects.rend(); ++it) {
                // An earlier deletion may have taken this object along, and deleting it again must
                // be avoided. The step is still counted, so a group of 5 reports 1 to 5 even when
                // some were already gone.
                if (!watch.Gone(*it)) (*it)->deleteObject();
                if (progress) progress->Step(++done);
            }
            if (progress) progress->EndGroup(group);
        }
        if (!watch.Gone(object_)) object_->deleteObject();
    } catch (...) {
        // The plan is cleared before the exception goes on, since its pointers may refer to
        // deleted objects, and EndDelete still runs so that the receiver can undo its BeginDelete.
        SetObject(nullptr);
        if (progress) progress->EndDelete();
        throw;
    }
    SetObject(nullptr);
    if (progress) progress->EndDelete();
}

}  // namespace materials
