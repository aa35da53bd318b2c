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

TEST_F(QueryHelperTest, ParameterSizeZeroKeepsTheDriversDefault) {
    TSqlQuery query(Database());
    PrepareQuery(query, QStringLiteral("SELECT 1"));
    EXPECT_EQ(AddQueryParam(query, QStringLiteral("a"), ftString, 0).Size, 0);
    EXPECT_EQ(AddQueryParam(query, QStringLiteral("b"), ftString, 12).Size, 12);
    PrepareQuery(query, QStringLiteral("SELECT 2"));
    EXPECT_TRUE(query.Parameters().empty());
}

}  // namespace
}  // namespace materials
