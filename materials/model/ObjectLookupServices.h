#pragma once
// Lookups of keys and codes that also read the catalog database (FindObjectByKey and the objects by code of
// ModelHelpers.h). Unset, each searches the objects in memory.

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

struct ObjectLookupServices : InstalledServices<ObjectLookupServices> {
    // The object that a text key names in a class ("V…" identifiers, "P<id>", "M<serial>", "EK_<key>"): the object
    // space's lookup, which also reads the database. Unset: the objects in memory are searched.
    std::function<om::Object*(om::System&, const QString& className, const QString& key)> findObjectByKey;
    // The database id of the row of `table` ("MATERIAL", "SORTAMENTEX") whose CODE is `code`, the code passed as a
    // bound parameter; -1 when there is none. Unset: the objects in memory are searched.
    std::function<qint64(om::System&, const QString& table, const QString& code)> findIdByCode;
    // Before a window edits a stored object: raises EObjectsGone naming it when another program deleted it from
    // the catalog (the object has left memory then, as after a refused save). Unset: no check.
    std::function<void(om::Object&)> expectStored;
};

}  // namespace materials
