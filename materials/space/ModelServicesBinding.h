#pragma once
// The services of the running program that the business model reaches through its hooks (ModelServices.h): unit
// conversion by the measurement manager, lookups of keys and codes that also read the catalog database, the
// information box, the localizer, supplier visibility with its lists read from the database, and the type
// information of the API class sets. Start-up and the tests bind them the same way:
//
//   TObjectSpace space;
//   TModelServicesBinding binding(space);     // before Connect: activation completes the binding
//   space.Connect();
//   ...                                        // the binding goes before the object space does
//
// Hooks whose subsystem does not exist yet (designation builder, codifier, classifier engine, editors and
// wizards, rich-text reader, the lists of work done after a save) stay as they were: the model then derives its
// empty values. The database-backed hooks answer for the object system of the bound object space only; any other
// object system gets the answers of the objects in memory.

#include "materials/model/ConfigurationFilterServices.h"
#include "materials/model/ObjectLookupServices.h"
#include "materials/model/PresentationServices.h"
#include "materials/model/UnitConversionServices.h"

#include <functional>

namespace materials {

class TObjectSpace;

class TModelServicesBinding {
public:
    explicit TModelServicesBinding(TObjectSpace& space);
    // The hooks and the activation step are given back as they were before the binding.
    ~TModelServicesBinding();
    TModelServicesBinding(const TModelServicesBinding&) = delete;
    TModelServicesBinding& operator=(const TModelServicesBinding&) = delete;

    TObjectSpace& ObjectSpace() const { return space_; }

    // The localizer's section of the model's own texts.
    static constexpr const char* kModelTextSection = "BusinessClasses";

private:
    void Activated(TObjectSpace& space);

    TObjectSpace& space_;
    std::function<void(TObjectSpace&)> previousActivate_;
    UnitConversionServices previousUnits_;
    ObjectLookupServices previousLookups_;
    PresentationServices previousPresentation_;
    ConfigurationFilterServices previousFilters_;
    const om::TypeSystem* previousTypeInfo_;
};

}  // namespace materials
