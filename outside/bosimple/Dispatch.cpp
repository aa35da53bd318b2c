/*
 * Answers a late-bound call by turning a dispatch id, a call kind and an argument list into a
 * direct method call on a business object. Invoke finds the target's concrete type by trying casts
 * in turn, packs the call into a Call and passes both to the invoke function for that type. That
 * function walks its member lines until one matches, with Call::is checking the argument count on
 * the way. Objects come back as shared references, so a caller can make further calls on the
 * result.
 */
#include "outside/bosimple/Dispatch.h"

#include "outside/bosimple/Error.h"
#include "outside/bosimple/RequestResponse.h"

namespace outside::bosimple {

namespace {

// One call being answered: its member, kind and arguments, with the checks every member needs.
struct Call {
    int dispid;
    CallKind kind;
    // Refers to the caller's vector, so a Call must not outlive the Invoke that built it.
    const std::vector<Variant>& args;
    QString typeName;

    // Returns false when the member or kind differs, so the caller's next line is tried, but
    // raises when both match and the count does not. A put of member 2 with one argument passes
    // over is(2, Get, 0) and matches is(2, Put, 1); with no argument it raises there. A member and
    // kind can therefore have only one argument count: a second line with another count would
    // never be reached.
    bool is(int member, CallKind wanted, std::size_t argCount) const {
        if (dispid != member || kind != wanted)
            return false;
        if (args.size() != argCount)
            throw Error(QStringLiteral("Wrong number of arguments for member %1 of %2").arg(dispid).arg(typeName));
        return true;
    }
    // Conversion follows Variant: a number arrives as its text, and a byte array raises
    // ConversionError. In integer() the text "2" gives 2 and empty text gives 0.
    QString text(std::size_t i) const { return args.at(i).toString(); }
    int integer(std::size_t i) const { return args.at(i).toInt(); }
    // Marked noreturn because the invoke functions end with it in place of a return value.
    [[noreturn]] void unknown() const {
        throw Error(QStringLiteral("Unknown member %1 of %2").arg(dispid).arg(typeName));
    }
};

// Brings pointers to the different business classes to their common base; the Variant shares the
// object and does not copy it.
Variant asReference(Reference object) {
    return Variant(std::move(object));
}

Variant invokeRequest(Request& request, const Call& call) {
    if (call.is(1, CallKind::Get, 0)) return asReference(request.Attributes());
    if (call.is(2, CallKind::Get, 0)) return request.Name();
    if (call.is(2, CallKind::Put, 1)) { request.SetName(call.text(0)); return {}; }
    if (call.is(3, CallKind::Get, 0)) return asReference(request.Objects());
    if (call.is(4, CallKind::Method, 0)) { request.Clear(); return {}; }
    call.unknown();
}

Variant invokeResponse(Response& response, const Call& call) {
    if (call.is(1, CallKind::Get, 0)) return response.Count();
    if (call.is(2, CallKind::Get, 0)) return asReference(response.Attributes());
    if (call.is(3, CallKind::Get, 1)) return asReference(response.Object(call.integer(0)));
    if (call.is(4, CallKind::Get, 0)) return response.XmlText();
    if (call.is(5, CallKind::Method, 0)) { response.Clear(); return {}; }
    if (call.is(6, CallKind::Method, 3)) return asReference(response.Add(call.text(0), call.text(1), call.text(2)));
    if (call.is(7, CallKind::Method, 2)) { response.SetError(call.integer(0), call.text(1)); return {}; }
    if (call.is(201, CallKind::Get, 0)) return asReference(response.Objects());
    call.unknown();
}

Variant invokeQuery(Query& query, const Call& call) {
    if (call.is(1, CallKind::Get, 0)) return asReference(query.Request());
    if (call.is(2, CallKind::Get, 0)) return asReference(query.Response());
    call.unknown();
}

Variant invokeObject(Object& object, const Call& call) {
    if (call.is(1, CallKind::Get, 0)) return object.ObjectID();
    if (call.is(1, CallKind::Put, 1)) { object.SetObjectID(call.text(0)); return {}; }
    // There is no put line for member 2, so an attempt to write the display name ends in
    // unknown().
    if (call.is(2, CallKind::Get, 0)) return object.Name();
    if (call.is(3, CallKind::Get, 0)) return object.ClassID();
    if (call.is(3, CallKind::Put, 1)) { object.SetClassID(call.text(0)); return {}; }
    if (call.is(4, CallKind::Get, 0)) return asReference(object.Objects());
    if (call.is(5, CallKind::Get, 0)) return asReference(object.Attributes());
    if (call.is(6, CallKind::Get, 1)) return asReference(object.AttributeByName(call.text(0)));
    call.unknown();
}

Variant invokeObjects(ObjectCollection& objects, const Call& call) {
    if (call.is(1, CallKind::Get, 0)) return objects.Count();
    if (call.is(2, CallKind::Method, 0)) { objects.Clear(); return {}; }
    if (call.is(3, CallKind::Get, 1)) return asReference(objects.Item(call.integer(0)));
    if (call.is(6, CallKind::Method, 3)) return asReference(objects.Add(call.text(0), call.text(1), call.text(2)));
    call.unknown();
}

Variant invokeAttributes(AttributeCollection& attributes, const Call& call) {
    if (call.is(1, CallKind::Get, 0)) return attributes.Count();
    if (call.is(2, CallKind::Method, 0)) { attributes.Clear(); return {}; }
    if (call.is(3, CallKind::Get, 1)) return asReference(attributes.Item(call.integer(0)));
    if (call.is(4, CallKind::Get, 1)) return asReference(attributes.AttributeByName(call.text(0)));
    if (call.is(5, CallKind::Get, 1)) return attributes.Exists(call.text(0));
    if (call.is(6, CallKind::Method, 1)) {
        // An argument of another type, such as text, already raises in toObject. An empty one
        // gives a null reference and an object of another class fails the cast; both are caught by
        // the check below.
        const auto attribute = std::dynamic_pointer_cast<Attribute>(call.args.at(0).toObject());
        if (!attribute)
            throw Error(QStringLiteral("Member 6 of AttributeCollection takes an attribute"));
        return attributes.Remove(attribute);
    }
    // The name is converted to text, while the value is passed on as the Variant it is, so an
    // integer is handed over as an integer.
    if (call.is(201, CallKind::Method, 2)) return asReference(attributes.Add(call.text(0), call.args.at(1)));
    call.unknown();
}

Variant invokeAttribute(Attribute& attribute, const Call& call) {
    if (call.is(1, CallKind::Get, 0)) return attribute.Name();
    if (call.is(2, CallKind::Get, 0)) return attribute.Value();
    // Member 2 passes the argument on in its own type; member 4 below converts it to text first.
    if (call.is(2, CallKind::Put, 1)) { attribute.SetValue(call.args.at(0)); return {}; }
    if (call.is(3, CallKind::Get, 0)) return asReference(attribute.Attributes());
    if (call.is(4, CallKind::Get, 0)) return attribute.AsString();
    if (call.is(4, CallKind::Put, 1)) { attribute.SetAsString(call.text(0)); return {}; }
    if (call.is(6, CallKind::Get, 1)) return asReference(attribute.AttributeByName(call.text(0)));
    call.unknown();
}

}  // namespace

// The casts are tried in order and the first match wins, so if one of these classes ever derived
// from another, the derived one would have to come first. The caller's reference keeps the object
// alive during the call.
Variant Invoke(const Reference& target, int dispid, CallKind kind, const std::vector<Variant>& args) {
    if (!target)
        throw Error(QStringLiteral("Call of member %1 on no object").arg(dispid));
    Referable* object = target.get();
    if (auto* request = dynamic_cast<Request*>(object))
        return invokeRequest(*request, Call{dispid, kind, args, QStringLiteral("Request")});
    if (auto* response = dynamic_cast<Response*>(object))
        return invokeResponse(*response, Call{dispid, kind, args, QStringLiteral("Response")});
    if (auto* query = dynamic_cast<Query*>(object))
        return invokeQuery(*query, Call{dispid, kind, args, QStringLiteral("Query")});
    if (auto* answer = dynamic_cast<Object*>(object))
        return invokeObject(*answer, Call{dispid, kind, args, QStringLiteral("Object")});
    if (auto* objects = dynamic_cast<ObjectCollection*>(object))
        return invokeObjects(*objects, Call{dispid, kind, args, QStringLiteral("ObjectCollection")});
    if (auto* attributes = dynamic_cast<AttributeCollection*>(object))
        return invokeAttributes(*attributes, Call{dispid, kind, args, QStringLiteral("AttributeCollection")});
    if (auto* attribute = dynamic_cast<Attribute*>(object))
        return invokeAttribute(*attribute, Call{dispid, kind, args, QStringLiteral("Attribute")});
    throw Error(QStringLiteral("The object has no business-object members"));
}

}  // namespace outside::bosimple
