/*
 * Decides whether a bus caller may be served by comparing the user id the bus reports for it with
 * this process's own, and keeps the verdict so that later calls need no round trip.
 */
#include "platform/bus/SameUser.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <unistd.h>

namespace bus {

bool SameUserCallers::Serves(const QString& caller) {
    const auto known = known_.constFind(caller);
    if (known != known_.constEnd()) return known->same;
    QDBusConnectionInterface* bus = connection_.interface();
    const QDBusReply<uint> uid = bus ? bus->serviceUid(caller) : QDBusReply<uint>();
    Known found;
    found.same = uid.isValid() && uid.value() == uint(::getuid());
    // Only an accepted caller's process is looked up, so ProcessOf gives -1 for a refused caller
    // too.
    if (found.same) {
        const QDBusReply<uint> pid = bus->servicePid(caller);
        if (pid.isValid()) found.process = qint64(pid.value());
    }
    known_.insert(caller, found);
    return found.same;
}

QDBusMessage SameUserCallers::Refusal(const QDBusMessage& call) {
    return call.createErrorReply(QString::fromLatin1(kAccessDeniedError),
                                 QStringLiteral("Only callers of the same user are served"));
}

}  // namespace bus
