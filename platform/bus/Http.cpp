#include "platform/bus/Http.h"

#include "platform/bus/Error.h"
#include "platform/bus/FramedHost.h"
#include "platform/bus/RemoteObject.h"

#include <QTcpSocket>

#include <optional>

namespace bus {

namespace {

constexpr char kBusPath[] = "/bus";
constexpr qsizetype kMaxHeaderSize = 16 * 1024;

// One parsed HTTP message head: the start line and the headers that matter here.
struct HttpHead {
    QByteArray startLine;
    qint64 contentLength = -1;
    bool close = false;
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
    head.size = end + 4;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    head.startLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            head.contentLength = value.toLongLong(&ok);
            if (!ok || head.contentLength < 0 || head.contentLength > kMaxFrameSize)
                throw TransportError(QStringLiteral("Bad HTTP content length"));
        } else if (name == "connection") {
            head.close = value.toLower() == "close";
        } else if (name == "transfer-encoding") {
            throw TransportError(QStringLiteral("HTTP transfer encodings are not supported"));
        }
    }
    return head;
}

QByteArray httpResponse(int status, const QByteArray& reason, const QByteArray& body, bool close) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: application/octet-stream\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

constexpr char kBufferProperty[] = "busBuffer";

}  // namespace

HttpService::HttpService(Host& host, QObject* parent) : SocketService(host, parent) {}

HttpService::~HttpService() = default;

void HttpService::serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

HttpExchange AnswerHttpRequests(Host& host, QByteArray& buffer) {
    HttpExchange exchange;
    for (;;) {
        std::optional<HttpHead> head;
        try {
            head = parseHead(buffer);
        } catch (const TransportError&) {
            exchange.output += httpResponse(400, "Bad Request", {}, true);
            exchange.close = true;
            return exchange;
        }
        if (!head)
            return exchange;
        const qint64 length = std::max<qint64>(head->contentLength, 0);
        if (buffer.size() < head->size + length)
            return exchange;
        const QByteArray body = buffer.mid(head->size, length);
        buffer.remove(0, head->size + length);

        const QList<QByteArray> parts = head->startLine.split(' ');
        if (parts.size() < 3 || parts[1] != kBusPath) {
            exchange.output += httpResponse(404, "Not Found", {}, head->close);
        } else if (parts[0] != "POST") {
            exchange.output += httpResponse(405, "Method Not Allowed", {}, head->close);
        } else {
            // A request opening a session beyond the cap is refused before the host sees it.
            FrameRequest peek;
            bool opening = false;
            try {
                peek = DecodeRequest(body);
                opening = peek.op == Operation::Open;
            } catch (const Error&) {
            }
            if (opening && host.SessionCount() >= kMaxHttpSessions) {
                FrameReply refused;
                refused.ok = false;
                refused.error = QStringLiteral("Too many open sessions");
                exchange.output += httpResponse(200, "OK", EncodeReply(Operation::Open, refused), head->close);
            } else {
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
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const HttpExchange exchange = AnswerHttpRequests(host_, buffer);
    socket->write(exchange.output);
    if (exchange.close) {
        socket->disconnectFromHost();
        return;
    }
    socket->setProperty(kBufferProperty, buffer);
}

namespace {

class HttpChannel : public Channel {
public:
    HttpChannel(const QUrl& url, int timeoutMs) : url_(url), timeoutMs_(timeoutMs) {
        if (url.scheme() != QLatin1String("http") || url.host().isEmpty())
            throw TransportError(QStringLiteral("Not an http address: %1").arg(url.toString()));
        path_ = url.path().isEmpty() || url.path() == QLatin1String("/") ? QByteArray(kBusPath) : url.path().toUtf8();
        const FrameReply opened = exchange(FrameRequest{Operation::Open, 0, {}, {}});
        if (!opened.ok)
            throw TransportError(opened.error);
        session_ = opened.session;
    }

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
    FrameReply exchange(const FrameRequest& request) {
        return DecodeReply(request.op, post(EncodeRequest(request)));
    }

    void ensureConnected() {
        if (socket_.state() == QAbstractSocket::ConnectedState)
            return;
        socket_.abort();
        socket_.connectToHost(url_.host(), quint16(url_.port(80)));
        if (!socket_.waitForConnected(timeoutMs_))
            throw TransportError(QStringLiteral("Cannot connect to %1: %2").arg(url_.toString(), socket_.errorString()));
    }

    // One POST on the kept-alive connection; the body of a 200 answer.
    QByteArray post(const QByteArray& body) {
        ensureConnected();
        QByteArray request = "POST " + path_ + " HTTP/1.1\r\n";
        request += "Host: " + url_.host().toUtf8() + ':' + QByteArray::number(url_.port(80)) + "\r\n";
        request += "Content-Type: application/octet-stream\r\n";
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        request += body;
        SendAll(socket_, request, timeoutMs_);

        QByteArray buffer;
        std::optional<HttpHead> head;
        while (!(head = parseHead(buffer))) {
            WaitForAnswer(socket_, timeoutMs_);
            buffer += socket_.readAll();
        }
        const qint64 length = std::max<qint64>(head->contentLength, 0);
        while (buffer.size() < head->size + length) {
            WaitForAnswer(socket_, timeoutMs_);
            buffer += socket_.readAll();
        }
        const QList<QByteArray> status = head->startLine.split(' ');
        if (status.size() < 2 || status[1] != "200")
            throw TransportError(QStringLiteral("The server answered %1").arg(QString::fromLatin1(head->startLine)));
        if (head->close)
            socket_.disconnectFromHost();
        return buffer.mid(head->size, length);
    }

    QUrl url_;
    QByteArray path_;
    int timeoutMs_;
    QTcpSocket socket_;
    std::uint64_t session_ = 0;
};

}  // namespace

Reference ConnectHttp(const QUrl& url, int timeoutMs) {
    return RootOf(std::make_shared<HttpChannel>(url, timeoutMs));
}

}  // namespace bus
