/*
 * Runs calls from outside on objects kept per session. A session maps handle numbers to objects:
 * resolve turns an incoming handle into its object, and toWire gives an outgoing object a handle.
 * Handles are counted, and an object stays referenced by the session until Release has been called
 * as often as the handle was handed out. Failures inside a call become replies or default answers
 * instead of leaving as exceptions.
 */
#include "platform/bus/Host.h"

#include "platform/bus/Error.h"
#include "platform/bus/Invoke.h"
#include "platform/bus/Marshal.h"

#include <QRandomGenerator>

#include <exception>

namespace bus {

Host::Host(RootFactory makeRoot) : makeRoot_(std::move(makeRoot)) {}

std::uint64_t Host::OpenSession() {
    // Session numbers travel in HTTP requests: drawn at random so that one client cannot guess another's.
    std::uint64_t id = 0;
    // Zero is never given out, and a number already in use is drawn again.
    while (id == 0 || sessions_.count(id) != 0)
        id = QRandomGenerator::system()->generate64();
    sessions_[id];
    return id;
}

void Host::CloseSession(std::uint64_t session) {
    sessions_.erase(session);
}

std::size_t Host::HandleCount(std::uint64_t session) const {
    const auto found = sessions_.find(session);
    return found == sessions_.end() ? 0 : found->second.handles.size();
}

Host::Session& Host::session(std::uint64_t id) {
    const auto found = sessions_.find(id);
    if (found == sessions_.end())
        throw SessionLost(QStringLiteral("Unknown session %1").arg(id));
    return found->second;
}

Reference Host::resolve(Session& session, std::uint64_t handle) {
    if (handle == kRootHandle) {
        // The root is made on its first use, so opening a session creates no object.
        if (!session.root)
            session.root = makeRoot_();
        return session.root;
    }
    const auto found = session.handles.find(handle);
    if (found == session.handles.end())
        throw Error(QStringLiteral("The object %1 is no longer there").arg(handle));
    return found->second.object;
}

Variant Host::fromWire(Session& session, const WireValue& value) {
    if (const auto* handle = std::get_if<ObjectHandle>(&value))
        return Variant(resolve(session, handle->id));
    if (const auto* byValue = std::get_if<ByValue>(&value))
        return Variant(ReadByValue(*byValue));
    return PlainFromWire(value);
}

WireValue Host::toWire(Session& session, const Variant& value) {
    if (value.type() != Variant::Type::Object)
        return PlainToWire(value);
    const Reference object = value.toObject();
    if (!object)
        return std::monostate{};
    // The root goes out under its fixed handle and is not counted, so releasing it is never
    // needed.
    if (object == session.root)
        return ObjectHandle{kRootHandle};
    auto known = session.byObject.find(object.get());
    if (known != session.byObject.end()) {
        // An object sent twice keeps one handle with count 2 and needs two releases.
        ++session.handles[known->second].count;
        return ObjectHandle{known->second};
    }
    const std::uint64_t handle = session.nextHandle++;
    session.handles[handle] = Entry{object, 1};
    // The raw pointer is a sound key because the entry in `handles` keeps the object alive for as
    // long as the key exists.
    session.byObject[object.get()] = handle;
    return ObjectHandle{handle};
}

WireReply Host::Invoke(std::uint64_t sessionId, const WireCall& call) {
    WireReply reply;
    try {
        Session& current = session(sessionId);
        const Reference target = resolve(current, call.handle);
        Arguments args;
        args.reserve(call.args.size());
        for (const WireValue& value : call.args)
            args.push_back(fromWire(current, value));
        // The copy shows afterwards which arguments the callee wrote. If (5, "a") becomes (7,
        // "a"), the reply carries 7 and Unchanged.
        const Arguments before = args;
        const Variant result = invoke(target, call.dispid, call.kind, args);
        reply.result = toWire(current, result);
        reply.args.reserve(args.size());
        for (std::size_t i = 0; i < args.size(); ++i)
            reply.args.push_back(args[i] == before[i] ? WireValue(Unchanged{}) : toWire(current, args[i]));
    } catch (const outside::bosimple::Error& error) {
        // SessionLost ends here too, as a failed reply with its text. The reply is replaced whole,
        // so no argument written before the failure is reported.
        reply = WireReply{false, error.message(), {}, {}};
    } catch (const std::exception& error) {
        reply = WireReply{false, QString::fromUtf8(error.what()), {}, {}};
    }
    return reply;
}

void Host::Release(std::uint64_t sessionId, std::uint64_t handle) {
    const auto found = sessions_.find(sessionId);
    if (found == sessions_.end())
        return;
    Session& current = found->second;
    const auto entry = current.handles.find(handle);
    if (entry == current.handles.end())
        return;
    if (--entry->second.count == 0) {
        // The pointer key goes first, since it is read from the entry that the next line destroys.
        current.byObject.erase(entry->second.object.get());
        current.handles.erase(entry);
    }
}

int Host::DispidOfName(std::uint64_t sessionId, std::uint64_t handle, const QString& name) {
    // An unknown session or a released handle gives -1, the same answer as an unknown name.
    try {
        return dispidOfName(resolve(session(sessionId), handle), name);
    } catch (const std::exception&) {
        return -1;
    }
}

bool Host::Supports(std::uint64_t sessionId, std::uint64_t handle, const QString& interfaceId) {
    try {
        return supports(resolve(session(sessionId), handle), interfaceId);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace bus
