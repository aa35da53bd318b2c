/*
 * Runs one set of assertions against a Counter reached in process, over D-Bus, over TCP and over
 * HTTP, so that a caller sees the same values, errors and object identity whichever way it
 * connects. The fixture builds what the chosen transport needs and leaves the tests a single root
 * reference. The separate tests after it go below that level: they send raw HTTP requests and
 * hand-made D-Bus messages to check refusals, the ownership of sessions, and what remains after
 * the server renews its connection.
 */
#include "platform/bus/Connect.h"
#include "platform/bus/Error.h"
#include "platform/bus/PrivateBus.h"
#include "platform/bus/tests/TestServer.h"

#include "outside/bosimple/RequestResponse.h"
#include "platform/testing/Waiting.h"

#include <QDBusMessage>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace bus {
namespace {

namespace bo = outside::bosimple;

enum class Transport { InProcess, DBus, Tcp, Http };

// One connection of each kind to a Counter: the same assertions must hold over every transport.
class BusTransportTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        switch (GetParam()) {
        case Transport::InProcess:
            root_ = ConnectInProcess([] { return Reference(std::make_shared<testing::Counter>()); });
            break;
        case Transport::DBus:
            bus_ = std::make_unique<PrivateBus>();
            ASSERT_TRUE(bus_->IsRunning()) << bus_->ErrorText().toStdString();
            // The bus has to run first, because the server is given its address. ServerThread's
            // constructor returns only after its services are set up, so the client can connect at
            // once.
            server_ = std::make_unique<testing::ServerThread>(bus_->Address());
            root_ = ConnectDBus(QLatin1String(testing::kTestService), PathOfService(QLatin1String(testing::kTestService)),
                                bus_->Connection());
            break;
        case Transport::Tcp:
            server_ = std::make_unique<testing::ServerThread>();
            root_ = ConnectTcp(QStringLiteral("127.0.0.1"), server_->tcpPort());
            break;
        case Transport::Http:
            server_ = std::make_unique<testing::ServerThread>();
            root_ = ConnectHttp(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_->httpPort())));
            break;
        }
    }
    void TearDown() override {
        // Taken down from the client inwards: the root reference may still need the server when it
        // is released, and the server's D-Bus connection needs the bus. The members are declared
        // in the opposite order, so plain destruction would follow the same path.
        root_.reset();
        server_.reset();
        bus_.reset();
    }

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<testing::ServerThread> server_;
    Reference root_;
};

TEST_P(BusTransportTest, EveryValueKindComesBackAsSent) {
    const QString controls = QStringLiteral("M8\x01" "[L]\x02" "x\x03" "y\x04" "Болт");
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an
    // int literal. The byte array is given its length, 3, since it starts with a zero byte that
    // would otherwise end it. An empty variant and an empty text are both in the list, as each
    // must come back as itself.
    const std::vector<Variant> values{Variant(), Variant(true), Variant(std::int32_t(-2147483647 - 1)), Variant(0.1),
                                      Variant(controls), Variant(QByteArray("\0\x01\xff", 3)), Variant(QString())};
    for (const Variant& value : values)
        EXPECT_EQ(call(root_, 3, {value}), value) << int(value.type());
}

TEST_P(BusTransportTest, PropertiesMethodsAndNames) {
    // The value runs 40, then 40 + 2 = 42, then 42 + 1 = 43. The last step says "add" in lower
    // case, as the Counter compares names without regard to case; its interface id below is
    // matched in the same way.
    put(root_, 1, 40);
    EXPECT_EQ(call(root_, 2, {2}).toInt(), 42);
    EXPECT_EQ(get(root_, 1).toInt(), 42);
    EXPECT_EQ(invoke(root_, QStringLiteral("add"), CallKind::Method, {1}).toInt(), 43);
    EXPECT_EQ(dispidOfName(root_, QStringLiteral("Nothing")), -1);
    EXPECT_TRUE(supports(root_, QStringLiteral("{00000000-0000-0000-0000-00000000c0de}")));
    EXPECT_FALSE(supports(root_, QStringLiteral("{00000000-0000-0000-0000-000000000001}")));
}

TEST_P(BusTransportTest, FailuresArriveAsErrorsWithTheirText) {
    try {
        call(root_, 6, {"Сервер занят\x01"});
        FAIL() << "no error";
    } catch (const TransportError&) {
        FAIL() << "a failed call is not a transport failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Сервер занят\x01"));
    }
    // The Counter has no member 99 and throws for it, which must arrive as an Error too.
    EXPECT_THROW(call(root_, 99), Error);
    // The connection stays usable after a failed call.
    EXPECT_EQ(call(root_, 3, {5}).toInt(), 5);
}

TEST_P(BusTransportTest, OutParametersComeBack) {
    // The two arguments differ in kind, so the swap shows that type and value both travel back.
    Arguments args{Variant("left"), Variant(7)};
    invoke(root_, 4, CallKind::Method, args);
    EXPECT_EQ(args[0], Variant(7));
    EXPECT_EQ(args[1], Variant("left"));
}

