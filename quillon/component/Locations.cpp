/*
 * Reads single values out of location strings by scanning the text. LocationKind classifies the
 * string by what stands before the colon, which tells which of the three readers suits its
 * bracketed list: by position, by table and column, or by code. The functions share no state, and
 * each call scans the string afresh.
 */
#include "quillon/component/Locations.h"

#include "quillon/core/SystemLog.h"

#include <QStringList>

namespace quillon {

int LocationKind(const QString& location) {
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    // The comparison is exact, so "part:X" gives 0, and so does a string that starts with the
    // colon.
    const QStringView kind = QStringView(location).left(colon);
    if (kind == QLatin1String("PART"))
        return 1;
    if (kind == QLatin1String("KTE"))
        return 2;
    if (kind == QLatin1String("FAVLOC"))
        return 3;
    if (kind == QLatin1String("NEWLOC"))
        return 4;
    return 0;
}

QString PositionalValue(const QString& location, int k) {
    const qsizetype open = location.indexOf(QLatin1Char('['));
    if (open < 0 || k < 1)
        return {};
    qsizetype close = location.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        close = location.size();
    // For "PART:X[10;20;30]" and k = 2, open is 6 and close is 15, so the 8 characters from 7 are
    // split and index 1 gives "20". A k past the last value gives an empty string.
    const QStringList values = location.mid(open + 1, close - open - 1).split(QLatin1Char(';'));
    return values.value(k - 1);
}

QString NamedValue(const QString& location, const QString& table, const QString& column) {
    const QString entryEnd = QStringLiteral("$$&");
    const QString valueMark = QStringLiteral("##@");
    const qsizetype open = location.indexOf(QLatin1Char('['));
    if (open >= 0) {
        qsizetype at = open + 1;
        for (qsizetype end = location.indexOf(entryEnd, at); end >= 0; end = location.indexOf(entryEnd, at)) {
            const QStringView entry = QStringView(location).mid(at, end - at);
            // Moved on before the tests, so that a continue goes to the next entry and not to the
            // same one.
            at = end + entryEnd.size();
            const qsizetype brace = entry.indexOf(QLatin1Char('{'));
            if (brace < 0 || entry.left(brace) != table)
                continue;
            const qsizetype first = entry.indexOf(valueMark, brace + 1);
            if (first < 0 || entry.mid(brace + 1, first - brace - 1) != column)
                continue;
            const qsizetype second = entry.indexOf(valueMark, first + valueMark.size());
            const qsizetype from = first + valueMark.size();
            // In "T{C##@5##@}" first is 3, from is 6 and second is 7, which gives "5". Without a
            // second mark the value runs to the end of the entry.
            return entry.mid(from, second < 0 ? -1 : second - from).toString();
        }
    }
    SystemLogFatal(QStringLiteral("Can't Find param value: ") + table + QLatin1Char('.') + column);
    return QLatin1String(kValueMissed);
}

QString CodedValue(const QString& location, const QString& code) {
    const qsizetype open = location.indexOf(QLatin1Char('['));
    if (open < 0 || location.size() - open < 2)
        return {};
    // Takes off the "[" and the final character, so a "]" inside a value survives here, unlike in
    // PositionalValue.
    const QString list = location.mid(open + 1, location.size() - open - 2);
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without "=" names no code.
        if (equals < 0 || QStringView(line).left(equals) != code)
            continue;
        qsizetype from = equals;
        while (from < line.size() && line.at(from) == QLatin1Char('='))
            ++from;
        const qsizetype next = line.indexOf(QLatin1Char('='), from);
        // For the line "B==2=x" and code "B", equals is 1, from is 3 and next is 4, which gives
        // "2".
        return line.mid(from, next < 0 ? -1 : next - from);
    }
    return {};
}

}  // namespace quillon
