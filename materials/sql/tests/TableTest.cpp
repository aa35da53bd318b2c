/*
 * Checks how a TTable_ turns its field and index definitions into a real table, column types and
 * index names. The database tests build a table through ModelTable, create it on the fixture's
 * connection and read the outcome back from the catalog through db_. The column type and index
 * definition tests at the end work on a TTable_ alone and need no connection.
 */
#include "materials/foundation/Exception.h"
#include "materials/sql/BoldADOSQL.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/tests/SqlTestDatabase.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

namespace materials::sqltest {
namespace {

class SqlModelTableTest : public SqlDatabaseTest {
protected:
    // The name is set before the resets because the index definitions carry it, as in IDX_A_1 for
    // table A. The table is returned not yet created, so a test can still add fields and indexes.
    TTable_ ModelTable(const QString& name) {
        TTable_ table(connection_);
        table.TableName = name;
        table.ResetFields();
        table.ResetIndexes();
        return table;
    }
    QString BlobType() const { return GetParam() == SqlTestKind::SQLite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA"); }
};

TEST_P(SqlModelTableTest, ResetFieldsAndIndexesMakeTheTableAndItsTwoIndexes) {
    ModelTable(QStringLiteral("SORTAMENT")).CreateTable();
    EXPECT_EQ(db_->ColumnNames(connection_, QStringLiteral("SORTAMENT")),
              (QStringList{QStringLiteral("bold_id"), QStringLiteral("bold_type")}));
    const QMap<QString, bool> indexes = db_->Indexes(connection_, QStringLiteral("SORTAMENT"));
    // The created names are built from table and field, not taken from the IDX_ names of the
    // definitions, and only the index on BOLD_ID is unique.
    EXPECT_EQ(indexes, (QMap<QString, bool>{{QStringLiteral("sortament_bold_id"), true},
                                            {QStringLiteral("sortament_bold_type"), false}}));
}

TEST_P(SqlModelTableTest, FieldsBecomeColumnsByTypeAndBlobsFollowTheDatabase) {
    TTable_ table = ModelTable(QStringLiteral("PROPVALUE"));
    table.AddField(QStringLiteral("CAPTION"), ftString, 40);
    table.AddField(QStringLiteral("OWNER"), ftInteger, 0);
    table.AddField(QStringLiteral("VALUE_"), ftFloat, 0);
    table.AddField(QStringLiteral("PICTURE"), ftBlob, 0);
    // ftSmallint and ftDateTime have an empty column type in the cases of SqlColumnTypeTest, and
    // the column list expected below has neither SMALL nor STAMP.
    table.AddField(QStringLiteral("SMALL"), ftSmallint, 0);
    table.AddField(QStringLiteral("STAMP"), ftDateTime, 0);
    table.AddIndex(table.TableName, QStringLiteral("OWNER, CAPTION"), ixNone);
    table.CreateTable();

    const QMap<QString, QString> types = db_->ColumnTypes(connection_, QStringLiteral("PROPVALUE"));
    // QMap hands out its keys sorted, so this list is alphabetical and says nothing about the
    // order of the columns in the table.
    EXPECT_EQ(types.keys(), (QStringList{QStringLiteral("bold_id"), QStringLiteral("bold_type"),
                                         QStringLiteral("caption"), QStringLiteral("owner"),
                                         QStringLiteral("picture"), QStringLiteral("value_")}));
    EXPECT_EQ(types.value(QStringLiteral("picture")), BlobType());
    // Only the length is compared, since the name of the string type may differ between the two
    // databases.
    EXPECT_TRUE(types.value(QStringLiteral("caption")).contains(QStringLiteral("(40)")));
    EXPECT_TRUE(db_->Indexes(connection_, QStringLiteral("PROPVALUE")).contains(QStringLiteral("propvalue_owner_caption")));

    // A blob column takes bytes of every value back unchanged.
    const QByteArray bytes("\x00\x01\xff'\"", 5);
    // The value is bound as a parameter, so the quotes in it never become SQL text. The explicit
    // length 5 above keeps the leading zero byte from ending the array.
    ExecuteStatement(connection_, QStringLiteral("INSERT INTO PROPVALUE (BOLD_ID, BOLD_TYPE, PICTURE) VALUES (?, ?, ?)"),
                     {1, 2, bytes});
    EXPECT_EQ(SqlTestScalar(connection_, QStringLiteral("SELECT PICTURE FROM PROPVALUE")).toByteArray(), bytes);
}

TEST_P(SqlModelTableTest, RefusedIndexNamesFallBackToTheSecondForm) {
    // Indexes share their names with tables: these two take the first names of the indexes of T.
    ExecuteStatement(connection_, QStringLiteral("CREATE TABLE T_BOLD_ID (X Integer)"));
    ExecuteStatement(connection_, QStringLiteral("CREATE TABLE T_BOLD_TYPE (X Integer)"));
    ModelTable(QStringLiteral("T")).CreateTable();
    // Each index has its own second form, and the fallback must keep uniqueness: the one on
    // BOLD_ID is still unique under its new name.
    EXPECT_EQ(db_->Indexes(connection_, QStringLiteral("T")),
              (QMap<QString, bool>{{QStringLiteral("ibold_id"), true}, {QStringLiteral("t_1"), false}}));
}

TEST_P(SqlModelTableTest, AFailureLeavesNothingCreated) {
    TTable_ table = ModelTable(QStringLiteral("HALF"));
    table.AddField(QStringLiteral("A"), ftInteger, 0);
    // The repeated column name is what makes CreateTable fail.
    table.AddField(QStringLiteral("A"), ftInteger, 0);
    EXPECT_THROW(table.CreateTable(), EMaterialsError);
    EXPECT_FALSE(db_->TableExists(connection_, QStringLiteral("HALF")));
}

TEST_P(SqlModelTableTest, NamesThatAreNoPlainIdentifiersNeverReachTheDatabase) {
    TTable_ table = ModelTable(QStringLiteral("X; DROP TABLE Y"));
    EXPECT_THROW(table.CreateTable(), EMaterialsError);
    TTable_ column = ModelTable(QStringLiteral("SAFE"));
    column.AddField(QStringLiteral("A INTEGER, B"), ftInteger, 0);
    EXPECT_THROW(column.CreateTable(), EMaterialsError);
    // Only the column name is bad here, so the valid table name SAFE can be looked up to show that
    // nothing was created.
    EXPECT_FALSE(db_->TableExists(connection_, QStringLiteral("SAFE")));
}

// Each test of the fixture runs once per database kind; the PostgreSQL runs are skipped where no
// server is configured.
INSTANTIATE_TEST_SUITE_P(Databases, SqlModelTableTest, SqlTestKinds(), SqlTestKindName);

struct ColumnTypeCase {
    std::uint8_t kind;
    TFieldType type;
    int size;
    const char* expected;
};

class SqlColumnTypeTest : public ::testing::TestWithParam<ColumnTypeCase> {};

TEST_P(SqlColumnTypeTest, TypeByProviderKind) {
    TTable_ table;
    table.ProviderKind = GetParam().kind;
    // The size matters for strings, where 25 gives VARCHAR(25); the other rows pass 0.
    EXPECT_EQ(table.ColumnType(TFieldDef{QStringLiteral("F"), GetParam().type, GetParam().size}),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, SqlColumnTypeTest, ::testing::Values(
    ColumnTypeCase{pkJet, ftBlob, 0, "IMAGE"}, ColumnTypeCase{pkFirebird, ftBlob, 0, "BLOB"},
    ColumnTypeCase{pkSQLServer, ftBlob, 0, "IMAGE"}, ColumnTypeCase{pkOracle, ftBlob, 0, "BLOB"},
    ColumnTypeCase{pkSQLite, ftBlob, 0, "BLOB"}, ColumnTypeCase{pkPostgreSQL, ftBlob, 0, "BYTEA"},
    ColumnTypeCase{pkSQLite, ftString, 25, "VARCHAR(25)"}, ColumnTypeCase{pkSQLite, ftInteger, 0, "Integer"},
    ColumnTypeCase{pkSQLite, ftFloat, 0, "FLOAT"}, ColumnTypeCase{pkSQLite, ftSmallint, 0, ""},
    ColumnTypeCase{pkSQLite, ftDateTime, 0, ""}),
    suite::testing::NameOfRow<&ColumnTypeCase::expected>());

TEST(SqlIndexDefinitionTest, NamesCountUpAcrossTables) {
    TTable_ a;
    a.TableName = QStringLiteral("A");
    a.ResetIndexes();
    ASSERT_EQ(a.IndexDefs.size(), 2u);
    // The counter is shared between tables, so its start depends on what ran before. The test
    // reads the first number from the name and expects the next one: IDX_A_7 must be followed by
    // IDX_A_8.
    const int first = a.IndexDefs[0].Name.section(QLatin1Char('_'), -1).toInt();
    EXPECT_EQ(a.IndexDefs[0].Name, QStringLiteral("IDX_A_%1").arg(first));
    EXPECT_EQ(a.IndexDefs[1].Name, QStringLiteral("IDX_A_%1").arg(first + 1));
    EXPECT_EQ(a.IndexDefs[0].Options, ixUnique);
    EXPECT_EQ(a.IndexDefs[1].Fields, QStringLiteral("BOLD_TYPE"));
    a.ResetFields();
    EXPECT_EQ(a.FieldDefs.size(), 2u);
    EXPECT_EQ(a.FieldDefs[1].DataType, ftSmallint);
}

}  // namespace
}  // namespace materials::sqltest
