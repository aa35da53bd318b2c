#pragma once
// The services of the running program that the business model of an object space calls (ModelServices.h),
// installed on the space's own services: unit conversion by the measurement manager, lookups of keys and codes that
// also read the catalog database, the check that a stored object is still there, the pictures of objects, the
// information box, the localizer, the windows of objects from the space's registry (TObjectWindow), supplier
// visibility with its lists read from the database, and the type information of the API class sets. Start-up and
// the tests bind them the same way:
//
//   TObjectSpace space;
//   TModelServicesBinding binding(space);     // before Connect: activation completes the binding
//   space.Connect();
//   ...                                        // the binding goes before the object space does
//
// The concerns of subsystems above (designation builder, codifier, classifier engine, rich-text reader, the lists
// of work done after a save) are theirs to install; until they do the model gives its own answers.

#include "materials/model/ModelServices.h"

#include <functional>

namespace materials {

class TObjectSpace;

class TModelServicesBinding {
public:
    explicit TModelServicesBinding(TObjectSpace& space);
    // The services and the activation step are given back as they were before the binding.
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
    const om::TypeSystem* previousTypeInfo_;
    TServiceInstalls installs_;
};

}  // namespace materials
