/*
 * Turns the tables of a part class into the rows a client may pick, and a set of given values into
 * one concrete size with its designation and mass. On the offering side, ParsePrefilter splits the
 * text into conditions, SelectRows applies them to the rows, and TableString writes one table of
 * the resulting Selection. On the choosing side, FindTypesize settles on a row per table, and
 * ValueById, Designation and Mass read the Typesize it returns. Both sides address columns by the
 * class's global index, which joins the tables into one numbering. Nothing is kept between calls
 * except compiled patterns.
 */
#include "outside/partsserver/Typesize.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace outside::partsserver {

namespace {

constexpr char16_t kConditionEnd = u'\x01';
constexpr char16_t kPrefilterEnd = u'\x02';
const QString kDesignationName = QStringLiteral("Обозначение");
const QString kPositioningParam = QStringLiteral("_PositioningParam");

}  // namespace

// Strips in a fixed order, group first, then range, then leftover brackets: "[Размеры]Глубина
// [1;200]" becomes "Глубина [1;200]" and then "Глубина".
QString ShortColumnName(const QString& name) {
    QString result = name;
    if (result.startsWith(QLatin1Char('['))) {
        const qsizetype close = result.indexOf(QLatin1Char(']'));
        if (close > 0)
            result = result.mid(close + 1);
    }
    // The blank before the bracket marks a range, so a bracketed name directly after its group is
    // not cut off here.
    const qsizetype range = result.indexOf(QLatin1String(" ["));
    if (range > 0)
        result = result.left(range);
    // Serves names written "[Group][Name]": once the group is gone, "[Name]" is left and loses its
    // brackets.
    if (result.startsWith(QLatin1Char('[')) && result.endsWith(QLatin1Char(']')))
        result = result.mid(1, result.size() - 2);
    return result.trimmed();
}

namespace {

// Compares as numbers when both sides are numbers, so "10" equals "10,0"; otherwise the trimmed
// texts must agree exactly, including case. The tolerance is relative above 1 and absolute below:
// for 2000 it is 0.000002.
bool sameValue(const QString& a, const QString& b) {
    double x = 0, y = 0;
    if (ReadNumber(a, x) && ReadNumber(b, y))
        return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(x));
    return a.trimmed() == b.trimmed();
}

