#pragma once
// Requests about sortaments, their materials, typo-sizes and instances: "sortaments", "sortamentmaterial",
// "setsortamentmaterialgosttu", "setcodematerialorsortamentex", "sortamentproperty", "getsortamentexbitmap",
// "getgosttu_dp_propdefs" and "sizeinfo". The two setting requests save the catalog.

#include <QByteArray>
#include <QString>

class QImage;

namespace materials {

class TComRequestEvaluator;

void RequestSortaments(TComRequestEvaluator& e);
void RequestSortamentMaterial(TComRequestEvaluator& e);
void RequestSetSortamentMaterialGostTU(TComRequestEvaluator& e);
void RequestSetCodeMaterialOrSortamentEx(TComRequestEvaluator& e);
void RequestSortamentProperty(TComRequestEvaluator& e);
void RequestGetSortamentExBitmap(TComRequestEvaluator& e);
void RequestGetGostTUPropDefs(TComRequestEvaluator& e);
void RequestSizeInfo(TComRequestEvaluator& e);

// A picture as a bitmap file in MIME Base64: lines of 76 characters separated by CR LF. Raises with the reason
// when the picture cannot be written.
QString BitmapAsBase64Lines(const QImage& picture);
// Base64 text broken after every 76 characters with CR LF (none after the last line).
QString MimeBase64Lines(const QByteArray& bytes);

}  // namespace materials
