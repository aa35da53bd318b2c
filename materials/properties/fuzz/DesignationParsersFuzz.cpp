// Texts of designation patterns and property values come from the catalog database and from other programs:
// special-symbol markers and expressions, and the prefix/suffix text of a size. No text may crash the parsers, a
// code is always a byte, and a prefix and suffix encoded together decode to themselves.

#include "materials/model/ModelHelpers.h"
#include "materials/properties/DesignationDrawing.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace materials;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    QString font;
    quint8 code = 0;
    ParseSpecialSymbolMarker(text, font, code);
    if (font.size() > text.size()) std::abort();
    ParseSpecialSymbolExpression(text, font, code);
    if (font.size() > text.size()) std::abort();
    const QChar symbol = SpecialSymbolCharacter(font, code);
    if (symbol.isNull() && code != 0) std::abort();

    QString prefix, suffix;
    DecodePrefixSuffix(text, 50, 255, prefix, suffix);
    if (prefix.size() > 50 || suffix.size() > 255) std::abort();

    // Halves of the input as a prefix and a suffix (without the markers, which an editor never lets through).
    QString first = text.left(text.size() / 2).left(255).trimmed();
    QString second = text.mid(text.size() / 2).left(255).trimmed();
    if (!first.contains(QLatin1String("Suffix:")) && !second.contains(QLatin1String("Suffix:")) &&
        !first.contains(QLatin1String("Prefix:"))) {
        DecodePrefixSuffix(EncodePrefixSuffix(first, second), 255, 255, prefix, suffix);
        if (prefix != first.trimmed() || suffix != second.trimmed()) std::abort();
    }
    return 0;
}
