#pragma once

#include "platform/bus/Host.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace bus {

// What the socket services (TCP, HTTP) have in common: a host served to the connections a listening socket
// accepts. Each service says what an accepted connection is.
class SocketService : public QObject {
    Q_OBJECT
public:
    ~SocketService() override;

    // Listens on the address (loopback by default); port 0 takes a free port. False when it cannot.
    bool Listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    // Before Listen: connections speak TLS with this certificate and key; a connection is served once its
    // handshake is done.
    void UseTls(const QSslConfiguration& configuration);
    quint16 Port() const;
    QString ErrorText() const;

protected:
    SocketService(Host& host, QObject* parent);
    // A connection just accepted; it is the service's to read from and to close.
    virtual void serve(QTcpSocket* socket) = 0;

    Host& host_;

private:
    void accept();
    void setServer(QTcpServer* server);

    QTcpServer* server_;
};

// The client side of the socket transports, which wait on their socket for at most timeoutMs: every byte
// written, or raises TransportError.
void SendAll(QTcpSocket& socket, const QByteArray& bytes, int timeoutMs);
// More bytes to read, or raises TransportError.
void WaitForAnswer(QTcpSocket& socket, int timeoutMs);

}  // namespace bus
