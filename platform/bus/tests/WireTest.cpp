/*
 * Sends requests through the frame encoder and back, damages frames to see them refused, and
 * drives a Host both directly and through AnswerFrame. The first two tests need no host, while the
 * last opens a session and follows one object from its first handle to its final release, so its
 * steps depend on their order.
 */
#include "platform/bus/Error.h"
#include "platform/bus/FramedHost.h"
#include "platform/bus/Wire.h"
#include "platform/bus/tests/TestServer.h"

#include <gtest/gtest.h>

namespace bus {
namespace {

TEST(BusWire, EveryValueKindSurvivesAFrame) {
    // The string is split into pieces because a hex escape takes in as many hex digits as follow:
    // "\x01b" would be one escape. The byte array is given its length, 3, since it starts with a
    // zero byte.
    const std::vector<WireValue> values{std::monostate{}, true, std::int32_t(-7), 2.5,
                                        QStringLiteral("a\x01" "b\x02" "c\x03" "d\x04"), QByteArray("\0\1\2", 3),
                                        ObjectHandle{42}, ByValue{ByValue::Kind::Request, QStringLiteral("<request/>")},
                                        Unchanged{}};
    FrameRequest request{Operation::Invoke, 9, WireCall{3, 17, CallKind::Get, values}, {}};
    const FrameRequest back = DecodeRequest(EncodeRequest(request));
    EXPECT_EQ(back.session, 9u);
    EXPECT_EQ(back.call.handle, 3u);
    EXPECT_EQ(back.call.dispid, 17);
    EXPECT_EQ(back.call.kind, CallKind::Get);
    EXPECT_EQ(back.call.args, values);
}

TEST(BusWire, DamagedFramesAreRefusedNotTrusted) {
    QByteArray frame = EncodeRequest(FrameRequest{Operation::Invoke, 1, WireCall{0, 7, CallKind::Get, {QStringLiteral("x")}}, {}});
    EXPECT_THROW(DecodeRequest(frame.left(frame.size() - 3)), TransportError);
    EXPECT_THROW(DecodeRequest(QByteArray("\x63", 1)), TransportError);
    // An argument count far beyond any call is refused before anything is allocated for it.
    QByteArray huge = EncodeRequest(FrameRequest{Operation::Invoke, 1, WireCall{0, 7, CallKind::Get, {}}, {}});
    // The argument list is empty here, and the last four bytes are swapped for 7f ff ff ff, which
    // is 2147483647 with the high byte first.
    huge.chop(4);
    huge.append("\x7f\xff\xff\xff", 4);
    EXPECT_THROW(DecodeRequest(huge), TransportError);
}

TEST(BusWire, HostAnswersFramesAndKeepsObjectIdentity) {
    Host host([] { return Reference(std::make_shared<testing::Counter>()); });
    const std::uint64_t session = host.OpenSession();
    const WireReply first = host.Invoke(session, WireCall{kRootHandle, 5, CallKind::Get, {}});
    const WireReply second = host.Invoke(session, WireCall{kRootHandle, 5, CallKind::Get, {}});
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.result, second.result);
    EXPECT_EQ(host.HandleCount(session), 1u);
    const auto handle = std::get<ObjectHandle>(first.result).id;
    host.Release(session, handle);
    // Both Get calls returned the same handle and each counted as a reference, so one release
    // leaves the object alive and the second drops it.
    EXPECT_EQ(host.HandleCount(session), 1u);
    host.Release(session, handle);
    EXPECT_EQ(host.HandleCount(session), 0u);
    const WireReply gone = host.Invoke(session, WireCall{handle, 1, CallKind::Get, {}});
    EXPECT_FALSE(gone.ok);

    // A session that was never opened still gets a reply frame, one that decodes to a failure.
    const auto unknown = AnswerFrame(host, EncodeRequest(FrameRequest{Operation::Invoke, session + 1, {}, {}}), std::nullopt);
    ASSERT_TRUE(unknown.has_value());
    EXPECT_FALSE(DecodeReply(Operation::Invoke, *unknown).ok);
}

}  // namespace
}  // namespace bus
