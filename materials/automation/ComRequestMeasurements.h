#pragma once
// Requests about the units-of-measurement catalogue: "measuremententities" (the entity tree), "measuremententity"
// (one entity with its units), "measurementunit" (one unit) and "measurementuserunits" (the unit the user shows
// each entity in). "measurementunitselect", which opens the unit selection window, is the windows' layer's
// (materials/automation/windows/WindowRequests.h).

#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

class TComRequestEvaluator;
class TObjectSpace;

void RequestMeasurementEntities(TComRequestEvaluator& e);
void RequestMeasurementEntity(TComRequestEvaluator& e);
void RequestMeasurementUnit(TComRequestEvaluator& e);
void RequestMeasurementUserUnits(TComRequestEvaluator& e);

// The element of the measurement class with the catalogue ID, compared outside any expression (the keyed lookup of
// stored objects does not know these IDs); none for an empty ID or when none has it.
om::Object* FindMeasurement(TComRequestEvaluator& e, const QString& className, const QString& id);

}  // namespace materials
