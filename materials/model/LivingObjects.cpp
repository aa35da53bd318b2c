/*
 * Filters lists of object pointers through IsLiving into new vectors, order kept; the unique
 * variant searches its own output for each object, so its cost grows quadratically.
 */
#include "materials/model/LivingObjects.h"

#include <algorithm>

namespace materials {

std::vector<om::Object*> LivingOf(const std::vector<om::Object*>& list) {
    std::vector<om::Object*> out;
    for (om::Object* o : list)
        if (IsLiving(o)) out.push_back(o);
    return out;
}

std::vector<om::Object*> UniqueLivingOf(const std::vector<om::Object*>& list) {
    std::vector<om::Object*> out;
    for (om::Object* o : list)
        if (IsLiving(o) && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    return out;
}

}  // namespace materials
