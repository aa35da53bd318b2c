/*
 * Drives the parts server through the numbered members its clients use and checks the answers
 * against the shipped catalog. The parameterized tests run the same calls in process and over
 * D-Bus, TCP and HTTP, each test with a connection of its own. A typical test fills a request
 * through RequestBuilder, executes it, picks objects out of the response by class id and unpacks
 * their table strings. The remaining tests look from outside: they run gdbus, xmllint and a Python
 * client, kill the bus under a server process, and restart the server on another storage folder.
 */
#include "platform/testing/RequiredTool.h"
#include "outside/partsserver/tests/ServerFixture.h"

#include "outside/partsserver/Entities.h"

#include "platform/bus/Error.h"
#include "platform/testing/Waiting.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace outside::partsserver::testing {
namespace {

// Qt's sockets, processes and D-Bus want an application object for the whole run; it is never destroyed,
// as Qt's own globals go after it.
class ServerTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ServerTestApplication("outside_partsserver_tests"); }
};

// Registration has to happen before RUN_ALL_TESTS, and a namespace-scope initializer does it
// without a main of this program's own. The variable is never read, hence maybe_unused, and gtest
// takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const serverEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerTestEnvironment);

const QString kBolt = QStringLiteral("CLS_BOLT_GOST7798");

// Counts the children of ROWDATA under the root element. Text that does not parse records a
// failure but does not stop the test, and a missing ROWDATA counts as 0, because a null pugixml
// node has no children.
int rowCount(const QString& rowSet) {
    pugi::xml_document document;
    const QByteArray bytes = rowSet.toUtf8();
    EXPECT_TRUE(document.load_buffer(bytes.constData(), std::size_t(bytes.size())));
    int count = 0;
    for ([[maybe_unused]] const pugi::xml_node& row : document.first_child().child("ROWDATA").children())
        ++count;
    return count;
}

// The client's own calls, the same over every transport the server is reached by.
class PartsServerClientTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override { connection_ = std::make_unique<ServerConnection>(GetParam()); }
    void TearDown() override { connection_.reset(); }
    // Reached through connection_, so it may be used only between SetUp and TearDown.
    const bus::Reference& server() const { return connection_->root(); }

    std::unique_ptr<ServerConnection> connection_;
};

// Member 7 is the status, 22 its text and 311 the folder list. Status and text must still answer
// while the fault is on, since a client learns from them why the other calls are refused.
TEST_P(PartsServerClientTest, StatusIsReadyUntilTheFaultSwitchIsOn) {
    EXPECT_EQ(bus::get(server(), 7).toInt(), 0);
    bus::call(server(), kSetFaultMember, {true});
    EXPECT_NE(bus::get(server(), 7).toInt(), 0);
    EXPECT_EQ(bus::call(server(), 22).toString(), QString::fromUtf8(kFaultText));
    // The TransportError handler stands before the one for Error, so a broken connection fails the
    // test outright instead of having its message compared with the fault text.
    try {
        bus::call(server(), 311);
        FAIL() << "a faulty server answered";
    } catch (const bus::TransportError&) {
        FAIL() << "the fault is the server's answer, not a broken connection";
    } catch (const bus::Error& error) {
        EXPECT_EQ(error.message(), QString::fromUtf8(kFaultText));
    }
    // Switching the fault off must bring the same server back without a restart: the status
    // returns to 0 and the refused call now delivers every folder.
    bus::call(server(), kSetFaultMember, {false});
    EXPECT_EQ(bus::get(server(), 7).toInt(), 0);
    EXPECT_EQ(rowCount(bus::call(server(), 311).toString()), int(ShippedCatalog().folders.size()));
}

