#include "materials/foundation/QueryHelper.h"

#include "materials/foundation/Exception.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QTemporaryDir>

namespace materials {
namespace {

class QueryHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        name_ = QStringLiteral("query-helper-%1").arg(reinterpret_cast<quintptr>(this));
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        database.setDatabaseName(dir_.filePath(QStringLiteral("q.db")));
        ASSERT_TRUE(database.open());
        TADOSQL sql(database);
        PrepareQuery(sql.Query(), QStringLiteral("CREATE TABLE T (ID Integer, NAME VARCHAR(40), W FLOAT)"));
        sql.Query().ExecSQL();
    }
    void TearDown() override { QSqlDatabase::removeDatabase(name_); }
    QSqlDatabase Database() const { return QSqlDatabase::database(name_); }

    QTemporaryDir dir_;
    QString name_;
};

TEST_F(QueryHelperTest, ASelectWithRowsReturnsThemAll) {
    TADOSQL sql(Database());
    PrepareQuery(sql.Query(), QStringLiteral("INSERT INTO T (ID, NAME, W) VALUES (:id, :name, :w)"));
    AddQueryParam(sql.Query(), QStringLiteral("id"), ftInteger, 0);
    AddQueryParam(sql.Query(), QStringLiteral("name"), ftString, 40);
    AddQueryParam(sql.Query(), QStringLiteral("w"), ftFloat, 0);
    for (int i = 1; i <= 3; ++i) {
        sql.Query().Param(0).Value = i;
        sql.Query().Param(1).Value = QStringLiteral("row %1").arg(i);
        sql.Query().Param(2).Value = QVariant();
        sql.Query().ExecSQL();
    }
    sql.Execute(QStringLiteral("SELECT ID, NAME, W FROM T ORDER BY ID"));
    ASSERT_EQ(sql.GetRowCount(), 3);
    EXPECT_EQ(sql.GetValue(2, 0).toInt(), 3);
    EXPECT_EQ(sql.GetValue(0, 1).toString(), QStringLiteral("row 1"));
    EXPECT_TRUE(sql.GetValue(1, 2).isNull());
    EXPECT_FALSE(sql.GetValue(3, 0).isValid());
    EXPECT_FALSE(sql.GetValue(0, 3).isValid());
    EXPECT_FALSE(sql.GetValue(-1, 0).isValid());
}

TEST_F(QueryHelperTest, FetchedRowsStayReadableAfterTheQueryIsReused) {
    TADOSQL sql(Database());
    sql.Execute(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, ?)"), {7, QStringLiteral("seven")});
    sql.Execute(QStringLiteral("SELECT ID, NAME FROM T"));
    PrepareQuery(sql.Query(), QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:id, :name)"));
    AddQueryParamValue(sql.Query(), QStringLiteral("id"), ftInteger, 8);
    AddQueryParamValue(sql.Query(), QStringLiteral("name"), ftString, QStringLiteral("eight"));
    sql.Query().ExecSQL();
    ASSERT_EQ(sql.GetRowCount(), 1);
    EXPECT_EQ(sql.GetValue(0, 1).toString(), QStringLiteral("seven"));
    sql.Execute(QStringLiteral("SELECT COUNT(*) FROM T"));
    EXPECT_EQ(sql.GetValue(0, 0).toInt(), 2);
}

TEST_F(QueryHelperTest, EmptyResultsAndErrorsLeaveNothingFetched) {
    TADOSQL sql(Database());
    sql.Execute(QStringLiteral("SELECT ID FROM T WHERE ID = ?"), {1});
    EXPECT_EQ(sql.GetRowCount(), 0);
    EXPECT_TRUE(sql.GetValue(0, 0).isNull());

    sql.Execute(QStringLiteral("SELECT ID FROM T"));
    EXPECT_THROW(sql.Execute(QStringLiteral("SELECT NOPE FROM T")), EMaterialsError);
    EXPECT_EQ(sql.GetRowCount(), 0);
    sql.Clear();
    EXPECT_EQ(sql.GetRowCount(), 0);
}

TEST_F(QueryHelperTest, ValuesAreBoundAndNeverReadAsSQL) {
    TADOSQL sql(Database());
    const QString hostile = QStringLiteral("x'); DROP TABLE T; --");
    sql.Execute(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, ?)"), {1, hostile});
    sql.Execute(QStringLiteral("SELECT NAME FROM T WHERE NAME = ?"), {hostile});
    ASSERT_EQ(sql.GetRowCount(), 1);
    EXPECT_EQ(sql.GetValue(0, 0).toString(), hostile);
}

