#pragma once
// Control of the standard-parts server application, so that the index exports can replace its database and
// let it start afresh. The server is the user's own process on the session bus (the bus starts it on demand);
// nothing here reaches another user's or another computer's server.

#include <QDBusConnection>
#include <QString>

namespace quillon {

// Whether the server can be had on the bus: it runs, or the bus can start it. A MachineName other than
// empty or this computer gives false.
bool FindServerApplication(const QString& machineName, const QDBusConnection& connection = QDBusConnection::sessionBus());
// True without asking again once the server was found on this bus.
bool EnsureServerApplication(const QDBusConnection& connection = QDBusConnection::sessionBus());
// Asks the server to end and waits until it has left the bus, so that the next connection starts a fresh
// one. True when it is gone (also when it was not running); false when it stayed or the bus can't be had.
bool ShutdownServerApplication(const QDBusConnection& connection = QDBusConnection::sessionBus());
// Forgets the found server (as unloading the component does).
void ResetServerApplication();

}  // namespace quillon
