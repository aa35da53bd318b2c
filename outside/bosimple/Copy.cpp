/*
 * Makes one request, response or collection a copy of another by rebuilding the target's contents
 * with Add. The target's own collections stay in place and only their items are replaced.
 * Attributes and objects recurse into their children, and the request and response routines are
 * built from the two collection routines.
 */
#include "outside/bosimple/Copy.h"

namespace outside::bosimple {

namespace {

void appendAttributes(const AttributeCollection& source, AttributeCollection& dest) {
    for (const AttributePtr& attribute : source.items()) {
        const AttributePtr copy = dest.Add(attribute->Name(), attribute->Value());
        appendAttributes(*attribute->Attributes(), *copy->Attributes());
    }
}

}  // namespace

void CopyAttributes(const AttributeCollection& source, AttributeCollection& dest) {
    // Clearing the target of a self-copy would destroy the source before it is read.
    if (&source == &dest)
        return;
    dest.Clear();
    appendAttributes(source, dest);
}

void CopyObjects(const ObjectCollection& source, ObjectCollection& dest) {
    if (&source == &dest)
        return;
    dest.Clear();
    for (const ObjectPtr& object : source.items()) {
        const ObjectPtr copy = dest.Add(object->ClassID(), object->ObjectID(), object->Name());
        CopyAttributes(*object->Attributes(), *copy->Attributes());
        CopyObjects(*object->Objects(), *copy->Objects());
    }
}

void CopyRequest(const Request& source, Request& dest) {
    dest.SetName(source.Name());
    CopyAttributes(*source.Attributes(), *dest.Attributes());
}

void CopyResponse(const Response& source, Response& dest) {
    CopyObjects(*source.Objects(), *dest.Objects());
    CopyAttributes(*source.Attributes(), *dest.Attributes());
}

void MoveResponse(Response& source, Response& dest) {
    if (&source == &dest)
        return;
    dest.Objects()->Clear();
    // The target was just emptied, so the exchange leaves the source with no objects; the
    // attributes are copied and stay in both.
    dest.Objects()->Swap(*source.Objects());
    CopyAttributes(*source.Attributes(), *dest.Attributes());
}

void SetObjectNameByMarker(Object& object, const QString& name) {
    // Only the class identifier changes; the display name and object identifier stay.
    object.SetClassID(name + QLatin1String(kObjectNameMarker));
}

void SetMarkerAttribute(AttributeCollection& collection, int n) {
    collection.Add(QLatin1String(kMarkerAttributeName), QString::number(n));
}

}  // namespace outside::bosimple
