#pragma once
// The automation server's windows, which the program installs over its object space at its start: in the
// dispatcher the requests that open the catalog's windows or call the libraries of the windows (WindowRequests.h,
// ComRequestCoatings.h, ComRequestCodification.h with its topics, ComRequestDeleteObject.h); the main window's
// selection (TComRequestEvaluator::SelectRunner); the windows shown for clients (ClientWindows.h: kept above the
// client's window, watched while a call runs, cancelled with it); and the coatings' visibility under the user's
// material filter (CoatingFitsFilter of the space's model services). What it replaced serves again when it goes.
//
//   TObjectSpace space; TAutomationBinding automation(space); TAutomationWindows windows(space);
//   TAutomationService service(bus);   // watches the windows installed when it is made

#include "materials/automation/ComRequest.h"
#include "materials/model/ModelServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace materials {

class IClientWindows;
class TCoating;
class TObjectSpace;

class TAutomationWindows {
public:
    explicit TAutomationWindows(TObjectSpace& space);
    ~TAutomationWindows();
    TAutomationWindows(const TAutomationWindows&) = delete;
    TAutomationWindows& operator=(const TAutomationWindows&) = delete;

private:
    std::unique_ptr<IClientWindows> windows_;
    IClientWindows* previousWindows_ = nullptr;
    std::function<bool(bool, QString&, qint64)> previousSelect_;
    std::vector<std::pair<QString, TComRequestHandler>> previousHandlers_;
    TServiceInstalls installs_;
};

// Whether the coating is assigned, under the property definition with key propDefKey, to the material (or material
// group) with key materialKey or to one of its parent groups. False for empty keys and on any failure.
bool IsCoatingVisibleForMaterial(TCoating* coating, const QString& materialKey, const QString& propDefKey);

}  // namespace materials
