#pragma once
// The key-argument tables of a part class: the columns and typo-size rows the server allows, parsed from its
// table strings.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace quillon {

// The value type of a key-argument column.
enum ColValueType : quint8 { ctReal = 0, ctBoolean = 1, ctString = 2, ctStringList = 3 };

// Column kind flags, one byte per column: flag 1 keeps the column out of the small location (and a table whose
// first column carries it out of a favourite's read-back); flag 2 marks a free value, which the user types and
// the server recomputes the table for. Other bits are kept and not interpreted.
inline constexpr quint8 kColFlagOutOfSmallLocation = 1;
inline constexpr quint8 kColFlagFreeValue = 2;

// One key-argument table ("ort") of a part class: named columns whose rows are the typo-sizes the server
// allows, parsed from the server's table string. Lines end with a carriage return:
//   column count
//   row count
//   per column: id{|}name{|}global index{|}value-type word{|}type code   (three more lines after a free column)
//   per column, per row: the value
// A line missing at the end reads as empty text. A count or type code that is no integer raises the
// conversion error (Error); so does a negative count or one too large for any table.
class Ort {
public:
    Ort(const QString& name, const QString& tableString);
    // A deep copy, which later changes of the source leave alone.
    static std::unique_ptr<Ort> CreateFromOrt(const Ort& source);

    // Parses another table string; the name stays. On a failure the table is left empty.
    void ReSetTableString(const QString& newTableString);

    const QString& Name() const { return FOrtName; }
    int ColCount() const { return int(columns_.size()); }
    int RowCount() const { return FRowCount; }

    // Column properties by 0-based index (the caller keeps it in range).
    const QString& GetColName(int index) const { return columns_[std::size_t(index)].name; }
    const QString& GetColID(int index) const { return columns_[std::size_t(index)].id; }
    // The column's global index over all tables of the class, as text: the position of its value in a
    // location's positional value list.
    const QString& GetColIndex(int index) const { return columns_[std::size_t(index)].globalIndex; }
    ColValueType GetColType(int index) const { return columns_[std::size_t(index)].valueType; }
    quint8 GetColTypeCode(int index) const { return columns_[std::size_t(index)].typeCode; }
    // Appends the column's values, one per row in row order.
    void GetValuesByColIndex(int colIndex, QStringList& values) const;
    const QStringList& ColValues(int colIndex) const { return columns_[std::size_t(colIndex)].values; }

private:
    Ort() = default;
    void parse(const QString& tableString);

    struct Column {
        quint8 typeCode = 0;
        QString name;
        QString id;
        ColValueType valueType = ctString;
        QString globalIndex;
        QStringList values;
    };

    QString FOrtName;
    int FRowCount = 0;
    std::vector<Column> columns_;
};

// The key-argument tables of a part class, in the order the server gave them.
class KeyArguments {
public:
    int Ortcount() const { return int(orts_.size()); }
    Ort& GetOrt(int index) const { return *orts_[std::size_t(index)]; }

    Ort& AddOrt(const QString& name, const QString& tableString);
    Ort& AddOrtAsCopy(const Ort& source);

    // Appends the values of every column of that exact name, table after table, column after column.
    void GetValuesByColName(const QString& colName, QStringList& values) const;
    // The kind flags of the last column of that name over all tables; 0 when none.
    quint8 GetTypeCodeByColName(const QString& colName) const;
    // The global index text of the last column of that name; "-1" when none.
    QString getColIndexByName(const QString& colName) const;
    // The kind flags of the last column whose global index is that number; 0 when none. A global index that
    // is no integer raises the conversion error.
    quint8 GetTypeCodeByColIndex(int colIndex) const;

private:
    std::vector<std::unique_ptr<Ort>> orts_;
};

}  // namespace quillon
