// The program itself, started as users and the session bus start it.

#include "materials/app/tests/AppTestApplication.h"
#include "materials/app/tests/DamagedCatalog.h"
#include "materials/foundation/RegistryXML.h"
#include "platform/bus/PrivateBus.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/XWindows.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program under test: this build's, or another build of it named by SUITE_MATERIALS_PROGRAM (a sanitizer build
// that the same clients are played against).
QString ProgramUnderTest() {
    const QString other = qEnvironmentVariable("SUITE_MATERIALS_PROGRAM");
    return other.isEmpty() ? QStringLiteral(MATERIALS_PROGRAM) : other;
}

// The arguments of dbus-run-session before the program it runs, for a bus whose configuration is written into the
// folder: a bus of a test's own waits for the program it starts as long as the program takes (under valgrind on a
// loaded machine that is longer than a desktop bus's two minutes).
QStringList OwnBus(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("bus.conf"));
    QFile config(path);
    if (!config.exists() && config.open(QIODevice::WriteOnly))
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n"
                     "  <include>/usr/share/dbus-1/session.conf</include>\n"
                     "  <limit name=\"service_start_timeout\">2147483647</limit>\n"
                     "</busconfig>\n");
    return {QStringLiteral("--config-file=") + path, QStringLiteral("--")};
}

// A user of the program with folders of their own.
class AppProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"home", "data", "config", "cache", "run"}) QDir().mkpath(Folder(name));
        QFile::setPermissions(Folder("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), Folder("home"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Folder("data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Folder("config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), Folder("cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Folder("run"));
    }
    QString Folder(const char* name) const { return QDir(root.path()).filePath(QString::fromLatin1(name)); }
    QString ActivationFile() const { return Folder("data") + QStringLiteral("/dbus-1/services/com.zorvan.Materials.service"); }

    int RunProgram(const QStringList& arguments, int timeout = 20000) { return RunOnBus({}, arguments, timeout); }
    // An automation start asks for the program's name on the session bus; on the suite's shared bus two tests
    // running at once would contend for it, so such a start gets a bus of its own from `busRun` (dbus-run-session,
    // which ends with the program's code, or 128 and the signal's number).
    int RunOnBus(const QString& busRun, const QStringList& arguments, int timeout = 20000) {
        QProcess process;
        process.setProcessEnvironment(environment);
        if (busRun.isEmpty())
            process.start(ProgramUnderTest(), arguments);
        else
            process.start(busRun, OwnBus(root.path()) + QStringList{ProgramUnderTest()} + arguments);
        if (!process.waitForFinished(timeout)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
            return -1;
        }
        output = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // The program the bus starts runs under a shell that writes its exit status (128 and the signal's number when a
    // signal ended it) to `statusFile` once it has ended: such a program has no parent that would see how it ended.
    void RecordHowTheBusStartedProgramEnds(const QString& statusFile) {
        QDir().mkpath(QFileInfo(ActivationFile()).absolutePath());
        QFile file(ActivationFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[D-BUS Service]\nName=com.zorvan.Materials\n"
                                  "Exec=/bin/sh -c '\"$0\" --automation; echo $? > \"$1\"' \"%1\" \"%2\"\n")
                       .arg(ProgramUnderTest(), statusFile)
                       .toUtf8());
    }
    // How the program the bus started ended, for a failure's message.
    static std::string HowItEnded(const QString& statusFile) {
        QFile file(statusFile);
        if (!file.open(QIODevice::ReadOnly)) return "\nthe program the bus started had not ended when the clients did";
        return "\nthe program the bus started ended with " + file.readAll().trimmed().toStdString();
    }
    bool AnyFileNamed(const QString& name) const {
        QDirIterator it(root.path(), {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        return it.hasNext();
    }

    // The name of the program's main window (not of a window whose caption ends with the program's name).
    static constexpr char kMainWindow[] = "^Библиотека Велмира";
    // The screenshot tool on an X server of its own, with the user's folders; its arguments follow the tool.
    void StartUnderXvfb(QProcess& process, const QString& xvfbRun, const QString& screen, const QStringList& arguments) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(xvfbRun, QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                           QStringLiteral("-screen 0 %1x24").arg(screen),
                                           QStringLiteral(MATERIALS_SCREENSHOT_TOOL)} + arguments);
    }

    // The program on the demo catalog under an X server of the test's own, driven once its main window shows by a
    // script of the tests folder as a user would; answers the picture then taken (kept beside the test program).
    // The screenshot tool ends with a failure unless the main window and each window named in `shows` are on the
    // screen, drawn, in the picture.
    QString ScreenshotOfScriptedDemo(const QString& xvfbRun, const char* pictureName, const char* script,
                                     const QStringList& shows = {}) {
        const QString picture = QStringLiteral(MATERIALS_ARTIFACT_DIR) + u'/' + QLatin1String(pictureName);
        QFile::remove(picture);
        QStringList arguments{picture, QStringLiteral("--window"), QString::fromUtf8(kMainWindow),
                              QStringLiteral("--then"),
                              QStringLiteral(SUITE_TEST_DATA_DIR) + QStringLiteral("/tests/") + QLatin1String(script)};
        for (const QString& window : shows) arguments << QStringLiteral("--shows") << window;
        arguments << ProgramUnderTest() << QStringLiteral("--demo");
        QProcess process;
        StartUnderXvfb(process, xvfbRun, QStringLiteral("1280x1024"), arguments);
        if (!process.waitForFinished(kXRunDeadlineMs)) {
            ADD_FAILURE() << "the X server run did not end";
            return picture;
        }
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
        return picture;
    }
    // A run on an X server waits on each of its steps for at most a minute; this only outlasts them.
    static constexpr int kXRunDeadlineMs = 4 * suite::testing::kDeadlineMs;

    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QByteArray output;
};

