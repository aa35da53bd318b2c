#pragma once
// Requests about the units-of-measurement catalogue: "measuremententities" (the entity tree), "measuremententity"
// (one entity with its units), "measurementunit" (one unit), "measurementuserunits" (the unit the user shows each
// entity in) and "measurementunitselect" (the user picks a unit in the program's unit selection window).
//
// The selection window belongs to the property windows above this library; they install the request with
//   InstallMeasurementUnitSelect([](TObjectSpace& space, om::Object* current) { return SelectMeasurementUnit(...); });
// until then "measurementunitselect" is answered as a name without a handler.

#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

class TComRequestEvaluator;
class TObjectSpace;

void RequestMeasurementEntities(TComRequestEvaluator& e);
void RequestMeasurementEntity(TComRequestEvaluator& e);
void RequestMeasurementUnit(TComRequestEvaluator& e);
void RequestMeasurementUserUnits(TComRequestEvaluator& e);

// The window that lets the user choose a unit: the chosen unit, or `current` when the user cancels.
using TMeasurementUnitSelector = std::function<om::Object*(TObjectSpace& space, om::Object* current)>;
// Installs "measurementunitselect" over the selector (an empty selector removes the request).
void InstallMeasurementUnitSelect(TMeasurementUnitSelector selector);

}  // namespace materials
