// The catalog's index database on SQLite (a file another program opens) and on the PostgreSQL server the suite
// runs (a schema of the test's own).

#include "platform/testing/RequiredTool.h"
#include "quillon/component/NorvexSQL.h"

#include "quillon/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace quillon {
namespace {

// The fixture's parameter: every TEST_P below runs once for each engine.
enum class Engine { SQLite, PostgreSQL };

// Makes test names end in /SQLite or /PostgreSQL in place of /0 or /1. GoogleTest accepts only
// letters, digits and underscores here.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// Norvex_SQL is called without a connection argument, so it works on the one last given to
// SetADOConnection. SetUp therefore hands over db_ before creating the index, and TearDown calls
// Done before closing it.
class NorvexSQLTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // Seven characters of prefix and twelve hex digits, 19 in all. It names the Qt connection
        // and, on PostgreSQL, the schema, and having only lower-case letters, digits and an
        // underscore it needs no quoting in SQL.
        name_ = QStringLiteral("norvex_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (GetParam() == Engine::SQLite) {
            // SQLite creates a missing file but not a missing folder, so DataSets has to exist
            // before the index is created.
            ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("DataSets")));
            db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
            db_.setDatabaseName(Norvex_SQL::IndexFilePath(dir_.path() + QLatin1Char('/')));
        } else {
            const QString host = qEnvironmentVariable("SUITE_PG_HOST");
            // A skip ends SetUp, but TearDown still runs, with db_ never assigned. That is why
            // TearDown asks isOpen before it drops the schema.
            if (host.isEmpty())
                GTEST_SKIP() << "SUITE_PG_HOST is not set (./dev test starts a server)";
            db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
            db_.setHostName(host);
            db_.setPort(qEnvironmentVariableIntValue("SUITE_PG_PORT"));
            db_.setUserName(qEnvironmentVariable("SUITE_PG_USER"));
            db_.setDatabaseName(qEnvironmentVariable("SUITE_PG_DATABASE"));
            ASSERT_TRUE(db_.open()) << db_.lastError().text().toStdString();
            exec(QStringLiteral("CREATE SCHEMA %1").arg(name_));
            // Unqualified table names on this connection now resolve to the test's own schema, so
            // runs sharing one database do not meet.
            exec(QStringLiteral("SET search_path TO %1").arg(name_));
        }
        Norvex_SQL::SetADOConnection(db_);
        // On SQLite nothing above has opened db_; that is left to Norvex_SQL, and the queries made
        // through db_ later depend on it.
        Norvex_SQL::CreateNorvex(dir_.path());
    }
    void TearDown() override {
        Norvex_SQL::Done();
        // Has to come while the connection is open. CASCADE takes the tables along with the
        // schema.
        if (GetParam() == Engine::PostgreSQL && db_.isOpen())
            exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(name_));
        db_.close();
        // removeDatabase wants no QSqlDatabase object still holding the connection, so the member
        // is emptied first.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    // The ASSERT leaves only this helper: a failed statement marks the test as failed, but the
    // caller goes on.
    void exec(const QString& sql) {
        QSqlQuery q(db_);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Gives the first column of the first row. A query that fails or has no row gives -1, which
    // cannot be taken for a count of 0.
    int count(const QString& sql) {
        QSqlQuery q(db_);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
    // A folder with a class of two attributes.
    void smallCatalog() {
        // Order matters: a class needs its folder and a link needs its attribute, or the call
        // throws. The result is one class type, two folders, one class, two attributes and two
        // links, the numbers the tests count on.
        Norvex_SQL::AddClassType(1, QStringLiteral("Болты"));
        Norvex_SQL::AddAttrType(5, QStringLiteral("Диаметр"));
        Norvex_SQL::AddClassificationNode(QStringLiteral("rxFMPack"), QStringLiteral("NULL"), QStringLiteral("Крепеж"),
                                          QStringLiteral("-"));
        Norvex_SQL::AddClassificationNode(QStringLiteral("FLD_BOLTS"), QStringLiteral("rxFMPack"), QStringLiteral("Болты"),
                                          QStringLiteral("Болты"));
        Norvex_SQL::AddGMClass(1, QStringLiteral("CLS_BOLT"), QStringLiteral("Болт ГОСТ 7798-70"), QStringLiteral("M2D"),
                               QStringLiteral("M3D"), QStringLiteral("FLD_BOLTS"), QStringLiteral("Pictures/bolt.jpg"),
                               QStringLiteral("Болт"), 1, 0);
        Norvex_SQL::AddAttribute(5, QStringLiteral("D"), QStringLiteral("Диаметр резьбы"), 0, 1);
        Norvex_SQL::AddAttribute(5, QStringLiteral("L"), QStringLiteral("Длина"), 0, 1);
        Norvex_SQL::AddClassAttribute(QStringLiteral("CLS_BOLT"), QStringLiteral("D"), 1, 5);
        Norvex_SQL::AddClassAttribute(QStringLiteral("CLS_BOLT"), QStringLiteral("L"), 1, 5);
    }

    QTemporaryDir dir_;
    QString name_;
    QSqlDatabase db_;
};

TEST_P(NorvexSQLTest, CreatingOverAnIndexLeavesTheEmptySchema) {
    smallCatalog();
    // SetUp has already created the index, so this second call meets existing, filled tables and
    // has to leave them empty.
    Norvex_SQL::CreateNorvex(dir_.path());
    for (const char* table : {"ClassTypes", "AttrTypes", "Folders", "Classes", "Attributes", "ClassAttributes", "Rules"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    // Filling the index again shows that the recreated tables still accept the same codes and
    // links.
    smallCatalog();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ClassAttributes")), 2);
    if (GetParam() != Engine::SQLite)
        return;
    // Another program reads the file: seven tables (and SQLite's counter table), three indexes.
    SUITE_REQUIRE_PROGRAM(python, "python3", "python3");
    QProcess sqlite;
    // A separate process reads the file while db_ is still in use, so it sees only what has really
    // been written. Indexes that SQLite makes for itself are filtered out by name.
    sqlite.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3,sys\n"
                                 "c=sqlite3.connect(sys.argv[1])\n"
                                 "for t,n in c.execute(\"select type,name from sqlite_master where type in ('table','index') "
                                 "and name not like 'sqlite_autoindex%' order by type,name\"): print(t,n)\n"),
                  Norvex_SQL::IndexFilePath(dir_.path())});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    // The order is by type, then by byte value of the name: CA_Attr_idx precedes C_Code_idx
    // because "A" sorts before "_", and AttrTypes precedes Attributes because upper case sorts
    // before lower case.
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()),
              QStringLiteral("index CA_Attr_idx\nindex CA_Class_idx\nindex C_Code_idx\ntable AttrTypes\ntable Attributes\n"
                             "table ClassAttributes\ntable ClassTypes\ntable Classes\ntable Folders\ntable Rules\n"
                             "table sqlite_sequence\n"))
        << sqlite.readAllStandardError().toStdString();
}

