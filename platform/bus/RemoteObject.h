#pragma once

#include "platform/bus/Wire.h"

#include <QString>

#include <memory>

namespace bus {

// The calling side of one connection to a host: carries calls on the objects of one session. A channel
// raises TransportError when the peer cannot be reached or answers garbage. Not locked: one thread uses a
// connection at a time.
class Channel {
public:
    virtual ~Channel() = default;
    virtual WireReply Invoke(const WireCall& call) = 0;
    // Tells the host that a proxy of the handle is gone. Never raises: a lost release only keeps an object
    // alive until the session ends.
    virtual void Release(std::uint64_t handle) noexcept = 0;
    virtual int DispidOfName(std::uint64_t handle, const QString& name) = 0;
    virtual bool Supports(std::uint64_t handle, const QString& interfaceId) = 0;
};

// A proxy of an object living on the other side of a channel. Objects it receives become proxies on the
// same channel; requests and responses of the calling side are sent by value (the callee works on a copy:
// what it writes into them does not come back, except through out-parameters).
class RemoteObject : public Dispatchable {
public:
    RemoteObject(std::shared_ptr<Channel> channel, std::uint64_t handle);
    ~RemoteObject() override;
    RemoteObject(const RemoteObject&) = delete;
    RemoteObject& operator=(const RemoteObject&) = delete;

    Variant Invoke(int dispid, CallKind kind, Arguments& args) override;
    bool Supports(const QString& interfaceId) override;
    int DispidOfName(const QString& name) override;

    std::uint64_t handle() const { return handle_; }
    const std::shared_ptr<Channel>& channel() const { return channel_; }

private:
    WireValue toWire(const Variant& value) const;
    Variant fromWire(const WireValue& value) const;

    std::shared_ptr<Channel> channel_;
    std::uint64_t handle_;
};

// The proxy of a session's root object.
Reference RootOf(std::shared_ptr<Channel> channel);

}  // namespace bus
