/*
 * Checks how blocks of ids are taken from the one-row table BOLD_ID, which holds the next free id,
 * and how a row per id can be added to BOLD_OBJECT. Each parameterized test runs on a new database
 * whose counter starts at 100, so the expected numbers all count from there. The tests compare the
 * returned first id, the counter and the number of object rows afterwards. One test drives two
 * child processes over their standard input and output to make allocations overlap, and a last one
 * reads ids from a query without touching the counter.
 */
#include "materials/foundation/Exception.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/sql/BoldADOSQL.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/tests/SqlTestDatabase.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>

#include <array>
#include <limits>

namespace materials::sqltest {
namespace {

class SqlAllocateIdsTest : public SqlDatabaseTest {
protected:
    void SetUp() override {
        SqlDatabaseTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so control comes back
        // here with db_ still null. Without this check the next call would dereference it.
        if (IsSkipped()) {
            return;
        }
        db_->CreateModelTables(connection_, 100);
    }
    int NextFreeId() { return SqlTestScalar(connection_, QStringLiteral("SELECT BOLD_ID FROM BOLD_ID")).toInt(); }
    int ObjectRows() { return SqlTestScalar(connection_, QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT")).toInt(); }
};

TEST_P(SqlAllocateIdsTest, OneIdWithItsObjectRow) {
    TBoldADOSQL sql(connection_);
    EXPECT_EQ(sql.AllocateIds(17, true, 1, QString()), 100);
    EXPECT_EQ(NextFreeId(), 101);
    ASSERT_EQ(ObjectRows(), 1);
    EXPECT_EQ(SqlTestScalar(connection_, QStringLiteral("SELECT BOLD_ID FROM BOLD_OBJECT")).toInt(), 100);
    EXPECT_EQ(SqlTestScalar(connection_, QStringLiteral("SELECT BOLD_TYPE FROM BOLD_OBJECT")).toInt(), 17);
}

TEST_P(SqlAllocateIdsTest, BlocksFollowEachOtherAndRowsAreReportedInOrder) {
    TCustomProgressIndicator indicator;
    std::vector<int> positions;
    int starts = 0;
    int ends = 0;
    indicator.SetHandler(false, [&](TProgressCode code, int value, const QString&) {
        // The comparison gives 0 or 1, so each counter grows only for its own code.
        starts += code == pcStart;
        ends += code == pcEnd;
        if (code == pcPosition) {
            positions.push_back(value);
        }
        return true;
    });
    TBoldADOSQL sql(connection_, &indicator);
    EXPECT_EQ(sql.AllocateIds(3, true, 3, QStringLiteral("Копирование")), 100);
    // The first block took 100 to 102, so this one starts at 103 and leaves the counter at 108. It
    // asks for no object rows, and the single start and end counted below belong to the first call
    // alone.
    EXPECT_EQ(sql.AllocateIds(3, false, 5, QString()), 103);
    EXPECT_EQ(NextFreeId(), 108);
    EXPECT_EQ(ObjectRows(), 3);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    // Positions 1..Count from the rows, then the full position once more as the indicator finishes.
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 3}));
}

TEST_P(SqlAllocateIdsTest, CountZeroReservesNothingAndReportsNoRow) {
    TCustomProgressIndicator indicator;
    std::vector<TProgressCode> codes;
    indicator.SetHandler(false, [&](TProgressCode code, int, const QString&) {
        codes.push_back(code);
        return true;
    });
    TBoldADOSQL sql(connection_, &indicator);
    // A count of zero still returns the next free id, here 100, but that id is not reserved: the
    // next caller would get it too.
    EXPECT_EQ(sql.AllocateIds(3, true, 0, QStringLiteral("x")), 100);
    EXPECT_EQ(NextFreeId(), 100);
    EXPECT_EQ(ObjectRows(), 0);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), pcStart);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), pcEnd), 1);
}

TEST_P(SqlAllocateIdsTest, ACallersTransactionTakesTheAllocationWithIt) {
    TBoldADOSQL sql(connection_);
    {
        TSqlTransaction outer(connection_);
        EXPECT_EQ(sql.AllocateIds(3, true, 4, QString()), 100);
        // The allocation joins the transaction already open on this connection, so the rollback
        // takes back both the counter and the four rows. Ids 100 to 103 are then free to be given
        // again, and a caller must not keep them after its own rollback.
        outer.Rollback();
    }
    EXPECT_EQ(NextFreeId(), 100);
    EXPECT_EQ(ObjectRows(), 0);
}

TEST_P(SqlAllocateIdsTest, BrokenCounterTablesAndNegativeCountsAreErrors) {
    TBoldADOSQL sql(connection_);
    EXPECT_THROW(sql.AllocateIds(1, false, -1, QString()), EMaterialsError);
    // The counter table must hold exactly one row. This makes it two, and the delete below leaves
    // none; both states are refused.
    ExecuteStatement(connection_, QStringLiteral("INSERT INTO BOLD_ID (BOLD_ID) VALUES (?)"), {500});
    EXPECT_THROW(sql.AllocateIds(1, false, 2, QString()), EMaterialsError);
    ExecuteStatement(connection_, QStringLiteral("DELETE FROM BOLD_ID"));
    EXPECT_THROW(sql.AllocateIds(1, false, 2, QString()), EMaterialsError);
    // Even a count of zero has to read the counter, so it fails as well when the row is gone.
    EXPECT_THROW(sql.AllocateIds(1, false, 0, QString()), EMaterialsError);
}

