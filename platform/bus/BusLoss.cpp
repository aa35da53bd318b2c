/*
 * Routes both the bus's local signal and a queued call for a connection already closed into one
 * slot, which runs the callback at most once.
 */
#include "platform/bus/BusLoss.h"

#include <QMetaObject>

namespace bus {

namespace {

constexpr char kLocalPath[] = "/org/freedesktop/DBus/Local";
constexpr char kLocalInterface[] = "org.freedesktop.DBus.Local";
constexpr char kDisconnected[] = "Disconnected";

}  // namespace

BusLossWatch::BusLossWatch(const QDBusConnection& connection, std::function<void()> lost)
    : connection_(connection), lost_(std::move(lost)) {
    // The state is read again after hooking, so a drop in between is still told; queueing lets the
    // constructor return before the callback runs.
    if (connection_.isConnected())
        watching_ = connection_.connect(QString(), QLatin1String(kLocalPath), QLatin1String(kLocalInterface),
                                        QLatin1String(kDisconnected), this, SLOT(Disconnected()));
    // Lost already, or the signal cannot be watched (Qt refused the hook): nothing would ever tell it.
    if (!connection_.isConnected())
        QMetaObject::invokeMethod(this, &BusLossWatch::Disconnected, Qt::QueuedConnection);
}

BusLossWatch::~BusLossWatch() {
    if (watching_)
        connection_.disconnect(QString(), QLatin1String(kLocalPath), QLatin1String(kLocalInterface),
                               QLatin1String(kDisconnected), this, SLOT(Disconnected()));
}

void BusLossWatch::Disconnected() {
    if (told_)
        return;
    // Set before the callback, so a second notice arriving while it runs an event loop is ignored.
    told_ = true;
    if (lost_)
        lost_();
}

}  // namespace bus
