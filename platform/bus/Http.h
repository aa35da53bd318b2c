#pragma once

#include "platform/bus/Host.h"
#include "platform/bus/SocketTransport.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QSslConfiguration;
class QTcpSocket;

namespace bus {

// A user name and password of HTTP authentication (Basic: RFC 7617, the user name and password in UTF-8).
struct HttpLogin {
    QString user;
    QString password;
};

// Serves a host over HTTP/1.1: every call is a POST of a request frame (Wire.h) to the path "/bus",
// answered with the reply frame ("application/octet-stream"). HTTP keeps no connection, so a session is
// opened by a request and named by every later one; the client closes it when it goes. At most
// kMaxHttpSessions live at once: a client that vanishes without closing costs one until the service stops.
class HttpService : public SocketService {
    Q_OBJECT
public:
    explicit HttpService(Host& host, QObject* parent = nullptr);
    ~HttpService() override;

    // Every later request must carry this login; one without it, or with another, is answered 401 and reaches
    // no object.
    void RequireLogin(const HttpLogin& login) { login_ = login; }

private:
    void serve(QTcpSocket* socket) override;
    void readFrom(QTcpSocket* socket);

    std::optional<HttpLogin> login_;
};

inline constexpr int kMaxHttpSessions = 1024;

// What a connection's received bytes call for: the answers to the complete requests at their start, in order,
// and whether the connection ends after them (a request asked so, or its head was malformed).
struct HttpExchange {
    QByteArray output;
    bool close = false;
};
// Answers the complete requests at the start of the buffer and removes them from it; an incomplete request
// stays for more bytes. With a login, requests that do not carry it are answered 401.
HttpExchange AnswerHttpRequests(Host& host, QByteArray& buffer, const HttpLogin* login = nullptr);

// How a client reaches an HTTP service: the login it answers the server's request for one with (sent only when
// the server asks: a server without authentication never sees it), and an HTTP proxy ("host:port" or
// "http://host:port"; empty: none). Plain HTTP goes to the proxy as absolute requests, HTTPS through a tunnel
// the proxy opens (CONNECT).
struct HttpOptions {
    HttpLogin login;
    QString proxy;
    int timeoutMs = 30000;
};

// Connects to an HTTP service ("http://host:port" or "http://host:port/bus"; "https://..." over TLS, port 443 by
// default, the server's certificate checked against the system's authorities and its name) and returns the
// proxy of a new session's root. Raises TransportError when it cannot be reached, its certificate is not
// trusted, or it refuses the login. No message names the password.
Reference ConnectHttp(const QUrl& url, const HttpOptions& options);
Reference ConnectHttp(const QUrl& url, int timeoutMs = 30000);

}  // namespace bus
