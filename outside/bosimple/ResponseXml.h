#pragma once

#include "outside/bosimple/RequestResponse.h"

#include <QString>

namespace outside::bosimple {

// XML text of responses and requests. The shape (element names bind every reader, the root name does not):
//
//   <response>
//     <attributecollection>
//       <attribute><name>N</name><value>V</value>[<attributecollection>...</attributecollection>]</attribute>
//     </attributecollection>
//     <objectcollection>
//       <object><classid>C</classid><objectid>I</objectid><displayname>D</displayname>
//         <attributecollection>...</attributecollection><objectcollection>...</objectcollection></object>
//     </objectcollection>
//   </response>
//
// A request is written the same way under <request>, with a <name> element before its collections.
// Values are written as their text (Variant::toString); characters below 32 are written as character
// references so that they survive the trip. No whitespace is written between elements.
//
// Reading follows the positional rule the clients rely on: an "attribute" element's first child node is its
// name and its second its value, whatever they are called; a third child named "attributecollection" holds
// its sub-attributes. An "object" element finds "classid", "objectid" and "displayname" by name (a missing
// one reads as empty text). Elements of other names are ignored. Malformed XML raises Error.

QString WriteResponseXml(const Response& response);
QString WriteRequestXml(const Request& request);

// One object as an <object> element (class id, object id, display name, attributes, child objects): the
// text a server hands over for an object of its own.
QString WriteObjectXml(const Object& object);
// Reads an <object> element's text into the target: its class id and object id when present; its
// attributes and child objects are added. Line ends inside values stay as they are (CR included).
void ReadObjectXml(const QString& xml, Object& target);

// Adds what the XML holds to the response (top-level attributes and objects); nothing is cleared first.
void ReadResponseXml(const QString& xml, Response& target);
// Sets the name (when the XML has one) and adds the attributes and objects to the request.
void ReadRequestXml(const QString& xml, Request& target);

}  // namespace outside::bosimple
