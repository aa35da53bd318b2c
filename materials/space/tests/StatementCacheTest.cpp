#include "materials/space/StatementCache.h"
#include "materials/space/tests/SpaceFixture.h"
#include "materials/foundation/Exception.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/model/BusinessModel.h"

#include <QLibraryInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <dlfcn.h>

#include <cstring>
#include <optional>

namespace materials::spacetest {
namespace {

class StatementCacheTest : public SpaceTest {
protected:
    void SetUp() override {
        SpaceTest::SetUp();
        if (IsSkipped()) return;
        QSqlQuery query(database);
        const int material = persistence->ClassCode(Class(u"Material"));
        for (int id = 1; id <= 3; ++id)
            ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO MATERIAL (BOLD_ID, BOLD_TYPE, NAME) VALUES (%1, %2, 'M%1')").arg(id).arg(material)));
    }
    const QString sql = QStringLiteral("SELECT BOLD_ID, NAME FROM MATERIAL ORDER BY BOLD_ID");
};

// A run of a text whose kept statement is still in use (a read inside the loop of another) gets a statement of its
// own and leaves the outer run where it was; the kept one serves again once free.
TEST_P(StatementCacheTest, ANestedRunOfTheSameTextGetsAStatementOfItsOwn) {
    TStatementCache cache(database);
    {
        TStatementRun outer = cache.Read(sql);
        ASSERT_TRUE(outer.Next());
        EXPECT_EQ(outer.Int64(0), 1);
        const int prepared = cache.PreparedCount();
        {
            TStatementRun inner = cache.Read(sql);
            EXPECT_EQ(cache.PreparedCount(), prepared + 1);
            QStringList names;
            while (inner.Next()) names << inner.Text(1);
            EXPECT_EQ(names, (QStringList{u"M1"_qs, u"M2"_qs, u"M3"_qs}));
        }
        ASSERT_TRUE(outer.Next());
        EXPECT_EQ(outer.Int64(0), 2);
        EXPECT_EQ(outer.Text(1), u"M2"_qs);
        ASSERT_TRUE(outer.Next());
        EXPECT_EQ(outer.Int64(0), 3);
        EXPECT_FALSE(outer.Next());
    }
    EXPECT_EQ(cache.Size(), 1u);
    const int prepared = cache.PreparedCount();
    TStatementRun again = cache.Read(sql);
    ASSERT_TRUE(again.Next());
    EXPECT_EQ(again.Int64(0), 1);
    EXPECT_EQ(cache.PreparedCount(), prepared);
}

// The connection closed and opened again while a run is in the middle of its rows: the cache drops its statements
// at the next statement on the new connection, but the busy one stays with its run, which reads on to its end from
// the old connection; that connection (and its file) goes with the run's last statement. (The connection's own
// cache, which the session's persistence uses too: no other cache holds the old connection.)
TEST_P(StatementCacheTest, StatementsDroppedWhileARunIsBusyStayWithTheRun) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "runs on PostgreSQL read through QtSql, which ends them at the close";
    TStatementCache& cache = TStatementCache::Of(database);
    std::optional<TStatementRun> run;
    run.emplace(cache.Read(sql));
    ASSERT_TRUE(run->Next());
    EXPECT_EQ(run->Int64(0), 1);
    EXPECT_EQ(OpenCatalogFiles(), 1);
    CloseAndOpenConnection();
    {
        TStatementRun count = cache.Read(QStringLiteral("SELECT COUNT(*) FROM MATERIAL"));
        ASSERT_TRUE(count.Next());
        EXPECT_EQ(count.Int64(0), 3);
    }
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(OpenCatalogFiles(), 2) << "the old connection lives on for the run";
    EXPECT_EQ(&persistence->Statements(), &cache);
    ASSERT_TRUE(run->Next());
    EXPECT_EQ(run->Int64(0), 2);
    ASSERT_TRUE(run->Next());
    EXPECT_FALSE(run->Next());
    run.reset();
    EXPECT_EQ(OpenCatalogFiles(), 1) << "the old connection is closed with its last statement";
}

// A driver whose SQLite is another copy than the program's (Qt's own builds bundle one) is read through QtSql,
// and nothing is kept on its connections: the program's library never touches them.
TEST_P(StatementCacheTest, ADriverWithASqliteOfItsOwnIsReadThroughQtSql) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "a SQLite question";
    TStatementCache cache(database);
    EXPECT_TRUE(cache.ReadsDirectly());
    TStatementCache::AssumeForeignSqliteForTests(true);
    struct Restore {
        ~Restore() { TStatementCache::AssumeForeignSqliteForTests(false); }
    } restore;
    EXPECT_FALSE(cache.ReadsDirectly());
    for (int pass = 0; pass < 2; ++pass) {
        TStatementRun run = cache.Read(QStringLiteral("SELECT BOLD_ID, NAME FROM MATERIAL WHERE BOLD_ID >= ? ORDER BY BOLD_ID"), {2});
        QStringList names;
        while (run.Next()) {
            EXPECT_EQ(run.StoredType(1), 0) << "read through QtSql";
            names << run.Text(1);
        }
        EXPECT_EQ(names, (QStringList{u"M2"_qs, u"M3"_qs}));
    }
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.PreparedCount(), 2);
    EXPECT_EQ(OpenCatalogFiles(), 1);
}

