/*
 * Carries bus frames over HTTP/1.1, for the serving and the calling end. When serving, a socket's
 * bytes collect in a buffer, AnswerHttpRequests cuts complete requests off its front, and those
 * that pass the login, path and method checks go on to AnswerFrame. When calling, an HttpChannel
 * opens a session in its constructor, sends each operation as one POST, waits for the whole
 * answer, and closes the session in its destructor. Both ends read heads with parseHead and build
 * credentials with basicCredentials, so they agree on the format. The session number travels
 * inside the frame, so a session outlives a dropped connection.
 */
#include "platform/bus/Http.h"

#include "platform/bus/Error.h"
#include "platform/bus/FramedHost.h"
#include "platform/bus/RemoteObject.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include <optional>

namespace bus {

namespace {

constexpr char kBusPath[] = "/bus";
// Tested while the empty line is still awaited, so that a peer that does not end its head cannot
// make the buffer grow without bound.
constexpr qsizetype kMaxHeaderSize = 16 * 1024;

// One parsed HTTP message head: the start line and the headers that matter here.
struct HttpHead {
    QByteArray startLine;
    // -1 when the header is absent; both ends then take the body as empty.
    qint64 contentLength = -1;
    bool close = false;
    QByteArray authorization;    // a request's credentials
    QList<QByteArray> challenges;  // an answer's WWW-Authenticate values
    qsizetype size = 0;  // bytes of the head including the empty line
};

// Parses the head at the start of the buffer; nothing while it is incomplete. Raises on a malformed head.
std::optional<HttpHead> parseHead(const QByteArray& buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > kMaxHeaderSize)
            throw TransportError(QStringLiteral("HTTP head too long"));
        return std::nullopt;
    }
    HttpHead head;
    // The 4 is the empty line's "\r\n\r\n", so the body starts at this offset. For "POST /bus
    // HTTP/1.1", "Content-Length: 5" and the empty line, end is 37 and size 41; the message is
    // complete at 46 bytes.
    head.size = end + 4;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    head.startLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // Header names are case-insensitive in HTTP, so they are compared in lower case.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            head.contentLength = value.toLongLong(&ok);
            // Refused from the head alone, before a body of that size is waited for and buffered.
            if (!ok || head.contentLength < 0 || head.contentLength > kMaxFrameSize)
                throw TransportError(QStringLiteral("Bad HTTP content length"));
        } else if (name == "connection") {
            head.close = value.toLower() == "close";
        } else if (name == "authorization") {
            head.authorization = value;
        } else if (name == "www-authenticate") {
            head.challenges << value;
        } else if (name == "transfer-encoding") {
            // Without a length the end of the body would be unknown, and its bytes would be taken
            // for the next message's head.
            throw TransportError(QStringLiteral("HTTP transfer encodings are not supported"));
        }
    }
    return head;
}

// Builds one whole response. extraHeaders must be complete lines, each with its own "\r\n". The
// length is written even for an empty body, because on a kept-alive connection it is what tells
// the client where the answer ends.
QByteArray httpResponse(int status, const QByteArray& reason, const QByteArray& body, bool close,
                        const QByteArray& extraHeaders = {}) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += extraHeaders;
    out += "Content-Type: application/octet-stream\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

// Dynamic property of the socket that keeps an unfinished request between two readyRead signals;
// it goes away with the socket.
constexpr char kBufferProperty[] = "busBuffer";

// The header value for a login: user "a" with password "b" gives "Basic YTpi".
QByteArray basicCredentials(const HttpLogin& login) {
    return "Basic " + (login.user.toUtf8() + ':' + login.password.toUtf8()).toBase64();
}

