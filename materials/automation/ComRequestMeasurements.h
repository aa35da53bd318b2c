#pragma once
// Requests about the units-of-measurement catalogue: "measuremententities" (the entity tree), "measuremententity"
// (one entity with its units), "measurementunit" (one unit), "measurementuserunits" (the unit the user shows each
// entity in) and "measurementunitselect" (the user picks a unit in the program's unit selection window).
//
// The selection window belongs to the property windows above this library: the request chooses in the object
// picker "unit" they register (Extensions.h; the chosen unit, or the current one when the user cancels); without
// it "measurementunitselect" is answered as a name without a handler.

#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

class TComRequestEvaluator;
class TObjectSpace;

void RequestMeasurementEntities(TComRequestEvaluator& e);
void RequestMeasurementEntity(TComRequestEvaluator& e);
void RequestMeasurementUnit(TComRequestEvaluator& e);
void RequestMeasurementUserUnits(TComRequestEvaluator& e);
void RequestMeasurementUnitSelect(TComRequestEvaluator& e);

}  // namespace materials
