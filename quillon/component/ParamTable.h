#pragma once
// The parameter tables of a part class: the typo-size rows, the filters over their columns and the row the
// user selected.

#include "quillon/component/KeyArguments.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace quillon {

class AbstractPartNode;
class SISystemState;

// One typo-size row of a parameter table: an untranslated value per column.
class PTRow {
public:
    explicit PTRow(int colsCount) : FInternalValues(std::size_t(std::max(colsCount, 0))) {}

    bool Enabled = true;

    int ColCount() const { return int(FInternalValues.size()); }
    const QString& GetInternalValue(int col) const { return FInternalValues[std::size_t(col)]; }
    // Does not clear a hash already cached.
    void SetInternalValue(int col, const QString& value) { FInternalValues[std::size_t(col)] = value; }

    // The row's hash, computed on first read (CalcHash(true)) and cached.
    const QString& Hash();
    // Identifies a row by its values. newhash: "-v4.2-" and the Base64 SHA-1 of "i-value " per column i,
    // then " " and the length of the text so far (UTF-16 units), taken as Windows-1251 bytes (a character
    // the code page lacks counts as "?"). Otherwise the Base64 SHA-1 alone over the values sorted ignoring
    // case (equal ones once) and joined without separator, then " " and the length.
    QString CalcHash(bool newhash) const;

private:
    std::vector<QString> FInternalValues;
    QString FHash;
};

// All key-argument tables of one name of a part class as one filterable table: the rows are the cross
// product of those tables (the last one varies fastest), every column has a filter ("*" any value), the
// rows' visibility under the filters, the possible values of each column under the other columns' filters,
// and the selected row. A free-value column is filtered by asking the server for new rows (through the
// content services). Built when made; raises Error naming the table when a table has no rows or a free-value
// column no value, and the conversion error for a global index that is no integer.
class ParamTable {
public:
    ParamTable(AbstractPartNode& node, const QString& ortName, SISystemState* state);
    ~ParamTable();
    ParamTable(const ParamTable&) = delete;
    ParamTable& operator=(const ParamTable&) = delete;

    const QString& OrtName() const { return FOrtName; }
    int RowCount() const { return int(FRows.size()); }
    int ColCount() const { return int(columns_.size()); }
    AbstractPartNode& NodeData() const { return *FNodeData; }
    void SetState(SISystemState* state) { FSISystemState = state; }
    bool HasFreeValues() const;

    // Builds the table again from the node's current key arguments (after the class was fetched again).
    void FullReGenerateTable();
    // Recomputes the visibility and every column's possible values; due after filters changed.
    void GenerateTable();
    void CalcVisibility();
    // The column's possible values themselves ("*" first, then number-aware order).
    QStringList& GetPossibleFilters(int col) { return columns_[std::size_t(col)].possible; }
    // Copies the selected row into the attributes of the node's instance holder.
    void SetParamsToIH();

    // Column properties by 0-based column (the caller keeps it in range).
    const QString& GetColName(int col) const { return columns_[std::size_t(col)].name; }
    const QString& GetColCode(int col) const { return columns_[std::size_t(col)].code; }
    quint8 GetColKind(int col) const { return columns_[std::size_t(col)].kind; }
    ColValueType GetColValueType(int col) const { return columns_[std::size_t(col)].valueType; }
    int GetColIndex(int col) const { return columns_[std::size_t(col)].globalIndex; }
    int GetColOrtIndex(int col) const { return columns_[std::size_t(col)].ortIndex; }
    const QString& GetFilter(int col) const { return columns_[std::size_t(col)].filter; }
    bool IsFreeColumn(int col) const { return (GetColKind(col) & kColFlagFreeValue) != 0; }

    // The first column of that exact name: its kind (0 when none); its filter (Filter untouched, false, when
    // none); its position (-1 when none).
    quint8 GetColKindByName(const QString& name) const;
    bool GetFilterByColName(const QString& name, QString& filter) const;
    int ColumnByName(const QString& name) const;

    // Rows by 0-based index (the caller keeps it in range).
    PTRow& GetRow(int index) const { return *FRows[std::size_t(index)]; }
    bool IsRowVisible(int index) const { return FRowsVisibility[std::size_t(index)] != 0; }
    int VisibleRowCount() const;
    // One of the rows, or null.
    PTRow* SelectedRow() const { return FSelectedRow; }
    void SetSelectedRow(PTRow* row) { FSelectedRow = row; }

    // A free-value column hands the text to SetFreeValue; any other column takes it as its filter only when
    // it is one of the column's possible values (ignoring case; stored as given), else nothing changes.
    void SetFilter(int col, const QString& value);
    void SetFilterByColName(const QString& name, const QString& value);
    // Enters a typed value into a free-value column: "," is read as "."; the value must be a number within the
    // bounds the column's name carries as "[min;max]" (inclusive; a name without them takes no value). The
    // server is asked for the table's rows under the value; when it has rows the table is built again and the
    // other columns' filters are restored while some row stays visible, and the result is true. When it has
    // none, or the server can't be asked, the old value and rows stay and the result is false.
    bool SetFreeValue(int col, const QString& value);

private:
    struct Column {
        QString name;
        QString code;
        quint8 kind = 0;
        ColValueType valueType = ctString;
        int globalIndex = 0;
        int ortIndex = 0;
        QString filter;
        QStringList possible;
    };

    void Build();
    void Clear();
    int ProductOfRowCounts() const;
    bool ReGetOrt(int ortIndex);

    QString FOrtName;
    AbstractPartNode* FNodeData;
    SISystemState* FSISystemState;
    int FOrtCount = 0;
    std::vector<Column> columns_;
    std::vector<std::unique_ptr<PTRow>> FRows;
    std::vector<char> FRowsVisibility;
    PTRow* FSelectedRow = nullptr;
};

}  // namespace quillon
