/*
 * Turns one request frame into a call on the host and the result into a reply frame. The frame is
 * decoded, its session is chosen and checked, and the operation then fills the reply fields that
 * belong to it.
 */
#include "platform/bus/FramedHost.h"

#include "platform/bus/Error.h"

namespace bus {

namespace {

FrameReply failure(const QString& message) {
    FrameReply reply;
    reply.ok = false;
    reply.error = message;
    return reply;
}

}  // namespace

std::optional<QByteArray> AnswerFrame(Host& host, const QByteArray& frame, std::optional<std::uint64_t> fixedSession) {
    FrameRequest request;
    try {
        request = DecodeRequest(frame);
    } catch (const Error& error) {
        // The operation of an undecodable frame is unknown, so the error is sent as a reply to
        // Open.
        return EncodeReply(Operation::Open, failure(error.message()));
    }
    const std::uint64_t session = fixedSession ? *fixedSession : request.session;
    if (request.op != Operation::Open && !host.HasSession(session)) {
        // The sender of a Release waits for no reply, so even an unknown session is passed over in
        // silence.
        if (request.op == Operation::Release)
            return std::nullopt;
        return EncodeReply(request.op, failure(QStringLiteral("Unknown session")));
    }
    FrameReply reply;
    switch (request.op) {
    case Operation::Open:
        if (fixedSession)
            reply.session = *fixedSession;
        else
            reply.session = host.OpenSession();
        break;
    case Operation::Close:
        // A fixed session stays open here, though the Close is still answered.
        if (!fixedSession)
            host.CloseSession(session);
        break;
    case Operation::Invoke: reply.reply = host.Invoke(session, request.call); break;
    case Operation::Release:
        host.Release(session, request.call.handle);
        return std::nullopt;
    case Operation::NameToDispid: reply.number = host.DispidOfName(session, request.call.handle, request.text); break;
    case Operation::Supports: reply.number = host.Supports(session, request.call.handle, request.text) ? 1 : 0; break;
    }
    return EncodeReply(request.op, reply);
}

}  // namespace bus
