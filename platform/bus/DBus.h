#pragma once

#include "platform/bus/Host.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QString>

class QDBusServiceWatcher;

namespace bus {

// The interface through which every object of a host is reached on D-Bus.
inline constexpr char kBusInterface[] = "com.zorvan.Norvex.Bus";
// Error name of a failed call; the message is the callee's text.
inline constexpr char kCallFailedError[] = "com.zorvan.Norvex.Bus.Error.Failed";

// A member of the root object offered as a plain D-Bus method, so that tools such as gdbus can call it
// without the variant protocol. Arguments and result are one-letter D-Bus types: "b", "i", "d", "s".
struct ExportedMember {
    QString name;
    int dispid = 0;
    CallKind kind = CallKind::Method;
    QString inSignature;
    QString outSignature;
};

// Serves a host on a D-Bus connection at one object path.
//
// Methods of com.zorvan.Norvex.Bus:
//   Open() -> t session                     a new session owned by the caller
//   Close(t session)
//   Invoke(t session, t handle, i dispid, y kind, av args) -> (v result, ai written, av values)
//   Release(t session, t handle)
//   DispidOfName(t session, t handle, s name) -> i
//   Supports(t session, t handle, s iid) -> b
// kind is 0 get, 1 put, 2 method; handle 0 is the session's root. Values: empty is an empty list of
// variants ("av" []), Booleans "b", integers "i", doubles "d", texts "s", bytes "ay", objects of the host the object
// path "<path>/object/<handle>", a request or response of the caller "(ys)" (1 request, 2 response, XML).
// `written` lists the positions of the arguments the callee wrote, `values` their new values.
// A session belongs to the connection that opened it and ends when that connection leaves the bus.
//
// The exported members appear under their own interface and run on a session of the caller made for them.
class DBusService : public QDBusVirtualObject {
public:
    DBusService(Host& host, QDBusConnection connection, QString path, QString rootInterface = {},
                QList<ExportedMember> exported = {});
    ~DBusService() override;

    // Registers the object path; false when it is taken.
    bool Register();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool answerBus(const QDBusMessage& message);
    bool answerExported(const QDBusMessage& message, const ExportedMember& member);
    std::uint64_t ownedSession(const QDBusMessage& message, std::uint64_t session) const;
    void dropSessionsOf(const QString& peer);
    void sendReply(const QDBusMessage& message, const QDBusMessage& reply);

    Host& host_;
    QDBusConnection connection_;
    QString path_;
    QString rootInterface_;
    QList<ExportedMember> exported_;
    QHash<std::uint64_t, QString> owners_;
    QHash<QString, std::uint64_t> exportedSessions_;
    QDBusServiceWatcher* watcher_;
};

// Connects to a service on a D-Bus connection (the session bus by default) and returns the proxy of a new
// session's root. The bus starts the service when it is not running and has an activation file for it.
// Raises TransportError when the service cannot be reached.
Reference ConnectDBus(const QString& service, const QString& path,
                      const QDBusConnection& connection = QDBusConnection::sessionBus(), int timeoutMs = 30000);

// Server application control. Whether a service has an owner on the bus now (a running server).
bool ServiceRunning(const QString& service, const QDBusConnection& connection = QDBusConnection::sessionBus());
// Whether the bus can start the service: it runs, or an activation file names it.
bool ServiceAvailable(const QString& service, const QDBusConnection& connection = QDBusConnection::sessionBus());
// Asks the service's root object to end (a call of member quitDispid on a session of its own) and waits
// until the service has left the bus, so that the next connection starts a fresh server. True when it is
// gone within the timeout (also when it was not running).
bool ShutdownService(const QString& service, const QString& path, int quitDispid,
                     const QDBusConnection& connection = QDBusConnection::sessionBus(), int timeoutMs = 30000);

// The object path a service name conventionally uses: "com.zorvan.Norvex.Server" -> "/com/zorvan/Norvex/Server".
QString PathOfService(const QString& service);

}  // namespace bus
