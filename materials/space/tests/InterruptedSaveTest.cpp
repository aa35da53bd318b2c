/*
 * Saves into the fixture's database from a second process, kills that process part way and checks
 * that the stored rows are as before. Each test saves a starting state, takes a text snapshot of
 * it and starts the process with the connection string and the statement number to die at. A last
 * run with a number too high to be reached shows that the same save does change the catalog when
 * left alone.
 */
#include "materials/space/tests/SpaceFixture.h"
#include "materials/sql/CatalogDatabase.h"

#include <QProcess>
#include <QSqlQuery>

namespace materials::spacetest {
namespace {

class SpaceInterruptedSaveTest : public SpaceTest {
protected:
    // Everything a save could touch, as text.
    QString Snapshot() {
        QString text;
        for (const char* sql : {"SELECT BOLD_ID, NAME FROM MATERIAL ORDER BY BOLD_ID",
                                "SELECT BOLD_ID, BOLD_TYPE FROM BOLD_OBJECT ORDER BY BOLD_ID", "SELECT BOLD_ID FROM BOLD_ID"}) {
            // The last SELECT has one column, so value(1) is an invalid QVariant there and reads
            // as empty text: id 7 gives "7=;".
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec(QString::fromLatin1(sql)));
            while (query.next()) text += query.value(0).toString() + u'=' + query.value(1).toString() + u';';
            text += u'\n';
        }
        return text;
    }
};

TEST_P(SpaceInterruptedSaveTest, KilledDuringSaveLeavesTheDatabaseAsItWas) {
    for (int i = 0; i < 4; ++i) Create(u"Material")->set(u"name", QStringLiteral("m%1").arg(i));
    persistence->Save();
    const QString before = Snapshot();
    for (const char* killAt : {"1", "5", "11"}) {
        QProcess process;
        process.start(QStringLiteral(SPACE_INTERRUPTED_SAVE_PROCESS), {db->ConnectionString(), QString::fromLatin1(killAt)});
        ASSERT_TRUE(process.waitForFinished(30000));
        // Proves that the kill happened; after a normal exit the snapshot would say nothing about
        // an interrupted save.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << killAt << process.readAllStandardError().toStdString();
        EXPECT_EQ(Snapshot(), before) << "killed at statement " << killAt;
    }
    // The same save, not interrupted, does land.
    QProcess process;
    process.start(QStringLiteral(SPACE_INTERRUPTED_SAVE_PROCESS), {db->ConnectionString(), QStringLiteral("100000")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Four rows made above and four from the process.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 8);
}

// The program's final save on closing, killed at any statement, leaves the catalog as it was; not killed, it
// lands whole.
TEST_P(SpaceInterruptedSaveTest, KilledDuringTheSaveOnClosingLeavesTheCatalogBeforeOrAfter) {
    om::Object* group = Create(u"MaterialGroup");
    for (int i = 0; i < 4; ++i) {
        om::Object* material = Create(u"Material");
        material->set(u"name", QStringLiteral("m%1").arg(i));
        // An object space deletes materials without a group at its next save, so these four need
        // one.
        material->set(u"partOf", group);
    }
    persistence->Save();
    const auto run = [&](const QString& killAt) {
        QProcess process;
        process.start(QStringLiteral(SPACE_INTERRUPTED_SAVE_PROCESS),
                      {db->ConnectionString(), killAt, QStringLiteral("space")});
        EXPECT_TRUE(process.waitForFinished(30000));
        // exitCode() is not valid after a crash, so a killed run is told apart as -1.
        return process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
    };
    // The first start makes the fixed objects of a catalog; the runs after it find them.
    EXPECT_EQ(run(QStringLiteral("100000")), 1);
    persistence->Save();
    Reopen();
    // Takes back the names the first run left ("m0 changed" becomes "m0"), so that the final
    // counts come from the last run alone. The snapshot must follow this.
    ExecuteStatement(database, QStringLiteral("DELETE FROM MATERIAL WHERE NAME LIKE 'new %'"));
    ExecuteStatement(database, QStringLiteral("UPDATE MATERIAL SET NAME = REPLACE(NAME, ' changed', '')"));
    const QString before = Snapshot();
    for (const char* killAt : {"1", "4", "9", "13"}) {
        EXPECT_EQ(run(QString::fromLatin1(killAt)), -1) << killAt;
        EXPECT_EQ(Snapshot(), before) << "killed at statement " << killAt;
    }
    EXPECT_EQ(run(QStringLiteral("100000")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME LIKE 'new %'")), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME LIKE '%changed'")), 2);
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceInterruptedSaveTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
