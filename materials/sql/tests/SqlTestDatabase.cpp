/*
 * Gives each test a database of its own, either a SQLite file in a temporary folder or a new
 * schema on a PostgreSQL server named by environment variables. Make prepares it, Open hands out
 * named connections and records them, and the destructor closes these and drops the schema. The
 * fixture's SetUp ties this to the test parameter and skips the test when no server is configured.
 * The remaining methods read tables, columns and indexes back in one form for both databases, so
 * that tests can compare them.
 */
#include "materials/sql/tests/SqlTestDatabase.h"

#include "materials/foundation/Exception.h"
#include "materials/sql/CatalogDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace materials::sqltest {

namespace {

// D-Bus and the SQL drivers want an application object; one for the whole test program.
class SqlTestApplication : public ::testing::Environment {
public:
    void SetUp() override {
        // An application made elsewhere is left alone, and TearDown then has nothing to destroy.
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps references to argc and argv, so they must live at least as
            // long as it does; locals of this function would not.
            static int argc = 1;
            static char name[] = "materials_sql_tests";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

// The initializer registers the environment before main runs. GoogleTest takes ownership of the
// object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_sqlTestApplication =
    ::testing::AddGlobalTestEnvironment(new SqlTestApplication);

QString SqlTestUniqueName() {
    // Id128 gives 32 hex digits without braces or dashes, of which the first 16 are kept. They fit
    // into a connection or schema name without quoting.
    return QUuid::createUuid().toString(QUuid::Id128).left(16);
}

}  // namespace

QVariant SqlTestScalar(const QSqlDatabase& database, const QString& sql) {
    QSqlQuery query(database);
    if (!query.exec(sql) || !query.next()) {
        // Records a failure but lets the test go on. The invalid QVariant turns into 0 with
        // toInt(), so a check for 0 may pass although the test as a whole fails.
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return QVariant();
    }
    return query.value(0);
}

std::unique_ptr<SqlTestDatabase> SqlTestDatabase::Make(SqlTestKind kind, QString& skipReason) {
    std::unique_ptr<SqlTestDatabase> db(new SqlTestDatabase);
    db->kind_ = kind;
    db->prefix_ = QStringLiteral("sqltest-") + SqlTestUniqueName();
    if (kind == SqlTestKind::SQLite) {
        db->dir_ = std::make_unique<QTemporaryDir>();
        db->connectionString_ =
            QStringLiteral("Provider=SQLite;Data Source=") + db->dir_->filePath(QStringLiteral("catalog.db"));
        // schema_ stays empty for SQLite, which tells the destructor that there is nothing to
        // drop.
        return db;
    }
    const QString host = qEnvironmentVariable("SUITE_PG_HOST");
    const QString port = qEnvironmentVariable("SUITE_PG_PORT");
    const QString user = qEnvironmentVariable("SUITE_PG_USER");
    const QString database = qEnvironmentVariable("SUITE_PG_DATABASE");
    // One missing variable is enough to give up. The caller gets null and the reason, and must
    // check for null before using the result.
    if (host.isEmpty() || port.isEmpty() || user.isEmpty() || database.isEmpty()) {
        skipReason = QStringLiteral("SUITE_PG_HOST, SUITE_PG_PORT, SUITE_PG_USER and SUITE_PG_DATABASE are not set "
                                    "(./dev test starts a server and sets them)");
        return nullptr;
    }
    db->adminConnectionString_ = QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;User ID=%3;Database=%4")
                                     .arg(host, port, user, database);
    // The prefix keeps the name from starting with a digit, and lower case matches what PostgreSQL
    // makes of an unquoted name.
    db->schema_ = QStringLiteral("t_") + SqlTestUniqueName().toLower();
    // The admin connection uses the string without a schema, because the schema does not exist
    // until the next statement. It stays open for the destructor, which drops the schema through
    // it.
    QSqlDatabase admin = db->Open(QStringLiteral("admin"));
    ExecuteStatement(admin, QStringLiteral("CREATE SCHEMA %1").arg(db->schema_));
    db->connectionString_ = db->adminConnectionString_ + QStringLiteral(";Schema=") + db->schema_;
    return db;
}

SqlTestDatabase::~SqlTestDatabase() {
    if (!schema_.isEmpty()) {
        try {
            // The false asks Qt for the existing connection without opening it again.
            QSqlDatabase admin = QSqlDatabase::database(prefix_ + QStringLiteral("-admin"), false);
            // Other sessions of the test may still hold the schema's tables; they are closed first.
            for (const QString& name : connections_) {
                if (!name.endsWith(QStringLiteral("-admin"))) {
                    CloseCatalogDatabase(name);
                }
            }
            ExecuteStatement(admin, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema_));
        } catch (const EMaterialsError& error) {
            // An exception must not leave a destructor, as that would end the whole test program;
            // it becomes a test failure instead.
            ADD_FAILURE() << error.Message().toStdString();
        }
    }
    // Runs after the block above, where the local admin handle has gone out of scope. For SQLite
    // it closes the file before the temporary folder, a member, is removed.
    for (const QString& name : connections_) {
        CloseCatalogDatabase(name);
    }
}

QSqlDatabase SqlTestDatabase::Open(const QString& suffix) {
    const QString name = prefix_ + QLatin1Char('-') + suffix;
    // Recorded before the attempt to open, so the destructor also deals with a name whose opening
    // failed.
    connections_.append(name);
    const QString& connectionString =
        suffix == QStringLiteral("admin") ? adminConnectionString_ : connectionString_;
    return OpenCatalogDatabase(connectionString, name);
}

void SqlTestDatabase::CreateModelTables(const QSqlDatabase& database, int nextId) {
    ExecuteStatement(database, QStringLiteral("CREATE TABLE BOLD_ID (BOLD_ID Integer NOT NULL)"));
    ExecuteStatement(database, QStringLiteral("INSERT INTO BOLD_ID (BOLD_ID) VALUES (?)"), {nextId});
    ExecuteStatement(database, QStringLiteral("CREATE TABLE BOLD_OBJECT (BOLD_ID Integer NOT NULL PRIMARY KEY, "
                                              "BOLD_TYPE SMALLINT NOT NULL)"));
}

// Names come back in lower case and types in upper case. SQLite gives the type as it was declared,
// PostgreSQL its own name for it, so a column of 40 characters may read CHARACTER VARYING(40)
// there.
QMap<QString, QString> SqlTestDatabase::ColumnTypes(const QSqlDatabase& database, const QString& table) const {
    QMap<QString, QString> types;
    QSqlQuery query(database);
    if (kind_ == SqlTestKind::SQLite) {
        query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (query.next()) {
            types.insert(query.value(1).toString().toLower(), query.value(2).toString().toUpper());
        }
    } else {
        query.prepare(QStringLiteral("SELECT column_name, data_type, character_maximum_length FROM "
                                     "information_schema.columns WHERE table_schema = current_schema() AND "
                                     "table_name = ?"));
        // PostgreSQL stores unquoted names in lower case, so BOLD_ID has to be looked up as
        // bold_id.
        query.addBindValue(table.toLower());
        query.exec();
        while (query.next()) {
            QString type = query.value(1).toString().toUpper();
            if (!query.value(2).isNull()) {
                type += QStringLiteral("(%1)").arg(query.value(2).toInt());
            }
            types.insert(query.value(0).toString().toLower(), type);
        }
    }
    return types;
}

// Returns the columns in table order, which the sorted map of ColumnTypes cannot show.
QStringList SqlTestDatabase::ColumnNames(const QSqlDatabase& database, const QString& table) const {
    QStringList names;
    QSqlQuery query(database);
    if (kind_ == SqlTestKind::SQLite) {
        query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (query.next()) {
            names.append(query.value(1).toString().toLower());
        }
    } else {
        query.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                     "current_schema() AND table_name = ? ORDER BY ordinal_position"));
        query.addBindValue(table.toLower());
        query.exec();
        while (query.next()) {
            names.append(query.value(0).toString().toLower());
        }
    }
    return names;
}

