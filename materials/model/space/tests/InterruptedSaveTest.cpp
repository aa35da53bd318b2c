/*
 * Lets a helper process change the test's database and die at a chosen statement of its save, then
 * compares text snapshots taken before and after. A final run, whose count is too high to stop it,
 * shows that the same changes do land, so equal snapshots are not owed to a child that did
 * nothing.
 */
#include "materials/model/space/tests/SpaceFixture.h"

#include <QProcess>
#include <QSqlQuery>

namespace materials::spacetest {
namespace {

class SpaceInterruptedSaveTest : public SpaceTest {
protected:
    // Everything a save could touch, as text.
    QString Snapshot() {
        QString text;
        // The last query has one column, so value(1) is an invalid QVariant and adds nothing after
        // the '='.
        for (const char* sql : {"SELECT BOLD_ID, NAME FROM MATERIAL ORDER BY BOLD_ID",
                                "SELECT BOLD_ID, BOLD_TYPE FROM BOLD_OBJECT ORDER BY BOLD_ID", "SELECT BOLD_ID FROM BOLD_ID"}) {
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
        // SIGKILL is reported as CrashExit; a child that got through its save would exit normally
        // and fail here.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << killAt << process.readAllStandardError().toStdString();
        EXPECT_EQ(Snapshot(), before) << "killed at statement " << killAt;
    }
    // The same save, not interrupted, does land.
    QProcess process;
    process.start(QStringLiteral(SPACE_INTERRUPTED_SAVE_PROCESS), {db->ConnectionString(), QStringLiteral("100000")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Four stored, one deleted and five created: 4 - 1 + 5 = 8.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 8);
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceInterruptedSaveTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