// Another program changes a column's type under a session's kept reads (PostgreSQL fixes a prepared statement's
// result type): the failing statement is not kept, and outside a transaction the read is prepared again and runs.
TEST_P(StatementCacheTest, AColumnTypeChangedByAnotherConnectionLeavesReadsWorking) {
    const om::ClassInfo& material = Class(u"Material");
    const QString condition = QStringLiteral("NAME = ?");
    EXPECT_EQ(persistence->LoadWhere(material, condition, {QStringLiteral("M1")}).size(), 1u);
    QSqlDatabase other = db->Open(QStringLiteral("other"));
    QSqlQuery alter(other);
    ASSERT_TRUE(alter.exec(GetParam() == SqlTestKind::PostgreSQL
                               ? QStringLiteral("ALTER TABLE MATERIAL ALTER COLUMN NAME TYPE VARCHAR(300)")
                               : QStringLiteral("CREATE TABLE OTHER_PROGRAM (A INTEGER)")));
    for (const char* name : {"M2", "M3", "M1"}) {
        try {
            EXPECT_EQ(persistence->LoadWhere(material, condition, {QString::fromLatin1(name)}).size(), 1u) << name;
        } catch (const EMaterialsError& e) {
            ADD_FAILURE() << name << ": " << e.Message().toStdString();
        }
    }
}

// A run still busy when the connection is closed and opened again ends after a transaction began on the new
// connection: its statement is not freed there (on PostgreSQL that would break the transaction).
TEST_P(StatementCacheTest, ARunEndingAfterAReopenLeavesTheNewConnectionsTransactionAlone) {
    TStatementCache& cache = TStatementCache::Of(database);
    std::optional<TStatementRun> run;
    run.emplace(cache.Read(sql));
    ASSERT_TRUE(run->Next());
    CloseAndOpenConnection();
    ASSERT_TRUE(database.transaction());
    {
        TStatementRun count = cache.Read(QStringLiteral("SELECT COUNT(*) FROM MATERIAL"));
        ASSERT_TRUE(count.Next());
        EXPECT_EQ(count.Int64(0), 3);
    }
    run.reset();
    QSqlQuery update(database);
    EXPECT_TRUE(update.exec(QStringLiteral("UPDATE MATERIAL SET NAME = 'Z' WHERE BOLD_ID = 1")))
        << update.lastError().text().toStdString();
    EXPECT_TRUE(database.commit()) << database.lastError().text().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'Z'")), 1);
}

// A run of a PostgreSQL connection closed and opened again may end after its cache went (the driver and the cache
// with it): it leaves its statement unfreed instead of handing it to the cache gone.
TEST_P(StatementCacheTest, ARunSetAsideEndingAfterItsCacheWentTouchesNothingOfIt) {
    if (GetParam() != SqlTestKind::PostgreSQL) GTEST_SKIP() << "statements set aside are PostgreSQL's";
    alignas(TStatementCache) unsigned char place[sizeof(TStatementCache)];
    auto* cache = new (place) TStatementCache(database);
    std::optional<TStatementRun> run;
    run.emplace(cache->Read(sql));
    ASSERT_TRUE(run->Next());
    CloseAndOpenConnection();
    {
        TStatementRun count = cache->Read(QStringLiteral("SELECT COUNT(*) FROM MATERIAL"));
        ASSERT_TRUE(count.Next());
        EXPECT_EQ(count.Int64(0), 3);
    }
    cache->~TStatementCache();
    std::memset(place, 0xff, sizeof place);
    run.reset();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 3);
}

