#pragma once
// A business object system with the expression interpreter installed, as the object space runs it.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelServices.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <gtest/gtest.h>

namespace materials::testing {

class ModelBehaviourFixture : public ::testing::Test {
protected:
    ~ModelBehaviourFixture() override { ModelServicesSnapshot().Restore(); }
    template <class T> T* make() { return system->create<T>(); }

    std::unique_ptr<om::System> system = CreateBusinessSystem();
    om::ocl::RuntimeEvaluator evaluator{*system};
};

}  // namespace materials::testing
