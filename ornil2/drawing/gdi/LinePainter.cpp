// Samples of lines painted into window areas.
#include "ornil2/drawing/gdi/LinePainter.h"

#include <QWidget>
#include <cmath>
#include <limits>

#include "ornil2/base/options/HostSystem.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"

namespace ornil2 {

namespace {

// Paints a sample of a line style or pen across a rectangle of a device context. PaintObject
// stores the context and the rectangle's logical bottom, fills the background and lets
// PaintObjectByType choose by kind which PaintLineSeg overload draws. Those select a pen and pass
// the segment to the base painter's line routines, whose moves come back through GoUp and GoDn,
// and PPtoLP turns paper units into pixels. The stored context and bottom must therefore be set
// before anything is drawn.
long nearestPixel(double v) { return long(v < 0 ? v - 0.5 : v + 0.5); }

} // namespace

// Paper y grows upwards from bottom_ while pixel y grows downwards, hence the subtraction. Both
// results are already whole numbers, rounded half away from zero (2.5 to 3, -2.5 to -3), so
// penTo's casts to long lose nothing.
void GrLinePainterOnParentDC::PPtoLP(double x, double y, double& lx, double& ly) const {
    lx = double(nearestPixel(x * SyVars::InverseXDiskrete));
    ly = double(bottom_ - nearestPixel(y * SyVars::InverseYDiskrete));
}

void GrLinePainterOnParentDC::XYtoLP(double x, double y, Point_<long>& out) const {
    out = Point_<long>(nearestPixel(x * SyVars::InverseXDiskrete), bottom_ - nearestPixel(y * SyVars::InverseYDiskrete));
}

void GrLinePainterOnParentDC::penTo(bool down) {
    if (!dc_) return;
    double x, y;
    PPtoLP(P.x, P.y, x, y);
    down ? dc_->LineTo(long(x), long(y)) : dc_->MoveTo(long(x), long(y));
}

void GrLinePainterOnParentDC::GoUp() { penTo(false); }
void GrLinePainterOnParentDC::GoDn() { penTo(true); }

void GrLinePainterOnParentDC::PaintObject(TRect& rect, GDC& dc, COLORREF background, void* data) {
    dc_ = &dc;
    // The clip is one pixel smaller on each side, so neither the fill of the full rectangle nor
    // the line touches its outermost pixels.
    dc.PushClipRect(TRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1));
    HBRUSH brush = dc.CreateSolidBrush(background);
    dc.FillRect(rect, brush);
    DeleteObject(brush);
    // Converted in a copy, so the caller's rectangle keeps its device units.
    TRect logical = rect;
    dc.DPtoLP(logical);
    bottom_ = logical.bottom;
    PaintObjectByType(logical, data);
    dc.PopClipRgn();
}

void GrLinePainterOnParentDC::PaintObject(QWidget* window, GDC& dc, COLORREF background, void* data) {
    if (!window) return;
    TRect client(0, 0, window->width(), window->height());
    PaintObject(client, dc, background, data);
}

void GrLinePainterOnParentDC::PaintObjectByType(TRect& rect, void* data) {
    // The height is halved in whole pixels and measured up from the bottom: top 0 and bottom 41
    // give 20, which PPtoLP puts at row 41 - 20 = 21 when the two Y factors are reciprocal.
    const double h = double((rect.bottom - rect.top) / 2) * SyVars::YDiskrete;
    QgLineSegment segment({rect.left * SyVars::XDiskrete + margin_, h}, {rect.right * SyVars::XDiskrete - margin_, h});
    switch (kind_) {
    case 0:
        if (data) PaintLineSeg(segment, *static_cast<GrUserCurveStyle*>(data));
        break;
    // Null goes through here, unlike in the other kinds, because this overload then takes the
    // bank's current style.
    case 3: PaintLineSeg(segment, data); break;
    case 1:
    case 2:
        if (data) PaintLineSeg(segment, *static_cast<GrPen*>(data));
        break;
    default: break;
    }
}

void GrLinePainterOnParentDC::PaintLineSeg(QgLineSegment& segment, GrUserCurveStyle& style) {
    AutoPen pen(*dc_, style.GetPen());
    if (GrDashCurveData* dash = style.GetDash()) JustPutNoncontLineSeg(WsStyleId(), *dash, segment, 0);
    else JustPutContLineSeg(segment);
}

