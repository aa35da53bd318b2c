#pragma once

#include "outside/partsserver/Geometry.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace outside::partsserver {

// A part's solids as an exchange file another CAD program opens: "STEP" (AP214, millimetres) or "IGES" (5.3, solids
// as boundary representations), written by OpenCascade from true prisms, cylinders and tori, the solids that touch
// or overlap fused into one. Empty, with the reason in `error`, when the file could not be made.
QByteArray ExchangeFile(const std::vector<PartSolid>& solids, const QString& format, QString* error = nullptr);

// Whether ExchangeFile writes the format.
bool IsExchangeFormat(const QString& format);

}  // namespace outside::partsserver
