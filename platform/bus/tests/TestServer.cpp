/*
 * Provides the object and the server that the transport tests talk to. Counter picks a member by
 * its number and reports failures by throwing Error. ServerThread builds the host and its services
 * inside run(), so they live on that thread and are served by its event loop, while the
 * constructor holds the caller until the ports are known.
 */
#include "platform/bus/tests/TestServer.h"

#include "outside/bosimple/RequestResponse.h"

#include <QDBusConnection>


namespace bus::testing {

Variant Counter::Invoke(int dispid, CallKind kind, Arguments& args) {
    namespace bo = outside::bosimple;
    if (dispid == 1 && kind == CallKind::Get) return value_;
    if (dispid == 1 && kind == CallKind::Put) { value_ = args.at(0).toInt(); return {}; }
    if (dispid == 2) { value_ += args.at(0).toInt(); return value_; }
    if (dispid == 3) return args.at(0);
    // Swapped in place: the caller reads the results from the list it passed, and the return value
    // stays empty.
    if (dispid == 4) { std::swap(args.at(0), args.at(1)); return {}; }
    if (dispid == 5) {
        // Made on first use and then kept, so later reads return the same child with its state.
        if (!child_)
            child_ = std::make_shared<Counter>();
        return Variant(child_);
    }
    if (dispid == 6) throw Error(args.at(0).toString());
    if (dispid == 7) {
        auto response = std::dynamic_pointer_cast<bo::Response>(args.at(0).toObject());
        if (!response)
            throw Error(QStringLiteral("Not a response"));
        return response->Count();
    }
    if (dispid == 8) {
        auto response = std::make_shared<bo::Response>();
        response->Add(QStringLiteral("Method"), QString(), args.at(0).toString());
        return Variant(response);
    }
    throw Error(QStringLiteral("Unknown member %1").arg(dispid));
}

bool Counter::Supports(const QString& interfaceId) {
    return interfaceId.compare(QLatin1String("{00000000-0000-0000-0000-00000000C0DE}"), Qt::CaseInsensitive) == 0;
}

int Counter::DispidOfName(const QString& name) {
    if (name.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0) return 1;
    if (name.compare(QLatin1String("Add"), Qt::CaseInsensitive) == 0) return 2;
    return -1;
}

ServerThread::ServerThread(QString busAddress) : busAddress_(std::move(busAddress)) {
    auto ready = ready_.get_future();
    start();
    ready.wait();
}

ServerThread::~ServerThread() {
    quit();
    wait();
}

void ServerThread::run() {
    Host host([] { return Reference(std::make_shared<Counter>()); });
    TcpService tcp(host);
    HttpService http(host);
    tcp.Listen();
    http.Listen();
    tcpPort_ = tcp.Port();
    httpPort_ = http.Port();
    // Created on this thread, so calls queued to it by renew() run here, beside the D-Bus
    // connection they replace.
    QObject context;
    context_ = &context;
    std::unique_ptr<DBusPresence> dbus;
    if (!busAddress_.isEmpty()) {
        dbus = std::make_unique<DBusPresence>(host, busAddress_, QLatin1String(kTestService));
        QString error;
        dbus->Start(error);
        presence_ = dbus.get();
    }
    ready_.set_value();
    exec();
    presence_ = nullptr;
}

// Blocks until the server's loop has run the lambda, which keeps the captured local alive. Called
// from the server's own thread it would deadlock. Without a D-Bus service the answer is false.
bool ServerThread::renew() {
    bool renewed = false;
    QMetaObject::invokeMethod(context_, [&] { renewed = presence_ && presence_->Renew(); },
                              Qt::BlockingQueuedConnection);
    return renewed;
}

}  // namespace bus::testing
