#pragma once

#include "platform/bus/Dispatchable.h"

#include <QString>

#include <initializer_list>

namespace bus {

// The one entry for late-bound calls, whatever the target is: a Dispatchable (server objects, remote proxies)
// or a business object of the BOSimple library (request, response, object, collections, attribute).
//
// Failures raise bus::Error carrying the callee's message; an unusable connection raises TransportError.
Variant invoke(const Reference& target, int dispid, CallKind kind, Arguments& args);
// The same for calls without out-parameters.
Variant invoke(const Reference& target, int dispid, CallKind kind, std::initializer_list<Variant> args = {});
// By member name, looked up with dispidOfName; an unknown name raises Error.
Variant invoke(const Reference& target, const QString& name, CallKind kind, Arguments& args);
Variant invoke(const Reference& target, const QString& name, CallKind kind, std::initializer_list<Variant> args = {});

// Shorthands for the three kinds.
inline Variant get(const Reference& target, int dispid, std::initializer_list<Variant> args = {}) {
    return invoke(target, dispid, CallKind::Get, args);
}
inline void put(const Reference& target, int dispid, const Variant& value) {
    invoke(target, dispid, CallKind::Put, {value});
}
inline Variant call(const Reference& target, int dispid, std::initializer_list<Variant> args = {}) {
    return invoke(target, dispid, CallKind::Method, args);
}

// Member number of a name on the target; -1 when it has none. Business objects answer the names of their
// members ("Count", "Item", "Add", "Name", "Value", ...).
int dispidOfName(const Reference& target, const QString& name);
// Whether the target has the interface; business objects answer their own identifiers.
bool supports(const Reference& target, const QString& interfaceId);

}  // namespace bus
