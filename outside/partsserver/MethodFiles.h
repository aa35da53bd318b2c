#pragma once

#include "outside/partsserver/Catalog.h"
#include "outside/partsserver/Typesize.h"

#include <QByteArray>
#include <QString>

namespace outside::partsserver {

// Folder of the method-file cache under the storage folder.
inline constexpr char kCacheFolder[] = "Cash_Models";

// The bytes of a method file of a typo-size in a format: "WRL" a VRML model in the subset the client's
// preview reads (triangles with one normal per point, one point per line); "PREVGIF" the drawing preview
// (a GIF shipped with the server); any other format a small placeholder text naming the part.
QByteArray MethodFileBytes(const PartClass& part, const Typesize& typesize, const QString& format,
                           const QString& dataFolder);

// The VRML model of a typo-size alone.
QByteArray VrmlModel(const PartClass& part, const Typesize& typesize);

// Several models in one file, each moved along the x axis by its offset (millimetres) and turned round
// when its orientation is false: the preview of a fastener set.
struct PlacedModel {
    QByteArray vrml;
    double offset = 0;
    bool orientation = true;
};
QByteArray JoinModels(const std::vector<PlacedModel>& models);

// The extension (without the dot) of a method file of a format code: the one the clients' format table
// gives the code ("IGES" "igs", "XT" "x_t", "PREVGIF" "gif"), else the code's letters and digits in lower case.
QString FormatExtension(const QString& format);

// The file name a typo-size's method file gets in the cache: class, a hash of the values and the format, the
// format's extension. Only letters, digits, "_" and "." so that no value can reach outside the folder.
QString CacheFileName(const PartClass& part, const Typesize& typesize, const QString& format);

}  // namespace outside::partsserver
