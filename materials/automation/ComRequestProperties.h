#pragma once
// The property requests: "properties" (an object's answer with its property values), "propertiesasxml" (the same,
// and the values as one XML text), "setproperty" (one value written from typed attributes) and
// "setpropertydialog" (the property-value dialog opened for a client).
//
// The value dialog and the context manager belong to the property windows above this library: "setpropertydialog"
// opens the dialog of the registered property panel provider, "selectcontext" chooses in the registered object
// picker "context" (Extensions.h); without them the requests are answered as names without a handler.

#include "materials/model/BusinessModel.h"

#include <functional>

namespace materials {

class TCatalogSpace;
class TComRequestEvaluator;

void RequestProperties(TComRequestEvaluator& e);
void RequestPropertiesAsXml(TComRequestEvaluator& e);
void RequestSetProperty(TComRequestEvaluator& e);
void RequestSetPropertyDialog(TComRequestEvaluator& e);
void RequestSelectContext(TComRequestEvaluator& e);

}  // namespace materials
