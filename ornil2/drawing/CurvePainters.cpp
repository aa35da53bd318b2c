/*
 * Draws curves and line segments solid or with a dash pattern, and measures the extent of dashed
 * curves that carry pictures. The entry points in CurvePainters make a painter for geometry or
 * annotation; the base classes turn the curve into points and walk the pattern along them, while
 * virtual methods map coordinates and move the pen. P starts in model coordinates; Begin turns it
 * into paper coordinates, in which pattern lengths are counted. The pattern state in data_ lasts
 * from one segment to the next, so a dash can run round a corner. Scaling a pattern changes the
 * dash object itself, so it is restored after drawing.
 */
#include "ornil2/drawing/CurvePainters.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "outside/quetra/Geom.h"
#include "outside/quetra/Region.h"

namespace ornil2 {

namespace qt = outside::quetra;
using qt::QgCartPoint;
using qt::Geom::LengthEps;

namespace {

// Scale factors are handed on as float, so a difference from 1 below this would be lost anyway.
constexpr double kFloatEps = 1.1920929e-7;
constexpr double kPictureEps = 0.0001;

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3. Values outside the 32-bit range are
// clamped first, also where long is wider, as converting a double that does not fit is undefined.
long toLong(double v) {
    if (v >= 2147483647.0) return 2147483647L;
    if (v <= -2147483648.0) return -2147483648L;
    return long(v >= 0 ? v + 0.5 : v - 0.5);
}

// For these kinds pictures take their direction from the current segment and not from a circle
// through neighbouring points.
bool noPointsStackKind(int kind) { return kind == 7 || kind == 23 || kind == 25; }

// The parameters of the curve's approximation between t1 and t2 (both included).
std::vector<double> approxParams(const qt::QgCurve& curve, double sag, double t1, double t2) {
    std::vector<double> all, out;
    curve.ApproxParams(qt::QgCurve::UsableSag(sag), all);
    // The ends may come in either order. With parameters 0, 1, 2, 3 and the ends 2.5 and 0.5 the
    // result is 0.5, 1, 2, 2.5; equal ends give a single value.
    if (t1 > t2) std::swap(t1, t2);
    out.push_back(t1);
    for (double t : all)
        if (t > t1 && t < t2) out.push_back(t);
    if (t2 > t1) out.push_back(t2);
    return out;
}

} // namespace

// Recalculates the caller's polygon if its remembered tolerance no longer fits, and returns
// whether it did. Without a coefficient the old points stay while the tolerances differ by at most
// 0.001. With one, any finer polygon is kept and a new one is made finer than asked: t 0.1 and k 2
// give 0.05, which still serves t 0.06, while t 0.04 makes a new one at 0.02. k must not be zero.
bool RefreshCurvePolygon(qt::QgPolygon& polygon, const qt::QgCurve& curve, double t, bool coefficient, double k) {
    if (polygon.Count() > 0) {
        const double remembered = polygon.GetTolerance();
        if (!coefficient ? std::fabs(remembered - t) <= 0.001 : remembered - t <= kFloatEps) return false;
    }
    const double tolerance = coefficient ? t / k : t;
    polygon.HardFlushPoints();
    curve.CalculatePolygon(tolerance, polygon);
    // The tolerance really used is remembered, not t, because the next call compares against it.
    polygon.SetTolerance(tolerance);
    return true;
}

// ---------------------------------------------------------------- points stack

void GrCurvePointsStack::Push(const QgCartPoint& x, const QgCartPoint* n) {
    // Shifts the window by one point: a_ becomes the previous point, b_ becomes a_ and x becomes
    // b_, so a_ to b_ is the segment now being walked. Without n the following point is dropped,
    // so that a stale one is not used.
    if (previous_)
        *previous_ = a_;
    else
        previous_ = std::make_unique<QgCartPoint>(a_);
    a_ = b_;
    b_ = x;
    if (n)
        next_ = std::make_unique<QgCartPoint>(*n);
    else
        next_.reset();
}

// Gives the tangent at p from a circle through three neighbouring points. The radius is turned a
// quarter left and reversed if the points turn clockwise, so the result follows the direction of
// travel. For (1,0), (0,1), (-1,0) and p at (1,0) the radius is (1,0), the turn is 2 and the
// direction is (0,1). False means that no circle was found and the caller must use the segment.
bool GrCurvePointsStack::Direction(const QgCartPoint& p, qt::QgVector& dir) const {
    auto fromCircle = [&](const QgCartPoint& u, const QgCartPoint& v, const QgCartPoint& w) {
        QgCartPoint centre;
        if (!qt::CircleCentre3Points(u, v, w, centre)) return false;
        qt::QgVector radius(p.x - centre.x, p.y - centre.y);
        if (!radius.Normalize()) return false;
        dir = qt::QgVector(-radius.y, radius.x);
        const double turn = (v.x - u.x) * (w.y - v.y) - (v.y - u.y) * (w.x - v.x);
        if (turn < 0) dir = qt::QgVector(-dir.x, -dir.y);
        return true;
    };
    // Near a_ the triple with the previous point fits better, near b_ the one with the next. If
    // the first gives no circle, the second is still tried.
    if (previous_ && (!next_ || p.DistanceToPoint(a_) < p.DistanceToPoint(b_)))
        if (fromCircle(*previous_, a_, b_)) return true;
    if (next_) return fromCircle(a_, b_, *next_);
    return false;
}

// ---------------------------------------------------------------- line segments

GrBaseLinesegPainter::~GrBaseLinesegPainter() = default;

double GrBaseLinesegPainter::partLength(unsigned part, bool dash) const {
    return data_->pattern->GetPatternLength(part, dash);
}

GrDashCurveData* GrBaseLinesegPainter::segmentDash(const WsStyleId& id) const {
    // Null stands for a solid line, which is also what simplified drawing gets whatever the style.
    return SimplifyDrawing() || id.IsUndef() ? nullptr : GetGrCurveStylesBank().GetDash(id);
}

void GrBaseLinesegPainter::PutLineSeg(const WsStyleId& id, const QgLineSegment& seg, double t) {
    if (GrDashCurveData* dash = segmentDash(id))
        JustPutNoncontLineSeg(id, *dash, seg, t);
    else
        JustPutContLineSeg(seg);
}

void GrBaseLinesegPainter::PutLineSegHidePairs(const WsStyleId& id, const QgLineSegment& seg,
                                               const SArray<MdHidePair>* hide, double t) {
    if (!hide || hide->Count() == 0) {
        PutLineSeg(id, seg, t);
        return;
    }
    if (GrDashCurveData* dash = segmentDash(id))
        JustPutNoncontLineSegHidePairs(id, *dash, seg, *hide);
    else
        JustPutContLineSegHidePairs(seg, *hide);
}

// Compares the mapped point (len, len) with the mapped origin, so a shift in the mapping cancels
// out and one axis over the limit is enough. x and y give an origin mapped beforehand and count
// only when both are present.
bool GrBaseLinesegPainter::DistanceMorePixels(double len, double pixels, const double* x, const double* y) const {
    double ox, oy;
    if (x && y) {
        ox = *x;
        oy = *y;
    } else {
        PPtoLP(0, 0, ox, oy);
    }
    double lx, ly;
    PPtoLP(len, len, lx, ly);
    return std::fabs(lx - ox) > pixels || std::fabs(ly - oy) > pixels;
}

// Gaps of up to 1.5 pixels would hardly show, so the pattern may be drawn solid, unless it has
// pictures.
bool GrBaseLinesegPainter::PossibleSolidDrawing(const GrDashCurveData& dash) const {
    if (dash.ExistPicture()) return false;
    const double gap = dash.GetMaxGap();
    return gap <= 0 || !DistanceMorePixels(gap, 1.5);
}

void GrBaseLinesegPainter::JustPutContLineSeg(const QgLineSegment& seg) {
    // False means that there is nothing to draw here, and EndDrawCurve must then be left out as
    // well. The same holds for the other drawing methods.
    if (!BeginDrawCurve(seg, GetNullId())) return;
    P = seg.PointOn(0);
    GoUp();
    P = seg.PointOn(1);
    GoDn();
    EndDrawCurve(seg);
}

void GrBaseLinesegPainter::JustPutContLineSegHidePairs(const QgLineSegment& seg, const SArray<MdHidePair>& hide) {
    if (!BeginDrawCurve(seg, GetNullId())) return;
    P = seg.PointOn(0);
    GoUp();
    // The pairs are parameters on the segment and must be in ascending order without overlap,
    // since the pen just moves on from one to the next. A pair 0.25 to 0.5 leaves the strokes 0 to
    // 0.25 and 0.5 to 1.
    for (const MdHidePair& pair : hide) {
        P = seg.PointOn(pair.start);
        GoDn();
        P = seg.PointOn(pair.end);
        GoUp();
    }
    P = seg.PointOn(1);
    GoDn();
    EndDrawCurve(seg);
}

// Resets the pattern to the start of its first dash. P must hold the start point in model
// coordinates.
void GrBaseLinesegPainter::Begin(GrDashCurveData& dash) {
    if (!data_) data_ = std::make_unique<GrPainterData>();
    GrPainterData& d = *data_;
    d.points.reset();
    d.pattern = &dash;
    d.part = 0;
    d.inDash = true;
    d.remaining = dash.GetPatternLength(0, true);
    d.walkedInPattern = 0;
    d.walked = 0;
    d.lineLength = 0;
    d.lengthOpen = true;
    d.pictures = dash.ExistPicture();
    d.pictureDrawn = false;
    // GoUp still reads P as a model point, so the conversion to paper has to come after it.
    GoUp();
    PointToPaper(P);
}

// Moves to the neighbouring dash or gap. A part is a dash followed by its gap, so forward the part
// number changes on entering a dash and backward on entering a gap. With two parts the way forward
// is dash 0, gap 0, dash 1, gap 1 and then dash 0 again; the way back is the reverse.
void GrBaseLinesegPainter::NextPart(bool forward) {
    GrPainterData& d = *data_;
    const unsigned count = d.pattern->GetPatternsCount();
    d.inDash = !d.inDash;
    if (forward) {
        if (d.inDash) {
            d.part = d.part + 1 >= count ? 0 : d.part + 1;
            d.walkedInPattern = 0;
            d.pictureDrawn = false;
        }
    } else if (!d.inDash) {
        d.part = d.part == 0 ? (count ? count - 1 : 0) : d.part - 1;
        d.walkedInPattern = 0;
        d.pictureDrawn = false;
    }
    d.remaining = partLength(d.part, d.inDash);
}

// Moves the pattern by the paper length c without drawing. Backward it counts from the end of the
// pattern, so that a pattern starts c further on. With a dash of 6, a gap of 2 and c 13, one whole
// pattern comes off and 5 remain: 2 for the gap and 3 of the dash. Drawing then starts with 3 of
// dash, and 3 + 2 + 6 + 2 gives 13.
void GrBaseLinesegPainter::SetPhase(double c, bool forward) {
    GrPainterData& d = *data_;
    const unsigned count = d.pattern->GetPatternsCount();
    if (!forward) {
        d.part = count ? count - 1 : 0;
        d.inDash = false;
        d.remaining = partLength(d.part, false);
    }
    // Whole patterns are taken off at once, so the loop below has little left to walk even when c
    // is long.
    const double full = d.pattern->GetFullLength();
    if (full > LengthEps) {
        const double k = std::floor(c / full);
        if (k >= 1) {
            c -= k * full;
            if (!forward && c < LengthEps) {
                NextPart(false);
                return;
            }
        }
    } else {
        return;  // a pattern of no length has no phase
    }
    while (c > 0) {
        const double len = d.remaining;
        if (c <= len) {
            // Forward, the rest of the part is still to be drawn; backward, c itself is the piece
            // between here and the end of the part.
            d.remaining = forward ? len - c : c;
            return;
        }
        NextPart(forward);
        c -= len;
    }
}

// Draws the part's picture if its position lies within the next e of paper length. It must run
// before P moves, since the distance is counted from P. With position 5, 3 already walked in the
// pattern and e 4, the picture is 2 ahead.
void GrBaseLinesegPainter::CheckDrawPicture(double e, bool directPen) {
    GrPainterData& d = *data_;
    if (d.pictureDrawn) return;
    const GrCurveFontPicture* picture = d.pattern->GetPicture(d.part);
    if (!picture) return;
    const double at = picture->GetPosition() - d.walkedInPattern;
    if (!(at > -kPictureEps && at <= e + kPictureEps)) return;
    const qt::QgRect& box = picture->GetGabarit();
    if (box.IsEmpty()) return;
    // The whole box must lie on the line. With 11 walked, the picture 2 ahead and a box from -1 to
    // 1 it covers 12 to 14, so a line of length 13.5 does not get it. An unknown length leaves the
    // far end unchecked.
    const double from = d.walked + at + box.xmin, to = d.walked + at + box.xmax;
    if (!(from > -kPictureEps)) return;
    if (!d.lengthOpen && !(to < d.lineLength + kPictureEps)) return;
    d.pictureDrawn = true;
    DrawPicture(*picture, at, d.points.get(), directPen);
}

void GrBaseLinesegPainter::DrawPicture(const GrCurveFontPicture& picture, double d, const GrCurvePointsStack* stack,
                                       bool directPen) {
    // Tracing the picture overwrites P, which Step still needs, so both ends of the current
    // segment are kept and put back.
    const QgCartPoint savedP = P, savedQ = Q;
    P.MoveAlongLine(Q, d);
    qt::QgVector dir;
    if (!stack || !stack->Direction(P, dir)) {
        // Without a circle the direction is that of the segment, and for a segment of no length
        // the x axis.
        dir.Calculate(savedP, savedQ);
        if (!dir.Normalize()) dir = qt::QgVector(1, 0);
    }
    qt::QgVector normal(-dir.y, dir.x);
    normal.Normalize();
    const double offset = picture.GetOffset();
    P = QgCartPoint(P.x + offset * normal.x, P.y + offset * normal.y);
    QgMatrix matrix;
    // Rotation comes first, while the picture is still at its own origin; moving it first would
    // swing it around the origin of the paper.
    matrix.Rotate(qt::QgDirection(dir.x, dir.y));
    matrix.Move(P.x, P.y);
    if (pictureMode == 0) DrawFillings(picture, matrix);
    auto trace = [&](const qt::QgPolygon& line) {
        const auto& points = line.Points();
        for (std::size_t i = 0; i < points.size(); ++i) {
            P = points[i];
            P.Transform(matrix);
            GoToPaperPoint(i > 0);
        }
    };
    const auto& lines = picture.GetLines();
    const auto& pens = picture.GetPens();
    for (unsigned i = 0; i < lines.Count(); ++i) {
        if (!lines[i]) continue;
        // A line without a matching pen gets null here and is drawn with the pen already in use.
        const GrPen* pen = i < pens.Count() ? pens[i] : nullptr;
        BeginPictureLine(pen, directPen);
        trace(*lines[i]);
        EndPictureLine(pen, directPen);
    }
    // Mode 1 is set for measuring, where the outlines of the fillings are traced as pen moves to
    // count towards the extent.
    if (pictureMode == 1)
        for (const qt::QgPolygon* fill : picture.GetFills())
            if (fill) trace(*fill);
    P = savedP;
    Q = savedQ;
    // The picture left the pen elsewhere, so it goes back to the line, lifted.
    GoToPaperPoint(false);
}

// Walks from P to Q, both on paper, drawing dashes and skipping gaps. len must be their distance,
// as the split points are computed from it. A dash of 6 and a gap of 2 over a length of 10 give 6
// drawn, 2 skipped and 2 drawn; the other 4 of that dash stay in the state for the next segment.
void GrBaseLinesegPainter::Step(double len, bool forward, bool directPen) {
    GrPainterData& d = *data_;
    while (len > 0) {
        double e = std::fabs(d.remaining);
        if (e > LengthEps) {
            // The part reaches the end of the segment, or misses it by no more than the tolerance.
            // P is then set to Q itself, so rounding errors do not build up along the curve.
            const bool last = e - len > -LengthEps;
            if (last) e = len;
            if (d.pictures) CheckDrawPicture(e, directPen);
            if (last) {
                P = Q;
            } else {
                const double k = e / len;
                P = QgCartPoint(P.x + k * (Q.x - P.x), P.y + k * (Q.y - P.y));
            }
            GoToPaperPoint(d.inDash);
            d.remaining -= e;
            // A leftover of rounding is cleared, so the next turn passes to the next part without
            // drawing a speck.
            if (d.remaining < LengthEps) d.remaining = 0;
            d.walked += e;
            d.walkedInPattern += e;
            if (last) break;
        }
        len -= e;
        NextPart(forward);
    }
    P = Q;
}

// Scales the dashes, not the gaps, so that the pattern comes out even at the end of the line. An
// open line gets one more dash so that it also ends in one. Dash 6, gap 2 and length 31 give 3
// whole patterns: 31 minus 6 of gaps leaves 25 for 4 dashes, so the factor is 25/24 and each dash
// becomes 6.25. Closed, 3 dashes share the 25.
void GrBaseLinesegPainter::CorrectPartLen(GrDashCurveData& dash, double length, bool closed) {
    float sumDash = 0, sumGap = 0;
    const double full = dash.GetFullLength(&sumDash, &sumGap);
    if (full <= LengthEps) return;
    const double SD = sumDash, SG = sumGap;
    const double c = std::floor(length / full);
    const bool open = !closed;
    const double d0 = dash.GetPatternLength(0, true);
    if (dash.IsDirectPenForFrg()) {
        // The tolerance lets a length just short of a whole number of patterns count as that
        // number.
        const double n = std::max(c, std::floor((length + LengthEps) / full));
        const double h = n * SD + (open || n == 0 ? d0 : 0);
        if (h > LengthEps) {
            const double k = (length - n * SG) / h;
            // If the gaps alone fill the length, k is not positive and the pattern stays as it is.
            if (k > kFloatEps && std::fabs(1 - k) > kFloatEps) dash.ScaleVisibleDash(float(k), -1);
        }
        return;
    }
    double f, g;
    int kept = -1;
    if (dash.GetPatternsCount() == 1 || !dash.GetPicture(0)) {
        f = length - c * SG;
        g = c * SD + (open || c == 0 ? d0 : 0);
    } else {
        // The first dash carries a picture and keeps its length, so its share is taken out of both
        // sums and the other dashes make up the difference.
        f = length - c * (d0 + SG) - (open || c == 0 ? d0 : 0);
        g = c * SD - c * d0;
        kept = 0;
    }
    // This also covers a line shorter than one pattern whose first dash is kept: no dash is left
    // to stretch, and the division below would be by zero.
    if (std::fabs(g) < kFloatEps) return;
    const double factor = std::fabs(f / g);
    if (std::fabs(1 - factor) > kFloatEps) dash.ScaleVisibleDash(float(factor), kept);
}

// Draws one dashed segment. A smart pattern is fitted to the length; another one is placed so that
// a pattern starts at the parameter t, counting back from it when it lies beyond the start.
void GrBaseLinesegPainter::JustPutNoncontLineSeg(const WsStyleId& id, GrDashCurveData& dash, const QgLineSegment& seg,
                                                 double t) {
    if (dash.IsDegenerateDash()) {
        JustPutContLineSeg(seg);
        return;
    }
    if (!BeginDrawCurve(seg, id)) return;
    P = seg.PointOn(0);
    Begin(dash);
    Q = seg.PointOn(1);
    PointToPaper(Q);
    const double length = P.DistanceToPoint(Q);
    data_->lineLength = length;
    data_->lengthOpen = false;
    const bool directPen = dash.IsDirectPenForFrg();
    if (dash.IsSmart()) {
        CorrectPartLen(dash, length, false);
        // Begin took the length of the first dash before it was scaled, so it is read again.
        data_->remaining = partLength(data_->part, data_->inDash);
        Step(length, true, directPen);
        dash.RestoreAfterScale();
    } else {
        QgCartPoint anchor = seg.PointOn(t);
        PointToPaper(anchor);
        SetPhase(anchor.DistanceToPoint(P), t <= 0);
        Step(length, true, directPen);
    }
    EndDrawCurve(seg);
}

void GrBaseLinesegPainter::JustPutNoncontLineSegHidePairs(const WsStyleId& id, GrDashCurveData& dash,
                                                          const QgLineSegment& seg, const SArray<MdHidePair>& hide) {
    if (dash.IsDegenerateDash()) {
        JustPutContLineSegHidePairs(seg, hide);
        return;
    }
    if (!BeginDrawCurve(seg, id)) return;
    P = seg.PointOn(0);
    Begin(dash);
    const bool directPen = dash.IsDirectPenForFrg();
    for (const MdHidePair& pair : hide) {
        Q = seg.PointOn(pair.start);
        PointToPaper(Q);
        Step(P.DistanceToPoint(Q), true, directPen);
        Q = seg.PointOn(pair.end);
        PointToPaper(Q);
        // The pattern runs on under the hidden stretch, so dashes after it fall where they would
        // on an uninterrupted line.
        SetPhase(P.DistanceToPoint(Q), true);
        P = Q;
        GoToPaperPoint(false);
    }
    Q = seg.PointOn(1);
    PointToPaper(Q);
    Step(P.DistanceToPoint(Q), true, directPen);
    EndDrawCurve(seg);
}

// ---------------------------------------------------------------- curves

double GrBaseCurvePainter::sag() const {
    // The sag is divided by the scale so that the deviation looks the same at every size: scale 2
    // halves it in the model.
    const double scale = GetSumScale();
    return scale > 0 ? SyVars::DRAW_SAG / scale : SyVars::DRAW_SAG;
}

void GrBaseCurvePainter::PutUndefCurve(const WsStyleId& id, const QgCurve& curve, qt::QgPolygon* polygon,
                                       bool recalculate) {
    GrDashCurveData* dash = nullptr;
    if (!SimplifyDrawing()) dash = GetGrCurveStylesBank().GetDash(id);
    if (dash)
        JustPutNoncontCurve(id, *dash, curve, polygon, recalculate);
    else
        JustPutContCurve(curve, polygon);
}

void GrBaseCurvePainter::PutPartOfSpline(const QgCurve& curve, double t1, double t2) {
    if (!BeginDrawCurve(curve, GetNullId())) return;
    const std::vector<double> ts = approxParams(curve, sag(), t1, t2);
    for (std::size_t i = 0; i < ts.size(); ++i) {
        P = curve.PointOn(ts[i]);
        // The first point is reached with the pen up and the others with it down, which makes one
        // connected stroke.
        i ? GoDn() : GoUp();
    }
    EndDrawCurve(curve);
}

void GrBaseCurvePainter::JustPutContCurve(const QgCurve& curve, qt::QgPolygon* polygon) {
    if (curve.IsA() == qt::QgCurve::kLineSegment) {
        JustPutContLineSeg(static_cast<const QgLineSegment&>(curve));
        return;
    }
    if (!BeginDrawCurve(curve, GetNullId())) return;
    if (polygon) {
        // The polygon is the caller's cache and is recalculated just when its tolerance no longer
        // fits; without one the points are computed on each call.
        RefreshCurvePolygon(*polygon, curve, sag());
        const auto& points = polygon->Points();
        for (std::size_t i = 0; i < points.size(); ++i) {
            P = points[i];
            i ? GoDn() : GoUp();
        }
    } else {
        std::vector<double> ts;
        curve.ApproxParams(QgCurve::UsableSag(sag()), ts);
        for (std::size_t i = 0; i < ts.size(); ++i) {
            P = curve.PointOn(ts[i]);
            i ? GoDn() : GoUp();
        }
    }
    EndDrawCurve(curve);
}

// Draws a dashed curve as a chain of segments that share one pattern state. The points stay in
// model coordinates until they are needed; Begin converts the first and the paper helper the
// others.
void GrBaseCurvePainter::JustPutNoncontCurve(const WsStyleId& id, GrDashCurveData& dash, const QgCurve& curve,
                                             qt::QgPolygon* polygon, bool recalculate) {
    if (dash.IsDegenerateDash()) {
        JustPutContCurve(curve, polygon);
        return;
    }
    if (curve.IsA() == qt::QgCurve::kLineSegment) {
        JustPutNoncontLineSeg(id, dash, static_cast<const QgLineSegment&>(curve), 0);
        return;
    }
    if (!BeginDrawCurve(curve, id)) return;
    const bool smart = dash.IsSmart();
    const bool directPen = dash.IsDirectPenForFrg();
    const bool stack = dash.ExistPicture() && !noPointsStackKind(curve.IsA());
    auto paper = [&](const QgCartPoint& p) {
        QgCartPoint q = p;
        PointToPaper(q);
        return q;
    };
    std::vector<QgCartPoint> points;
    // A negative length means unknown; the pattern is then neither fitted to the curve nor are
    // pictures checked against its end.
    double length = -1;
    if (polygon) {
        if (recalculate) RefreshCurvePolygon(*polygon, curve, sag());
        points = polygon->Points();
        if (!points.empty() && smart) {
            double polyLength = polygon->CachedLength();
            // A negative cached length has not been computed yet.
            if (polyLength < 0) polyLength = polygon->CalculateLength();
            length = GetCurScale() * polyLength;
        }
    } else {
        if (smart && curve.HasLength()) length = GetCurScale() * curve.CalculateLength();
        std::vector<double> ts;
        curve.ApproxParams(QgCurve::UsableSag(sag()), ts);
        for (double t : ts) points.push_back(curve.PointOn(t));
    }
    if (!points.empty()) {
        if (smart && length >= 0) CorrectPartLen(dash, length, curve.IsClosed());
        P = points[0];
        Begin(dash);
        if (smart && length >= 0) {
            data_->lineLength = length;
            data_->lengthOpen = false;
            data_->remaining = partLength(data_->part, data_->inDash);
        }
        // This must follow Begin, which clears the stack and turns P into a paper point.
        if (stack) data_->points = std::make_unique<GrCurvePointsStack>(P);
        for (std::size_t i = 1; i < points.size(); ++i) {
            Q = paper(points[i]);
            if (data_->points) {
                // Only a polygon supplies the point ahead; otherwise directions come from the
                // points already passed.
                if (polygon && i + 1 < points.size()) {
                    const QgCartPoint after = paper(points[i + 1]);
                    data_->points->Push(Q, &after);
                } else {
                    data_->points->Push(Q);
                }
            }
            Step(P.DistanceToPoint(Q), true, directPen);
        }
    }
    dash.RestoreAfterScale();
    EndDrawCurve(curve);
}

// ---------------------------------------------------------------- the tool's painters

bool IsSimplifyDrawing(const GrDraw& tool) {
    if (SyVars::mode != 0) return false;
    return tool.GetScale() <= double(float(GetObjsOpt().minScaleDraw));
}

bool GrModelBaseCurvePainter::SimplifyDrawing() const { return IsSimplifyDrawing(tool_); }

// While the cache is being built, the curve goes into it and false stops the caller from drawing.
// Segments, lines and the hidden style named here are let through and drawn even then.
bool GrModelBaseCurvePainter::BeginDrawCurve(const QgCurve& curve, const WsStyleId& id) {
    if (tool_.IsEnableCacheDrawing() && !tool_.IsDrawNonScalableCurves() && tool_.IsCalcCacheNow()) {
        const int kind = curve.IsA();
        if (kind == qt::QgCurve::kLineSegment || kind == qt::QgCurve::kLine || id == WsStyleId(3, WsStyleId::HiddenStyle))
            return true;
        tool_.AddCurveToCache(curve, id, IsGeoPainter());
        return false;
    }
    return true;
}

void GrModelBaseCurvePainter::DrawFillings(const GrCurveFontPicture& picture, const QgMatrix& matrix) {
    if (picture.GetFills().Count() == 0) return;
    std::vector<qt::QgContour*> contours;
    for (const qt::QgPolygon* fill : picture.GetFills()) {
        if (!fill || fill->Count() == 0) continue;
        std::vector<QgCartPoint> points;
        for (QgCartPoint p : fill->Points()) {
            p.Transform(matrix);
            double x, y;
            // The matrix gives paper coordinates, while the region is filled in logical ones.
            PPtoLP(p.x, p.y, x, y);
            points.emplace_back(x, y);
        }
        contours.push_back(new qt::QgContour(new qt::QgPolyline(points, true)));
    }
    if (contours.empty()) return;
    qt::QgRegion region(contours);
    tool_.ShowColorFill(region, tool_.GetCurrentColor(), 0xFF000000u);
}

// The pen in use is kept for EndPictureLine, which must get the same arguments. There is room for
// one saved pen, so these calls cannot be nested.
void GrModelBaseCurvePainter::BeginPictureLine(const GrPen* pen, bool directPen) {
    if (directPen || !pen) return;
    tool_.GetCurrentPen(savedPen_);
    tool_.WantObjectPen(*pen);
}

void GrModelBaseCurvePainter::EndPictureLine(const GrPen* pen, bool directPen) {
    if (directPen || !pen) return;
    tool_.WantObjectPen(savedPen_);
}

// Takes P as a paper point, unlike modelTo, which takes it as a model point; mixing them up would
// map the point twice or not at all.
void GrModelBaseCurvePainter::GoToPaperPoint(bool down) {
    double x, y;
    tool_.PPtoDPCoords(P.x, P.y, x, y);
    down ? tool_.GoDn(x, y) : tool_.GoUp(x, y);
}

void GrModelBaseCurvePainter::modelTo(bool down) {
    double x, y;
    toDP(P.x, P.y, x, y, true);
    down ? tool_.GoDn(x, y) : tool_.GoUp(x, y);
}

void GrModelBaseCurvePainter::XYtoLP(double x, double y, Point_<long>& out) const {
    double dx, dy;
    toDP(x, y, dx, dy, false);
    out = Point_<long>(toLong(dx), toLong(dy));
}

void GrGeoCurvePainter::toDP(double x, double y, double& dx, double& dy, bool) const { tool_.GPtoDPCoords(x, y, dx, dy); }

void GrAnnCurvePainter::toDP(double x, double y, double& dx, double& dy, bool special) const {
    // Just pen moves ask for the special mapping; XYtoLP passes false and gets the ordinary one.
    if (special && tool_.IsTextOutSpecRegime())
        tool_.APtoDPSpecCoords(x, y, dx, dy);
    else
        tool_.APtoDPCoords(x, y, dx, dy);
}

// ---------------------------------------------------------------- measuring

GrCurveGabCalculator::GrCurveGabCalculator(MdCalcGabData& data, GrDashCurveData& dash, const QgCurve& curve, bool geo)
    : data_(data), geo_(geo) {
    // The measuring is done by this constructor. Pattern lengths are paper lengths, so the curve
    // is walked at the size given by the scale; a scale near zero counts as 1.
    if (geo && data.mode == 2) {
        scaled_ = true;
        scale_ = data.scale < LengthEps ? 1 : data.scale;
    }
    // The mode must be set before the walk below, or the fillings would not be traced.
    pictureMode = 1;
    JustPutNoncontCurve(GetNullId(), dash, curve, nullptr, true);
}

void GrCurveGabCalculator::PointToPaper(QgCartPoint& p) const {
    const SArray<QgMatrix>* stack = geo_ ? data_.geoMatrices : data_.annMatrices;
    // The last matrix of the stack is the one in force.
    if (stack && stack->Count()) p.Transform((*stack)[stack->Count() - 1]);
    if (scaled_) p = QgCartPoint(p.x * scale_, p.y * scale_);
}

void GrCurveGabCalculator::includePaper(const QgCartPoint& p) {
    // The scale is taken out again, so the rectangle stays in unscaled units: at scale 2 a point
    // at 3 is walked at 6 and included as 3.
    if (scaled_)
        data_.rect.Include(p.x / scale_, p.y / scale_);
    else
        data_.rect.Include(p);
}

void GrCurveGabCalculator::includeModel() {
    QgCartPoint p = P;
    PointToPaper(p);
    includePaper(p);
}

void GrCurveGabCalculator::XYtoLP(double x, double y, Point_<long>& out) const {
    QgCartPoint p(x, y);
    PointToPaper(p);
    out = Point_<long>(toLong(p.x), toLong(p.y));
}

void AddStylePicturesGabarit(const WsStyleId& id, const qt::QgCurve& curve, MdCalcGabData& data, bool geo) {
    if (id.IsSystemStyle() || id.IsUndef()) return;
    GrDashCurveData* dash = GetGrCurveStylesBank().GetDash(id);
    if (!dash || !dash->ExistPicture()) return;
    // Constructing the object does the work; it extends the rectangle in data.
    GrCurveGabCalculator calculator(data, *dash, curve, geo);
}

// ---------------------------------------------------------------- entry points

void CurvePainters::PutAnnLineSeg(GrDraw& tool, const WsStyleId& id, const QgLineSegment& seg,
                                  const SArray<MdHidePair>* hide, double t) {
    GrAnnCurvePainter(tool).PutLineSegHidePairs(id, seg, hide, t);
}

void CurvePainters::PutGeoLineSeg(GrDraw& tool, const WsStyleId& id, const QgLineSegment& seg, double t) {
    GrGeoCurvePainter(tool).PutLineSeg(id, seg, t);
}

void CurvePainters::PutContAnnLineSeg(GrDraw& tool, const QgLineSegment& seg) {
    GrAnnCurvePainter(tool).PutLineSeg(GetNullId(), seg, 0);
}

void CurvePainters::PutContGeoLineSeg(GrDraw& tool, const QgLineSegment& seg) {
    GrGeoCurvePainter(tool).PutLineSeg(GetNullId(), seg, 0);
}

void CurvePainters::PutPartOfSpline(GrDraw& tool, const QgCurve& curve, double t1, double t2) {
    GrGeoCurvePainter(tool).PutPartOfSpline(curve, t1, t2);
}

void CurvePainters::PutContGeoCurve(GrDraw& tool, const QgCurve& curve, QgPolygon* polygon) {
    GrGeoCurvePainter(tool).PutContCurve(curve, polygon);
}

void CurvePainters::PutContAnnCurve(GrDraw& tool, const QgCurve& curve, QgPolygon* polygon) {
    GrAnnCurvePainter(tool).PutContCurve(curve, polygon);
}

void CurvePainters::PutGeoCurve(GrDraw& tool, const WsStyleId& id, const QgCurve& curve, QgPolygon* polygon) {
    GrGeoCurvePainter(tool).PutUndefCurve(id, curve, polygon, true);
}

void CurvePainters::PutAnnCurve(GrDraw& tool, const WsStyleId& id, const QgCurve& curve, QgPolygon* polygon) {
    GrAnnCurvePainter(tool).PutUndefCurve(id, curve, polygon, true);
}

void CurvePainters::PutContGeoCurves(GrDraw& tool, const RPArray<QgCurve>& curves) {
    GrGeoCurvePainter painter(tool);
    // One painter serves the whole array, and null entries are skipped.
    for (const QgCurve* curve : curves)
        if (curve) painter.PutContCurve(*curve, nullptr);
}

void CurvePainters::PutGeoCurves(GrDraw& tool, const WsStyleId& id, const RPArray<QgCurve>& curves) {
    GrGeoCurvePainter painter(tool);
    for (const QgCurve* curve : curves)
        if (curve) painter.PutUndefCurve(id, *curve, nullptr, true);
}

void CurvePainters::PutAuxLine(GrDraw& tool, const qt::QgLine& line, bool ray) {
    if (tool.IsCalcCacheNow()) {
        tool.AddAuxLineToCache(line, ray);
        return;
    }
    const QgCartPoint o = line.Origin();
    const qt::QgDirection& dir = line.Direction();
    double x0, y0, x1, y1;
    tool.GPtoDPCoords(o.x, o.y, x0, y0);
    // Mapping a second point 100 units along the line gives its direction after rotation or
    // mirroring. If both points fall together there is no direction, and nothing is drawn.
    tool.GPtoDPCoords(o.x + 100 * dir.ax, o.y + 100 * dir.ay, x1, y1);
    qt::QgVector v(x1 - x0, y1 - y0);
    if (std::fabs(v.x) < LengthEps && std::fabs(v.y) < LengthEps) return;
    v.Normalize();
    tool.DrawAuxLine(double(toLong(x0)), double(toLong(y0)), v.y, v.x, ray);
}

bool CurvePainters::IsAnnDistanceMorePixels(GrDraw& tool, double len, double pixels, const double* x, const double* y) {
    return GrAnnCurvePainter(tool).DistanceMorePixels(len, pixels, x, y);
}

} // namespace ornil2
