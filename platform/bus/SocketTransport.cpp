#include "platform/bus/SocketTransport.h"

#include "platform/bus/Error.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace bus {

SocketService::SocketService(Host& host, QObject* parent)
    : QObject(parent), host_(host), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &SocketService::accept);
}

SocketService::~SocketService() = default;

bool SocketService::Listen(quint16 port, const QHostAddress& address) {
    return server_->listen(address, port);
}

quint16 SocketService::Port() const {
    return server_->serverPort();
}

QString SocketService::ErrorText() const {
    return server_->errorString();
}

void SocketService::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection())
        serve(socket);
}

void SendAll(QTcpSocket& socket, const QByteArray& bytes, int timeoutMs) {
    socket.write(bytes);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            throw TransportError(QStringLiteral("Cannot send to the server: %1").arg(socket.errorString()));
}

void WaitForAnswer(QTcpSocket& socket, int timeoutMs) {
    if (!socket.waitForReadyRead(timeoutMs))
        throw TransportError(QStringLiteral("No answer from the server: %1").arg(socket.errorString()));
}

}  // namespace bus
