#pragma once
// Plugs the designation engine into the model and the object space.
//
// InstallDesignationServices installs the engine on the model's services of a system for as long as they live
// (idempotent): designations of every mode, schema texts, pattern recalculation, the sort key of sortament
// instances, designation pictures (GetBitMap), the plain text of descriptions and the "designation" follow-up list
// (the builder's queue); it also gives the pictures of field definitions and registers the program-wide texts.
// TPropertiesBinding does the same for an object space, giving back what it found when it goes, prepares the
// designation texts whenever the space activates and forgets the builder's queue when the space reloads.
//
//   TObjectSpace space; TModelServicesBinding model(space); TPropertiesBinding properties(space);

#include "materials/model/ModelServices.h"

#include <functional>

namespace materials {

class TObjectSpace;

void InstallDesignationServices(TModelServices& services);
void InstallDesignationServices(om::System& system);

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
    TInstalledService<DesignationServices> designations_;
    TServiceInstalls installs_;
};

}  // namespace materials