TEST_F(AppProgramFixture, RegserverInstallsTheActivationFileAndNothingElse) {
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-at-all"));
    ASSERT_EQ(RunProgram({QStringLiteral("--regserver")}), 0) << output.toStdString();
    QFile file(ActivationFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Name=com.zorvan.Materials"));
    EXPECT_TRUE(text.contains("Exec=" + QFileInfo(ProgramUnderTest()).absoluteFilePath().toUtf8() +
                              " --automation"));
    EXPECT_FALSE(AnyFileNamed(QStringLiteral("Log.txt"))) << "no trace file";
    EXPECT_FALSE(AnyFileNamed(QStringLiteral("*.lock"))) << "no single-instance lock";
    EXPECT_FALSE(AnyFileNamed(QStringLiteral("config.xml")));

    ASSERT_EQ(RunProgram({QStringLiteral("/UNREGSERVER")}), 0) << output.toStdString();
    EXPECT_FALSE(QFile::exists(ActivationFile()));
}

// Asked for its options the program prints them and opens nothing; a mistyped option is an error (code 2), not a
// start on the default catalog.
TEST_F(AppProgramFixture, HelpPrintsTheOptionsAndAnUnknownOptionEndsWithCodeTwo) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MATERIALS_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(suite::testing::kDeadlineMs));
    EXPECT_EQ(process.exitCode(), 0);
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(help.contains(QStringLiteral("--database-file"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("Provider=PostgreSQL;Host="))) << help.toStdString();

    EXPECT_EQ(RunProgram({QStringLiteral("--databse"), QStringLiteral("x.db")}), 2);
    EXPECT_TRUE(output.contains("--databse")) << output.toStdString();
    EXPECT_FALSE(AnyFileNamed(QStringLiteral("config.xml")));
    EXPECT_FALSE(AnyFileNamed(QStringLiteral("*.db")));
}

TEST_F(AppProgramFixture, AutomationStartWhileAnotherRunsEndsWithoutTouchingTheLog) {
    QLockFile running(Folder("run") + QStringLiteral("/MaterialsMutexName.lock"));
    ASSERT_TRUE(running.tryLock(0));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    EXPECT_EQ(RunProgram({QStringLiteral("--automation")}), 1) << output.toStdString();
    EXPECT_FALSE(AnyFileNamed(QStringLiteral("Log.txt")));
    EXPECT_TRUE(running.isLocked());
}

// The bus started the program for a client that went away without making an object: the program ends by itself,
// so that the next start, from the desktop, is no second instance.
TEST_F(AppProgramFixture, AutomationStartWithoutClientsEnds) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    EXPECT_EQ(RunOnBus(busRun, {QStringLiteral("--automation")}, 60000), 0) << output.toStdString();
    QLockFile lock(Folder("run") + QStringLiteral("/MaterialsMutexName.lock"));
    EXPECT_TRUE(lock.tryLock(0)) << "the single-instance lock is free again";
}

// A session bus of the test's own that the test kills under the program, and a client on it.
class AppLostBusFixture : public AppProgramFixture {
protected:
    void SetUp() override {
        // The test's waits run the event loop.
        materials::AppTestApplication();
        AppProgramFixture::SetUp();
        ASSERT_TRUE(sessionBus.IsRunning()) << sessionBus.ErrorText().toStdString();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus.Address());
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
    // Starts the program with the arguments and waits until it has taken its name on the bus.
    void StartOnTheBus(const QStringList& arguments) {
        program.setProcessEnvironment(environment);
        program.start(ProgramUnderTest(), arguments);
        ASSERT_TRUE(program.waitForStarted(suite::testing::kDeadlineMs)) << program.errorString().toStdString();
        QDBusConnection client = sessionBus.Connection();
        QDBusServiceWatcher watcher(kName, client, QDBusServiceWatcher::WatchForRegistration);
        ASSERT_TRUE(suite::testing::WaitForSignal(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] {
            return program.state() == QProcess::NotRunning || client.interface()->isServiceRegistered(kName).value();
        })) << "the program did not take its name";
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    }
    // A client of the program: it holds a provider until the bus goes.
    void MakeAProvider() {
        const QDBusMessage made = sessionBus.Connection().call(
            QDBusMessage::createMethodCall(kName, QStringLiteral("/com/zorvan/Materials"),
                                           QStringLiteral("com.zorvan.Materials.Server"), QStringLiteral("CreateProvider")),
            QDBus::Block, suite::testing::kDeadlineMs);
        ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
    }
    bool LockFree() const {
        QLockFile lock(Folder("run") + QStringLiteral("/MaterialsMutexName.lock"));
        return lock.tryLock(0);
    }

    static inline const QString kName = QStringLiteral("com.zorvan.Materials");
    bus::PrivateBus sessionBus;
    QProcess program;
};

// The session bus killed under a program started for a client (the daemon crashed, or the memory killer took it)
// takes the client with it, and no later client can reach the program: it ends, saying why on its error output,
// and lets the single-instance lock go, so that the next start, through a new bus or from the desktop, runs.
TEST_F(AppLostBusFixture, AProgramStartedForAClientWhoseBusIsKilledEndsAndTheNextStartRuns) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    // As the bus starts it for a client's call: it waits for that client.
    environment.insert(QStringLiteral("DBUS_STARTER_ADDRESS"), sessionBus.Address());
    environment.insert(QStringLiteral("DBUS_STARTER_BUS_TYPE"), QStringLiteral("session"));
    ASSERT_NO_FATAL_FAILURE(StartOnTheBus({QStringLiteral("--automation")}));
    ASSERT_NO_FATAL_FAILURE(MakeAProvider());
    EXPECT_FALSE(LockFree());

    sessionBus.Kill();
    ASSERT_TRUE(program.waitForFinished(suite::testing::kDeadlineMs)) << "the program lives on without its bus";
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("the program ends: the session bus is lost"))) << errors.toStdString();
    EXPECT_TRUE(LockFree()) << "the single-instance lock is free again";

    // Started by hand on a new bus, without clients: it runs and ends as such a start does.
    environment.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
    environment.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    output.clear();
    EXPECT_EQ(RunOnBus(busRun, {QStringLiteral("--automation")}, 60000), 0) << output.toStdString();
}

