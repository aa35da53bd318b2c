#pragma once

#include "outside/bosimple/RequestResponse.h"

#include <QString>

namespace outside::bosimple {

// Copy routines of the automation server. Each one empties its target first, so that the target ends as a
// copy of the source and nothing else. Values are copied as they are (type included); sub-attributes and
// child objects are copied recursively.

// Clears Dest, then appends every attribute of Source (name, value, sub-attributes) in order.
void CopyAttributes(const AttributeCollection& source, AttributeCollection& dest);
// Clears Dest, then adds every object of Source with Add, with its attributes and child objects.
void CopyObjects(const ObjectCollection& source, ObjectCollection& dest);
// The request's name and attributes (its object collection is left as it is).
void CopyRequest(const Request& source, Request& dest);
// The response's objects, then its attributes.
void CopyResponse(const Response& source, Response& dest);
// The same end as CopyResponse without copying the objects: they move to Dest, and Source is left without objects.
void MoveResponse(Response& source, Response& dest);

// Marks that tell an automation client how to treat an object or a collection.
inline constexpr char kObjectNameMarker[] = "{B88D54B1-6BB1-5458-964B-F7D34B99110F}";
inline constexpr char kMarkerAttributeName[] = "{8218DC55-613B-5BA6-B951-4913C73836A6}";

// Names an existing object: its class identifier becomes the name followed by the object-name marker.
void SetObjectNameByMarker(Object& object, const QString& name);
// Adds the marker attribute with the value n written as text.
void SetMarkerAttribute(AttributeCollection& collection, int n);

}  // namespace outside::bosimple
