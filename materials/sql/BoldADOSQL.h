#pragma once

#include "materials/foundation/InstallSettings.h"
#include "materials/foundation/QueryHelper.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace materials {

class TCustomProgressIndicator;

// SQL on the model tables that bypasses the object model: every object has a row in BOLD_OBJECT (its id
// BOLD_ID and class number BOLD_TYPE), and the one row of BOLD_ID holds the next free object id.
class TBoldADOSQL : public TADOSQL {
public:
    // Indicator may be null: then no progress is reported.
    TBoldADOSQL(const QSqlDatabase& connection, TCustomProgressIndicator* indicator = nullptr);

    // Reserves Count consecutive object ids and returns the first; with InsertObjects also writes one
    // BOLD_OBJECT row of class BoldType per id, reporting progress under ProgressText. The reservation is one
    // transaction that takes the counter row first, so sessions sharing the database never get the same id;
    // the rows are a second one. Inside a caller's TSqlTransaction both join it. Count 0 reserves nothing and
    // returns the next free id. Raises EMaterialsError on database errors, a missing BOLD_ID row or a negative
    // Count; ids already reserved then stay reserved.
    int AllocateIds(int boldType, bool insertObjects, int count, const QString& progressText);

private:
    int ReserveIds(int count);
    void InsertObjects(int boldType, int first, int count, const QString& progressText);

    TCustomProgressIndicator* indicator_;
};

// Appends the integer ids of column FieldIndex of every fetched row, in row order; OnRow, when set, is called
// after each row with the row index from 0.
void FillIdListFromSQL(const TADOSQL& sql, std::vector<int>& idList, int fieldIndex,
                       const std::function<void(int)>& onRow = {});

using TIndexOptions = unsigned;
constexpr TIndexOptions ixNone = 0;
constexpr TIndexOptions ixUnique = 1;

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
};

struct TIndexDef {
    QString Name;
    QString Fields;  // column names separated by ","
    TIndexOptions Options = ixNone;
};

// A model table described by its fields and indexes and made in the database. Fields 0 and 1 are always
// BOLD_ID and BOLD_TYPE (ResetFields); CreateTable adds the columns from field 2 on. All names are checked to
// be plain identifiers before they reach SQL.
class TTable_ {
public:
    // The provider kind follows the connection; the owner may set another before CreateTable.
    explicit TTable_(const QSqlDatabase& connection = QSqlDatabase());

    QSqlDatabase Connection;
    std::uint8_t ProviderKind = pkNone;
    QString TableName;
    std::vector<TFieldDef> FieldDefs;
    std::vector<TIndexDef> IndexDefs;

    void AddField(const QString& name, TFieldType dataType, int size);
    // BOLD_ID (ftInteger) and BOLD_TYPE (ftSmallint) only.
    void ResetFields();
    // Named "IDX_<table>_<n>" with the next number of the process-wide index counter.
    void AddIndex(const QString& tableName, const QString& fields, TIndexOptions options);
    // A unique index on BOLD_ID and a plain one on BOLD_TYPE.
    void ResetIndexes();

    // The column type a field takes in ALTER TABLE; empty for types that make no column. Blobs are BLOB on
    // Firebird, Oracle and SQLite, BYTEA on PostgreSQL, IMAGE elsewhere.
    QString ColumnType(const TFieldDef& field) const;
    // Creates the table, its columns and its indexes in one transaction. An index is named "<table>_<fields>";
    // when the database refuses that name, "I<fields>" for a unique index and "<table>_<position>" for a plain
    // one. Raises EMaterialsError and leaves nothing created on any other failure.
    void CreateTable();

private:
    void CreateIndex(const TIndexDef& index, int position);
};

}  // namespace materials
