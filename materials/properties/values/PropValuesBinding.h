#pragma once
// The property-value windows in the program: the unit choice that automation clients ask for
// ("measurementunitselect"), the value dialog ("setpropertydialog") and the
// context choice ("selectcontext"). Start-up calls InstallPropValueWindows() once the catalog's windows are installed.

namespace materials {

void InstallPropValueWindows();
void UninstallPropValueWindows();

}  // namespace materials
