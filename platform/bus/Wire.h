#pragma once

#include "platform/bus/Dispatchable.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace bus {

// A value as it crosses a process boundary. Objects never cross: an object living on the answering side
// travels as a handle into that side's table; a request or response living on the calling side travels by
// value, as its XML text, and the answering side reads it into an object of its own.
struct ObjectHandle {
    std::uint64_t id = 0;
    bool operator==(const ObjectHandle&) const = default;
};

struct ByValue {
    enum class Kind : std::uint8_t { Request = 1, Response = 2 };
    Kind kind = Kind::Response;
    QString xml;
    bool operator==(const ByValue&) const = default;
};

// An argument the callee left as it was: not sent back.
struct Unchanged {
    bool operator==(const Unchanged&) const = default;
};

using WireValue = std::variant<std::monostate, bool, std::int32_t, double, QString, QByteArray, ObjectHandle,
                               ByValue, Unchanged>;

// Handle 0 names the session's root object: the object the connection was made to.
inline constexpr std::uint64_t kRootHandle = 0;

struct WireCall {
    std::uint64_t handle = kRootHandle;
    std::int32_t dispid = 0;
    CallKind kind = CallKind::Method;
    std::vector<WireValue> args;
};

struct WireReply {
    bool ok = true;
    QString error;
    WireValue result;
    // One per argument of the call: the written value, or Unchanged.
    std::vector<WireValue> args;
};

// Operations of the framed transports (TCP stream, HTTP).
enum class Operation : std::uint8_t { Open = 1, Close = 2, Invoke = 3, Release = 4, NameToDispid = 5, Supports = 6 };

// Binary form of values and messages for the framed transports (Qt data stream, version fixed).
void WriteValue(QDataStream& out, const WireValue& value);
WireValue ReadValue(QDataStream& in);

// A framed request: operation, session, then the operation's fields.
struct FrameRequest {
    Operation op = Operation::Invoke;
    std::uint64_t session = 0;
    WireCall call;  // Invoke; for Release, NameToDispid and Supports only call.handle is used
    QString text;   // the name or interface identifier
};

struct FrameReply {
    bool ok = true;
    QString error;
    std::uint64_t session = 0;  // Open
    std::int32_t number = 0;    // NameToDispid, Supports (0/1)
    WireReply reply;            // Invoke
};

QByteArray EncodeRequest(const FrameRequest& request);
// Raises TransportError on bytes that are not a request.
FrameRequest DecodeRequest(const QByteArray& bytes);
QByteArray EncodeReply(Operation op, const FrameReply& reply);
FrameReply DecodeReply(Operation op, const QByteArray& bytes);

// The data-stream version every frame is written with.
inline constexpr int kStreamVersion = QDataStream::Qt_6_0;

}  // namespace bus
