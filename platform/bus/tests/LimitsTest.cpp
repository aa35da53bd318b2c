#include "platform/bus/Limits.h"

#include <QDBusMessage>
#include <QStringList>

#include <gtest/gtest.h>

namespace bus {
namespace {

// A call is counted by its bytes and by its elements: a million empty texts carry no text at all and are still
// too large; sixteen MiB of text in one argument are too large too; a thousand short texts are not.
TEST(BusLimitsTest, ACallIsCountedByItsBytesAndItsElements) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("a.b"), QStringLiteral("/"), QStringLiteral("a.b"),
                                                       QStringLiteral("m"));
    call.setArguments({QStringList(1000, QStringLiteral("name"))});
    EXPECT_FALSE(CallTooLarge(call));
    EXPECT_EQ(CallSize(call), kElementCost + 1000 * (kElementCost + 4));
    call.setArguments({QStringList(1000000, QString())});
    EXPECT_TRUE(CallTooLarge(call));
    call.setArguments({QString(kMaxCallSize, u'x')});
    EXPECT_TRUE(CallTooLarge(call));
    call.setArguments({QString(1000, u'x'), 7, 2.5});
    EXPECT_EQ(CallSize(call), 3 * kElementCost + 1000 + 4 + 8);
}

}  // namespace
}  // namespace bus
