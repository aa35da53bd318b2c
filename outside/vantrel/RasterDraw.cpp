#include "outside/vantrel/RasterDraw.h"

#include "outside/vantrel/StyleRows.h"

namespace outside::vantrel {

QImage DrawSystemStyles() {
    constexpr int kMargin = 16, kRow = 16, kStyles = 24;
    constexpr double kPixelsPerMm = 96 / 25.4;
    std::unique_ptr<ornil2::BitmapObject> bitmap(
        ornil2::CreateColorBitmap(int(100 * kPixelsPerMm) + 2 * kMargin, kStyles * kRow + 2 * kMargin));
    bitmap->image.fill(Qt::white);
    {
        ornil2::GDC dc(ornil2::RasterDevice::CreateCompatible(nullptr), true);
        dc.SelectObject(bitmap.get());
        RasterDraw tool(kPixelsPerMm, true, kMargin, kMargin);
        tool.SetDrawDC(&dc, false, ornil2::RGB(255, 255, 255));
        tool.InitTool();
        PutSystemStyleRows(tool, kStyles, kRow, kPixelsPerMm);
        tool.EndDraw();
        tool.SetDrawDC(nullptr, false, 0);
    }
    return bitmap->image.copy();
}

} // namespace outside::vantrel
