/*
 * Checks opening and closing a catalog database by its connection string, the nesting of
 * transactions and the binding of named placeholders. The connection tests use names of their own
 * and need no database server. The transaction tests run for each database kind on a table X with
 * one integer column, and judge the outcome by counting the rows that remain. A transaction scope
 * that ends without Commit takes its changes back, and most of the expected counts rest on this.
 */
#include "materials/foundation/Exception.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/tests/SqlTestDatabase.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace materials::sqltest {
namespace {

// A failed connection names the database and its server, not the string: its password never shows.
TEST(SqlCatalogDatabaseTest, AFailedConnectionNamesTheDatabaseAndNeverThePassword) {
    try {
        OpenCatalogDatabase(QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=u;"
                                           "Password=topsecret"),
                            QStringLiteral("catalog-refused"));
        FAIL() << "a closed port opened";
    } catch (const EMaterialsError& error) {
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("Ошибка соединения с базой данных (база данных \"x\" на сервере 127.0.0.1:1):\n")))
            << error.Message().toStdString();
        EXPECT_FALSE(error.Message().contains(QStringLiteral("Provider="))) << "no raw string";
        EXPECT_FALSE(error.Message().contains(QStringLiteral("topsecret")));
    }
    // A failed open must also remove the name it registered with Qt, or a dead connection would
    // remain under it.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("catalog-refused")));
}

TEST(SqlCatalogDatabaseTest, OtherProvidersAndBadSettingsAreRefusedBeforeConnecting) {
    EXPECT_THROW(OpenCatalogDatabase(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=m.mdb"),
                                     QStringLiteral("catalog-jet")),
                 EMaterialsError);
    // The quote in the schema would end a quoted SQL name early, and the space in the SSL mode
    // below would let a second host setting follow it. Both values have to be refused, not passed
    // on.
    EXPECT_THROW(OpenCatalogDatabase(QStringLiteral("Provider=PostgreSQL;Host=h;Schema=a\"; DROP"),
                                     QStringLiteral("catalog-schema")),
                 EMaterialsError);
    EXPECT_THROW(OpenCatalogDatabase(QStringLiteral("Provider=PostgreSQL;Host=h;SSL Mode=off host=evil"),
                                     QStringLiteral("catalog-ssl")),
                 EMaterialsError);
}

TEST(SqlCatalogDatabaseTest, ASQLiteCatalogIsMadeWithItsFolder) {
    QTemporaryDir dir;
    // Neither a nor b exists yet in the new temporary folder, and SQLite does not create folders
    // itself, so opening has to make them.
    const QString file = dir.filePath(QStringLiteral("a/b/catalog.db"));
    {
        // The handle lives in a scope of its own because Qt wants no QSqlDatabase copy left when a
        // connection is removed by name, which happens right after the scope.
        const QSqlDatabase database =
            OpenCatalogDatabase(QStringLiteral("Provider=SQLite;Data Source=") + file, QStringLiteral("catalog-new"));
        EXPECT_EQ(ProviderKindOf(database), pkSQLite);
        ExecuteStatement(database, QStringLiteral("CREATE TABLE X (A Integer)"));
    }
    CloseCatalogDatabase(QStringLiteral("catalog-new"));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

class SqlTransactionTest : public SqlDatabaseTest {
protected:
    void SetUp() override {
        SqlDatabaseTest::SetUp();
        // The skip in the base SetUp does not end this function, and connection_ is not open in
        // that case.
        if (IsSkipped()) {
            return;
        }
        ExecuteStatement(connection_, QStringLiteral("CREATE TABLE X (A Integer)"));
    }
    int Rows() { return SqlTestScalar(connection_, QStringLiteral("SELECT COUNT(*) FROM X")).toInt(); }
    void Insert(int a) { ExecuteStatement(connection_, QStringLiteral("INSERT INTO X (A) VALUES (?)"), {a}); }
};

TEST_P(SqlTransactionTest, InnerScopesAreSavepointsOfTheOuterOne) {
    {
        TSqlTransaction outer(connection_);
        EXPECT_TRUE(outer.Outermost());
        Insert(1);
        {
            TSqlTransaction inner(connection_);
            EXPECT_FALSE(inner.Outermost());
            Insert(2);
        }  // not committed: only its own row goes
        {
            TSqlTransaction inner(connection_);
            Insert(3);
            inner.Commit();
        }
        outer.Commit();
    }
    // Rows 1 and 3 remain: row 2 went with its uncommitted inner scope, while row 3 was kept by
    // both its own commit and the outer one.
    EXPECT_EQ(Rows(), 2);
    {
        TSqlTransaction outer(connection_);
        // The outer scope ends without a commit, so row 4 is taken back and the count stays at 2.
        Insert(4);
    }
    EXPECT_EQ(Rows(), 2);
}

TEST_P(SqlTransactionTest, AFailedStatementInsideAnInnerScopeLeavesTheOuterUsable) {
    TSqlTransaction outer(connection_);
    Insert(1);
    try {
        TSqlTransaction inner(connection_);
        // PostgreSQL refuses further statements in a transaction after one has failed, until it is
        // rolled back to a savepoint. The exception destroys the inner scope on its way out, which
        // does that rollback before the handler is reached, so the insert of 2 below can succeed.
        ExecuteStatement(connection_, QStringLiteral("INSERT INTO NOPE VALUES (1)"));
        inner.Commit();
    } catch (const EMaterialsError&) {
    }
    Insert(2);
    outer.Commit();
    EXPECT_EQ(Rows(), 2);
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlTransactionTest, SqlTestKinds(), SqlTestKindName);

// The query helper binds a placeholder used twice by its name on both databases (PostgreSQL numbers the
// occurrences, SQLite keeps one parameter for the name).
TEST_P(SqlTransactionTest, ANamedPlaceholderUsedTwiceTakesOneValue) {
    for (int a = 1; a <= 4; ++a) Insert(a);
    TADOSQL sql(connection_);
    // With v = 2 the condition reads A = 2 OR A = 3. If only the first occurrence got the value,
    // the second would compare with NULL and row 3 would be missing.
    PrepareQuery(sql.Query(), QStringLiteral("SELECT A FROM X WHERE A = :v OR A = :v + 1 ORDER BY A"));
    AddQueryParamValue(sql.Query(), QStringLiteral("v"), ftInteger, 2);
    sql.Query().Open();
    QList<int> found;
    while (sql.Query().Cursor().next()) found << sql.Query().Cursor().value(0).toInt();
    sql.Query().Close();
    EXPECT_EQ(found, (QList<int>{2, 3}));
}

}  // namespace
}  // namespace materials::sqltest
