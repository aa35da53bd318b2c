// The host stand-in opens the browser on a real X server (xvfb-run) over a private session bus, plays a user's
// steps on the widgets and prints what the component handed back.

#include "quillon/ui/tests/UiTestSupport.h"

#include "platform/bus/PrivateBus.h"
#include "platform/testing/RequiredTool.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(UiVantrelHostTest, TheHostOpensTheBrowserUnderXvfbAndGetsTheChosenPart) {
    SUITE_REQUIRE_PROGRAM(xvfb, "xvfb-run", "xvfb");
    QTemporaryDir storage;
    outside::partsserver::testing::SetDataLink(storage.path());
    bus::PrivateBus bus({QStringLiteral(PARTSSERVER_SERVICE_DIR)});
    ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
    const QString shot = testing::ScreenshotFolder() + QStringLiteral("/VantrelHost-Browser.png");
    QFile::remove(shot);
    QTemporaryDir dir;
    const QString steps = dir.filePath(QStringLiteral("steps.txt"));
    QFile file(steps);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("wait 500\n"
                              "double-click Болт ГОСТ 7798-70\n"
                              "wait 800\n"
                              "param [Размеры]Длина\n"
                              "wait 500\n"
                              "row 2\n"
                              "button btnApply\n"
                              "wait 800\n"
                              "screenshot %1\n"
                              "button btnPick\n")
                   .arg(shot)
                   .toUtf8());
    file.close();
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    host.setProcessEnvironment(environment);
    host.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                      QStringLiteral(VANTREL_HOST), QStringLiteral("select"), QStringLiteral("--document"),
                      QStringLiteral("2D"), QStringLiteral("--steps"), steps});
    ASSERT_TRUE(host.waitForFinished(120000)) << "the host did not finish";
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    const QString err = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("command: 0\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("location: PART:CLS_BOLT_GOST7798[6;1;40;"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("<classid>Method</classid>"))) << out.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
}

// In test mode the user runs the insertion test of a class from the page "Тестирование": the component loads
// the host's plug-in library the host named and inserts every typo-size through it.
TEST(UiVantrelHostTest, TheInsertionTestRunsThroughTheHostsPluginUnderXvfb) {
    SUITE_REQUIRE_PROGRAM(xvfb, "xvfb-run", "xvfb");
    QTemporaryDir storage;
    outside::partsserver::testing::SetDataLink(storage.path());
    bus::PrivateBus bus({QStringLiteral(PARTSSERVER_SERVICE_DIR)});
    ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
    SettingsStore::User().WriteInteger(QLatin1String(kClientSettingsKey), QStringLiteral("test_mode"), 1);
    const QString log = SystemLog::GetPath(DestinationDir::ddAppData) + QStringLiteral("NX_Testlog.txt");
    QFile::remove(log);
    const QString shot = testing::ScreenshotFolder() + QStringLiteral("/VantrelHost-TestRun.png");
    QFile::remove(shot);
    QTemporaryDir dir;
    const QString steps = dir.filePath(QStringLiteral("steps.txt"));
    QFile file(steps);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("wait 500\n"
                              "double-click Болт ГОСТ 7798-70\n"
                              "wait 500\n"
                              "button rbTestBranch\n"
                              "button CBInsertToCad\n"
                              "button CBShowSucc\n"
                              "button btnTest\n"
                              "wait 1500\n"
                              "screenshot %1\n"
                              "button btnClose\n")
                   .arg(shot)
                   .toUtf8());
    file.close();
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    environment.insert(QStringLiteral("VANTREL_ETALONS"), dir.filePath(QStringLiteral("Etalons.db")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    host.setProcessEnvironment(environment);
    host.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                      QStringLiteral(VANTREL_HOST), QStringLiteral("select"), QStringLiteral("--document"),
                      QStringLiteral("3DSolid"), QStringLiteral("--dll"), QStringLiteral(VANTREL_PLUGIN),
                      QStringLiteral("--steps"), steps});
    ASSERT_TRUE(host.waitForFinished(120000)) << "the host did not finish";
    SettingsStore::User().DeleteKey(QLatin1String(kClientSettingsKey));
    const QString err = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
    // Every typo-size of the bolt went in and was logged as a success.
    const QStringList lines = ReadUtf16Lines(log);
    EXPECT_EQ(lines.filter(QStringLiteral("Болт ГОСТ 7798-70                   [")).size(), 35) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Невозможно вставить")).isEmpty());
}

// The host loads the component only by its whole path: a relative name is refused before anything is loaded,
// by each command that loads it, with its usage code, even where the name would find the component.
TEST(UiVantrelHostTest, EveryCommandRefusesAComponentNamedByARelativePath) {
    QTemporaryDir dir;
    const struct {
        QStringList arguments;
        int code;
    } cases[] = {
        {{QStringLiteral("select"), QStringLiteral("--library"), QStringLiteral("./libQuillon.so")}, 2},
        {{QStringLiteral("index"), QStringLiteral("--library"), QStringLiteral("./libQuillon.so"), dir.path()}, 4},
        {{QStringLiteral("serve-api"), QStringLiteral("--library"), QStringLiteral("./libQuillon.so"),
          QStringLiteral("com.zorvan.Quillon.Unused")},
         2},
    };
    for (const auto& [arguments, code] : cases) {
        QProcess host;
        host.setWorkingDirectory(QStringLiteral(QUILLON_UI_BUILD_DIR "/../component"));
        host.start(QStringLiteral(VANTREL_HOST), arguments);
        ASSERT_TRUE(host.waitForFinished(60000)) << arguments.front().toStdString();
        EXPECT_EQ(host.exitCode(), code) << arguments.front().toStdString();
        EXPECT_TRUE(QString::fromUtf8(host.readAllStandardError())
                        .contains(QStringLiteral("the component must be named by an absolute path: ./libQuillon.so")))
            << arguments.front().toStdString();
    }
}

}  // namespace
}  // namespace quillon
