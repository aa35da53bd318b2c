/*
 * Joins the key-argument tables of one name into a single table of row combinations, filters it by
 * column, and has free-value columns refilled by the server. Build reads the node's key arguments
 * and replaces columns, rows, visibility and selection together. After that, filters are stored
 * per column, CalcVisibility turns them into one flag per row, and GenerateTable also works out
 * which values each column can still offer. A filter change therefore shows only after one of
 * these two has run. SetFreeValue is the exception: it changes the key arguments through the
 * content services and builds the table again.
 */
#include "quillon/component/ParamTable.h"

#include "quillon/component/ContentServices.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Base64Encoder.h"
#include "quillon/core/Errors.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/TextFile.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace quillon {

namespace {

// The filter that hides no row. It also stands among a column's possible values, so SetFilter
// accepts it as the way to lift a filter.
const QString kAny = QStringLiteral("*");

// A table of more typo-sizes than this, or a column placed beyond this position of a location, comes from a
// damaged answer; building it would only exhaust memory.
constexpr qint64 kMaxRows = 1'000'000;
constexpr int kMaxGlobalIndex = 65'535;

// Must order by the same comparison that equalIgnoringCase tests with: std::unique drops only
// neighbours, so values equal but for case have to end up side by side.
bool lessIgnoringCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

bool equalIgnoringCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A list sorted ignoring case, a value that differs from an earlier one only in case left out.
QStringList sortedUnique(QStringList values) {
    // The stable sort keeps spellings that differ only in case in their incoming order, so the
    // first one survives: "b", "A", "a" becomes "A", "b".
    std::stable_sort(values.begin(), values.end(), lessIgnoringCase);
    values.erase(std::unique(values.begin(), values.end(), equalIgnoringCase), values.end());
    return values;
}

// Each value's key is read once: read anew in every comparison, the numbers took most of a filter's time.
void sortNumberAware(QStringList& values) {
    std::vector<std::pair<NumberAwareKey, QString>> keyed;
    keyed.reserve(size_t(values.size()));
    // std::move is only a cast here. The key is made from the text before the pair's constructor
    // takes it, whichever argument is evaluated first. The list keeps its size, and the last loop
    // refills it by position.
    for (QString& value : values)
        keyed.emplace_back(NumberAwareKey(value), std::move(value));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return CompareNumberAware(a.first, b.first) < 0; });
    for (qsizetype i = 0; i < values.size(); ++i)
        values[i] = std::move(keyed[size_t(i)].second);
}

// The text between the first "[" of a column name and the next ";", and between that ";" and the next "]".
void rangeOf(const QString& name, QString& minimum, QString& maximum) {
    // Each search starts behind the previous mark and is skipped once one is missing, so a name
    // without all three marks leaves both outputs untouched. "L [10;200]" gives "10" and "200".
    const qsizetype open = name.indexOf(QLatin1Char('['));
    const qsizetype semicolon = open < 0 ? -1 : name.indexOf(QLatin1Char(';'), open + 1);
    const qsizetype close = semicolon < 0 ? -1 : name.indexOf(QLatin1Char(']'), semicolon + 1);
    if (close < 0)
        return;
    minimum = name.mid(open + 1, semicolon - open - 1);
    maximum = name.mid(semicolon + 1, close - semicolon - 1);
}

}  // namespace

// --- Rows ----------------------------------------------------------------------------------------------------

const QString& PTRow::Hash() {
    // An empty FHash means not computed yet. CalcHash(true) never returns an empty text because of
    // its prefix, so the work is done once per row.
    if (FHash.isEmpty())
        FHash = CalcHash(true);
    return FHash;
}

