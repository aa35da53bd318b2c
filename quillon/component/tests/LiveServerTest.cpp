#include "quillon/component/Norvex.h"

#include "quillon/component/ServerConnect.h"
#include "quillon/component/ServerControl.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/LiveServer.h"

#include "platform/bus/DBus.h"

#include "outside/partsserver/tests/ServerFixture.h"

#include "quillon/core/ClientFunctions.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace bo = outside::bosimple;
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
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("...ok|")).size(), SessionLogLinesWith(QStringLiteral("|REQUEST ")).size());
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|INITIALIZE")).size(), 1);
}

TEST_F(ComponentLiveServerTest, FailingMethodIsLoggedAndGivesNoAnswer) {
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
    EXPECT_FALSE(bus::ServiceRunning(QLatin1String(kNorvexServerName), bus));
    QString errMes;
    int value = -1;
    ASSERT_EQ(provider->Connect(errMes, value), kSOk);
    EXPECT_EQ(value, 0) << qPrintable(errMes);
    EXPECT_TRUE(provider->Server().NeedReload);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("reCONNECTED TO ")).size(), 1);
    EXPECT_TRUE(bus::ServiceRunning(QLatin1String(kNorvexServerName), bus));
    ResetServerApplication();
}

}  // namespace
}  // namespace quillon
