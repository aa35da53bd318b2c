/*
 * Keeps one option bit on materials and material groups that tells whether composites exist in or
 * below them. Changed objects are gathered in a list without duplicates, and Apply then recomputes
 * the bit for the listed materials and groups and for the groups above them. Apply leaves the list
 * filled, so emptying it is a separate call. MarkCompositeOwners is a shortcut that works without
 * the list and only ever sets the bit.
 */
#include "materials/admin/CompositeTools.h"

#include "materials/admin/ApplyAbility.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/material/PairPropertiesLogic.h"

namespace materials {

namespace {

// The groups above an element, the nearest first (a cycle in stored data ends the walk).
std::vector<om::Object*> compositeParents(om::Object* element) {
    // The element itself is not entered in the seen set, so in a cycle A, B, A the walk from A
    // gives B and then A before it stops.
    std::vector<om::Object*> parents;
    std::unordered_set<om::Object*> seen;
    auto* tree = ModelCast<TAbsTreeElement>(element);
    for (om::Object* group = tree ? tree->partOf() : nullptr; group && seen.insert(group).second;
         group = static_cast<TAbsTreeElement*>(group)->partOf())
        parents.push_back(group);
    return parents;
}

}  // namespace

// ---- the list ----

TApplyCompositeVisibleList& GetApplyCompositeList() {
    // A single list for the whole process, created on first use, so collecting and applying work
    // on the same objects.
    static TApplyCompositeVisibleList list;
    return list;
}

void TApplyCompositeVisibleList::AddWithParents(om::Object* object) {
    // The insert both tests and records the object, so listed_ and list_ always hold the same
    // objects, and an already listed one ends the recursion.
    if (!object || object->isDeleted() || !listed_.insert(object).second) return;
    list_.push_back(object);
    // Only a material pulls in its group. Higher groups need no entry, because Apply climbs from
    // each listed group itself.
    if (auto* material = ModelCast<TMaterial>(object)) AddWithParents(material->partOf());
}

void TApplyCompositeVisibleList::AddChanged(om::Object* object) {
    if (!object || object->isDeleted()) return;
    if (auto* composite = ModelCast<TComposite>(object)) {
        // Despite its plural name the member yields one material, the owner whose bit may change.
        // An unmodified link adds nothing.
        if (MemberModified(composite, composite->M_compositeOwners()) && composite->compositeOwners())
            AddWithParents(composite->compositeOwners());
    } else if (ModelCast<TMaterial>(object) || ModelCast<TMaterialGroup>(object)) {
        auto* element = static_cast<TAbsTreeElement*>(object);
        if (MemberModified(element, element->M_partOf()) && element->partOf())
            AddWithParents(element->partOf());
    }
}

void TApplyCompositeVisibleList::Clear() {
    list_.clear();
    listed_.clear();
}

void TApplyCompositeVisibleList::Remove(om::Object* object) {
    // Leaving early for an unlisted object guarantees that the find below succeeds, so erase never
    // receives the end iterator.
    if (!listed_.erase(object)) return;
    list_.erase(std::find(list_.begin(), list_.end(), object));
}

void TApplyCompositeVisibleList::MarkCompositeOwners(const std::vector<om::Object*>& composites) {
    TCursorScope cursor(Qt::WaitCursor);
    for (om::Object* object : composites) {
        auto* composite = ModelCast<TComposite>(object);
        if (!composite || composite->isDeleted() || !composite->compositeOwners()) continue;
        // Sets the bit on the owner and on every group above it, without clearing any, so it suits
        // added composites but not removed ones.
        SetOptionsBit(composite->compositeOwners(), kCompositeBit, true);
        for (om::Object* group : compositeParents(composite->compositeOwners())) SetOptionsBit(group, kCompositeBit, true);
    }
}

void TApplyCompositeVisibleList::Apply() {
    if (list_.empty()) return;
    TCursorScope cursor(Qt::WaitCursor);
    om::System& system = list_.front()->objectSystem();
    const om::ClassInfo* compositeClass = system.typeSystem().classInfo(u"Composite");
    if (!compositeClass) return;
    // Stored composites are loaded first; otherwise the instance list could lack some, and groups
    // cleared below would not get their bit back.
    if (om::PersistenceController* persistence = system.persistence()) persistence->loadExtent(*compositeClass);
    const std::vector<om::Object*> composites = system.allInstances(*compositeClass);
    // A material's bit depends only on its own composite members, so it can be set directly either
    // way.
    for (om::Object* object : list_)
        if (auto* material = ModelCast<TMaterial>(object); material && !material->isDeleted())
            SetOptionsBit(material, kCompositeBit, material->compositeMembers().Count() > 0);
    for (om::Object* object : list_) {
        if (!ModelCast<TMaterialGroup>(object) || object->isDeleted()) continue;
        // Groups are first cleared all the way up and then set again from the composites, and this
        // order matters. If a group holds two materials and one loses its last composite, the bit
        // is cleared here but the other material's composite restores it below.
        SetOptionsBit(object, kCompositeBit, false);
        for (om::Object* group : compositeParents(object)) SetOptionsBit(group, kCompositeBit, false);
    }
    // The groups above every composite material, each once.
    std::unordered_set<om::Object*> groups;
    for (om::Object* object : composites) {
        auto* composite = static_cast<TComposite*>(object);
        if (TMaterial* owner = composite->compositeOwners(); owner && !owner->isDeleted())
            for (om::Object* group : compositeParents(owner))
                if (ModelCast<TMaterialGroup>(group) && groups.insert(group).second) SetOptionsBit(group, kCompositeBit, true);
    }
}

}  // namespace materials