// Characters other than * and ? are escaped, so a dot or parenthesis in a designation stands for
// itself. The pattern is anchored at both ends: "*м8*" matches "болт м8х30", while "м8" does not.
QRegularExpression maskExpression(const QString& mask) {
    QString pattern;
    for (const QChar c : mask) {
        if (c == QLatin1Char('*'))
            pattern += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

struct ColumnRef {
    std::size_t table;
    std::size_t column;
};

// Searches the tables in order, so the first column with the id wins when several share it.
std::optional<ColumnRef> columnById(const PartClass& part, const QString& id) {
    for (std::size_t t = 0; t < part.tables.size(); ++t)
        for (std::size_t c = 0; c < part.tables[t].columns.size(); ++c)
            if (part.tables[t].columns[c].id == id)
                return ColumnRef{t, c};
    return std::nullopt;
}

// A name without the unit it gives after its last comma ("[Размеры]Длина, мм" -> "[Размеры]Длина").
QString withoutUnit(const QString& name) {
    const qsizetype comma = name.lastIndexOf(QLatin1String(", "));
    return comma < 0 ? name : name.left(comma);
}

// The columns a condition names, "[group][name]" or "[table][name]", the name with or without the column's unit.
std::vector<ColumnRef> columnsNamed(const PartClass& part, const Condition& condition) {
    std::vector<ColumnRef> found;
    const QString full = QLatin1Char('[') + condition.group + QLatin1Char(']') + condition.name;
    // Cuts the bare name off the end and puts it back in brackets, giving "[Размеры][Длина]"
    // beside "[Размеры]Длина".
    const QString bracketed = full.left(full.size() - condition.name.size()) + QLatin1Char('[') + condition.name + QLatin1Char(']');
    for (std::size_t t = 0; t < part.tables.size(); ++t)
        for (std::size_t c = 0; c < part.tables[t].columns.size(); ++c) {
            const Column& column = part.tables[t].columns[c];
            const QString shortName = ShortColumnName(column.name);
            // Full column names are compared first; the short name counts only when the
            // condition's group is the table's own name. More than one column can match, and the
            // caller filters by each of them.
            if (column.name == full || column.name == bracketed || withoutUnit(column.name) == full ||
                (part.tables[t].name == condition.group &&
                 (shortName == condition.name || withoutUnit(shortName) == condition.name)))
                found.push_back({t, c});
        }
    return found;
}

// The bounds themselves are allowed. The result is rewritten in the server's number form, so
// "12,50" comes back as "12.5".
QString checkedFreeValue(const Column& column, const QString& value) {
    double number = 0;
    if (!ReadNumber(value, number) || number < column.minimum || number > column.maximum)
        throw std::invalid_argument(QStringLiteral("Значение \"%1\" параметра \"%2\" вне диапазона [%3;%4]")
                                        .arg(value, ShortColumnName(column.name), FormatNumber(column.minimum),
                                             FormatNumber(column.maximum))
                                        .toStdString());
    return FormatNumber(number);
}

// Gives every free column an entry, which TableString relies on when it looks the value up without
// a fallback.
KeyValues freeDefaults(const PartClass& part) {
    KeyValues values;
    for (std::size_t t = 0; t < part.tables.size(); ++t)
        for (std::size_t c = 0; c < part.tables[t].columns.size(); ++c)
            if (part.tables[t].columns[c].isFree())
                values[part.globalIndex(t, c)] = part.tables[t].columns[c].defaultValue;
    return values;
}

}  // namespace

QString FormatNumber(double value) {
    // Whole numbers below 1e15 fit a qint64 exactly and skip the zero stripping below.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    // At most six decimals survive: 2.5 is written "2.500000" and cut to "2.5". The point stops
    // the loop, so zeros of the integer part stay, and a point left at the end is removed
    // afterwards.
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Each comma becomes a point, so "1,234" reads as 1.234 and "1,234.5" is refused for its two
// points. Infinity and NaN are refused too. Empty text leaves the output argument untouched, so
// callers set it beforehand.
bool ReadNumber(const QString& text, double& value) {
    QString normal = text.trimmed();
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    if (normal.isEmpty())
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(normal, &ok);
    return ok && std::isfinite(value);
}

std::vector<Condition> ParsePrefilter(const QString& prefilter) {
    static const QRegularExpression mask(QStringLiteral(
        R"(^MatchMask\s*\(\s*LowerCase\s*\(\s*\[Обозначение\]\s*\)\s*,\s*'(.*)'\s*\)\s*=\s*1$)"));
    // The third bracketed name before the equals sign tells this form from a plain column
    // condition, whose pattern allows just two.
    static const QRegularExpression placement(QStringLiteral(R"(^\[ВАНТРЕЛ 3D\]\[Placement\]\s*\[([^\]]*)\]\s*=\s*(.*)$)"));
    static const QRegularExpression column(QStringLiteral(R"(^\[([^\]]*)\]\[([^\]]*)\]\s*=\s*(.*)$)"));
    std::vector<Condition> conditions;
    QString text = prefilter;
    // Text after the end character is ignored; without that character the whole text is read.
    const qsizetype end = text.indexOf(kPrefilterEnd);
    if (end >= 0)
        text.truncate(end);
    for (const QString& part : text.split(kConditionEnd)) {
        const QString condition = part.trimmed();
        // The terminator after the last condition leaves an empty piece when splitting, which is
        // dropped here.
        if (condition.isEmpty())
            continue;
        if (const auto m = mask.match(condition); m.hasMatch()) {
            conditions.push_back({Condition::Kind::Mask, {}, {}, m.captured(1)});
        } else if (const auto p = placement.match(condition); p.hasMatch()) {
            conditions.push_back({Condition::Kind::Placement, {}, p.captured(1).trimmed(), p.captured(2).trimmed()});
        } else if (const auto c = column.match(condition); c.hasMatch()) {
            QString value = c.captured(3).trimmed();
            // Removes one enclosing pair of quotes. The length check keeps a lone quote character
            // from counting as both ends of a pair.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            conditions.push_back({Condition::Kind::Column, c.captured(1), c.captured(2), value});
        }
    }
    return conditions;
}

// Free values are settled in layers: column defaults, then the caller's values, then placement
// conditions, a later layer replacing an earlier one.
Selection SelectRows(const PartClass& part, const std::vector<Condition>& conditions, const KeyValues& freeValues) {
    Selection selection;
    selection.freeValues = freeDefaults(part);
    for (const auto& [index, value] : freeValues)
        for (std::size_t t = 0; t < part.tables.size(); ++t)
            for (std::size_t c = 0; c < part.tables[t].columns.size(); ++c)
                if (part.globalIndex(t, c) == index && part.tables[t].columns[c].isFree())
                    selection.freeValues[index] = checkedFreeValue(part.tables[t].columns[c], value);

    // One flag per row, all set at first. Conditions only clear flags, so a row must satisfy every
    // applied condition and their order does not affect which rows remain.
    std::vector<std::vector<bool>> keep;
    for (const Table& table : part.tables)
        keep.emplace_back(table.rows.size(), true);
    const auto filterColumn = [&](const ColumnRef& ref, const QString& value) {
        const Table& table = part.tables[ref.table];
        for (std::size_t r = 0; r < table.rows.size(); ++r)
            if (!sameValue(table.rows[r][qsizetype(ref.column)], value))
                keep[ref.table][r] = false;
    };
    for (const Condition& condition : conditions) {
        switch (condition.kind) {
        case Condition::Kind::Mask: {
            if (part.tables.empty())
                break;
            // The mask is tested against the designation built for each row of the first table, so
            // the rows of other tables are not narrowed by it.
            const QRegularExpression expression = maskExpression(condition.value);
            for (std::size_t r = 0; r < part.tables[0].rows.size(); ++r)
                if (!expression.match(RowDesignation(part, int(r)).toLower()).hasMatch())
                    keep[0][r] = false;
            break;
        }
        case Condition::Kind::Placement: {
            for (const PlacementParam& param : part.placementParams) {
                // Either name of the parameter will do, in any case. The loop goes on after a
                // match, so several parameters with the same name all take effect.
                if (param.name.compare(condition.name, Qt::CaseInsensitive) != 0 &&
                    param.param.compare(condition.name, Qt::CaseInsensitive) != 0)
                    continue;
                const auto ref = columnById(part, param.column);
                if (!ref)
                    continue;
                const Column& column = part.tables[ref->table].columns[ref->column];
                if (column.isFree()) {
                    // A positioned size outside the free range leaves no typo-size that fits.
                    try {
                        selection.freeValues[part.globalIndex(ref->table, ref->column)] = checkedFreeValue(column, condition.value);
                    } catch (const std::invalid_argument&) {
                        // Only the table holding this column is emptied. The free value set
                        // earlier stays, so the selection still has an entry for the column.
                        std::fill(keep[ref->table].begin(), keep[ref->table].end(), false);
                    }
                } else {
                    filterColumn(*ref, condition.value);
                }
            }
            break;
        }
        case Condition::Kind::Column: {
            // The designation is computed rather than looked up in a column, so this name is
            // handled whatever group the condition gives. The whole text must agree, ignoring
            // case.
            if (condition.name == kDesignationName && !part.tables.empty()) {
                for (std::size_t r = 0; r < part.tables[0].rows.size(); ++r)
                    if (RowDesignation(part, int(r)).compare(condition.value, Qt::CaseInsensitive) != 0)
                        keep[0][r] = false;
                break;
            }
            // Free columns are passed over, because their value comes from the selection and not
            // from the rows.
            for (const ColumnRef& ref : columnsNamed(part, condition))
                if (!part.tables[ref.table].columns[ref.column].isFree())
                    filterColumn(ref, condition.value);
            break;
        }
        }
    }
    // Each table gets a list, even an empty one, so that positions in selection.rows equal table
    // positions, as TableString expects.
    for (const std::vector<bool>& table : keep) {
        std::vector<int> rows;
        for (std::size_t r = 0; r < table.size(); ++r)
            if (table[r])
                rows.push_back(int(r));
        selection.rows.push_back(std::move(rows));
    }
    return selection;
}

// Two columns and three selected rows give "2", "3", the column lines and then six values, the
// first column's three before the second's. The selection must come from the same class, since a
// missing table or free value raises std::out_of_range.
QString TableString(const PartClass& part, std::size_t tableIndex, const Selection& selection) {
    const Table& table = part.tables.at(tableIndex);
    const std::vector<int>& rows = selection.rows.at(tableIndex);
    const QString cr = QStringLiteral("\r");
    QString text = QString::number(table.columns.size()) + cr + QString::number(rows.size()) + cr;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const Column& column = table.columns[c];
        text += column.id + QLatin1String("{|}") + column.name + QLatin1String("{|}") +
                QString::number(part.globalIndex(tableIndex, c)) + QLatin1String("{|}") + column.typeWord +
                QLatin1String("{|}") + QString::number(column.flags) + cr;
        if (column.isFree())
            text += FormatNumber(column.minimum) + cr + FormatNumber(column.maximum) + cr + column.defaultValue + cr;
    }
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const bool free = table.columns[c].isFree();
        const QString freeValue = free ? selection.freeValues.at(part.globalIndex(tableIndex, c)) : QString();
        // A free column repeats its single value for each selected row, which keeps the number of
        // values at columns times rows.
        for (const int r : rows)
            text += (free ? freeValue : table.rows[std::size_t(r)][qsizetype(c)]) + cr;
    }
    return text;
}