// Whether a request's Authorization header carries the login; the comparison takes as long whatever the
// credentials, so that its time tells nothing of the password.
bool carriesLogin(const QByteArray& authorization, const HttpLogin& login) {
    const QByteArray expected = basicCredentials(login);
    const QByteArray given = authorization.trimmed();
    // Starts from the lengths, since the loop runs over the expected bytes only: a header that
    // begins correctly and then goes on must still fail. Lengths 10 and 12 give 6, which no later
    // step can clear.
    unsigned difference = unsigned(expected.size() ^ given.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= unsigned(expected[i] ^ (i < given.size() ? given[i] : 0));
    return difference == 0;
}

// A request's target in origin form: a server must take the absolute form too, which clients use through a proxy.
QByteArray targetPath(const QByteArray& target) {
    if (target.startsWith('/'))
        return target;
    const QUrl url(QString::fromLatin1(target), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? url.path(QUrl::FullyEncoded).toLatin1() : target;
}

}  // namespace

HttpService::HttpService(Host& host, QObject* parent) : SocketService(host, parent) {}

HttpService::~HttpService() = default;

void HttpService::serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // The socket is its own context here, so it is deleted on disconnection whether or not the
    // service still exists.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// Takes one request per round until the buffer holds no complete one or the connection has to end.
// Answers are appended in the order of the requests, as HTTP/1.1 requires of requests sent without
// waiting.
HttpExchange AnswerHttpRequests(Host& host, QByteArray& buffer, const HttpLogin* login) {
    HttpExchange exchange;
    for (;;) {
        std::optional<HttpHead> head;
        try {
            head = parseHead(buffer);
        } catch (const TransportError&) {
            // After a malformed head there is no telling where the next request begins, so the
            // connection ends. Answers already collected for earlier requests are still sent.
            exchange.output += httpResponse(400, "Bad Request", {}, true);
            exchange.close = true;
            return exchange;
        }
        if (!head)
            return exchange;
        const qint64 length = std::max<qint64>(head->contentLength, 0);
        // Nothing has been removed yet, so the head is simply parsed again when more bytes arrive.
        if (buffer.size() < head->size + length)
            return exchange;
        const QByteArray body = buffer.mid(head->size, length);
        // Removed before any check, so a refused request takes its body with it and the next one
        // starts at the front of the buffer.
        buffer.remove(0, head->size + length);

        const QList<QByteArray> parts = head->startLine.split(' ');
        // The login comes before path and method, so a request without it gets the same 401
        // whatever it asks for.
        if (login && !carriesLogin(head->authorization, *login)) {
            exchange.output += httpResponse(401, "Unauthorized", {}, head->close,
                                            "WWW-Authenticate: Basic realm=\"bus\", charset=\"UTF-8\"\r\n");
        } else if (parts.size() < 3 || targetPath(parts[1]) != kBusPath) {
            exchange.output += httpResponse(404, "Not Found", {}, head->close);
        } else if (parts[0] != "POST") {
            exchange.output += httpResponse(405, "Method Not Allowed", {}, head->close);
        } else {
            // A request opening a session beyond the cap is refused before the host sees it.
            FrameRequest peek;
            // Stays false for a body that cannot be decoded; such a body goes on to AnswerFrame
            // like any other.
            bool opening = false;
            try {
                peek = DecodeRequest(body);
                opening = peek.op == Operation::Open;
            } catch (const Error&) {
            }
            // With 1024 sessions open the next one is refused. The count is the host's, so
            // sessions opened on it in other ways use up the same cap.
            if (opening && host.SessionCount() >= kMaxHttpSessions) {
                // Sent as a reply frame under status 200, so that the client's constructor finds
                // ok false and raises this text; with an error status it would show only the
                // status line.
                FrameReply refused;
                refused.ok = false;
                refused.error = QStringLiteral("Too many open sessions");
                exchange.output += httpResponse(200, "OK", EncodeReply(Operation::Open, refused), head->close);
            } else {
                // A frame that yields no reply still gets a 200 with an empty body: the client's
                // post waits for an answer to everything it sends.
                const auto reply = AnswerFrame(host, body, std::nullopt);
                exchange.output += httpResponse(200, "OK", reply.value_or(QByteArray()), head->close);
            }
        }
        if (head->close) {
            exchange.close = true;
            return exchange;
        }
    }
}

void HttpService::readFrom(QTcpSocket* socket) {
    // The new bytes continue what the last call left over. AnswerHttpRequests shortens the buffer
    // in place, and the rest is stored again below.
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const HttpExchange exchange = AnswerHttpRequests(host_, buffer, login_ ? &*login_ : nullptr);
    socket->write(exchange.output);
    if (exchange.close) {
        // Qt closes the socket only after the pending output is written, so the last answer still
        // goes out.
        socket->disconnectFromHost();
        return;
    }
    socket->setProperty(kBufferProperty, buffer);
}

namespace {

// Where the channel's socket connects: the server itself, or the proxy that forwards to it.
struct Route {
    QString host;
    quint16 port = 0;
};

// A client's end of one session, used synchronously: every operation blocks until its answer is
// complete or a wait fails. One socket serves them all in turn, so an answer must be read to its
// end before the next request is written.
class HttpChannel : public Channel {
public:
    HttpChannel(const QUrl& url, const HttpOptions& options) : url_(url), options_(options) {
        const QString scheme = url.scheme().toLower();
        tls_ = scheme == QLatin1String("https");
        if ((!tls_ && scheme != QLatin1String("http")) || url.host().isEmpty())
            throw TransportError(QStringLiteral("Not an http or https address: %1").arg(shown(url)));
        port_ = quint16(url.port(tls_ ? 443 : 80));
        path_ = url.path().isEmpty() || url.path() == QLatin1String("/") ? QByteArray(kBusPath) : url.path().toUtf8();
        if (!options.proxy.trimmed().isEmpty()) {
            QString text = options.proxy.trimmed();
            // A bare "host:port" would be parsed with the host as the scheme, so one is put in
            // front.
            if (!text.contains(QLatin1String("://")))
                text.prepend(QLatin1String("http://"));
            const QUrl proxy(text, QUrl::StrictMode);
            if (!proxy.isValid() || proxy.scheme().toLower() != QLatin1String("http") || proxy.host().isEmpty())
                throw TransportError(QStringLiteral("Not a proxy address (host:port): %1").arg(shown(proxy)));
            proxy_ = Route{proxy.host(), quint16(proxy.port(80))};
            // HTTPS goes through a tunnel the proxy opens; plain HTTP is sent to the proxy, which forwards it.
            if (tls_)
                socket_.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy_->host, proxy_->port));
        }
        // Otherwise the socket would follow the application's proxy setting. For plain HTTP
        // through a proxy this is right too, as the socket then connects to the proxy itself as an
        // ordinary peer.
        if (!tls_ || !proxy_)
            socket_.setProxy(QNetworkProxy::NoProxy);
        // Needs the address, path and proxy set above. If it raises, the destructor does not run,
        // so no Close is sent for a session that was not obtained.
        const FrameReply opened = exchange(FrameRequest{Operation::Open, 0, {}, {}});
        if (!opened.ok)
            throw TransportError(opened.error);
        session_ = opened.session;
    }

    // A destructor must not raise, so a failed Close is dropped. It can still block while it waits
    // for the server, and it reconnects first if the connection has gone.
    ~HttpChannel() override {
        try {
            exchange(FrameRequest{Operation::Close, session_, {}, {}});
        } catch (...) {
        }
    }

    WireReply Invoke(const WireCall& call) override {
        const FrameReply reply = exchange(FrameRequest{Operation::Invoke, session_, call, {}});
        if (!reply.ok)
            throw TransportError(reply.error);
        return reply.reply;
    }

    void Release(std::uint64_t handle) noexcept override {
        try {
            // The answer is awaited though its body is not decoded; left unread, it would be taken
            // for the answer to the next request.
            post(EncodeRequest(FrameRequest{Operation::Release, session_, WireCall{handle, 0, CallKind::Get, {}}, {}}));
        } catch (...) {
        }
    }

    int DispidOfName(std::uint64_t handle, const QString& name) override {
        return exchange(FrameRequest{Operation::NameToDispid, session_, WireCall{handle, 0, CallKind::Get, {}}, name}).number;
    }

    bool Supports(std::uint64_t handle, const QString& interfaceId) override {
        return exchange(FrameRequest{Operation::Supports, session_, WireCall{handle, 0, CallKind::Get, {}}, interfaceId})
                   .number != 0;
    }

private:
    struct Answer {
        HttpHead head;
        QByteArray body;
        // 0 when the status line carries no number, which post reports as a failure like any
        // status but 200.
        int status = 0;
    };

    // An address as messages show it: never with a password.
    static QString shown(const QUrl& url) { return url.toDisplayString(QUrl::RemovePassword); }

    FrameReply exchange(const FrameRequest& request) {
        return DecodeReply(request.op, post(EncodeRequest(request)));
    }

    void ensureConnected() {
        // For TLS a connected socket is not enough: until the handshake is done, the request must
        // not be written.
        if (socket_.state() == QAbstractSocket::ConnectedState && (!tls_ || socket_.isEncrypted()))
            return;
        // Drops a half-closed or failed connection together with its unread bytes, so that the new
        // one starts from a clean state.
        socket_.abort();
        const int timeout = options_.timeoutMs;
        if (tls_) {
            // The server's own name even with a proxy: the socket's proxy setting makes the
            // tunnel, and the certificate is checked against this name.
            socket_.connectToHostEncrypted(url_.host(), port_);
            if (!socket_.waitForEncrypted(timeout)) {
                QStringList problems;
                for (const QSslError& error : socket_.sslHandshakeErrors())
                    problems << error.errorString();
                throw TransportError(QStringLiteral("Cannot open a secure connection to %1: %2")
                                         .arg(shown(url_), problems.isEmpty() ? socket_.errorString() : problems.join(u"; ")));
            }
            return;
        }
        const Route to = proxy_ ? *proxy_ : Route{url_.host(), port_};
        socket_.connectToHost(to.host, to.port);
        if (!socket_.waitForConnected(timeout))
            throw TransportError(QStringLiteral("Cannot connect to %1: %2")
                                     .arg(proxy_ ? QStringLiteral("the proxy %1:%2").arg(to.host).arg(to.port) : shown(url_),
                                          socket_.errorString()));
    }

    // One request on the kept-alive connection and its whole answer.
    Answer send(const QByteArray& body) {
        ensureConnected();
        const QByteArray authority = url_.host(QUrl::FullyEncoded).toUtf8() + ':' + QByteArray::number(port_);
        // A proxy forwarding plain HTTP is given the whole address.
        const QByteArray target = proxy_ && !tls_ ? "http://" + authority + path_ : path_;
        QByteArray request = "POST " + target + " HTTP/1.1\r\n";
        request += "Host: " + authority + "\r\n";
        if (!authorization_.isEmpty())
            request += "Authorization: " + authorization_ + "\r\n";
        request += "Content-Type: application/octet-stream\r\n";
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        request += body;
        SendAll(socket_, request, options_.timeoutMs);

        // Starts empty for each request, which works because no second request is under way whose
        // answer could already have begun to arrive.
        QByteArray buffer;
        std::optional<HttpHead> head;
        while (!(head = parseHead(buffer))) {
            WaitForAnswer(socket_, options_.timeoutMs);
            buffer += socket_.readAll();
        }
        const qint64 length = std::max<qint64>(head->contentLength, 0);
        while (buffer.size() < head->size + length) {
            WaitForAnswer(socket_, options_.timeoutMs);
            buffer += socket_.readAll();
        }
        // The next send finds the socket no longer connected and opens a new connection; session_
        // stays valid because the frames name it.
        if (head->close)
            socket_.disconnectFromHost();
        const QList<QByteArray> status = head->startLine.split(' ');
        return Answer{*head, buffer.mid(head->size, length), status.size() < 2 ? 0 : status[1].toInt()};
    }

    // The body of a 200 answer; a server asking for a login is answered once with the channel's.
    QByteArray post(const QByteArray& body) {
        Answer answer = send(body);
        // An empty authorization_ marks that no login was tried yet, so there is at most one
        // retry. Typically the Open is answered 401 and sent again with the login, and later
        // requests carry it from the start. Sending the same body twice does not run a call twice,
        // as this service answers 401 before the host sees the frame.
        if (answer.status == 401 && authorization_.isEmpty() && offersBasic(answer.head)) {
            if (options_.login.user.isEmpty())
                throw TransportError(QStringLiteral("The server %1 asks for a user name and password").arg(shown(url_)));
            authorization_ = basicCredentials(options_.login);
            answer = send(body);
        }
        if (answer.status == 401)
            throw TransportError(refusal(answer.head));
        if (answer.status == 407)
            throw TransportError(QStringLiteral("The proxy asks for a login, which this connection does not give"));
        if (answer.status != 200)
            throw TransportError(QStringLiteral("The server answered %1").arg(QString::fromLatin1(answer.head.startLine)));
        return answer.body;
    }

    static bool offersBasic(const HttpHead& head) {
        for (const QByteArray& challenge : head.challenges)
            if (challenge.trimmed().toLower().startsWith("basic"))
                return true;
        return false;
    }

    // The text for a 401 that post cannot answer. With credentials already sent, they were
    // refused; otherwise Basic was not offered, and the schemes are listed by their first word,
    // "Digest" for a challenge "Digest realm=...".
    QString refusal(const HttpHead& head) const {
        if (!authorization_.isEmpty())
            return QStringLiteral("The server %1 refused the login of \"%2\"").arg(shown(url_), options_.login.user);
        QStringList schemes;
        for (const QByteArray& challenge : head.challenges)
            schemes << QString::fromLatin1(challenge.trimmed().split(' ').value(0));
        return QStringLiteral("The server %1 asks for an authentication this client does not speak: %2")
            .arg(shown(url_), schemes.join(u", "));
    }

    QUrl url_;
    HttpOptions options_;
    bool tls_ = false;
    quint16 port_ = 0;
    std::optional<Route> proxy_;
    QByteArray path_;
    // Empty until the server has asked for a login; from then on sent with every request.
    QByteArray authorization_;
    QSslSocket socket_;
    std::uint64_t session_ = 0;
};

}  // namespace

Reference ConnectHttp(const QUrl& url, const HttpOptions& options) {
    // The constructor has already opened the session, so connection and login failures are raised
    // here and not at the first call.
    return RootOf(std::make_shared<HttpChannel>(url, options));
}

Reference ConnectHttp(const QUrl& url, int timeoutMs) {
    HttpOptions options;
    options.timeoutMs = timeoutMs;
    return ConnectHttp(url, options);
}

}  // namespace bus
