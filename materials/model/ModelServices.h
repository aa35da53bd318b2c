#pragma once
// Services of other subsystems that the business model's code-derived members call, one small table per concern,
// each owned by the subsystem that installs it when it starts. A member whose service is not installed derives
// the value its concern's header names as the default.

#include "materials/model/ClassifierServices.h"
#include "materials/model/CodificationServices.h"
#include "materials/model/ConfigurationFilterServices.h"
#include "materials/model/DeletionServices.h"
#include "materials/model/DesignationServices.h"
#include "materials/model/FollowUpServices.h"
#include "materials/model/ObjectLookupServices.h"
#include "materials/model/PresentationServices.h"
#include "materials/model/UnitConversionServices.h"

namespace materials {

// Every concern's installed services at once: what a test that installs its own keeps to give back, and what an
// empty snapshot restores (nothing installed).
struct ModelServicesSnapshot {
    UnitConversionServices units;
    ObjectLookupServices lookups;
    DesignationServices designations;
    ClassifierServices classifier;
    CodificationServices codification;
    DeletionServices deletion;
    PresentationServices presentation;
    FollowUpServices followUps;
    ConfigurationFilterServices filters;

    static ModelServicesSnapshot Take();
    void Restore() const;
};

}  // namespace materials
