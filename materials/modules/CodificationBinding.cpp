/*
 * Routes two model hooks through casts to TCodificationObject and chains a handler onto the
 * space's activation. The constructor copies the old handler and services before overwriting them,
 * so nested bindings must be destroyed in reverse order.
 */
#include "materials/modules/CodificationBinding.h"

#include "materials/model/ModelCast.h"
#include "materials/model/space/ObjectSpace.h"
#include "materials/modules/Codification.h"

namespace materials {

void InstallCodificationServices() {
    ModelServices& services = Services();
    services.composeCodificationCode = [](om::Object& object, const QString& delimiter) {
        return ComposeCodificationCode(ModelCast<TCodificationObject>(&object), delimiter);
    };
    services.hasNilMandatoryCode = [](om::Object& object) {
        return CodificationObjectHasNilMandatoryCode(ModelCast<TCodificationObject>(&object));
    };
}

TCodificationBinding::TCodificationBinding(TObjectSpace& space)
    : space_(space), previousActivate_(space.OnActivate), previousServices_(Services()) {
    InstallCodificationServices();
    space_.OnActivate = [this](TObjectSpace& activated) {
        // The topics are ensured first, so the earlier handler already finds them.
        if (om::System* system = activated.GetSystem()) EnsureCodificationTopics(*system);
        if (previousActivate_) previousActivate_(activated);
    };
    // An already active space has had its activation, so the topics are ensured here directly.
    if (space_.IsActive() && space_.GetSystem()) EnsureCodificationTopics(*space_.GetSystem());
}

TCodificationBinding::~TCodificationBinding() {
    space_.OnActivate = previousActivate_;
    ModelServices& services = Services();
    // Other members of Services() keep their current values.
    services.composeCodificationCode = previousServices_.composeCodificationCode;
    services.hasNilMandatoryCode = previousServices_.hasNilMandatoryCode;
}

}  // namespace materials
