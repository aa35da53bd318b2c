#include "materials/model/ModelServices.h"

namespace materials {

ModelServicesSnapshot ModelServicesSnapshot::Take() {
    return {UnitConversionServices::Installed(), ObjectLookupServices::Installed(),
            DesignationServices::Installed(),    ClassifierServices::Installed(),
            CodificationServices::Installed(),   DeletionServices::Installed(),
            PresentationServices::Installed(),   FollowUpServices::Installed(),
            ConfigurationFilterServices::Installed()};
}

void ModelServicesSnapshot::Restore() const {
    UnitConversionServices::Installed() = units;
    ObjectLookupServices::Installed() = lookups;
    DesignationServices::Installed() = designations;
    ClassifierServices::Installed() = classifier;
    CodificationServices::Installed() = codification;
    DeletionServices::Installed() = deletion;
    PresentationServices::Installed() = presentation;
    FollowUpServices::Installed() = followUps;
    ConfigurationFilterServices::Installed() = filters;
}

void RegisterFollowUpList(const QString& name, std::function<void(om::Object&)> queue,
                          std::function<void(om::Object&)> forget) {
    FollowUpServices& lists = FollowUpServices::Installed();
    lists.followUpLists[name] = std::move(queue);
    if (forget) lists.followUpForget[name] = std::move(forget);
    else lists.followUpForget.erase(name);
}

void UnregisterFollowUpList(const QString& name) {
    FollowUpServices& lists = FollowUpServices::Installed();
    lists.followUpLists.erase(name);
    lists.followUpForget.erase(name);
}

void ForgetFollowUps(om::Object& object) {
    for (const auto& [name, forget] : FollowUpServices::Installed().followUpForget)
        if (forget) forget(object);
}

void QueueFollowUp(const QString& name, om::Object& object) {
    const auto& lists = FollowUpServices::Installed().followUpLists;
    const auto it = lists.find(name);
    if (it != lists.end() && it->second) it->second(object);
}

QString TranslateModelText(const QString& text) {
    const auto& translate = PresentationServices::Installed().translate;
    return translate ? translate(text) : text;
}

}  // namespace materials
