// The user's extra-properties file (UTF-16, or any bytes a damaged file holds): the list window's reader and
// the export-attribute walk. None may crash or hang; a damaged structure is the reader's own error.

#include "quillon/ui/ExtraProps.h"

#include "quillon/core/Errors.h"
#include "quillon/core/TextFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const QStringList lines = quillon::SplitLines(text);
    std::vector<quillon::ExtraPropItem> items;
    try {
        quillon::ReadExtraPropRecords(lines, items);
    } catch (const quillon::Error&) {
    }
    const QStringList pairs = quillon::ExtraProps::ExportAttrsOf(lines);
    if (pairs.size() % 2 != 0)
        __builtin_trap();
    return 0;
}
