#pragma once
// The requests of automation clients that open the program's windows or call the libraries of the windows, which the
// windows' layer installs in the dispatcher (AutomationWindows.h): the choices "selectgroup" (a group in the group
// selection window), "selectproperty" (a definition in the property definitions' manager), "selectcontext" (a
// context in the registered object picker "context"), "measurementunitselect" (a unit in the picker "unit": the
// chosen unit, or the current one when the user cancels), "selectadmcategory" (a category in the categories window,
// read-only, select mode) and "setpropertydialog" (the property-value dialog of the registered property panel
// provider); and the favourites: "selected" (a favourite chosen in "Избранное") and "addtoselected". The modal
// windows are kept above the client's window. Without the property windows (Extensions.h) "setpropertydialog",
// "selectcontext" and "measurementunitselect" are answered as names without a handler.

#include <memory>

namespace materials {

class TCatalogSpace;
class TComRequestEvaluator;

void RequestSelectGroup(TComRequestEvaluator& e);
void RequestSelectProperty(TComRequestEvaluator& e);
void RequestSelected(TComRequestEvaluator& e);
void RequestAddToSelected(TComRequestEvaluator& e);
void RequestSetPropertyDialog(TComRequestEvaluator& e);
void RequestSelectContext(TComRequestEvaluator& e);
void RequestMeasurementUnitSelect(TComRequestEvaluator& e);
void RequestSelectAdmCategory(TComRequestEvaluator& e);

// The catalog space a request's window runs on: the main window's, or else one made in `own` over the object
// space's model; none without a connected object space.
TCatalogSpace* RequestCatalogSpace(TComRequestEvaluator& e, std::unique_ptr<TCatalogSpace>& own);

}  // namespace materials
