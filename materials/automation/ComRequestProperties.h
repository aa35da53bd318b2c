#pragma once
// The property requests: "properties" (an object's answer with its property values), "propertiesasxml" (the same,
// and the values as one XML text) and "setproperty" (one value written from typed attributes). "setpropertydialog"
// and "selectcontext", which open the property windows, are the windows' layer's
// (materials/automation/windows/WindowRequests.h).

#include "materials/model/BusinessModel.h"

#include <functional>

namespace materials {

class TComRequestEvaluator;

void RequestProperties(TComRequestEvaluator& e);
void RequestPropertiesAsXml(TComRequestEvaluator& e);
void RequestSetProperty(TComRequestEvaluator& e);

}  // namespace materials