TEST_P(NorvexSQLTest, TypesKeepTheirFirstNameAndListInIDOrder) {
    EXPECT_EQ(Norvex_SQL::GetAllAttrTypeNames(), QString());
    EXPECT_EQ(Norvex_SQL::GetAllClassTypeNames(), QString());
    Norvex_SQL::AddAttrType(2, QStringLiteral("B"));
    Norvex_SQL::AddAttrType(1, QStringLiteral("A"));
    // Adding an ID that exists neither fails nor renames it. The list is sorted by ID, not by
    // insertion: 2 then 1 were added, and it reads 1|A, 2|B, each entry closed by a carriage
    // return.
    Norvex_SQL::AddAttrType(1, QStringLiteral("другое"));
    EXPECT_EQ(Norvex_SQL::GetAllAttrTypeNames(), QStringLiteral("1|A\r2|B\r"));
    Norvex_SQL::AddClassType(13, QStringLiteral("Шайбы"));
    Norvex_SQL::AddClassType(13, QStringLiteral("другое"));
    EXPECT_EQ(Norvex_SQL::GetAllClassTypeNames(), QStringLiteral("13|Шайбы\r"));
    // Renaming goes through the Set calls, which do replace the name; the apostrophe in B' has to
    // come back unchanged.
    Norvex_SQL::SetClassTypeName(13, QStringLiteral("Шайбы пружинные"));
    Norvex_SQL::SetAttrTypeName(2, QStringLiteral("B'"));
    EXPECT_EQ(Norvex_SQL::GetAllClassTypeNames(), QStringLiteral("13|Шайбы пружинные\r"));
    EXPECT_EQ(Norvex_SQL::GetAllAttrTypeNames(), QStringLiteral("1|A\r2|B'\r"));
}