QString PTRow::CalcHash(bool newhash) const {
    QString text;
    // The new form keeps position and repeats: "M8", "20" gives "0-M8 1-20 ", then a space and the
    // length 10. The other form loses both: "b", "A", "a" gives "Ab 2". The two forms can't be
    // compared with each other.
    if (newhash) {
        for (std::size_t i = 0; i < FInternalValues.size(); ++i)
            text += QString::number(i) + QLatin1Char('-') + FInternalValues[i] + QLatin1Char(' ');
    } else {
        QStringList values(FInternalValues.begin(), FInternalValues.end());
        text = sortedUnique(values).join(QString());
    }
    text += QLatin1Char(' ') + QString::number(text.size());
    const QByteArray digest = QCryptographicHash::hash(EncodeWindows1251(text), QCryptographicHash::Sha1);
    const QString encoded = QString::fromLatin1(Base64Encode(digest));
    return newhash ? QStringLiteral("-v4.2-") + encoded : encoded;
}

// --- Table ---------------------------------------------------------------------------------------------------

ParamTable::ParamTable(AbstractPartNode& node, const QString& ortName, SISystemState* state)
    : FOrtName(ortName), FNodeData(&node), FSISystemState(state) {
    Build();
}

ParamTable::~ParamTable() {
    Clear();
}

// The selected row points into FRows, so it is reset together with the rows that own it.
void ParamTable::Clear() {
    FSelectedRow = nullptr;
    FRows.clear();
    FRowsVisibility.clear();
    columns_.clear();
    FOrtCount = 0;
}

bool ParamTable::HasFreeValues() const {
    for (int col = 0; col < ColCount(); ++col)
        if (IsFreeColumn(col))
            return true;
    return false;
}

void ParamTable::FullReGenerateTable() {
    Build();
}

// Works on local copies and touches the members only at the end, so an Error raised on the way
// leaves the previous table whole. When no table has the name, the product stays 1 and the result
// is one row without columns.
void ParamTable::Build() {
    const KeyArguments* keys = FNodeData->GetKeyArguments();
    std::vector<const Ort*> orts;
    std::vector<Column> columns;
    qint64 rowCount = 1;
    for (int o = 0; keys && o < keys->Ortcount(); ++o) {
        const Ort& ort = keys->GetOrt(o);
        if (ort.Name() != FOrtName)
            continue;
        if (ort.RowCount() == 0)
            throw Error(QStringLiteral("Таблица \"%1\" не содержит типоразмеров").arg(FOrtName));
        orts.push_back(&ort);
        // Checked after each factor, so the product is at most a million times an int before the
        // test and can't overflow 64 bits.
        rowCount *= ort.RowCount();
        if (rowCount > kMaxRows)
            throw Error(QStringLiteral("Таблица \"%1\" содержит слишком много типоразмеров").arg(FOrtName));
        for (int col = 0; col < ort.ColCount(); ++col) {
            Column column;
            column.name = ort.GetColName(col);
            column.kind = ort.GetColTypeCode(col);
            column.code = ort.GetColID(col);
            column.valueType = ort.GetColType(col);
            column.globalIndex = StrToInt(ort.GetColIndex(col));
            if (column.globalIndex > kMaxGlobalIndex)
                throw Error(QStringLiteral("Столбец \"%1\" таблицы \"%2\" имеет недопустимый номер %3")
                                .arg(column.name, FOrtName).arg(column.globalIndex));
            // The position among all key-argument tables of the node, not among those of this
            // name: ReGetOrt passes it on to name the table to fetch.
            column.ortIndex = o;
            columns.push_back(std::move(column));
        }
    }
    // Initial filters: a free-value column takes its first value, any other one "*".
    for (Column& column : columns) {
        // These lists ignore the filters of other columns; GenerateTable narrows them later. A
        // free-value column gets no "*" because its rows exist only for a concrete value.
        QStringList values;
        keys->GetValuesByColName(column.name, values);
        values = sortedUnique(values);
        if (column.kind & kColFlagFreeValue) {
            if (values.isEmpty())
                throw Error(QStringLiteral("Столбец \"%1\" таблицы \"%2\" не имеет значения").arg(column.name, FOrtName));
            column.filter = values.first();
            column.possible = values;
        } else {
            values.append(kAny);
            column.possible = sortedUnique(values);
            column.filter = kAny;
        }
    }
    // The cross product of the tables' rows, the last table varying fastest.
    std::vector<std::unique_ptr<PTRow>> rows;
    rows.reserve(std::size_t(rowCount));
    // One row position per table, counted up like an odometer. With tables of 2 and 3 rows it runs
    // 0-0, 0-1, 0-2, 1-0, 1-1, 1-2: the last position moves first, and one that reaches its row
    // count returns to 0 and carries to the table before it.
    std::vector<int> at(orts.size(), 0);
    for (qint64 k = 0; k < rowCount; ++k) {
        auto row = std::make_unique<PTRow>(int(columns.size()));
        int col = 0;
        for (std::size_t o = 0; o < orts.size(); ++o)
            for (int c = 0; c < orts[o]->ColCount(); ++c, ++col)
                row->SetInternalValue(col, orts[o]->ColValues(c).value(at[o]));
        rows.push_back(std::move(row));
        for (std::size_t o = orts.size(); o-- > 0;) {
            if (++at[o] < orts[o]->RowCount())
                break;
            at[o] = 0;
        }
    }
    // From here on the old rows are gone, and any PTRow pointer or reference a caller kept from
    // GetRow or SelectedRow is invalid. The first new row becomes the selected one, and all rows
    // count as visible until CalcVisibility runs.
    Clear();
    FOrtCount = int(orts.size());
    columns_ = std::move(columns);
    FRows = std::move(rows);
    FRowsVisibility.assign(FRows.size(), 1);
    FSelectedRow = FRows.empty() ? nullptr : FRows.front().get();
}

