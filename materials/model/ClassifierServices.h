#pragma once
// The classification engine behind a classification dispatcher (TClassificationDispatcher).

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

struct ClassifierServices : InstalledServices<ClassifierServices> {
    // Commands ("SetCurrentRoutine", "SetFilterOff", ...), value checks, creation checks and filters. Unset: no
    // active library (commands and creation answer false, checks true, filters do nothing).
    std::function<bool(om::Object& dispatcher, const QString& command, const QString& value, void* data)> classifierCommand;
    std::function<bool(om::Object& dispatcher, const QString& expression, const QString& key, const QString& data,
                       QString& constraints)> classifierValidate;
    std::function<bool(om::Object& dispatcher, const QString& expression, const QString& key)> classifierCanCreate;
    std::function<void(om::Object& dispatcher)> classifierApplyFilters;
};

}  // namespace materials
