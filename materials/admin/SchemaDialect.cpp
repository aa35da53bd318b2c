/*
 * Reads a catalog's tables, columns and indexes from SQLite or PostgreSQL and turns requested
 * schema changes into statements for whichever of the two is connected. Table and column names are
 * first looked up in the database's own listing, then quoted, and the finished statement runs
 * through Execute. Table and column listings are kept after the first read, while indexes are read
 * anew on each call. Adding or dropping a column and dropping a table correct the kept listings; a
 * table created in another way shows up only after Forget.
 */
#include "materials/admin/SchemaDialect.h"

#include "materials/foundation/QueryHelper.h"
#include "materials/foundation/Exception.h"
#include "materials/space/StatementCache.h"
#include "materials/sql/CatalogDatabase.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace materials {

namespace {

// The returned query is executed but stands before its first row, so callers begin with next(). A
// failed prepare skips both binding and exec and ends in the same exception as a failed exec.
QSqlQuery RunSchemaQuery(const QSqlDatabase& database, const QString& sql, const QVariantList& values) {
    QSqlQuery query(database);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (qsizetype i = 0; ok && i < values.size(); ++i) query.bindValue(int(i), values.at(i));
    if (!ok || !query.exec())
        throw EMaterialsError(
            QStringLiteral("Ошибка при выполнении запроса к базе данных:\n%1").arg(DatabaseErrorText(query.lastError())));
    return query;
}

// Returns the list's own spelling, not the one asked for: with "SORTAMENT" asked and "sortament"
// listed, the answer is "sortament". If two names differ only in case, the earlier one wins.
QString FindName(const QStringList& names, const QString& name) {
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
    return QString();
}

}  // namespace

TSchemaDialect::TSchemaDialect(const QSqlDatabase& database) : database_(database), kind_(ProviderKindOf(database)) {}

void TSchemaDialect::Forget() {
    tablesRead_ = false;
    tables_.clear();
    columns_.clear();
}

void TSchemaDialect::Execute(const QString& sql, const QVariantList& values) const {
    // A table, column or index made, changed or dropped: statements kept on the connection are made again (on
    // PostgreSQL a kept read whose result type changed would fail).
    const QStringView head = QStringView(sql).trimmed();
    // Only the start of the statement is examined, after leading blanks are cut. The notice goes
    // out before the statement runs, and so also when the statement then fails.
    for (const char* ddl : {"CREATE", "ALTER", "DROP"})
        if (head.startsWith(QLatin1String(ddl), Qt::CaseInsensitive)) TStatementCache::NoteSchemaChanged();
    ExecuteStatement(database_, sql, values);
}

// The result refers to the member list, which Forget empties: a caller that may change the schema
// while walking the names needs a copy.
const QStringList& TSchemaDialect::Tables() {
    if (tablesRead_) return tables_;
    tables_.clear();
    QSqlQuery query = RunSchemaQuery(
        database_,
        kind_ == pkPostgreSQL
            ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                             "AND table_type = 'BASE TABLE' ORDER BY table_name")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                             "ORDER BY name"),
        {});
    while (query.next()) tables_ << query.value(0).toString();
    // Set only after the whole listing was read: if the query throws, the next call reads again
    // instead of answering with an empty list.
    tablesRead_ = true;
    return tables_;
}

QString TSchemaDialect::FindTable(const QString& name) {
    // A name the listing cannot hold is no table of the catalog.
    if (!IsSqlIdentifier(name)) return QString();
    return FindName(Tables(), name);
}

QStringList TSchemaDialect::Columns(const QString& table) {
    const QString stored = FindTable(table);
    if (stored.isEmpty()) return {};
    // AddColumn and DropColumn erase the entry under this same upper-case form; a key built
    // differently there would leave stale columns behind.
    const QString key = stored.toUpper();
    if (const auto it = columns_.find(key); it != columns_.end()) return it->second;
    QStringList names;
    QSqlQuery query = RunSchemaQuery(
        database_,
        kind_ == pkPostgreSQL
            ? QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                             "AND table_name = ? ORDER BY ordinal_position")
            : QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
        {stored});
    while (query.next()) names << query.value(0).toString();
    columns_[key] = names;
    return names;
}

QString TSchemaDialect::FindColumn(const QString& table, const QString& column) {
    if (!IsSqlIdentifier(column)) return QString();
    return FindName(Columns(table), column);
}

std::vector<TIndexInfo> TSchemaDialect::Indexes(const QString& table) {
    std::vector<TIndexInfo> result;
    const QString stored = FindTable(table);
    if (stored.isEmpty()) return result;
    if (kind_ == pkPostgreSQL) {
        QSqlQuery query = RunSchemaQuery(
            database_,
            QStringLiteral("SELECT i.relname, x.indisunique, a.attname FROM pg_index x "
                           "JOIN pg_class t ON t.oid = x.indrelid JOIN pg_class i ON i.oid = x.indexrelid "
                           "JOIN pg_namespace n ON n.oid = t.relnamespace "
                           "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, position) "
                           "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                           "WHERE n.nspname = current_schema() AND t.relname = ? ORDER BY i.relname, k.position"),
            {stored});
        while (query.next()) {
            const QString name = query.value(0).toString();
            // The rows come one per index column, sorted by index name, so a change of name starts
            // a new entry. Rows (A, PARTOF), (A, GOST), (B, ID) give A with two fields and B with
            // one; without the ORDER BY one index could be split into several entries.
            if (result.empty() || result.back().Name != name) result.push_back({name, {}, query.value(1).toBool()});
            result.back().Fields << query.value(2).toString();
        }
        return result;
    }
    QSqlQuery list = RunSchemaQuery(database_, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?)"),
                                    {stored});
    while (list.next()) result.push_back({list.value(0).toString(), {}, list.value(1).toInt() != 0});
    list.finish();
    for (TIndexInfo& index : result) {
        QSqlQuery info = RunSchemaQuery(database_,
                                        QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                        {index.Name});
        while (info.next()) index.Fields << info.value(0).toString();
    }
    return result;
}