// QtSql binds no parameter size: a declared size neither cuts a longer value nor pads a shorter one.
TEST_F(QueryHelperTest, ParameterSizeNeitherCutsNorPadsTheValue) {
    TSqlQuery query(Database());
    PrepareQuery(query, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:id, :name)"));
    AddQueryParamValue(query, QStringLiteral("id"), ftInteger, 1);
    AddQueryParam(query, QStringLiteral("name"), ftString, 3).Value = QStringLiteral("twelve chars");
    query.ExecSQL();
    query.Param(0).Value = 2;
    query.Param(1).Size = 40;
    query.Param(1).Value = QStringLiteral("ab");
    query.ExecSQL();
    TADOSQL sql(Database());
    sql.Execute(QStringLiteral("SELECT NAME FROM T ORDER BY ID"));
    ASSERT_EQ(sql.GetRowCount(), 2);
    EXPECT_EQ(sql.GetValue(0, 0).toString(), QStringLiteral("twelve chars"));
    EXPECT_EQ(sql.GetValue(1, 0).toString(), QStringLiteral("ab"));
    PrepareQuery(query, QStringLiteral("SELECT 2"));
    EXPECT_TRUE(query.Parameters().empty());
}

// A name used twice takes one value, whether it was added once or once per occurrence, and named parameters
// need not be added in the order of the statement; a cast ("::") and a quoted ":x" are no placeholders.
TEST_F(QueryHelperTest, NamedPlaceholdersAreBoundByName) {
    TADOSQL sql(Database());
    for (int id = 1; id <= 4; ++id) sql.Execute(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, ':v')"), {id});
    const QString twice = QStringLiteral("SELECT ID FROM T WHERE (ID = :v OR ID = :V + 1) AND NAME = ':v' ORDER BY ID");
    PrepareQuery(sql.Query(), twice);
    AddQueryParamValue(sql.Query(), QStringLiteral("v"), ftInteger, 2);
    sql.Query().Open();
    ASSERT_TRUE(sql.Query().Cursor().next());
    EXPECT_EQ(sql.Query().Cursor().value(0).toInt(), 2);
    ASSERT_TRUE(sql.Query().Cursor().next());
    EXPECT_EQ(sql.Query().Cursor().value(0).toInt(), 3);
    EXPECT_FALSE(sql.Query().Cursor().next());
    sql.Query().Close();

    PrepareQuery(sql.Query(), twice);
    AddQueryParamValue(sql.Query(), QStringLiteral("v"), ftInteger, 3);
    AddQueryParamValue(sql.Query(), QStringLiteral(":v"), ftInteger, 3);
    sql.Query().Open();
    ASSERT_TRUE(sql.Query().Cursor().next());
    EXPECT_EQ(sql.Query().Cursor().value(0).toInt(), 3);
    sql.Query().Close();

    PrepareQuery(sql.Query(), QStringLiteral("UPDATE T SET NAME = :name WHERE ID = :id"));
    AddQueryParamValue(sql.Query(), QStringLiteral("id"), ftInteger, 4);
    AddQueryParamValue(sql.Query(), QStringLiteral("name"), ftString, QStringLiteral("four"));
    EXPECT_EQ(sql.Query().ExecSQL(), 1);
    sql.Execute(QStringLiteral("SELECT NAME FROM T WHERE ID = ?"), {4});
    EXPECT_EQ(sql.GetValue(0, 0).toString(), QStringLiteral("four"));
}


// Names of one length that differ in a letter, in a digit or in "_" against another character are other names; the
// same name in another letter case is the same one, run after run of the statement.
TEST_F(QueryHelperTest, NamesOfOneLengthBindOnlyTheirOwnPlaceholders) {
    TADOSQL sql(Database());
    for (int id = 1; id <= 3; ++id) sql.Execute(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, 'x')"), {id});
    PrepareQuery(sql.Query(), QStringLiteral("UPDATE T SET NAME = :n_1 WHERE ID = :N_2 OR ID = :nx2"));
    AddQueryParamValue(sql.Query(), QStringLiteral("nX2"), ftInteger, 3);
    AddQueryParamValue(sql.Query(), QStringLiteral("n_2"), ftInteger, 1);
    AddQueryParamValue(sql.Query(), QStringLiteral("N_1"), ftString, QStringLiteral("y"));
    for (int run = 0; run < 2; ++run) EXPECT_EQ(sql.Query().ExecSQL(), 2);
    sql.Execute(QStringLiteral("SELECT ID FROM T WHERE NAME = 'y' ORDER BY ID"));
    ASSERT_EQ(sql.GetRowCount(), 2);
    EXPECT_EQ(sql.GetValue(0, 0).toInt(), 1);
    EXPECT_EQ(sql.GetValue(1, 0).toInt(), 3);
}

