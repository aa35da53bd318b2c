#include "ornil2/base/ExternalFiles.h"

namespace ornil2 {

void AddFileNameWithCheck(SPArray<VanDocExternalFileUse>& list, VanDocExternalFileType type, const char16_t* name,
                          void* data, bool flag1, bool flag2, bool flag3, bool flag4) {
    if (!name || !*name) return;
    auto* use = new VanDocExternalFileUse(outside::ornil1::string(name), type, data, flag1, flag2, flag3, flag4);
    // The list is ordered by kind and hash only, so uses of one file by other objects stand side by side;
    // a use equal to one held (same data and first flag too) is not added again.
    unsigned at = 0;
    for (; at < list.Count() && *list[at] < *use; ++at) {
    }
    for (unsigned i = at; i < list.Count() && !(*use < *list[i]); ++i)
        if (*list[i] == *use) {
            delete use;
            return;
        }
    if (!list.Insert(at, use)) delete use;
}

bool CheckExternalFilesHandling(outside::ornil1::string& name, VanDocExternalFileType type,
                                ExternalFilesHandlingParam* param) {
    if (!param || !param->handler || name.empty()) return false;
    const char16_t* answer = param->handler(type, name.c_str());
    if (!answer) return false;
    name = outside::ornil1::string(answer);
    param->changed = true;
    return true;
}

} // namespace ornil2
