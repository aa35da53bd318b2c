/*
 * Rebuilds the list members and single members of one catalog object on another, working in the
 * model. The link-list routines share one path: they walk the source's link objects in order, skip
 * null or deleted ones, add the linked object to the target through AddLinked, and then write the
 * extra data onto the link object which that addition produced. Property values have no shared
 * object to link, so new ones are made and given the target as owner.
 */
#include "materials/catalog/copy/CopyRoutines.h"

#include "materials/model/ModelCast.h"
#include "materials/properties/DescriptionEditor.h"

namespace materials {

namespace {

// The link object that Target's list `member` holds for `linked` (the link-object list corresponds to the list
// of linked objects element by element); none when `linked` is not listed.
om::Object* LinkObjectFor(om::Object* target, QStringView member, om::Object* linked) {
    const om::MemberInfo& info = target->memberInfo(member);
    // A list without link objects gives none, so callers keep the added element and skip its extra
    // data.
    if (!info.linkObjects) return nullptr;
    const int at = target->list(info.index).indexOf(linked);
    if (at < 0) return nullptr;
    om::ObjectList& links = target->list(info.linkObjects->index);
    // The position is checked again because it came from the other list.
    return at < links.count() ? links.at(at) : nullptr;
}

// Adds `linked` to Target's list `member` and answers Target's link object for it.
om::Object* AddLinked(om::Object* target, QStringView member, om::Object* linked) {
    target->list(member).add(linked);
    return LinkObjectFor(target, member, linked);
}

}  // namespace

void CopyPropValues(om::Object* target, const std::vector<om::Object*>& values) {
    auto* owner = ModelCast<TPropHavingObject>(target);
    // A target that cannot own property values is left unchanged, without an error.
    if (!owner) return;
    for (om::Object* value : values) {
        auto* source = ModelCast<TPropValue>(value);
        if (!source || source->isDeleted()) continue;
        TPropValue::CreateFrom(source)->setPropHavingObject(owner);
    }
}

void CopySortamentMaterials(om::Object* target, const std::vector<om::Object*>& links) {
    for (om::Object* link : links) {
        if (!link || link->isDeleted()) continue;
        om::Object* material = link->get(u"material").toObject();
        if (!material) continue;
        if (om::Object* copy = AddLinked(target, u"material", material))
            copy->set(u"gost_TU", om::Value(link->get(u"gost_TU").toObject()));
    }
}

void CopySortamentPropDefs(om::Object* target, const std::vector<om::Object*>& links) {
    for (om::Object* link : links) {
        if (!link || link->isDeleted()) continue;
        om::Object* propDef = link->get(u"propDef").toObject();
        if (!propDef) continue;
        if (om::Object* copy = AddLinked(target, u"propDef", propDef)) copy->set(u"options", link->get(u"options"));
    }
}

void CopySubstitutions(om::Object* target, const std::vector<om::Object*>& links) {
    for (om::Object* link : links) {
        if (!link || link->isDeleted()) continue;
        om::Object* material = link->get(u"substitutes").toObject();
        if (!material) continue;
        om::Object* copy = AddLinked(target, u"substitutes", material);
        if (!copy) continue;
        // The description is copied, not shared, so that editing it on one object leaves the
        // other's alone.
        if (om::Object* description = CopyDescription(link->get(u"description").toObject(), target->objectSystem()))
            copy->set(u"description", om::Value(description));
    }
}

const om::MemberInfo& GetMemberClass(om::Object* object, const QString& name) { return object->memberInfo(name); }

void CopyMemberValue(om::Object* target, om::Object* source, const QString& name) {
    const om::MemberInfo& member = GetMemberClass(source, name);
    if (member.kind == om::MemberKind::MultiLink) return;
    // A derived member without a setter has nowhere to store a value; a settable one is copied
    // like an attribute.
    if (member.derivation != om::DerivationKind::None && !member.settable) return;
    target->set(name, source->get(name));
}

}  // namespace materials
