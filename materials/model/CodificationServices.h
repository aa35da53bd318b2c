#pragma once
// The codifier as the codes of a codification object derive through it (TCodificationObject).

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

struct CodificationServices : InstalledServices<CodificationServices> {
    // The code of a codification object composed from its template (parts joined by the delimiter), and whether a
    // mandatory part has no code. Unset: empty code, nothing missing.
    std::function<QString(om::Object& codificationObject, const QString& delimiter)> composeCodificationCode;
    std::function<bool(om::Object& codificationObject)> hasNilMandatoryCode;
};

}  // namespace materials
