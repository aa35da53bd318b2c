#include "outside/vantrel/RasterDraw.h"

#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"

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
        ornil2::GrCurveStylesBank& bank = ornil2::GetGrCurveStylesBank();
        for (unsigned short n = 0; n < kStyles; ++n) {
            const ornil2::WsStyleId id(n, ornil2::WsStyleId::SystemStyle);
            if (const auto* style = dynamic_cast<const ornil2::GrCurveStyle*>(&bank.GetCurveStyle(id)))
                tool.WantObjectPen(style->GetPen());
            const double y = -(n * kRow + kRow / 2) / kPixelsPerMm;
            ornil2::CurvePainters::PutGeoLineSeg(tool, id, outside::quetra::QgLineSegment({0, y}, {100, y}), 0);
        }
        tool.EndDraw();
        tool.SetDrawDC(nullptr, false, 0);
    }
    return bitmap->image.copy();
}

} // namespace outside::vantrel
