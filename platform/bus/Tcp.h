#pragma once

#include "platform/bus/Host.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace bus {

// Serves a host on a TCP stream: every accepted connection is one session, closed with the connection.
// Frames are a 32-bit big-endian length and the bytes of a request or reply (Wire.h).
class TcpService : public QObject {
    Q_OBJECT
public:
    explicit TcpService(Host& host, QObject* parent = nullptr);
    ~TcpService() override;

    // Listens on the address (loopback by default); port 0 takes a free port. False when it cannot.
    bool Listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    quint16 Port() const;
    QString ErrorText() const;

private:
    void accept();
    void readFrom(QTcpSocket* socket);

    Host& host_;
    QTcpServer* server_;
};

// Connects to a TCP service and returns the proxy of a new session's root. Raises TransportError when the
// service cannot be reached within the timeout (milliseconds; every later call waits as long for its answer).
Reference ConnectTcp(const QString& host, quint16 port, int timeoutMs = 30000);

}  // namespace bus
