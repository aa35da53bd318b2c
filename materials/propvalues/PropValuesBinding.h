#pragma once
// The property-value windows in the catalog's windows (Extensions.h): the property panel provider (the properties
// frame of a window's panel, the value dialog, the source window of an inherited value, the set editor of the
// search, the dialogs automation clients ask for with "setpropertydialog"), the properties page of the object
// wizards, the context choice ("context", also "selectcontext" of automation clients), the context manager of the
// main window's "Сервис" ("contexts") and the unit choice ("unit", "measurementunitselect"); and the windows of a
// value and of a context by class.

#include "materials/catalog/core/Extensions.h"

#include <QStringView>

namespace materials {

namespace extid {
// The opener of the context manager, the property page of the object wizards, the property panels.
inline constexpr QStringView Contexts = u"contexts";
inline constexpr QStringView PropertiesPage = u"page.properties";
inline constexpr QStringView PropertyPanels = u"propvalues";
}  // namespace extid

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