// Each table is searched on its own, and the first fitting row wins: with rows 10, 12, 12 and the
// given value "12,0", position 1 is chosen. Values for free columns play no part in the search and
// are checked only afterwards.
Typesize FindTypesize(const PartClass& part, const KeyValues& given) {
    Typesize typesize;
    for (std::size_t t = 0; t < part.tables.size(); ++t) {
        const Table& table = part.tables[t];
        int chosen = -1;
        for (std::size_t r = 0; r < table.rows.size() && chosen < 0; ++r) {
            bool fits = true;
            for (std::size_t c = 0; c < table.columns.size() && fits; ++c) {
                if (table.columns[c].isFree())
                    continue;
                const auto value = given.find(part.globalIndex(t, c));
                if (value == given.end() || value->second == kPositioningParam || value->second.isEmpty())
                    continue;
                fits = sameValue(table.rows[r][qsizetype(c)], value->second);
            }
            if (fits)
                chosen = int(r);
        }
        // A table without rows ends here as well, even when nothing was given for it.
        if (chosen < 0)
            throw std::invalid_argument(
                QStringLiteral("Типоразмер не найден в таблице \"%1\" класса %2").arg(table.name, part.oid).toStdString());
        typesize.rows.push_back(chosen);
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const int index = part.globalIndex(t, c);
            const Column& column = table.columns[c];
            if (column.isFree()) {
                const auto value = given.find(index);
                // A missing, empty or placeholder value falls back to the column's default, which
                // is taken as written, without a range check.
                typesize.values[index] = value == given.end() || value->second == kPositioningParam || value->second.isEmpty()
                                             ? column.defaultValue
                                             : checkedFreeValue(column, value->second);
            } else {
                typesize.values[index] = table.rows[std::size_t(chosen)][qsizetype(c)];
            }
        }
    }
    return typesize;
}

