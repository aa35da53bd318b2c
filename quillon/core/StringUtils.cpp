/*
 * Cuts, splits, converts and compares strings, keeping no state between calls. CutField combines
 * ExtractBetween and DeleteBetween to take a list apart field by field. The word functions walk
 * the string alike, a run of delimiters counting as one gap, and ExtractWord builds on
 * WordPosition. Fractions are read in the C locale after commas are turned into points, both for
 * conversion and for the number-aware comparisons.
 */
#include "quillon/core/StringUtils.h"

#include "quillon/core/Errors.h"

#include <QLocale>

#include <cmath>

namespace quillon {

bool ExtractBetween(const QString& startMark, const QString& endMark, const QString& source, QString& text) {
    text.clear();
    qsizetype start = 1;
    if (!startMark.isEmpty()) {
        // Positions here are 1-based so that 0 can mean "not found": for the marks [ and ] in
        // "a[bc]d" start is 2, from is 3 and end is 5, which copies the two characters "bc".
        start = source.indexOf(startMark) + 1;
        if (start == 0)
            return false;
    }
    const qsizetype end = source.indexOf(endMark) + 1;
    const qsizetype from = start + startMark.size();
    // Marks with nothing between them are a success with empty text. A missing end mark makes end
    // 0, which passes both tests and ends in false.
    if (from == end)
        return true;
    if (from < end) {
        text = source.mid(from - 1, end - from);
        return true;
    }
    return false;
}

bool ExtractAfterMarks(const QString& startMark, const QString& endMark, const QString& source, int count,
                       QString& text) {
    text.clear();
    QString rest = source;
    // Each round drops everything through one start mark: for "=" and ";" in "a=1;b=2;" with count
    // 2 the rest becomes "1;b=2;", then "2;", and the text is "2".
    for (int i = 0; i < count && !startMark.isEmpty(); ++i) {
        const qsizetype at = rest.indexOf(startMark);
        if (at < 0)
            return false;
        rest = rest.mid(at + startMark.size());
    }
    if (endMark.isEmpty()) {
        text = rest;
        return true;
    }
    const qsizetype end = rest.indexOf(endMark);
    if (end < 0)
        return false;
    text = rest.left(end);
    return true;
}

std::vector<QStringView> TextsAfterMarks(QStringView startMark, QStringView endMark, QStringView source) {
    std::vector<QStringView> texts;
    if (startMark.isEmpty())
        return texts;
    // The end mark found for one start serves every later start that still lies before it.
    qsizetype end = -1;
    for (qsizetype at = source.indexOf(startMark); at >= 0; at = source.indexOf(startMark, at + startMark.size())) {
        const qsizetype from = at + startMark.size();
        if (endMark.isEmpty()) {
            texts.push_back(source.mid(from));
            continue;
        }
        // For "=" and ";" in "a=1=2;" both starts use the end mark at index 5 and give "1=2" and
        // "2". When no end mark follows this start, none follows a later one either, hence the
        // break.
        if (end < from)
            end = source.indexOf(endMark, from);
        if (end < 0)
            break;
        texts.push_back(source.mid(from, end - from));
    }
    return texts;
}

bool DeleteBetween(const QString& startMark, const QString& endMark, QString& s) {
    const qsizetype index = startMark.isEmpty() ? 1 : s.indexOf(startMark) + 1;
    const qsizetype end = endMark.isEmpty() ? s.size() : s.indexOf(endMark) + 1;
    // In "x[ab]y" index is 2 and end is 5, so four characters go and "xy" stays; "]a[" gives -1
    // and is refused.
    const qsizetype length = end + endMark.size() - index;
    if (index < 1 || end < 1 || length <= 0)
        return false;
    s.remove(index - 1, length);
    return true;
}

QString CutField(QString& s, const QString& mark) {
    QString field;
    // An empty result can also be an empty first field, as in ",b"; whether s has changed tells
    // the two cases apart.
    if (ExtractBetween(QString(), mark, s, field))
        DeleteBetween(QString(), mark, s);
    return field;
}

QString ReplaceAll(const QString& source, const QString& find, const QString& replace) {
    if (find.isEmpty())
        return source;
    QString result = source;
    result.replace(find, replace);
    return result;
}

CharSet MakeCharSet(QStringView characters) {
    CharSet set;
    for (QChar c : characters)
        if (c.unicode() < 256)
            set.set(c.unicode());
    return set;
}

namespace {

bool isWordDelimiter(QChar c, const CharSet& delims) {
    // bitset::test throws for an index above 255, so the range check must come first.
    return c.unicode() < 256 && delims.test(c.unicode());
}

}  // namespace

int WordPosition(int n, const QString& s, const CharSet& delims) {
    int count = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        while (i < s.size() && isWordDelimiter(s.at(i), delims))
            ++i;
        if (i >= s.size())
            break;
        // For ",,a,b" and n 2 the result is 5, the leading delimiters making no empty words. An n
        // below 1 is never reached and gives 0.
        if (++count == n)
            return static_cast<int>(i + 1);
        while (i < s.size() && !isWordDelimiter(s.at(i), delims))
            ++i;
    }
    return 0;
}

int WordCount(const QString& s, const CharSet& delims) {
    int count = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        while (i < s.size() && isWordDelimiter(s.at(i), delims))
            ++i;
        if (i < s.size())
            ++count;
        while (i < s.size() && !isWordDelimiter(s.at(i), delims))
            ++i;
    }
    return count;
}

QString ExtractWord(int n, const QString& s, const CharSet& delims) {
    const int position = WordPosition(n, s, delims);
    if (position == 0)
        return {};
    qsizetype end = position - 1;
    while (end < s.size() && !isWordDelimiter(s.at(end), delims))
        ++end;
    return s.mid(position - 1, end - (position - 1));
}

double StrToFloatAnySep(const QString& s) {
    double value = 0.0;
    return TryStrToFloatAnySep(s, value) ? value : 0.0;
}

bool TryStrToFloatAnySep(const QString& s, double& value) {
    QString text = s.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double read = QLocale::c().toDouble(text, &ok);
    // On failure value keeps what the caller had in it. "1,234.5" fails, since it turns into a
    // number with two points.
    if (!ok || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

int StrToInt(const QString& s) {
    bool ok = false;
    const int value = s.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("\"%1\" is not a valid integer value").arg(s));
    return value;
}

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

namespace {

bool parseNumberAware(const QString& text, double& value) {
    bool ok = false;
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

NumberAwareKey::NumberAwareKey(const QString& value) : text(value) {
    // The replacement stays in text even when the value is no number, so "a,b" and "a.b" compare
    // as equal.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    isNumber = parseNumberAware(text, number);
}

int CompareNumberAware(const NumberAwareKey& first, const NumberAwareKey& second) {
    // The difference itself would not do as the result: 1.5 - 1.2 cut to an int is 0. By value
    // "10" comes after "9", though as text it would come before.
    if (first.isNumber && second.isNumber)
        return (first.number > second.number) - (first.number < second.number);
    return sign(QString::compare(first.text, second.text, Qt::CaseSensitive));
}

int CompareNumberAware(const QString& first, const QString& second) {
    return CompareNumberAware(NumberAwareKey(first), NumberAwareKey(second));
}

int CompareNumberAware(const QStringList& list, int index1, int index2) {
    if (index1 == index2)
        return 0;
    return CompareNumberAware(list.at(index1), list.at(index2));
}

}  // namespace quillon
