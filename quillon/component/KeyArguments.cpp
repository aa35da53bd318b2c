/*
 * Turns a server table string into columns of values and answers lookups across a class's tables.
 * Parsing runs strictly forward through one line reader: two counts, then the column headers, then
 * the values, so each step must consume exactly its own lines. Lookups scan the tables in order,
 * comparing names exactly.
 */
#include "quillon/component/KeyArguments.h"

#include "quillon/core/Errors.h"
#include "quillon/core/StringUtils.h"

#include <algorithm>

namespace quillon {

namespace {

// A table string announcing more columns or cells than this is damaged: no class has a table near it, and
// reading it would only exhaust memory.
constexpr int kMaxColumns = 10'000;
constexpr qint64 kMaxCells = 1'000'000;

// Reads the table string line by line; a line ends with a carriage return, and past the end lines are empty.
class LineReader {
public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit LineReader(const QString& text) : text_(text) {}
    QString next() {
        if (at_ >= text_.size())
            return {};
        qsizetype end = text_.indexOf(QChar(13), at_);
        if (end < 0)
            end = text_.size();
        QString line = text_.mid(at_, end - at_);
        // Steps over the carriage return. For "2", CR, "5" the position goes 0, 2, 4, and 4 is
        // past the size of 3, so further calls return empty text.
        at_ = end + 1;
        return line;
    }

private:
    const QString& text_;
    qsizetype at_ = 0;
};

int readCount(LineReader& lines) {
    const QString text = lines.next();
    const int count = StrToInt(text);
    if (count < 0)
        throw Error(QStringLiteral("\"%1\" is not a valid count of a key-argument table").arg(text));
    return count;
}

// The match is case-sensitive, and any other word, even an empty one, gives ctString.
ColValueType valueTypeOf(const QString& word) {
    if (word == QLatin1String("real"))
        return ctReal;
    if (word == QLatin1String("boolean"))
        return ctBoolean;
    return ctString;
}

}  // namespace

Ort::Ort(const QString& name, const QString& tableString) : FOrtName(name) {
    parse(tableString);
}

// The private default constructor skips parsing, and make_unique cannot reach it, hence the plain
// new.
std::unique_ptr<Ort> Ort::CreateFromOrt(const Ort& source) {
    std::unique_ptr<Ort> copy(new Ort());
    copy->FOrtName = source.FOrtName;
    copy->FRowCount = source.FRowCount;
    copy->columns_ = source.columns_;
    return copy;
}

void Ort::ReSetTableString(const QString& newTableString) {
    parse(newTableString);
}

void Ort::parse(const QString& tableString) {
    columns_.clear();
    FRowCount = 0;
    LineReader lines(tableString);
    const int colCount = readCount(lines);
    const int rowCount = readCount(lines);
    // Widening to qint64 keeps the product from overflowing, and counting at least one column
    // bounds the rows of a table without columns. 10,000 columns of 101 rows make 1,010,000 cells
    // and are refused.
    if (colCount > kMaxColumns || qint64(std::max(colCount, 1)) * rowCount > kMaxCells)
        throw Error(QStringLiteral("Key-argument table \"%1\" announces %2 columns of %3 rows").arg(FOrtName).arg(colCount).arg(rowCount));
    // Filled locally and moved into the member only once everything is read, so an exception
    // midway leaves no columns and a row count of 0.
    std::vector<Column> columns;
    columns.resize(std::size_t(colCount));
    for (Column& column : columns) {
        QString line = lines.next();
        column.id = CutField(line, QStringLiteral("{|}"));
        column.name = CutField(line, QStringLiteral("{|}"));
        column.globalIndex = CutField(line, QStringLiteral("{|}"));
        column.valueType = valueTypeOf(CutField(line, QStringLiteral("{|}")));
        // After four cuts the rest of the line is the type code.
        column.typeCode = static_cast<quint8>(StrToInt(line));
        // A free column is followed by its minimum, maximum and default, which the client does not keep.
        if (column.typeCode & kColFlagFreeValue)
            for (int i = 0; i < 3; ++i)
                lines.next();
    }
    for (Column& column : columns) {
        column.values.reserve(rowCount);
        for (int row = 0; row < rowCount; ++row)
            column.values.append(lines.next());
    }
    columns_ = std::move(columns);
    FRowCount = rowCount;
}

void Ort::GetValuesByColIndex(int colIndex, QStringList& values) const {
    values.append(columns_[std::size_t(colIndex)].values);
}

Ort& KeyArguments::AddOrt(const QString& name, const QString& tableString) {
    // The table is built before it is added, so a parse error leaves the list unchanged. Tables
    // live on the heap, so returned references survive later additions.
    orts_.push_back(std::make_unique<Ort>(name, tableString));
    return *orts_.back();
}

Ort& KeyArguments::AddOrtAsCopy(const Ort& source) {
    orts_.push_back(Ort::CreateFromOrt(source));
    return *orts_.back();
}

void KeyArguments::GetValuesByColName(const QString& colName, QStringList& values) const {
    for (const auto& ort : orts_)
        for (int col = 0; col < ort->ColCount(); ++col)
            if (ort->GetColName(col) == colName)
                ort->GetValuesByColIndex(col, values);
}

quint8 KeyArguments::GetTypeCodeByColName(const QString& colName) const {
    quint8 code = 0;
    // There is no early exit, so a later match overwrites an earlier one: codes 1 then 2 give 2.
    for (const auto& ort : orts_)
        for (int col = 0; col < ort->ColCount(); ++col)
            if (ort->GetColName(col) == colName)
                code = ort->GetColTypeCode(col);
    return code;
}

QString KeyArguments::getColIndexByName(const QString& colName) const {
    QString index = QStringLiteral("-1");
    for (const auto& ort : orts_)
        for (int col = 0; col < ort->ColCount(); ++col)
            if (ort->GetColName(col) == colName)
                index = ort->GetColIndex(col);
    return index;
}

quint8 KeyArguments::GetTypeCodeByColIndex(int colIndex) const {
    quint8 code = 0;
    for (const auto& ort : orts_)
        for (int col = 0; col < ort->ColCount(); ++col)
            if (StrToInt(ort->GetColIndex(col)) == colIndex)
                code = ort->GetColTypeCode(col);
    return code;
}

}  // namespace quillon
