// The standard-parts server program: registers on the session bus as com.zorvan.Norvex.Server (the bus
// starts it through its activation file) and, when asked, listens on a TCP stream and on HTTP.
//
//   partsserver [--dbus] [--tcp PORT] [--http PORT] [--bind ADDRESS] [--data DIR] [--storage DIR]
//               [--http-user NAME --http-password-file FILE] [--tls-certificate FILE --tls-key FILE]
//   partsserver --regserver | --unregserver
//
// --http-user asks every HTTP request for that login (HTTP Basic), its password the first line of the file
// (never on the command line, where other users see it); --tls-certificate and --tls-key (PEM) make the HTTP
// port speak HTTPS.
//
// --regserver writes the user's activation file (the session bus then starts the server, with --dbus, when a
// client first calls it), --unregserver removes it; both end at once.
// Ports 0 take free ports; every port in use is printed as "tcp PORT" / "http PORT" on a line of its own,
// then "ready". The storage folder is --storage, else the user's, else the machine-wide "DATALINK" value (read once at start:
// the indexer changes it, shuts the server down and lets the bus start it afresh), else the user's data
// folder. The program ends on Quit, and when it served D-Bus and the bus is gone; a connection to the bus that
// closes or stops delivering is made anew.

#include "outside/partsserver/Server.h"

#include "platform/bus/DBus.h"
#include "platform/bus/Host.h"
#include "platform/bus/Http.h"
#include "platform/bus/Tcp.h"
#include "platform/files/ReplacingFile.h"

#include "quillon/core/SettingsStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using outside::partsserver::PartsServer;
using outside::partsserver::ServerState;

QString storageFolder(const QCommandLineParser& options) {
    if (options.isSet(QStringLiteral("storage")))
        return options.value(QStringLiteral("storage"));
    // The user's own data link (the index exports point it at the storage they index) before the machine's.
    for (const quillon::SettingsStore& store : {quillon::SettingsStore::User(), quillon::SettingsStore::Machine()}) {
        try {
            const auto link = store.ReadString(QStringLiteral("Software\\Zorvan\\Norvex\\Server\\Options"),
                                               QStringLiteral("DATALINK"));
            if (link && !link->trimmed().isEmpty())
                return link->trimmed();
        } catch (const std::exception&) {
            // A damaged settings file leaves the next one, or the default folder, in force.
        }
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Zorvan/Norvex/Server"));
}

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Starts a socket service on the port its option names and announces it as "<transport> <port>"; false, with
// the reason on stderr, when it cannot listen.
bool listenAs(bus::SocketService& service, const QCommandLineParser& options, const QString& transport,
              const QHostAddress& address) {
    if (!service.Listen(quint16(options.value(transport).toUInt()), address)) {
        std::fprintf(stderr, "partsserver: %s: %s\n", qPrintable(transport.toUpper()), qPrintable(service.ErrorText()));
        return false;
    }
    say(QStringLiteral("%1 %2").arg(transport).arg(service.Port()));
    return true;
}

QString firstLineOf(const QString& fileName, QString& error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return {};
    }
    return QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
}

// The login and TLS the HTTP service asks for; false, with the reason on stderr, when the options are
// incomplete or their files cannot be read.
bool secureHttp(bus::HttpService& http, const QCommandLineParser& options) {
    const auto fail = [](const QString& reason) {
        std::fprintf(stderr, "partsserver: %s\n", qPrintable(reason));
        return false;
    };
    QString error;
    if (options.isSet(QStringLiteral("http-user")) != options.isSet(QStringLiteral("http-password-file")))
        return fail(QStringLiteral("--http-user and --http-password-file go together"));
    if (options.isSet(QStringLiteral("http-user"))) {
        const QString password = firstLineOf(options.value(QStringLiteral("http-password-file")), error);
        if (!error.isEmpty())
            return fail(error);
        http.RequireLogin({options.value(QStringLiteral("http-user")), password});
    }
    if (options.isSet(QStringLiteral("tls-certificate")) != options.isSet(QStringLiteral("tls-key")))
        return fail(QStringLiteral("--tls-certificate and --tls-key go together"));
    if (options.isSet(QStringLiteral("tls-certificate"))) {
        QFile certificateFile(options.value(QStringLiteral("tls-certificate")));
        QFile keyFile(options.value(QStringLiteral("tls-key")));
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read the TLS certificate or key"));
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll(), QSsl::Pem);
        const QByteArray keyBytes = keyFile.readAll();
        QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || key.isNull())
            return fail(QStringLiteral("the TLS certificate or key is not PEM"));
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(chain);
        configuration.setPrivateKey(key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        http.UseTls(configuration);
    }
    return true;
}

QList<bus::ExportedMember> exportedMembers() {
    return {{QStringLiteral("Status"), 7, bus::CallKind::Get, QString(), QStringLiteral("i")},
            {QStringLiteral("StatusText"), 22, bus::CallKind::Method, QString(), QStringLiteral("s")},
            {QStringLiteral("SetStatus"), outside::partsserver::kSetStatusMember, bus::CallKind::Method, QStringLiteral("is"), QString()},
            {QStringLiteral("SetFault"), outside::partsserver::kSetFaultMember, bus::CallKind::Method, QStringLiteral("b"), QString()},
            {QStringLiteral("SetMethodDelay"), outside::partsserver::kSetMethodDelayMember, bus::CallKind::Method, QStringLiteral("i"), QString()},
            {QStringLiteral("HoldRequest"), outside::partsserver::kHoldRequestMember, bus::CallKind::Method, QStringLiteral("s"), QString()},
            {QStringLiteral("Folders"), 311, bus::CallKind::Method, QString(), QStringLiteral("s")},
            {QStringLiteral("Classes"), 326, bus::CallKind::Method, QString(), QStringLiteral("s")},
            {QStringLiteral("Quit"), outside::partsserver::kQuitMember, bus::CallKind::Method, QString(), QString()}};
}

