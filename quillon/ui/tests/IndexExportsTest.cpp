// The index exports as a host calls them: vantrel-host loads the component, on a private session bus whose
// stand-in server the exports restart on the storage they index.

#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/NorvexSQL.h"

#include "quillon/core/SettingsStore.h"

#include "platform/bus/PrivateBus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The user's setting that an index run changes for its own time; both tests check that it holds
// the old value afterwards.
const QString kDataLinkKey = QStringLiteral("Software\\Zorvan\\Norvex\\Server\\Options");

class UiIndexExportsTest : public ::testing::Test {
protected:
    // The server's data link starts at a folder other than the storage, so a run can't succeed
    // merely because the link already pointed there. "/the/users/own" is a marker that is never
    // opened: finding it again after a run proves that the value was put back.
    void SetUp() override {
        ASSERT_TRUE(QDir(storage.path()).mkpath(QStringLiteral("DataSets")));
        outside::partsserver::testing::SetDataLink(elsewhere.path());
        SettingsStore::User().WriteString(kDataLinkKey, QStringLiteral("DATALINK"), QStringLiteral("/the/users/own"));
        bus = std::make_unique<bus::PrivateBus>(QStringList{QStringLiteral(PARTSSERVER_SERVICE_DIR)});
        ASSERT_TRUE(bus->IsRunning()) << bus->ErrorText().toStdString();
    }
    // Runs even when SetUp stopped at a failed assertion; resetting a bus that was never made does
    // nothing.
    void TearDown() override {
        bus.reset();
        SettingsStore::User().DeleteValue(kDataLinkKey, QStringLiteral("DATALINK"));
    }
    // vantrel-host index <storage> [element]: its output.
    QString host(const QStringList& arguments, int& exitCode) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->Address());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VANTREL_HOST), QStringList{QStringLiteral("index"), storage.path()} + arguments);
        // A timeout is recorded without leaving the function, so the output gathered so far still
        // reaches the caller's failure message.
        EXPECT_TRUE(process.waitForFinished(120000));
        exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
    }
    // Returns the first column of the first row, or -1 when the query gives no row, so a failure
    // can't be taken for a count of 0.
    int count(const QString& sql) {
        int result = -1;
        {
            // The inner block ends the life of the query and the connection object before
            // removeDatabase; Qt warns of a connection still in use otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exports_check"));
            db.setDatabaseName(Norvex_SQL::IndexFilePath(storage.path()));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            if (q.next())
                result = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("exports_check"));
        return result;
    }

    QTemporaryDir storage;
    QTemporaryDir elsewhere;
    std::unique_ptr<bus::PrivateBus> bus;
};

TEST_F(UiIndexExportsTest, AnElementIsIndexedIntoANewIndexAndTheDataLinkComesBack) {
    int exitCode = -1;
    QString out = host({QStringLiteral("rxFMPack")}, exitCode);
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("code: 0"))) << out.toStdString();
    // The parent code of the top folder is the text 'NULL', not an SQL null, so IS NULL would not
    // find it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Folders WHERE ParentFolderCode='NULL'")), 1);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM Classes")), 10);
    EXPECT_EQ(SettingsStore::User().ReadString(kDataLinkKey, QStringLiteral("DATALINK")), QStringLiteral("/the/users/own"));
    const QStringList scan = testing::SessionLogLinesWith(QStringLiteral("Indexation Scan ok. Classes: "));
    ASSERT_FALSE(scan.isEmpty());
    EXPECT_TRUE(scan.back().contains(QStringLiteral("  Folders: ")));
    EXPECT_FALSE(testing::SessionLogLinesWith(QStringLiteral("Indexation DONE")).isEmpty());

    // CreateNorvex empties it again.
    out = host({}, exitCode);
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    // 0 and not -1: the table is still there and can be read, only its rows are gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Classes")), 0);
}

TEST_F(UiIndexExportsTest, AFailedRunSaysSoAndStillPutsTheDataLinkBack) {
    // An index that can't be opened (a folder where the file should be).
    ASSERT_TRUE(QDir().mkpath(Norvex_SQL::IndexFilePath(storage.path())));
    int exitCode = -1;
    const QString out = host({QStringLiteral("[FLD_BOLTS]")}, exitCode);
    // The failure has to show in both places, the exit code of the host and the code it prints.
    EXPECT_EQ(exitCode, 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("code: 1"))) << out.toStdString();
    EXPECT_FALSE(testing::SessionLogLinesWith(QStringLiteral("Indexation Error: ")).isEmpty());
    EXPECT_EQ(SettingsStore::User().ReadString(kDataLinkKey, QStringLiteral("DATALINK")), QStringLiteral("/the/users/own"));
}

}  // namespace
}  // namespace quillon
