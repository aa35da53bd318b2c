// A SQLite catalog another program holds (a writer's exclusive transaction): a statement waits for the file, other
// work runs between its tries, and within a budget the lock is waited for once. (A short timeout: the wait's length
// is not what is tested.)

#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/CatalogWait.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace materials {
namespace {

class SqlCatalogWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("catalog.db"));
        catalog = OpenCatalogDatabase(connection, QStringLiteral("wait-catalog"));
        ExecuteStatement(catalog, QStringLiteral("CREATE TABLE X (A Integer)"));
        ExecuteStatement(catalog, QStringLiteral("INSERT INTO X (A) VALUES (1)"));
        holder = OpenCatalogDatabase(connection, QStringLiteral("wait-holder"));
        savedTimeout = SetCatalogBusyTimeout(200);
        SetCatalogWaitHook(this, [this] {
            ++hookRuns;
            if (releaseBetweenTries) Release();
            return !giveUp;
        });
    }
    void TearDown() override {
        ClearCatalogWaitHook(this);
        SetCatalogBusyTimeout(savedTimeout);
        catalog = holder = QSqlDatabase();
        CloseCatalogDatabase(QStringLiteral("wait-holder"));
        CloseCatalogDatabase(QStringLiteral("wait-catalog"));
    }
    void Hold() { ExecuteStatement(holder, QStringLiteral("BEGIN EXCLUSIVE")); }
    void Release() {
        ExecuteStatement(holder, QStringLiteral("ROLLBACK"));
        releaseBetweenTries = false;
    }
    // The failure of a read of the catalog; empty when it read.
    QString Read() {
        QSqlQuery query(catalog);
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM X")) && query.next()) return QString();
        return query.lastError().text();
    }

    QTemporaryDir dir;
    QSqlDatabase catalog, holder;
    int savedTimeout = 0;
    int hookRuns = 0;
    bool releaseBetweenTries = false;
    bool giveUp = false;
};

TEST_F(SqlCatalogWaitTest, AStatementWaitsWhileOtherWorkRunsAndReadsOnceTheFileIsFree) {
    Hold();
    releaseBetweenTries = true;
    const quint64 waits = CatalogLockWaitsRunOut();
    EXPECT_EQ(Read(), QString());
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(CatalogLockWaitsRunOut(), waits);
}

TEST_F(SqlCatalogWaitTest, ALockLongerThanTheTimeoutFailsTheStatementAsLocked) {
    Hold();
    const quint64 waits = CatalogLockWaitsRunOut();
    EXPECT_TRUE(Read().contains(u"database is locked"_qs));
    EXPECT_GT(hookRuns, 0);
    EXPECT_EQ(CatalogLockWaitsRunOut(), waits + 1);
    Release();
    EXPECT_EQ(Read(), QString());
}

// The work between the tries may give the wait up: the statement fails as locked at once.
TEST_F(SqlCatalogWaitTest, AWaitGivenUpFailsTheStatementAsLockedAtOnce) {
    Hold();
    giveUp = true;
    const quint64 waits = CatalogLockWaitsRunOut();
    EXPECT_TRUE(Read().contains(u"database is locked"_qs));
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(CatalogLockWaitsRunOut(), waits) << "no wait ran out";
}

// What a budget spans (an automation request) waits for the lock once: its later statements fail at once; outside
// it each statement waits on its own again.
TEST_F(SqlCatalogWaitTest, WithinABudgetTheLockIsWaitedForOnce) {
    Hold();
    const quint64 waits = CatalogLockWaitsRunOut();
    {
        const TCatalogWaitBudget budget;
        EXPECT_TRUE(Read().contains(u"database is locked"_qs));
        const int runs = hookRuns;
        EXPECT_GT(runs, 0);
        EXPECT_TRUE(Read().contains(u"database is locked"_qs));
        EXPECT_EQ(hookRuns, runs) << "no second wait";
        EXPECT_EQ(CatalogLockWaitsRunOut(), waits + 1);
    }
    const int runs = hookRuns;
    EXPECT_TRUE(Read().contains(u"database is locked"_qs));
    EXPECT_GT(hookRuns, runs);
    EXPECT_EQ(CatalogLockWaitsRunOut(), waits + 2);
}

}  // namespace
}  // namespace materials
