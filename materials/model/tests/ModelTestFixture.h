#pragma once
// A business object system with the expression interpreter installed, as the object space runs it, and stand-ins
// for the services of the subsystems above the model, each giving the model's own answers until a test sets one of
// its routines.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelServices.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <gtest/gtest.h>

namespace materials::testing {

class ModelBehaviourFixture : public ::testing::Test {
protected:
    template <class T> T* make() { return system->create<T>(); }

    std::unique_ptr<om::System> system = CreateBusinessSystem();
    om::ocl::RuntimeEvaluator evaluator{*system};
    TModelServices& services = ModelServicesOf(*system);
    TStandInUnits units{services};
    TStandInLookups lookups{services};
    TStandInDesignations designations{services};
    TStandInClassifier classifier{services};
    TStandInCodification codification{services};
    TStandInPresentation presentation{services};
    TStandInFollowUps followUps{services};
    TStandInFilters filters{services};
};

}  // namespace materials::testing
