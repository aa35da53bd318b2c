#pragma once

#include "outside/partsserver/Server.h"

namespace outside::partsserver {

// Interface identifiers of the server's object model.
inline constexpr char kEntityInterface[] = "{8BBC9C5B-39AE-5D51-958F-F1D868E19EE5}";
inline constexpr char kClassInterface[] = "{66956687-1FC6-575D-8607-69A2D3789CFC}";
inline constexpr char kClassificationNodeInterface[] = "{894EE57B-B3FB-5A3B-8CBC-EFA67CF81DD3}";
inline constexpr char kAbstractNodeInterface[] = "{E6C24F3D-1E7A-5E90-B790-0F3982DAE46C}";
inline constexpr char kPackageInterface[] = "{6DD649F8-CD7C-537E-A7A3-EBBC23347F13}";
inline constexpr char kMethodInterface[] = "{6163C9E0-B490-5D83-9E14-5B97E23CE903}";

// The entity of an OID (server member 17): a folder (classification node), a part class, a package or a
// method; null when the OID names none. Members are numbered from 1 in interface order; every entity answers
// 1 name, 2 name (write), 3 OID, 4 description, 5 description (write), 13 OID (write).
//   part class   6/7 stored location, 8/9 picture, 10 SetParentFolder(folder), 16 attribute count,
//                20 base class (write), 23 parent folder, 24 joint-type folder (write), 25 skip flag,
//                30 method-link count, 34 attribute(i), 39 AddMethod(method) -> link, 40 method link(i)
//   folder       3 SetParent(folder) when called with an argument, 15 class count, 16 class(i),
//                17 child-folder count, 18 child folder(i), 19 parent folder (empty at the root)
//   package      7/9 (written empty), 20 parent package (write), 21 new package, 22 new class
//   method       22 package (write), 25 skip flag, 26 flags (write), 46 body text (read/write)
//   method link  1 name, 3 method OID, 16 the method, 25 skip flag
//   attribute    1 name, 3 code, 4 kind ("KeyAttribute" or "UserAttribute"), 16 type ("real" or "string")
// A change is kept in memory; Commit (server member 16) keeps it in the storage folder.
bus::Reference MakeEntity(const std::shared_ptr<ServerState>& state, const QString& oid);

}  // namespace outside::partsserver