QString TSchemaDialect::Quote(const QString& name) const {
    RequireSqlIdentifier(name);
    // An unquoted name is kept in lower case by PostgreSQL: a new name is quoted as it would be kept.
    return u'"' + (kind_ == pkPostgreSQL ? name.toLower() : name) + u'"';
}

QString TSchemaDialect::QuoteTable(const QString& table) {
    const QString stored = FindTable(table);
    // A table missing from the listing is treated as a new name; if the statement needs it to
    // exist, the database itself reports the error.
    if (stored.isEmpty()) return Quote(table);
    RequireSqlIdentifier(stored);
    return u'"' + stored + u'"';
}

QString TSchemaDialect::QuoteColumn(const QString& table, const QString& column) {
    const QString stored = FindColumn(table, column);
    if (stored.isEmpty()) return Quote(column);
    RequireSqlIdentifier(stored);
    return u'"' + stored + u'"';
}

const QString& TSchemaDialect::RequireColumnType(const QString& type) {
    // A type cannot be bound as a value and goes into the statement text, so the whole string must
    // match this list: VARCHAR(255) passes, VARCHAR(12345) fails on its fifth digit. The argument
    // itself is returned, so the result lives only as long as the argument.
    static const QRegularExpression pattern(
        QStringLiteral("^(INTEGER|SMALLINT|FLOAT|DOUBLE PRECISION|BLOB|BYTEA|VARCHAR\\(\\d{1,4}\\))$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!pattern.match(type).hasMatch())
        throw EMaterialsError(QStringLiteral("Недопустимый тип столбца: \"%1\".").arg(type));
    return type;
}

QString TSchemaDialect::BlobType() const {
    return kind_ == pkPostgreSQL ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
}

void TSchemaDialect::CreateIndex(const QString& index, const QString& table, const QStringList& columns, bool unique) {
    QStringList quoted;
    for (const QString& c : columns) quoted << QuoteColumn(table, c);
    Execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                .arg(unique ? QStringLiteral("UNIQUE ") : QString(), Quote(index), QuoteTable(table),
                     quoted.join(QStringLiteral(", "))));
}

void TSchemaDialect::CreateIndexUnderFreeName(const QString& table, const QString& column, int attempts) {
    QString name = table + u'_' + column;
    for (int attempt = 1;; ++attempt) {
        // On PostgreSQL a failed statement blocks the surrounding transaction until it goes back
        // to a savepoint, so without one per try the second try could not succeed. Any
        // EMaterialsError leads to the next name, whatever its cause. With attempts = 3 the names
        // tried are TABLE_COLUMN, TABLE_1 and TABLE_2.
        try {
            TSqlTransaction savepoint(database_);
            CreateIndex(name, table, {column});
            savepoint.Commit();
            return;
        } catch (const EMaterialsError&) {
            if (attempt >= attempts) throw;
        }
        name = table + u'_' + QString::number(attempt);
    }
}

void TSchemaDialect::DropIndex(const QString& index) {
    RequireSqlIdentifier(index);
    // Index names come from the listing: written as the database spells them.
    Execute(QStringLiteral("DROP INDEX \"%1\"").arg(index));
}

void TSchemaDialect::AddColumn(const QString& table, const QString& column, const QString& type) {
    Execute(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(QuoteTable(table), Quote(column), RequireColumnType(type)));
    columns_.erase(FindTable(table).toUpper());
}

void TSchemaDialect::DropColumn(const QString& table, const QString& column) {
    const QString stored = FindColumn(table, column);
    if (kind_ == pkSQLite) {
        // An index over several columns goes as a whole when one of them is the dropped column.
        // With no stored column nothing is dropped here, and the ALTER below fails with the
        // database's own message.
        for (const TIndexInfo& index : Indexes(table))
            if (!stored.isEmpty() && index.Fields.contains(stored, Qt::CaseInsensitive)) DropIndex(index.Name);
    }
    Execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QuoteTable(table), QuoteColumn(table, column)));
    columns_.erase(FindTable(table).toUpper());
}

void TSchemaDialect::AlterColumnType(const QString& table, const QString& column, const QString& type) {
    // Checked before the SQLite exit, so an unlisted type raises on both databases alike.
    RequireColumnType(type);
    if (kind_ != pkPostgreSQL) return;
    Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                .arg(QuoteTable(table), QuoteColumn(table, column), type));
}

void TSchemaDialect::DropTable(const QString& table) {
    Execute(QStringLiteral("DROP TABLE %1").arg(QuoteTable(table)));
    // Clears the table list too, since FindTable would otherwise go on finding the dropped table.
    Forget();
}

}  // namespace materials