TEST_P(PartsServerClientTest, BoltClassComesWithItsTablesAndDerivedNames) {
    const bus::Reference response = RequestBuilder(server(), QStringLiteral("GetPartClass"))
                                        .attribute(QStringLiteral("ClassID"), kBolt)
                                        .attribute(QStringLiteral("MethodCode"), QStringLiteral("M3D_") + kBolt)
                                        .attribute(QStringLiteral("SelectedCategories"), QString())
                                        .attribute(QStringLiteral("PreFilters"), QString())
                                        .execute();
    const bus::Reference keys = ObjectByClassId(response, QStringLiteral("KeyArguments"));
    ASSERT_TRUE(keys);
    EXPECT_TRUE(ObjectByClassId(response, QStringLiteral("DerivedNames")));
    const PartClass& bolt = *ShippedCatalog().findClass(kBolt);
    // Member 4 of the key arguments is the collection of tables; on a collection, member 1 is the
    // count and member 3 takes an index from 0. Attribute 0 of a table is its name and attribute 1
    // the whole table packed into one string.
    const bus::Reference tables = bus::get(keys, 4).toObject();
    ASSERT_EQ(bus::get(tables, 1).toInt(), int(bolt.tables.size()));
    for (int t = 0; t < int(bolt.tables.size()); ++t) {
        const bus::Reference table = bus::get(tables, 3, {t}).toObject();
        EXPECT_EQ(AttributeValue(table, 0), bolt.tables[std::size_t(t)].name);
        const ParsedTable parsed = ParseTableString(AttributeValue(table, 1));
        EXPECT_EQ(parsed.columns, int(bolt.tables[std::size_t(t)].columns.size()));
        // PreFilters was sent empty, so no row may be left out.
        EXPECT_EQ(parsed.rows, int(bolt.tables[std::size_t(t)].rows.size()));
    }
    // The next request starts empty.
    EXPECT_EQ(bus::get(bus::get(bus::get(server(), 9).toObject(), 1).toObject(), 1).toInt(), 0);
}

