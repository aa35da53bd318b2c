#pragma once

#include <QString>

namespace materials {

// The display form of every number of the program: at most 10 significant digits with the program's decimal
// separator, in fixed notation while that stays short and in exponent form ("1,23456E+5") beyond. 0 is "0".
QString FormatFloatValue(double value);
// "0" for 0; otherwise FormatFloatValue with "+" in front of positive values.
QString SignedFloatText(double value);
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

    static QString FormatFloat(double value) { return FormatFloatValue(value); }
    // "low - high".
    static QString FormatRange(double low, double high);
    // "nominal(±dev)" when both deviations show alike, else "nominal(+upper;-lower)", upper deviation first.
    static QString FormatTolerance(double nominal, double low, double high);
    // "1" or "0".
    static QString BoolToText(bool value);
    // True exactly for a one-character text "1", "T" or "Y" in either case.
    static bool TextToBool(const QString& text);
    static QString IntToText(int value);
    // The decimal integer; 0 when the text is not one.
    static int TextToInt(const QString& text);
};

}  // namespace materials