// A desktop program serves clients on the bus beside its user. The bus killed under it leaves it reachable by
// nobody: it tells its user in a box and, once he has read it, closes as "Выход" does, and lets the single-instance
// lock go, so that his next start (on the session's new bus) runs. On an X server of the test's own, where the test
// answers the box as the user would.
class AppLostBusOnDisplay : public AppLostBusFixture {};

TEST_F(AppLostBusOnDisplay, ADesktopProgramWhoseBusIsKilledTellsItsUserAndCloses) {
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    suite::testing::XWindows screen;
    ASSERT_TRUE(screen.IsConnected()) << "an X display";
    environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ASSERT_NO_FATAL_FAILURE(StartOnTheBus({}));
    ASSERT_NO_FATAL_FAILURE(MakeAProvider());
    ASSERT_TRUE(screen.WaitForWindow(std::regex(kMainWindow), suite::testing::kDeadlineMs)) << "the main window";

    sessionBus.Kill();
    const auto box = screen.WaitForDrawnWindow(std::regex("^Велмира$"), suite::testing::kDeadlineMs);
    ASSERT_TRUE(box) << "no box told the user; the program " << (program.state() == QProcess::Running ? "runs" : "ended");
    EXPECT_EQ(program.state(), QProcess::Running) << "the program waits for its user to read the box";
    QProcess enter;
    enter.start(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(box->id),
                          QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(enter.waitForFinished(suite::testing::kDeadlineMs));

    ASSERT_TRUE(program.waitForFinished(suite::testing::kDeadlineMs)) << "the program lives on without its bus";
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("the program ends: the session bus is lost"))) << errors.toStdString();
    EXPECT_TRUE(LockFree()) << "the single-instance lock is free again";
}

// A catalog named by a mistyped path is no new catalog: the start fails, says so, and ends with a failure code.
TEST_F(AppProgramFixture, MistypedCatalogPathFailsTheStart) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString typo = Folder("data") + QStringLiteral("/no/such/catalog.db");
    EXPECT_EQ(RunOnBus(busRun, {QStringLiteral("--automation"), QStringLiteral("--database"),
                          QStringLiteral("Provider=SQLite;Data Source=") + typo}), 1) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(typo));
}

// A damaged catalog under automation: nobody sees a box, so the trace log tells why the start failed; the program
// ends with the code 1, never by an abort.
TEST_F(AppProgramFixture, DamagedCatalogUnderAutomationIsTracedAndEndsWithCodeOne) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString file = Folder("data") + QStringLiteral("/catalog.db");
    QFile(file).open(QIODevice::WriteOnly);
    const QStringList arguments{QStringLiteral("--automation"), QStringLiteral("--database"),
                                QStringLiteral("Provider=SQLite;Data Source=") + file};
    ASSERT_EQ(RunOnBus(busRun, arguments, 60000), 0) << "the first start makes the catalog: " << output.toStdString();
    ASSERT_TRUE(materials::DamageCatalogTable(file, QStringLiteral("USERCONFIG")));
    EXPECT_EQ(RunOnBus(busRun, arguments, 60000), 1) << output.toStdString();
    QFile log(Folder("data") + QStringLiteral("/Zorvan/materials/Tracer/Log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no trace";
    const QString text = QString::fromUtf8(log.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4) << text.toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("[Tracer_1] TObjectSpace.Connect"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("OriginalMessage: \"Ошибка соединения с базой данных (файл \""))) << text.toStdString();
    EXPECT_TRUE(text.contains(file)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("malformed"))) << text.toStdString();
}

TEST_F(AppProgramFixture, UnreachableBusIsTracedAndTheProgramRunsOn) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + Folder("run") +
                                                                      QStringLiteral("/no-bus-here"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // The trace's folder is there before the program, so that the test sees its file come and grow.
    const QString log = Folder("data") + QStringLiteral("/Zorvan/materials/Tracer/Log.txt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log).absolutePath()));
    process.start(ProgramUnderTest(), {});
    ASSERT_TRUE(process.waitForStarted(suite::testing::kDeadlineMs));
    // The record of the failure ends with its quoted message and an empty line.
    EXPECT_TRUE(suite::testing::WaitForFile(log, [](const QByteArray& text) { return text.endsWith("\"\n\n"); }))
        << "no trace at " << log.toStdString();
    EXPECT_EQ(process.state(), QProcess::Running) << "start-up goes on after the failure";
    process.terminate();
    if (!process.waitForFinished(suite::testing::kDeadlineMs)) process.kill();
    process.waitForFinished();

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[2], QStringLiteral("[Tracer_1] Application.Initialize"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("OriginalMessage: \""))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QString());
}

