#pragma once

#include "platform/bus/Connect.h"
#include "platform/bus/DBus.h"
#include "platform/bus/Error.h"

#include <QThread>

#include <future>
#include <memory>

namespace bus::testing {

// A small object with one member of each shape the transports must carry.
//   1 get/put Value (integer)   2 method Add(n) -> new value      3 method Echo(v) -> v
//   4 method Swap(var a, var b)  5 get Child (the same object each time)
//   6 method Fail(text) raises   7 method CountObjects(response) -> its object count
//   8 method MakeResponse(name) -> a response holding one object of that name
class Counter : public Dispatchable {
public:
    Variant Invoke(int dispid, CallKind kind, Arguments& args) override;
    bool Supports(const QString& interfaceId) override;
    int DispidOfName(const QString& name) override;

private:
    int value_ = 0;
    std::shared_ptr<Counter> child_;
};

// Runs a host with its TCP and HTTP services (and, given a bus address, its D-Bus service under
// kTestService) on a thread of its own, as a server process would.
class ServerThread : public QThread {
public:
    explicit ServerThread(QString busAddress = {});
    ~ServerThread() override;

    quint16 tcpPort() const { return tcpPort_; }
    quint16 httpPort() const { return httpPort_; }
    // Makes the D-Bus connection anew, as the server does when its connection stops delivering.
    bool renew();

protected:
    void run() override;

private:
    QString busAddress_;
    quint16 tcpPort_ = 0;
    quint16 httpPort_ = 0;
    QObject* context_ = nullptr;
    DBusPresence* presence_ = nullptr;
    std::promise<void> ready_;
};

inline constexpr char kTestService[] = "com.zorvan.Norvex.BusTest";

}  // namespace bus::testing