TEST_P(BusTransportTest, ObjectsTravelAsReferencesAndResponsesAsValues) {
    // The child is fetched anew for each read. Seeing 9 again proves that both references lead to
    // one object, and the root's own value staying 0 proves that the child is not the root.
    const Reference child = get(root_, 5).toObject();
    put(child, 1, 9);
    EXPECT_EQ(get(get(root_, 5).toObject(), 1).toInt(), 9);
    EXPECT_EQ(get(root_, 1).toInt(), 0);
    // An object of the server handed back to it is the same object there.
    EXPECT_EQ(call(root_, 3, {Variant(child)}).type(), Variant::Type::Object);
    // A copy or a new Counter would not be the object that was set to 9 above.
    EXPECT_EQ(get(call(root_, 3, {Variant(child)}).toObject(), 1).toInt(), 9);

    auto response = std::make_shared<bo::Response>();
    response->Add(QStringLiteral("Method"), QString(), QStringLiteral("a"));
    response->Add(QStringLiteral("BaseRoles"), QString(), QStringLiteral("b"));
    // The Counter casts this argument to a real Response and throws if it is anything else, so the
    // count of 2 shows that the response was rebuilt on the server's side and not passed as a
    // remote reference.
    EXPECT_EQ(call(root_, 7, {Variant(response)}).toInt(), 2);

    // The opposite direction: a response made by the server, with a control character in its
    // object's name, is read by the client.
    const Reference made = call(root_, 8, {"Болт\x01"}).toObject();
    const Reference object = get(made, 3, {0}).toObject();
    EXPECT_EQ(get(object, 2).toString(), QStringLiteral("Болт\x01"));
}

INSTANTIATE_TEST_SUITE_P(Transports, BusTransportTest,
                         ::testing::Values(Transport::InProcess, Transport::DBus, Transport::Tcp, Transport::Http),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                             // The returned text becomes part of the test's name, so a failure
                             // tells which transport it happened on.
                             switch (info.param) {
                             case Transport::InProcess: return std::string("InProcess");
                             case Transport::DBus: return std::string("DBus");
                             case Transport::Tcp: return std::string("Tcp");
                             case Transport::Http: return std::string("Http");
                             }
                             return std::string();
                         });

// Three ways to find no server: a port where nothing is expected to listen, a URL scheme that is
// not HTTP, and a running bus on which nobody owns the requested name.
TEST(BusTransport, UnreachableServersRaiseTransportErrors) {
    EXPECT_THROW(ConnectTcp(QStringLiteral("127.0.0.1"), 1, 2000), TransportError);
    EXPECT_THROW(ConnectHttp(QUrl(QStringLiteral("ftp://127.0.0.1:1")), 2000), TransportError);
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    EXPECT_THROW(ConnectDBus(QStringLiteral("com.zorvan.Norvex.Nobody"), QStringLiteral("/x"), bus.Connection(), 2000),
                 TransportError);
}

}  // namespace
}  // namespace bus

namespace bus {
namespace {

// Sends the bytes exactly as given, which lets a test make requests that a proper HTTP client
// would not. It reads up to the blank line that ends the head, then as much body as the head
// announces, so it need not wait for the server to close the connection. The answer is empty if
// the connection fails.
QByteArray rawHttp(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(suite::testing::kDeadlineMs))
        return {};
    socket.write(request);
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(suite::testing::kDeadlineMs))
        answer += socket.readAll();
    // The body as far as its announced length.
    const qsizetype headEnd = answer.indexOf("\r\n\r\n") + 4;
    const QByteArray head = answer.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    // "content-length:" has 15 characters, so for "content-length: 20" the piece from there to the
    // line's end is " 20", which gives 20. The head was put in lower case because header names may
    // come in any case. Without the header the length is 0 and no body is awaited.
    const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
    while (answer.size() < headEnd + length && socket.waitForReadyRead(suite::testing::kDeadlineMs))
        answer += socket.readAll();
    return answer;
}