// On PostgreSQL a cast ("::") next to a placeholder, a quoted ":x" and a name used twice in another letter case bind
// as on SQLite, and one query prepared again with other statements binds each by its own names.
TEST(QueryHelperPostgreSqlTest, NamedPlaceholdersBesideCastsAndQuotes) {
    const QString host = qEnvironmentVariable("SUITE_PG_HOST");
    if (host.isEmpty()) GTEST_SKIP() << "no PostgreSQL server";
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("qh-pg"));
        database.setHostName(host);
        database.setPort(qEnvironmentVariableIntValue("SUITE_PG_PORT"));
        database.setUserName(qEnvironmentVariable("SUITE_PG_USER"));
        database.setDatabaseName(qEnvironmentVariable("SUITE_PG_DATABASE"));
        ASSERT_TRUE(database.open());
        TSqlQuery query(database);
        PrepareQuery(query, QStringLiteral("SELECT :v::integer + 1, ':v', :V::text || ':w', '::x'"));
        AddQueryParamValue(query, QStringLiteral("v"), ftInteger, 41);
        query.Open();
        ASSERT_TRUE(query.Cursor().next());
        EXPECT_EQ(query.Cursor().value(0).toInt(), 42);
        EXPECT_EQ(query.Cursor().value(1).toString(), QStringLiteral(":v"));
        EXPECT_EQ(query.Cursor().value(2).toString(), QStringLiteral("41:w"));
        EXPECT_EQ(query.Cursor().value(3).toString(), QStringLiteral("::x"));
        query.Close();
        query.Param(0).Value = 1;
        query.Open();
        ASSERT_TRUE(query.Cursor().next());
        EXPECT_EQ(query.Cursor().value(0).toInt(), 2);
        query.Close();
        PrepareQuery(query, QStringLiteral("SELECT :b::text || '-' || :a::text"));
        AddQueryParamValue(query, QStringLiteral("a"), ftString, QStringLiteral("A"));
        AddQueryParamValue(query, QStringLiteral("b"), ftString, QStringLiteral("B"));
        query.Open();
        ASSERT_TRUE(query.Cursor().next());
        EXPECT_EQ(query.Cursor().value(0).toString(), QStringLiteral("B-A"));
        query.Close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("qh-pg"));
}

// Which driver errors say by their code that the connection is gone: PostgreSQL's connection exceptions (class 08)
// and the server's end of the session (57P01-57P03); a transaction a failed statement aborted, a missing table, a
// cancelled statement, SQLite's read-only or busy file (which Qt's driver calls connection errors) do not, and
// libpq's own words without a SQLSTATE say nothing either way (a probe tells those). The failure raised keeps the
// kind with the driver's words.
TEST(QueryHelperConnectionLossTest, TheDriversKindOfErrorTellsALostConnection) {
    struct Case {
        const char* code;
        QSqlError::ErrorType type;
        bool loss;
    };
    for (const Case& c : {Case{"08006", QSqlError::StatementError, true}, Case{"08003", QSqlError::StatementError, true},
                          Case{"08P01", QSqlError::StatementError, true}, Case{"57P01", QSqlError::StatementError, true},
                          Case{"57P02", QSqlError::StatementError, true}, Case{"57P03", QSqlError::StatementError, true},
                          Case{"25P02", QSqlError::StatementError, false}, Case{"42P01", QSqlError::StatementError, false},
                          Case{"57014", QSqlError::StatementError, false}, Case{"8", QSqlError::ConnectionError, false},
                          Case{"5", QSqlError::ConnectionError, false}, Case{"", QSqlError::StatementError, false}}) {
        const QSqlError error(QStringLiteral("QPSQL: Unable to create query"), QStringLiteral("server said so"), c.type,
                              QString::fromLatin1(c.code));
        EXPECT_EQ(IsConnectionLoss(error), c.loss) << c.code;
        const EDatabaseError failure = DatabaseFailure(error, QStringLiteral("Не удалось начать транзакцию базы данных:"));
        EXPECT_EQ(failure.ConnectionLoss(), c.loss) << c.code;
        EXPECT_TRUE(failure.Message().startsWith(u"Не удалось начать транзакцию базы данных:\n"_qs)) << c.code;
        EXPECT_TRUE(failure.Message().contains(u"server said so"_qs)) << c.code;
    }
}

}  // namespace
}  // namespace materials