// Key arguments 1, 2 and 3 are given as 8, 1.25 and 40; the expected name "Болт М8x40 ГОСТ
// 7798-70" shows the first and third but not the second.
TEST_P(PartsServerClientTest, MethodForWrlNamesAnExistingModelFile) {
    const bus::Reference response = RequestBuilder(server(), QStringLiteral("GetMethod"))
                                        .attribute(QStringLiteral("Document"), QStringLiteral("3DSolid"))
                                        .attribute(QStringLiteral("ContextID"), QStringLiteral("3"))
                                        .attribute(QStringLiteral("objectCode"), kBolt)
                                        .attribute(QStringLiteral("MethodCode"), QStringLiteral("M3D_") + kBolt)
                                        .attribute(QStringLiteral("Version"), QStringLiteral("1"))
                                        .attribute(QStringLiteral("PreFilters"), QString())
                                        .attribute(QStringLiteral("FORMAT"), QStringLiteral("WRL"))
                                        .keyArguments({{"1", "8"}, {"2", "1.25"}, {"3", "40"}})
                                        .execute();
    const bus::Reference method = ObjectByClassId(response, QStringLiteral("Method"));
    ASSERT_TRUE(method);
    // URL and MethodBody are joined with nothing between them, so the two attributes must supply
    // any separator themselves. The path is then opened directly, which works over the socket
    // transports too because server and test share a file system.
    const QString path = AttributeByName(method, QStringLiteral("URL")) + AttributeByName(method, QStringLiteral("MethodBody"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_TRUE(file.readLine().startsWith("#VRML V2.0"));
    EXPECT_EQ(bus::get(method, 2).toString(), QStringLiteral("Болт М8x40 ГОСТ 7798-70"));

    // The same file through member 317, which hands the bytes back in its second argument.
    bus::Arguments args{bus::Variant(response), bus::Variant()};
    // The second argument goes in as an empty variant and is replaced by the call, so it has to be
    // read from args afterwards.
    bus::invoke(server(), 317, bus::CallKind::Method, args);
    // The check of the first line moved the read position; without going back, readAll would
    // return the file less that line.
    file.seek(0);
    EXPECT_EQ(args[1].toBytes(), file.readAll());
}

TEST_P(PartsServerClientTest, ControlCharactersSurviveTheRoundTrip) {
    // XML 1.0 cannot hold characters 1 to 4, not even as character references, so a layer that
    // puts this value into XML has to encode them itself. In the literal, a hex escape swallows
    // all hex digits that follow it; here each is followed by "[", a backslash or the closing
    // quote, which end it.
    const QString prefilter = QStringLiteral("[Резьба][Диаметр резьбы] = \"8\"\x01[Размеры][Длина] = \"40\"\x01\x02\x03\x04");
    const bus::Reference request = bus::get(server(), 9).toObject();
    bus::call(bus::get(request, 1).toObject(), 201, {"PreFilters", prefilter});
    // Index 0 is the attribute just added by member 201, as the new request holds none before it.
    // Member 2 of the attribute is its value.
    const bus::Reference stored = bus::get(bus::get(request, 1).toObject(), 3, {0}).toObject();
    EXPECT_EQ(bus::get(stored, 2).toString(), prefilter);
}

TEST_P(PartsServerClientTest, PrefilterNarrowsTheTableOrLeavesItWithoutRows) {
    // Both questions differ only in the prefilter, so a difference between the answers comes from
    // the filter alone.
    const auto ask = [&](const QString& prefilter) {
        return RequestBuilder(server(), QStringLiteral("GetPartClass"))
            .attribute(QStringLiteral("ClassID"), kBolt)
            .attribute(QStringLiteral("MethodCode"), QString())
            .attribute(QStringLiteral("SelectedCategories"), QString())
            .attribute(QStringLiteral("PreFilters"), prefilter)
            .execute();
    };
    const bus::Reference narrowed = ask(QStringLiteral("[Резьба][Диаметр резьбы] = \"8\"\x01\x02"));
    const bus::Reference keys = ObjectByClassId(narrowed, QStringLiteral("KeyArguments"));
    ASSERT_TRUE(keys);
    const ParsedTable parsed = ParseTableString(AttributeValue(bus::get(bus::get(keys, 4).toObject(), 3, {0}).toObject(), 1));
    // The first table of the shipped bolt class has seven rows for diameter 8, so adding or
    // removing such a row in the catalog changes this number.
    EXPECT_EQ(parsed.rows, 7);
    // The parsed values are indexed by column first: values[0] is the whole diameter column, seven
    // cells that must all read "8".
    EXPECT_EQ(parsed.values[0], QStringList(7, QStringLiteral("8")));

    // No row has diameter 7. That is not an error: the table must come back with zero rows but all
    // its columns, and the derived names must still be in the response.
    const bus::Reference none = ask(QStringLiteral("[Резьба][Диаметр резьбы] = \"7\"\x01\x02"));
    const bus::Reference emptied = ObjectByClassId(none, QStringLiteral("KeyArguments"));
    ASSERT_TRUE(emptied);
    const ParsedTable empty = ParseTableString(AttributeValue(bus::get(bus::get(emptied, 4).toObject(), 3, {0}).toObject(), 1));
    EXPECT_EQ(empty.rows, 0);
    EXPECT_EQ(empty.columns, parsed.columns);
    EXPECT_TRUE(ObjectByClassId(none, QStringLiteral("DerivedNames")));
}

TEST_P(PartsServerClientTest, ObjectInfoAndEntitiesAnswerByOid) {
    // The object is named by its class and key values, here "PART:CLS_BOLT_GOST7798[8;1.25;40]".
    // Member 10 writes its answers into the arguments after the first, and the class id comes back
    // in args[1].
    bus::Arguments args{QStringLiteral("PART:") + kBolt + QStringLiteral("[8;1.25;40]"), QString(), QString()};
    bus::invoke(server(), 10, bus::CallKind::Method, args);
    EXPECT_EQ(args[1].toString(), kBolt);

    const bus::Reference entity = bus::get(server(), 17, {kBolt}).toObject();
    ASSERT_TRUE(entity);
    // The interfaces are how a client tells a class from a folder: the bolt has the class
    // interface but not the classification node one, while its folder, fetched below, has the
    // latter.
    EXPECT_TRUE(bus::supports(entity, QLatin1String(kClassInterface)));
    EXPECT_FALSE(bus::supports(entity, QLatin1String(kClassificationNodeInterface)));
    EXPECT_EQ(bus::get(entity, 1).toString(), QStringLiteral("Болт ГОСТ 7798-70"));
    // Member 40 gives a link by index, and the link's member 16 leads to the object at its other
    // end. Member 3 is the id on that method as well as on the folder below.
    const bus::Reference link = bus::get(entity, 40, {0}).toObject();
    EXPECT_EQ(bus::get(link, 1).toString(), QString::fromUtf8(kMethod3DLink));
    EXPECT_EQ(bus::get(bus::get(link, 16).toObject(), 3).toString(), QStringLiteral("M3D_") + kBolt);
    const bus::Reference folder = bus::get(entity, 23).toObject();
    EXPECT_TRUE(bus::supports(folder, QLatin1String(kClassificationNodeInterface)));
    EXPECT_EQ(bus::get(folder, 3).toString(), QStringLiteral("FLD_BOLTS"));
    // An unknown id gives an empty variant, not an error, unlike a GetPartClass request for an
    // unknown class, which raises.
    EXPECT_EQ(bus::get(server(), 17, {QStringLiteral("NO_SUCH_OID")}).type(), bus::Variant::Type::Empty);

    const bus::Reference object = bus::call(server(), 5, {kBolt, QStringLiteral("PART:") + kBolt + QStringLiteral("[8;1.25;40]"), 0}).toObject();
    const QString xml = bus::get(object, 1).toString();
    EXPECT_TRUE(xml.startsWith(QLatin1String("<object><classid>") + kBolt));
}

// The message is compared in full, so each transport has to carry the server's Russian text and
// the quoted class id unchanged.
TEST_P(PartsServerClientTest, FailedRequestsRaiseAndTheNextOneStartsEmpty) {
    try {
        RequestBuilder(server(), QStringLiteral("GetPartClass")).attribute(QStringLiteral("ClassID"), QStringLiteral("NOPE")).execute();
        FAIL() << "no error";
    } catch (const bus::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Класс с идентификатором \"NOPE\" не найден"));
    }
    // The failed request must leave nothing behind: fetched anew through member 9, the request has
    // no attributes and an empty member 2, so a ClassID from the failure cannot leak into the next
    // call.
    const bus::Reference request = bus::get(server(), 9).toObject();
    EXPECT_EQ(bus::get(bus::get(request, 1).toObject(), 1).toInt(), 0);
    EXPECT_EQ(bus::get(request, 2).toString(), QString());
}

