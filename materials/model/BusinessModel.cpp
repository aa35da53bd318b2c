#include "materials/model/BusinessModel.h"

namespace materials {

std::shared_ptr<om::TypeSystem> BuildBusinessTypeSystem(const QString& description) {
    auto types = om::TypeSystem::build(description, &BusinessClassesCode());
    if (!types->errors().isEmpty()) return types;
    // Boolean members that read and write one bit of the temporary option word.
    types->defineOptionBit(u"BusinessClassesRoot", u"tmpNew", u"tmpOptions", 0x1);
    types->defineOptionBit(u"BusinessClassesRoot", u"tmpModified", u"tmpOptions", 0x2);
    types->defineOptionBit(u"BusinessClassesRoot", u"tmpCanAccept", u"tmpOptions", 0x4);
    types->defineOptionBit(u"BusinessClassesRoot", u"tmpSelected", u"tmpOptions", 0x8);
    return types;
}

std::shared_ptr<const om::TypeSystem> BusinessTypeSystem() {
    static const std::shared_ptr<const om::TypeSystem> types = BuildBusinessTypeSystem(BusinessClassesDescription());
    return types;
}

std::unique_ptr<om::System> CreateBusinessSystem() { return std::make_unique<om::System>(BusinessTypeSystem()); }

}  // namespace materials
