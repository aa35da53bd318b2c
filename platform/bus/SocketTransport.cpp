/*
 * Owns the listening socket of a socket service and hands each accepted connection to the
 * subclass's serve; the clients' blocking send and wait helpers are here too. UseTls replaces the
 * server object, so it has to come before Listen, which acts on the current one.
 */
#include "platform/bus/SocketTransport.h"

#include "platform/bus/Error.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace bus {

SocketService::SocketService(Host& host, QObject* parent) : QObject(parent), host_(host), server_(nullptr) {
    setServer(new QTcpServer(this));
}

void SocketService::setServer(QTcpServer* server) {
    // Deleting the old server also drops its signal connections; on the first call the pointer is
    // still null.
    delete server_;
    server_ = server;
    // A TLS server queues a connection once its handshake is done, which newConnection does not tell.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &SocketService::accept);
    connect(server_, &QTcpServer::newConnection, this, &SocketService::accept);
}

void SocketService::UseTls(const QSslConfiguration& configuration) {
    auto* server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    setServer(server);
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
    // One signal may stand for several queued connections and both signals may announce the same
    // one, so the queue is drained until it is empty.
    while (QTcpSocket* socket = server_->nextPendingConnection())
        serve(socket);
}

void SendAll(QTcpSocket& socket, const QByteArray& bytes, int timeoutMs) {
    socket.write(bytes);
    // A wait may send only part of the buffer; timeoutMs limits each wait, not the whole send.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            throw TransportError(QStringLiteral("Cannot send to the server: %1").arg(socket.errorString()));
}

void WaitForAnswer(QTcpSocket& socket, int timeoutMs) {
    if (!socket.waitForReadyRead(timeoutMs))
        throw TransportError(QStringLiteral("No answer from the server: %1").arg(socket.errorString()));
}

}  // namespace bus
