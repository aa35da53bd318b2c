/*
 * Reads a Variant's value as another type and defines the text forms of numbers and Booleans. The
 * conversion methods switch on the held type, return a default for an empty value and raise
 * ConversionError where no conversion exists. For numbers and Booleans, text is trimmed and tried
 * as a Boolean word or a number, with ParseDouble shared by the three readers. toString writes
 * forms those readers accept, so a finite number or a Boolean turned into text can be read back.
 */
#include "outside/bosimple/Variant.h"

#include "outside/bosimple/Error.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace outside::bosimple {

namespace {

QString typeName(Variant::Type type) {
    switch (type) {
    case Variant::Type::Empty: return QStringLiteral("empty");
    case Variant::Type::Bool: return QStringLiteral("Boolean");
    case Variant::Type::Int: return QStringLiteral("integer");
    case Variant::Type::Double: return QStringLiteral("float");
    case Variant::Type::String: return QStringLiteral("text");
    case Variant::Type::Bytes: return QStringLiteral("byte array");
    case Variant::Type::Object: return QStringLiteral("object");
    }
    return {};
}

// "True" and "False" are how Booleans are written as text; read as numbers they give what the Boolean gives.
bool parseBoolWord(const QString& text, bool& value) {
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        value = true;
    else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        value = false;
    else
        return false;
    return true;
}

[[noreturn]] void raiseConversion(Variant::Type from, const QString& to) {
    throw ConversionError(QStringLiteral("Can't convert %1 value to %2").arg(typeName(from), to));
}

[[noreturn]] void raiseTextConversion(const QString& text, const QString& to) {
    throw ConversionError(QStringLiteral("\"%1\" is not a valid %2 value").arg(text, to));
}

// The range is checked after rounding. In the default rounding mode 2.5 gives 2, 3.5 gives 4 and
// 2147483647.4 fits, but 2147483647.5 becomes 2147483648 and is refused.
std::int32_t roundToInt32(double value, const QString& shown) {
    // Half to even, as the automation clients of this library have always rounded.
    const double rounded = std::nearbyint(value);
    // NaN would pass both range comparisons, so isfinite has to catch it. The check must come
    // before the cast, which is undefined for a value out of range.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min()
        || rounded > std::numeric_limits<std::int32_t>::max())
        raiseTextConversion(shown, QStringLiteral("integer"));
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

// The C locale keeps the decimal sign a point whatever the user's settings. The shortest precision
// gives the fewest digits that read back as the same double, so 0.1 is written "0.1".
QString FormatDouble(double value) {
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

// On failure the value is left untouched. Empty text is a failure here, while the callers in this
// file treat it as zero or false before calling.
bool ParseDouble(const QString& text, double& value) {
    QString normal = text.trimmed();
    // A comma counts as a decimal sign, not as a thousands separator: "1,5" gives 1.5 and "1,234"
    // gives 1.234, while "1,234,5" becomes "1.234.5" and is refused.
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    if (normal.isEmpty())
        return false;
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double parsed = c.toDouble(normal, &ok);
    // "inf" and "nan" are words, not numbers: a text is read as a number only when it gives a finite one, as a
    // text past the range of doubles ("1e999") is refused.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool Variant::toBool() const {
    switch (type()) {
    case Type::Empty: return false;
    case Type::Bool: return std::get<bool>(value_);
    case Type::Int: return std::get<std::int32_t>(value_) != 0;
    case Type::Double: return std::get<double>(value_) != 0.0;
    case Type::String: {
        const QString text = std::get<QString>(value_).trimmed();
        bool word = false;
        // Words are tried before numbers: " TRUE " gives true, "0,0" gives false, "2" gives true
        // and "abc" raises.
        if (parseBoolWord(text, word))
            return word;
        if (text.isEmpty())
            return false;
        double number = 0;
        if (ParseDouble(text, number))
            return number != 0.0;
        raiseTextConversion(text, QStringLiteral("Boolean"));
    }
    default: raiseConversion(type(), QStringLiteral("Boolean"));
    }
}

std::int32_t Variant::toInt() const {
    switch (type()) {
    case Type::Empty: return 0;
    case Type::Bool: return std::get<bool>(value_) ? 1 : 0;
    case Type::Int: return std::get<std::int32_t>(value_);
    case Type::Double: {
        const double value = std::get<double>(value_);
        return roundToInt32(value, FormatDouble(value));
    }
    case Type::String: {
        const QString text = std::get<QString>(value_).trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        // Plain whole numbers end here. "2,5" goes on to ParseDouble and rounds to 2, "1e3" gives
        // 1000, and "99999999999" fails here and is then refused by the range check.
        const int whole = text.toInt(&ok);
        if (ok)
            return whole;
        double number = 0;
        bool word = false;
        if (parseBoolWord(text, word))
            return word ? 1 : 0;
        if (!ParseDouble(text, number))
            raiseTextConversion(text, QStringLiteral("integer"));
        return roundToInt32(number, text);
    }
    default: raiseConversion(type(), QStringLiteral("integer"));
    }
}

double Variant::toDouble() const {
    switch (type()) {
    case Type::Empty: return 0.0;
    case Type::Bool: return std::get<bool>(value_) ? 1.0 : 0.0;
    case Type::Int: return std::get<std::int32_t>(value_);
    case Type::Double: return std::get<double>(value_);
    case Type::String: {
        const QString text = std::get<QString>(value_).trimmed();
        if (text.isEmpty())
            return 0.0;
        double number = 0;
        bool word = false;
        // ParseDouble would refuse these words, so they are handled first; the "True" that
        // toString writes reads as 1.0.
        if (parseBoolWord(text, word))
            return word ? 1.0 : 0.0;
        if (!ParseDouble(text, number))
            raiseTextConversion(text, QStringLiteral("float"));
        return number;
    }
    default: raiseConversion(type(), QStringLiteral("float"));
    }
}

QString Variant::toString() const {
    switch (type()) {
    case Type::Empty: return {};
    case Type::Bool: return std::get<bool>(value_) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int: return QString::number(std::get<std::int32_t>(value_));
    case Type::Double: return FormatDouble(std::get<double>(value_));
    // Returned untrimmed, unlike in the number and Boolean readers.
    case Type::String: return std::get<QString>(value_);
    default: raiseConversion(type(), QStringLiteral("text"));
    }
}

// Text is not encoded but refused, so a caller holding text has to make the bytes itself.
QByteArray Variant::toBytes() const {
    switch (type()) {
    case Type::Empty: return {};
    case Type::Bytes: return std::get<QByteArray>(value_);
    default: raiseConversion(type(), QStringLiteral("byte array"));
    }
}

// An empty value gives a null reference, so a caller has to test the result. A held object is
// shared, not copied.
Reference Variant::toObject() const {
    switch (type()) {
    case Type::Empty: return {};
    case Type::Object: return std::get<Reference>(value_);
    default: raiseConversion(type(), QStringLiteral("object"));
    }
}

}  // namespace outside::bosimple
