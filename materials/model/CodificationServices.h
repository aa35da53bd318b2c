#pragma once
// The codifier as the codes of a codification object derive through it (TCodificationObject).

#include "platform/objectmodel/Object.h"

namespace materials {

class CodificationServices {
public:
    virtual ~CodificationServices() = default;
    // The code of a codification object composed from its template (parts joined by the delimiter), and whether a
    // mandatory part has no code. The model's own: empty code, nothing missing.
    virtual QString ComposeCodificationCode(om::Object& codificationObject, const QString& delimiter);
    virtual bool HasNilMandatoryCode(om::Object& codificationObject);
};

}  // namespace materials
