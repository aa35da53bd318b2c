#pragma once
// Plugs the designation engine into the model and the object space.
//
// InstallDesignationServices fills the model's hooks (process-wide, idempotent): designations of every mode,
// schema texts, pattern recalculation, the sort key of sortament instances, designation pictures (GetBitMap), the plain text of descriptions,
// the "designation" follow-up list (the builder's queue) and the pictures of field definitions; it registers the
// program-wide texts. TPropertiesBinding does that for an object space and also prepares the designation texts
// whenever the space activates and forgets the builder's queue when the space reloads; it restores what it
// replaced when it goes.
//
//   TObjectSpace space; TModelServicesBinding model(space); TPropertiesBinding properties(space);

#include "materials/model/DesignationServices.h"
#include "materials/model/FollowUpServices.h"
#include "materials/model/PresentationServices.h"

#include <functional>

namespace materials {

class TObjectSpace;

void InstallDesignationServices();

class TPropertiesBinding {
public:
    explicit TPropertiesBinding(TObjectSpace& space);
    ~TPropertiesBinding();
    TPropertiesBinding(const TPropertiesBinding&) = delete;
    TPropertiesBinding& operator=(const TPropertiesBinding&) = delete;

private:
    TObjectSpace& space_;
    std::function<void(TObjectSpace&)> previousActivate_;
    std::function<void(TObjectSpace&)> previousRebind_;
    DesignationServices previousDesignations_;
    PresentationServices previousPresentation_;
    FollowUpServices previousFollowUps_;
};

}  // namespace materials
