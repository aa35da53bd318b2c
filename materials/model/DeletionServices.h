#pragma once
// Deleting with a check of links, which the administration owns; the windows that delete reach it here.

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

struct DeletionServices : InstalledServices<DeletionServices> {
    // A leaf or any object (question, showWindow and askMode as DeleteObjectWithCheck takes them; deleteMode false
    // shows the links only), and a group with everything below it. Each answers whether the object was deleted.
    // Unset: nothing can be deleted this way (the windows offer no deletion).
    std::function<bool(om::Object& object, om::Object* extraObject, bool deleteMode, const QString& question,
                       bool showWindow, int askMode)> deleteObjectWithCheck;
    std::function<bool(om::Object& group, bool ask)> deleteTreeObjectWithCheck;
};

}  // namespace materials
