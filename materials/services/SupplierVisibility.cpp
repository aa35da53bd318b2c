#include "materials/services/SupplierVisibility.h"

#include "materials/services/DatabaseLink.h"

#include "platform/objectmodel/System.h"

namespace materials {

namespace {

// Without a configuration that checks applicability everything is visible.
bool ChecksAbility(om::Object& object) {
    om::Object* config = object.get(u"currentConfig").toObject();
    return config && config->get(u"abilityChecked").toBool();
}

// The objects of a multi link, loaded together before they are read one by one.
std::vector<om::Object*> LoadedList(om::Object& owner, QStringView member) {
    om::ObjectList& list = owner.list(member);
    std::vector<om::Object*> objects(list.begin(), list.end());
    FetchObjects(owner.objectSystem(), objects);
    return objects;
}

bool AnyVisible(const std::vector<om::Object*>& objects) {
    for (om::Object* o : objects)
        if (o && o->get(u"visible").toBool()) return true;
    return false;
}

}  // namespace

bool IsSupplierVisible(om::Object& supplier) {
    if (!ChecksAbility(supplier)) return true;
    const std::vector<om::Object*> materials = LoadedList(supplier, u"material");
    const std::vector<om::Object*> instances = LoadedList(supplier, u"sortamentEx");
    return AnyVisible(materials) || AnyVisible(instances);
}

bool IsSupplierGroupVisible(om::Object& supplierGroup) {
    if (!ChecksAbility(supplierGroup)) return true;
    return AnyVisible(LoadedList(supplierGroup, u"parts"));
}

}  // namespace materials