// The main form of a program started on a fresh machine, pictured on an X server of the test's own. The picture
// is kept beside the test program for a person to look at; it is not compared with a reference.
TEST_F(AppProgramFixture, ScreenshotOfTheMainFormOnAnEmptyCatalog) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    const QString picture = QStringLiteral(MATERIALS_ARTIFACT_DIR) + QStringLiteral("/materials-main-form.png");
    QFile::remove(picture);
    QProcess process;
    StartUnderXvfb(process, xvfbRun, QStringLiteral("1024x768"),
                   {picture, QStringLiteral("--window"), QString::fromUtf8(kMainWindow),
                    ProgramUnderTest()});
    ASSERT_TRUE(process.waitForFinished(kXRunDeadlineMs)) << "the X server run did not end";
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();

    const QImage image(picture);
    ASSERT_FALSE(image.isNull()) << "no picture at " << picture.toStdString();
    EXPECT_EQ(image.size(), QSize(1024, 768));
    // The main form covers most of the screen; an error box in its place would cover a small part of it.
    const QRgb background = image.pixel(0, 0);
    qsizetype covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) covered += image.pixel(x, y) != background;
    }
    EXPECT_GT(covered, 400000) << "the main form is not on the screen";
    EXPECT_TRUE(QFile::exists(Folder("data") + QStringLiteral("/Zorvan/MATERIALS/materials.db")))
        << "the program made its own catalog";
}

// The group wizard opened from "Новая группа материалов..." of the program on the demo catalog, on an X server of
// the test's own, driven with xdotool as a user would; the picture is kept beside the test program.
TEST_F(AppProgramFixture, ScreenshotOfTheGroupWizardOpenedFromTheMainWindow) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    const QString picture = ScreenshotOfScriptedDemo(xvfbRun, "materials-group-wizard.png", "OpenGroupWizard.sh",
                                                     {QStringLiteral("Добавление группы")});
    const QImage image(picture);
    ASSERT_FALSE(image.isNull()) << "no picture at " << picture.toStdString();
    EXPECT_EQ(image.size(), QSize(1280, 1024));
}

// A box of the running program on an X server of the test's own: F1 with no help file installed says so in a box
// named as the program, "Велмира", as the box of a second start is (the desktop added the application's title to
// it: "Велмира — Библиотека Велмира"); the picture is kept beside the test program.
TEST_F(AppProgramFixture, ABoxOfTheProgramIsNamedAsTheProgram) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    const QString picture = ScreenshotOfScriptedDemo(xvfbRun, "materials-help-box.png", "HelpBoxNamedAsTheProgram.sh",
                                                     {QStringLiteral("^Велмира$")});
    EXPECT_FALSE(QImage(picture).isNull()) << "no picture at " << picture.toStdString();
}

// The deletion check of a material group opened by "Удалить объект" (Delete) in edit mode, on the demo catalog, on an
// X server of the test's own: the demo's save ran the follow-up before, so the window lists the group's materials.
TEST_F(AppProgramFixture, ScreenshotOfTheGroupDeletionCheckOpenedFromTheMainWindow) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    const QString picture = ScreenshotOfScriptedDemo(xvfbRun, "materials-group-deletion.png", "OpenGroupDeletion.sh",
                                                     {QStringLiteral("Удаление группы")});
    EXPECT_FALSE(QImage(picture).isNull()) << "no picture at " << picture.toStdString();
}

// The search window opened from "Поиск..." of the program on the demo catalog, on an X server of the test's own.
TEST_F(AppProgramFixture, ScreenshotOfTheSearchWindowOpenedFromTheMainWindow) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    const QString picture = ScreenshotOfScriptedDemo(xvfbRun, "materials-search-window.png", "OpenSearchWindow.sh",
                                                     {QStringLiteral("^Поиск")});
    EXPECT_FALSE(QImage(picture).isNull()) << "no picture at " << picture.toStdString();
}

// The favourites and the analogs window of a material, opened from the main window of the program on the demo
// catalog ("Избранное..." by F6, "Поиск аналога..." from the menu "Сервис"), on an X server of the test's own.
TEST_F(AppProgramFixture, ScreenshotOfTheFavoritesAndTheAnalogsWindowOpenedFromTheMainWindow) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    const QString picture =
        ScreenshotOfScriptedDemo(xvfbRun, "materials-analogs-window.png", "OpenFavoritesAndAnalogs.sh",
                                 {QStringLiteral("^Избранное"), QStringLiteral("^Поиск аналога")});
    EXPECT_FALSE(QImage(picture).isNull()) << "no picture at " << picture.toStdString();
}

// The program on a fresh machine with "--demo" under an X server: the builder forms the demo's designations while
// its window shows, and what it formed is in the program's own catalog afterwards.
TEST_F(AppProgramFixture, DemoCatalogUnderAnXServerGetsItsDesignationsFromThePatterns) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    // The picture waits for the main window: the builder's window alone may look settled on a busy machine, and
    // ending the program then would end the making of the demo.
    const QString picture = ScreenshotOfScriptedDemo(xvfbRun, "materials-demo.png", "WaitForMainWindow.sh");
    EXPECT_FALSE(QImage(picture).isNull()) << "no picture at " << picture.toStdString();

    const QString file = Folder("data") + QStringLiteral("/Zorvan/MATERIALS/materials.db");
    ASSERT_TRUE(QFile::exists(file));
    QStringList sizes, names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-check"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT ITEMVALUE FROM TYPOSIZEVALUE")));
        while (query.next()) sizes << query.value(0).toString();
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT NAME FROM SORTAMENTEX")));
        while (query.next()) names << query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo-check"));
    EXPECT_TRUE(sizes.contains(QStringLiteral("25x25x3"))) << sizes.join(u' ').toStdString();
    EXPECT_TRUE(sizes.contains(QStringLiteral("1,5")));
    EXPECT_TRUE(names.contains(QStringLiteral("Уголок равнополочный 25x25x3 ГОСТ 8509-93/Ст3сп ГОСТ 535-2005")))
        << names.join(u'|').toStdString();
}

