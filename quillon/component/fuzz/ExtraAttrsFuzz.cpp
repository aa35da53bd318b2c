// The extra-attribute text an automation client hands SetExtraAttrs. Reading it may refuse the text (the
// component's own Error) but never crash or hang, and what it accepts is what the server may be sent: every
// item has a code, a known type and no "FreeValue" placeholder left in its list.

#include "quillon/component/ApiObjects.h"

#include "quillon/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        for (const quillon::ExtraAttrItem& item : quillon::ParseExtraAttrs(text)) {
            if (item.code.isEmpty() || (item.type != 3 && item.type != 4 && item.type != 14) ||
                item.dataList == QLatin1String("FreeValue") || item.name.contains(QChar(13)))
                std::abort();
        }
    } catch (const quillon::Error&) {
    }
    // The comma text of the item's fields never loses a value boundary: as many unquoted commas as values less one.
    const QStringList fields = text.split(QLatin1Char('|'));
    const QString comma = quillon::CommaText(fields);
    qsizetype separators = 0;
    bool quoted = false;
    for (const QChar c : comma) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            ++separators;
    }
    if (separators != fields.size() - 1)
        std::abort();
    return 0;
}
