/*
 * Cuts, trims, pads and searches short texts, and turns numbers into text and back. Text
 * conversions build on one another: a number is first printed in fixed point with a point, then
 * trimmed, then given its comma for display. Reading runs the other way, from the shown separator
 * to a point and then through one strict decimal conversion. Nothing here keeps state, and a
 * failed conversion is told by a flag or a false result, not by an exception.
 */
#include "plugins/common/TextRoutines.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace plugins {

namespace {

QString shortText(const QString& text) {
    return text.left(ShortTextLimit);
}

// The blank counts as printable in IsPrintable but must not stop a trim, so it is taken out here
// for both trimming loops.
bool isPrintableNonBlank(QChar c) {
    return IsPrintable(c) && c != u' ';
}

// The decimal characters of a conversion, with blanks around them dropped; empty when anything but
// Latin-1 is inside.
std::string conversionText(const QString& text) {
    // The cut comes before the trim, so leading blanks use up part of the 255 characters.
    const QString trimmed = shortText(text).trimmed();
    std::string s;
    s.reserve(size_t(trimmed.size()));
    for (QChar c : trimmed) {
        // One character above 127 empties the whole text, so both conversions then fail instead of
        // reading the digits around it; it also keeps the narrowing to char below lossless.
        if (c.unicode() > 127) {
            return {};
        }
        s.push_back(char(c.unicode()));
    }
    return s;
}

}  // namespace

bool IsPrintable(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 32 && u <= 126) || (u >= 0x0410 && u <= 0x044F);
}

QString TrimLeftPrintable(const QString& text) {
    const QString s = shortText(text);
    qsizetype i = 0;
    // Only the leading run goes: unprintable characters after the first printable non-blank one
    // stay in the text.
    while (i < s.size() && !isPrintableNonBlank(s.at(i))) {
        ++i;
    }
    return s.mid(i);
}

QString TrimRightPrintable(const QString& text) {
    const QString s = shortText(text);
    qsizetype n = s.size();
    while (n > 0 && !isPrintableNonBlank(s.at(n - 1))) {
        --n;
    }
    return s.left(n);
}

QString TrimPrintable(const QString& text) {
    return TrimLeftPrintable(TrimRightPrintable(text));
}

QString PadRight(const QString& text, int width, QChar fill) {
    const QString s = shortText(text);
    // The clamp keeps the fill count from going negative and the result within 255. A text longer
    // than the width is cut to it, keeping its left part.
    width = qBound(0, width, int(ShortTextLimit));
    return s.size() >= width ? s.left(width) : s + QString(width - s.size(), fill);
}

QString PadLeft(const QString& text, int width, QChar fill) {
    const QString s = shortText(text);
    width = qBound(0, width, int(ShortTextLimit));
    return s.size() >= width ? s.left(width) : QString(width - s.size(), fill) + s;
}

QString PadCenter(const QString& text, int width, QChar fill) {
    const QString s = shortText(text);
    width = qBound(0, width, int(ShortTextLimit));
    if (s.size() >= width) {
        return s.left(width);
    }
    const qsizetype k = width - s.size();
    // An odd remainder puts the extra fill character on the right: "abc" in width 6 has k = 3,
    // giving one before and two after.
    return QString(k / 2, fill) + s + QString(k - k / 2, fill);
}

QString Spaces(int count) {
    return QString(qBound(0, count, int(ShortTextLimit)), u' ');
}

int PosFrom(const QString& text, QChar c, int start) {
    const QString s = shortText(text);
    if (start < 1 || start > s.size()) {
        return 0;
    }
    // Turns the 1-based start into an index and the found index back into a position; a miss is -1
    // and so becomes 0.
    return int(s.indexOf(c, start - 1) + 1);
}

QString FormatFixed(int width, int decimals, double value) {
    const QString digits = QString::number(value, 'f', qBound(0, decimals, 64));
    // The width is only a minimum, unlike in the Pad routines: digits that need more room are kept
    // whole, up to the 255 limit.
    return shortText(digits.size() >= width ? digits : QString(width - digits.size(), u' ') + digits);
}

QString FormatInt(long long value, int width) {
    const QString digits = QString::number(value);
    return shortText(digits.size() >= width ? digits : QString(width - digits.size(), u' ') + digits);
}

QString ShownNumbers(QString text) { return text.replace(u'.', ShownDecimalSeparator); }

QString CommaDecimalText(const QString& text) {
    QString s = shortText(text);
    while (s.endsWith(u' ')) {
        s.chop(1);
    }
    const qsizetype point = s.indexOf(u'.');
    if (point >= 0) {
        // Zeros are dropped only when there is a point, so "100" keeps its own. The loop cannot
        // run past the point, which leaves its index valid for the replacement below.
        while (s.endsWith(u'0')) {
            s.chop(1);
        }
        s[point] = u',';
        while (s.endsWith(u',')) {
            s.chop(1);
        }
    }
    return TrimLeftPrintable(s);
}

