// The HTTP transport's login, proxy and TLS, against a service on a thread of its own and a forwarding proxy
// that keeps every byte the client sends it.
#include "platform/bus/Http.h"
#include "platform/bus/tests/TestServer.h"
#include "platform/testing/Waiting.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace bus {
namespace {

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(BUS_TESTS_DIR "/tls/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QSslConfiguration serverTls() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(QSslCertificate::fromData(fixture("server.pem")));
    configuration.setPrivateKey(QSslKey(fixture("server.key"), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// The test authority trusted by this process's clients while it lives.
class TrustedTestAuthority {
public:
    TrustedTestAuthority() : saved_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificates(QSslCertificate::fromData(fixture("ca.pem")));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedTestAuthority() { QSslConfiguration::setDefaultConfiguration(saved_); }

private:
    QSslConfiguration saved_;
};

// A Counter served over HTTP on a thread of its own, the service set up by `setup` before it listens.
class HttpThread : public QThread {
public:
    explicit HttpThread(std::function<void(HttpService&)> setup = {}) : setup_(std::move(setup)) {
        auto ready = ready_.get_future();
        start();
        ready.wait();
    }
    ~HttpThread() override {
        quit();
        wait();
    }
    quint16 port() const { return port_; }

protected:
    void run() override {
        Host host([] { return Reference(std::make_shared<testing::Counter>()); });
        HttpService http(host);
        if (setup_)
            setup_(http);
        http.Listen();
        port_ = http.Port();
        ready_.set_value();
        exec();
    }

private:
    std::function<void(HttpService&)> setup_;
    quint16 port_ = 0;
    std::promise<void> ready_;
};

// An HTTP proxy: forwards requests in absolute form to the server they name, opens tunnels for CONNECT, and
// keeps everything the client sent it.
class ProxyThread : public QThread {
public:
    ProxyThread() {
        auto ready = ready_.get_future();
        start();
        ready.wait();
    }
    ~ProxyThread() override {
        quit();
        wait();
    }
    quint16 port() const { return port_; }
    QByteArray seen() const {
        QMutexLocker lock(&mutex_);
        return seen_;
    }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        port_ = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* client = server.nextPendingConnection())
                serve(client);
        });
        ready_.set_value();
        exec();
    }

private:
    void serve(QTcpSocket* client) {
        auto* upstream = new QTcpSocket(client);
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream] {
            const QByteArray bytes = client->readAll();
            {
                QMutexLocker lock(&mutex_);
                seen_ += bytes;
            }
            if (upstream->state() == QAbstractSocket::ConnectedState) {
                upstream->write(bytes);
                return;
            }
            // The first head names the server: "CONNECT host:port" or "POST http://host:port/path".
            const QList<QByteArray> words = bytes.left(bytes.indexOf("\r\n")).split(' ');
            const bool tunnel = words.value(0) == "CONNECT";
            const QUrl target(tunnel ? QStringLiteral("//") + QString::fromLatin1(words.value(1))
                                     : QString::fromLatin1(words.value(1)));
            upstream->connectToHost(target.host(), quint16(target.port()));
            if (!upstream->waitForConnected(suite::testing::kDeadlineMs)) {
                client->disconnectFromHost();
                return;
            }
            if (tunnel)
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            else
                upstream->write(bytes);
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

    mutable QMutex mutex_;
    QByteArray seen_;
    quint16 port_ = 0;
    std::promise<void> ready_;
};

const HttpLogin kLogin{QStringLiteral("анна"), QStringLiteral("секрет:42")};

QUrl address(const char* scheme, quint16 port) {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port));
}

HttpOptions optionsOf(const HttpLogin& login, const QString& proxy = {}) {
    HttpOptions options;
    options.login = login;
    options.proxy = proxy;
    options.timeoutMs = suite::testing::kDeadlineMs;
    return options;
}

// The message of the TransportError a connection raises; empty when it connects.
QString refusalOf(const QUrl& url, const HttpOptions& options) {
    try {
        const Reference root = ConnectHttp(url, options);
        put(root, 1, 5);
        return {};
    } catch (const TransportError& error) {
        return error.message();
    }
}

struct LoginCase {
    const char* name;
    HttpLogin login;
    const char* refusal;  // a part of the message; nullptr: connects
};

