/*
 * Carries the framed messages of the bus over TCP, in both directions. On the serving side each
 * connection opens a host session, and readFrom cuts the incoming stream into frames, has
 * AnswerFrame answer them and writes the replies back in order. On the client side a TcpChannel
 * sends one request and blocks until its reply has arrived, except for Release, which awaits none.
 * The proxy from ConnectTcp shares ownership of that channel.
 */
#include "platform/bus/Tcp.h"

#include "platform/bus/Error.h"
#include "platform/bus/FramedHost.h"
#include "platform/bus/RemoteObject.h"

#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

namespace bus {

namespace {

// The length counts the payload alone, not its own four bytes: 300 bytes of payload go out behind
// 00 00 01 2C.
QByteArray framed(const QByteArray& payload) {
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(payload.size()), bytes.data());
    bytes.append(payload);
    return bytes;
}

constexpr char kSessionProperty[] = "busSession";

}  // namespace

TcpService::TcpService(Host& host, QObject* parent) : SocketService(host, parent) {}

TcpService::~TcpService() = default;

void TcpService::serve(QTcpSocket* socket) {
    const std::uint64_t session = host_.OpenSession();
    socket->setProperty(kSessionProperty, QVariant::fromValue<quint64>(session));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // The session ends with the connection, whichever side closed it. The socket is deleted later
    // because this can run from inside abort in readFrom, which is still using it.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, session] {
        host_.CloseSession(session);
        socket->deleteLater();
    });
}

void TcpService::readFrom(QTcpSocket* socket) {
    const std::uint64_t session = socket->property(kSessionProperty).value<quint64>();
    // One readyRead may bring several frames or only part of one, so whole frames are taken until
    // too little is left.
    while (socket->bytesAvailable() >= 4) {
        char header[4];
        // Peeking leaves the length in the buffer, so an incomplete frame is simply examined again
        // at the next readyRead. A length of 10, for example, needs 14 available bytes before
        // anything is consumed.
        socket->peek(header, 4);
        const quint32 size = qFromBigEndian<quint32>(header);
        if (size > kMaxFrameSize) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < qint64(size) + 4)
            return;
        socket->skip(4);
        const QByteArray frame = socket->read(size);
        if (const auto reply = AnswerFrame(host_, frame, session))
            socket->write(framed(*reply));
    }
}

namespace {

class TcpChannel : public Channel {
public:
    TcpChannel(const QString& host, quint16 port, int timeoutMs) : timeoutMs_(timeoutMs) {
        socket_.connectToHost(host, port);
        if (!socket_.waitForConnected(timeoutMs_))
            throw TransportError(QStringLiteral("Cannot connect to %1:%2: %3").arg(host).arg(port).arg(socket_.errorString()));
    }

    WireReply Invoke(const WireCall& call) override {
        const FrameReply reply = exchange(Operation::Invoke, call, {});
        // This is a failure of the frame itself; a failure of the called method travels inside
        // reply.reply and is returned to the caller.
        if (!reply.ok)
            throw TransportError(reply.error);
        return reply.reply;
    }

    // Nothing is read back here: a reply to a release would be taken for the answer to the next
    // request. Errors are swallowed because the function is noexcept.
    void Release(std::uint64_t handle) noexcept override {
        try {
            FrameRequest request{Operation::Release, 0, WireCall{handle, 0, CallKind::Get, {}}, {}};
            send(EncodeRequest(request));
        } catch (...) {
        }
    }

    int DispidOfName(std::uint64_t handle, const QString& name) override {
        return exchange(Operation::NameToDispid, WireCall{handle, 0, CallKind::Get, {}}, name).number;
    }

    bool Supports(std::uint64_t handle, const QString& interfaceId) override {
        return exchange(Operation::Supports, WireCall{handle, 0, CallKind::Get, {}}, interfaceId).number != 0;
    }

private:
    void send(const QByteArray& payload) {
        if (socket_.state() != QAbstractSocket::ConnectedState)
            throw SessionLost(QStringLiteral("The connection to the server is closed"));
        SendAll(socket_, framed(payload), timeoutMs_);
    }

    QByteArray receive() {
        while (socket_.bytesAvailable() < 4)
            WaitForAnswer(socket_, timeoutMs_);
        char header[4];
        socket_.read(header, 4);
        const quint32 size = qFromBigEndian<quint32>(header);
        if (size > kMaxFrameSize)
            throw TransportError(QStringLiteral("The server sent an oversized answer"));
        while (socket_.bytesAvailable() < qint64(size))
            WaitForAnswer(socket_, timeoutMs_);
        return socket_.read(size);
    }

    FrameReply exchange(Operation op, const WireCall& call, const QString& text) {
        try {
            // The session field stays 0, as the service uses the session it tied to the
            // connection.
            send(EncodeRequest(FrameRequest{op, 0, call, text}));
            return DecodeReply(op, receive());
        } catch (const TransportError&) {
            // The session is the connection: a server that closed it (it ended, or was restarted) took the
            // session with it.
            if (socket_.error() == QAbstractSocket::RemoteHostClosedError)
                throw SessionLost(QStringLiteral("The server closed the connection"));
            throw;
        }
    }

    QTcpSocket socket_;
    int timeoutMs_;
};

}  // namespace

Reference ConnectTcp(const QString& host, quint16 port, int timeoutMs) {
    return RootOf(std::make_shared<TcpChannel>(host, port, timeoutMs));
}

}  // namespace bus
