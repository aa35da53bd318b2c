// The host stand-in opens the browser on a real X server of its own over a private session bus, plays a user's
// steps on the widgets and prints what the component handed back.

#include "quillon/ui/tests/UiTestSupport.h"

#include "platform/bus/PrivateBus.h"
#include "platform/testing/RequiredTool.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// What a run of the host's select under Xvfb gave.
struct HostRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs "vantrel-host select" with the arguments on an X server of its own over the bus, playing the steps; the environment
// gets the given values on top of this process's.
HostRun runHostSelect(const QString& xvfb, const bus::PrivateBus& bus, const QStringList& arguments, const QString& steps,
                      const QMap<QString, QString>& extra = {}) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("steps.txt")));
    HostRun run;
    if (!file.open(QIODevice::WriteOnly))
        return run;
    file.write(steps.toUtf8());
    file.close();
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        environment.insert(it.key(), it.value());
    host.setProcessEnvironment(environment);
    host.start(xvfb, QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                                 QStringLiteral(VANTREL_HOST), QStringLiteral("select")} +
                         arguments + QStringList{QStringLiteral("--steps"), file.fileName()});
    run.finished = host.waitForFinished(120000);
    run.exitCode = host.exitCode();
    run.out = QString::fromUtf8(host.readAllStandardOutput());
    run.err = QString::fromUtf8(host.readAllStandardError());
    return run;
}

