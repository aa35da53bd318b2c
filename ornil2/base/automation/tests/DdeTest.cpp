// DDE on the session bus: the command table and execute strings in one process, the client reaching the
// server through the bus, and programs that are not ours (gdbus, busctl, Debian's python3 with its dbus
// module) calling the server.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ornil2/base/automation/Dde.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"

namespace ornil2 {
namespace {

// The failure bound of a client sending 70 MiB: beyond the client's own wait for its answer (120 s).
constexpr int kBigCallDeadlineMs = 180000;

// A command's run as the tests see it. The argument is copied into a string of its own, so the
// record does not depend on the pointer the command was given.
struct Ran {
    std::string command;
    std::u16string argument;
};
// One list for the whole process, since the commands are plain functions with no test object to
// write to. A test that counts runs relies on SetUp clearing it first.
std::vector<Ran>& ran() {
    static std::vector<Ran> list;
    return list;
}
// The loop of a test waiting for a command to run, ended by the command.
QEventLoop* waitingForRun = nullptr;
// Registered under two names, Open and ОТКРЫТЬ, and records "open" for both. It ends the loop of
// ATimeoutOfZeroSendsWithoutWaiting when one is set; in the other tests the pointer is null.
bool onOpen(const char16_t* argument) {
    ran().push_back({"open", argument});
    if (waitingForRun) waitingForRun->quit();
    return true;
}
bool onOpenAgain(const char16_t* argument) {
    ran().push_back({"open again", argument});
    return true;
}
// Returns false, while the tests still expect DDE_FACK for echo: the answer says that a command
// was found and run, not what it returned.
bool onEcho(const char16_t* argument) {
    ran().push_back({"echo", argument});
    return false;
}

bool nameOwned(const QString& name) {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// A server of this process, named for it so that parallel runs do not meet.
class DdeTest : public ::testing::Test {
protected:
    // The order matters: AddCommand gives false while no server is registered, so the server comes
    // first. The names differ in case and outer spaces from the execute strings of the tests,
    // which must find them all the same.
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
        ran().clear();
        server = std::make_unique<DDEServer>(service.c_str());
        ASSERT_TRUE(server->IsOK());
        ASSERT_TRUE(DDEServer::AddCommand(u"Open", onOpen));
        ASSERT_TRUE(DDEServer::AddCommand(u" echo ", onEcho));
        ASSERT_TRUE(DDEServer::AddCommand(u"ОТКРЫТЬ", onOpen));
    }
    // The busy flag is set through a static method, not through the server object.
    // ExecuteStringsRunTheFirstCommandOfTheirName ends with it set, and without this line the next
    // test could be answered DDE_FBUSY.
    void TearDown() override {
        DDEServer::SetBusy(false);
        server.reset();
    }

    // A program run while this process serves the bus: its standard output and errors.
    QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                    int deadlineMs = suite::testing::kDeadlineMs) {
        // Events are served while the program runs because the server answers from this process's
        // event loop; a plain blocking wait would leave the program without its answer.
        const suite::testing::ProgramRun run = suite::testing::RunProgramServingEvents(program, arguments, deadlineMs);
        if (exitCode) *exitCode = run.exitCode;
        return QString::fromUtf8(run.output + run.errors);
    }

