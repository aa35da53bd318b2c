/*
 * Serves a tree of objects on one D-Bus connection. A method call enters at handleMessage, which
 * only queues it; Answer then runs from the event loop, checks caller, size, object, method and
 * signature in that order, and sends the handler's result or an error, or sets the call aside.
 * Objects sit in one map by path, each made for a caller with the set of callers holding it;
 * departures seen by the service watcher empty these sets, and a lost bus drops the held objects
 * at once. Handlers and callbacks may destroy the service, so Answer and BusGone hold a weak
 * pointer to alive_ on the stack.
 */
#include "platform/bus/ObjectService.h"

#include "platform/bus/BusLoss.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace bus {

namespace {

// The end of the complete type that starts at `i` of a D-Bus signature.
qsizetype completeTypeEnd(const QString& signature, qsizetype i) {
    if (i >= signature.size()) return i;
    const QChar c = signature[i];
    // An array is one type together with its element. In "a{sv}i" the 'a' at 0 passes on to the
    // brace at 1, the loop steps over s and v to the closing brace at 4, and the end is 5: the
    // type is "a{sv}".
    if (c == u'a') return completeTypeEnd(signature, i + 1);
    if (c == u'(' || c == u'{') {
        const QChar close = c == u'(' ? u')' : u'}';
        ++i;
        while (i < signature.size() && signature[i] != close) i = completeTypeEnd(signature, i);
        // A structure that is never closed stops the loop at the end of the text, and the limit
        // keeps the result inside it: "(s" gives min(3, 2) = 2.
        return std::min(i + 1, signature.size());
    }
    return i + 1;
}

// The complete types of a D-Bus signature, in order ("sa(isv)" gives "s", "a(isv)").
QStringList completeTypes(const QString& signature) {
    QStringList types;
    for (qsizetype i = 0; i < signature.size();) {
        const qsizetype end = completeTypeEnd(signature, i);
        types << signature.mid(i, end - i);
        i = end;
    }
    return types;
}

// The double quote is escaped too, which the attribute values in introspect need.
QString xmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

// Members are initialised in the order the class declares them: connection_ comes before callers_,
// which is built from it, and the parameter itself has been moved from by then.
ObjectService::ObjectService(QDBusConnection connection, QString rootPath, QString failureError)
    : connection_(std::move(connection)),
      root_(std::move(rootPath)),
      failureError_(std::move(failureError)),
      callers_(connection_),
      watcher_(new QDBusServiceWatcher(this)),
      alive_(std::make_shared<bool>(true)) {
    watcher_->setConnection(connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
                     [this](const QString& name) { OwnerGone(name); });
    // The bus tells no caller's departure once it is gone itself.
    loss_ = std::make_unique<BusLossWatch>(connection_, [this] { BusGone(); });
}

ObjectService::~ObjectService() { Unregister(); }

bool ObjectService::BusLost() const { return loss_->Lost(); }

void ObjectService::BusGone() {
    // Nobody is left to answer, and nobody can come back for an object within the grace.
    waiting_.clear();
    // The paths are copied first because OnOwnerGone and RemoveObject may change objects_, which
    // would invalidate an iterator walking it.
    QStringList held;
    for (const auto& [path, object] : objects_)
        if (object.owned) held << path;
    // This copy outlives the service. If a callback destroys the service, no member may be touched
    // afterwards, so the test goes through the local pointer alone.
    std::weak_ptr<bool> alive = alive_;
    for (const QString& path : held) {
        if (alive.expired()) return;
        if (OnOwnerGone) OnOwnerGone(path);
        if (alive.expired()) return;
        RemoveObject(path);
    }
    if (!alive.expired() && OnBusLost) OnBusLost();
}

bool ObjectService::Register() {
    KeepReading(connection_);
    registered_ = connection_.registerVirtualObject(root_, this, QDBusConnection::SubPath);
    return registered_;
}

void ObjectService::Unregister() {
    if (registered_) connection_.unregisterObject(root_, QDBusConnection::UnregisterTree);
    registered_ = false;
}

void ObjectService::AddObject(const QString& path, const QString& owner, QList<InterfaceSpec> interfaces) {
    Object& object = objects_[path];
    // An object already at this path is replaced, its holders included. With an empty owner
    // `owned` stays false, Hold records nobody, and OwnerGone finds no holder to remove.
    object = Object{!owner.isEmpty(), {}, std::move(interfaces)};
    if (object.owned) Hold(object, owner);
}

void ObjectService::Hold(Object& object, const QString& caller) {
    if (!object.owned || object.holders.contains(caller)) return;
    object.holders.insert(caller);
    watcher_->addWatchedService(caller);
    // A caller that left before it was watched is gone already.
    QDBusConnectionInterface* bus = connection_.interface();
    // Asked only after the watch is set, so a departure between the two steps is not missed.
    // OwnerGone erases nothing itself, it only starts the grace timer, so the reference held here
    // and the iterator in Answer stay valid.
    if (bus && !bus->isServiceRegistered(caller).value()) OwnerGone(caller);
}

void ObjectService::RemoveObject(const QString& path) { objects_.erase(path); }

void ObjectService::OwnerGone(const QString& owner) {
    callers_.Forget(owner);
    watcher_->removeWatchedService(owner);
    for (auto& [path, object] : objects_) {
        // The timer starts only when this caller was a holder and the last one. With holders A and
        // B, A's departure just shrinks the set; B's departure starts the grace.
        if (!object.holders.remove(owner) || !object.holders.isEmpty()) continue;
        // Another caller may still take it up: a one-shot tool makes the object and the next one uses it.
        // The timer belongs to the service: it never fires after the service has gone.
        QTimer::singleShot(grace_, this, [this, held = path] { DropIfUnheld(held); });
    }
}

void ObjectService::ServeWaiting() {
    // The list is emptied before the calls are queued, so a call that raises DeferCall again is
    // appended to a fresh list and is not served twice.
    const QList<QDBusMessage> waiting = std::exchange(waiting_, {});
    for (const QDBusMessage& message : waiting)
        QMetaObject::invokeMethod(this, [this, message] { Answer(message); }, Qt::QueuedConnection);
}

void ObjectService::DropIfUnheld(const QString& path) {
    const auto it = objects_.find(path);
    // The path is looked up anew because during the grace the object may have been removed or
    // taken up by another caller.
    if (it == objects_.end() || !it->second.holders.isEmpty()) return;
    if (OnOwnerGone) OnOwnerGone(path);
    // Removal goes by path and not through `it`, since the callback may have removed the object
    // already; erasing an absent key does nothing.
    RemoveObject(path);
}

QString ObjectService::introspect(const QString& path) const {
    QString xml;
    const auto it = objects_.find(path);
    if (it != objects_.end()) {
        for (const InterfaceSpec& interface : it->second.interfaces) {
            xml += QStringLiteral("  <interface name=\"%1\">\n").arg(xmlEscaped(interface.name));
            for (const MethodSpec& method : interface.methods) {
                xml += QStringLiteral("    <method name=\"%1\">\n").arg(xmlEscaped(method.name));
                const auto arguments = [&](const QString& signature, const QStringList& names, const char* direction) {
                    // Each complete type gives one argument, and a missing name is filled in by
                    // position: "sa(isv)" with the single name "id" gives "id" of type s and
                    // "arg1" of type a(isv).
                    const QStringList types = completeTypes(signature);
                    for (qsizetype i = 0; i < types.size(); ++i)
                        xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n")
                                   .arg(xmlEscaped(names.value(i, QStringLiteral("arg%1").arg(i))), xmlEscaped(types[i]),
                                        QLatin1String(direction));
                };
                arguments(method.inSignature, method.inNames, "in");
                arguments(method.outSignature, method.outNames, "out");
                xml += QStringLiteral("    </method>\n");
            }
            xml += QStringLiteral("  </interface>\n");
        }
    }
    // The nodes one step below the path.
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    // A set, because several objects can share a first step: below "/a", both "/a/b" and "/a/b/c"
    // give the node "b".
    QSet<QString> children;
    for (const auto& [other, object] : objects_)
        if (other.startsWith(prefix)) children.insert(other.mid(prefix.size()).section(u'/', 0, 0));
    for (const QString& child : children) xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(xmlEscaped(child));
    return xml;
}

bool ObjectService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    Q_UNUSED(connection);
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    // Taken now, answered from the event loop: a method may open a modal window that serves further calls.
    message.setDelayedReply(true);
    // Posted to the service itself: dropped with it when it goes first.
    QMetaObject::invokeMethod(this, [this, message] { Answer(message); }, Qt::QueuedConnection);
    // True tells QtDBus that the message is taken, so it sends no error reply of its own.
    return true;
}

