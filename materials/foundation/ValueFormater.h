#pragma once

#include <QString>

namespace materials {

// How a number is written. Short: in fixed notation while that stays short, in exponent form ("1,23456E+5") beyond.
// Usual: a property value's number as a reader writes it, in fixed notation up to fifteen digits before the
// separator and down to four zeros after it ("980000000", "0,00012345678"), in exponent form only beyond.
enum class TNotation { Short, Usual };
// The display form of every number of the program: at most 10 significant digits with the program's decimal
// separator, in the notation asked for. 0 is "0".
QString FormatFloatValue(double value, TNotation notation = TNotation::Short);
// "0" for 0; otherwise FormatFloatValue with "+" in front of positive values.
QString SignedFloatText(double value, TNotation notation = TNotation::Short);
// Reads a number typed with "," or "." as decimal separator, a Latin or Cyrillic exponent letter, blanks
// around it and an optional sign. False for any other text and for infinite or undefined values. The
// program's decimal separator is the same afterwards as before.
bool TryParseFloat(const QString& text, double& value);
// The value of a text that TryParseFloat accepts; 0 for any other text.
double ParseFloat(const QString& text);

// How numbers, ranges, tolerances, Booleans and integers look as text. The configuration stores Booleans and
// integers through BoolToText/TextToBool and IntToText/TextToInt.
class TValueFormater {
public:
    TValueFormater() = delete;

    static QString FormatFloat(double value, TNotation notation = TNotation::Short) {
        return FormatFloatValue(value, notation);
    }
    // "low - high".
    static QString FormatRange(double low, double high, TNotation notation = TNotation::Short);
    // "nominal(±dev)" when both deviations show alike, else "nominal(+upper;-lower)", upper deviation first.
    static QString FormatTolerance(double nominal, double low, double high, TNotation notation = TNotation::Short);
    // "1" or "0".
    static QString BoolToText(bool value);
    // True exactly for a one-character text "1", "T" or "Y" in either case.
    static bool TextToBool(const QString& text);
    static QString IntToText(int value);
    // The decimal integer; 0 when the text is not one.
    static int TextToInt(const QString& text);
};

}  // namespace materials
