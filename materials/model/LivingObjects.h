#pragma once
// The objects of a list that are there and not deleted, as the catalog's logic and the automation server read
// lists of model objects.

#include "platform/objectmodel/Object.h"

#include <vector>

namespace materials {

// An object that is there and not deleted.
inline bool IsLiving(const om::Object* object) { return object && !object->isDeleted(); }
// The living objects of a list, in its order.
std::vector<om::Object*> LivingOf(const std::vector<om::Object*>& list);
// The same, each object once (its first place).
std::vector<om::Object*> UniqueLivingOf(const std::vector<om::Object*>& list);

}  // namespace materials
