#pragma once
// The sheet of the system curve styles as the host's drawing tools draw it: each style a line of 100 mm with
// its own pen, one row under the other, the rows `row` pixels apart.
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"

namespace outside::vantrel {

inline void PutSystemStyleRows(ornil2::GrDraw& tool, int styles, int row, double pixelsPerMm) {
    ornil2::GrCurveStylesBank& bank = ornil2::GetGrCurveStylesBank();
    for (unsigned short n = 0; n < styles; ++n) {
        const ornil2::WsStyleId id(n, ornil2::WsStyleId::SystemStyle);
        if (const auto* style = dynamic_cast<const ornil2::GrCurveStyle*>(&bank.GetCurveStyle(id)))
            tool.WantObjectPen(style->GetPen());
        const double y = -(n * row + row / 2) / pixelsPerMm;
        ornil2::CurvePainters::PutGeoLineSeg(tool, id, outside::quetra::QgLineSegment({0, y}, {100, y}), 0);
    }
}

} // namespace outside::vantrel
