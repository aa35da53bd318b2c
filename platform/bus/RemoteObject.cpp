/*
 * Lets an object on the far side of a channel be called like a local Dispatchable. Invoke packs
 * the arguments with toWire, sends them through the shared channel, and unpacks the result and
 * changed arguments with fromWire. Each proxy stands for one handle and, unless it is the root,
 * releases it when destroyed.
 */
#include "platform/bus/RemoteObject.h"

#include "platform/bus/Error.h"
#include "platform/bus/Marshal.h"

namespace bus {

RemoteObject::RemoteObject(std::shared_ptr<Channel> channel, std::uint64_t handle)
    : channel_(std::move(channel)), handle_(handle) {}

RemoteObject::~RemoteObject() {
    if (handle_ != kRootHandle)
        channel_->Release(handle_);
}

WireValue RemoteObject::toWire(const Variant& value) const {
    if (value.type() != Variant::Type::Object)
        return PlainToWire(value);
    const Reference object = value.toObject();
    if (!object)
        return std::monostate{};
    if (auto* remote = dynamic_cast<RemoteObject*>(object.get())) {
        // A handle has meaning only on its own channel; on another it could name a different
        // object.
        if (remote->channel_ != channel_)
            throw Error(QStringLiteral("An object of another connection cannot be handed over"));
        return ObjectHandle{remote->handle_};
    }
    return WriteByValue(object);
}

Variant RemoteObject::fromWire(const WireValue& value) const {
    if (const auto* handle = std::get_if<ObjectHandle>(&value))
        return Variant(Reference(std::make_shared<RemoteObject>(channel_, handle->id)));
    if (const auto* byValue = std::get_if<ByValue>(&value))
        return Variant(ReadByValue(*byValue));
    return PlainFromWire(value);
}

Variant RemoteObject::Invoke(int dispid, CallKind kind, Arguments& args) {
    WireCall call{handle_, dispid, kind, {}};
    call.args.reserve(args.size());
    for (const Variant& arg : args)
        call.args.push_back(toWire(arg));
    const WireReply reply = channel_->Invoke(call);
    if (!reply.ok)
        throw Error(reply.error);
    // Arguments come back by position, and those marked Unchanged or beyond a shorter reply keep
    // their value: for three arguments, a reply of Unchanged and 7 alters only args[1].
    for (std::size_t i = 0; i < reply.args.size() && i < args.size(); ++i)
        if (!std::holds_alternative<Unchanged>(reply.args[i]))
            args[i] = fromWire(reply.args[i]);
    return fromWire(reply.result);
}

bool RemoteObject::Supports(const QString& interfaceId) {
    return channel_->Supports(handle_, interfaceId);
}

int RemoteObject::DispidOfName(const QString& name) {
    return channel_->DispidOfName(handle_, name);
}

Reference RootOf(std::shared_ptr<Channel> channel) {
    return std::make_shared<RemoteObject>(std::move(channel), kRootHandle);
}

}  // namespace bus