// Starts with every row visible and lets each filter only hide rows, so a row stays when it meets
// all filters. Spaces around the filter and the value don't count. Free-value columns take part
// with their current value.
void ParamTable::CalcVisibility() {
    std::fill(FRowsVisibility.begin(), FRowsVisibility.end(), 1);
    for (int col = 0; col < ColCount(); ++col) {
        const QString& filter = columns_[std::size_t(col)].filter;
        if (filter == kAny)
            continue;
        const QStringView wanted = QStringView(filter).trimmed();
        for (std::size_t row = 0; row < FRows.size(); ++row)
            if (FRowsVisibility[row] && QStringView(FRows[row]->GetInternalValue(col)).trimmed() != wanted)
                FRowsVisibility[row] = 0;
    }
}

void ParamTable::GenerateTable() {
    CalcVisibility();
    for (int col = 0; col < ColCount(); ++col) {
        Column& column = columns_[std::size_t(col)];
        if (column.kind & kColFlagFreeValue)
            continue;
        // A copy, since the column's own filter is lifted while its values are collected and then
        // put back. Otherwise a filtered column would offer only the value already chosen. With
        // rows (8,20), (8,30), (10,30) and the second column set to 20, the first offers "*" and
        // 8, the second still "*", 20 and 30.
        const QString filter = column.filter;
        if (filter != kAny) {
            column.filter = kAny;
            CalcVisibility();
        }
        // The values of the visible rows, each once (the first spelling of values equal but for case).
        QStringList values{kAny};
        // Drops exact repeats before sorting, so the sort handles the distinct values and not one
        // entry per row.
        QHash<QString, bool> seen;
        for (std::size_t row = 0; row < FRows.size(); ++row) {
            if (!FRowsVisibility[row])
                continue;
            const QString& value = FRows[row]->GetInternalValue(col);
            if (!seen.contains(value)) {
                seen.insert(value, true);
                values.append(value);
            }
        }
        column.possible = sortedUnique(values);
        sortNumberAware(column.possible);
        if (filter != kAny) {
            column.filter = filter;
            CalcVisibility();
        }
    }
}

// Counts the flags as the last CalcVisibility left them.
int ParamTable::VisibleRowCount() const {
    return int(std::count(FRowsVisibility.begin(), FRowsVisibility.end(), 1));
}

void ParamTable::SetParamsToIH() {
    if (InstanceHolder* holder = FNodeData->GetInstanceHolder())
        holder->SetAttrValuesFromPT();
}

int ParamTable::ColumnByName(const QString& name) const {
    for (int col = 0; col < ColCount(); ++col)
        if (columns_[std::size_t(col)].name == name)
            return col;
    return -1;
}