QByteArray bodyOf(const QByteArray& answer) {
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

TEST(BusHttp, RequestsOtherThanPostsToTheBusPathAreRefused) {
    testing::ServerThread server;
    // Each request goes over a connection of its own, so one refusal cannot influence the next.
    // They cover a wrong method, a wrong path, a negative length and a chunked body.
    EXPECT_TRUE(rawHttp(server.httpPort(), "GET /bus HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 405"));
    EXPECT_TRUE(rawHttp(server.httpPort(), "POST /other HTTP/1.1\r\nContent-Length: 0\r\n\r\n").startsWith("HTTP/1.1 404"));
    EXPECT_TRUE(rawHttp(server.httpPort(), "POST /bus HTTP/1.1\r\nContent-Length: -5\r\n\r\n").startsWith("HTTP/1.1 400"));
    EXPECT_TRUE(rawHttp(server.httpPort(), "POST /bus HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n").startsWith("HTTP/1.1 400"));
    // A frame naming a session nobody opened gets a refusal, not another client's objects.
    const QByteArray frame = EncodeRequest(FrameRequest{Operation::Invoke, 12345, WireCall{0, 1, CallKind::Get, {}}, {}});
    const QByteArray answer = rawHttp(server.httpPort(), "POST /bus HTTP/1.1\r\nContent-Length: " +
                                                             QByteArray::number(frame.size()) + "\r\n\r\n" + frame);
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200"));
    const FrameReply reply = DecodeReply(Operation::Invoke, bodyOf(answer));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, QStringLiteral("Unknown session"));
}

TEST(BusDBus, SessionsServeOnlyTheConnectionThatOpenedThem) {
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    testing::ServerThread server(bus.Address());
    const QString path = PathOfService(QLatin1String(testing::kTestService));
    // Returns the session number from the reply, or 0 if the reply carries no number.
    const auto open = [&](const QDBusConnection& connection) {
        const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(
            QLatin1String(testing::kTestService), path, QLatin1String(kBusInterface), QStringLiteral("Open")));
        return reply.arguments().value(0).toULongLong();
    };
    const QDBusConnection first = bus.Connection();
    // A second connection to the same bus gets a unique name of its own, so the service sees
    // another caller although both belong to this process.
    const QDBusConnection second = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("bus-test-second"));
    const qulonglong session = open(first);
    QDBusMessage steal = QDBusMessage::createMethodCall(QLatin1String(testing::kTestService), path,
                                                        QLatin1String(kBusInterface), QStringLiteral("DispidOfName"));
    // The numbers are wrapped explicitly as 64-bit unsigned values, because a plain 0 would be
    // sent as a 32-bit integer and give the message another signature.
    steal.setArguments({QVariant::fromValue(session), QVariant::fromValue<qulonglong>(0), QStringLiteral("Value")});
    const QDBusMessage refused = second.call(steal);
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("Unknown session"));
    // The very same message succeeds from the connection that opened the session, so it was
    // refused above for its sender and not for its content. The answer 1 is the Counter's number
    // for "Value".
    EXPECT_EQ(first.call(steal).arguments().value(0).toInt(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("bus-test-second"));
}

}  // namespace
}  // namespace bus

namespace bus {
namespace {

// A server whose connection stopped delivering makes it anew: the name is its own again, new clients are
// served, and the sessions of the old connection are gone.
TEST(BusDBus, AConnectionMadeAnewTakesTheNameAgain) {
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    testing::ServerThread server(bus.Address());
    const QString service = QLatin1String(testing::kTestService);
    const Reference before = ConnectDBus(service, PathOfService(service), bus.Connection(), 5000);
    // A value other than the initial 0 marks the old session's object, so the later read can tell
    // it from a new one.
    put(before, 1, 7);
    ASSERT_TRUE(server.renew());
    EXPECT_TRUE(ServiceRunning(service, bus.Connection()));
    EXPECT_THROW(get(before, 1), Error) << "the old connection's sessions end with it";
    const Reference after = ConnectDBus(service, PathOfService(service), bus.Connection(), 5000);
    // The new session starts from a Counter of its own at 0, not from the 7 stored before, and
    // adding 5 to it gives 5.
    EXPECT_EQ(get(after, 1).toInt(), 0);
    EXPECT_EQ(call(after, 2, {5}).toInt(), 5);
}

// Calls of the wrong shape are refused with the standard errors and change nothing.
TEST(BusDBus, CallsOfTheWrongShapeGetTheStandardErrors) {
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    testing::ServerThread server(bus.Address());
    const QString path = PathOfService(QLatin1String(testing::kTestService));
    // Sends any interface, member and arguments to the service's path and returns the reply as it
    // came, errors included, waiting at most 5000 ms.
    const auto send = [&](const QString& interface, const QString& member, const QList<QVariant>& args) {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(testing::kTestService), path, interface, member);
        message.setArguments(args);
        return bus.Connection().call(message, QDBus::Block, 5000);
    };
    const QString busInterface = QLatin1String(kBusInterface);
    // Open takes no arguments, so a single number is already one too many; Close, next, gets a
    // text where a session number belongs.
    EXPECT_EQ(send(busInterface, QStringLiteral("Open"), {QVariant::fromValue<qulonglong>(5)}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(send(busInterface, QStringLiteral("Close"), {QStringLiteral("1")}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(send(busInterface, QStringLiteral("NoSuchMember"), {}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    // D-Bus lets a method call leave out the interface, so an empty one must still lead to Open.
    const QDBusMessage opened = send(QString(), QStringLiteral("Open"), {});
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << "a call without an interface finds the member";
}

}  // namespace
}  // namespace bus
