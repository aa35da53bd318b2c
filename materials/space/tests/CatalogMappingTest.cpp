/*
 * Checks the catalog's table layout from two sides against one list of expected tables read from a
 * text file. The mapping tests need no database: they compare the tables and columns that the
 * mapping derives from the business types, and which tables hold a class's rows. The schema tests
 * run once per database kind and ask the live database for its column types, translating the
 * listed types into that database's names first. They also rewrite the VERSION table to show how a
 * version number is computed from both of its layouts.
 */
#include "materials/space/tests/SpaceFixture.h"
#include "materials/sql/CatalogDatabase.h"

#include "materials/model/BusinessModel.h"

#include <QFile>
#include <QMap>

#include <limits>

namespace materials::spacetest {
namespace {

// The catalog's tables as the program's own SQL and the database update rely on them: table, then
// "COLUMN TYPE" pairs separated by ";".
QMap<QString, QMap<QString, QString>> ExpectedCatalogTables() {
    QMap<QString, QMap<QString, QString>> tables;
    QFile file(QStringLiteral(SUITE_TEST_DATA_DIR "/tests/data/catalog-tables.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "catalog-tables.txt not readable";
        // ASSERT macros need a function returning void, so the failure is recorded here and an
        // empty map goes back to the caller.
        return tables;
    }
    // Skipping empty parts drops the piece after a final line break, which has no tab and so no
    // parts[1] to read below.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        QMap<QString, QString> columns;
        for (const QString& c : parts[1].split(u';')) {
            // Splits at the first blank only, so the rest stays in the type: "BOLD_ID INTEGER"
            // gives the key BOLD_ID and the value INTEGER.
            const int blank = c.indexOf(u' ');
            columns.insert(c.left(blank), c.mid(blank + 1));
        }
        tables.insert(parts[0], columns);
    }
    return tables;
}

TEST(SpaceMappingTest, TablesAndColumnsAreThoseOfTheCatalog) {
    const TCatalogMapping mapping(BusinessTypeSystem());
    const auto expected = ExpectedCatalogTables();
    // Guards the loop below, which would pass without comparing a thing if the list came back
    // empty.
    ASSERT_EQ(expected.size(), 66);
    QMap<QString, QMap<QString, QString>> actual;
    for (const TCatalogTable& t : mapping.Tables()) {
        // The mapping's Columns leave out these two, which the list has for its tables, so they
        // are put in by hand before comparing.
        QMap<QString, QString> columns{{"BOLD_ID", "INTEGER"}, {"BOLD_TYPE", "SMALLINT"}};
        for (const TCatalogColumn& c : t.Columns) columns.insert(c.Name, TCatalogMapping::ColumnType(c, pkNone));
        actual.insert(t.Name, columns);
    }
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        ASSERT_TRUE(actual.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
    }
    // The loop proves that the expected tables are all present; equal sizes then rule out extra
    // ones in the mapping.
    EXPECT_EQ(actual.size(), expected.size());
}

TEST(SpaceMappingTest, ClassesKeepTheirRowsInTheTablesOfTheirChain) {
    const TCatalogMapping mapping(BusinessTypeSystem());
    const om::TypeSystem& types = mapping.Types();
    auto tablesOf = [&](const char* cls) {
        QStringList names;
        // Storage gives table indexes, resolved to names through Table; their order matters, as
        // the joined text is compared with BOLD_OBJECT first.
        for (int t : mapping.Storage(*types.classInfo(QString::fromLatin1(cls))).Tables)
            names << mapping.Table(t).Name;
        return names.join(u',').toStdString();
    };
    EXPECT_EQ(tablesOf("Material"), "BOLD_OBJECT,MATERIAL");
    EXPECT_EQ(tablesOf("SelRoot"), "BOLD_OBJECT,SELELEMENT,SELROOT");
    EXPECT_EQ(tablesOf("Coating"), "BOLD_OBJECT,CUSTOMTREELEAF");
    EXPECT_EQ(tablesOf("GOST_Mat"), "BOLD_OBJECT,GOST_PROXY");
    EXPECT_EQ(tablesOf("SubObjectInTable"), "BOLD_OBJECT,CodificationObjectInTable");
    for (const char* group : {"CoatingGroup", "GostGroup", "MaterialGroup", "PropDefGroup", "ContextGroup",
                              "ProcessingGroup", "ShapeGroup", "SortamentGroup", "SupplierGroup"})
        EXPECT_EQ(tablesOf(group), "BOLD_OBJECT,ABSTREENODE") << group;
}

// A suite name of its own lets the instantiation at the end run these tests for the database
// kinds.
class SpaceSchemaTest : public SpaceTest {};

// The schema as the database itself reports it (information_schema on PostgreSQL, table_info on SQLite).
TEST_P(SpaceSchemaTest, CreatedSchemaMatchesTheCatalogColumnByColumn) {
    const auto expected = ExpectedCatalogTables();
    const bool pg = GetParam() == SqlTestKind::PostgreSQL;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QMap<QString, QString> want;
        for (auto c = it.value().begin(); c != it.value().end(); ++c) {
            QString type = c.value();
            if (type == u"IMAGE") type = pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
            // Only the word is replaced, so a length after it stays: VARCHAR(255) becomes
            // CHARACTER VARYING(255).
            if (pg && type.startsWith(u"VARCHAR")) type.replace(u"VARCHAR"_qs, u"CHARACTER VARYING"_qs);
            // Column names are compared in lower case, unlike the upper-case names in the list.
            want.insert(c.key().toLower(), type);
        }
        // The change stamp of each object's rows, beside the mapping's columns.
        if (it.key() == u"BOLD_OBJECT") want.insert(QStringLiteral("bold_time_stamp"), QStringLiteral("INTEGER"));
        EXPECT_EQ(db->ColumnTypes(database, it.key()), want) << it.key().toStdString();
    }
    // Checked apart from the loop because this table has neither BOLD_ID nor BOLD_TYPE, which the
    // mapping test expects in the listed tables.
    EXPECT_EQ(db->ColumnTypes(database, QStringLiteral("BOLD_TIMESTAMP")),
              (QMap<QString, QString>{{QStringLiteral("bold_time_stamp"), QStringLiteral("INTEGER")}}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_TIMESTAMP WHERE BOLD_TIME_STAMP = 0")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DATA FROM VERSION WHERE ID = 'VERSION'")).toString(), u"3.1"_qs);
    EXPECT_EQ(GetDatabaseVersion(database), kCurrentDatabaseVersion);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_TABLES")), 66);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_TYPE WHERE CLASSNAME = 'MATERIAL'")), 1);
}

