#pragma once
// The schema of a catalog database as SQLite and PostgreSQL keep it: the user tables, the columns and the indexes
// of a table, and the changes the database update and the index test make (indexes and columns created and
// dropped, a column's type changed), each in the form of the database behind the connection.
//
// Names never reach SQL as outside text: a table, column or index name is checked to be a plain identifier and
// written quoted; a name the database already holds is written as the database's listing spells it (matched
// without regard to case), a new one as an unquoted name would be kept (lower case on PostgreSQL). Values are bound.
//
//   TSchemaDialect schema(database);
//   for (const TIndexInfo& index : schema.Indexes(QStringLiteral("SORTAMENT"))) ...
//   schema.CreateIndex(QStringLiteral("SORTAMENT_PARTOF"), QStringLiteral("SORTAMENT"), QStringLiteral("PARTOF"));

#include "materials/foundation/InstallSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <vector>

namespace materials {

struct TIndexInfo {
    QString Name;
    QStringList Fields;  // in index order, as the database spells them
    bool Unique = false;
};

class TSchemaDialect {
public:
    explicit TSchemaDialect(const QSqlDatabase& database);

    const QSqlDatabase& Database() const { return database_; }
    TProviderKind Kind() const { return kind_; }

    // The user tables (system tables left out), as the database spells them.
    const QStringList& Tables();
    // The table's name as the database spells it; empty when there is no such table.
    QString FindTable(const QString& name);
    // The columns of a table in table order; empty for a table that does not exist.
    QStringList Columns(const QString& table);
    // The column's name as the database spells it; empty when the table has no such column.
    QString FindColumn(const QString& table, const QString& column);
    std::vector<TIndexInfo> Indexes(const QString& table);

    // A name written into a statement: checked (EMaterialsError for anything but letters, digits and "_") and
    // quoted. QuoteTable and QuoteColumn spell a name the database holds as it holds it.
    QString Quote(const QString& name) const;
    QString QuoteTable(const QString& table);
    QString QuoteColumn(const QString& table, const QString& column);
    // A column type of the update's own texts ("INTEGER", "VARCHAR(255)", "FLOAT"); EMaterialsError for others.
    static const QString& RequireColumnType(const QString& type);
    // BLOB on SQLite, BYTEA on PostgreSQL.
    QString BlobType() const;

    void CreateIndex(const QString& index, const QString& table, const QStringList& columns, bool unique = false);
    // A one-column index named TABLE_COLUMN or, where that name is taken, TABLE_1, TABLE_2, ...: each try in a
    // savepoint of its own; after `attempts` tries the last failure is raised.
    void CreateIndexUnderFreeName(const QString& table, const QString& column, int attempts);
    void DropIndex(const QString& index);
    void AddColumn(const QString& table, const QString& column, const QString& type);
    // SQLite drops the column's indexes first (it refuses to drop an indexed column); PostgreSQL drops them with it.
    void DropColumn(const QString& table, const QString& column);
    // PostgreSQL changes the type; SQLite columns take any value whatever their declared type: nothing to do.
    void AlterColumnType(const QString& table, const QString& column, const QString& type);
    void DropTable(const QString& table);

    // Runs a statement with the values bound in order (EMaterialsError with the database's message).
    void Execute(const QString& sql, const QVariantList& values = {}) const;
    // Forgets what was read of the schema (after changes made by other means).
    void Forget();

private:
    QSqlDatabase database_;
    TProviderKind kind_;
    bool tablesRead_ = false;
    QStringList tables_;
    std::map<QString, QStringList> columns_;  // by upper-case table name
};

}  // namespace materials
