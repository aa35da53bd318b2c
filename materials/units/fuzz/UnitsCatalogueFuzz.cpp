// The catalogue text comes from an outside server: whatever it holds, reading and walking it must not
// crash, and a unit's conversion must come back as a number or an error, never as a fault.
#include "materials/units/UnitConversion.h"
#include "materials/units/UnitsCatalogue.h"

#include <cstddef>
#include <cstdint>

namespace {

void WalkSubNatures(const materials::TXMLMSubNatureColType& subNatures) {
    for (int i = 0; i < subNatures.Count(); ++i) {
        const materials::TXMLMSubNatureType subNature = subNatures.Item(i);
        subNatures.FindByID(subNature.ID());
        WalkSubNatures(subNature.MSubNatureCol());
    }
}

void WalkUnits(const materials::TXMLMUnitColType& units) {
    units.BasicUnit().OKEICode();
    const materials::TXMLDerivedUnitTypeList derived = units.DerivedUnits();
    for (int i = 0; i < derived.Count(); ++i) {
        const materials::TXMLDerivedUnitType unit = derived.Item(i);
        unit.OKEICode();
        units.FindDerivedUnitByName(unit.Name());
        try {
            const materials::TUnitConversionRule rule = materials::UnitConversionRule(unit);
            materials::FromBasic(rule, materials::ToBasic(rule, 1.0));
        } catch (const materials::EUnitsCatalogueError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const materials::TXMLMNatureColType natures =
            materials::MNatureColFromXML(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
        for (int i = 0; i < natures.Count(); ++i) {
            const materials::TXMLMNatureType nature = natures.Item(i);
            natures.FindByName(nature.Name());
            WalkSubNatures(nature.MSubNatureCol());
            WalkUnits(nature.MUnitCol());
        }
    } catch (const materials::EUnitsCatalogueError&) {
    }
    return 0;
}
