#include "materials/automation/AutomationBinding.h"

#include "materials/automation/ComRequestCodification.h"
#include "materials/automation/ComRequestOCL.h"
#include "materials/automation/Location.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"

namespace materials {

TAutomationBinding::TAutomationBinding(TObjectSpace& space)
    : space_(space),
      previousRebind_(space.OnRebind),
      previousCoatingFits_(ConfigurationFilterServices::Installed().coatingFitsFilter) {
    RegisterExpressionTopic();
    RegisterCodificationTopics();
    ConfigurationFilterServices::Installed().coatingFitsFilter = [](om::Object& coating, const QString& objectId,
                                                                    const QString& propDefId) {
        return IsCoatingVisibleForMaterial(ModelCast<TCoating>(&coating), objectId, propDefId);
    };
    space_.OnRebind = [this](TObjectSpace& rebound) {
        if (previousRebind_) previousRebind_(rebound);
        RebindMaterialsServers();
    };
}

TAutomationBinding::~TAutomationBinding() {
    space_.OnRebind = previousRebind_;
    ConfigurationFilterServices::Installed().coatingFitsFilter = previousCoatingFits_;
}

}  // namespace materials
