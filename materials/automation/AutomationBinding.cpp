/*
 * Chains the servers' rebinding behind whatever handler the object space already had.
 */
#include "materials/automation/AutomationBinding.h"

#include "materials/automation/ComRequestOCL.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/space/ObjectSpace.h"

namespace materials {

TAutomationBinding::TAutomationBinding(TObjectSpace& space) : space_(space), previousRebind_(space.OnRebind) {
    RegisterExpressionTopic();
    space_.OnRebind = [this](TObjectSpace& rebound) {
        if (previousRebind_) previousRebind_(rebound);
        RebindMaterialsServers();
    };
}

// The space must still be alive here, and bindings stacked on one space must go newest first, or a
// dead binding's handler comes back.
TAutomationBinding::~TAutomationBinding() {
    space_.OnRebind = previousRebind_;
}

}  // namespace materials
