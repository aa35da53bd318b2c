#pragma once

#include "platform/bus/Wire.h"

namespace bus {

// Conversions between variants and wire values shared by both sides. Objects are the sides' own business:
// the host turns them into handles of its table, a proxy into handles of its peer or into values.

// Empty, Boolean, integer, double, text and bytes; an object raises Error.
WireValue PlainToWire(const Variant& value);
// The plain kinds; a handle, a by-value object or Unchanged raises Error.
Variant PlainFromWire(const WireValue& value);

// A request or response of the business-object library as its XML text; any other object raises Error with
// a message that names what cannot be sent.
ByValue WriteByValue(const Reference& object);
// A new request or response read from the text.
Reference ReadByValue(const ByValue& value);

}  // namespace bus
