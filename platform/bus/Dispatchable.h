#pragma once

#include "outside/bosimple/Dispatch.h"
#include "outside/bosimple/Variant.h"

#include <QString>

#include <vector>

namespace bus {

using Variant = outside::bosimple::Variant;
using Reference = outside::bosimple::Reference;
using Referable = outside::bosimple::Referable;
using CallKind = outside::bosimple::CallKind;
// Arguments of a call. The callee may write into them: a written argument is an out-parameter, and every
// transport hands the written value back into the caller's vector.
using Arguments = std::vector<Variant>;

// An object that answers late-bound calls by member number: the server root, the entities of its object
// model, and the proxies of objects living in another process.
class Dispatchable : public Referable {
public:
    // Calls the member; raises Error (or a subclass) with the callee's message when the call fails.
    virtual Variant Invoke(int dispid, CallKind kind, Arguments& args) = 0;
    // Whether the object has the interface of that identifier ("{...}" form, compared without regard to case).
    virtual bool Supports(const QString& interfaceId) { (void)interfaceId; return false; }
    // The member number of a name; -1 when the object has no member of that name.
    virtual int DispidOfName(const QString& name) { (void)name; return -1; }
};

}  // namespace bus
