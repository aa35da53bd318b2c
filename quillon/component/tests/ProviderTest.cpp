/*
 * Drives the Norvex provider through creation, connecting, requests, selection and release,
 * against either an unreachable address or one live server process shared by a suite. The calls
 * return a status while their results come back through reference arguments, and the text of a
 * failure is read from ErrorInfo. Several tests watch state that outlives a single provider, such
 * as the client counter, the connection count, the process stores and the session log. For those
 * the order in which providers are created and released is part of the check.
 */
#include "quillon/component/Norvex.h"

#include "quillon/component/ActiveConnections.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/LiveServer.h"

#include "platform/bus/Invoke.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillon {
namespace {

namespace bo = outside::bosimple;
using testing::SessionLogLinesWith;
using testing::TcpServerProcess;
using testing::UnreachableConnectionString;

// Releases a provider when the test ends.
struct ProviderRelease {
    // Ends a provider through its Release call instead of delete. It takes the interface pointer,
    // to which the Norvex pointer of the holder converts.
    void operator()(INorvexProvider* provider) const {
        if (provider)
            provider->Release();
    }
};
using ProviderHolder = std::unique_ptr<Norvex, ProviderRelease>;

// The holder takes over the new provider. An unreachable server does not make creation fail: the
// caller still gets an object, only one that is not live.
ProviderHolder createProvider(const QString& connectionString) {
    return ProviderHolder(Norvex::CreateNorvex(connectionString));
}

// One server process serves all tests of this fixture, so a test that changes the server's state
// has to put it back.
class ComponentProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new TcpServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static TcpServerProcess* server;
};

TcpServerProcess* ComponentProviderTest::server = nullptr;

TEST(ComponentProviderBaseTest, ClientNumbersCountEveryProviderOfTheProcess) {
    int first = 0, third = 0;
    {
        ProviderHolder a = createProvider(UnreachableConnectionString());
        a->ClientID(first);
    }
    // This holder is a temporary, so its provider is released at the end of the statement. It has
    // still used up a number: with n for the first, it takes n + 1 and the next gets n + 2.
    createProvider(UnreachableConnectionString());
    ProviderHolder c = createProvider(UnreachableConnectionString());
    c->ClientID(third);
    EXPECT_EQ(third, first + 2);
}

TEST(ComponentProviderBaseTest, ClientNameIsUnknownAgainAfterDisconnect) {
    ProviderHolder provider = createProvider(UnreachableConnectionString());
    EXPECT_EQ(provider->ClientName(), kUnknownClientName);
    EXPECT_EQ(provider->Connect(QStringLiteral("Vantrel 12")), kSOk);
    EXPECT_EQ(provider->ClientName(), "Vantrel 12");
    EXPECT_EQ(provider->Disconnect(), kSOk);
    // The literal fixes the text that hosts see, in addition to the constant compared above.
    EXPECT_EQ(provider->ClientName(), "Неизвестное приложение");
}

TEST(ComponentProviderBaseTest, UnusedSlotsSucceedWithEmptyResults) {
    ProviderHolder provider = createProvider(UnreachableConnectionString());
    // The outputs start out filled, the references with an object and the number with 7, so that a
    // call which clears them can be told from one that leaves them alone. b keeps the object to
    // refill a between calls.
    bus::Reference a = std::make_shared<bo::Response>(), b = a;
    bo::QueryPtr query = std::make_shared<bo::Query>();
    int result = 7;
    QString location;
    EXPECT_EQ(provider->Spare13(a), kSOk);
    EXPECT_FALSE(a);
    EXPECT_EQ(provider->NewQuery(query), kSOk);
    EXPECT_FALSE(query);
    a = b;
    EXPECT_EQ(provider->ExecuteQuery(query, result, a), kSOk);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(a);
    result = 7;
    EXPECT_EQ(provider->SelectWithText(QStringLiteral("x"), location, result), kSOk);
    EXPECT_EQ(result, 0);
    a = b;
    EXPECT_EQ(provider->ParseLocation(QStringLiteral("x"), a, b), kSOk);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(provider->GetObjectInto(QStringLiteral("x"), {}, a), kSOk);
    EXPECT_EQ(provider->Spare25(a), kSOk);
    EXPECT_EQ(provider->NoOperation(), kSOk);
    QString source;
    EXPECT_EQ(provider->GetSourceID(source), kSOk);
    EXPECT_EQ(source, "Norvex");
}

