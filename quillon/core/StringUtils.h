#pragma once
// Mark-based cutting of the component's texts (location strings, table strings, stored lists). Searches are
// plain and case-sensitive; a mark that is searched for is found at its first occurrence.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <bitset>
#include <vector>

namespace quillon {

// The text between the first StartMark and the first EndMark of Source (the end mark is searched from the
// beginning of Source). An empty StartMark starts at the beginning. False, with Text empty, when the start
// mark is missing, the end mark is missing, or the end mark's first occurrence lies before the text.
bool ExtractBetween(const QString& startMark, const QString& endMark, const QString& source, QString& text);
// The text after the Count-th StartMark up to the next EndMark (all of it when EndMark is empty). An empty
// StartMark skips nothing; Count 0 searches the whole Source for EndMark.
bool ExtractAfterMarks(const QString& startMark, const QString& endMark, const QString& source, int count,
                       QString& text);
// What ExtractAfterMarks gives for Count 1, 2, ... up to the first Count it finds nothing for, read in one pass
// (asking for each Count in turn searches and copies the source from its start every time, which a long text
// with many marks turns into gigabytes). The views point into Source; an empty StartMark gives none.
std::vector<QStringView> TextsAfterMarks(QStringView startMark, QStringView endMark, QStringView source);
// Deletes from the first StartMark through the end of the first EndMark (an empty StartMark means the start
// of S, an empty EndMark the last character). False, with S unchanged, when a mark is missing.
bool DeleteBetween(const QString& startMark, const QString& endMark, QString& s);
// Cuts the text before the first Mark off the front of S, removing the mark too, and returns it. Without
// the mark: S stays as it is and the result is empty (the text then has no more fields).
QString CutField(QString& s, const QString& mark);
// Every occurrence of Find replaced, scanning left to right; replaced text is not searched again. An empty
// Find leaves Source as it is.
QString ReplaceAll(const QString& source, const QString& find, const QString& replace);

// Delimiters are characters with codes 0-255; a character above 255 never delimits.
using CharSet = std::bitset<256>;
CharSet MakeCharSet(QStringView characters);

int WordCount(const QString& s, const CharSet& delims);
// 1-based position of the first character of the N-th word (N from 1); 0 when S has fewer words.
int WordPosition(int n, const QString& s, const CharSet& delims);
// The N-th word; empty when S has fewer words.
QString ExtractWord(int n, const QString& s, const CharSet& delims);

// A number written with "," or "." as decimal separator, whatever the locale; 0 when S is not a number.
double StrToFloatAnySep(const QString& s);
// The same, telling whether S is a finite number (blanks around it allowed).
bool TryStrToFloatAnySep(const QString& s, double& value);
// A decimal integer (blanks around it allowed, an optional sign); anything else raises Error
// "\"<text>\" is not a valid integer value", the conversion error of stored and served numbers.
int StrToInt(const QString& s);
// "True" or "False", the way stored flags and method answers write a boolean.
QString BoolText(bool value);
// The sort order of possible values: two numbers (either separator) by value, otherwise by UTF-16 code
// units; 1, -1 or 0.
int CompareNumberAware(const QString& first, const QString& second);
// What that order compares of a value, read once: a sort compares each value many times.
struct NumberAwareKey {
    explicit NumberAwareKey(const QString& value);
    QString text;  // the value with "," read as "."
    double number = 0;
    bool isNumber = false;
};
int CompareNumberAware(const NumberAwareKey& first, const NumberAwareKey& second);
// The same for two entries of a list; equal indexes compare as 0.
int CompareNumberAware(const QStringList& list, int index1, int index2);

}  // namespace quillon
