// The titles of normative documents are read from descriptions written by users of older catalogs: any text gives a
// title of at most 255 characters that is empty or ends with "." (unless it was cut), never a crash or a hang.
#include "materials/admin/UpdateSteps.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString title = materials::ExtractDocumentTitle(text);
    if (title.size() > 255) __builtin_trap();
    if (!title.isEmpty() && title.size() < 255 && !title.endsWith(u'.')) __builtin_trap();
    return 0;
}
