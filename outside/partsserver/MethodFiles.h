#pragma once

#include "outside/partsserver/Catalog.h"
#include "outside/partsserver/Typesize.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace outside::partsserver {

// Folder of the method-file cache under the storage folder.
inline constexpr char kCacheFolder[] = "Cash_Models";

// The bytes of a method file of a typo-size in a format, all made from the typo-size's solids: "WRL" a VRML model
// in the subset the client's preview reads (triangles with one normal per point, one point per line), "STL" the same
// triangles, "STEP" and "IGES" exchange files of the true solids; "PREVGIF", "PREVJPG", "PREVPNG", "BMP", "JPG",
// "PNG", "TIF" the part's drawing as a picture, "DXF" as lines and circles; the host's own documents "VPT", "VFR",
// "VAS" a text naming the part. Any other format ("XT", "SAT", ...) is not written: empty, with the message for the
// client in `error`.
QByteArray MethodFileBytes(const PartClass& part, const Typesize& typesize, const QString& format, QString* error);

// The image format (Qt's name) of a picture format code, empty for a code that is no picture.
QByteArray PictureFormatOf(const QString& format);

// The size of a part's drawing in picture formats.
inline constexpr QSize kPreviewSize{192, 96};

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