// Closing a catalog connection, the program first lets the connection's statements go (CloseCatalogDatabase does):
// Qt's close then succeeds, the file is closed at once, and a transaction left open is rolled back, its lock freed
// for other connections (while the cache held statements, SQLite refused the close).
TEST_P(StatementCacheTest, ReleasedStatementsLetTheCloseCloseTheConnection) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "a SQLite file and its lock";
    EXPECT_EQ(persistence->LoadWhere(Class(u"Material"), QStringLiteral("NAME = ?"), {QStringLiteral("M1")}).size(), 1u);
    ASSERT_GT(TStatementCache::Of(database).Size(), 0u);
    ASSERT_TRUE(database.transaction());
    QSqlQuery update(database);
    ASSERT_TRUE(update.exec(QStringLiteral("UPDATE MATERIAL SET NAME = 'T' WHERE BOLD_ID = 1")));
    update = QSqlQuery();
    persistence.reset();
    TStatementCache::Release(database);
    database.close();
    EXPECT_FALSE(database.lastError().isValid()) << database.lastError().text().toStdString();
    EXPECT_EQ(OpenCatalogFiles(), 0);
    QSqlDatabase other = db->Open(QStringLiteral("other"));
    QSqlQuery write(other);
    EXPECT_TRUE(write.exec(QStringLiteral("UPDATE MATERIAL SET NAME = 'U' WHERE BOLD_ID = 2"))) << write.lastError().text().toStdString();
    EXPECT_EQ(sqltest::SqlTestScalar(other, QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'T'")).toInt(), 0);
}

// What a handler told of the close of the connection below saw: the statements the cache still kept (-1: not told).
int g_keptAtClose = -1;
const QString kClosedConnection = QStringLiteral("statement-cache-close");
void SeeKeptStatementsAtClose(const QSqlDatabase& database) {
    if (database.connectionName() == kClosedConnection) g_keptAtClose = int(TStatementCache::Of(database).Size());
}

// The program's own close of a catalog connection (CloseCatalogDatabase) lets its statements go before Qt's close
// (a handler added after the cache's sees none kept): the file is closed at once and the transaction left open is
// rolled back, its lock freed for other connections.
TEST_P(StatementCacheTest, TheProgramsCloseOfACatalogConnectionClosesItsFile) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "a SQLite file and its lock";
    const QString name = kClosedConnection;
    const int before = OpenCatalogFiles();
    g_keptAtClose = -1;
    {
        QSqlDatabase catalog = OpenCatalogDatabase(QStringLiteral("Provider=SQLite;Data Source=") + database.databaseName(), name);
        persistence.reset();
        auto session = CreateBusinessSystem();
        auto loader = std::make_unique<TCatalogPersistence>(*session, catalog, mapping);
        EXPECT_EQ(loader->LoadWhere(Class(u"Material"), QStringLiteral("NAME = ?"), {QStringLiteral("M1")}).size(), 1u);
        ASSERT_GT(TStatementCache::Of(catalog).Size(), 0u);
        ASSERT_TRUE(catalog.transaction());
        QSqlQuery update(catalog);
        ASSERT_TRUE(update.exec(QStringLiteral("UPDATE MATERIAL SET NAME = 'T' WHERE BOLD_ID = 1")));
        EXPECT_GT(OpenCatalogFiles(), before);
        AddCatalogCloseHandler(&SeeKeptStatementsAtClose);
    }
    CloseCatalogDatabase(name);
    EXPECT_EQ(g_keptAtClose, 0);
    EXPECT_FALSE(QSqlDatabase::contains(name));
    EXPECT_EQ(OpenCatalogFiles(), before);
    QSqlQuery write(database);
    EXPECT_TRUE(write.exec(QStringLiteral("UPDATE MATERIAL SET NAME = 'U' WHERE BOLD_ID = 2"))) << write.lastError().text().toStdString();
    EXPECT_EQ(sqltest::SqlTestScalar(database, QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'T'")).toInt(), 0);
}

// The program closes a catalog connection while reads are still running on it: one from the cache's statement and
// one with a statement of its own (a read inside the loop of another of the same text), or the second alone (the
// cache's run ended first). Qt's close cannot close it then, and the connection is closed once the last of the runs
// ends, not left open for good.
TEST_P(StatementCacheTest, ACloseWhileReadsRunClosesTheConnectionWhenTheyEnd) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "a SQLite file";
    for (const bool keptRunEndsFirst : {false, true}) {
        SCOPED_TRACE(keptRunEndsFirst ? "the run's own statement alone reads at the close" : "both read at the close");
        const QString name = QStringLiteral("statement-cache-busy-close");
        const int before = OpenCatalogFiles();
        std::optional<TStatementRun> run;
        std::optional<TStatementRun> nested;
        {
            QSqlDatabase catalog =
                OpenCatalogDatabase(QStringLiteral("Provider=SQLite;Data Source=") + database.databaseName(), name);
            TStatementCache& cache = TStatementCache::Of(catalog);
            ASSERT_TRUE(cache.ReadsDirectly());
            run.emplace(cache.Read(sql));
            ASSERT_TRUE(run->Next());
            nested.emplace(cache.Read(sql));
            ASSERT_TRUE(nested->Next());
            if (keptRunEndsFirst) run.reset();
            EXPECT_EQ(OpenCatalogFiles(), before + 1);
        }
        CloseCatalogDatabase(name);
        EXPECT_FALSE(QSqlDatabase::contains(name));
        run.reset();
        EXPECT_EQ(OpenCatalogFiles(), before + 1) << "the nested run still reads";
        nested.reset();
        EXPECT_EQ(OpenCatalogFiles(), before) << "closed with the last statement";
    }
}

// A cache of the program's own that goes while one of its reads still runs leaves nothing on the connection once the
// read ends: the program's close then closes the file.
TEST_P(StatementCacheTest, ACacheGoneBeforeItsLastReadLeavesTheConnectionToItsClose) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "a SQLite file";
    std::optional<TStatementRun> run;
    {
        TStatementCache cache(database);
        run.emplace(cache.Read(sql));
        ASSERT_TRUE(run->Next());
    }
    ASSERT_TRUE(run->Next());
    EXPECT_EQ(run->Int64(0), 2);
    run.reset();
    persistence.reset();
    TStatementCache::Release(database);
    database.close();
    EXPECT_FALSE(database.lastError().isValid()) << database.lastError().text().toStdString();
    EXPECT_EQ(OpenCatalogFiles(), 0);
}

