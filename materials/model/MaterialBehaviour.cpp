// Behaviour of materials, documents, suppliers, composites, coatings and assemblies, and of the property groups,
// domains and enumeration items.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"

#include <functional>

namespace materials {

namespace {

// Model names are matched ignoring case, so a member named "Visible" is served by the same branch
// as "visible".
bool materialMemberIs(const om::MemberInfo& member, const char16_t* name) {
    return member.name.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// Visibility needs applicability only while the user has asked for it.
bool abilityChecked(om::Object& object) {
    // Without a current configuration nothing is checked, and SupplierVisible then answers true.
    TUserConfig* config = CurrentUserConfig(object.objectSystem());
    return config && config->abilityChecked();
}

// Read by member name, so one routine serves suppliers, materials and sortament instances alike;
// null counts as not visible.
bool visibleOf(om::Object* object) { return object && object->get(u"visible").toBool(); }

}  // namespace

// ---- documents ----

void TGOST_Proxy::CompleteCreate() {
    // The base runs first, then the first matching class sets the option; an object of none of the
    // three keeps what it had.
    TAbsTreeLeaf::CompleteCreate();
    if (isA(u"GOST_Mat")) setOptions(1);
    else if (isA(u"GOST_SORT")) setOptions(2);
    else if (isA(u"GOST_TU")) setOptions(4);
}

void TGOST_Proxy::PrepareDelete() {
    // The hook runs after the base's preparation; for a GOST_Mat or a GOST_SORT it queues the
    // object for renaming.
    TAbsTreeLeaf::PrepareDelete();
    PrepareDeleteHook(*this);
}

void TGOST_TU::CompleteCreate() {
    // The base call sets option 4 for this class. The pattern made next is the one whose fields
    // SortamentExDerivedHash reads through the document.
    TGOST_Proxy::CompleteCreate();
    objectSystem().create<TDesignationPattern>()->setOwner(this);
}

// ---- coatings ----

void TCoating::CompleteCreate() {
    TCustomTreeLeaf::CompleteCreate();
    objectSystem().create<TDesignationPattern>()->setOwner(this);
}

namespace {
bool coatingVisible(TCoating* coating) {
    TUserConfig* config = CurrentUserConfig(coating->objectSystem());
    // With no configuration, or with its filter off, nothing is hidden.
    if (!config || !config->filterObjectOn()) return true;
    const QString objectId = config->filterObjectID();
    const QString propDefId = config->filterPropDefID();
    // A filter that is on but lacks its object or its property definition hides every coating,
    // rather than letting all through.
    if (objectId.isEmpty() || propDefId.isEmpty()) return false;
    return ModelServicesOf(*coating).Filters().CoatingFitsFilter(*coating, objectId, propDefId);
}
}  // namespace

bool TCoating::DeriveMember(om::Derivation& d) {
    if (materialMemberIs(d.member, u"visibleForMaterial")) {
        d.value = om::Value(coatingVisible(this));
        return true;
    }
    return TCustomTreeLeaf::DeriveMember(d);
}

bool TCoatingGroup::DeriveMember(om::Derivation& d) {
    if (!materialMemberIs(d.member, u"visibleForMaterial")) return TAbsTreeNode::DeriveMember(d);
    TUserConfig* config = CurrentUserConfig(objectSystem());
    // Without a filter even an empty group is visible; with one, a group holding no visible
    // coating is hidden.
    bool visible = !config || !config->filterObjectOn();
    // Any coating at any depth below the group.
    std::function<bool(TAbsTreeNode*)> anyVisible = [&](TAbsTreeNode* node) {
        // Stops at the first visible coating. Each coating is asked through its own derived
        // member, so the filter rule stays in coatingVisible alone.
        for (TAbsTreeElement* part : node->parts()) {
            if (auto* coating = ModelCast<TCoating>(part); coating && coating->visibleForMaterial()) return true;
            if (auto* sub = ModelCast<TAbsTreeNode>(part); sub && anyVisible(sub)) return true;
        }
        return false;
    };
    if (!visible) visible = anyVisible(this);
    d.value = om::Value(visible);
    return true;
}

// ---- composites ----

void TComposite::CompleteCreate() {
    TPropHavingObject::CompleteCreate();
    // A new composite starts with two parts, one of kind 0 and one of kind 1.
    for (qint32 kind : {0, 1}) parts().AddNew()->setKind(kind);
}

void TCompositePart::CompleteCreate() {
    TBusinessClassesRoot::CompleteCreate();
    setIsUnknown(true);
}

// ---- assemblies ----

bool TAssembly::DeriveMember(om::Derivation& d) {
    if (materialMemberIs(d.member, u"abilityArea")) {
        // abilityArea has no storage here: it reads options, and ReverseDeriveMember below writes
        // options, so the two must stay a pair.
        d.value = om::Value(options());
        return true;
    }
    return TPropHavingObject::DeriveMember(d);
}

bool TAssembly::ReverseDeriveMember(const om::MemberInfo& member, const om::Value& value) {
    if (materialMemberIs(member, u"abilityArea")) {
        setOptions(value.toInt());
        return true;
    }
    return TPropHavingObject::ReverseDeriveMember(member, value);
}

// ---- materials ----

void TMaterial::PrepareDelete() {
    // The hook called next deletes the derived assemblies and queues the composites this material
    // belongs to.
    TAbsTreeLeaf::PrepareDelete();
    PrepareDeleteHook(*this);
}

void TMaterialGroup::PrepareDelete() {
    TAbsTreeNode::PrepareDelete();
    PrepareDeleteHook(*this);
}

// ---- suppliers ----

bool TSupplier::DeriveMember(om::Derivation& d) {
    if (!materialMemberIs(d.member, u"visible")) return TAbsTreeLeaf::DeriveMember(d);
    d.value = om::Value(ModelServicesOf(*this).Filters().SupplierVisible(*this));
    return true;
}

bool TSupplierGroup::DeriveMember(om::Derivation& d) {
    if (!materialMemberIs(d.member, u"visible")) return TAbsTreeNode::DeriveMember(d);
    d.value = om::Value(ModelServicesOf(*this).Filters().SupplierVisible(*this));
    return true;
}

bool ConfigurationFilterServices::SupplierVisible(om::Object& supplierOrGroup) {
    bool visible = true;
    // While applicability is not checked, the lists below are not read at all.
    if (!abilityChecked(supplierOrGroup)) return visible;
    visible = false;
    if (auto* group = ModelCast<TSupplierGroup>(&supplierOrGroup)) {
        // A group is visible through its parts, subgroups included, since each derives its own
        // visibility. Once one is visible the || reads no further part; an empty group stays
        // hidden.
        for (TAbsTreeElement* part : group->parts()) visible = visible || visibleOf(part);
    } else if (auto* supplier = ModelCast<TSupplier>(&supplierOrGroup)) {
        // One visible material or one visible sortament instance is enough for a supplier; with
        // neither it is hidden.
        for (TMaterial* material : supplier->material()) visible = visible || visibleOf(material);
        for (TSortamentEx* instance : supplier->sortamentEx()) visible = visible || visibleOf(instance);
    }
    return visible;
}

// ---- property groups, domains and items ----

bool TPropDefGroup::DeriveMember(om::Derivation& d) {
    if (materialMemberIs(d.member, u"visible")) {
        d.value = om::Value(true);
        return true;
    }
    return TAbsTreeNode::DeriveMember(d);
}

void TPropDefGroup::PrepareDelete() {
    TAbsTreeNode::PrepareDelete();
    PrepareDeleteHook(*this);
}

bool TPropDefDomain::DeriveMember(om::Derivation& d) {
    if (materialMemberIs(d.member, u"id")) {
        qint32 id = 0;
        // The first flag set decides, so a domain that is both sortament and coating gets 1; with
        // none of the four it is 0.
        if (isSortament()) id = 1;
        else if (isDesignation()) id = 2;
        else if (isCoating()) id = 3;
        else if (isSupplier()) id = 4;
        d.value = om::Value(id);
        return true;
    }
    return TNameAbleObject::DeriveMember(d);
}

void TPropDefEnumItem::PrepareDelete() {
    // The hook finds the typo-sizes through the values that use this item and queues them for a
    // new designation.
    TSelectedAbleObject::PrepareDelete();
    PrepareDeleteHook(*this);
}

}  // namespace materials
