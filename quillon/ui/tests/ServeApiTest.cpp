// The automation API as a client that is not ours reaches it: vantrel-host serve-api publishes the component's
// ICommonData on a private session bus (whose stand-in server the bus starts), and Debian's python3 with its dbus
// module walks it through the bus protocol's Open/Invoke/DispidOfName methods.

#include "platform/testing/RequiredTool.h"

#include "platform/bus/DBus.h"
#include "platform/bus/Invoke.h"
#include "platform/bus/PrivateBus.h"
#include "platform/testing/Waiting.h"

#include "outside/partsserver/Server.h"

#include "quillon/component/ServerControl.h"

#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace quillon {
namespace {

constexpr char kApiService[] = "com.zorvan.Quillon.TestApi";

// Calls members by name; a nil result prints "nil", a failure the error's text.
constexpr char kClientPrelude[] = R"PY(
import dbus, sys
name = sys.argv[1]
bus = dbus.SessionBus()
api = dbus.Interface(bus.get_object(name, '/' + name.replace('.', '/')), 'com.zorvan.Norvex.Bus')
session = api.Open()

def handle(value):
    return int(str(value).rsplit('/', 1)[1])

def call(obj, member, *args):
    dispid = api.DispidOfName(session, dbus.UInt64(obj), member)
    if dispid < 0:
        raise SystemExit('no member ' + member)
    try:
        result, written, values = api.Invoke(session, dbus.UInt64(obj), dbus.Int32(dispid), dbus.Byte(2),
                                             dbus.Array(args, signature='v'))
    except dbus.exceptions.DBusException as error:
        return 'failed ' + error.get_dbus_message()
    if isinstance(result, dbus.Array) and len(result) == 0:
        return 'nil'
    if isinstance(result, dbus.ObjectPath):
        return handle(result)
    return result

def show(label, value):
    print(label + '=' + str(value))
)PY";

// Walks folders, searches, a class and its typo-size tables.
constexpr char kWalkScript[] = R"PY(
root = call(0, 'FolderByID', '')
show('root', call(root, 'FolderID'))
show('parent', call(root, 'ParentFolderID'))
show('description', call(root, 'Description'))
folders = call(root, 'FolderCollection')
count = call(folders, 'Count')
show('folders', ','.join(str(call(call(folders, 'Folder', i), 'FolderID')) for i in range(count)))
show('past the end', call(folders, 'Folder', count))
show('folder of a class', call(0, 'FolderByID', 'CLS_BOLT_GOST7798'))
show('class of a folder', call(0, 'ClassByID', 'FLD_BOLTS'))
show('found nowhere', call(call(0, 'FindByName', 'нет такого', ''), 'Count'))
found = call(0, 'FindByDesignation', '*7798*', 1, '')
show('found', ','.join(str(call(call(found, 'nxClass', i), 'DisplayName')) for i in range(call(found, 'Count'))))
show('class past the end', call(found, 'nxClass', call(found, 'Count')))
bolt = call(0, 'ClassByID', 'CLS_BOLT_GOST7798')
instances = call(bolt, 'Instances', '', '2D')
grids = [call(instances, 'ParamGrid', i) for i in range(call(instances, 'ParamGridCount'))]
grid = [g for g in grids if call(g, 'PGDisplayName') == 'Основные параметры'][0]
show('row', '|'.join(str(call(grid, 'PGRow', 0)).split('\x01')))
show('fixed', bool(call(grid, 'FixParam', 0, '8')))
show('values', call(grid, 'GetParamPossibleValues', 0))
show('location', call(instances, 'CreateLocation', 42)[:7])
api.Close(session)
)PY";

// Asks the bolt's and another class's typo-size tables: "object", "nil" or the failure.
constexpr char kInstancesScript[] = R"PY(
for oid in sys.argv[2:]:
    instances = call(call(0, 'ClassByID', oid), 'Instances', '', '3DSolid')
    show(oid, 'object' if isinstance(instances, int) else instances)
api.Close(session)
)PY";

// vantrel-host serve-api on a private session bus whose stand-in server the bus starts, and python3 clients of it.
class UiServeApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_PROGRAM(found, "python3", "python3");
        SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
        python = found;
        ASSERT_TRUE(privateBus.IsRunning()) << privateBus.ErrorText().toStdString();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), privateBus.Address());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(VANTREL_HOST), {QStringLiteral("serve-api"), QString::fromLatin1(kApiService)});
        QString hostOut;
        while (!hostOut.contains(QStringLiteral("serving")) && host.state() != QProcess::NotRunning && host.waitForReadyRead(60000))
            hostOut += QString::fromUtf8(host.readAllStandardOutput());
        ASSERT_TRUE(hostOut.contains(QStringLiteral("serving")))
            << hostOut.toStdString() << QString::fromUtf8(host.readAllStandardError()).toStdString();
    }
    void TearDown() override {
        if (host.state() != QProcess::NotRunning) {
            host.terminate();
            host.waitForFinished(60000);
        }
    }
    // What a python3 client running the script printed; the test fails when it did not end well.
    QString runClient(const char* script, const QStringList& args = {}) {
        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(kClientPrelude) + QString::fromUtf8(script),
                                         QString::fromLatin1(kApiService)} + args);
        EXPECT_TRUE(client.waitForFinished(120000));
        const QString out = QString::fromUtf8(client.readAllStandardOutput());
        EXPECT_EQ(client.exitCode(), 0) << out.toStdString() << client.readAllStandardError().toStdString();
        return out;
    }

    QString python;
    QTemporaryDir dataHome;
    bus::PrivateBus privateBus{QStringList{QStringLiteral(PARTSSERVER_SERVICE_DIR)}};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess host;
};

