#pragma once
// The visibility of coatings and suppliers under the user's configuration, where it needs more than the objects
// in memory.

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

struct ConfigurationFilterServices : InstalledServices<ConfigurationFilterServices> {
    // Whether a coating is assigned, under the filter property definition, to the filter object or one of its parent
    // groups (the coatings module). Unset: no coating fits.
    std::function<bool(om::Object& coating, const QString& objectId, const QString& propDefId)> coatingFitsFilter;
    // Whether a supplier or a supplier group is visible while the user's configuration checks applicability, its
    // lists read from the database first. Unset: the members already in memory are read.
    std::function<bool(om::Object& supplierOrGroup)> supplierVisible;
};

}  // namespace materials
