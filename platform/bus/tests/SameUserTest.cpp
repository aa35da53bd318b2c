/*
 * Checks that objects served over D-Bus answer callers of the process's own user and refuse
 * others. The fixture starts a dbus-daemon with an open policy, connects this process to it, and
 * runs gdbus as a separate client, through setpriv when the caller is to be another user. One test
 * covers ObjectService with a typed method, the other DBusService over a Host. Each makes the
 * refused calls first, so that the state checked after them shows whether they had any effect, and
 * then repeats a call as the same user.
 */
#include "platform/bus/DBus.h"
#include "platform/bus/Host.h"
#include "platform/bus/ObjectService.h"
#include "platform/bus/tests/TestServer.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace bus {
namespace {

// A bus of the test's own that admits every user (its socket lies in a folder anyone may enter), the services
// connected to it in this process, and gdbus as the client: as this process's user, and as user "nobody".
//
// A caller of another user can only be made by root: run as root (as ./dev runs the suite), the test checks that
// the calls of "nobody" are refused and change nothing; run as any other user, only the serving of the same
// user's calls is checked.
class SameUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_PROGRAM(daemon, "dbus-daemon", "dbus");
        SUITE_REQUIRE_PROGRAM(gdbus, "gdbus", "libglib2.0-bin");
        SUITE_REQUIRE_PROGRAM(setpriv, "setpriv", "util-linux");
        gdbus_ = gdbus;
        setpriv_ = setpriv;
        ASSERT_TRUE(dir_.isValid());
        // The temporary folder starts out closed to other users. Execute permission for group and
        // others lets "nobody" reach the socket by its path, though not list the folder.
        ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                           QFile::ExeGroup | QFile::ExeOther));
        const QString configPath = dir_.filePath(QStringLiteral("bus.conf"));
        QFile config(configPath);
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // The policy lets every user connect, send, receive and own names, so a refusal seen by
        // gdbus comes from the service and not from the daemon. EXTERNAL authentication ties each
        // connection to the user of its process. The folder's path goes into XML, hence the
        // escaping.
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig>\n"
                                    "  <type>session</type>\n"
                                    "  <listen>unix:dir=%1</listen>\n"
                                    "  <auth>EXTERNAL</auth>\n"
                                    "  <policy context=\"default\">\n"
                                    "    <allow user=\"*\"/>\n"
                                    "    <allow send_destination=\"*\"/>\n"
                                    "    <allow receive_sender=\"*\"/>\n"
                                    "    <allow own=\"*\"/>\n"
                                    "  </policy>\n"
                                    "</busconfig>\n")
                         .arg(dir_.path().toHtmlEscaped())
                         .toUtf8());
        config.close();
        // With --nofork the daemon stays the child that daemon_ controls, so TearDown can stop it;
        // --print-address=1 sends the address to standard output, where the loop below waits for a
        // whole line.
        daemon_.start(daemon, {QStringLiteral("--config-file=%1").arg(configPath), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_.waitForStarted(suite::testing::kDeadlineMs)) << daemon_.errorString().toStdString();
        // The daemon prints its address once it listens.
        while (!daemon_.canReadLine())
            ASSERT_TRUE(daemon_.waitForReadyRead(suite::testing::kDeadlineMs))
                << daemon_.readAllStandardError().toStdString();
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        // Qt keeps the connection under this name, and TearDown has to pass the same one to
        // disconnectFromBus.
        connection_ = QDBusConnection::connectToBus(address_, QStringLiteral("same-user-test"));
        ASSERT_TRUE(connection_.isConnected()) << connection_.lastError().message().toStdString();
    }

    void TearDown() override {
        // A D-Bus connection closes once its last handle is gone, so the member is replaced by an
        // unconnected one before the name is given up. Both happen while the daemon still runs.
        connection_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("same-user-test"));
        // TearDown also runs after a failed assertion in SetUp, when the daemon may never have
        // started.
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(suite::testing::kDeadlineMs)) {
                daemon_.kill();
                daemon_.waitForFinished();
            }
        }
    }

    // gdbus calls a method of this process's connection, as "nobody" when `otherUser`.
    suite::testing::ProgramRun Call(bool otherUser, const QString& path, const QString& method,
                                    const QStringList& arguments = {}) {
        // The destination is the connection's unique name, so the tests need not claim a
        // well-known one.
        QStringList command{QStringLiteral("call"), QStringLiteral("--address"), address_, QStringLiteral("--dest"),
                            connection_.baseService(), QStringLiteral("--object-path"), path,
                            QStringLiteral("--method"), method};
        command += arguments;
        // The service answers from this process, so its events must be handled while gdbus waits;
        // a plain blocking wait would leave the call unanswered.
        if (!otherUser) return suite::testing::RunProgramServingEvents(gdbus_, command);
        // setpriv switches user and group, drops the supplementary groups and then executes gdbus.
        // That takes root, so the tests make such calls only when geteuid() is 0.
        return suite::testing::RunProgramServingEvents(
            setpriv_, QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups"), gdbus_} +
                          command);
    }

    // A non-zero exit alone could mean that gdbus failed for some other reason, so the error name
    // and its text are checked as well. A failed ASSERT leaves this helper only; the calling test
    // goes on.
    static void ExpectRefused(const suite::testing::ProgramRun& run) {
        ASSERT_TRUE(run.finished);
        EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.errors.contains(kAccessDeniedError)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("Only callers of the same user are served")) << run.errors.toStdString();
    }

    QTemporaryDir dir_{QStringLiteral("/tmp/bus-users-XXXXXX")};
    QProcess daemon_;
    QString address_;
    // QDBusConnection has no default constructor; an empty name gives an unconnected handle until
    // SetUp assigns the real one.
    QDBusConnection connection_{QString()};
    QString gdbus_;
    QString setpriv_;
};

