#pragma once

#include "outside/bosimple/Error.h"

#include <QString>

namespace bus {

// A failure of a late-bound call: the callee raised (the message is the callee's own text), or the member is
// unknown. Derived from the business-object error so that a caller catching that one catches both.
class Error : public outside::bosimple::Error {
public:
    using outside::bosimple::Error::Error;
};

// The peer could not be reached or answered something that is not an answer: the connection is unusable.
class TransportError : public Error {
public:
    using Error::Error;
};

}  // namespace bus
