#include "materials/foundation/ValueFormater.h"

#include "materials/foundation/DecimalSeparator.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace materials {

namespace {

// Removes trailing zeros of a fraction and then a trailing separator: "1,5000" -> "1,5", "2,000" -> "2".
void StripFractionZeros(QString& digits, QChar separator) {
    if (!digits.contains(separator)) return;
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    if (digits.endsWith(separator)) digits.chop(1);
}

// The digits of a finite value in C notation whatever the C library's locale is (Qt sets it from the
// environment, and printf would then write "1,5" under a Russian locale).
QString FloatCText(double value, std::chars_format format, int precision) {
    char buffer[512];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return QString::fromLatin1(buffer, r.ec == std::errc() ? qsizetype(r.ptr - buffer) : 0);
}

// Blanks, an optional sign, digits with at most one separator, an optional exponent with an optional sign.
bool ParseFloatWithSeparator(const QString& text, QChar separator, double& value) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = s.size();
    QString c;  // the number in C notation
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) c += s[i++];
    int mantissaDigits = 0;
    bool separatorSeen = false;
    for (; i < n; ++i) {
        if (s[i].isDigit() && s[i].unicode() < 128) {
            c += s[i];
            ++mantissaDigits;
        } else if (s[i] == separator && !separatorSeen) {
            c += QLatin1Char('.');
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return false;
    if (i < n && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e'))) {
        c += QLatin1Char('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) c += s[i++];
        int exponentDigits = 0;
        for (; i < n && s[i].isDigit() && s[i].unicode() < 128; ++i, ++exponentDigits) c += s[i];
        if (exponentDigits == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    const double parsed = QLocale::c().toDouble(c, &ok);
    // A number out of the range of doubles is refused like an infinite one.
    if (!ok) return false;
    value = parsed;
    return true;
}

}  // namespace

QString FormatFloatValue(double value, TNotation notation) {
    if (value == 0) return QStringLiteral("0");
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const QChar separator = DecimalSeparator();

    // Ten significant digits in exponent form: "-1.500000000e+03".
    const QString exponentForm = FloatCText(value, std::chars_format::scientific, 9);
    const qsizetype e = exponentForm.indexOf(QLatin1Char('e'));
    QString mantissa = exponentForm.left(e);
    mantissa.replace(QLatin1Char('.'), separator);
    StripFractionZeros(mantissa, separator);
    const int exponent = exponentForm.mid(e + 1).toInt();
    if (exponent == 0) return mantissa;

    // The usual notation: the ten significant digits in fixed notation, without the exponent's zeros of a short form.
    if (notation == TNotation::Usual && exponent >= -5 && exponent < 15) {
        QString fixed = FloatCText(value, std::chars_format::fixed, std::max(0, 9 - exponent));
        fixed.replace(QLatin1Char('.'), separator);
        StripFractionZeros(fixed, separator);
        return fixed;
    }
    // Fixed notation while the digits before "E" and the exponent fit into eleven places.
    const qsizetype p = mantissa.size() + 1;
    if (p + std::abs(exponent) <= 11) {
        QString fixed = FloatCText(value, std::chars_format::fixed, 10);
        fixed.replace(QLatin1Char('.'), separator);
        StripFractionZeros(fixed, separator);
        return fixed;
    }
    return mantissa + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QString::number(std::abs(exponent));
}

QString SignedFloatText(double value, TNotation notation) {
    if (value == 0) return QStringLiteral("0");
    const QString text = FormatFloatValue(value, notation);
    return value > 0 ? QLatin1Char('+') + text : text;
}

bool TryParseFloat(const QString& text, double& value) {
    QString s = text;
    // A number typed with the Cyrillic exponent letter is read like one with the Latin letter.
    s.replace(QChar(0x0415), QLatin1Char('E')).replace(QChar(0x0435), QLatin1Char('E'));
    double parsed = 0;
    TDecimalSeparatorScope separatorScope(QLatin1Char(','));
    bool ok = ParseFloatWithSeparator(s, DecimalSeparator(), parsed);
    if (!ok) {
        SetDecimalSeparator(QLatin1Char('.'));
        ok = ParseFloatWithSeparator(s, DecimalSeparator(), parsed);
    }
    if (!ok) return false;
    value = parsed;
    return std::isfinite(parsed);
}

double ParseFloat(const QString& text) {
    double value = 0;
    return TryParseFloat(text, value) ? value : 0;
}

QString TValueFormater::FormatRange(double low, double high, TNotation notation) {
    return FormatFloatValue(low, notation) + QStringLiteral(" - ") + FormatFloatValue(high, notation);
}

QString TValueFormater::FormatTolerance(double nominal, double low, double high, TNotation notation) {
    const double dLow = low - nominal;
    const double dHigh = high - nominal;
    const auto text = [notation](double value) { return FormatFloatValue(value, notation); };
    if (dLow != dHigh && text(std::fabs(dHigh)) == text(std::fabs(dLow)))
        return QStringLiteral("%1(±%2)").arg(text(nominal), text(dHigh));
    return QStringLiteral("%1(%2;%3)").arg(text(nominal), SignedFloatText(dHigh, notation), SignedFloatText(dLow, notation));
}

QString TValueFormater::BoolToText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

bool TValueFormater::TextToBool(const QString& text) {
    if (text.size() != 1) return false;
    const QChar c = text[0].toUpper();
    return c == QLatin1Char('1') || c == QLatin1Char('T') || c == QLatin1Char('Y');
}

QString TValueFormater::IntToText(int value) { return QString::number(value); }

int TValueFormater::TextToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace materials
