/*
 * Runs a dbus-daemon as a child process, configured by a file in a temporary folder, and opens a
 * Qt connection to it on request. The constructor goes step by step: write the configuration, find
 * the program, start it, read the address it prints. A step that fails sets the error text and
 * returns, leaving the address empty. The destructor closes the connection before it stops the
 * daemon, and the folder goes last because dir_ is declared first.
 */
#include "platform/bus/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>
#include <QUuid>

namespace bus {

namespace {

QString configText(const QString& socketDir, const QStringList& serviceDirs) {
    QString dirs;
    for (const QString& dir : serviceDirs)
        dirs += QStringLiteral("  <servicedir>%1</servicedir>\n").arg(dir.toHtmlEscaped());
    // Both texts are filled in by one arg call, which replaces %1 and %2 in a single pass; with
    // chained calls a "%2" inside the socket folder's name would be replaced as well.
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=%1</listen>\n"
               "%2"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               // The limits of a desktop session bus, so that what reaches a service here reaches it there.
               "  <limit name=\"max_incoming_bytes\">1000000000</limit>\n"
               "  <limit name=\"max_outgoing_bytes\">1000000000</limit>\n"
               "  <limit name=\"max_message_size\">1000000000</limit>\n"
               "  <limit name=\"max_replies_per_connection\">50000</limit>\n"
               // A service it starts gets as long as it takes: a loaded machine is slow, not wrong.
               "  <limit name=\"service_start_timeout\">2147483647</limit>\n"
               "</busconfig>\n")
        .arg(socketDir.toHtmlEscaped(), dirs);
}

}  // namespace

PrivateBus::PrivateBus(const QStringList& serviceDirs) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("No temporary folder for the bus");
        return;
    }
    const QString configPath = dir_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configText(dir_.path(), serviceDirs).toUtf8()) < 0) {
        error_ = QStringLiteral("Cannot write %1").arg(configPath);
        return;
    }
    // Closing flushes QFile's buffer; the daemon must find the whole file when it starts.
    config.close();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon is not installed (Debian package dbus)");
        return;
    }
    daemon_.setProgram(program);
    // Without forking the daemon stays the direct child that terminate and kill act on. The 1 is
    // the descriptor for the address: standard output, read below.
    daemon_.setArguments({QStringLiteral("--config-file=%1").arg(configPath), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    // Keeps the daemon's messages out of the address line and leaves them readable for the error
    // text.
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    if (!daemon_.waitForStarted(10000)) {
        error_ = daemon_.errorString();
        return;
    }
    // The daemon prints its address once it listens.
    while (!daemon_.canReadLine())
        if (!daemon_.waitForReadyRead(10000)) {
            // Reached when ten seconds bring no new output or the daemon has ended.
            error_ = QStringLiteral("The bus daemon did not start: %1").arg(QString::fromLocal8Bit(daemon_.readAllStandardError()));
            daemon_.kill();
            daemon_.waitForFinished();
            return;
        }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    // Qt keeps named connections in a list of its own until they are disconnected by name; the
    // name is empty if Connection() was never called.
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
}

void PrivateBus::Kill() {
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.kill();
    // -1 waits without a time limit.
    daemon_.waitForFinished(-1);
}

QDBusConnection PrivateBus::Connection() {
    // The name is made once, so later calls get the same connection back from connectToBus.
    if (connectionName_.isEmpty())
        connectionName_ = QStringLiteral("privatebus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QDBusConnection::connectToBus(address_, connectionName_);
}

}  // namespace bus
