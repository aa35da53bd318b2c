#pragma once
// The property-value windows in the catalog's windows (Extensions.h): the property panel provider (the properties
// frame of a window's panel, the value dialog, the source window of an inherited value, the set editor of the
// search, the dialogs automation clients ask for with "setpropertydialog"), the properties page of the object
// wizards, the context choice ("context", also "selectcontext" of automation clients), the context manager of the
// main window's "Сервис" ("contexts") and the unit choice ("unit", "measurementunitselect"); and the windows of a
// value and of a context by class.

#include "materials/catalog/core/Extensions.h"

namespace materials {

// Registered while the object lives; the windows by class go with it too.
class TPropValueWindows {
public:
    explicit TPropValueWindows(TExtensionRegistry& registry);
    TPropValueWindows(const TPropValueWindows&) = delete;
    TPropValueWindows& operator=(const TPropValueWindows&) = delete;

private:
    TExtensionSet extensions_;
};

}  // namespace materials
