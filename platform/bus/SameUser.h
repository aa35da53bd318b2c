#pragma once
// Only callers of the same Unix user as this process are served on a bus: the bus tells each caller's user and
// process, asked once per caller (by its unique name) and kept until the caller leaves the bus (the owner's
// watcher tells).
//
//   bus::SameUserCallers callers(connection);
//   if (!callers.Serves(message.service())) { connection.send(bus::SameUserCallers::Refusal(message)); return; }
//   ... when the caller has left: callers.Forget(name);

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QString>

namespace bus {

inline constexpr char kAccessDeniedError[] = "org.freedesktop.DBus.Error.AccessDenied";

class SameUserCallers {
public:
    explicit SameUserCallers(QDBusConnection connection) : connection_(std::move(connection)) {}

    // True when the caller (a unique bus name) runs as this process's user; false also when the bus cannot
    // tell (a connection without a bus, a caller that has gone).
    bool Serves(const QString& caller);
    // The Unix process id of a caller Serves has accepted; -1 when the bus could not tell.
    qint64 ProcessOf(const QString& caller) const { return known_.value(caller).process; }
    void Forget(const QString& caller) { known_.remove(caller); }
    // The answer to a call of another user: org.freedesktop.DBus.Error.AccessDenied.
    static QDBusMessage Refusal(const QDBusMessage& call);

private:
    QDBusConnection connection_;
    struct Known {
        bool same = false;
        qint64 process = -1;
    };
    QHash<QString, Known> known_;
};

}  // namespace bus
