/*
 * Turns requests, replies and the values in them into bytes and back, for the framed transports.
 * Encoder and decoder mirror each other field by field, so a change to one side needs the same
 * change to the other. Values are a tag byte followed by the content, and lists are a count
 * followed by the values. The decoders treat their input as possibly damaged and raise
 * TransportError when it runs short or holds an unknown tag, kind or request operation.
 */
#include "platform/bus/Wire.h"

#include "platform/bus/Error.h"

#include <QIODevice>

namespace bus {

namespace {

// The order must match the alternatives of WireValue, because WriteValue sends the variant's index
// as the tag: a QString has index 4, which is Tag::String. Inserting or reordering an alternative
// changes the wire format for both peers.
enum class Tag : quint8 { Empty, Bool, Int, Double, String, Bytes, Object, ByValue, Unchanged };

// QDataStream does not throw on short input but records a status and yields default values, so
// this has to run before a value just read is relied on.
void checkStream(const QDataStream& in) {
    if (in.status() != QDataStream::Ok)
        throw TransportError(QStringLiteral("Damaged message from the peer"));
}

// A hostile or damaged frame must not make the reader allocate without bound.
constexpr quint32 kMaxArguments = 4096;

}  // namespace

void WriteValue(QDataStream& out, const WireValue& value) {
    const auto tag = static_cast<quint8>(value.index());
    out << tag;
    switch (static_cast<Tag>(tag)) {
    case Tag::Empty:
    case Tag::Unchanged: break;
    case Tag::Bool: out << std::get<bool>(value); break;
    // The casts to Qt's fixed-width types here and below pin the number of bytes written, which
    // the reader has to match exactly.
    case Tag::Int: out << qint32(std::get<std::int32_t>(value)); break;
    case Tag::Double: out << std::get<double>(value); break;
    case Tag::String: out << std::get<QString>(value); break;
    case Tag::Bytes: out << std::get<QByteArray>(value); break;
    case Tag::Object: out << quint64(std::get<ObjectHandle>(value).id); break;
    case Tag::ByValue: {
        const auto& byValue = std::get<ByValue>(value);
        out << quint8(byValue.kind) << byValue.xml;
        break;
    }
    }
}

WireValue ReadValue(QDataStream& in) {
    quint8 tag = 0;
    in >> tag;
    checkStream(in);
    switch (static_cast<Tag>(tag)) {
    case Tag::Empty: return std::monostate{};
    case Tag::Unchanged: return Unchanged{};
    case Tag::Bool: { bool v = false; in >> v; checkStream(in); return v; }
    case Tag::Int: { qint32 v = 0; in >> v; checkStream(in); return std::int32_t(v); }
    case Tag::Double: { double v = 0; in >> v; checkStream(in); return v; }
    case Tag::String: { QString v; in >> v; checkStream(in); return v; }
    case Tag::Bytes: { QByteArray v; in >> v; checkStream(in); return v; }
    case Tag::Object: { quint64 v = 0; in >> v; checkStream(in); return ObjectHandle{v}; }
    case Tag::ByValue: {
        quint8 kind = 0;
        QString xml;
        in >> kind >> xml;
        checkStream(in);
        // Checked before the cast, so that a ByValue never holds a kind outside its enumeration.
        if (kind != quint8(ByValue::Kind::Request) && kind != quint8(ByValue::Kind::Response))
            throw TransportError(QStringLiteral("Damaged message from the peer"));
        return ByValue{ByValue::Kind(kind), xml};
    }
    }
    // Reached by a tag that no case handles, such as 9; the cast to Tag does not check the range.
    throw TransportError(QStringLiteral("Damaged message from the peer"));
}

namespace {

void writeValues(QDataStream& out, const std::vector<WireValue>& values) {
    out << quint32(values.size());
    for (const WireValue& value : values)
        WriteValue(out, value);
}

std::vector<WireValue> readValues(QDataStream& in) {
    quint32 count = 0;
    in >> count;
    checkStream(in);
    // The count comes from the peer, so it is checked before reserve: 4096 values are still
    // accepted, 4097 are refused.
    if (count > kMaxArguments)
        throw TransportError(QStringLiteral("Damaged message from the peer"));
    std::vector<WireValue> values;
    values.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        values.push_back(ReadValue(in));
    return values;
}

}  // namespace

// Each operation writes just the fields it uses. A Release takes 17 bytes: 1 for the operation, 8
// for the session and 8 for the handle. An Invoke with a single integer argument takes 31, adding
// 4 for the dispid, 1 for the kind, 4 for the count and 5 for the tagged value.
QByteArray EncodeRequest(const FrameRequest& request) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << quint8(request.op) << quint64(request.session);
    switch (request.op) {
    case Operation::Open:
    case Operation::Close: break;
    case Operation::Invoke:
        out << quint64(request.call.handle) << qint32(request.call.dispid) << quint8(request.call.kind);
        writeValues(out, request.call.args);
        break;
    case Operation::Release: out << quint64(request.call.handle); break;
    case Operation::NameToDispid:
    case Operation::Supports: out << quint64(request.call.handle) << request.text; break;
    }
    return bytes;
}