TEST_F(UiServeApiTest, APython3ClientWalksTheApiOverTheSessionBus) {
    const QString out = runClient(kWalkScript);
    for (const char* line : {"root=rxFMPack\n", "parent=\n", "description=-\n", "folders=FLD_FASTENERS,BASE_DCEF9A662B9D4B6E\n",
                             "past the end=nil\n", "folder of a class=nil\n", "class of a folder=nil\n", "found nowhere=0\n",
                             "found=Болт ГОСТ 7798-70\n", "class past the end=failed 0x8000FFFF\n",
                             "row=6|1|30|18|10|4\n", "fixed=True\n", "values=*,6,8,10,", "location=NEWLOC:\n"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << out.toStdString();

    // A second server under the same name is refused; the first ends on SIGTERM.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(VANTREL_HOST), {QStringLiteral("serve-api"), QString::fromLatin1(kApiService)});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 3) << QString::fromUtf8(second.readAllStandardError()).toStdString();
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(host.readAllStandardOutput()).contains(QStringLiteral("ended")));
}

// The session bus killed under the host (its daemon crashed, or the memory killer took it): the host goes on, as a
// host does without its bus, and the component's session log says why its automation clients cannot reach it.
TEST_F(UiServeApiTest, AKilledBusLeavesTheHostRunningAndIsToldInTheSessionLog) {
    EXPECT_EQ(runClient(kInstancesScript, {QStringLiteral("CLS_BOLT_GOST7798")}), "CLS_BOLT_GOST7798=object\n");
    const QString log = dataHome.filePath(QStringLiteral("Zorvan/Norvex/Quillon.log"));
    privateBus.Kill();
    const QByteArray told = QStringLiteral("The session bus is lost: the API served as %1 cannot be reached any more")
                                .arg(QLatin1String(kApiService))
                                .toUtf8();
    EXPECT_TRUE(suite::testing::WaitForFile(log, [&](const QByteArray& text) {
        const QByteArray utf8 = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), text.size() / 2).toUtf8();
        return utf8.contains(told);
    })) << "nothing in " << log.toStdString();
    EXPECT_EQ(host.state(), QProcess::Running) << host.readAllStandardError().toStdString();
}

// The index exports restart the parts server under a running API: its classes come with their typo-size tables
// again, over a new session of the host's.
TEST_F(UiServeApiTest, TheApiAnswersItsClassesAgainAfterThePartsServerRestarted) {
    EXPECT_EQ(runClient(kInstancesScript, {QStringLiteral("CLS_BOLT_GOST7798")}), "CLS_BOLT_GOST7798=object\n");
    ASSERT_TRUE(ShutdownServerApplication(privateBus.Connection()));
    ResetServerApplication();
    EXPECT_EQ(runClient(kInstancesScript, {QStringLiteral("CLS_BOLT_ISO4014"), QStringLiteral("CLS_NUT_GOST5915")}),
              "CLS_BOLT_ISO4014=object\nCLS_NUT_GOST5915=object\n");
}

// The parts server ends with the request for a class's typo-size tables in hand (it tells when it has it, and
// never answers): the API makes the request again on the server the bus starts anew and answers the class,
// never nil with success.
TEST_F(UiServeApiTest, ARequestThePartsServerEndedWithIsMadeAgainOnTheNewServer) {
    const QDBusConnection connection = privateBus.Connection();
    const QString service = QLatin1String(outside::partsserver::kServiceName);
    bus::call(bus::ConnectDBus(service, bus::PathOfService(service), connection), outside::partsserver::kHoldRequestMember,
              {QStringLiteral("GetPartClass")});
    const uint pid = connection.interface()->servicePid(service).value();
    ASSERT_GT(pid, 0u);

    QEventLoop held;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &held, &QEventLoop::quit);
    ASSERT_TRUE(QDBusConnection(connection).connect(service, bus::PathOfService(service), service,
                                                    QLatin1String(outside::partsserver::kRequestHeldSignal), &held,
                                                    SLOT(quit())));
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(python, {QStringLiteral("-c"), QString::fromUtf8(kClientPrelude) + QString::fromUtf8(kInstancesScript),
                          QString::fromLatin1(kApiService), QStringLiteral("CLS_BOLT_ISO4014")});
    deadline.start(suite::testing::kDeadlineMs);
    held.exec();
    ASSERT_TRUE(deadline.isActive()) << "the parts server did not tell that it holds the request";
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);

    ASSERT_TRUE(client.waitForFinished(120000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(client.readAllStandardOutput()), QStringLiteral("CLS_BOLT_ISO4014=object\n"));
    EXPECT_NE(connection.interface()->servicePid(service).value(), pid);
}

}  // namespace
}  // namespace quillon
