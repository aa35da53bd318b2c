/*
 * Serves the automation server from the test process and calls it through a second bus connection,
 * so that requests travel over the bus as another program's do. SetUp registers the service before
 * the client connects, and the calls go through Call, which keeps the event loop running until the
 * reply is in. RequestFlat makes one provider per case, sends its requests to it and rebuilds each
 * reply into `query`.
 */
#include "materials/automation/tests/AutomationBusFixture.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

#include "platform/testing/OutsideProgram.h"
#include "platform/testing/Waiting.h"

namespace materials::automationtest {

void AutomationBusFixture::SetUp() {
    AutomationFixture::SetUp();
    // A skip or a fatal failure in the base's SetUp returns from that function only, so it has to
    // be asked for here; otherwise the service would start without a catalog.
    if (IsSkipped() || HasFatalFailure()) return;
    bus::RegisterFlatTypes();
    QDBusConnection session = QDBusConnection::sessionBus();
    ASSERT_TRUE(session.isConnected()) << "the test run has a session bus of its own";
    service = std::make_unique<TAutomationService>(session);
    ASSERT_TRUE(service->Register());
    // Calls are addressed to the unique name of the server's connection, so no well-known name has
    // to be claimed.
    dest = session.baseService();
    // Qt hands back the existing connection when a name is reused, hence the counter: the first
    // case gets "automation-client-1", the next "automation-client-2".
    client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("automation-client-%1").arg(++clients)));
    ASSERT_TRUE(client->isConnected());
}

void AutomationBusFixture::TearDown() {
    // The client is null after a skip or when the case has already dropped it. Its name is read
    // before the reset, and the service goes before the base takes the object space down.
    if (client) QDBusConnection::disconnectFromBus(client->name());
    client.reset();
    service.reset();
    AutomationFixture::TearDown();
}

QDBusMessage AutomationBusFixture::Call(const QString& path, const QString& interface, const QString& method,
                                        const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(dest, path, interface, method);
    message.setArguments(arguments);
    // The server runs in this process: its answer comes while the event loop runs.
    QDBusPendingCall pending = client->asyncCall(message, suite::testing::kDeadlineMs);
    QDBusPendingCallWatcher watcher(pending);
    suite::testing::WaitForSignal(&watcher, &QDBusPendingCallWatcher::finished, [&] { return pending.isFinished(); });
    // When the deadline passed without an answer this is an invalid message, not a blocking wait;
    // RequestFlat treats whatever is not a ReplyMessage as a failed call.
    return pending.reply();
}

QString AutomationBusFixture::NewProvider() {
    const QDBusMessage reply = Call(QString::fromLatin1(kAutomationRootPath), QString::fromLatin1(kAutomationServerInterface),
                                    QStringLiteral("CreateProvider"));
    // A failed call yields an empty path, since value() tolerates a missing or different argument;
    // RequestFlat then asks for a provider again on its next request.
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

QDBusMessage AutomationBusFixture::Provider(const QString& path, const QString& method, const QVariantList& arguments) {
    return Call(path, QString::fromLatin1(kAutomationProviderInterface), method, arguments);
}

int AutomationBusFixture::Request(const QString& name, std::initializer_list<std::pair<QString, QVariant>> attributes,
                                  QString* message) {
    bus::FlatAttributes flat;
    for (const auto& [attribute, value] : attributes) flat.append({-1, attribute, QDBusVariant(value)});
    return RequestFlat(name, flat, message);
}

int AutomationBusFixture::RequestFlat(const QString& name, const bus::FlatAttributes& flat, QString* message) {
    if (provider.isEmpty()) provider = NewProvider();
    const QDBusMessage reply = Provider(provider, QStringLiteral("ExecuteQuery"), {name, Attributes(flat)});
    // Replaced before the reply is checked, so after a failed call the case finds an empty query,
    // not the previous answer.
    query = std::make_shared<outside::bosimple::Query>();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (message) *message = reply.errorName() + u": "_qs + reply.errorMessage();
        return -1;
    }
    // The reply holds, in order, the code, the message, the objects, the response's attributes and
    // the request's attributes. The last three are compound D-Bus values that arrive as
    // QDBusArgument and must be demarshalled.
    const QList<QVariant> out = reply.arguments();
    if (message) *message = out.value(1).toString();
    bus::UnflattenObjects(qdbus_cast<bus::FlatObjects>(out.value(2).value<QDBusArgument>()), *query->Response()->Objects());
    bus::UnflattenAttributes(AttributesOf(out.value(3)), *query->Response()->Attributes());
    bus::UnflattenAttributes(AttributesOf(out.value(4)), *query->Request()->Attributes());
    // The reply does not carry the request's name, so it is taken from the call.
    query->Request()->SetName(name);
    return out.value(0).toInt();
}

bool AutomationBusFixture::Answered(const QDBusPendingCall& pending, int deadlineMs) {
    QDBusPendingCallWatcher watcher(pending);
    return suite::testing::WaitForSignal(&watcher, &QDBusPendingCallWatcher::finished,
                                         [&] { return watcher.isFinished(); }, deadlineMs);
}

QString AutomationBusFixture::RunTool(const QString& program, const QStringList& arguments, int* exitCode,
                                     int deadlineMs) {
    const suite::testing::ProgramRun run = suite::testing::RunProgramServingEvents(program, arguments, deadlineMs);
    if (exitCode) *exitCode = run.exitCode;
    // Errors follow the whole output instead of being interleaved with it, so an exact comparison
    // of the result also requires an empty error stream.
    return QString::fromUtf8(run.output + run.errors);
}

QString AutomationBusFixture::PythonClient() {
    return QStringLiteral(
        "import dbus, sys\n"
        "bus = dbus.SessionBus()\n"
        "provider = dbus.Interface(bus.get_object(sys.argv[1], sys.argv[2]), 'com.zorvan.Materials.Provider')\n");
}

bus::FlatAttributes AutomationBusFixture::AttributesOf(const QVariant& value) {
    return qdbus_cast<bus::FlatAttributes>(value.value<QDBusArgument>());
}

// The first entry of that name wins, at whatever depth, because parents are not looked at. The
// marker returned otherwise keeps an absent attribute apart from one with empty text.
QString AutomationBusFixture::TextOf(const bus::FlatAttributes& attributes, const QString& name) {
    for (const bus::FlatAttribute& a : attributes)
        if (a.name == name) return a.value.variant().toString();
    return QStringLiteral("<missing>");
}

}  // namespace materials::automationtest
