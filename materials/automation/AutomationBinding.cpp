#include "materials/automation/AutomationBinding.h"

#include "materials/automation/ComRequestCodification.h"
#include "materials/automation/ComRequestOCL.h"
#include "materials/automation/Location.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"

namespace materials {

namespace {

// The coatings' visibility under the user's material filter; the rest of the filters as they were.
class TCoatingFilter : public ConfigurationFilterServices::Forward {
public:
    using Forward::Forward;
    bool CoatingFitsFilter(om::Object& coating, const QString& objectId, const QString& propDefId) override {
        return IsCoatingVisibleForMaterial(ModelCast<TCoating>(&coating), objectId, propDefId);
    }
};

}  // namespace

TAutomationBinding::TAutomationBinding(TObjectSpace& space) : space_(space), previousRebind_(space.OnRebind) {
    RegisterExpressionTopic();
    RegisterCodificationTopics();
    installs_.Add<ConfigurationFilterServices, TCoatingFilter>(space_.Services(), space_.Services());
    space_.OnRebind = [this](TObjectSpace& rebound) {
        if (previousRebind_) previousRebind_(rebound);
        RebindMaterialsServers();
    };
}

TAutomationBinding::~TAutomationBinding() {
    space_.OnRebind = previousRebind_;
}

}  // namespace materials
