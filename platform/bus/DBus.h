#pragma once

#include "platform/bus/Host.h"
#include "platform/bus/Limits.h"
#include "platform/bus/SameUser.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace bus {

// The interface through which every object of a host is reached on D-Bus.
inline constexpr char kBusInterface[] = "com.zorvan.Norvex.Bus";
// Error name of a failed call; the message is the callee's text.
inline constexpr char kCallFailedError[] = "com.zorvan.Norvex.Bus.Error.Failed";
// Error name of a call made in a session the host does not know (SessionLost on the calling side).
inline constexpr char kUnknownSessionError[] = "com.zorvan.Norvex.Bus.Error.UnknownSession";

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
// A call whose arguments differ from the member's types or number gets org.freedesktop.DBus.Error.InvalidArgs,
// a member the interface does not have UnknownMethod; neither changes anything.
//
// The exported members appear under their own interface and run on a session of the caller made for them.
// Only callers of the same Unix user are served: a call of another user is answered with
// org.freedesktop.DBus.Error.AccessDenied before anything is done with it.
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
    bool signatureIs(const QDBusMessage& message, const QString& signature);
    bool withinLimit(const QDBusMessage& message);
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
    SameUserCallers callers_;
    QDBusServiceWatcher* watcher_;
};

// Keeps a host on a bus under a well-known name (at the name's conventional path) for as long as the bus is
// there. The connection is watched: twice a second whether it is still open, and the bus is asked for its
// id through it whenever the last question was answered or timed out. A connection that closed, or that has
// neither delivered an answer nor read anything else for thirty seconds of a running event loop, is made anew and
// the name taken again (queued until the bus has let the old connection go); the sessions of the old connection
// end with it. A connection reading a call of many megabytes is alive however long that takes: the answer waits
// behind the call. `onGone` runs when no connection can be made any more.
class DBusPresence {
public:
    // `address` empty: the session bus.
    DBusPresence(Host& host, QString address, QString service, QString rootInterface = {},
                 QList<ExportedMember> exported = {});
    ~DBusPresence();
    DBusPresence(const DBusPresence&) = delete;
    DBusPresence& operator=(const DBusPresence&) = delete;

    // Connects, serves the host and takes the name; false with the reason (no bus, the name taken).
    bool Start(QString& error);
    // Lets the connection go and makes a new one, as the watch does when the connection is lost.
    bool Renew();
    QDBusConnection Connection() const;
    // How often the connection was made anew.
    int Renewals() const { return renewals_; }

    std::function<void()> onGone;

    // The processor clock of the thread that reads the connection, once that thread has told it.
    struct ReadingClock;

private:
    bool attach(bool queueForName, QString& error);
    void detach();
    void watch();

    Host& host_;
    QString address_;
    QString service_;
    QString rootInterface_;
    QList<ExportedMember> exported_;
    QString connectionName_;
    int generation_ = 0;
    int renewals_ = 0;
    std::unique_ptr<DBusService> dbus_;
    QTimer timer_;
    bool pingPending_ = false;
    // Turns since the bus last answered, without those in which the connection was still reading.
    int unansweredTurns_ = 0;
    std::shared_ptr<ReadingClock> readingClock_;
    std::int64_t worked_ = -1;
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
