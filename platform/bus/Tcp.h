#pragma once

#include "platform/bus/Host.h"
#include "platform/bus/SocketTransport.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class QTcpSocket;

namespace bus {

// Serves a host on a TCP stream: every accepted connection is one session, closed with the connection.
// Frames are a 32-bit big-endian length and the bytes of a request or reply (Wire.h).
class TcpService : public SocketService {
    Q_OBJECT
public:
    explicit TcpService(Host& host, QObject* parent = nullptr);
    ~TcpService() override;

private:
    void serve(QTcpSocket* socket) override;
    void readFrom(QTcpSocket* socket);
};

// Connects to a TCP service and returns the proxy of a new session's root. Raises TransportError when the
// service cannot be reached within the timeout (milliseconds; every later call waits as long for its answer).
Reference ConnectTcp(const QString& host, quint16 port, int timeoutMs = 30000);

}  // namespace bus
