#pragma once
// Objects with typed D-Bus methods, served under one root path: the root object and objects made for callers (each
// owned by the caller that asked for it and dropped when that caller leaves the bus).
//
//   bus::ObjectService service(QDBusConnection::sessionBus(), "/com/zorvan/Materials", "com.zorvan.Materials.Error.Failed");
//   service.AddObject("/com/zorvan/Materials", {}, {{"com.zorvan.Materials.Server", {
//       {"CreateProvider", "", "o", {}, {"provider"}, [&](const bus::Call& call) { return QVariantList{...}; }}}}});
//   service.Register();
//
// Every call is answered from the event loop after the message has been taken (a method may run a nested event
// loop, a modal window, while further calls are answered). Only callers of the same Unix user are served
// (org.freedesktop.DBus.Error.AccessDenied otherwise).
//
// An object made for a caller is held by the callers that use it (the one it was made for, and every one that
// calls it since); when the last of them has left the bus, and none took it up within the grace time, the object
// goes. The grace lets one-shot tools (gdbus, busctl: one call per process) use an object another run made.
// Arguments whose signature is not the method's get org.freedesktop.DBus.Error.InvalidArgs; a handler raising
// CallError answers with its name and text, any other exception with the service's failure name and its text.
// A call carrying more than bus::kMaxCallSize (bytes and elements) is refused (LimitsExceeded) before its handler
// sees it, and the connection reads on however large a call was (Limits.h).
//
// A handler that must not run now (another call it may not run inside of is on the stack below) raises DeferCall:
// the call waits unanswered until ServeWaiting() and then runs again, the waiting calls in the order they came.
//
// A bus that is lost (its daemon ended or was killed) takes every caller with it: each object held by callers goes
// at once (OnOwnerGone told first), the waiting calls are dropped unanswered, and OnBusLost is told.

#include "platform/bus/Limits.h"
#include "platform/bus/SameUser.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

class QDBusServiceWatcher;

namespace bus {

class BusLossWatch;

// An error a method answers with: a D-Bus error name and its text.
class CallError : public std::runtime_error {
public:
    CallError(QString name, QString text)
        : std::runtime_error(text.toStdString()), name_(std::move(name)), text_(std::move(text)) {}
    const QString& name() const { return name_; }
    const QString& text() const { return text_; }

private:
    QString name_;
    QString text_;
};

// Raised by a method handler that cannot run now: the call waits for ObjectService::ServeWaiting().
class DeferCall {};

// Standard D-Bus error names.
inline constexpr char kInvalidArgsError[] = "org.freedesktop.DBus.Error.InvalidArgs";

// What a method handler sees of the call.
struct Call {
    const QDBusMessage& message;
    QString path;
    QString caller;  // the caller's unique bus name
    qint64 process = -1;  // the caller's Unix process id, as the bus tells it (-1: not told)
    QVariantList arguments() const { return message.arguments(); }
};

// A call's argument as the type it stands for: QtDBus hands over a container of a type it was not told of as a
// QDBusArgument still to be read.
template <class T> T ArgumentAs(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

struct MethodSpec {
    QString name;
    QString inSignature;   // "" for none; the arguments must have exactly this signature
    QString outSignature;  // the reply's signature (for introspection)
    QStringList inNames;   // argument names for introspection (as many as the signature has complete types)
    QStringList outNames;
    std::function<QVariantList(const Call&)> handler;
};

struct InterfaceSpec {
    QString name;
    QList<MethodSpec> methods;
};

class ObjectService : public QDBusVirtualObject {
public:
    ObjectService(QDBusConnection connection, QString rootPath, QString failureError);
    ~ObjectService() override;

    // Registers the root path with every path below it; false when it is taken.
    bool Register();
    void Unregister();

    // An object at `path` (the root or below it). With an owner (a unique bus name) the object is held by its
    // callers and goes (OnOwnerGone is told first) when they have all left the bus.
    void AddObject(const QString& path, const QString& owner, QList<InterfaceSpec> interfaces);
    void RemoveObject(const QString& path);
    bool HasObject(const QString& path) const { return objects_.count(path) > 0; }
    // Told the path of each object whose callers all left the bus, before the object is removed.
    std::function<void(const QString& path)> OnOwnerGone;
    // Told once when the connection's bus is lost, after the objects held by callers have gone.
    std::function<void()> OnBusLost;
    bool BusLost() const;
    // How long an object whose callers have left waits for a new one (milliseconds).
    void SetGraceTime(int milliseconds) { grace_ = milliseconds; }
    // Runs the calls whose handlers raised DeferCall again, from the event loop, in the order they came.
    void ServeWaiting();
    int WaitingCalls() const { return int(waiting_.size()); }

    const QDBusConnection& Connection() const { return connection_; }
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Object {
        bool owned = false;
        QSet<QString> holders;
        QList<InterfaceSpec> interfaces;
    };
    void Answer(const QDBusMessage& message);
    void Hold(Object& object, const QString& caller);
    void OwnerGone(const QString& owner);
    void DropIfUnheld(const QString& path);
    void BusGone();

    QDBusConnection connection_;
    QString root_;
    QString failureError_;
    bool registered_ = false;
    std::map<QString, Object> objects_;
    QList<QDBusMessage> waiting_;
    SameUserCallers callers_;
    int grace_ = 2000;
    QDBusServiceWatcher* watcher_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<BusLossWatch> loss_;
};

}  // namespace bus
