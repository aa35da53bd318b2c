#pragma once

#include "outside/partsserver/Catalog.h"

#include <QString>

namespace outside::partsserver {

// Writes the pictures the client shows for the catalog's classes into the storage folder, where the class
// rows point (picture path relative to the folder of server member 18): for "Pictures/bolt.jpg" the picture
// itself, "Pictures/bolts16.bmp" (16 x 16) and "Pictures/bolts96.jpg" (96 x 96). Each is a simple drawing of
// the class's shape; files already there are kept. The pictures of the four joint kinds the fastener sets
// show, "Pictures/Tkr/Norvex_Bolt_Connection.jpg", "..._Screw_...", "..._Stud_..." and "..._Eye_Bolt_...", are
// drawn the same way. Paths that would leave the folder are skipped. Returns
// false when a picture could not be written (the client then shows its built-in pictures).
bool EnsurePictures(const Catalog& catalog, const QString& storageFolder);

}  // namespace outside::partsserver