// Maps each index name in lower case to whether the index is unique. Indexes that the database
// makes itself for a primary key can be among them.
QMap<QString, bool> SqlTestDatabase::Indexes(const QSqlDatabase& database, const QString& table) const {
    QMap<QString, bool> indexes;
    QSqlQuery query(database);
    if (kind_ == SqlTestKind::SQLite) {
        query.exec(QStringLiteral("PRAGMA index_list(%1)").arg(table));
        while (query.next()) {
            indexes.insert(query.value(1).toString().toLower(), query.value(2).toInt() != 0);
        }
    } else {
        query.prepare(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = "
                                     "current_schema() AND tablename = ?"));
        query.addBindValue(table.toLower());
        query.exec();
        while (query.next()) {
            // The catalog view has no column for uniqueness, so it is read from the start of the
            // index definition.
            indexes.insert(query.value(0).toString().toLower(),
                           query.value(1).toString().startsWith(QStringLiteral("CREATE UNIQUE")));
        }
    }
    return indexes;
}

bool SqlTestDatabase::TableExists(const QSqlDatabase& database, const QString& table) const {
    // Both queries give no rows for an unknown table, without an error. A query that fails looks
    // the same, as a missing table.
    return !ColumnNames(database, table).isEmpty();
}

void SqlDatabaseTest::SetUp() {
    QString reason;
    db_ = SqlTestDatabase::Make(GetParam(), reason);
    if (!db_) {
        // Returns from this function at once, so connection_ is left unopened. A derived SetUp has
        // to ask IsSkipped() before it uses the database.
        GTEST_SKIP() << reason.toStdString();
    }
    connection_ = db_->Open();
}

}  // namespace materials::sqltest