void ObjectService::Answer(const QDBusMessage& message) {
    const QString path = message.path();
    const QString caller = message.service();
    const auto send = [&](const QDBusMessage& reply) { connection_.send(reply); };
    if (!callers_.Serves(caller)) {
        send(SameUserCallers::Refusal(message));
        return;
    }
    if (CallTooLarge(message)) {
        send(TooLarge(message));
        return;
    }
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") &&
        message.member() == QLatin1String("Introspect")) {
        send(message.createReply(QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                                                "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
                                 introspect(path) + QStringLiteral("</node>\n")));
        return;
    }
    const auto it = objects_.find(path);
    if (it == objects_.end()) {
        send(message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("No object at %1").arg(path)));
        return;
    }
    // Done before the method is looked up, so even a call that ends in UnknownMethod or
    // InvalidArgs makes its sender a holder.
    Hold(it->second, caller);
    const MethodSpec* method = nullptr;
    // D-Bus lets a call leave out the interface; then all interfaces are searched. The loops do
    // not stop at a match, so of two methods with the same name the last one listed is taken.
    for (const InterfaceSpec& interface : it->second.interfaces)
        if (message.interface().isEmpty() || message.interface() == interface.name)
            for (const MethodSpec& candidate : interface.methods)
                if (candidate.name == message.member()) method = &candidate;
    if (!method) {
        send(message.createErrorReply(QDBusError::UnknownMethod,
                                      QStringLiteral("No method %1.%2").arg(message.interface(), message.member())));
        return;
    }
    // The comparison is exact, with no conversion between number types: "u" is refused where "i"
    // is declared. Handlers can therefore read their arguments by position and type.
    if (message.signature() != method->inSignature) {
        send(message.createErrorReply(QString::fromLatin1(kInvalidArgsError),
                                      QStringLiteral("%1 takes \"%2\", not \"%3\"")
                                          .arg(method->name, method->inSignature, message.signature())));
        return;
    }
    // The handler may remove objects (the specs with them) and run nested event loops: work on a copy.
    const auto handler = method->handler;
    std::weak_ptr<bool> alive = alive_;
    QDBusMessage reply;
    // CallError derives from std::exception, so its handler must stand before the general one, or
    // its own error name would be replaced by failureError_.
    try {
        reply = message.createReply(handler(Call{message, path, caller, callers_.ProcessOf(caller)}));
    } catch (const DeferCall&) {
        // Answer later runs from the top for this message, so the object is looked up again and
        // may be gone by then.
        if (!alive.expired()) waiting_.append(message);
        return;
    } catch (const CallError& error) {
        reply = message.createErrorReply(error.name(), error.text());
    } catch (const std::exception& error) {
        reply = message.createErrorReply(failureError_, QString::fromUtf8(error.what()));
    }
    // `send` uses connection_, a member, so nothing is sent once the handler has destroyed the
    // service.
    if (!alive.expired()) send(reply);
}

}  // namespace bus
