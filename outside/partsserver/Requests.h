#pragma once

#include "outside/partsserver/Server.h"
#include "outside/partsserver/Typesize.h"

namespace outside::partsserver {

// Answers one business-object request into the response (which the caller has emptied). Requests and the
// answers the client reads:
//   GetPartClass              object "KeyArguments" whose child objects carry attribute 0 = table name and
//                             attribute 1 = table string, and an object "DerivedNames". When the prefilter
//                             leaves a table without rows, that table's string has no rows: the class has no
//                             typo-size under that condition (the client's "no instances" road), and a search
//                             that instantiates the class under it does not find it.
//   ReGetPartClass            the table "OrtNumber" again with the free values of the request's "KeyArguments"
//                             object (by global index): object 0 › child 0 › attribute 1; an empty table
//                             string of no rows when the prefilter leaves none.
//   GetMethod                 object "Method" with "URL" (the cache folder, ending in "/") and "MethodBody"
//                             (the file name) of a file of the "FORMAT" asked for, written to the cache.
//   GetSpecialHookParameters  object "SpecialHookParameters": "ProductType" and one "ATTR<n>" per typed column
//                             holding "f|Name[Name]|f|type||".
//   GetDerivedData            object 0, attribute 0: records "code{|}name{|}value" each ended by CR.
//   GetPlacementForClass      for a design feature, object 0 with the placement text as object id and one
//                             attribute per placement parameter: the class's name for it ("L") = the host's
//                             key ("width"); nothing for other classes.
//   GetPathToItem             object 0, attribute 0: the folder path of the class.
//   GetAssyContent            one object per class of the package or folder, with "Name" and "Code".
// The typo-size requests (GetMethod, GetSpecialHookParameters, GetDerivedData) take the key values of the
// request's "KeyArguments" object and ignore the prefilter, which only narrows the tables. A request of any
// other name is answered with an empty response (hosts forward requests of their own).
// A failure raises std::exception with the client-visible text.
void AnswerRequest(ServerState& state, const bosimple::Request& request, bosimple::Response& response);

// The bytes of the file a method answer names (server member 317). The answer is a response holding either
// one part's "Method" object (its "URL" and "MethodBody" name a file of the server's cache) or a fastener
// set's objects ("Method" with a "PartAttrs" child per part, "AssyPartsMethods" with a "PartMethod" child per
// part holding that part's answer): the set's VRML joins the parts' models, each moved along the axis by its
// "Distance" and turned by its "Orientation". "PREVGIF" gives the drawing preview. Files outside the cache
// folder are never read. Raises std::exception with the client-visible text.
QByteArray MethodAnswerBytes(ServerState& state, const bus::Variant& answer);

// The key values of a request's "KeyArguments" object, by global index; attributes not named by a number
// are left out.
KeyValues KeyValuesOf(const bosimple::Request& request);

}  // namespace outside::partsserver
