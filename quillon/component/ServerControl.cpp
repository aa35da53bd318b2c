/*
 * Looks up the server by its bus name and remembers the connection on which it was found, so that
 * later checks can skip the bus. The memory is a single process-wide string without a lock: a find
 * on another connection replaces it, and a failed find leaves it alone. Shutdown goes through the
 * shared bus helpers.
 */
#include "quillon/component/ServerControl.h"

#include "quillon/component/ServerConnect.h"

#include "platform/bus/DBus.h"

#include <QHostInfo>

namespace quillon {

namespace {

// The member by which the server ends itself.
constexpr int kServerQuitMember = 900;

// The bus on which the server was found (its connection name); empty while none was.
QString& foundOn() {
    static QString name;
    return name;
}

}  // namespace

bool FindServerApplication(const QString& machineName, const QDBusConnection& connection) {
    const QString machine = machineName.trimmed();
    if (!machine.isEmpty() && machine.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
        machine.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) != 0)
        return false;
    if (!connection.isConnected() || !bus::ServiceAvailable(QLatin1String(kNorvexServerName), connection))
        return false;
    foundOn() = connection.name();
    return true;
}

bool EnsureServerApplication(const QDBusConnection& connection) {
    if (!foundOn().isEmpty() && foundOn() == connection.name())
        return true;
    return FindServerApplication(QString(), connection);
}

bool ShutdownServerApplication(const QDBusConnection& connection) {
    // The result isn't used: a server that can't be found doesn't stop the request, and
    // ShutdownService gives the answer.
    EnsureServerApplication(connection);
    if (!connection.isConnected())
        return false;
    const QString service = QLatin1String(kNorvexServerName);
    return bus::ShutdownService(service, bus::PathOfService(service), kServerQuitMember, connection);
}

void ResetServerApplication() {
    foundOn().clear();
}

}  // namespace quillon