// Every TEST_P above runs once per transport listed here, and TransportName supplies the suffix of
// the test name, which gtest requires to be unique.
INSTANTIATE_TEST_SUITE_P(Transports, PartsServerClientTest,
                         ::testing::Values(Transport::InProcess, Transport::DBus, Transport::Tcp, Transport::Http),
                         [](const ::testing::TestParamInfo<Transport>& info) { return TransportName(info.param); });

// What tools outside the suite see: gdbus on the bus, xmllint on the row set.
TEST(PartsServerTools, GdbusReadsTheStatusAndTheFaultText) {
    SUITE_REQUIRE_PROGRAM(gdbusProgram, "gdbus", "libglib2.0-bin");
    ServerConnection connection(Transport::DBus);
    // Runs one gdbus call on the private bus and returns only its standard output, so a refused
    // call, whose error goes to stderr, comes back as an empty string. The UTF-8 locale lets
    // Cyrillic text through whatever locale the machine has.
    const auto gdbus = [&](const QString& method, const QStringList& extra = {}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.start(gdbusProgram,
                      QStringList{QStringLiteral("call"), QStringLiteral("--address"), connection.busAddress(),
                                  QStringLiteral("--dest"), QLatin1String(kServiceName), QStringLiteral("--object-path"),
                                  bus::PathOfService(QLatin1String(kServiceName)), QStringLiteral("--method"),
                                  QLatin1String(kServiceName) + QLatin1Char('.') + method} + extra);
        EXPECT_TRUE(process.waitForFinished(suite::testing::kDeadlineMs));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    // gdbus prints a reply as a GVariant tuple, so a single integer 0 reads "(0,)" and a string
    // stands in single quotes. Status is exported as a property read, yet it must also answer this
    // plain method call.
    EXPECT_EQ(gdbus(QStringLiteral("Status")), QStringLiteral("(0,)"));
    gdbus(QStringLiteral("SetFault"), {QStringLiteral("true")});
    EXPECT_EQ(gdbus(QStringLiteral("StatusText")), QStringLiteral("('%1',)").arg(QString::fromUtf8(kFaultText)));
    EXPECT_NE(gdbus(QStringLiteral("Status")), QStringLiteral("(0,)"));
    // A faulty server refuses the catalog with its status text.
    EXPECT_EQ(gdbus(QStringLiteral("Folders")), QString());
    gdbus(QStringLiteral("SetFault"), {QStringLiteral("false")});
    EXPECT_TRUE(gdbus(QStringLiteral("Folders")).startsWith(QStringLiteral("('<?xml version=")));
}

// A client that is not our code sends what it should not: the server refuses each call with the standard
// error, changes nothing, and stays answerable.
TEST(PartsServerTools, CallsOverTheLimitOrOfTheWrongShapeAreRefusedAndTheServerStaysAnswerable) {
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    ServerConnection connection(Transport::DBus);
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the Python client at the private bus, so that it does not call a server on the user's
    // real session bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), connection.busAddress());
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(SUITE_TEST_DATA_DIR "/tests/hostile_client.py")});
    // The script gets its own limit of 240000 ms, four minutes, in place of the common deadline.
    ASSERT_TRUE(client.waitForFinished(240000));
    const QByteArray errors = client.readAllStandardError();
    EXPECT_EQ(client.exitCode(), 0) << errors.toStdString();
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    // The whole output is compared at once, so a missing, extra or reordered line fails the test.
    // Each %1 stands for the InvalidArgs error name. Both sides become std::string so that gtest
    // prints them readably.
    EXPECT_EQ(QString::fromUtf8(client.readAllStandardOutput()).trimmed().toStdString(),
              (QStringList{QStringLiteral("status 0"), QStringLiteral("big org.freedesktop.DBus.Error.LimitsExceeded"),
                           QStringLiteral("status after big 0"), QStringLiteral("fault no %1 0").arg(invalid),
                           QStringLiteral("status 2.9 %1 0").arg(invalid), QStringLiteral("status abc %1 0").arg(invalid),
                           QStringLiteral("fault extra %1 0").arg(invalid),
                           QStringLiteral("unknown org.freedesktop.DBus.Error.UnknownMethod"),
                           QStringLiteral("open extra %1").arg(invalid),
                           QStringLiteral("status text Сервер готов к работе")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

// The bus killed under the server (its daemon crashed, or the memory killer took it): no client can reach the server
// any more, and it ends, saying why, instead of living on for nobody.
TEST(PartsServerTools, AServerWhoseBusIsKilledEndsSayingWhy) {
    ServerTestApplication("outside_partsserver_tests");
    bus::PrivateBus killed;
    ASSERT_TRUE(killed.IsRunning()) << killed.ErrorText().toStdString();
    QTemporaryDir storage;
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), killed.Address());
    // The server takes its bus from this variable when it is set. One inherited from the test's
    // own environment could send it to another bus, and killing the private one would then prove
    // nothing.
    environment.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(PARTSSERVER_PROGRAM), {QStringLiteral("--dbus"), QStringLiteral("--storage"), storage.path()});
    // The kill has to wait for the announcements: the server prints "ready" after it has
    // registered on the bus and set its handler for losing it. Killed earlier, it could fail at
    // start instead, which is another path.
    ASSERT_NO_THROW(ReadAnnouncements(server));
    killed.Kill();
    const bool ended = server.waitForFinished(suite::testing::kDeadlineMs);
    // Done before the assertion, which leaves the test at once when it fails, so that no server
    // process is left running.
    if (!ended) server.kill();
    ASSERT_TRUE(ended) << "the server lives on without its bus";
    // The program must leave through its event loop; a crash on losing the bus would also end the
    // process but is reported as CrashExit.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    const QByteArray errors = server.readAllStandardError();
    EXPECT_TRUE(errors.contains("partsserver: the session bus is lost")) << errors.toStdString();
}

