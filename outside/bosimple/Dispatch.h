#pragma once

#include "outside/bosimple/Variant.h"

#include <vector>

namespace outside::bosimple {

// Late-bound access to the business objects by dispatch id, as hosts and servers reach them across a
// process boundary. A transport unmarshals the call, hands it here and marshals the result back.
//
// Members (get = property read, put = property write, method = call):
//   Request             1 get attributes | 2 get/put name | 3 get objects | 4 method Clear()
//   Response            1 get object count | 2 get attributes | 3 get Object(index) | 4 get XML text |
//                       5 method Clear() | 6 method Add(class id, object id, name) -> object |
//                       7 method SetError(code, message) | 201 get objects
//   Query               1 get request | 2 get response
//   Object              1 get/put object id | 2 get name | 3 get/put class id | 4 get child objects |
//                       5 get attributes | 6 get AttributeByName(name)
//   ObjectCollection    1 get count | 2 method Clear() | 3 get Item(index) |
//                       6 method Add(class id, object id, name) -> object
//   AttributeCollection 1 get count | 2 method Clear() | 3 get Item(index) | 4 get AttributeByName(name) |
//                       5 get Exists(name) | 6 method Remove(attribute) -> Boolean |
//                       201 method Add(name, value) -> attribute
//   Attribute           1 get name | 2 get/put value (as it is) | 3 get sub-attributes |
//                       4 get/put value as text | 6 get AttributeByName(name)
//
// An unknown member, a wrong kind, a wrong number of arguments or an argument of the wrong type raises
// Error; a failure of the member itself (an index out of range, a failed conversion) raises as the member
// does.
enum class CallKind { Get, Put, Method };

Variant Invoke(const Reference& target, int dispid, CallKind kind, const std::vector<Variant>& args = {});

}  // namespace outside::bosimple