QString StripTrailingPoint(const QString& text) {
    QString s = shortText(text);
    while (s.endsWith(u' ')) {
        s.chop(1);
    }
    if (s.contains(u'.')) {
        while (s.endsWith(u'.')) {
            s.chop(1);
        }
    }
    return s;
}

QString CommaToPoint(const QString& text) {
    QString s = shortText(text);
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) {
        s[comma] = u'.';
    }
    return s;
}

QString ReplaceFirst(const QString& text, const QString& find, const QString& replacement) {
    QString s = shortText(text);
    // An empty search text would match at 0 and put the replacement in front, so it counts as not
    // found.
    const qsizetype at = find.isEmpty() ? -1 : s.indexOf(find);
    if (at >= 0) {
        s.replace(at, find.size(), replacement);
    }
    // The replacement may have lengthened the text, hence the second cut.
    return shortText(s);
}

QString WithLibraryText(const QString& words, const QString& libraryText) {
    const QString text = libraryText.trimmed();
    return text.isEmpty() ? words : words + QStringLiteral(" (") + text + u')';
}

QString FormatPercentS(const QString& format, const QStringList& values) {
    QString result;
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = format.indexOf(QStringLiteral("%s"), from);
        if (at < 0) {
            break;
        }
        result += format.mid(from, at - from) + value;
        // The search goes on in the format after the mark, so a "%s" inside an inserted value is
        // never filled. Values beyond the last mark are dropped.
        from = at + 2;
    }
    return result + format.mid(from);
}

double StrToFloatOk(const QString& text, bool& ok) {
    ok = false;
    const std::string s = conversionText(text);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    bool negative = false;
    // from_chars takes no leading plus, so the sign is read by hand. The check after it refuses a
    // second sign, which from_chars would otherwise accept as a minus in "+-5".
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first == last || *first == '+' || *first == '-') {
        return 0;
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    // The whole text must be used up, so "12abc" fails, as does a number out of range. The finite
    // check is needed because from_chars also reads "inf" and "nan".
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
        return 0;
    }
    ok = true;
    return negative ? -value : value;
}

double StrToFloat0(const QString& text) {
    bool ok = false;
    return StrToFloatOk(text, ok);
}

int StrToIntOk(const QString& text, bool& ok) {
    ok = false;
    const std::string s = conversionText(text);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // Only the plus is skipped by hand; from_chars reads a minus itself, so the lowest int
    // converts without a negation that would overflow.
    if (first != last && *first == '+') {
        ++first;
    }
    if (first == last || *first == '+') {
        return 0;
    }
    int value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last) {
        return 0;
    }
    ok = true;
    return value;
}

QString DegreesMinutesText(double degrees) {
    const double whole = std::trunc(degrees);
    // Adding 0.5 before truncation rounds to the nearest minute: 35.5 gives 0.5 * 60 + 0.5 = 30.5,
    // so 30. One-digit minutes get a leading zero below.
    const long long minutes = static_cast<long long>(std::trunc((degrees - whole) * 60 + 0.5));
    return PadLeft(TrimPrintable(FormatInt(static_cast<long long>(whole), 3)), 3, u' ') + QChar(0x00B0)
           + PadLeft(TrimPrintable(FormatInt(minutes, 2)), 2, u'0') + u'\'';
}

QString NumberText(double value) {
    // 12.5 is printed as "12.500000" and ends as "12,5"; the width of 13 has no effect on the
    // result, since the padding is trimmed off.
    return CommaDecimalText(FormatFixed(13, 6, value).trimmed());
}

double FieldNumberOk(const QString& text, bool& ok) {
    // Every separator becomes a point, so "1,5,2" turns into "1.5.2" and fails at the second point
    // instead of being read as 1.5.
    return StrToFloatOk(QString(text).replace(ShownDecimalSeparator, u'.'), ok);
}

bool FieldValue(const QString& text, double& value) {
    bool ok = false;
    // Stripping first lets a half-typed "12,," pass as 12, which FieldNumberOk refuses. On failure
    // the caller's value is overwritten with 0, so the result must be checked before it is used.
    value = StrToFloatOk(StripTrailingPoint(QString(text).replace(ShownDecimalSeparator, u'.')), ok);
    return ok;
}

QString StoredNumber(int decimals, double value) {
    return TrimPrintable(FormatFixed(8, decimals, value));
}

QString FieldText(int decimals, double value) {
    // The decimals keep their zeros, unlike in NumberText: 12.5 with two decimals shows as
    // "12,50".
    return ShownNumbers(StoredNumber(decimals, value));
}

}  // namespace plugins
