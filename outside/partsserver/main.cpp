// The standard-parts server program: registers on the session bus as com.zorvan.Norvex.Server (the bus
// starts it through its activation file) and, when asked, listens on a TCP stream and on HTTP.
//
//   partsserver [--dbus] [--tcp PORT] [--http PORT] [--bind ADDRESS] [--data DIR] [--storage DIR]
//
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

#include "quillon/core/SettingsStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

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

QList<bus::ExportedMember> exportedMembers() {
    return {{QStringLiteral("Status"), 7, bus::CallKind::Get, QString(), QStringLiteral("i")},
            {QStringLiteral("StatusText"), 22, bus::CallKind::Method, QString(), QStringLiteral("s")},
            {QStringLiteral("SetStatus"), outside::partsserver::kSetStatusMember, bus::CallKind::Method, QStringLiteral("is"), QString()},
            {QStringLiteral("SetFault"), outside::partsserver::kSetFaultMember, bus::CallKind::Method, QStringLiteral("b"), QString()},
            {QStringLiteral("SetMethodDelay"), outside::partsserver::kSetMethodDelayMember, bus::CallKind::Method, QStringLiteral("i"), QString()},
            {QStringLiteral("Folders"), 311, bus::CallKind::Method, QString(), QStringLiteral("s")},
            {QStringLiteral("Classes"), 326, bus::CallKind::Method, QString(), QStringLiteral("s")},
            {QStringLiteral("Quit"), outside::partsserver::kQuitMember, bus::CallKind::Method, QString(), QString()}};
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
    options.process(app);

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
        if (!listenAs(*http, options, QStringLiteral("http"), address))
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
        dbus->onGone = [] { QCoreApplication::quit(); };
    }
    say(QStringLiteral("ready"));
    return app.exec();
}
