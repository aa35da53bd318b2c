// The indexer over the stand-in server on a private session bus: what it writes to the storage's index file,
// read back through a connection of the test's own.

#include "quillon/component/Indexator.h"
#include "quillon/component/NorvexSQL.h"
#include "quillon/component/Norvex.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/tests/LiveServer.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// SetUp gives the storage an index file and hooks the indexer's progress reports, index() runs the
// passes and value() queries the result. The callback and the named SQL connection belong to the
// process rather than to the fixture, so TearDown has to undo both.
class IndexatorTest : public testing::LiveProviderTest {
protected:
    void SetUp() override {
        LiveProviderTest::SetUp();
        // A fatal assertion inside the base SetUp leaves just that function, so the pointer is
        // checked again here before index() relies on it.
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(QDir(server->storage()).mkpath(QStringLiteral("DataSets")));
        ASSERT_EQ(CreateNorvexIndex(server->storage()), 0);
        // Keeps the first line of each report: "A\r\nB" is stored as "A". The lambda holds this,
        // so it must be unhooked before the fixture goes.
        Indexator::SetCallBackProc([this](const QString& text) { reports.append(text.section(QStringLiteral("\r\n"), 0, 0)); });
    }
    void TearDown() override {
        Indexator::SetCallBackProc({});
        if (QSqlDatabase::contains(QStringLiteral("index_check"))) {
            // Passing false fetches the connection without opening it. The handle is a temporary
            // that is gone before removeDatabase, which warns when a connection is still in use.
            QSqlDatabase::database(QStringLiteral("index_check"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("index_check"));
        }
        LiveProviderTest::TearDown();
    }
    // Both passes over an element, as the exports run them.
    void index(const QString& element) {
        QString errMes;
        Indexator::init(provider->State(), errMes);
        ASSERT_TRUE(errMes.isEmpty()) << errMes.toStdString();
        ASSERT_TRUE(Indexator::IndexateBase(element, errMes, true));
        // Kept between the passes, because the second one leaves counts of its own that a test
        // compares with these.
        scanned = {Indexator::ClassCount(), Indexator::FolderCount()};
        ASSERT_TRUE(Indexator::IndexateBase(element, errMes, false));
        Indexator::done();
    }
    // Opens the connection on first use and reuses it afterwards. The result is the first column
    // of the first row; without a row it is an invalid variant, which reads as 0 or as an empty
    // string.
    QVariant value(const QString& sql) {
        QSqlDatabase db = QSqlDatabase::contains(QStringLiteral("index_check"))
                              ? QSqlDatabase::database(QStringLiteral("index_check"))
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("index_check"));
        if (!db.isOpen()) {
            db.setDatabaseName(Norvex_SQL::IndexFilePath(server->storage()));
            EXPECT_TRUE(db.open());
        }
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    QStringList reports;
    std::pair<int, int> scanned;
};

TEST_F(IndexatorTest, TheWholeStorageIsWrittenOnceWithTheRootUnderNull) {
    index(QStringLiteral("rxFMPack"));
    // Read after done(), so the counts have to outlive the indexing session.
    EXPECT_EQ(std::make_pair(Indexator::ClassCount(), Indexator::FolderCount()), scanned);
    EXPECT_GT(Indexator::ClassCount(), 10);
    // The root's parent is the text "NULL". A real SQL NULL would read as an empty string and fail
    // here.
    EXPECT_EQ(value(QStringLiteral("SELECT ParentFolderCode FROM Folders WHERE FolderCode='rxFMPack'")).toString(), "NULL");
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Folders")).toInt(), Indexator::FolderCount());
    // Equal row, distinct and reported counts together prove that no folder was written twice.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(DISTINCT FolderCode) FROM Folders")).toInt(), Indexator::FolderCount());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Classes")).toInt(),
              value(QStringLiteral("SELECT COUNT(DISTINCT ClassCode) FROM Classes")).toInt());
    // The bolt with its key and derived attributes, its part type named, its methods.
    EXPECT_EQ(value(QStringLiteral("SELECT MethodCode3D FROM Classes WHERE ClassCode='CLS_BOLT_GOST7798'")).toString(),
              "M3D_CLS_BOLT_GOST7798");
    EXPECT_GT(value(QStringLiteral("SELECT COUNT(*) FROM ClassAttributes JOIN Classes ON Classes.ID=ClassAttributes.ClassID "
                                   "JOIN Attributes ON Attributes.ID=ClassAttributes.AttrID "
                                   "WHERE ClassCode='CLS_BOLT_GOST7798' AND IsKeyArg=1"))
                  .toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_check")).toInt(), 0);
    // Every class's material and covering flags are the ones the server gives it.
    value(QStringLiteral("SELECT 1"));
    // Runs on the connection that value() opened. The query is a local, so it is gone before
    // TearDown removes the connection.
    QSqlQuery flags(QSqlDatabase::database(QStringLiteral("index_check")));
    ASSERT_TRUE(flags.exec(QStringLiteral("SELECT ClassCode, HasMaterial, HasCovering FROM Classes")));
    int compared = 0;
    while (flags.next()) {
        const auto* part = outside::partsserver::testing::ShippedCatalog().findClass(flags.value(0).toString());
        ASSERT_NE(part, nullptr) << flags.value(0).toString().toStdString();
        EXPECT_EQ(flags.value(1).toInt(), part->material) << part->oid.toStdString();
        EXPECT_EQ(flags.value(2).toInt(), part->covering) << part->oid.toStdString();
        // Adds up the material flags, so the check after the loop fails if nearly all were zero
        // and the comparisons had proved little.
        compared += part->material;
    }
    EXPECT_GT(compared, 10);
    EXPECT_TRUE(reports.contains(QStringLiteral("Сканирование...")));
    EXPECT_TRUE(reports.contains(QStringLiteral("Индексирование...")));
    EXPECT_TRUE(reports.contains(QStringLiteral("Болт ГОСТ 7798-70")));
}

TEST_F(IndexatorTest, AClassWithoutA3DMethodTurnsTheSessionTo2D) {
    index(QStringLiteral("FLD_KTE_CHAMFERS"));
    // The switch is made in the provider's own state and stays there after done(); the class
    // itself gets "-" as its 3D method.
    EXPECT_EQ(provider->State().DocumentID, "2D");
    EXPECT_EQ(provider->State().ContextID, "1");
    EXPECT_EQ(value(QStringLiteral("SELECT MethodCode3D FROM Classes WHERE ClassCode='CLS_CHAMFER'")).toString(), "-");
    // Its ancestors are written above it, the root under "NULL".
    EXPECT_EQ(value(QStringLiteral("SELECT ParentFolderCode FROM Folders WHERE FolderCode='FLD_KTE_CHAMFERS'")).toString(),
              "BASE_DCEF9A662B9D4B6E");
}

TEST_F(IndexatorTest, AListKeepsTheFolderRowsASingleCodeWritesThemAnew) {
    index(QStringLiteral("FLD_KTE_HOLES"));
    // The ID tells a kept row from a rewritten one: a folder deleted and inserted anew gets
    // another ID even though its code is the same.
    const int id = value(QStringLiteral("SELECT ID FROM Folders WHERE FolderCode='FLD_KTE_HOLES'")).toInt();
    const int classes = value(QStringLiteral("SELECT COUNT(*) FROM Classes")).toInt();
    ASSERT_GT(classes, 0);
    index(QStringLiteral("[FLD_KTE_HOLES][FLD_KTE_CHAMFERS]"));
    EXPECT_EQ(value(QStringLiteral("SELECT ID FROM Folders WHERE FolderCode='FLD_KTE_HOLES'")).toInt(), id);
    // The chamfer folder adds one class, while the classes of the holes folder, indexed a second
    // time, are not doubled.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Classes")).toInt(), classes + 1);
    index(QStringLiteral("FLD_KTE_HOLES"));
    EXPECT_NE(value(QStringLiteral("SELECT ID FROM Folders WHERE FolderCode='FLD_KTE_HOLES'")).toInt(), id);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Classes")).toInt(), classes + 1);
    // An empty element does nothing.
    QString errMes;
    // The last index() ended with done(), so this call runs without a new init and still has to
    // return false.
    EXPECT_FALSE(Indexator::IndexateBase(QString(), errMes, true));
}

}  // namespace
}  // namespace quillon