// A rollback drops the kept statements only where it may have undone a schema change they depend on: on its own
// PostgreSQL connection. Another connection's rollback (as the write probe of every session opened) and any rollback
// on SQLite (which prepares a statement again by itself when the schema changed) keep them.
TEST_P(StatementCacheTest, ARollbackDropsTheKeptStatementsOfItsOwnPostgresConnectionOnly) {
    const om::ClassInfo& material = Class(u"Material");
    const QString condition = QStringLiteral("NAME = ?");
    TStatementCache& cache = TStatementCache::Of(database);
    EXPECT_EQ(persistence->LoadWhere(material, condition, {QStringLiteral("M1")}).size(), 1u);
    const int prepared = cache.PreparedCount();
    {
        QSqlDatabase other = db->Open(QStringLiteral("other"));
        TSqlTransaction transaction(other);
        transaction.Rollback();
    }
    EXPECT_EQ(persistence->LoadWhere(material, condition, {QStringLiteral("M2")}).size(), 1u);
    EXPECT_EQ(cache.PreparedCount(), prepared);
    {
        TSqlTransaction transaction(database);
        transaction.Rollback();
    }
    EXPECT_EQ(persistence->LoadWhere(material, condition, {QStringLiteral("M3")}).size(), 1u);
    if (GetParam() == SqlTestKind::PostgreSQL)
        EXPECT_GT(cache.PreparedCount(), prepared);
    else
        EXPECT_EQ(cache.PreparedCount(), prepared);
}

// A read made from inside the loop of another (a load nested in a load's rows) leaves the outer loop every row.
TEST_P(StatementCacheTest, AReadInsideTheLoopOfAnotherLeavesTheOuterLoopItsRows) {
    TStatementCache& cache = TStatementCache::Of(database);
    QList<qint64> ids;
    for (TStatementRun row = cache.Read(sql); row.Next();) {
        ids << row.Int64(0);
        if (ids.size() == 1) {
            const auto found = persistence->LoadWhere(Class(u"Material"), QStringLiteral("NAME = ?"), {QStringLiteral("M2")});
            EXPECT_EQ(found.size(), 1u);
            cache.Write(QStringLiteral("UPDATE MATERIAL SET NAME = ? WHERE BOLD_ID = ?"), {QStringLiteral("M3x"), 3});
        }
    }
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Space, StatementCacheTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

// Which SQLite a library reaches: Qt's plugin here links the system's, the program's own; a library with sqlite3
// functions of its own (a plugin with a bundled SQLite) does not, and neither does one not loaded.
TEST(StatementCacheLibraryTest, TheSqliteOfALibraryIsComparedWithTheProgramsOwn) {
    { QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cache-library-check")); }
    QSqlDatabase::removeDatabase(QStringLiteral("cache-library-check"));
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/sqldrivers/libqsqlite.so"_qs;
    EXPECT_TRUE(TStatementCache::SharesSqliteWith(plugin)) << plugin.toStdString();
    EXPECT_FALSE(TStatementCache::SharesSqliteWith(QStringLiteral(FOREIGN_SQLITE_LIBRARY)));
    void* foreign = dlopen(FOREIGN_SQLITE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(foreign, nullptr) << dlerror();
    EXPECT_FALSE(TStatementCache::SharesSqliteWith(QStringLiteral(FOREIGN_SQLITE_LIBRARY)));
    dlclose(foreign);
}

}  // namespace
}  // namespace materials::spacetest
