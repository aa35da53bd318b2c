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

// The host no longer knows the session the call was made in (it was restarted, or its connection closed): the
// session's objects are gone, and only a session opened anew reaches the host again.
class SessionLost : public TransportError {
public:
    using TransportError::TransportError;
};

}  // namespace bus