quint8 ParamTable::GetColKindByName(const QString& name) const {
    const int col = ColumnByName(name);
    return col < 0 ? 0 : GetColKind(col);
}

bool ParamTable::GetFilterByColName(const QString& name, QString& filter) const {
    const int col = ColumnByName(name);
    if (col < 0)
        return false;
    filter = GetFilter(col);
    return true;
}

// Only stores the filter of an ordinary column; visibility and possible values follow when
// GenerateTable runs. The value is checked against the possible values of the last such run.
void ParamTable::SetFilter(int col, const QString& value) {
    if (IsFreeColumn(col)) {
        SetFreeValue(col, value);
        return;
    }
    Column& column = columns_[std::size_t(col)];
    for (const QString& possible : column.possible)
        if (equalIgnoringCase(possible, value)) {
            column.filter = value;
            return;
        }
}

void ParamTable::SetFilterByColName(const QString& name, const QString& value) {
    const int col = ColumnByName(name);
    if (col >= 0)
        SetFilter(col, value);
}

// Tells an empty answer (0) from a usable one without raising, as Build would. The cap keeps the
// result within int: 2000 times 3000 rows gives 1,000,001. A later table without rows still brings
// it to 0.
int ParamTable::ProductOfRowCounts() const {
    const KeyArguments* keys = FNodeData->GetKeyArguments();
    qint64 product = 1;
    for (int o = 0; keys && o < keys->Ortcount(); ++o)
        if (keys->GetOrt(o).Name() == FOrtName)
            product = std::min<qint64>(product * keys->GetOrt(o).RowCount(), kMaxRows + 1);
    return int(product);
}

bool ParamTable::ReGetOrt(int ortIndex) {
    ContentServices* services = CurrentContentServices();
    return services && services->ReGetOrt(*FNodeData, *this, FSISystemState, ortIndex);
}

bool ParamTable::SetFreeValue(int col, const QString& value) {
    QString text = value;
    // "12,5" is stored and sent as "12.5", so the filter text has one form whichever separator was
    // typed.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    QString minimumText;
    QString maximumText;
    rangeOf(GetColName(col), minimumText, maximumText);
    double number = 0;
    double minimum = 0;
    double maximum = 0;
    if (!TryStrToFloatAnySep(text, number) || !TryStrToFloatAnySep(minimumText, minimum) ||
        !TryStrToFloatAnySep(maximumText, maximum) || number < minimum || number > maximum)
        return false;

    const int ortIndex = GetColOrtIndex(col);
    const QString oldFilter = GetFilter(col);
    std::vector<QString> oldFilters;
    // Copied before anything changes, because Build replaces all columns and resets their filters.
    for (const Column& column : columns_)
        oldFilters.push_back(column.filter);
    const auto putBack = [&] {
        columns_[std::size_t(col)].filter = oldFilter;
        columns_[std::size_t(col)].possible = QStringList{oldFilter};
    };

    // Set before the request because ReGetOrt hands over this table, which must already carry the
    // new value.
    columns_[std::size_t(col)].filter = text;
    columns_[std::size_t(col)].possible = QStringList{text};
    // Without the server's answer the table can't change: the value is refused, not taken on trust.
    if (!ReGetOrt(ortIndex)) {
        putBack();
        return false;
    }
    if (ProductOfRowCounts() == 0) {
        // The server has no rows for the value: the old value fetches the old rows back.
        putBack();
        ReGetOrt(ortIndex);
        return false;
    }
    Build();
    // Filters return by column position, one at a time. The first one that leaves no row visible
    // is lifted, and those after it stay at "*". If the new rows lack diameter 10, a filter on 10
    // is dropped and a length filter behind it isn't tried. Free-value columns keep what Build
    // read from the new rows.
    for (std::size_t c = 0; c < columns_.size() && c < oldFilters.size(); ++c) {
        if (IsFreeColumn(int(c)) || oldFilters[c] == kAny)
            continue;
        columns_[c].filter = oldFilters[c];
        CalcVisibility();
        if (VisibleRowCount() == 0) {
            columns_[c].filter = kAny;
            CalcVisibility();
            break;
        }
    }
    return true;
}

}  // namespace quillon
