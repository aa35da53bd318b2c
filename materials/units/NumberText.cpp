#include "materials/units/NumberText.h"

#include <charconv>
#include <string>

namespace materials {

std::optional<double> ParseDecimalText(QStringView text, QChar separator) {
    // Copied into plain ASCII with a point, so that from_chars does the rounding exactly once.
    std::string ascii;
    ascii.reserve(static_cast<size_t>(text.size()));
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isDigit = [&](qsizetype at) { return at < n && text[at] >= u'0' && text[at] <= u'9'; };
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii += '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (isDigit(i)) { ascii += char(text[i++].unicode()); ++mantissaDigits; }
    if (i < n && text[i] == separator) {
        ascii += '.';
        ++i;
        while (isDigit(i)) { ascii += char(text[i++].unicode()); ++mantissaDigits; }
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ascii += char(text[i++].unicode());
        if (!isDigit(i)) return std::nullopt;
        while (isDigit(i)) ascii += char(text[i++].unicode());
    }
    if (i != n) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Out of range reads as an error, as a number too large for a double is no number the program can use.
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

QString StorageNumberText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return QString::number(value, 'g', 17);
    return QString::fromLatin1(buffer, end - buffer);
}

}  // namespace materials