// Goes from id to column to global index, because the values are keyed by index alone.
QString ValueById(const PartClass& part, const Typesize& typesize, const QString& id) {
    const auto ref = columnById(part, id);
    if (!ref)
        return {};
    const auto found = typesize.values.find(part.globalIndex(ref->table, ref->column));
    return found == typesize.values.end() ? QString() : found->second;
}

// A class without a template is designated by its name. With D = 8 and L = 30, "Болт М{D}x{L}"
// gives "Болт М8x30"; an unknown id leaves nothing in its place. Matching runs over the template,
// so braces inside an inserted value are not expanded again.
QString Designation(const PartClass& part, const Typesize& typesize) {
    QString text = part.designation.isEmpty() ? part.name : part.designation;
    static const QRegularExpression placeholder(QStringLiteral(R"(\{([^{}]+)\})"));
    QString result;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        result += text.mid(last, match.capturedStart() - last) + ValueById(part, typesize, match.captured(1));
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

// The row must be a valid position in the first table if that table has rows; it is not checked
// here. Free columns contribute their defaults, not the values in force in a selection.
QString RowDesignation(const PartClass& part, int row) {
    Typesize typesize;
    for (std::size_t t = 0; t < part.tables.size(); ++t) {
        const int r = t == 0 ? row : 0;
        typesize.rows.push_back(r);
        for (std::size_t c = 0; c < part.tables[t].columns.size(); ++c) {
            const Column& column = part.tables[t].columns[c];
            // A table without rows also supplies column defaults, which avoids indexing into an
            // empty list.
            typesize.values[part.globalIndex(t, c)] =
                column.isFree() || part.tables[t].rows.empty() ? column.defaultValue
                                                               : part.tables[t].rows[std::size_t(r)][qsizetype(c)];
        }
    }
    return Designation(part, typesize);
}

double Mass(const PartClass& part, const Typesize& typesize) {
    constexpr double kSteelKgPerMm3 = 7.85e-6;
    constexpr double pi = std::numbers::pi;
    // A dimension that is absent or not a number counts as 0, so its term drops out instead of
    // raising.
    const auto value = [&](const char* id) {
        double number = 0;
        ReadNumber(ValueById(part, typesize, QLatin1String(id)), number);
        return number;
    };
    // Area of a regular hexagon from its width across flats: 13 gives about 146.4.
    const auto hexArea = [](double s) { return std::sqrt(3.0) / 2.0 * s * s; };
    const auto disc = [&](double d) { return pi * d * d / 4.0; };
    double volume = 0;
    if (part.shape == QLatin1String("bolt")) {
        // Hexagonal head plus a plain cylindrical shank. With s = 13, k = 5.3, D = 8 and L = 30
        // the volume is about 2284 cubic millimetres, or 0.0179 kg.
        volume = hexArea(value("s")) * value("k") + disc(value("D")) * value("L");
    } else if (part.shape == QLatin1String("nut")) {
        volume = (hexArea(value("s")) - disc(value("D"))) * value("m");
    } else if (part.shape == QLatin1String("washer")) {
        volume = (disc(value("d2")) - disc(value("d1"))) * value("h");
    } else if (part.shape == QLatin1String("spring")) {
        // One turn of square section h by h, its length taken along the mean diameter d1 + h.
        volume = pi * (value("d1") + value("h")) * value("h") * value("h");
    } else if (part.shape == QLatin1String("stud")) {
        volume = disc(value("D")) * value("L");
    } else if (part.shape == QLatin1String("eyebolt")) {
        // The ring is a torus between outer diameter d1 and inner diameter d2. For 36 and 20 the
        // mean radius is 14 and the section radius 4.
        const double ringRadius = (value("d1") + value("d2")) / 4.0;
        const double tubeRadius = (value("d1") - value("d2")) / 4.0;
        volume = disc(value("D")) * value("L") + 2 * pi * pi * ringRadius * tubeRadius * tubeRadius;
    }
    return volume * kSteelKgPerMm3;
}

}  // namespace outside::partsserver
