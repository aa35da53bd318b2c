#pragma once

// Tells when a connection to a bus is lost: the bus daemon ended, crashed or was killed (a session that ends takes
// its bus with it). libdbus turns the end of the connection's socket into the local signal
// org.freedesktop.DBus.Local.Disconnected, which reaches this watch in the event loop of its thread; a connection
// lost before the watch was made is told from the event loop at once. A connection, once lost, never comes back:
// Qt keeps it closed for the rest of the process.
//
//   bus::BusLossWatch watch(connection, [] { ... end, or go on without the bus ... });

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace bus {

class BusLossWatch : public QObject {
    Q_OBJECT

public:
    BusLossWatch(const QDBusConnection& connection, std::function<void()> lost);
    ~BusLossWatch() override;

    // Whether the loss was seen (told once).
    bool Lost() const { return told_; }

private slots:
    void Disconnected();

private:
    QDBusConnection connection_;
    std::function<void()> lost_;
    bool watching_ = false;
    bool told_ = false;
};

}  // namespace bus
