#include "platform/bus/Tcp.h"

#include "platform/bus/Error.h"
#include "platform/bus/FramedHost.h"
#include "platform/bus/RemoteObject.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace bus {

namespace {

QByteArray framed(const QByteArray& payload) {
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(payload.size()), bytes.data());
    bytes.append(payload);
    return bytes;
}

constexpr char kSessionProperty[] = "busSession";

}  // namespace

TcpService::TcpService(Host& host, QObject* parent) : QObject(parent), host_(host), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &TcpService::accept);
}

TcpService::~TcpService() = default;

bool TcpService::Listen(quint16 port, const QHostAddress& address) {
    return server_->listen(address, port);
}

quint16 TcpService::Port() const {
    return server_->serverPort();
}

QString TcpService::ErrorText() const {
    return server_->errorString();
}

void TcpService::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const std::uint64_t session = host_.OpenSession();
        socket->setProperty(kSessionProperty, QVariant::fromValue<quint64>(session));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, session] {
            host_.CloseSession(session);
            socket->deleteLater();
        });
    }
}

void TcpService::readFrom(QTcpSocket* socket) {
    const std::uint64_t session = socket->property(kSessionProperty).value<quint64>();
    while (socket->bytesAvailable() >= 4) {
        char header[4];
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
        if (!reply.ok)
            throw TransportError(reply.error);
        return reply.reply;
    }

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
            throw TransportError(QStringLiteral("The connection to the server is closed"));
        socket_.write(framed(payload));
        while (socket_.bytesToWrite() > 0)
            if (!socket_.waitForBytesWritten(timeoutMs_))
                throw TransportError(QStringLiteral("Cannot send to the server: %1").arg(socket_.errorString()));
    }

    QByteArray receive() {
        while (socket_.bytesAvailable() < 4)
            waitForData();
        char header[4];
        socket_.read(header, 4);
        const quint32 size = qFromBigEndian<quint32>(header);
        if (size > kMaxFrameSize)
            throw TransportError(QStringLiteral("The server sent an oversized answer"));
        while (socket_.bytesAvailable() < qint64(size))
            waitForData();
        return socket_.read(size);
    }

    void waitForData() {
        if (!socket_.waitForReadyRead(timeoutMs_))
            throw TransportError(QStringLiteral("No answer from the server: %1").arg(socket_.errorString()));
    }

    FrameReply exchange(Operation op, const WireCall& call, const QString& text) {
        send(EncodeRequest(FrameRequest{op, 0, call, text}));
        return DecodeReply(op, receive());
    }

    QTcpSocket socket_;
    int timeoutMs_;
};

}  // namespace

Reference ConnectTcp(const QString& host, quint16 port, int timeoutMs) {
    return RootOf(std::make_shared<TcpChannel>(host, port, timeoutMs));
}

}  // namespace bus