    // Must stay declared before busName, which is built from it: members are initialised in the
    // order of their declaration.
    const std::u16string service = u"Ornil2Test" + QString::number(::getpid()).toStdU16String();
    const QString busName = DdeBusName(service);
    std::unique_ptr<DDEServer> server;
};

// A leading digit gets an underscore before it; a hyphen, a point or a Cyrillic letter becomes one
// underscore, so the seven letters of Вантрел give seven. An empty service gives no bus name.
TEST(DdeNames, ServiceNamesBecomeBusNames) {
    EXPECT_EQ(DdeBusName(u"Vantrel"), u"com.zorvan.Dde.Vantrel");
    EXPECT_EQ(DdeBusName(u"7zip"), u"com.zorvan.Dde._7zip");
    EXPECT_EQ(DdeBusName(u"my-app.v2"), u"com.zorvan.Dde.my_app_v2");
    EXPECT_EQ(DdeBusName(u"Вантрел"), u"com.zorvan.Dde._______");
    EXPECT_EQ(DdeBusName(u""), QString());
}

TEST_F(DdeTest, OnlyTheFirstServerRegistersAndCopiesReleaseNothing) {
    EXPECT_TRUE(nameOwned(busName));
    {
        DDEServer second(u"Ornil2TestSecond");
        EXPECT_FALSE(second.IsOK());
        EXPECT_FALSE(nameOwned(DdeBusName(u"Ornil2TestSecond")));
        // This copy is destroyed at the end of the block; the checks after it show that the
        // original's bus name and the commands do not go with it.
        DDEServer copy(*server);
        EXPECT_TRUE(copy.IsOK());
    }
    EXPECT_TRUE(server->IsOK());
    EXPECT_TRUE(nameOwned(busName));
    EXPECT_EQ(DDEServer::RunExecute(u"open(x)"), DDE_FACK) << "the commands stay";

    server.reset();
    EXPECT_FALSE(nameOwned(busName));
    EXPECT_FALSE(DDEServer::AddCommand(u"open", onOpen)) << "no server, no commands";
    EXPECT_EQ(DDEServer::RunExecute(u"open(x)"), DDE_FNOTPROCESSED);
    server = std::make_unique<DDEServer>(service.c_str());
    EXPECT_TRUE(server->IsOK()) << "a new first server";
    EXPECT_EQ(DDEServer::RunExecute(u"open(x)"), DDE_FNOTPROCESSED) << "the table went with the old one";
}

TEST_F(DdeTest, ExecuteStringsRunTheFirstCommandOfTheirName) {
    // Accepted although Open is there already: the duplicate goes in behind it and does not
    // replace it.
    ASSERT_TRUE(DDEServer::AddCommand(u"OPEN ", onOpenAgain));
    EXPECT_FALSE(DDEServer::AddCommand(u"", onOpen));
    EXPECT_FALSE(DDEServer::AddCommand(u"x", nullptr));
    struct Case {
        const char16_t* text;
        unsigned answer;
        const char* command;
        std::u16string argument;
    };
    // The argument lies between the first "(" and the last ")", stripped of outer spaces:
    // echo(a)(b) gives a)(b. Text without that pair in that order, or with an empty name, is not
    // processed. A tab is not stripped as spaces are, so "\topen" matches no command.
    for (const Case& c : {Case{u"  OpEn ( a.txt )  ", DDE_FACK, "open", u"a.txt"},
                          Case{u"f(a)(b)", DDE_FNOTPROCESSED, nullptr, u""},
                          Case{u"echo(a)(b)", DDE_FACK, "echo", u"a)(b"},
                          Case{u"echo()", DDE_FACK, "echo", u""},
                          Case{u"открыть( Файл.txt )", DDE_FACK, "open", u"Файл.txt"},
                          Case{u"open a.txt", DDE_FNOTPROCESSED, nullptr, u""},
                          Case{u"open(a.txt", DDE_FNOTPROCESSED, nullptr, u""},
                          Case{u"open)(", DDE_FNOTPROCESSED, nullptr, u""},
                          Case{u"  (a)", DDE_FNOTPROCESSED, nullptr, u""},
                          Case{u"close(a)", DDE_FNOTPROCESSED, nullptr, u""},
                          Case{u"\topen(a)", DDE_FNOTPROCESSED, nullptr, u""}}) {
        ran().clear();
        EXPECT_EQ(DDEServer::RunExecute(c.text), c.answer) << QString::fromStdU16String(c.text).toStdString();
        if (!c.command) {
            EXPECT_TRUE(ran().empty());
            continue;
        }
        ASSERT_EQ(ran().size(), 1u);
        EXPECT_EQ(ran()[0].command, c.command) << "the first of two equal names runs";
        EXPECT_EQ(ran()[0].argument, c.argument);
    }
    EXPECT_FALSE(DDEServer::IsBusy()) << "a command is busy only while it runs";
    // Set from outside, the flag makes RunExecute refuse before the command is called, and the
    // refused call leaves the flag as it was.
    DDEServer::SetBusy(true);
    ran().clear();
    EXPECT_EQ(DDEServer::RunExecute(u"open(a)"), DDE_FBUSY);
    EXPECT_TRUE(ran().empty());
    EXPECT_TRUE(DDEServer::IsBusy());
}

TEST_F(DdeTest, AClientReachesTheServerThroughTheBus) {
    DDEClient client(service.c_str(), nullptr);
    ASSERT_TRUE(client.Connected());
    EXPECT_TRUE(client.Execute(u" open ", u"  a b.txt ", 10000));
    ASSERT_EQ(ran().size(), 1u);
    EXPECT_EQ(ran()[0].argument, u"a b.txt");
    // Cyrillic commands and arguments arrive whole.
    EXPECT_TRUE(client.Execute(u"открыть", u"Файл.txt", 10000));
    ASSERT_EQ(ran().size(), 2u);
    EXPECT_EQ(ran()[1].argument, u"Файл.txt");
    EXPECT_FALSE(client.Execute(u"close", u"x", 10000));
    EXPECT_FALSE(client.Execute(u"", u"x", 10000));
    DDEServer::SetBusy(true);
    EXPECT_FALSE(client.Execute(u"open", u"x", 10000));
    DDEServer::SetBusy(false);
    EXPECT_EQ(ran().size(), 2u);

    // A copy shares the connection; the original going leaves it working.
    auto original = std::make_unique<DDEClient>(service.c_str(), u"system");
    DDEClient copy(*original);
    original.reset();
    // True although onEcho returns false: Execute reports the server's answer.
    EXPECT_TRUE(copy.Execute(u"echo", u"copy", 10000));

    // The service is there, but not under this topic; null, "system" and an empty topic are
    // accepted.
    EXPECT_FALSE(DDEClient(service.c_str(), u"Other").Connected());
    EXPECT_FALSE(DDEClient(u"Ornil2TestNobodyServes", nullptr).Connected());
    EXPECT_FALSE(DDEClient().Connected());
    // IsOK says nothing about a connection: it is true here before Connect. After Disconnect,
    // Execute fails though the server still runs.
    DDEClient later;
    EXPECT_TRUE(later.IsOK());
    EXPECT_TRUE(later.Connect(service.c_str(), u""));
    later.Disconnect();
    EXPECT_FALSE(later.Execute(u"open", u"x", 1000));
}

TEST_F(DdeTest, ATimeoutOfZeroSendsWithoutWaiting) {
    DDEClient client(service.c_str(), nullptr);
    ASSERT_TRUE(client.Connected());
    EXPECT_TRUE(client.Execute(u"open", u"later.txt", 0));
    // This process answers only from its event loop: a call that waited for the answer with the loop running would
    // find the command run already, and one that waited without it would time out and fail.
    EXPECT_TRUE(ran().empty()) << "nothing ran before the event loop";
    QEventLoop loop;
    // Set before the loop starts, as onOpen runs from inside exec. It is cleared afterwards
    // because the loop is a local object and a later onOpen would call into a destroyed one.
    waitingForRun = &loop;
    // Bounds the wait: if the command does not come, the loop ends and the count below fails
    // instead of the test hanging.
    QTimer::singleShot(suite::testing::kDeadlineMs, &loop, &QEventLoop::quit);
    loop.exec();
    waitingForRun = nullptr;
    ASSERT_EQ(ran().size(), 1u);
    EXPECT_EQ(ran()[0].argument, u"later.txt");
}

TEST_F(DdeTest, ProgramsThatAreNotOursCallTheServer) {
    SUITE_REQUIRE_PROGRAM(gdbus, "gdbus", "libglib2.0-bin");
    SUITE_REQUIRE_PROGRAM(busctl, "busctl", "systemd");
    SUITE_REQUIRE_PROGRAM(python, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    const QStringList call = {"call", "--session", "--dest", busName, "--object-path", "/System", "--method",
                              "com.zorvan.Dde.Execute"};
    QString out = RunTool(gdbus, call + QStringList{" Open ( a.txt ) "});
    // 32768 is 0x8000, DDE_FACK; gdbus prints the answer's type with it, so the unsigned 32-bit
    // result is checked too.
    EXPECT_EQ(out.trimmed(), u"(uint32 32768,)"_qs);
    ASSERT_EQ(ran().size(), 1u);
    EXPECT_EQ(ran()[0].argument, u"a.txt");
    out = RunTool(gdbus, call + QStringList{"открыть(Файл.txt)"});
    EXPECT_EQ(out.trimmed(), u"(uint32 32768,)"_qs);
    ASSERT_EQ(ran().size(), 2u);
    EXPECT_EQ(ran()[1].argument, u"Файл.txt");
    out = RunTool(gdbus, call + QStringList{"open a.txt"});
    EXPECT_EQ(out.trimmed(), u"(uint32 0,)"_qs);
    int code = 0;

    out = RunTool(busctl, {"--user", "call", busName, "/System", "com.zorvan.Dde", "Execute", "s", "echo(busctl)"});
    EXPECT_EQ(out.trimmed(), u"u 32768"_qs);
    // The signature "i" does not fit the method: the tool must end with an error that names the
    // expected "s".
    out = RunTool(busctl, {"--user", "call", busName, "/System", "com.zorvan.Dde", "Execute", "i", "5"}, &code);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(out.contains(u"takes \"s\""_qs)) << out.toStdString();

    // int() drops the D-Bus type of the answer, so the script prints the bare number. sys.argv[1]
    // is the bus name and sys.argv[2] the execute string.
    const QString script = QStringLiteral(
        "import dbus, sys\n"
        "topic = dbus.Interface(dbus.SessionBus().get_object(sys.argv[1], '/System'), 'com.zorvan.Dde')\n"
        "print(int(topic.Execute(sys.argv[2])))\n");
    out = RunTool(python, {"-c", script, busName, "echo(питон)"}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), u"32768"_qs);
    EXPECT_EQ(ran().back().argument, u"питон");
    // A number where the text belongs: the bus's own error, nothing runs.
    const QString wrongType = QStringLiteral(
        "import dbus, sys\n"
        "topic = dbus.Interface(dbus.SessionBus().get_object(sys.argv[1], '/System', introspect=False), 'com.zorvan.Dde')\n"
        "try:\n"
        "    topic.Execute(dbus.Int32(5))\n"
        "except dbus.exceptions.DBusException as e:\n"
        "    print(e.get_dbus_name())\n");
    // With introspection off the module takes the signature from the argument, so the integer
    // travels as it is and the refusal comes from the bus side, not from the module.
    out = RunTool(python, {"-c", wrongType, busName}, &code);
    EXPECT_EQ(out.trimmed().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs");

    DDEServer::SetBusy(true);
    const std::size_t before = ran().size();
    // 16384 is 0x4000, DDE_FBUSY: an ordinary answer and not a bus error.
    EXPECT_EQ(RunTool(gdbus, call + QStringList{"open(a.txt)"}).trimmed(), u"(uint32 16384,)"_qs);
    EXPECT_EQ(RunTool(python, {"-c", script, busName, "open(a.txt)"}).trimmed(), u"16384"_qs);
    EXPECT_EQ(ran().size(), before);
}

// An execute string of 70 MiB is refused whole; the service reads on, and the next client is answered (a call past
// libdbus's read pause used to leave the service deaf for good).
TEST_F(DdeTest, AnExecuteStringOfSeventyMebibytesIsRefusedAndTheServerStaysAnswerable) {
    SUITE_REQUIRE_PROGRAM(gdbus, "gdbus", "libglib2.0-bin");
    SUITE_REQUIRE_PROGRAM(python, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    // 70 << 20 is 73400320 characters between the brackets. The script prints either the answer or
    // the error's name, and ends with code 0 in both cases.
    const QString script = QStringLiteral(
        "import dbus, sys\n"
        "topic = dbus.Interface(dbus.SessionBus().get_object(sys.argv[1], '/System', introspect=False), 'com.zorvan.Dde')\n"
        "try:\n"
        "    print(int(topic.Execute('open(' + 'x' * (70 << 20) + ')', timeout=120)))\n"
        "except dbus.exceptions.DBusException as e:\n"
        "    print(e.get_dbus_name())\n");
    int code = -1;
    QString out = RunTool(python, {"-c", script, busName}, &code, kBigCallDeadlineMs);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), u"org.freedesktop.DBus.Error.LimitsExceeded"_qs);
    EXPECT_TRUE(ran().empty());
    out = RunTool(gdbus, {"call", "--session", "--dest", busName, "--object-path", "/System", "--method",
                          "com.zorvan.Dde.Execute", "open(a.txt)"});
    EXPECT_EQ(out.trimmed(), u"(uint32 32768,)"_qs);
}

} // namespace
} // namespace ornil2
