#pragma once
// The property requests: "properties" (an object's answer with its property values), "propertiesasxml" (the same,
// and the values as one XML text), "setproperty" (one value written from typed attributes) and
// "setpropertydialog" (the property-value dialog opened for a client).

//
// The value dialog and the context manager belong to the property windows above this library; they install the
// two requests that open them ("setpropertydialog", "selectcontext") with InstallPropertyWindowRequests; until then
// those names are answered as names without a handler.

#include "materials/model/BusinessModel.h"

#include <functional>

namespace materials {

class TCatalogSpace;
class TComRequestEvaluator;

void RequestProperties(TComRequestEvaluator& e);
void RequestPropertiesAsXml(TComRequestEvaluator& e);
void RequestSetProperty(TComRequestEvaluator& e);

struct TPropertyWindows {
    // The dialog on an existing value (mode 1 edits, 0 shows) and on a new value of the definition in the context.
    std::function<void(TCatalogSpace&, TPropValue* value, om::Object* holder, int mode)> ShowValue;
    std::function<void(TCatalogSpace&, om::Object* holder, TPropDef* propDef, TContext* context)> ShowNewValue;
    // The context manager choosing a context: the chosen one, or `current` when cancelled.
    std::function<TContext*(TCatalogSpace&, TContext* current, bool editable)> SelectContext;
};
// Installs "setpropertydialog" and "selectcontext" over the windows; empty windows remove them.
void InstallPropertyWindowRequests(TPropertyWindows windows);

}  // namespace materials
