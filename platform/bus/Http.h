#pragma once

#include "platform/bus/Host.h"
#include "platform/bus/SocketTransport.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpSocket;

namespace bus {

// Serves a host over HTTP/1.1: every call is a POST of a request frame (Wire.h) to the path "/bus",
// answered with the reply frame ("application/octet-stream"). HTTP keeps no connection, so a session is
// opened by a request and named by every later one; the client closes it when it goes. At most
// kMaxHttpSessions live at once: a client that vanishes without closing costs one until the service stops.
class HttpService : public SocketService {
    Q_OBJECT
public:
    explicit HttpService(Host& host, QObject* parent = nullptr);
    ~HttpService() override;

private:
    void serve(QTcpSocket* socket) override;
    void readFrom(QTcpSocket* socket);
};

inline constexpr int kMaxHttpSessions = 1024;

// What a connection's received bytes call for: the answers to the complete requests at their start, in order,
// and whether the connection ends after them (a request asked so, or its head was malformed).
struct HttpExchange {
    QByteArray output;
    bool close = false;
};
// Answers the complete requests at the start of the buffer and removes them from it; an incomplete request
// stays for more bytes.
HttpExchange AnswerHttpRequests(Host& host, QByteArray& buffer);

// Connects to an HTTP service ("http://host:port" or "http://host:port/bus") and returns the proxy of a new
// session's root. Plain HTTP only. Raises TransportError when it cannot be reached.
Reference ConnectHttp(const QUrl& url, int timeoutMs = 30000);

}  // namespace bus
