/*
 * Runs the provider against a live server and checks both its answers and the session log it
 * leaves. Most of the tests use the D-Bus fixture, where a server that was shut down can be
 * started again; the last one uses a TCP process that stays gone once stopped. Together they cover
 * silent method requests, reconnecting after a shutdown, and the automation API reached through
 * dynamic bus calls.
 */
#include "quillon/component/Norvex.h"

#include "quillon/component/ApiObjects.h"
#include "quillon/component/Content.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/ServerControl.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/LiveServer.h"

#include "platform/bus/DBus.h"
#include "platform/bus/Error.h"
#include "platform/bus/Invoke.h"

#include "outside/partsserver/tests/ServerFixture.h"

#include "quillon/core/ClientFunctions.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace bo = outside::bosimple;
using bus::Reference;
using testing::SessionLogLines;
using testing::SessionLogLinesWith;

using ComponentLiveServerTest = testing::LiveProviderTest;

TEST_F(ComponentLiveServerTest, MethodOfAKnownLocationWithoutAWindowAndEveryRequestLogged) {
    QString errMes;
    int value = -1;
    ASSERT_EQ(provider->Connect(errMes, value), kSOk);
    ASSERT_EQ(value, 0) << qPrintable(errMes);
    bo::ResponsePtr response;
    ASSERT_EQ(provider->GetMethod(QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;40]"), QStringLiteral("ВАНТРЕЛ 3D"), response),
              kSOk);
    ASSERT_TRUE(response) << qPrintable(SessionLogLines().join('\n'));
    EXPECT_FALSE(ExtractMethodPath(*response).isEmpty());
    EXPECT_EQ(response->Object(0)->ClassID(), "Method");
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|REQUEST GetMethod(Silent)")).size(), 1);
    // Compares counts rather than a fixed number: each logged request needs one "...ok" line,
    // however many requests connecting and asking took.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("...ok|")).size(), SessionLogLinesWith(QStringLiteral("|REQUEST ")).size());
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|INITIALIZE")).size(), 1);
}

TEST_F(ComponentLiveServerTest, FailingMethodIsLoggedAndGivesNoAnswer) {
    // Starts as a real object, so the null found afterwards shows that GetMethod cleared it. The
    // call still returns kSOk, so a caller has to test the response and not just the result code.
    bo::ResponsePtr response = std::make_shared<bo::Response>();
    ASSERT_EQ(provider->GetMethod(QStringLiteral("PART:CLS_BOLT_GOST7798[7;7;7]"), QStringLiteral("ВАНТРЕЛ 3D"), response), kSOk);
    EXPECT_FALSE(response);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral(" Location(PART:CLS_BOLT_GOST7798[7;7;7]) GetMethod")).size(), 1);
    // A location of no class asks nothing.
    ASSERT_EQ(provider->GetMethod(QStringLiteral("FAVLOC:1"), QStringLiteral("ВАНТРЕЛ 3D"), response), kSOk);
    EXPECT_FALSE(response);
}

TEST_F(ComponentLiveServerTest, ShutDownServerStartsAfreshOnTheNextConnect) {
    const QDBusConnection bus = server->privateBus()->Connection();
    ASSERT_TRUE(FindServerApplication(QString(), bus));
    EXPECT_TRUE(EnsureServerApplication(bus));
    EXPECT_FALSE(FindServerApplication(QStringLiteral("other-computer"), bus));
    ASSERT_TRUE(ShutdownServerApplication(bus));
    // With the name gone from the bus, the Connect below can only succeed through a newly started
    // server.
    EXPECT_FALSE(bus::ServiceRunning(QLatin1String(kNorvexServerName), bus));
    QString errMes;
    int value = -1;
    ASSERT_EQ(provider->Connect(errMes, value), kSOk);
    EXPECT_EQ(value, 0) << qPrintable(errMes);
    // A reconnect marks the server state as needing a reload, and value is 0 just as after a first
    // connection.
    EXPECT_TRUE(provider->Server().NeedReload);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("reCONNECTED TO ")).size(), 1);
    EXPECT_TRUE(bus::ServiceRunning(QLatin1String(kNorvexServerName), bus));
    ResetServerApplication();
}

// The automation API of a session whose server was restarted under it (the index exports do that): the classes
// come with their instances again over a new session; a server that can't be had is an error, never a class
// without instances.
Reference instancesOf(const Reference& common, const char* oid) {
    // Both steps are late-bound calls by name. A failed call throws bus::Error out of this helper,
    // which the lost-server test relies on, while a class that is merely not found is recorded as
    // a test failure.
    const Reference cls = bus::invoke(common, QStringLiteral("ClassByID"), bus::CallKind::Method, {QString::fromLatin1(oid)}).toObject();
    EXPECT_TRUE(cls) << oid;
    return bus::invoke(cls, QStringLiteral("Instances"), bus::CallKind::Method, {QString(), QStringLiteral("3DSolid")}).toObject();
}

TEST_F(ComponentLiveServerTest, TheApiAnswersAgainOverANewSessionAfterTheServerRestarted) {
    Content::GetAllFolders(provider->State());
    Content::GetNXClasses(provider->State());
    Reference common;
    ASSERT_EQ(provider->CreateCommonDataObj(common), kSOk);
    EXPECT_TRUE(instancesOf(common, "CLS_BOLT_GOST7798"));
    ASSERT_TRUE(ShutdownServerApplication(server->privateBus()->Connection()));
    // Asks for a class not used before the shutdown, so its instances cannot be left over from the
    // first answer. The API object is the old one: it has to get its new session by itself, which
    // the single "reCONNECTED" line confirms.
    EXPECT_TRUE(instancesOf(common, "CLS_BOLT_ISO4014"));
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("reCONNECTED TO ")).size(), 1);
    EXPECT_TRUE(provider->Server().NeedReload);
    ResetServerApplication();
}

TEST(ComponentLostServerTest, AServerThatCantBeHadAgainIsAnErrorOfTheApi) {
    // Held by pointer so that the server can be stopped in the middle of the test. No bus stands
    // behind a TCP server to start it again.
    auto process = std::make_unique<testing::TcpServerProcess>();
    Norvex* provider = Norvex::CreateNorvex(process->ConnectionString());
    ASSERT_NE(provider, nullptr);
    Content::GetAllFolders(provider->State());
    Content::GetNXClasses(provider->State());
    Reference common;
    ASSERT_EQ(provider->CreateCommonDataObj(common), kSOk);
    EXPECT_TRUE(instancesOf(common, "CLS_BOLT_GOST7798"));
    // The destructor waits for the process to end, so the next call cannot still reach it.
    process.reset();
    try {
        instancesOf(common, "CLS_BOLT_ISO4014");
        // Reached only if no exception came, which would mean that a lost server passed for a
        // class without instances.
        ADD_FAILURE() << "an empty success";
    } catch (const bus::Error& error) {
        EXPECT_EQ(error.message(), QLatin1String(kApiFailure));
    }
    // Lost is the counterpart of NeedReload in the restart tests: here the reconnect was tried
    // once and failed.
    EXPECT_TRUE(provider->Server().Lost);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("ERROR IN SERVERreCONNECT: ")).size(), 1);
    provider->Release();
}

}  // namespace
}  // namespace quillon
