/*
 * Builds the type system of the business model and creates object systems over it. A build first
 * installs the expression environment, then reads the description, and finally adds the Boolean
 * members that stand for single bits of a stored word. BusinessTypeSystem keeps one finished
 * result, which every system made by CreateBusinessSystem shares, while BuildBusinessTypeSystem
 * makes a new one on each call.
 */
#include "materials/model/BusinessModel.h"

#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ClassCaptions.h"
#include "platform/objectmodel/ocl/Interpreter.h"

namespace materials {

namespace {

// Expressions of the model show numbers with the program's decimal separator and translate their texts
// through the program's localizer, as the code of the model does; a class caption's key reads as its caption first.
void InstallExpressionEnvironment() {
    // This is the default environment, held by reference, so the change reaches all expressions
    // that use it. The separator is given as a function and is therefore asked for at each use,
    // not fixed at build time.
    om::ocl::Environment& environment = om::ocl::DefaultEnvironment();
    environment.decimalSeparator = [] { return DecimalSeparator(); };
    environment.translate = [](const QString& section, const QString& text) {
        return Tr(ModelClassCaptionText(text), section);
    };
}

}  // namespace

std::shared_ptr<om::TypeSystem> BuildBusinessTypeSystem(const QString& description) {
    InstallExpressionEnvironment();
    auto types = om::TypeSystem::build(description, &BusinessClassesCode());
    // A description with errors comes back without any option-bit members, so callers of this
    // function must check errors() before relying on them.
    if (!types->errors().isEmpty()) return types;
    // Boolean members that read and write one bit of the temporary option word.
    types->defineOptionBit(u"BusinessClassesRoot", u"tmpNew", u"tmpOptions", 0x1);
    // Each member owns one bit: a tmpOptions value of 0x5 reads as tmpNew and tmpCanAccept true,
    // the other two false.
    types->defineOptionBit(u"BusinessClassesRoot", u"tmpModified", u"tmpOptions", 0x2);
    types->defineOptionBit(u"BusinessClassesRoot", u"tmpCanAccept", u"tmpOptions", 0x4);
    types->defineOptionBit(u"BusinessClassesRoot", u"tmpSelected", u"tmpOptions", 0x8);
    // Boolean members that read and write one bit of an object's option word.
    struct OptionBit { const char16_t* cls; const char16_t* member; const char16_t* source; qint32 mask; };
    // Masks must not overlap within one class and source word; the same mask in different classes
    // is independent. For example, options 0x240 on a CompositePart gives isByMass and isRange.
    // The source differs for CodificationNamedObject, whose bit lies in status.
    static const OptionBit bits[] = {
        {u"CompositePart", u"isByMass", u"options", 0x40}, {u"CompositePart", u"isByObjem", u"options", 0x80},
        {u"CompositePart", u"isByNone", u"options", 0x100}, {u"CompositePart", u"isRange", u"options", 0x200},
        {u"CompositePart", u"isUnknown", u"options", 0x400},
        {u"DesignationPattern", u"orderingCustom", u"options", 0x2},
        {u"DesignationPattern", u"orderingUseStatus", u"options", 0x4},
        {u"DesignationPattern", u"deleteLeadingPrefix", u"options", 0x8},
        {u"DesignationPattern", u"hideEmptySizes", u"options", 0x10},
        {u"FieldDef", u"masked", u"options", 0x1}, {u"FieldDef", u"decimalSeparatorPoint", u"options", 0x2},
        {u"CodificationNamedObject", u"hidden", u"status", 0x1},
        {u"ClassificationRoutine", u"canCreateClassificationNode", u"options", 0x1},
        {u"ClassificationRoutine", u"canCreateClassificationLeaf", u"options", 0x2},
        {u"ClassificationRoutine", u"canUpdateClassificationNode", u"options", 0x4},
        {u"ClassificationRoutine", u"canUpdateClassificationLeaf", u"options", 0x8},
        {u"ClassificationRoutine", u"canUpdateExternalProp", u"options", 0x10},
        {u"ClassificationRoutine", u"canDeleteClassificationNode", u"options", 0x20},
        {u"ClassificationRoutine", u"canDeleteClassificationLeaf", u"options", 0x40},
        {u"ClassificationRoutine", u"enabled", u"options", 0x8000},
        {u"ClassificationLibrary", u"enabled", u"options", 0x8000},
        {u"ClassificationFilter", u"enabled", u"options", 0x8000}};
    for (const OptionBit& bit : bits) types->defineOptionBit(bit.cls, bit.member, bit.source, bit.mask);
    return types;
}

std::shared_ptr<const om::TypeSystem> BusinessTypeSystem() {
    // Built on the first call and kept until the program ends, including any errors it carries.
    // Callers get it as const, so members can be added only inside the build function.
    static const std::shared_ptr<const om::TypeSystem> types = BuildBusinessTypeSystem(BusinessClassesDescription());
    return types;
}

std::unique_ptr<om::System> CreateBusinessSystem() { return std::make_unique<om::System>(BusinessTypeSystem()); }

}  // namespace materials