// The user's activation file of the server's bus name.
QString activationFileName() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("dbus-1/services/%1.service").arg(QLatin1String(outside::partsserver::kServiceName)));
}

// The bus splits the Exec line into words as a shell would: a path with blanks or quotes is quoted.
QString execWord(const QString& word) {
    static const QString special = QStringLiteral(" \t\"'\\$`");
    if (std::none_of(word.begin(), word.end(), [](QChar c) { return special.contains(c); })) return word;
    return QLatin1Char('\'') + QString(word).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

int registerServer(bool install) {
    const QString name = activationFileName();
    if (!install) {
        if (QFile::exists(name) && !QFile::remove(name)) {
            std::fprintf(stderr, "partsserver: cannot remove %s\n", qPrintable(name));
            return 1;
        }
        return 0;
    }
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 --dbus\n")
                             .arg(QLatin1String(outside::partsserver::kServiceName),
                                  execWord(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath()));
    QString error;
    if (!suite::files::WriteFileWhole(name, text.toUtf8(), &error)) {
        std::fprintf(stderr, "partsserver: cannot write %s: %s\n", qPrintable(name), qPrintable(error));
        return 1;
    }
    say(QStringLiteral("activation file %1").arg(name));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("partsserver"));
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({QStringLiteral("dbus"), QStringLiteral("Register on the session bus.")});
    options.addOption({QStringLiteral("tcp"), QStringLiteral("Listen on a TCP port (0: a free one)."), QStringLiteral("port")});
    options.addOption({QStringLiteral("http"), QStringLiteral("Listen for HTTP on a port (0: a free one)."), QStringLiteral("port")});
    options.addOption({QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"),
                       QStringLiteral("127.0.0.1")});
    options.addOption({QStringLiteral("data"), QStringLiteral("Folder of the shipped catalog."), QStringLiteral("folder"),
                       QStringLiteral(PARTSSERVER_DATA_DIR)});
    options.addOption({QStringLiteral("storage"), QStringLiteral("Writable storage folder."), QStringLiteral("folder")});
    options.addOption({QStringLiteral("http-user"), QStringLiteral("Ask HTTP requests for this user's login."), QStringLiteral("name")});
    options.addOption({QStringLiteral("http-password-file"), QStringLiteral("File whose first line is that user's password."),
                       QStringLiteral("file")});
    options.addOption({QStringLiteral("tls-certificate"), QStringLiteral("Serve HTTPS with this certificate (PEM)."), QStringLiteral("file")});
    options.addOption({QStringLiteral("tls-key"), QStringLiteral("The certificate's private key (PEM, RSA or EC)."), QStringLiteral("file")});
    options.addOption({QStringLiteral("regserver"), QStringLiteral("Install the user's bus activation file and end.")});
    options.addOption({QStringLiteral("unregserver"), QStringLiteral("Remove the user's bus activation file and end.")});
    options.process(app);
    if (options.isSet(QStringLiteral("regserver")) || options.isSet(QStringLiteral("unregserver")))
        return registerServer(options.isSet(QStringLiteral("regserver")));

    std::shared_ptr<ServerState> state;
    try {
        state = std::make_shared<ServerState>(options.value(QStringLiteral("data")), storageFolder(options));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "partsserver: %s\n", error.what());
        return 1;
    }
    state->onQuit = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    bus::Host host([state] { return bus::Reference(std::make_shared<PartsServer>(state)); });

    const QHostAddress address(options.value(QStringLiteral("bind")));
    std::unique_ptr<bus::TcpService> tcp;
    if (options.isSet(QStringLiteral("tcp"))) {
        tcp = std::make_unique<bus::TcpService>(host);
        if (!listenAs(*tcp, options, QStringLiteral("tcp"), address))
            return 1;
    }
    std::unique_ptr<bus::HttpService> http;
    if (options.isSet(QStringLiteral("http"))) {
        http = std::make_unique<bus::HttpService>(host);
        if (!secureHttp(*http, options) || !listenAs(*http, options, QStringLiteral("http"), address))
            return 1;
    }
    std::unique_ptr<bus::DBusPresence> dbus;
    if (options.isSet(QStringLiteral("dbus"))) {
        // Started by the bus, the program answers on the bus that started it.
        const QString service = QLatin1String(outside::partsserver::kServiceName);
        dbus = std::make_unique<bus::DBusPresence>(host, qEnvironmentVariable("DBUS_STARTER_ADDRESS"), service, service,
                                                   exportedMembers());
        QString error;
        if (!dbus->Start(error)) {
            std::fprintf(stderr, "partsserver: %s\n", qPrintable(error));
            return 1;
        }
        // No bus to be reached on any more (its daemon ended or was killed, and none answers at its address): the
        // program ends, saying why, rather than live on for clients that cannot reach it.
        dbus->onGone = [] {
            std::fprintf(stderr, "partsserver: the session bus is lost: no client can reach the server any more, it ends\n");
            QCoreApplication::quit();
        };
        state->onHeld = [presence = dbus.get(), service](const QString& request) {
            QDBusMessage told = QDBusMessage::createSignal(bus::PathOfService(service), service,
                                                           QLatin1String(outside::partsserver::kRequestHeldSignal));
            told << request;
            presence->Connection().send(told);
        };
    }
    say(QStringLiteral("ready"));
    return app.exec();
}
