#pragma once

#include "platform/bus/Wire.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace bus {

// The answering side of every out-of-process transport. A session is one client's connection: it has a
// root object of its own, made by the factory when first used, and a table of the objects handed to that
// client. An object handed out twice gets the same handle, so identity survives the trip; the handle lives
// until the client has released it as often as it received it, or until the session closes.
//
// Not locked: a host is used by the thread that runs its transports.
class Host {
public:
    using RootFactory = std::function<Reference()>;

    explicit Host(RootFactory makeRoot);

    std::uint64_t OpenSession();
    void CloseSession(std::uint64_t session);
    bool HasSession(std::uint64_t session) const { return sessions_.count(session) != 0; }
    std::size_t SessionCount() const { return sessions_.size(); }
    // Number of handles the session holds (the root not counted).
    std::size_t HandleCount(std::uint64_t session) const;

    // Never raises: a failure of the callee or an unknown handle comes back as a reply with ok false.
    WireReply Invoke(std::uint64_t session, const WireCall& call);
    void Release(std::uint64_t session, std::uint64_t handle);
    // -1 when unknown (also for an unknown handle).
    int DispidOfName(std::uint64_t session, std::uint64_t handle, const QString& name);
    bool Supports(std::uint64_t session, std::uint64_t handle, const QString& interfaceId);

private:
    struct Entry {
        Reference object;
        std::uint64_t count = 0;
    };
    struct Session {
        Reference root;
        std::unordered_map<std::uint64_t, Entry> handles;
        std::unordered_map<const Referable*, std::uint64_t> byObject;
        std::uint64_t nextHandle = 1;
    };

    Session& session(std::uint64_t id);
    Reference resolve(Session& session, std::uint64_t handle);
    Variant fromWire(Session& session, const WireValue& value);
    WireValue toWire(Session& session, const Variant& value);

    RootFactory makeRoot_;
    std::map<std::uint64_t, Session> sessions_;
};

}  // namespace bus