TEST(PartsServerTools, XmllintCountsTheFolderRows) {
    SUITE_REQUIRE_PROGRAM(xmllintProgram, "xmllint", "libxml2-utils");
    ServerConnection connection(Transport::InProcess);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("folders.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bus::call(connection.root(), 311).toString().toUtf8());
    // The file must be closed, and so fully written, before another process reads it.
    file.close();
    QProcess xmllint;
    // The expression counts the children of the root's second child element. It goes by position,
    // not by name, so the row data must stay second in the document.
    xmllint.start(xmllintProgram, {QStringLiteral("--xpath"), QStringLiteral("count(/*/*[2]/*)"), file.fileName()});
    ASSERT_TRUE(xmllint.waitForFinished(suite::testing::kDeadlineMs));
    EXPECT_EQ(QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed(), QString::number(ShippedCatalog().folders.size()));
}

}  // namespace
}  // namespace outside::partsserver::testing

namespace outside::partsserver::testing {
namespace {

// The indexer's road: change the data link, shut the server down, and the next connection starts a server
// that works on the new folder.
TEST(PartsServerTools, DataLinkSwitchTakesEffectAfterShutdownAndRestart) {
    ServerConnection connection(Transport::DBus);
    const QString service = QLatin1String(kServiceName);
    QDBusConnection bus = connection.privateBus()->Connection();
    EXPECT_TRUE(bus::ServiceAvailable(service, bus));
    // Member 18 is the storage folder the server works on, which is how this test tells the old
    // server from the new one.
    EXPECT_EQ(bus::get(connection.root(), 18).toString(), connection.storage());
    EXPECT_TRUE(bus::ServiceRunning(service, bus));

    QTemporaryDir other;
    // The link is changed before the shutdown because the server reads it once, at start. The
    // running server keeps its folder, and the next one picks up the new value.
    SetDataLink(other.path());
    EXPECT_TRUE(bus::ShutdownService(service, bus::PathOfService(service), kQuitMember, bus));
    // The old server must be off the bus by now; otherwise the connection below could reach it and
    // see the old folder.
    EXPECT_FALSE(bus::ServiceRunning(service, bus));
    // The old server's session is gone with it.
    EXPECT_THROW(bus::get(connection.root(), 7), bus::Error);

    // Nobody starts the program here: connecting to the service name makes the bus launch it. The
    // fresh server then reads the changed link and reports the new folder.
    const bus::Reference restarted = bus::ConnectDBus(service, bus::PathOfService(service), bus);
    EXPECT_EQ(bus::get(restarted, 18).toString(), other.path());
    EXPECT_EQ(bus::get(restarted, 7).toInt(), 0);
    // The root of the connection belonged to the first server, so the second is told to quit
    // through its own reference, as the last step before its storage folder is removed with the
    // QTemporaryDir.
    bus::call(restarted, kQuitMember);
}

}  // namespace
}  // namespace outside::partsserver::testing
