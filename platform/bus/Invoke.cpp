/*
 * Routes late-bound calls, name lookups and interface queries to whatever object a reference
 * holds. A Dispatchable answers for itself; anything else is treated as a business object, called
 * through the library's own Invoke and looked up in the name tables here. Calls by name are turned
 * into a number first and then take the same path as calls by number.
 */
#include "platform/bus/Invoke.h"

#include "platform/bus/Error.h"

#include "outside/bosimple/RequestResponse.h"

#include <utility>

namespace bus {

namespace bo = outside::bosimple;

namespace {

struct MemberName {
    const char* name;
    int dispid;
};

// Names of the business objects' members, as their type library gives them to late-bound callers.
constexpr MemberName kRequestNames[] = {{"Attributes", 1}, {"Name", 2}, {"Objects", 3}, {"Clear", 4}};
constexpr MemberName kResponseNames[] = {{"Count", 1}, {"Attributes", 2}, {"Object", 3}, {"XML", 4},
                                         {"Clear", 5}, {"Add", 6}, {"SetError", 7}, {"Objects", 201}};
constexpr MemberName kQueryNames[] = {{"Request", 1}, {"Response", 2}};
constexpr MemberName kObjectNames[] = {{"ObjectID", 1}, {"Name", 2}, {"ClassID", 3}, {"Objects", 4},
                                       {"Attributes", 5}, {"AttributeByName", 6}};
constexpr MemberName kObjectCollectionNames[] = {{"Count", 1}, {"Clear", 2}, {"Item", 3}, {"Add", 6}};
constexpr MemberName kAttributeCollectionNames[] = {{"Count", 1}, {"Clear", 2}, {"Item", 3},
                                                    {"AttributeByName", 4}, {"Exists", 5}, {"Remove", 6},
                                                    {"Add", 201}};
constexpr MemberName kAttributeNames[] = {{"Name", 1}, {"Value", 2}, {"Attributes", 3}, {"AsString", 4},
                                          {"AttributeByName", 6}};

// Compares without regard to case, as late-bound callers expect, so "count" finds "Count". -1 is
// free to mean "no such name" because the tables hold positive numbers only.
template <std::size_t N>
int lookUp(const MemberName (&table)[N], const QString& name) {
    for (const MemberName& member : table)
        if (name.compare(QLatin1String(member.name), Qt::CaseInsensitive) == 0)
            return member.dispid;
    return -1;
}

// Picks the table by the object's dynamic type; the first cast that succeeds decides, and a type
// not listed has no names. A new business class needs a table and a line here before it can be
// called by name.
int businessObjectDispid(Referable* object, const QString& name) {
    if (dynamic_cast<bo::Request*>(object)) return lookUp(kRequestNames, name);
    if (dynamic_cast<bo::Response*>(object)) return lookUp(kResponseNames, name);
    if (dynamic_cast<bo::Query*>(object)) return lookUp(kQueryNames, name);
    if (dynamic_cast<bo::Object*>(object)) return lookUp(kObjectNames, name);
    if (dynamic_cast<bo::ObjectCollection*>(object)) return lookUp(kObjectCollectionNames, name);
    if (dynamic_cast<bo::AttributeCollection*>(object)) return lookUp(kAttributeCollectionNames, name);
    if (dynamic_cast<bo::Attribute*>(object)) return lookUp(kAttributeNames, name);
    return -1;
}

}  // namespace

Variant invoke(const Reference& target, int dispid, CallKind kind, Arguments& args) {
    if (!target)
        throw Error(QStringLiteral("Call of member %1 on no object").arg(dispid));
    // Outside the try block, so what a Dispatchable raises reaches the caller unchanged.
    if (auto* object = dynamic_cast<Dispatchable*>(target.get()))
        return object->Invoke(dispid, kind, args);
    try {
        return bo::Invoke(target, dispid, kind, args);
    } catch (const Error&) {
        throw;
    } catch (const bo::Error& error) {
        // Turns the library's exception into the bus one with the same message, so callers need to
        // catch only one family of errors.
        throw Error(error.message());
    }
}

Variant invoke(const Reference& target, int dispid, CallKind kind, std::initializer_list<Variant> args) {
    // The other overload needs a modifiable list. Values the callee writes into it are lost with
    // this copy, so calls with out-parameters must pass their own Arguments.
    Arguments copy(args);
    return invoke(target, dispid, kind, copy);
}

Variant invoke(const Reference& target, const QString& name, CallKind kind, Arguments& args) {
    // An empty reference yields -1 as well, so a call by name on no object raises the unknown-name
    // error, not the one about no object.
    const int dispid = dispidOfName(target, name);
    if (dispid < 0)
        throw Error(QStringLiteral("Unknown member name \"%1\"").arg(name));
    return invoke(target, dispid, kind, args);
}

Variant invoke(const Reference& target, const QString& name, CallKind kind, std::initializer_list<Variant> args) {
    Arguments copy(args);
    return invoke(target, name, kind, copy);
}

int dispidOfName(const Reference& target, const QString& name) {
    if (!target)
        return -1;
    if (auto* object = dynamic_cast<Dispatchable*>(target.get()))
        return object->DispidOfName(name);
    return businessObjectDispid(target.get(), name);
}

bool supports(const Reference& target, const QString& interfaceId) {
    if (!target)
        return false;
    if (auto* object = dynamic_cast<Dispatchable*>(target.get()))
        return object->Supports(interfaceId);
    // Of the business objects only requests and responses have an identifier to compare here;
    // collections, attributes and the others answer false for every interface.
    Referable* object = target.get();
    if (dynamic_cast<bo::Request*>(object))
        return interfaceId.compare(QLatin1String(bo::kRequestInterfaceId), Qt::CaseInsensitive) == 0;
    if (dynamic_cast<bo::Response*>(object))
        return interfaceId.compare(QLatin1String(bo::kResponseInterfaceId), Qt::CaseInsensitive) == 0;
    return false;
}

}  // namespace bus
