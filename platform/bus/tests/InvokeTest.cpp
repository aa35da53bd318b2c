/*
 * Drives objects of this process through the free helpers call, get, invoke and supports, with no
 * transport in between. The tests show that a member is reached alike by number and by name, that
 * a failure surfaces as a bus Error, and that out-parameters land in the caller's own argument
 * list.
 */
#include "platform/bus/Invoke.h"
#include "platform/bus/Error.h"
#include "platform/bus/tests/TestServer.h"

#include "outside/bosimple/RequestResponse.h"

#include <gtest/gtest.h>

namespace bus {
namespace {

namespace bo = outside::bosimple;

TEST(BusInvoke, ReachesBusinessObjectsByNumberAndByName) {
    auto response = std::make_shared<bo::Response>();
    // Member 6 adds an object and returns it, so the count read next, once by number and once by
    // name, is 1.
    const Reference object = call(response, 6, {"KeyArguments", "id", "name"}).toObject();
    EXPECT_EQ(get(response, 1).toInt(), 1);
    EXPECT_EQ(invoke(response, QStringLiteral("Count"), CallKind::Get).toInt(), 1);
    EXPECT_EQ(get(object, 3).toString(), QStringLiteral("KeyArguments"));
    const Reference attributes = invoke(object, QStringLiteral("attributes"), CallKind::Get).toObject();
    invoke(attributes, QStringLiteral("Add"), CallKind::Method, {"attr0", "M8"});
    EXPECT_EQ(response->Object(0)->Attributes()->Item(0)->AsString(), QStringLiteral("M8"));
    EXPECT_TRUE(supports(response, QLatin1String(bo::kResponseInterfaceId)));
    EXPECT_FALSE(supports(response, QLatin1String(bo::kRequestInterfaceId)));
}

TEST(BusInvoke, FailuresRaiseBusErrorsWithTheCalleesText) {
    auto response = std::make_shared<bo::Response>();
    // The response is still empty, so index 5 has no object behind it.
    try {
        get(response, 3, {5});
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_THROW(invoke(response, QStringLiteral("NoSuchMember"), CallKind::Get), Error);
    EXPECT_THROW(call(Reference(), 1), Error);
    auto counter = std::make_shared<testing::Counter>();
    try {
        call(counter, 6, {"Деталь не найдена"});
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Деталь не найдена"));
    }
}

TEST(BusInvoke, OutParametersAreWrittenIntoTheCallersArguments) {
    auto counter = std::make_shared<testing::Counter>();
    // The arguments sit in a named list so that the swap can be read back: (1, "two") becomes
    // ("two", 1).
    Arguments args{Variant(1), Variant("two")};
    invoke(counter, 4, CallKind::Method, args);
    EXPECT_EQ(args[0], Variant("two"));
    EXPECT_EQ(args[1], Variant(1));
}

}  // namespace
}  // namespace bus
