#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace bus {

// A D-Bus daemon of its own, for tests and tools that must not touch the user's session bus: it listens on
// a socket in a temporary folder and activates the services whose activation files lie in the given
// folders. The daemon stops with the object; services it started lose their bus then and end.
class PrivateBus {
public:
    explicit PrivateBus(const QStringList& serviceDirs = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool IsRunning() const { return !address_.isEmpty(); }
    QString ErrorText() const { return error_; }
    const QString& Address() const { return address_; }
    // A connection to this bus, opened on first use (under a name unique to this object).
    QDBusConnection Connection();
    // Ends the daemon as a crash or an OOM kill ends it (SIGKILL): every connection is cut without a word, and the
    // services it started are left running without a bus. Returns once the daemon has ended.
    void Kill();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString error_;
    QString connectionName_;
};

}  // namespace bus
