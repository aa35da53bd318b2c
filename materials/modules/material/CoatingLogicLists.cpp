// The coating lists and assignments every coatings window shares: the default list, the lists' registrations,
// the coatings application and its assemblies, and whether a coating is assigned to a material.
#include "materials/modules/material/CoatingLogic.h"
#include "materials/modules/material/CoatingLogicShared.h"

#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/model/SavedObject.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/material/PairPropertiesLogic.h"
#include "materials/properties/Designations.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"

#include <QColor>
#include <QCryptographicHash>
#include <QIcon>

#include <algorithm>
#include <set>

namespace materials {

using coatings::defaultListID;
using coatings::kCoatingSection;
using coatings::parentsOf;

namespace {

// Takes the domain from the object space when there is one that knows it, and otherwise ensures it
// from the fixed table. Both use index 3 and must stay in step, or the two paths would give
// different domains.
om::Object* coatingDomain(TCatalogSpace& space) {
    if (TObjectSpace* objectSpace = GetObjectSpace(&space.System()))
        if (om::Object* domain = objectSpace->GetPropDefDomain(3)) return domain;
    const TPropDefDomainFix& fix = kPropDefDomains[3];
    return EnsurePropDefDomain(space.System(), GuidToIdentifier(QString::fromLatin1(fix.Guid)), QString::fromUtf8(fix.Name));
}


// One live member with an item of the list is enough; members without an item, or with an item of
// another list, do not count.
bool assemblyHasList(TAssembly* assembly, TPropDef* list) {
    if (!assembly || !list) return false;
    for (TAssemblyMember* member : assembly->members())
        if (!member->isDeleted() && member->enumItem() && member->enumItem()->propDef() == list)
            return true;
    return false;
}

}  // namespace

// Follows partOf upwards and leaves out the object itself, so an object with no parent gives an
// empty list. The walk ends only at an object without partOf, so the links must not form a cycle.
std::vector<om::Object*> coatings::parentsOf(om::Object* object) {
    std::vector<om::Object*> parents;
    for (om::Object* up = LinkOf(object, u"partOf"); up; up = LinkOf(up, u"partOf")) parents.push_back(up);
    return parents;
}

// ---- shared helpers ----

TPropDef* EnsureDefaultCoatingList(TCatalogSpace& space) {
    // The list is found by its fixed identifier and not by name, so a renamed list is still
    // recognised. Only when that lookup fails are the group, the list and its items created, all
    // in one edit.
    ProtectObjectID(defaultListID());
    om::System& system = space.System();
    if (auto* list = ModelCast<TPropDef>(FindObjectByObjectID(system, QStringLiteral("PropDef"), defaultListID())))
        return list;
    TPropDef* list = nullptr;
    space.RunEdit(Tr(QStringLiteral("Свойства покрытий"), kCoatingSection), [&] {
        auto* group = system.create<TPropDefGroup>();
        group->setName(Tr(QStringLiteral("Свойства покрытий"), kCoatingSection));
        group->setPropDefDomainNative(ModelCast<TPropDefDomain>(coatingDomain(space)));
        list = system.create<TPropDef>();
        list->setName(Tr(QStringLiteral("Условия эксплуатации"), kCoatingSection));
        list->setCode(list->name());
        list->setOptions(0);
        // Type 1 makes it a property with a list of values, the kind whose items the assignment
        // dialog offers as choices.
        list->setPropType(1);
        // This identifier is what the lookup above searches for; without it the next call would
        // not find the list and would create another.
        list->setObjectID(defaultListID());
        list->setPartOf(group);
        // Makes eight items, "УЭ1" to "УЭ8", each with its code as its value too.
        for (int n = 1; n <= 8; ++n) {
            auto* item = system.create<TPropDefEnumItem>();
            item->setPropDef(list);
            item->setCode(QStringLiteral("УЭ%1").arg(n));
            item->setItemValue(item->code());
        }
    });
    space.UpdateDatabase();
    return list;
}

// Options value 2 marks an application record as a list registration. RegisterCoatingList writes
// the same number, so the two must change together.
std::vector<TExtApp*> CoatingListRegistrations(TCatalogSpace& space) {
    std::vector<TExtApp*> apps;
    for (om::Object* o : space.EvaluateList(QStringLiteral("ExtApp.allInstances->select(options=2)->orderby(name)"), nullptr))
        if (auto* app = ModelCast<TExtApp>(o); app && !app->isDeleted()) apps.push_back(app);
    return apps;
}

// The registration shares the list's object identifier, which ties the two together, and copies
// its name as it is now. The list must not be null, and no earlier registration is looked for, so
// the caller has to know that there is none.
TExtApp* RegisterCoatingList(TCatalogSpace& space, TPropDef* list) {
    TExtApp* app = nullptr;
    space.RunEdit(Tr(QStringLiteral("Регистрация списка"), kCoatingSection), [&] {
        app = space.System().create<TExtApp>();
        app->setObjectID(list->objectID());
        app->setName(list->name());
        app->setOptions(2);
    });
    return app;
}

TExtApp* EnsureCoatingExtApp(TCatalogSpace& space) {
    return ModelCast<TExtApp>(om::ocl::RuntimeModel::object(om::ocl::GetCoatingExtApp(space.Interpreter())));
}

// The lookup for readers: it passes false where EnsureAssembly passes true, and gives null when
// the object cannot hold properties or there is no coating or application. Callers can hand that
// null straight to CoatingItemMember or assemblyHasList.
TAssembly* CoatingAssemblyOf(om::Object* object, TCoating* coating) {
    auto* holder = ModelCast<TPropHavingObject>(object);
    if (!holder || !coating) return nullptr;
    TExtApp* app = GetCoatingExtApp(coating->objectSystem());
    return app ? FindOrCreateExtAppAssembly(app, holder, coating, false) : nullptr;
}

TAssemblyMember* CoatingItemMember(TAssembly* assembly, TPropDefEnumItem* item) {
    if (!assembly || !item) return nullptr;
    std::vector<TAssemblyMember*> members;
    for (TAssemblyMember* member : assembly->members()) members.push_back(member);
    // Searched from the end, so if two live members carry the same item the later one wins.
    // Members with refPHO set are not item assignments and are passed over.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (!(*it)->isDeleted() && !(*it)->refPHO() && (*it)->enumItem() == item) return *it;
    return nullptr;
}

// True when the material itself, or a group above it, has a member for an item of the list. Empty
// keys, unknown objects and exceptions all give false, so false can also mean that the question
// could not be answered.
bool IsCoatingAssignedForMaterial(TCoating* coating, const QString& materialKey, const QString& propDefKey) {
    if (!coating || materialKey.isEmpty() || propDefKey.isEmpty()) return false;
    const TCursorScope cursor;
    try {
        om::System& system = coating->objectSystem();
        om::Object* object = FindObjectByKey(system, QStringLiteral("Material"), materialKey);
        // The key may belong to a group instead of a material; the check then starts from that
        // group.
        if (!object) object = FindObjectByKey(system, QStringLiteral("MaterialGroup"), materialKey);
        auto* list = ModelCast<TPropDef>(FindObjectByKey(system, QStringLiteral("PropDef"), propDefKey));
        if (!object || !list) return false;
        if (assemblyHasList(CoatingAssemblyOf(object, coating), list)) return true;
        for (om::Object* group : parentsOf(object))
            if (assemblyHasList(CoatingAssemblyOf(group, coating), list)) return true;
    } catch (...) {
    }
    return false;
}

}  // namespace materials