// Automation clients on the program's own session bus: gdbus, busctl and python3 get "taskinfo"; the main window
// selects for a first client while a second client's selection is refused (the picture shows the selection).
TEST_F(AppProgramFixture, ScreenshotOfTheMainWindowSelectingForABusClient) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PROGRAM(gdbusTool, "gdbus", "libglib2.0-bin");
    SUITE_REQUIRE_PROGRAM(busctlTool, "busctl", "systemd");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    const QString picture = QStringLiteral(MATERIALS_ARTIFACT_DIR) + QStringLiteral("/materials-select-for-bus-client.png");
    QFile::remove(picture);
    const QString results = Folder("results");
    QDir().mkpath(results);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString script = QStringLiteral("sh %1/tests/SelectForBusClient.sh %2").arg(QStringLiteral(SUITE_TEST_DATA_DIR), results);
    const QString wrapper = Folder("home") + QStringLiteral("/select.sh");
    {
        QFile file(wrapper);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\nexec " + script + "\n").toUtf8());
    }
    QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    process.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"), busRun,
                            QStringLiteral("--"), QStringLiteral(MATERIALS_SCREENSHOT_TOOL), picture,
                            QStringLiteral("--window"), QString::fromUtf8(kMainWindow), QStringLiteral("--then"), wrapper,
                            ProgramUnderTest(), QStringLiteral("--demo")});
    ASSERT_TRUE(process.waitForFinished(kXRunDeadlineMs)) << "the X server run did not end";
    const QByteArray output = process.readAll();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(QImage(picture).isNull()) << "no picture at " << picture.toStdString();
    QFile second(results + QStringLiteral("/select-second.txt"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly)) << output.toStdString();
    EXPECT_TRUE(second.readAll().startsWith("(false,"));
}

// A program the bus started for a client ends once that client's provider went, as a local server does after its
// last object.
TEST_F(AppProgramFixture, BusStartedProgramEndsAfterItsLastClientLeft) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ASSERT_EQ(RunProgram({QStringLiteral("--regserver")}), 0) << output.toStdString();
    ASSERT_TRUE(QFile::exists(ActivationFile()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(busRun, OwnBus(root.path()) + QStringList{QStringLiteral("sh"),
                           QStringLiteral(SUITE_TEST_DATA_DIR) + QStringLiteral("/tests/BusStartedProgram.sh")});
    ASSERT_TRUE(process.waitForFinished(90000)) << "the bus run did not end";
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();
    const int seconds = out.trimmed().split('\n').last().toInt();
    EXPECT_LE(seconds, 20) << out.toStdString();
}

// "materials --automation" started by hand while another program holds the bus name ends with a failure code and
// names the holder, on its error output and in its trace log.
TEST_F(AppProgramFixture, AutomationStartWhoseBusNameIsTakenFailsNamingTheOwner) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString script = QStringLiteral(
        "import dbus, os, subprocess, sys\n"
        "bus = dbus.SessionBus()\n"
        "assert bus.request_name('com.zorvan.Materials') == dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER\n"
        "run = subprocess.run([sys.argv[1], '--automation'], stdin=subprocess.DEVNULL, capture_output=True, timeout=120)\n"
        "print('exit', run.returncode)\n"
        "sys.stderr.write(run.stderr.decode())\n"
        "print('owner', bus.get_unique_name(), 'pid', os.getpid())\n");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(busRun, OwnBus(root.path()) + QStringList{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), script, ProgramUnderTest()});
    ASSERT_TRUE(process.waitForFinished(150000)) << "the bus run did not end";
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    ASSERT_EQ(process.exitCode(), 0) << out.toStdString() << errors.toStdString();
    const QStringList lines = out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("exit 1"));
    const QStringList owner = lines[1].split(u' ');
    ASSERT_EQ(owner.size(), 4) << out.toStdString();
    QFile log(Folder("data") + QStringLiteral("/Zorvan/materials/Tracer/Log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString trace = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(trace.contains(QStringLiteral("[Tracer_1] Application.Initialize"))) << trace.toStdString();
    EXPECT_TRUE(trace.contains(owner[1])) << trace.toStdString();
    EXPECT_TRUE(trace.contains(QStringLiteral("(процесс %1)").arg(owner[3]))) << trace.toStdString();
    EXPECT_TRUE(errors.contains(owner[1])) << errors.toStdString();
}

// A program the bus starts slowly (here under valgrind's memory checker, which makes it some ten times slower)
// answers the call it was started for, and ends after its client went.
TEST_F(AppProgramFixture, ASlowlyStartedProgramAnswersTheCallItWasStartedFor) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PROGRAM(gdbusTool, "gdbus", "libglib2.0-bin");
    SUITE_REQUIRE_PROGRAM(valgrind, "valgrind", "valgrind");
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir().mkpath(QFileInfo(ActivationFile()).absolutePath());
    {
        QFile file(ActivationFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[D-BUS Service]\nName=com.zorvan.Materials\nExec=%1 -q --tool=memcheck %2 --automation\n")
                       .arg(valgrind, ProgramUnderTest())
                       .toUtf8());
    }
    // The call starts the program; then the client leaves and waits for the program to end.
    const QString script = QStringLiteral(
        "gdbus call --session --timeout 600 --dest com.zorvan.Materials --object-path /com/zorvan/Materials "
        "--method com.zorvan.Materials.Server.CreateProvider || exit 1\n"
        "pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.GetConnectionUnixProcessID com.zorvan.Materials | sed 's/.*uint32 \\([0-9]*\\).*/\\1/')\n"
        "tail --pid=\"$pid\" -f /dev/null\n");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(busRun, OwnBus(root.path()) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(process.waitForFinished(600000)) << "the bus run did not end";
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("'/com/zorvan/Materials/Provider/1'")) << out.toStdString();
}