TEST(ComponentProviderBaseTest, UnreachableServerLeavesAnObjectThatIsNotLive) {
    const int live = ActiveNXConnections::getConnectionCount();
    ProviderHolder provider = createProvider(UnreachableConnectionString());
    // A provider without a server is not counted as a connection, and its session has no GUI.
    EXPECT_EQ(ActiveNXConnections::getConnectionCount(), live);
    EXPECT_EQ(provider->State().GUI, nullptr);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("Code=4 (INITIALIZE)")).size(), 1);
    // It still answers the connection members; the select road needs a server.
    QString errMes;
    int value = 0;
    EXPECT_EQ(provider->Connect(errMes, value), kSOk);
    // Connect itself succeeds and hands the start-up result over as a value. It is the same 4 that
    // the log line above carries.
    EXPECT_EQ(value, 4);
    int command = 0;
    QString param, location;
    bo::ResponsePtr response;
    EXPECT_NE(provider->SelectEx(command, param, location, 0, response), kSOk);
    EXPECT_FALSE(provider->ErrorInfo().isEmpty());
}

TEST(ComponentProviderBaseTest, PlainSelectFailsWithItsMessage) {
    ProviderHolder provider = createProvider(UnreachableConnectionString());
    QString location;
    bool result = true;
    EXPECT_NE(provider->Select(true, location, 0, result), kSOk);
    // The output for the location carries the failure as three lines separated by CR LF, and
    // ErrorInfo holds only the first of them.
    EXPECT_EQ(location.split("\r\n").size(), 3);
    EXPECT_EQ(provider->ErrorInfo(), location.split("\r\n").first());
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|Корпоративный справочник")).size(), 1);
}

TEST(ComponentProviderBaseTest, ApiNeedsTheKeyThatIsSetWhereTheComponentIsInstalled) {
    ProviderHolder provider = createProvider(UnreachableConnectionString());
    bus::Reference api;
    // With no key set on the machine even an empty key is refused, so a missing setting does not
    // open the API.
    EXPECT_NE(provider->nxSystem(QString(), api), kSOk);
    EXPECT_EQ(provider->ErrorInfo(), "UnKnown Key");
    SettingsStore::Machine().WriteString(QLatin1String(kNorvexKey), QLatin1String(kApiAccessKeyName), QStringLiteral("k-1"));
    EXPECT_NE(provider->nxSystem(QStringLiteral("k-2"), api), kSOk);
    EXPECT_EQ(provider->ErrorInfo(), "UnKnown Key");
    // The factory supplies the object that nxSystem hands out. It is set before the matching key
    // is tried, because that is the first call here expected to get as far as making an object.
    SetApiObjectFactory({{}, [](SISystemState&) { return bus::Reference(std::make_shared<bo::Response>()); }});
    EXPECT_EQ(provider->nxSystem(QStringLiteral("k-1"), api), kSOk);
    EXPECT_TRUE(api);
    // The factory and the key are kept outside the provider, so both are removed here to leave
    // nothing behind for other tests.
    SetApiObjectFactory({});
    SettingsStore::Machine().DeleteValue(QLatin1String(kNorvexKey), QLatin1String(kApiAccessKeyName));
}

TEST_F(ComponentProviderTest, FirstLiveObjectSetsTheStoresUpAndTheLastFreesThem) {
    // The store callbacks keep a reference to this local vector. That is why the stores are
    // unregistered at the end of the test, before it goes out of scope.
    std::vector<QString> calls;
    for (const auto& [order, name] : {std::pair{kContentStore, "content"}, std::pair{kAttributeSequenceStore, "columns"},
                                      std::pair{kLastAppliedParamsStore, "last"}})
        RegisterProcessStore({order, QString::fromUtf8(name), [&calls, n = QString::fromUtf8(name)] { calls.push_back("up " + n); },
                              [&calls, n = QString::fromUtf8(name)] { calls.push_back("free " + n); }});
    {
        ProviderHolder first = createProvider(server->ConnectionString());
        // The stores were registered as content, columns, last, but they are set up by their order
        // value. They are freed in that same sequence, not in reverse.
        EXPECT_EQ(calls, (std::vector<QString>{"up columns", "up last", "up content"}));
        ASSERT_NE(first->State().GUI, nullptr);
        EXPECT_EQ(first->State().DBVersion(), "1.0");
        EXPECT_EQ(first->State().ForceUDUniqueNames(), 0);
        ProviderHolder second = createProvider(server->ConnectionString());
        ProviderHolder failed = createProvider(UnreachableConnectionString());
        EXPECT_EQ(calls.size(), 3u);
        // The second provider is still live, so releasing the first one and the failed one must
        // free nothing. The stores go when the second is released at the end of the block.
        first.reset();
        failed.reset();
        EXPECT_EQ(calls.size(), 3u);
        EXPECT_TRUE(ProcessStoresSetUp());
    }
    EXPECT_EQ(calls, (std::vector<QString>{"up columns", "up last", "up content", "free columns", "free last", "free content"}));
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("--- No Clients. GlobalFree ---")).size(), 1);
    // One line for each of the three providers, the failed one included.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("--- End of Session ---")).size(), 3);
    // An object whose start-up failed frees nothing when it is the last to go.
    createProvider(UnreachableConnectionString());
    EXPECT_EQ(calls.size(), 6u);
    for (const char* name : {"content", "columns", "last"})
        UnregisterProcessStore(QString::fromUtf8(name));
}