void GrLinePainterOnParentDC::PaintLineSeg(QgLineSegment& segment, GrPen& pen) {
    if (kind_ == 2) {
        GrPen phantom(pen);
        // Exclusive-or drawing over the work window colour cancels it and leaves the pen's own
        // colour: 0x0000FF with window 0xFFFFFF becomes 0xFFFF00, which on that window shows
        // 0x0000FF. The change is made in a copy, so the caller's pen is untouched.
        phantom.color ^= GetWorkWindowColor();
        dc_->SaveDC();
        dc_->SetROP2(R2_XORPEN);
        {
            // The inner block ends this AutoPen before RestoreDC brings back the saved state and
            // its mix mode.
            AutoPen selected(*dc_, phantom);
            JustPutContLineSeg(segment);
        }
        dc_->RestoreDC(-1);
        return;
    }
    AutoPen selected(*dc_, pen);
    JustPutContLineSeg(segment);
}

void GrLinePainterOnParentDC::PaintLineSeg(QgLineSegment& segment, void* data) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    auto* style = data ? static_cast<GrCurveStyle*>(data) : dynamic_cast<GrCurveStyle*>(&bank.GetCurveStyle(bank.GetCurrentId()));
    // Also reached when the bank's current style is not a GrCurveStyle; only the background is
    // then seen.
    if (!style) return;
    AutoPen pen(*dc_, style->GetPen());
    if (auto* axial = dynamic_cast<GrAxialCurveStyle*>(style)) {
        AxialOpt& opt = *GrAxialCurveStyle::axialOpt;
        const double dot = opt.GetOptAxialDottedLineLength(), interval = opt.GetOptAxialIntervalLength();
        // Sets the dash in the style object itself, before GetDash is read below. A dot of 1 with
        // intervals of 2 gives a first argument of 1 + 4 + 15 = 20.
        axial->SetAxialDash(dot + 2 * interval + 15, AxialLongEnds, 0, opt.IsOptAxialAutoDetectionDL(), 10, 2, 2, 0);
    }
    if (GrDashCurveData* dash = style->GetDash()) JustPutNoncontLineSeg(WsStyleId(), *dash, segment, 0);
    else JustPutContLineSeg(segment);
}

void GrLinePainterOnParentDC::BeginPictureLine(const GrPen* pen, bool directPen) {
    if (directPen || !pen || !dc_) return;
    // The pen stays selected between calls, until EndPictureLine destroys the AutoPen.
    picturePen_ = std::make_unique<AutoPen>(*dc_, *pen);
}

void GrLinePainterOnParentDC::EndPictureLine(const GrPen* pen, bool directPen) {
    if (directPen || !pen) return;
    picturePen_.reset();
}

void GrLinePainterOnParentDC::DrawFillings(const GrCurveFontPicture& picture, const QgMatrix& matrix) {
    if (!dc_ || picture.GetFills().Count() == 0) return;
    std::vector<TPoint> points;
    std::vector<int> counts;
    for (const outside::quetra::QgPolygon* fill : picture.GetFills()) {
        if (!fill || fill->Count() == 0) continue;
        for (QgCartPoint p : fill->Points()) {
            p.Transform(matrix);
            double x, y;
            PPtoLP(p.x, p.y, x, y);
            // Written as a negation so that NaN fails too. One point outside the int range
            // abandons the whole filling, not just its contour.
            if (!(x > -2147483647.0 && x < 2147483647.0 && y > -2147483647.0 && y < 2147483647.0)) return;
            points.push_back({int(nearestPixel(x)), int(nearestPixel(y))});
        }
        counts.push_back(int(fill->Count()));
    }
    if (counts.empty()) return;
    // All contours form one region under the alternate rule, so a contour inside another cuts a
    // hole instead of being painted over.
    HRGN region = CreatePolyPolygonRgn(points.data(), counts.data(), int(counts.size()), ALTERNATE);
    const auto* pen = static_cast<const PenObject*>(dc_->GetCurrentObject(OBJ_PEN));
    // The fill takes the colour of the pen selected at that moment, or 0 without one.
    HBRUSH brush = dc_->CreateSolidBrush(pen ? pen->color : 0);
    dc_->FillRgn(region, brush);
    DeleteObject(brush);
    DeleteObject(region);
}

GrBaseCurvePainter& CreateCurveStylePainterOnParentDC(OpeObjectType objectType, OpeCastomType kind, float margin) {
    return *new GrLinePainterOnParentDC(objectType, kind, margin);
}

void PaintCurveStyle(GrBaseCurvePainter& painter, TRect& rect, GDC& dc, COLORREF background, void* data) {
    // A painter of another class is ignored and nothing is painted.
    if (auto* p = dynamic_cast<GrLinePainterOnParentDC*>(&painter)) p->PaintObject(rect, dc, background, data);
}

void PaintCurveStyle(GrBaseCurvePainter& painter, QWidget* window, GDC& dc, COLORREF background, void* data) {
    if (auto* p = dynamic_cast<GrLinePainterOnParentDC*>(&painter)) p->PaintObject(window, dc, background, data);
}

} // namespace ornil2