TEST(UiVantrelHostTest, TheHostOpensTheBrowserUnderXvfbAndGetsTheChosenPart) {
    SUITE_REQUIRE_X_SERVER(xvfb);
    QTemporaryDir storage;
    outside::partsserver::testing::SetDataLink(storage.path());
    bus::PrivateBus bus({QStringLiteral(PARTSSERVER_SERVICE_DIR)});
    ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
    const QString shot = testing::ScreenshotFolder() + QStringLiteral("/VantrelHost-Browser.png");
    QFile::remove(shot);
    const HostRun run = runHostSelect(xvfb, bus, {QStringLiteral("--document"), QStringLiteral("2D")},
                                      QStringLiteral("wait 500\n"
                                                     "double-click Болт ГОСТ 7798-70\n"
                                                     "wait 800\n"
                                                     "param [Размеры]Длина, мм\n"
                                                     "wait 500\n"
                                                     "row 2\n"
                                                     "button btnApply\n"
                                                     "wait 800\n"
                                                     "screenshot %1\n"
                                                     "button btnPick\n")
                                          .arg(shot));
    ASSERT_TRUE(run.finished) << "the host did not finish";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("command: 0\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("location: PART:CLS_BOLT_GOST7798[6;1;40;"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("<classid>Method</classid>"))) << run.out.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
}

// The user builds a bolt set on the fastener-set tab, picks its reference objects in the host and inserts it: the
// host gets the positioning command with the set's location, positions it, calls back with the measured
// thickness, and the pick hands over the positioned set and its method answer.
TEST(UiVantrelHostTest, AFastenerSetIsBuiltPositionedAndInsertedUnderXvfb) {
    SUITE_REQUIRE_X_SERVER(xvfb);
    QTemporaryDir storage;
    outside::partsserver::testing::SetDataLink(storage.path());
    bus::PrivateBus bus({QStringLiteral(PARTSSERVER_SERVICE_DIR)});
    ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
    const QString built = testing::ScreenshotFolder() + QStringLiteral("/VantrelHost-FastenerSet.png");
    const QString positioned = testing::ScreenshotFolder() + QStringLiteral("/VantrelHost-FastenerSetPositioned.png");
    QFile::remove(built);
    QFile::remove(positioned);
    const HostRun run = runHostSelect(xvfb, bus,
                                      {QStringLiteral("--document"), QStringLiteral("3DSolid"), QStringLiteral("--place"),
                                       QStringLiteral("H=40")},
                                      QStringLiteral("wait 500\n"
                                                     "tab 2\n"
                                                     "wait 300\n"
                                                     "select Болтовое соединение\n"
                                                     "button tbCreateTKR\n"
                                                     "wait 800\n"
                                                     "select Болт ГОСТ 7798-70\n"
                                                     "button tbAddElementTop\n"
                                                     "wait 500\n"
                                                     "select Гайка ГОСТ 5915-70\n"
                                                     "button tbAddElementBottom\n"
                                                     "wait 500\n"
                                                     "screenshot %1\n"
                                                     "button btnPositioning\n"
                                                     "wait 800\n"
                                                     "enabled btnPick\n"
                                                     "screenshot %2\n"
                                                     "button btnPick\n")
                                          .arg(built, positioned));
    ASSERT_TRUE(run.finished) << "the host did not finish";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("command: 1024\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("positioned: TKR:A259_9F066DC33FC24FFC[2;1;50;10;1.5;1.5;;Спереди;")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("[H][40]"))) << run.out.toStdString();
    // The measured thickness is the set's now; the answer lists the bolt and the nut.
    EXPECT_TRUE(run.out.contains(QStringLiteral("command: 0\nlocation: TKR:A259_9F066DC33FC24FFC[2;1;40;10;1.5;1.5;;Спереди;")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("<classid>AssyPartsMethods</classid>"))) << run.out.toStdString();
    EXPECT_TRUE(QFile::exists(built));
    EXPECT_TRUE(QFile::exists(positioned));
}

// In test mode the user runs the insertion test of a class from the page "Тестирование": the component loads
// the host's plug-in library the host named and inserts every typo-size through it.
TEST(UiVantrelHostTest, TheInsertionTestRunsThroughTheHostsPluginUnderXvfb) {
    SUITE_REQUIRE_X_SERVER(xvfb);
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
    const HostRun run = runHostSelect(
        xvfb, bus,
        {QStringLiteral("--document"), QStringLiteral("3DSolid"), QStringLiteral("--dll"), QStringLiteral(VANTREL_PLUGIN)},
        QStringLiteral("wait 500\n"
                       "double-click Болт ГОСТ 7798-70\n"
                       "wait 500\n"
                       "button rbTestBranch\n"
                       "button CBInsertToCad\n"
                       "button CBShowSucc\n"
                       "button btnTest\n"
                       "wait 300\n"
                       "enabled btnTest\n"
                       "screenshot %1\n"
                       "button btnClose\n")
            .arg(shot),
        {{QStringLiteral("VANTREL_ETALONS"), dir.filePath(QStringLiteral("Etalons.db"))}});
    SettingsStore::User().DeleteKey(QLatin1String(kClientSettingsKey));
    ASSERT_TRUE(run.finished) << "the host did not finish";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
    // Every typo-size of the bolt went in and was logged as a success.
    const QStringList lines = ReadUtf16Lines(log);
    EXPECT_EQ(lines.filter(QStringLiteral("Болт ГОСТ 7798-70                   [")).size(), 39) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Невозможно вставить")).isEmpty());
}

// The user opens the standards document of a class from the browser: the bus starts the resolver, and the
// desktop's opener gets the document's web address.
TEST(UiVantrelHostTest, TheStandardsDocumentOpensFromTheBrowserUnderXvfb) {
    SUITE_REQUIRE_X_SERVER(xvfb);
    QTemporaryDir storage;
    outside::partsserver::testing::SetDataLink(storage.path());
    bus::PrivateBus bus({QStringLiteral(PARTSSERVER_SERVICE_DIR), QStringLiteral(RESOLVER_SERVICE_DIR)});
    ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
    QTemporaryDir dir;
    // The desktop's opener, as the program finds it on its path: it writes down what it was given.
    const QString opened = dir.filePath(QStringLiteral("opened.txt"));
    QFile opener(dir.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString shot = testing::ScreenshotFolder() + QStringLiteral("/VantrelHost-Reference.png");
    QFile::remove(shot);
    const HostRun run = runHostSelect(xvfb, bus, {QStringLiteral("--document"), QStringLiteral("3DSolid")},
                                      QStringLiteral("wait 500\n"
                                                     "select Болт ГОСТ 7798-70\n"
                                                     "wait 300\n"
                                                     "screenshot %1\n"
                                                     "button tbRexnal\n"
                                                     "wait 1500\n"
                                                     "button btnClose\n")
                                          .arg(shot),
                                      {{QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + qEnvironmentVariable("PATH")},
                                       {QStringLiteral("BROWSER"), QString()},
                                       {QStringLiteral("DEFAULT_BROWSER"), QString()}});
    ASSERT_TRUE(run.finished) << "the host did not finish";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("box:"))) << run.out.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
    QFile written(opened);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << run.out.toStdString();
    EXPECT_EQ(written.readAll(), "https://rexnal.example.org/documents/gost-7798-70\n");
}

// The newcomer's road: "partsserver --regserver" installs the user's activation file, and the session bus that
// reads the user's services folder starts the server when the component first calls it, so that "vantrel-host
// select" opens the browser without a manual start. Without a server the component says so in a window.
TEST(UiVantrelHostTest, TheRegisteredServerIsStartedByTheBusAndWithoutOneTheComponentSaysSo) {
    SUITE_REQUIRE_X_SERVER(xvfb);
    QTemporaryDir data, storage;
    outside::partsserver::testing::SetDataLink(storage.path());
    QProcess registration;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    registration.setProcessEnvironment(environment);
    registration.start(QStringLiteral(PARTSSERVER_PROGRAM), {QStringLiteral("--regserver")});
    ASSERT_TRUE(registration.waitForFinished(30000));
    ASSERT_EQ(registration.exitCode(), 0) << registration.readAllStandardError().toStdString();
    const QString services = data.path() + QStringLiteral("/dbus-1/services");
    QFile activation(services + QStringLiteral("/com.zorvan.Norvex.Server.service"));
    ASSERT_TRUE(activation.open(QIODevice::ReadOnly));
    EXPECT_TRUE(activation.readAll().contains(QByteArray("Exec=") + PARTSSERVER_PROGRAM + " --dbus"));
    {
        bus::PrivateBus bus({services});
        ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
        const HostRun run = runHostSelect(xvfb, bus, {QStringLiteral("--document"), QStringLiteral("2D")},
                                          QStringLiteral("wait 500\nenabled btnClose\nbutton btnClose\n"));
        ASSERT_TRUE(run.finished) << "the host did not finish";
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("command: -1\n"))) << run.out.toStdString();
    }
    {
        bus::PrivateBus bus;
        ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
        const HostRun run = runHostSelect(xvfb, bus, {QStringLiteral("--document"), QStringLiteral("2D")},
                                          QStringLiteral("answer ok\n"));
        ASSERT_TRUE(run.finished) << "the host did not finish";
        EXPECT_EQ(run.exitCode, 1);
        // Why, in words, the bus's own text in brackets.
        EXPECT_TRUE(run.out.contains(QStringLiteral("box: Нет соединения с сервером стандартных изделий:\\nСервер стандартных "
                                                    "изделий недоступен (")))
            << run.out.toStdString() << run.err.toStdString();
    }
    registration.start(QStringLiteral(PARTSSERVER_PROGRAM), {QStringLiteral("--unregserver")});
    ASSERT_TRUE(registration.waitForFinished(30000));
    EXPECT_FALSE(QFile::exists(activation.fileName()));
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