// Ids are 32-bit integers on both databases: a block that would pass the last one is refused and reserves
// nothing, whatever the count.
TEST_P(SqlAllocateIdsTest, CountsPastTheIdRangeAreRefused) {
    TBoldADOSQL sql(connection_);
    // With the counter at 100, a count of max - 99 = 2147483548 would move it to 2147483648, one
    // past the largest int. That is the smallest count that must fail; max itself is the largest a
    // caller can pass.
    for (const int count : {std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 99}) {
        try {
            sql.AllocateIds(1, false, count, QString());
            ADD_FAILURE() << "a block of " << count << " ids was given";
        } catch (const EMaterialsError& e) {
            EXPECT_TRUE(e.Message().contains(QString::number(count))) << e.Message().toStdString();
        }
        EXPECT_EQ(NextFreeId(), 100);
    }
    // One less than the refused count: 100 + 2147483547 = 2147483647, which the counter can still
    // hold. The largest int is therefore never given out as an id, since taking it would need a
    // counter one higher.
    EXPECT_EQ(sql.AllocateIds(1, false, std::numeric_limits<int>::max() - 100, QString()), 100);
    EXPECT_EQ(NextFreeId(), std::numeric_limits<int>::max());
    EXPECT_THROW(sql.AllocateIds(1, false, 1, QString()), EMaterialsError);
    EXPECT_EQ(sql.AllocateIds(1, false, 0, QString()), std::numeric_limits<int>::max());
}

TEST_P(SqlAllocateIdsTest, AnIdAlreadyTakenLeavesNoRowsOfTheBlock) {
    // Id 102 lies in the middle of the coming block 100 to 104, so the clash comes after rows
    // could have been added for 100 and 101. The single row counted afterwards is this one.
    ExecuteStatement(connection_, QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)"),
                     {102, 1});
    TBoldADOSQL sql(connection_);
    EXPECT_THROW(sql.AllocateIds(3, true, 5, QString()), EMaterialsError);
    EXPECT_EQ(ObjectRows(), 1);
    // The ids stay reserved: nobody else may get them after a half-done copy.
    EXPECT_EQ(NextFreeId(), 105);
}

TEST_P(SqlAllocateIdsTest, TwoProcessesNeverGetTheSameId) {
    constexpr int kBlocks = 500;
    constexpr int kIdsPerBlock = 3;
    std::array<QProcess, 2> sessions;
    for (QProcess& session : sessions) {
        session.setProgram(QStringLiteral(SQL_ALLOCATE_PROCESS));
        session.setArguments({QString::number(kBlocks), QString::number(kIdsPerBlock)});
        session.start();
        ASSERT_TRUE(session.waitForStarted());
        session.write(db_->ConnectionString().toUtf8() + '\n');
    }
    for (QProcess& session : sessions) {
        // Output may arrive in pieces, so one wake-up does not promise a whole line; the loop
        // waits until a line end is there.
        while (!session.canReadLine()) {
            ASSERT_TRUE(session.waitForReadyRead(30000)) << session.readAllStandardError().toStdString();
        }
        ASSERT_EQ(session.readLine().trimmed(), QByteArray("ready"));
    }
    // Both are connected before either starts, so that their allocations overlap.
    // QProcess sends written bytes only from its waits: both are pushed out before either is waited for.
    for (QProcess& session : sessions) {
        session.write("go\n");
    }
    for (QProcess& session : sessions) {
        ASSERT_TRUE(session.waitForBytesWritten(30000));
    }
    QSet<int> ids;
    for (QProcess& session : sessions) {
        ASSERT_TRUE(session.waitForFinished(240000));
        ASSERT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
        const QList<QByteArray> lines = session.readAllStandardOutput().trimmed().split('\n');
        ASSERT_EQ(lines.size(), kBlocks);
        for (const QByteArray& line : lines) {
            const int first = line.toInt();
            // The child prints only the first id of a block, so the block is spelled out here: a
            // line of 100 stands for 100, 101 and 102.
            for (int id = first; id < first + kIdsPerBlock; ++id) {
                EXPECT_FALSE(ids.contains(id)) << "id " << id << " given twice";
                ids.insert(id);
            }
        }
    }
    EXPECT_EQ(ids.size(), 2 * kBlocks * kIdsPerBlock);
    // Two processes with 500 blocks of 3 ids take 3000 ids, so the counter must end at 3100.
    // Together with the set's size this shows that no id was given twice and none was lost.
    EXPECT_EQ(NextFreeId(), 100 + 2 * kBlocks * kIdsPerBlock);
}

TEST(SqlFillIdListTest, IdsOfOneColumnInRowOrderWithARowCallback) {
    QString reason;
    auto db = SqlTestDatabase::Make(SqlTestKind::SQLite, reason);
    QSqlDatabase connection = db->Open();
    TADOSQL sql(connection);
    sql.Execute(QStringLiteral("SELECT 'a', 5 UNION ALL SELECT 'b', 9 UNION ALL SELECT 'c', 2"));
    std::vector<int> ids{1};
    std::vector<int> rows;
    // Column 1 is the second one, as columns count from zero. The ids are appended behind the 1
    // already in the list, and the callback gets row numbers that start at zero.
    FillIdListFromSQL(sql, ids, 1, [&](int row) { rows.push_back(row); });
    EXPECT_EQ(ids, (std::vector<int>{1, 5, 9, 2}));
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
    // A second pass over the same query reads its three rows again and appends them: 4 + 3 = 7.
    FillIdListFromSQL(sql, ids, 1);
    EXPECT_EQ(ids.size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlAllocateIdsTest, SqlTestKinds(), SqlTestKindName);

}  // namespace
}  // namespace materials::sqltest
