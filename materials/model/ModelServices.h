#pragma once
// Services of other subsystems that the business model's code-derived members call. Each subsystem installs its
// service when it starts; a member whose service is not installed derives its empty value.

#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

struct ModelServices {
    // The index of an object's picture in the program's common image list; -1 when not installed.
    std::function<int(om::Object&)> objectImageIndex;
    // The plain text of a rich-text description; without it the stored text is taken as it stands.
    std::function<QString(const QByteArray&)> richTextToPlainText;
    // Told of every value change of a member of a tree element, a sortament material or an enumeration item: the
    // follow-up work of the next save is queued by the member that changed.
    std::function<void(om::Object&, const om::MemberInfo&)> memberChangedHook;
    // Designations of typo-sizes: the builder (by mode), the property values a typo-size must have, and its key.
    std::function<QString(om::Object&, int)> buildDesignation;
    std::function<void(om::Object&)> ensureTypoSizeValues;
    std::function<QString(om::Object&)> typoSizeItemKey;
};

// The process-wide services of the model.
ModelServices& Services();

}  // namespace materials
