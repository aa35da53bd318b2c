#pragma once
// The designation builder as the model reaches it: designations of typo-sizes and sortament instances, the
// schema of a pattern and the rebuilding of what depends on it, the drawn designation and the sort text.

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <QImage>

#include <functional>

namespace materials {

struct DesignationServices : InstalledServices<DesignationServices> {
    // Designations of typo-sizes: the builder (by mode), the property values a typo-size must have, and its key.
    // Unset builder: empty designations, and a typo-size cannot be given a valid one (EnsureValidDesignation
    // raises); unset values and key: the model's own (EnsureTypoSizeValues, GetItemKey).
    std::function<QString(om::Object&, int)> buildDesignation;
    std::function<void(om::Object&)> ensureTypoSizeValues;
    std::function<QString(om::Object&)> typoSizeItemKey;
    // The schema text of a pattern, and the rebuilding of the designations that depend on a pattern (with the
    // database updated when asked). Unset: empty schema, nothing rebuilt.
    std::function<QString(om::Object& pattern)> designationSchema;
    std::function<void(om::Object& pattern, bool updateDatabase)> recalculateDesignations;
    // The picture of an object's designation drawn with the object's font and background (GetBitMap). Unset: an
    // empty picture.
    std::function<QImage(om::Object&)> designationBitmap;
    // The sort text of a sortament instance (its designation fields in the pattern's custom order). Unset: the
    // instance's name, after its status digits when the pattern orders by status.
    std::function<QByteArray(om::Object& instance)> sortamentExOrder;
};

}  // namespace materials
