// The automation server on the session bus, reached as other programs reach it: QtDBus from a connection of its
// own, gdbus, busctl and Debian's python3 with its dbus module.

#include "platform/testing/RequiredTool.h"
#include "materials/automation/AutomationService.h"
#include "materials/automation/ComRequest.h"
#include "materials/foundation/Exception.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/space/CoreObject.h"
#include "platform/bus/FlatObjects.h"
#include "platform/bus/ObjectService.h"
#include "platform/bus/PrivateBus.h"
#include "platform/testing/Waiting.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace materials::automationtest {
namespace {

using AutomationBusTest = AutomationBusFixture;

TEST_P(AutomationBusTest, ExecuteQueryCarriesTypesOrderDuplicatesAndMarksUnchanged) {
    const QString path = NewProvider();
    ASSERT_FALSE(path.isEmpty());
    const QString marked = QString(QChar(1)) + u"a"_qs + QChar(2) + QChar(3) + QChar(4) + u"я"_qs;
    const bus::FlatAttributes request = {
        {-1, QStringLiteral("Text"), QDBusVariant(marked)},
        {-1, QStringLiteral("Int"), QDBusVariant(7)},
        {-1, QStringLiteral("Long"), QDBusVariant(qlonglong(5000000000))},
        {-1, QStringLiteral("Real"), QDBusVariant(2.5)},
        {-1, QStringLiteral("Flag"), QDBusVariant(true)},
        {-1, QStringLiteral("Text"), QDBusVariant(QStringLiteral("again"))},
        {5, QStringLiteral("Sub"), QDBusVariant(QStringLiteral("child"))},
    };
    const QDBusMessage reply = Provider(path, QStringLiteral("ExecuteQuery"), {QStringLiteral("search"), Attributes(request)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(reply.signature(), u"isa(isssa(isv))a(isv)a(isv)"_qs);
    EXPECT_EQ(reply.arguments().at(0).toInt(), 0);
    EXPECT_TRUE(reply.arguments().at(1).toString().isEmpty());
    const bus::FlatAttributes back = AttributesOf(reply.arguments().at(4));
    ASSERT_EQ(back.size(), request.size());
    EXPECT_EQ(back[0].value.variant().toString(), marked);
    EXPECT_EQ(back[1].value.variant().metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(back[2].value.variant().toDouble(), 5000000000.0) << "beyond 32 bits a real";
    EXPECT_EQ(back[3].value.variant().metaType(), QMetaType::fromType<double>());
    EXPECT_EQ(back[4].value.variant().metaType(), QMetaType::fromType<bool>());
    EXPECT_EQ(back[5].name, u"Text"_qs);
    EXPECT_EQ(back[6].parent, 5);
}

TEST_P(AutomationBusTest, TaskInfoOverTheBusAndErrorsOfBadArguments) {
    const QString path = NewProvider();
    QDBusMessage reply = Provider(path, QStringLiteral("ExecuteQuery"), {QStringLiteral("TaskInfo"), Attributes({})});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const bus::FlatAttributes answer = AttributesOf(reply.arguments().at(3));
    EXPECT_EQ(TextOf(answer, QStringLiteral("TaskVersion")), u"3.0"_qs);
    EXPECT_EQ(TextOf(answer, QStringLiteral("ConnectionType")), u"ADO"_qs);

    reply = Provider(path, QStringLiteral("ExecuteQuery"),
                     {QStringLiteral("search"), Attributes({{-1, QStringLiteral("A"), QDBusVariant(1)}, {3, QStringLiteral("Orphan"), QDBusVariant(1)}})});
    EXPECT_EQ(reply.errorName(), u"org.freedesktop.DBus.Error.InvalidArgs"_qs);
    EXPECT_TRUE(reply.errorMessage().contains(u"Orphan"_qs)) << reply.errorMessage().toStdString();
    reply = Provider(path, QStringLiteral("ExecuteQuery"),
                     {QStringLiteral("search"), Attributes({{-1, QStringLiteral("List"), QDBusVariant(QVariant::fromValue(QStringList{"a"}))}})});
    EXPECT_EQ(reply.errorName(), u"org.freedesktop.DBus.Error.InvalidArgs"_qs);
    EXPECT_TRUE(reply.errorMessage().contains(u"List"_qs)) << reply.errorMessage().toStdString();
    reply = Provider(path, QStringLiteral("ExecuteQuery"), {QStringLiteral("search")});
    EXPECT_EQ(reply.errorName(), u"org.freedesktop.DBus.Error.InvalidArgs"_qs);

    // The own request path: SetRequest, Execute, Response, Request empty afterwards.
    reply = Provider(path, QStringLiteral("SetRequest"), {QStringLiteral("fileversion"), Attributes({{-1, QStringLiteral("X"), QDBusVariant(1)}})});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(Provider(path, QStringLiteral("Execute")).type(), QDBusMessage::ReplyMessage);
    reply = Provider(path, QStringLiteral("Response"));
    EXPECT_NE(TextOf(AttributesOf(reply.arguments().at(1)), QStringLiteral("Version")), u"<missing>"_qs);
    reply = Provider(path, QStringLiteral("Request"));
    EXPECT_TRUE(AttributesOf(reply.arguments().at(1)).isEmpty());

    reply = Provider(path, QStringLiteral("ParseLocation"), {QStringLiteral("18;Material:M5;Coating:C1;PropDef:P7^CoatingEx:K9")});
    EXPECT_EQ(reply.arguments().value(0).toString(), u"CoatingEx"_qs);
    EXPECT_EQ(reply.arguments().value(1).toString(), u"K9"_qs);
    reply = Call(path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    EXPECT_TRUE(reply.arguments().value(0).toString().contains(u"name=\"ExecuteQuery\""_qs));
}

// An answer of any shape as text, entry by entry: parent, identifiers and each attribute with its parent and value.
QString Dump(const bus::FlatAttributes& attributes) {
    QString text;
    for (const bus::FlatAttribute& a : attributes)
        text += QStringLiteral("  %1 %2=%3 (%4)\n").arg(a.parent).arg(a.name, a.value.variant().toString(),
                                                              QString::fromLatin1(a.value.variant().typeName()));
    return text;
}
QString Dump(const bus::FlatObjects& objects) {
    QString text;
    for (const bus::FlatObject& o : objects)
        text += QStringLiteral("%1 %2:%3 %4\n").arg(o.parent).arg(o.classId, o.objectId, o.name) + Dump(o.attributes);
    return text;
}

// Objects with child objects, attributes with sub-attributes at several depths, values of each type.
void FillNestedAnswer(outside::bosimple::Response& response) {
    namespace bo = outside::bosimple;
    bo::ObjectPtr a = response.Objects()->Add(QStringLiteral("Material"), QStringLiteral("A"), QStringLiteral("Сталь"));
    bo::AttributePtr value = a->Attributes()->Add(QStringLiteral("Value"), QStringLiteral("980"));
    value->Attributes()->Add(QStringLiteral("Unit"), QStringLiteral("МПа"))->Attributes()->Add(QStringLiteral("Code"), 7);
    value->Attributes()->Add(QStringLiteral("Real"), 2.5);
    a->Attributes()->Add(QStringLiteral("Flag"), true);
    bo::ObjectPtr b = a->Objects()->Add(QStringLiteral("Sortament"), QStringLiteral("B"), QStringLiteral("Круг"));
    b->Attributes()->Add(QStringLiteral("Bytes"), QByteArray("\x01\x02", 2));
    b->Objects()->Add(QStringLiteral("SortamentEx"), QStringLiteral("C"), QStringLiteral("Круг 10"))
        ->Attributes()->Add(QStringLiteral("Empty"));
    a->Objects()->Add(QStringLiteral("Document"), QStringLiteral("E"), QStringLiteral("ГОСТ"));
    response.Objects()->Add(QStringLiteral("Material"), QStringLiteral("D"), QStringLiteral("Без свойств"));
    bo::AttributePtr count = response.Attributes()->Add(QStringLiteral("Count"), 2);
    count->Attributes()->Add(QStringLiteral("Of"), QStringLiteral("Material"));
    response.Attributes()->Add(QStringLiteral("Count"), 3);
}

TEST_P(AutomationBusTest, ExecuteQueryAnswersNestedObjectsAndAttributesAsTheirFlatForm) {
    RegisterRequestHandler(QStringLiteral("pairproperties"),
                           [](TComRequestEvaluator& e) { FillNestedAnswer(*e.GetResponse()); });
    const QString path = NewProvider();
    const QDBusMessage reply = Provider(path, QStringLiteral("ExecuteQuery"), {QStringLiteral("pairproperties"), Attributes({})});
    RegisterRequestHandler(QStringLiteral("pairproperties"), nullptr);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(reply.signature(), u"isa(isssa(isv))a(isv)a(isv)"_qs);
    outside::bosimple::Response expected;
    FillNestedAnswer(expected);
    EXPECT_EQ(Dump(bus::ArgumentAs<bus::FlatObjects>(reply.arguments().at(2))).toStdString(),
              Dump(bus::FlattenObjects(*expected.Objects())).toStdString());
    EXPECT_EQ(Dump(AttributesOf(reply.arguments().at(3))).toStdString(),
              Dump(bus::FlattenAttributes(*expected.Attributes())).toStdString());
}

TEST_P(AutomationBusTest, AFailingHandlerIsTheServersErrorWithItsText) {
    RegisterRequestHandler(QStringLiteral("pairproperties"), [](TComRequestEvaluator&) {
        throw EMaterialsError(QStringLiteral("Сбой обработчика"));
    });
    const QString path = NewProvider();
    const QDBusMessage reply = Provider(path, QStringLiteral("ExecuteQuery"), {QStringLiteral("pairproperties"), Attributes({})});
    RegisterRequestHandler(QStringLiteral("pairproperties"), nullptr);
    EXPECT_EQ(reply.errorName(), u"com.zorvan.Materials.Error.Failed"_qs);
    EXPECT_EQ(reply.errorMessage(), u"Сбой обработчика"_qs);
}

TEST_P(AutomationBusTest, AProviderGoesWithReleaseOrItsCallerAndNoClientsFollows) {
    service->SetGraceTime(0);
    TCoreObject& core = GetCoreObject();
    const QString released = NewProvider();
    EXPECT_EQ(service->ProviderCount(), 1);
    const int number = Provider(released, QStringLiteral("ClientID")).arguments().value(0).toInt();
    ASSERT_EQ(Provider(released, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(service->ProviderCount(), 0);
    EXPECT_EQ(Provider(released, QStringLiteral("ClientID")).errorName(), u"org.freedesktop.DBus.Error.UnknownObject"_qs);
    const QString next = NewProvider();
    EXPECT_EQ(Provider(next, QStringLiteral("ClientID")).arguments().value(0).toInt(), number + 1);
    EXPECT_FALSE(core.NoClients());
    int told = 0;
    QEventLoop noClients;
    const auto saved = core.OnNoClients;
    core.OnNoClients = [&] {
        ++told;
        noClients.quit();
    };
    // The client leaves the bus as a killed program does: the bus tells the server, which drops the provider.
    const QPointer<QObject> provider = service->Provider(next);
    ASSERT_TRUE(provider);
    // The server's wait for another client starts once the provider goes, after this clock.
    QElapsedTimer timer;
    timer.start();
    QDBusConnection::disconnectFromBus(client->name());
    client.reset();
    EXPECT_TRUE(!provider || suite::testing::WaitForSignal(provider.data(), &QObject::destroyed));
    EXPECT_EQ(service->ProviderCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // That wait ends with OnNoClients.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &noClients, &QEventLoop::quit);
    deadline.start(suite::testing::kDeadlineMs);
    if (!told) noClients.exec();
    EXPECT_TRUE(core.NoClients());
    EXPECT_GE(timer.elapsed(), 80) << "not before the 100 ms";
    EXPECT_EQ(told, 1);
    core.OnNoClients = saved;
}

// A program leaving for want of clients lets its bus name go first and answers what the bus had already brought it:
// a client's CreateProvider on its way (on a busy machine it may come later than the no-clients rule waits) gets
// its provider, and the program serves on under its name, instead of leaving the client without an answer.
TEST_P(AutomationBusTest, ACallOnItsWayWhenTheLastClientHasGoneIsServed) {
    QDBusConnection session = QDBusConnection::sessionBus();
    QDBusConnectionInterface* bus = session.interface();
    ASSERT_TRUE(bus);
    const QString name = QStringLiteral("com.zorvan.MaterialsTest.Leaving%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(session.registerService(name));
    // Nobody calls: the program may end, and a caller from now on has the bus start another one.
    EXPECT_TRUE(service->LeaveWhenNoClients(name));
    EXPECT_FALSE(bus->isServiceRegistered(name).value());

    ASSERT_TRUE(session.registerService(name));
    const QDBusPendingCall created = client->asyncCall(
        QDBusMessage::createMethodCall(name, QString::fromLatin1(kAutomationRootPath),
                                       QString::fromLatin1(kAutomationServerInterface), QStringLiteral("CreateProvider")),
        suite::testing::kDeadlineMs);
    // The bus answers the client's next message after it has routed the call to the server, which has not taken it.
    const QDBusMessage routed = client->call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetId")));
    ASSERT_EQ(routed.type(), QDBusMessage::ReplyMessage) << routed.errorMessage().toStdString();
    EXPECT_EQ(service->ProviderCount(), 0);
    EXPECT_FALSE(service->LeaveWhenNoClients(name));
    EXPECT_EQ(service->ProviderCount(), 1);
    ASSERT_TRUE(Answered(created));
    const QDBusMessage reply = created.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(service->Provider(reply.arguments().value(0).value<QDBusObjectPath>().path()));
    const QDBusReply<QString> owner = bus->serviceOwner(name);
    EXPECT_EQ(owner.value(), session.baseService()) << "the name taken back";
    session.unregisterService(name);
}

TEST_P(AutomationBusTest, GdbusBusctlAndPythonReachTheServer) {
    const QString gdbus = QStringLiteral("/usr/bin/gdbus");
    const QString busctl = QStringLiteral("/usr/bin/busctl");
    const QString python = QStringLiteral("/usr/bin/python3");
    SUITE_REQUIRE_PROGRAM(gdbusTool, "gdbus", "libglib2.0-bin");
    SUITE_REQUIRE_PROGRAM(busctlTool, "busctl", "systemd");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    // Each tool run is a process of its own; on a busy machine the next one may start seconds after the last left.
    service->SetGraceTime(60000);
    QString out = RunTool(gdbus, {"call", "--session", "--dest", dest, "--object-path", kAutomationRootPath, "--method",
                                  "com.zorvan.Materials.Server.CreateProvider"});
    const qsizetype start = out.indexOf(u"'/com"_qs);
    ASSERT_GE(start, 0) << out.toStdString();
    const QString path = out.mid(start + 1, out.indexOf(u'\'', start + 1) - start - 1);
    // A provider made by one run of a tool serves the next run.
    out = RunTool(gdbus, {"call", "--session", "--dest", dest, "--object-path", path, "--method",
                          "com.zorvan.Materials.Provider.ExecuteQuery", "taskinfo", "@a(isv) []"});
    EXPECT_TRUE(out.contains(u"'TaskVersion', <'3.0'>"_qs)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"'Version.Num', <'30'>"_qs)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"'ConnectionType', <'ADO'>"_qs)) << out.toStdString();
    out = RunTool(gdbus, {"call", "--session", "--dest", dest, "--object-path", path, "--method",
                          "com.zorvan.Materials.Provider.ExecuteQuery", "task info", "@a(isv) []"});
    EXPECT_TRUE(out.startsWith(u"(0, '', @a(isssa(isv)) [], @a(isv) [], @a(isv) [])"_qs)) << out.toStdString();

    if (QFileInfo::exists(busctl)) {
        out = RunTool(busctl, {"--user", "call", dest, path, "com.zorvan.Materials.Provider", "ExecuteQuery", "sa(isv)",
                               "SEARCH", "0"});
        EXPECT_TRUE(out.startsWith(u"isa(isssa(isv))a(isv)a(isv) 0 \"\" 0 0 0"_qs)) << out.toStdString();
        out = RunTool(busctl, {"--user", "call", dest, path, "com.zorvan.Materials.Provider", "ExecuteQuery", "sa(isv)",
                               "taskinfo", "0"});
        EXPECT_TRUE(out.contains(u"\"TaskVersion\" s \"3.0\""_qs)) << out.toStdString();
    }
    if (QFileInfo::exists(python)) {
        const QString script = QStringLiteral(
            "import dbus, sys\n"
            "bus = dbus.SessionBus()\n"
            "root = bus.get_object(sys.argv[1], '/com/zorvan/Materials')\n"
            "path = root.CreateProvider(dbus_interface='com.zorvan.Materials.Server')\n"
            "provider = dbus.Interface(bus.get_object(sys.argv[1], path), 'com.zorvan.Materials.Provider')\n"
            "code, message, objects, attributes, request = provider.ExecuteQuery('taskinfo', dbus.Array([], signature='(isv)'))\n"
            "answer = dict((str(a[1]), str(a[2])) for a in attributes)\n"
            "print(int(code), answer['TaskVersion'], answer['Version.Num'], answer['Version.SubNum'], answer['ConnectionType'])\n"
            "provider.Release()\n");
        int code = -1;
        out = RunTool(python, {"-c", script, dest}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_EQ(out.trimmed(), u"0 3.0 30 0 ADO"_qs);
    }
}

// A request nested deeper than the flat form allows is refused before anything is built from it; the deepest
// allowed one is served, and so is the next call.
TEST_P(AutomationBusTest, RequestsNestedDeeperThanTheLimitAreRefusedAndTheServerGoesOn) {
    const auto chain = [](int depth) {
        bus::FlatAttributes flat;
        flat.reserve(depth);
        for (int i = 0; i < depth; ++i) flat.append({i - 1, u"Уровень"_qs, QDBusVariant(i)});
        return flat;
    };
    QString message;
    EXPECT_EQ(RequestFlat(QStringLiteral("taskinfo"), chain(bus::kMaxFlatDepth), &message), 0) << message.toStdString();
    EXPECT_EQ(RequestFlat(QStringLiteral("taskinfo"), chain(bus::kMaxFlatDepth + 1), &message), -1);
    EXPECT_TRUE(message.startsWith(u"org.freedesktop.DBus.Error.LimitsExceeded: "_qs)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"1000"_qs)) << message.toStdString();
    // A chain too long to carry is refused by its size before its depth is looked at.
    EXPECT_EQ(RequestFlat(QStringLiteral("taskinfo"), chain(100000), &message), -1);
    EXPECT_TRUE(message.startsWith(u"org.freedesktop.DBus.Error.LimitsExceeded: "_qs)) << message.toStdString();
    EXPECT_EQ(Request(QStringLiteral("taskinfo"), {}, &message), 0) << message.toStdString();
}

// One call carrying more text than a service takes (here a request name of 70 MiB: a D-Bus array holds at most
// 64 MiB) is refused whole; the service reads on and the next call of another client is answered (a call past
// libdbus's read pause used to leave the connection deaf for good).
TEST_P(AutomationBusTest, ACallOfSeventyMebibytesIsRefusedAndTheServerStaysAnswerable) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    const QString path = NewProvider();
    const QString script = PythonClient() + QStringLiteral(
        "try:\n"
        "    provider.ExecuteQuery('x' * (70 << 20), dbus.Array([], signature='(isv)'), timeout=120)\n"
        "    print('answered')\n"
        "except dbus.DBusException as error:\n"
        "    print(error.get_dbus_name())\n");
    int code = -1;
    // The failure bound: beyond the client's own wait for its answer (120 s).
    const QString out = RunTool(pythonTool, {"-c", script, dest, path}, &code, 180000);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed().toStdString(), "org.freedesktop.DBus.Error.LimitsExceeded");
    QString message;
    EXPECT_EQ(Request(QStringLiteral("taskinfo"), {}, &message), 0) << message.toStdString();
}

// A handler's error reaches a client that is not our code in the form of the operation: ExecuteQuery's code and
// message (the answer without them), or after Execute the attributes "errorcode" and "errormessage" of the
// provider's own response.
TEST_P(AutomationBusTest, AHandlersErrorReachesPythonByExecuteQueryAndByExecute) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    const QString path = NewProvider();
    const QString script = PythonClient() + QStringLiteral(
        "asked = dbus.Array([(-1, 'Action', 'nope')], signature='(isv)')\n"
        "code, message, objects, answer, request = provider.ExecuteQuery('avclasses', asked)\n"
        "print(int(code), str(message), len(objects), len(answer), [str(a[1]) for a in request])\n"
        "provider.SetRequest('AvClasses', asked)\n"
        "provider.Execute()\n"
        "objects, answer = provider.Response()\n"
        "print(len(objects), [(str(a[1]), str(a[2])) for a in answer])\n"
        "name, request = provider.Request()\n"
        "print(len(request))\n");
    int code = -1;
    const QString out = RunTool(pythonTool, {"-c", script, dest, path}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed().split(u'\n'),
              (QStringList{u"4 avclasses. \"nope\" - недопустимое значение атрибута \"Action\" 0 0 ['Action']"_qs,
                           u"0 [('errorcode', '4'), ('errormessage', 'AvClasses. \"nope\" - недопустимое значение атрибута \"Action\"')]"_qs,
                           u"0"_qs}))
        << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, AutomationBusTest, ::testing::Values(SqlTestKind::SQLite), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