TEST_F(ComponentProviderTest, ServerStatusOtherThanReadyIsTheConnectResult) {
    ProviderHolder provider = createProvider(server->ConnectionString());
    bus::call(provider->Server().NorvexServer(), 901, {5, QStringLiteral("Обслуживание базы")});
    QString errMes;
    int value = 0;
    EXPECT_EQ(provider->Connect(errMes, value), kSOk);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(errMes, "Обслуживание базы");
    // The server is shared by the suite, so its status goes back to 0 for the tests after this
    // one.
    bus::call(provider->Server().NorvexServer(), 901, {0, QString()});
}

TEST_F(ComponentProviderTest, GetMethodRequestsAreNotServedAndOthersGoToTheServer) {
    ProviderHolder provider = createProvider(server->ConnectionString());
    bo::RequestPtr request;
    bo::ResponsePtr response;
    // Request and Response hand out the objects the provider works with: what is filled in here is
    // what Execute reads and answers into.
    provider->Request(request);
    provider->Response(response);
    request->SetName(QStringLiteral("GetMethod"));
    request->Attributes()->Add("objectCode", "CLS_BOLT_GOST7798");
    EXPECT_EQ(provider->Execute(), kSOk);
    EXPECT_EQ(response->Count(), 0);
    // Execute also empties the request's attributes, so the next request can be filled without
    // leftovers from this one.
    EXPECT_EQ(request->Attributes()->Count(), 0);

    request->SetName(QStringLiteral("GetPathToItem"));
    request->Attributes()->Add("ToolID", "Vantrel");
    request->Attributes()->Add("Document", "3DSolid");
    request->Attributes()->Add("ClassID", "CLS_BOLT_GOST7798");
    EXPECT_EQ(provider->Execute(), kSOk) << qPrintable(provider->ErrorInfo());
    ASSERT_EQ(response->Count(), 1);
    EXPECT_FALSE(response->Object(0)->Attributes()->Item(0)->Value().toString().isEmpty());
}

TEST_F(ComponentProviderTest, GetObjectCopiesTheServerObject) {
    ProviderHolder provider = createProvider(server->ConnectionString());
    bo::ObjectPtr object;
    EXPECT_EQ(provider->GetObject(QStringLiteral("CLS_BOLT_GOST7798"), QStringLiteral("CLS_BOLT_GOST7798"), 0, object), kSOk)
        << qPrintable(provider->ErrorInfo());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->ClassID(), "CLS_BOLT_GOST7798");
    EXPECT_TRUE(object->AttributeByName(QStringLiteral("Стандарт")));
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("CBOO End")).size(), 1);

    // A failing call has to clear the output, which still holds the object from the successful
    // call.
    EXPECT_NE(provider->GetObject(QStringLiteral("NO_SUCH"), QString(), 0, object), kSOk);
    EXPECT_FALSE(object);
}

TEST_F(ComponentProviderTest, InstrumentOptionsGoToTheSessionAndMarkTheViews) {
    ProviderHolder provider = createProvider(server->ConnectionString());
    // Lowered first, so that the check at the end can only pass if SetInstrumentOptions raises it.
    provider->Server().ViewOptionsChanged = false;
    EXPECT_EQ(provider->SetInstrumentOptions("Tool", "12", "2D", "0", "/opt/host.so", 1024), kSOk);
    EXPECT_EQ(provider->State().DocumentID, "2D");
    EXPECT_EQ(provider->State().ShowParams, 1024u);
    EXPECT_TRUE(provider->Server().ViewOptionsChanged);
}

}  // namespace
}  // namespace quillon
