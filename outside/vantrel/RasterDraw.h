#pragma once
// The host's kind of raster drawing tool: the device-context tool of the library with the host's
// paper mapping (units per millimetre, y up or down, an origin in pixels).
#include "ornil2/drawing/gdi/GrDrawGDI.h"
#include "ornil2/drawing/gdi/PrintGDC.h"
#include "outside/vantrel/PaperTool.h"
#include "outside/vantrel/StyleSheet.h"

namespace outside::vantrel {

class RasterDraw : public PaperTool<ornil2::GrDrawGDI> {
public:
    explicit RasterDraw(double unitsPerMm = 1.0, bool yDown = false, double originX = 0, double originY = 0)
        : PaperTool(unitsPerMm, yDown, originX, originY) {}
    RasterDraw(const RasterDraw& other) : PaperTool(other) {}
    ~RasterDraw() override { Destroy(); }
};

// The sheet of styles (StyleSheet.h) drawn by the raster tool on a white image; a null image, with the reason,
// when the sheet cannot be drawn.
QImage DrawSystemStyles(const StyleSheetOptions& options = {}, QString* error = nullptr);
// The sheet printed through a printer context to a PDF file of its own size (at the options' resolution).
bool PrintStyleSheet(const QString& pdfFile, const StyleSheetOptions& options, QString* error);
// The sheet drawn into a metafile context and closed into a metafile.
ornil2::Metafile DrawStyleSheetMetafile(const StyleSheetOptions& options, QString* error);

} // namespace outside::vantrel