FrameRequest DecodeRequest(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint8 op = 0;
    quint64 session = 0;
    in >> op >> session;
    checkStream(in);
    FrameRequest request;
    request.session = session;
    // The byte may match no enumerator at this point; the default case below rejects it.
    request.op = Operation(op);
    quint64 handle = 0;
    switch (request.op) {
    case Operation::Open:
    case Operation::Close: break;
    case Operation::Invoke: {
        qint32 dispid = 0;
        quint8 kind = 0;
        in >> handle >> dispid >> kind;
        checkStream(in);
        if (kind > quint8(CallKind::Method))
            throw TransportError(QStringLiteral("Damaged message from the peer"));
        request.call.handle = handle;
        request.call.dispid = dispid;
        request.call.kind = CallKind(kind);
        request.call.args = readValues(in);
        break;
    }
    case Operation::Release:
        in >> handle;
        request.call.handle = handle;
        break;
    case Operation::NameToDispid:
    case Operation::Supports:
        in >> handle >> request.text;
        request.call.handle = handle;
        break;
    default: throw TransportError(QStringLiteral("Damaged message from the peer"));
    }
    // Covers the fields that the Release, NameToDispid and Supports cases read without a check of
    // their own.
    checkStream(in);
    return request;
}

// The reply does not name its operation, so DecodeReply must be given the same op as was used
// here. There are two levels of failure: reply.ok is false when the request as a whole failed, and
// then only the error text follows, while reply.reply.ok tells whether the invoked method
// succeeded.
QByteArray EncodeReply(Operation op, const FrameReply& reply) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << reply.ok;
    if (!reply.ok) {
        out << reply.error;
        return bytes;
    }
    switch (op) {
    case Operation::Open: out << quint64(reply.session); break;
    case Operation::Close:
    case Operation::Release: break;
    case Operation::Invoke:
        out << reply.reply.ok;
        if (!reply.reply.ok) {
            out << reply.reply.error;
            break;
        }
        WriteValue(out, reply.reply.result);
        writeValues(out, reply.reply.args);
        break;
    case Operation::NameToDispid:
    case Operation::Supports: out << qint32(reply.number); break;
    }
    return bytes;
}

FrameReply DecodeReply(Operation op, const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    FrameReply reply;
    in >> reply.ok;
    checkStream(in);
    if (!reply.ok) {
        in >> reply.error;
        checkStream(in);
        return reply;
    }
    switch (op) {
    case Operation::Open: { quint64 session = 0; in >> session; reply.session = session; break; }
    case Operation::Close:
    case Operation::Release: break;
    case Operation::Invoke:
        in >> reply.reply.ok;
        checkStream(in);
        // A failed call carries only its error text, so the result stays empty and there are no
        // arguments to hand back.
        if (!reply.reply.ok) {
            in >> reply.reply.error;
            break;
        }
        reply.reply.result = ReadValue(in);
        reply.reply.args = readValues(in);
        break;
    case Operation::NameToDispid:
    case Operation::Supports: { qint32 number = 0; in >> number; reply.number = number; break; }
    }
    checkStream(in);
    return reply;
}

}  // namespace bus