TEST_P(NorvexSQLTest, AnAttributeIsWrittenOncePerCodeTypeAndKeyFlag) {
    Norvex_SQL::AddAttrType(5, QStringLiteral("Диаметр"));
    // An attribute without a code is dropped silently: no row and no exception.
    Norvex_SQL::AddAttribute(5, QString(), QStringLiteral("без кода"), 0, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Attributes")), 0);
    Norvex_SQL::AddAttribute(5, QStringLiteral("D"), QStringLiteral("Диаметр"), 0, 1);
    Norvex_SQL::AddAttribute(5, QStringLiteral("D"), QStringLiteral("Диаметр"), 0, 1);
    // Codes compare ignoring ASCII case.
    Norvex_SQL::AddAttribute(5, QStringLiteral("d"), QStringLiteral("Диаметр"), 0, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Attributes")), 1);
    // Only the last argument differs from the calls above, 0 in place of 1, and that alone makes a
    // second row.
    Norvex_SQL::AddAttribute(5, QStringLiteral("D"), QStringLiteral("Диаметр"), 0, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Attributes")), 2);
}

TEST_P(NorvexSQLTest, ClassesGoWithTheirLinksAndWithTheirFolder) {
    smallCatalog();
    EXPECT_FALSE(Norvex_SQL::DelGMClass(QStringLiteral("CLS_NONE")));
    // A folder is written once per code, whatever the case.
    Norvex_SQL::AddClassificationNode(QStringLiteral("fld_bolts"), QStringLiteral("rxFMPack"), QStringLiteral("x"), {});
    // Still rxFMPack and FLD_BOLTS: the lower-case code counted as the existing folder.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Folders")), 2);
    EXPECT_TRUE(Norvex_SQL::DelGMClass(QStringLiteral("cls_bolt")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Classes")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ClassAttributes")), 0);
    // Deleting a class takes its two links but leaves the attributes, which other classes may be
    // linked to.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Attributes")), 2);

    // Only the class and its links are missing by now, so this puts them back and adds no second
    // copy of the folders or attributes.
    smallCatalog();
    EXPECT_TRUE(Norvex_SQL::DelClassificationNode(QStringLiteral("FLD_BOLTS")));
    // The second deletion finds nothing and says so with false. Of the two folders only the
    // parent, rxFMPack, is left.
    EXPECT_FALSE(Norvex_SQL::DelClassificationNode(QStringLiteral("FLD_BOLTS")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Classes")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ClassAttributes")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Folders")), 1);
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_check")), 0);
    }

    // Clearing empties folders and attributes but keeps the class types, so the one added by
    // smallCatalog is still counted.
    Norvex_SQL::ClearNorvex();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Folders")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Attributes")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ClassTypes")), 1);
}

TEST_P(NorvexSQLTest, MissingReferencesFailAndCodesStayValues) {
    smallCatalog();
    // A class under a folder the index does not hold, a link to an unknown attribute.
    EXPECT_THROW(Norvex_SQL::AddGMClass(1, QStringLiteral("CLS_X"), QStringLiteral("X"), QStringLiteral("-"),
                                        QStringLiteral("-"), QStringLiteral("FLD_NONE"), {}, {}, 0, 0),
                 Error);
    EXPECT_THROW(Norvex_SQL::AddClassAttribute(QStringLiteral("CLS_BOLT"), QStringLiteral("NONE"), 1, 5), Error);
    // A code that looks like SQL is a value like any other.
    const QString hostile = QStringLiteral("x' OR '1'='1");
    // Were the code pasted into the statement, its OR part would hold for every row and CLS_BOLT
    // would be deleted. As a value it matches no class, so the answer is false and the class is
    // still counted below.
    EXPECT_FALSE(Norvex_SQL::DelGMClass(hostile));
    Norvex_SQL::AddClassificationNode(hostile, QStringLiteral("rxFMPack"), QStringLiteral("'); DROP TABLE Classes; --"), {});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Classes")), 1);
    // Deletes just the folder written under this very code; the two of smallCatalog stay.
    EXPECT_TRUE(Norvex_SQL::DelClassificationNode(hostile));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Folders")), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, NorvexSQLTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

TEST(NorvexSQLFileTest, TheIndexNeedsItsDataSetsFolder) {
    QTemporaryDir dir;
    const QString name = QStringLiteral("norvex_nofolder");
    {
        // The inner block ends the life of db before removeDatabase is called, for the same reason
        // as in TearDown.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Norvex_SQL::IndexFilePath(dir.path()));
        Norvex_SQL::SetADOConnection(db);
        // No DataSets folder is made here, so the file cannot be created; the failure has to come
        // as an Error and leave no file behind.
        EXPECT_THROW(Norvex_SQL::CreateNorvex(dir.path()), Error);
        EXPECT_FALSE(QFile::exists(Norvex_SQL::IndexFilePath(dir.path())));
        Norvex_SQL::Done();
    }
    QSqlDatabase::removeDatabase(name);
    // A trailing slash on the storage folder is not doubled in the path.
    EXPECT_EQ(Norvex_SQL::IndexFilePath(QStringLiteral("/data/storage/")), QStringLiteral("/data/storage/DataSets/NXIndex.sqlite"));
}

}  // namespace
}  // namespace quillon