TEST_F(SameUserTest, ObjectsWithTypedMethodsServeOnlyTheirOwnUser) {
    // The handler counts its runs here, which tells a call refused before the handler from one
    // that ran and then reported an error.
    int calls = 0;
    ObjectService service(connection_, QStringLiteral("/test/Objects"), QStringLiteral("test.Error.Failed"));
    MethodSpec echo{QStringLiteral("Echo"), QStringLiteral("s"), QStringLiteral("s"), {QStringLiteral("text")},
                    {QStringLiteral("text")}, [&](const bus::Call& call) {
                        ++calls;
                        return call.arguments();
                    }};
    service.AddObject(QStringLiteral("/test/Objects"), {}, {InterfaceSpec{QStringLiteral("test.Objects"), {echo}}});
    ASSERT_TRUE(service.Register());
    if (::geteuid() == 0) {
        ExpectRefused(Call(true, QStringLiteral("/test/Objects"), QStringLiteral("test.Objects.Echo"),
                           {QStringLiteral("болт")}));
        EXPECT_EQ(calls, 0);
    }
    // The same call as the process's own user takes the counter from 0 to 1.
    const suite::testing::ProgramRun served =
        Call(false, QStringLiteral("/test/Objects"), QStringLiteral("test.Objects.Echo"), {QStringLiteral("болт")});
    ASSERT_TRUE(served.finished);
    EXPECT_EQ(served.exitCode, 0) << served.errors.toStdString();
    // gdbus prints a reply as a tuple, and a tuple of one value keeps a trailing comma.
    EXPECT_EQ(QString::fromUtf8(served.output).trimmed(), QStringLiteral("('болт',)"));
    EXPECT_EQ(calls, 1);
}

TEST_F(SameUserTest, HostsServeOnlyTheirOwnUser) {
    Host host([] { return Reference(std::make_shared<testing::Counter>()); });
    // Exports the Counter's member 2 as Add, taking and returning a D-Bus int32 ("i").
    DBusService service(host, connection_, QStringLiteral("/test/Host"), QStringLiteral("test.Counter"),
                        {{QStringLiteral("Add"), 2, CallKind::Method, QStringLiteral("i"), QStringLiteral("i")}});
    ASSERT_TRUE(service.Register());
    const QString open = QLatin1String(kBusInterface) + QStringLiteral(".Open");
    if (::geteuid() == 0) {
        // Neither the bus interface nor an exported member does anything for another user: no session is opened.
        ExpectRefused(Call(true, QStringLiteral("/test/Host"), open));
        ExpectRefused(Call(true, QStringLiteral("/test/Host"), QStringLiteral("test.Counter.Add"), {QStringLiteral("5")}));
        EXPECT_EQ(host.SessionCount(), 0u);
    }
    const suite::testing::ProgramRun opened = Call(false, QStringLiteral("/test/Host"), open);
    ASSERT_TRUE(opened.finished);
    EXPECT_EQ(opened.exitCode, 0) << opened.errors.toStdString();
    // Only the start is compared, since the number of the session is the host's choice.
    EXPECT_TRUE(opened.output.startsWith("(uint64 ")) << opened.output.toStdString();
    const suite::testing::ProgramRun added =
        Call(false, QStringLiteral("/test/Host"), QStringLiteral("test.Counter.Add"), {QStringLiteral("5")});
    ASSERT_TRUE(added.finished);
    EXPECT_EQ(added.exitCode, 0) << added.errors.toStdString();
    // A new Counter holds 0, so adding 5 answers 5.
    EXPECT_EQ(added.output.trimmed(), QByteArray("(5,)"));
}

}  // namespace
}  // namespace bus
