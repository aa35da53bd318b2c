#pragma once

// Fixed-width text routines of the plug-ins' edits, reports and result files. Like the short strings
// they were written for, each routine works on at most 255 characters and returns at most 255.

#include <QString>
#include <QStringList>

namespace plugins {

constexpr qsizetype ShortTextLimit = 255;

// Blanks and the printable characters: codes 32..126 and the Cyrillic letters А..я.
bool IsPrintable(QChar c);
QString TrimLeftPrintable(const QString& text);
QString TrimRightPrintable(const QString& text);
QString TrimPrintable(const QString& text);

QString PadRight(const QString& text, int width, QChar fill);
QString PadLeft(const QString& text, int width, QChar fill);
QString PadCenter(const QString& text, int width, QChar fill);
QString Spaces(int count);
// 1-based position of `c` at or after `start`; 0 when there is none.
int PosFrom(const QString& text, QChar c, int start);

// Fixed-point text with "." and `decimals` decimals, blank-padded on the left to `width` (never cut).
QString FormatFixed(int width, int decimals, double value);
QString FormatInt(long long value, int width);
// Report form of a number: trailing zeros of the decimals go, the point becomes a comma, and a
// comma left at the end goes too ("12.500" -> "12,5", "12.000" -> "12").
QString CommaDecimalText(const QString& text);
// The decimal separator of every number the plug-ins' windows and reports show and a user types into them: the
// comma their reports have always printed. The files the plug-ins write and read keep the point.
inline constexpr char16_t ShownDecimalSeparator = u',';
// A text of numbers as the windows show it: every decimal point becomes the shown separator ("2.020" -> "2,020",
// "0.75 / 0.75" -> "0,75 / 0,75").
QString ShownNumbers(QString text);
// Drops trailing blanks and, when the text holds a point, trailing points.
QString StripTrailingPoint(const QString& text);
// The first "," becomes ".".
QString CommaToPoint(const QString& text);
QString ReplaceFirst(const QString& text, const QString& find, const QString& replacement);

// A text of a library or of the system (Qt's and the run-time library's texts are English) as a message shows it:
// in brackets after the user's words for what failed ("не удалось открыть файл (Permission denied)"); the words
// alone when there is no such text.
QString WithLibraryText(const QString& words, const QString& libraryText);

// Puts `values` in place of the "%s" marks of `format`, in order (a translated text keeps its marks);
// marks without a value stay. Not limited to 255 characters: paths go through it.
QString FormatPercentS(const QString& format, const QStringList& values);

// Decimal conversion with "." as separator; blanks around the number are allowed. Failure gives
// `ok` false and 0.
double StrToFloatOk(const QString& text, bool& ok);
double StrToFloat0(const QString& text);
int StrToIntOk(const QString& text, bool& ok);

// The number a form field's text holds: the decimal conversion of the text with the shown separator (a point, as a
// pasted text may hold, reads the same); blanks around the number are allowed. Failure gives `ok` false and 0.
double FieldNumberOk(const QString& text, bool& ok);
// A form field's value: the text without trailing blanks and, when it holds a separator, trailing separators.
bool FieldValue(const QString& text, double& value);
// A value as files keep it: fixed point with "." in 8 characters with `decimals` decimals, trimmed.
QString StoredNumber(int decimals, double value);
// A value as a form field shows it: `StoredNumber` with the shown separator.
QString FieldText(int decimals, double value);

// Angle in degrees as " 35°30'": minutes rounded, a minute count of 60 is not carried into the degrees.
QString DegreesMinutesText(double degrees);
// Report form of a number with up to six decimals.
QString NumberText(double value);

}  // namespace plugins
