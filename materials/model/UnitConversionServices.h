#pragma once
// The measurement manager as the model's measurement units reach it (TMeasurementUnit::ToBasicUnit and back).

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

struct UnitConversionServices : InstalledServices<UnitConversionServices> {
    // A number of `unit` to the basic unit of its entity and back. False when the conversion fails (the callers then
    // keep the number as it was). Unset: every conversion fails.
    std::function<bool(om::Object& unit, double value, double& result)> toBasicUnit;
    std::function<bool(om::Object& unit, double value, double& result)> fromBasicUnit;
};

}  // namespace materials