TEST_P(SpaceSchemaTest, VersionOfOlderLayouts) {
    struct Case {
        const char* id;
        const char* data;
        int version;
    };
    // The text layout gives major * 100 + minor * 10, so "3.1" is 310, while the two-digit minor
    // of "3.10" gives 0. Versions too large for an int stop at its maximum: 222222222 * 100 is
    // already past 2147483647, and the last number does not fit 64 bits either. The id is matched
    // in either case.
    for (const Case& c : {Case{"VERSION", "3.1", 310}, Case{"version", "3.1", 310}, Case{"VERSION", "3.10", 0},
                          Case{"VERSION", "3.0", 300}, Case{"VERSION", "4.0", 400},
                          Case{"VERSION", "222222222.9", std::numeric_limits<int>::max()},
                          Case{"VERSION", "99999999999999999999999.1", std::numeric_limits<int>::max()}}) {
        // Leaves the row inserted next as the only one, so the result can't come from the previous
        // case.
        ExecuteStatement(database, QStringLiteral("DELETE FROM VERSION"));
        ExecuteStatement(database, QStringLiteral("INSERT INTO VERSION (ID, DATA) VALUES (?, ?)"),
                         {QString::fromLatin1(c.id), QString::fromLatin1(c.data)});
        EXPECT_EQ(GetDatabaseVersion(database), c.version) << c.id << " " << c.data;
    }
    ExecuteStatement(database, QStringLiteral("DELETE FROM VERSION"));
    EXPECT_EQ(GetDatabaseVersion(database), 0);
    // From here the table has the numeric layout, where the version is NUM * 10 + SUBNUM: 13 and 3
    // give 133.
    ExecuteStatement(database, QStringLiteral("DROP TABLE VERSION"));
    ExecuteStatement(database, QStringLiteral("CREATE TABLE VERSION (BOLD_ID INTEGER, NUM INTEGER, SUBNUM INTEGER)"));
    ExecuteStatement(database, QStringLiteral("INSERT INTO VERSION (BOLD_ID, NUM, SUBNUM) VALUES (1, 13, 3)"));
    EXPECT_EQ(GetDatabaseVersion(database), 133);
    // 2000000000 * 10 + 3 exceeds an int, so the result stops at the maximum here too.
    ExecuteStatement(database, QStringLiteral("UPDATE VERSION SET NUM = 2000000000"));
    EXPECT_EQ(GetDatabaseVersion(database), std::numeric_limits<int>::max());
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceSchemaTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