// A program the bus started that a fault ends says so on the bus session's output, with its stack, and the signal
// still ends it (the shell around it sees 128 and the signal's number): its clients only learn that it left the bus.
TEST_F(AppProgramFixture, AProgramTheBusStartedThatAFaultEndsSaysSoWithItsStack) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PROGRAM(gdbusTool, "gdbus", "libglib2.0-bin");
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ASSERT_EQ(RunProgram({QStringLiteral("--regserver")}), 0) << output.toStdString();
    const QString ended = Folder("home") + QStringLiteral("/program-status");
    RecordHowTheBusStartedProgramEnds(ended);
    // The call starts the program; the fault comes while it serves; the script waits for the program's end and for
    // the shell that writes how it ended.
    const QString script = QStringLiteral(
        "gdbus call --session --dest com.zorvan.Materials --object-path /com/zorvan/Materials "
        "--method com.zorvan.Materials.Server.CreateProvider || exit 1\n"
        "pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.GetConnectionUnixProcessID com.zorvan.Materials | sed 's/.*uint32 \\([0-9]*\\).*/\\1/')\n"
        "shell=$(cut -d' ' -f4 /proc/$pid/stat)\n"
        "echo \"program $pid\"\n"
        "kill -SEGV \"$pid\"\n"
        "tail --pid=\"$pid\" -f /dev/null\n"
        "tail --pid=\"$shell\" -f /dev/null\n");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(busRun, OwnBus(root.path()) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(process.waitForFinished(suite::testing::kDeadlineMs)) << "the bus run did not end";
    const QString out = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
    const QString pid = QRegularExpression(QStringLiteral("program (\\d+)")).match(out).captured(1);
    ASSERT_FALSE(pid.isEmpty()) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("materials[%1]: ended by SIGSEGV, the stack of the thread that met it:").arg(pid)))
        << out.toStdString();
    // The stack names the program's own frames.
    EXPECT_TRUE(out.contains(QFileInfo(ProgramUnderTest()).fileName() + u'(')) << out.toStdString();
    EXPECT_EQ(HowItEnded(ended), "\nthe program the bus started ended with 139") << out.toStdString();
}

