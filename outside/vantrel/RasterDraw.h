#pragma once
// The host's kind of raster drawing tool: the device-context tool of the library with the host's
// paper mapping (units per millimetre, y up or down, an origin in pixels).
#include "ornil2/drawing/gdi/GrDrawGDI.h"
#include "outside/vantrel/PaperTool.h"

namespace outside::vantrel {

class RasterDraw : public PaperTool<ornil2::GrDrawGDI> {
public:
    explicit RasterDraw(double unitsPerMm = 1.0, bool yDown = false, double originX = 0, double originY = 0)
        : PaperTool(unitsPerMm, yDown, originX, originY) {}
    RasterDraw(const RasterDraw& other) : PaperTool(other) {}
    ~RasterDraw() override { Destroy(); }
};

// The 24 system curve styles, each a line of 100 mm drawn with its own pen at 96 dpi, one under the
// other on a white image.
QImage DrawSystemStyles();

} // namespace outside::vantrel
