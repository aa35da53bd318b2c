#pragma once

#include <gtest/gtest.h>

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <string>

namespace materials::sqltest {

enum class SqlTestKind { SQLite, PostgreSQL };

inline std::ostream& operator<<(std::ostream& os, SqlTestKind kind) {
    return os << (kind == SqlTestKind::SQLite ? "SQLite" : "PostgreSQL");
}

// A catalog database of its own for one test: a SQLite file in a temporary folder, or a fresh schema on the
// PostgreSQL server named by SUITE_PG_HOST/PORT/USER/DATABASE. Dropped when the test ends.
class SqlTestDatabase {
public:
    // Null with the reason when the kind cannot be had here (no server configured).
    static std::unique_ptr<SqlTestDatabase> Make(SqlTestKind kind, QString& skipReason);
    ~SqlTestDatabase();

    SqlTestKind Kind() const { return kind_; }
    const QString& ConnectionString() const { return connectionString_; }
    // A connection of the test's own, closed when the database is dropped.
    QSqlDatabase Open(const QString& suffix = QStringLiteral("main"));
    // BOLD_ID holding NextId and an empty BOLD_OBJECT.
    void CreateModelTables(const QSqlDatabase& database, int nextId);

    // Lower-cased column names in table order, with their declared types upper-cased.
    QMap<QString, QString> ColumnTypes(const QSqlDatabase& database, const QString& table) const;
    QStringList ColumnNames(const QSqlDatabase& database, const QString& table) const;
    // Lower-cased index names with whether each is unique.
    QMap<QString, bool> Indexes(const QSqlDatabase& database, const QString& table) const;
    bool TableExists(const QSqlDatabase& database, const QString& table) const;

private:
    SqlTestDatabase() = default;

    SqlTestKind kind_ = SqlTestKind::SQLite;
    QString connectionString_;
    QString adminConnectionString_;
    QString schema_;
    QString prefix_;
    QStringList connections_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// A single value of a query on the connection (statement text from the test only).
QVariant SqlTestScalar(const QSqlDatabase& database, const QString& sql);

// A test run once on each kind of database: a database of its own with a connection open on it, or skipped
// with the reason where the kind cannot be had. A fixture that prepares more first calls this SetUp and
// stops when the test is skipped.
class SqlDatabaseTest : public ::testing::TestWithParam<SqlTestKind> {
protected:
    void SetUp() override;

    std::unique_ptr<SqlTestDatabase> db_;
    QSqlDatabase connection_;
};

// The kinds a SqlDatabaseTest runs on, and the case names they give.
inline auto SqlTestKinds() {
    return ::testing::Values(SqlTestKind::SQLite, SqlTestKind::PostgreSQL);
}
inline std::string SqlTestKindName(const ::testing::TestParamInfo<SqlTestKind>& info) {
    return info.param == SqlTestKind::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace materials::sqltest