// A program the bus starts on a catalog it cannot open (the user's configured server is down) answers the call it
// was started for with the reason and the catalog's server, without the password, writes the reason to its trace
// log, and ends.
TEST_F(AppProgramFixture, ABusStartedProgramThatCannotOpenItsCatalogAnswersWhy) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PROGRAM(gdbusTool, "gdbus", "libglib2.0-bin");
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ASSERT_EQ(RunProgram({QStringLiteral("--regserver")}), 0) << output.toStdString();
    // Port 1 on this computer: nothing listens there.
    const QString configFolder = Folder("config") + QStringLiteral("/Zorvan/MATERIALS");
    QDir().mkpath(configFolder);
    {
        materials::TRegistryXML config(configFolder + QStringLiteral("/config.xml"));
        config.OpenKey(QStringLiteral("\\ADOConnection"));
        config.WriteString(QStringLiteral("ConnectionString"),
                           QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;User ID=catalog;Password=Secret42;"
                                          "Database=catalog"));
        config.Flush();
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(busRun, OwnBus(root.path()) + QStringList{gdbusTool, QStringLiteral("call"), QStringLiteral("--session"),
                           QStringLiteral("--timeout"), QStringLiteral("120"), QStringLiteral("--dest"),
                           QStringLiteral("com.zorvan.Materials"), QStringLiteral("--object-path"),
                           QStringLiteral("/com/zorvan/Materials"), QStringLiteral("--method"),
                           QStringLiteral("com.zorvan.Materials.Server.CreateProvider")});
    ASSERT_TRUE(process.waitForFinished(180000)) << "the bus run did not end";
    const QString answer = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    EXPECT_TRUE(answer.contains(u"com.zorvan.Materials.Error.Failed"_qs)) << answer.toStdString();
    EXPECT_TRUE(answer.contains(u"Ошибка соединения с базой данных"_qs)) << answer.toStdString();
    EXPECT_TRUE(answer.contains(u"база данных \"catalog\" на сервере 127.0.0.1:1"_qs)) << answer.toStdString();
    EXPECT_FALSE(answer.contains(u"Secret42"_qs)) << answer.toStdString();

    QFile log(Folder("data") + QStringLiteral("/Zorvan/materials/Tracer/Log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no trace at " << log.fileName().toStdString();
    const QString traced = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(traced.contains(u"Ошибка соединения с базой данных"_qs)) << traced.toStdString();
    EXPECT_FALSE(traced.contains(u"Secret42"_qs)) << traced.toStdString();
}

// Clients that send what the program must refuse (ClientLimits.py): a call of 70 MiB is refused and another
// client's next call is answered; the 10,001st live provider of one client is refused, and the memory its providers
// took goes back once it has left the bus; the program ends after its last client.
TEST_F(AppProgramFixture, OverLargeCallsAndTooManyProvidersAreRefusedAndTheProgramGoesOn) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ASSERT_EQ(RunProgram({QStringLiteral("--regserver")}), 0) << output.toStdString();
    const QString results = Folder("results");
    QDir().mkpath(results);
    const QString ended = results + QStringLiteral("/program-status");
    RecordHowTheBusStartedProgramEnds(ended);
    // The program the bus starts writes to the bus session's output, where the clients read when the memory of the
    // freed providers has gone back, and where it says why it ends.
    const QString sessionOutput = results + QStringLiteral("/output.txt");
    QProcessEnvironment withLog = environment;
    withLog.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("materials.automation.info=true"));
    withLog.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(withLog);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(sessionOutput);
    process.start(busRun, OwnBus(root.path()) + QStringList{QStringLiteral("/usr/bin/python3"),
                           QStringLiteral(SUITE_TEST_DATA_DIR) + QStringLiteral("/tests/ClientLimits.py"), results,
                           QStringLiteral("10000"), sessionOutput});
    ASSERT_TRUE(process.waitForFinished(280000)) << "the clients did not end";
    const auto written = [&] {
        QFile file(sessionOutput);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    QFile report(results + QStringLiteral("/report.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << written() << HowItEnded(ended);
    const QByteArray lines = report.readAll();
    QFile status(results + QStringLiteral("/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly)) << lines.toStdString() << written() << HowItEnded(ended);
    EXPECT_EQ(status.readAll().trimmed(), "0") << lines.toStdString() << written() << HowItEnded(ended);
    std::printf("%s", lines.constData());
}

// A python3-dbus client starts the program through the bus and has it open each window it opens for clients; the
// user closes each one (or presses Escape in the selection) and the program serves the next request. A client that
// releases its provider, or leaves the bus, while the window is open: the window closes, the call fails, the other
// client is served. When the last client has gone the program ends (ClientWindows.py).
TEST_F(AppProgramFixture, ClosingAWindowOpenedForAClientKeepsTheProgramServing) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PROGRAM(openbox, "openbox", "openbox");
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ASSERT_EQ(RunProgram({QStringLiteral("--regserver")}), 0) << output.toStdString();
    const QString results = Folder("results");
    QDir().mkpath(results);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString driver = QStringLiteral("/usr/bin/python3 '%1/tests/ClientWindows.py' '%2'")
                               .arg(QStringLiteral(SUITE_TEST_DATA_DIR), results);
    process.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"), busRun,
                            QStringLiteral("--"), openbox, QStringLiteral("--startup"), driver});
    ASSERT_TRUE(process.waitForFinished(600000)) << "the X server run did not end";
    QFile report(results + QStringLiteral("/report.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << process.readAll().toStdString();
    const QByteArray lines = report.readAll();
    QFile status(results + QStringLiteral("/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly)) << lines.toStdString() << process.readAll().toStdString();
    EXPECT_EQ(status.readAll().trimmed(), "0") << lines.toStdString();
    EXPECT_FALSE(lines.contains("FAILED")) << lines.toStdString();
}

}  // namespace

#include "materials/app/tests/SharedCatalog.h"

namespace {

// Two users start the program at the same moment on one new shared catalog, each with folders of their own:
// one set of fixed objects is made and both starts succeed. Five times on each kind of database.
class AppTwoStartsTest : public ::testing::TestWithParam<CatalogKind> {
protected:
    struct User {
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        User() {
            for (const char* name : {"home", "data", "config", "cache", "run"}) QDir().mkpath(root.filePath(QString::fromLatin1(name)));
            QFile::setPermissions(root.filePath(QStringLiteral("run")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
            environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
            environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
    };

    // Starts the program for each user at once under automation (it ends by itself with no client); their exit
    // codes. Each user has a session bus of their own, as two users of one catalog have: on one bus the second
    // start could not take the program's name and would end with a failure.
    static std::vector<int> StartTogether(std::vector<User>& users, const QString& connection) {
        QString failure;
        const QString busRun =
            suite::testing::FindRequiredProgram(QStringLiteral("dbus-run-session"), QStringLiteral("dbus"), failure);
        EXPECT_FALSE(busRun.isEmpty()) << failure.toStdString();
        std::vector<std::unique_ptr<QProcess>> processes;
        for (User& user : users) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(user.environment);
            process->setProcessChannelMode(QProcess::ForwardedChannels);
            processes.push_back(std::move(process));
        }
        for (std::size_t i = 0; i < users.size(); ++i)
            processes[i]->start(busRun, OwnBus(users[i].root.path()) + QStringList{ProgramUnderTest(), QStringLiteral("--automation"),
                                         QStringLiteral("--database"), connection});
        std::vector<int> codes;
        for (auto& process : processes) {
            if (!process->waitForFinished(90000)) {
                process->kill();
                process->waitForFinished();
            }
            codes.push_back(process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1);
        }
        return codes;
    }
};

TEST_P(AppTwoStartsTest, OneSetOfFixedObjectsAndNoFailedStart) {
    NewSharedCatalog reference(GetParam());
    if (!reference.Available()) GTEST_SKIP() << "no PostgreSQL server here (SUITE_PG_* are not set)";
    std::vector<User> alone(1);
    ASSERT_EQ(StartTogether(alone, reference.Connection()), std::vector<int>{0});
    const std::map<QString, int> once = reference.Objects();
    ASSERT_EQ(once.count(QStringLiteral("CLASSIFICATIONDISPATCHER")), 1u);
    ASSERT_EQ(once.at(QStringLiteral("CLASSIFICATIONDISPATCHER")), 1);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        NewSharedCatalog catalog(GetParam());
        std::vector<User> users(2);
        EXPECT_EQ(StartTogether(users, catalog.Connection()), (std::vector<int>{0, 0}));
        EXPECT_EQ(catalog.Objects(), once);
    }
}

// Two users start the program from their desktops at the same moment with "--demo" on one new catalog, under an X
// server, and close it once its window shows: one start's objects are stored (the demo, the fixed objects, the
// units, the users' configuration keys), none twice. Three times on each kind of database.
TEST_P(AppTwoStartsTest, TwoDesktopStartsWithTheDemoStoreWhatOneStartStores) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    const auto startTogether = [&](int count, const QString& connection) {
        std::vector<User> users(static_cast<size_t>(count));
        QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                              QStringLiteral("sh"),
                              QStringLiteral(SUITE_TEST_DATA_DIR) + QStringLiteral("/tests/TwoDesktopStarts.sh"),
                              QStringLiteral(MATERIALS_PROGRAM), connection};
        for (User& user : users) arguments << user.root.path();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("SUITE_X_WAIT"), QStringLiteral(SUITE_X_WAIT_PROGRAM));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(xvfbRun, arguments);
        if (!process.waitForFinished(5 * suite::testing::kDeadlineMs)) {
            // The launcher ends its X server and the programs on it when asked to end.
            process.terminate();
            if (!process.waitForFinished(suite::testing::kDeadlineMs)) process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    // The stored objects as "CLASS count" lines, so that a difference reads as one.
    const auto text = [](const std::map<QString, int>& objects) {
        QStringList lines;
        for (const auto& [name, count] : objects) lines << name + u' ' + QString::number(count);
        return lines.join(u'\n').toStdString();
    };
    NewSharedCatalog reference(GetParam());
    if (!reference.Available()) GTEST_SKIP() << "no PostgreSQL server here (SUITE_PG_* are not set)";
    ASSERT_EQ(startTogether(1, reference.Connection()), 0);
    const std::map<QString, int> once = reference.Objects();
    ASSERT_GT(once.count(QStringLiteral("MATERIAL")), 0u) << "the demo catalog is stored";
    ASSERT_GT(once.count(QStringLiteral("CONFIGKEY")), 0u) << "the user's keys are stored";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        NewSharedCatalog catalog(GetParam());
        EXPECT_EQ(startTogether(2, catalog.Connection()), 0);
        EXPECT_EQ(text(catalog.Objects()), text(once));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AppTwoStartsTest, ::testing::Values(CatalogKind::SQLite, CatalogKind::PostgreSQL),
                         [](const ::testing::TestParamInfo<CatalogKind>& info) {
                             return std::string(info.param == CatalogKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>

namespace {

// Eight python3-dbus clients create materials, change their codes and delete them through the program the bus
// started, for a minute, on each kind of database: every client runs to its end without a failed call, the program
// ends after them, and every write the program confirmed is in the catalog as SQL reads it (WritingClients.py).
class AppWritingClientsTest : public AppTwoStartsTest {};

TEST_P(AppWritingClientsTest, EveryConfirmedWriteOfEightClientsIsInTheCatalog) {
    SUITE_REQUIRE_PROGRAM(busRun, "dbus-run-session", "dbus-daemon");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    NewSharedCatalog catalog(GetParam());
    if (!catalog.Available()) GTEST_SKIP() << "no PostgreSQL server here (SUITE_PG_* are not set)";
    User user;
    const QString services = user.root.filePath(QStringLiteral("data/dbus-1/services"));
    QDir().mkpath(services);
    {
        QFile file(services + QStringLiteral("/com.zorvan.Materials.service"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[D-BUS Service]\nName=com.zorvan.Materials\nExec=%1 --automation --database '%2'\n")
                       .arg(ProgramUnderTest(), catalog.Connection())
                       .toUtf8());
    }
    const QString results = user.root.filePath(QStringLiteral("results"));
    QDir().mkpath(results);
    QProcess process;
    process.setProcessEnvironment(user.environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(busRun, OwnBus(user.root.path()) + QStringList{QStringLiteral("/usr/bin/python3"),
                           QStringLiteral(SUITE_TEST_DATA_DIR) + QStringLiteral("/tests/WritingClients.py"), results,
                           QStringLiteral("60")});
    ASSERT_TRUE(process.waitForFinished(280000)) << "the clients did not end";
    const QByteArray output = process.readAll();
    QFile report(results + QStringLiteral("/report.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << output.toStdString();
    const QByteArray told = report.readAll();
    QFile status(results + QStringLiteral("/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly)) << told.toStdString() << output.toStdString();
    EXPECT_EQ(status.readAll().trimmed(), "0") << told.toStdString() << output.toStdString();

    // The catalog as SQL reads it: every material by key, with its name and code.
    std::map<QString, std::pair<QString, QString>> stored;
    const QString reader = QStringLiteral("writing-clients-read");
    {
        QSqlQuery query(materials::OpenCatalogDatabase(catalog.Connection(), reader));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT OBJECTID, NAME, CODE FROM MATERIAL")));
        while (query.next()) stored[query.value(0).toString()] = {query.value(1).toString(), query.value(2).toString()};
    }
    materials::CloseCatalogDatabase(reader);
    int created = 0, deleted = 0, codes = 0;
    for (int client = 0; client < 8; ++client) {
        QFile file(results + QStringLiteral("/client-%1.json").arg(client));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "client " << client << ": " << told.toStdString();
        const QJsonObject done = QJsonDocument::fromJson(file.readAll()).object();
        QSet<QString> gone;
        for (const QJsonValue& key : done.value(u"deleted").toArray()) gone.insert(key.toString());
        const QJsonObject names = done.value(u"created").toObject(), values = done.value(u"codes").toObject();
        for (auto it = names.begin(); it != names.end(); ++it) {
            ++created;
            const auto row = stored.find(it.key());
            if (gone.contains(it.key())) {
                ++deleted;
                EXPECT_TRUE(row == stored.end()) << "deleted but stored: " << it.key().toStdString();
                continue;
            }
            ASSERT_TRUE(row != stored.end()) << "confirmed but missing: " << it.value().toString().toStdString();
            EXPECT_EQ(row->second.first, it.value().toString());
            if (values.contains(it.key())) {
                ++codes;
                EXPECT_EQ(row->second.second, values.value(it.key()).toString()) << it.key().toStdString();
            }
        }
    }
    EXPECT_GT(created, 100) << told.toStdString();
    std::printf("%s: %d materials created, %d deleted, %d codes kept (%s)\n",
                GetParam() == CatalogKind::SQLite ? "SQLite" : "PostgreSQL", created, deleted, codes,
                told.trimmed().replace('\n', "; ").constData());
}

INSTANTIATE_TEST_SUITE_P(Kinds, AppWritingClientsTest, ::testing::Values(CatalogKind::SQLite, CatalogKind::PostgreSQL),
                         [](const ::testing::TestParamInfo<CatalogKind>& info) {
                             return std::string(info.param == CatalogKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