TEST(BusHttpLoginTest, ServerAsksForTheLoginAndTakesOnlyTheRightOne) {
    const HttpThread server([](HttpService& http) { http.RequireLogin(kLogin); });
    const LoginCase cases[] = {
        {"none", {}, "asks for a user name and password"},
        {"wrong password", {kLogin.user, QStringLiteral("секрет:43")}, "refused the login of \"анна\""},
        {"wrong user", {QStringLiteral("анн"), kLogin.password}, "refused the login of \"анн\""},
        {"right", kLogin, nullptr},
    };
    for (const LoginCase& c : cases) {
        const QString refusal = refusalOf(address("http", server.port()), optionsOf(c.login));
        if (c.refusal) {
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << c.name << ": " << refusal.toStdString();
            EXPECT_FALSE(refusal.contains(QStringLiteral("секрет"))) << c.name;
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << c.name << ": " << refusal.toStdString();
        }
    }
}

// A request without the login reaches no object: the server answers 401 and names its scheme.
TEST(BusHttpLoginTest, RequestsWithoutTheLoginAreAnsweredUnauthorized) {
    Host host([] { return Reference(std::make_shared<testing::Counter>()); });
    QByteArray buffer = "POST /bus HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
    const HttpExchange answer = AnswerHttpRequests(host, buffer, &kLogin);
    EXPECT_TRUE(answer.output.startsWith("HTTP/1.1 401 Unauthorized\r\n"));
    EXPECT_TRUE(answer.output.contains("WWW-Authenticate: Basic realm=\"bus\""));
    EXPECT_EQ(host.SessionCount(), 0);
}

// Through a proxy, plain HTTP goes as absolute requests; a server that asks for no login never sees one.
TEST(BusHttpProxyTest, PlainRequestsGoThroughTheProxyWithoutAnUnaskedLogin) {
    const HttpThread server;
    const ProxyThread proxy;
    const QString refusal =
        refusalOf(address("http", server.port()), optionsOf(kLogin, QStringLiteral("127.0.0.1:%1").arg(proxy.port())));
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    const QByteArray seen = proxy.seen();
    EXPECT_TRUE(seen.startsWith(QStringLiteral("POST http://127.0.0.1:%1/bus HTTP/1.1\r\n").arg(server.port()).toLatin1()))
        << seen.left(80).toStdString();
    EXPECT_FALSE(seen.contains("Authorization"));
}

TEST(BusHttpProxyTest, ProxyAddressMustNameAHost) {
    const HttpThread server;
    for (const char* proxy : {"ftp://127.0.0.1:1", "http://"}) {
        const QString refusal = refusalOf(address("http", server.port()), optionsOf({}, QString::fromLatin1(proxy)));
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Not a proxy address"))) << proxy << ": " << refusal.toStdString();
    }
}

// HTTPS: the server's certificate is checked, and the login travels inside TLS, through a proxy's tunnel too.
TEST(BusHttpsTest, UntrustedCertificateIsRefusedAndNothingTravelsInTheClear) {
    const HttpThread server([](HttpService& http) {
        http.RequireLogin(kLogin);
        http.UseTls(serverTls());
    });
    const QString untrusted = refusalOf(address("https", server.port()), optionsOf(kLogin));
    EXPECT_TRUE(untrusted.startsWith(QStringLiteral("Cannot open a secure connection"))) << untrusted.toStdString();

    const TrustedTestAuthority trusted;
    EXPECT_EQ(refusalOf(address("https", server.port()), optionsOf(kLogin)), QString());
    const ProxyThread proxy;
    EXPECT_EQ(refusalOf(address("https", server.port()), optionsOf(kLogin, QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()))),
              QString());
    const QByteArray seen = proxy.seen();
    EXPECT_TRUE(seen.startsWith(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\n").arg(server.port()).toLatin1()))
        << seen.left(80).toStdString();
    EXPECT_FALSE(seen.contains("Authorization"));
    EXPECT_FALSE(seen.contains("POST"));
    // A plain client is refused by a TLS server rather than answered.
    EXPECT_FALSE(refusalOf(address("http", server.port()), optionsOf(kLogin)).isEmpty());
}

}  // namespace
}  // namespace bus
