/*
 * Keeps the state of an abstract drawing tool and turns rectangles, segments, lines and rays into
 * pen moves, GoUp to a start and GoDn along a stroke. BeginDraw resets the matrices and rectangles
 * through InitTool before it sets the drawing area, and EndDraw drops the rectangles. Two matrix
 * stacks, Ann and Geo, are kept in parallel, and a change to either is reported through its
 * OnAnnMatrChanged or OnGeoMatrChanged hook. Outlines given in AP, GP or PP coordinates pass
 * through one shared step that converts each point before the pen moves.
 */
#include "ornil2/drawing/GrDraw.h"

#include <QWidget>
#include <cfloat>
#include <cmath>

#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/drawing/DrawPenState.h"

namespace ornil2 {

using outside::quetra::QgFloatPoint;

namespace {

bool previewOSDialog = false;

// The identity, answered by the matrix accessors of a tool whose stacks InitTool has not filled.
const outside::quetra::QgMatrix& identity() {
    static const outside::quetra::QgMatrix m;
    return m;
}

void pushTop(SArray<outside::quetra::QgMatrix>& stack, const outside::quetra::QgMatrix& m) { stack.Add(m); }

const outside::quetra::QgMatrix& top(const SArray<outside::quetra::QgMatrix>& stack) {
    return stack.Count() ? stack[stack.Count() - 1] : identity();
}

// A stack is never left empty: removing the last matrix puts an identity in its place, so surplus
// calls of DelAnnMatr or DelGeoMatr do no harm.
void popTop(SArray<outside::quetra::QgMatrix>& stack) {
    if (stack.Count()) stack.RemoveInd(stack.Count() - 1);
    if (stack.Count() == 0) stack.Add(outside::quetra::QgMatrix());
}

} // namespace

GrDraw::GrDraw() : pen_(new GrDrawPenState) {}

// The copy needs its own pen state and filter because the destructor deletes both. The device
// context, matrix stacks and rectangles are not taken from the other tool.
GrDraw::GrDraw(const GrDraw& other)
    : pen_(new GrDrawPenState(*other.pen_)),
      filter_(other.filter_ ? new GrFilter(*other.filter_) : nullptr),
      scale_(other.scale_),
      z_(other.z_),
      metafile_(other.metafile_) {}

GrDraw::~GrDraw() {
    delete filter_;
    delete pen_;
    // The rectangles go with their owning stacks; an owned DC only with Destroy or SetDrawDC.
}

// The former context is deleted only if the tool owned it and it is a different object; passing
// the same pointer again just updates ownership and background. The background goes to the pen
// state too, as the colour rules read it there.
void GrDraw::SetDrawDC(DeviceContext* dc, bool owns, COLORREF background) {
    if (ownsDC_ && dc_ && dc_ != dc) delete dc_;
    dc_ = dc;
    ownsDC_ = owns;
    background_ = background;
    metafile_ = dc && dc->IsMetafileDC();
    pen_->background = background;
}

COLORREF GrDraw::penBackgroundColor() const { return pen_->background; }
void GrDraw::setPenBackgroundColor(COLORREF colour) { pen_->background = colour; }

// Clearing dc_ makes a second call harmless, since the deletion tests the pointer as well as the
// ownership flag.
void GrDraw::ShutDownDrawTool() {
    if (ownsDC_ && dc_) delete dc_;
    dc_ = nullptr;
    metafile_ = false;
}

const MdViewVisualEditor* GrDraw::BeginDraw(double x1, double y1, double x2, double y2, bool) {
    // Read before InitTool, which sets mountedView_ to null; the caller gets the earlier view
    // back.
    const MdViewVisualEditor* mounted = mountedView_;
    InitTool();
    // Corners may come in any order and are sorted so that min does not exceed max. This has to
    // follow InitTool, which empties the rectangle stacks.
    auto* rect = new QgRect(x1, y1, x2, y2);
    if (x2 < x1) std::swap(rect->xmin, rect->xmax);
    if (y1 > y2) std::swap(rect->ymin, rect->ymax);
    SetAnnRect(rect);
    MakeCurrentDraw();
    return mounted;
}

void GrDraw::EndDraw() { flushRects(); }

void GrDraw::flushRects() {
    annRects_.Flush();
    geoRects_.Flush();
}

void GrDraw::SetZCoord(float z) { z_ = z < kMinZ ? kMinZ : z; }

void GrDraw::ShiftZCoord() { z_ += kZStep; }

void GrDraw::DrawPolyline(const QgPolygon& polygon) {
    std::vector<QgFloatPoint> points;
    polygon.GetPoints(points);
    // A single point makes no stroke, and points[0] needs at least one.
    if (points.size() < 2) return;
    GoUp(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) GoDn(points[i].x, points[i].y);
}

// This version reports that no world transform is used and resets xf to the identity, so the
// caller never reads stale values.
bool GrDraw::IsDrawTextWorldTransform(XFORM& xf, double) const {
    xf = XFORM();
    return false;
}

// Keeps the tool's and the pen state's backgrounds equal, whereas setPenBackgroundColor changes
// only the latter.
void GrDraw::SetBkgColor(COLORREF colour) {
    background_ = colour;
    pen_->background = colour;
}

void GrDraw::DelGeoScale(double k) {
    // A zero, tiny or negative factor is ignored, which rules out a division by zero.
    if (k > DBL_EPSILON) geoScale_ /= k;
}

// ---------------------------------------------------------------- matrices

const GrDraw::QgMatrix& GrDraw::AnnMatr() const { return top(annMatrices_); }
const GrDraw::QgMatrix& GrDraw::GeoMatr() const { return top(geoMatrices_); }

// Each entry is the full product with those below it, so removing the top restores the earlier
// transform without an inverse. Here m is the left factor; AddAnnMatrInverse makes it the right
// one.
void GrDraw::AddAnnMatr(const QgMatrix& m) {
    pushTop(annMatrices_, m * AnnMatr());
    OnAnnMatrChanged();
}

void GrDraw::AddAnnMatrInverse(const QgMatrix& m) {
    pushTop(annMatrices_, AnnMatr() * m);
    OnAnnMatrChanged();
}

void GrDraw::DelAnnMatr() {
    popTop(annMatrices_);
    OnAnnMatrChanged();
}

// Pushes m as it is, not multiplied by the current matrix. The former one stays below and returns
// with DelGeoMatr.
void GrDraw::SetGeoMatr(const QgMatrix& m) {
    pushTop(geoMatrices_, m);
    OnGeoMatrChanged();
}

void GrDraw::AddGeoMatr(const QgMatrix& m) {
    pushTop(geoMatrices_, m * GeoMatr());
    OnGeoMatrChanged();
}

void GrDraw::DelGeoMatr() {
    popTop(geoMatrices_);
    OnGeoMatrChanged();
}

// Resets only the top matrices, in place, so the depth of the stacks and later removals are
// unaffected. The Geo matrix keeps geoScale_ on its first two diagonal elements.
void GrDraw::SetOriginMatrixNull() {
    // Both stacks need an entry first, because Count() - 1 is used as an index below.
    if (annMatrices_.Count() == 0) annMatrices_.Add(QgMatrix());
    if (geoMatrices_.Count() == 0) geoMatrices_.Add(QgMatrix());
    annMatrices_[annMatrices_.Count() - 1].Init();
    QgMatrix& geo = geoMatrices_[geoMatrices_.Count() - 1];
    geo.Init();
    geo(0, 0) = geoScale_;
    geo(1, 1) = geoScale_;
    OnGeoMatrChanged();
    OnAnnMatrChanged();
}

// Saves whole stacks, not just their tops, so PopMatrix undoes any number of additions and
// removals made in between.
void GrDraw::PushMatrix() {
    savedAnn_.push_back(annMatrices_);
    savedGeo_.push_back(geoMatrices_);
}

void GrDraw::PopMatrix() {
    // A pop without its push would read a copy that was never made: it does nothing.
    if (savedAnn_.empty() || savedGeo_.empty()) return;
    annMatrices_ = savedAnn_.back();
    geoMatrices_ = savedGeo_.back();
    savedAnn_.pop_back();
    savedGeo_.pop_back();
    // The hooks run only after both stacks are back, so neither sees one restored and the other
    // not.
    OnGeoMatrChanged();
    OnAnnMatrChanged();
}

void GrDraw::DelAnnRect() {
    if (annRects_.Count()) annRects_.RemoveInd(annRects_.Count() - 1);
}

void GrDraw::DelGeoRect() {
    if (geoRects_.Count()) geoRects_.RemoveInd(geoRects_.Count() - 1);
}

// Leaves one identity in each matrix stack, both scales at 1 and no rectangles. The pen state, z
// coordinate and device context are untouched.
void GrDraw::InitTool() {
    mountedView_ = nullptr;
    geoMatrices_.Flush();
    geoMatrices_.Add(QgMatrix());
    OnGeoMatrChanged();
    annMatrices_.Flush();
    annMatrices_.Add(QgMatrix());
    OnAnnMatrChanged();
    geoScale_ = 1.0;
    annScale_ = 1.0;
    flushRects();
}

// ---------------------------------------------------------------- conversions and outlines

GrDraw::QgCartPoint GrDraw::LPtoPP(const Point_<long>& p) const {
    QgCartPoint out;
    LPtoPP(p, out);
    return out;
}

void GrDraw::LPtoPP(const Point_<long>& p, QgCartPoint& out) const {
    out = QgCartPoint(double(p.x), double(p.y));
    DPtoPPPoint(out);
}

void GrDraw::LPtoPP(long x, long y, QgCartPoint& out) const { LPtoPP(Point_<long>(x, y), out); }

// The member pointer selects the coordinate system, so the GoUpTo and GoDnTo methods and traceRect
// share this one step.
void GrDraw::penTo(Conversion convert, bool down, double x, double y) {
    double dx, dy;
    (this->*convert)(x, y, dx, dy);
    down ? GoDn(dx, dy) : GoUp(dx, dy);
}

void GrDraw::GoUpToAP(double x, double y) { penTo(&GrDraw::APtoDPCoords, false, x, y); }
void GrDraw::GoDnToAP(double x, double y) { penTo(&GrDraw::APtoDPCoords, true, x, y); }
void GrDraw::GoUpToGP(double x, double y) { penTo(&GrDraw::GPtoDPCoords, false, x, y); }
void GrDraw::GoDnToGP(double x, double y) { penTo(&GrDraw::GPtoDPCoords, true, x, y); }
void GrDraw::GoUpToPP(double x, double y) { penTo(&GrDraw::PPtoDPCoords, false, x, y); }
void GrDraw::GoDnToPP(double x, double y) { penTo(&GrDraw::PPtoDPCoords, true, x, y); }

void GrDraw::traceRect(Conversion convert, const QgRect& r) {
    // An inverted rectangle draws nothing, but one of zero width or height passes and is drawn as
    // a line.
    if (r.xmax < r.xmin || r.ymax < r.ymin) return;
    penTo(convert, false, r.xmin, r.ymin);
    penTo(convert, true, r.xmin, r.ymax);
    penTo(convert, true, r.xmax, r.ymax);
    penTo(convert, true, r.xmax, r.ymin);
    // Returns to the starting corner, since the outline is not closed by itself.
    penTo(convert, true, r.xmin, r.ymin);
}

void GrDraw::PutAnnRect(const QgRect& r) { traceRect(&GrDraw::APtoDPCoords, r); }
void GrDraw::PutPaperRect(const QgRect& r) { traceRect(&GrDraw::PPtoDPCoords, r); }

void GrDraw::PutPaperSegm(const QgCartPoint& a, const QgCartPoint& b) {
    GoUpToPP(a.x, a.y);
    GoDnToPP(b.x, b.y);
}

// Converts the origin and a point far along the x axis and measures the direction between them;
// the subtraction removes any shift. The result lies from 0 up to a full turn: a direction of -π/2
// becomes 3π/2.
double GrDraw::GetCurrentCSAngle() const {
    double x0, y0, x1, y1;
    APtoDPCoords(0, 0, x0, y0);
    APtoDPCoords(10000, 0, x1, y1);
    const double dx = x1 - x0, dy = y1 - y0;
    if (std::fabs(dx) < 1e-30 && std::fabs(dy) < 1e-30) return 0;
    double angle = std::atan2(dy, dx);
    // Rounding noise just below zero would otherwise be lifted to almost a full turn.
    if (std::fabs(angle) < 1e-15) return 0;
    if (angle < 0) angle += 2 * M_PI;
    return angle;
}

// Half the snap cursor's size as a PP distance, measured at the window's centre, or around (0, 0)
// without a window. Both axes are measured and the smaller distance is returned, as their scales
// may differ.
double GrDraw::GetSnapLimit(HWND window) const {
    long cx = 0, cy = 0;
    if (window) {
        const QRect r = window->rect();  // the client area, from (0, 0)
        // QRect::right() is the last pixel inside, so 1 is added: a width of 800 gives (0 + 800) /
        // 2 = 400.
        cx = (long(r.left()) + long(r.right() + 1)) / 2;
        cy = (long(r.top()) + long(r.bottom() + 1)) / 2;
    }
    const long h = GetSnapCursorSize() / 2;
    double px, py, ax, ay, bx, by;
    DPtoPPCoords(double(cx), double(cy), px, py);
    DPtoPPCoords(double(cx + h), double(cy), ax, ay);
    DPtoPPCoords(double(cx), double(cy + h), bx, by);
    return std::min(std::hypot(ax - px, ay - py), std::hypot(bx - px, by - py));
}

// ---------------------------------------------------------------- straight lines and rays

namespace {
constexpr double kDirEps = 1.1920929e-7;
long trunc(double v) { return long(v); }
} // namespace

// Draws the part of an endless line through (x, y) that crosses rect. The direction comes as dy
// before dx. The caller's rect is converted in place and holds logical coordinates afterwards.
void GrDraw::StraightLine(TRect& rect, double x, double y, double dy, double dx) {
    if (!dc_) return;
    dc_->DPtoLP(rect);
    const double left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
    // Lines along an axis are handled apart: a tiny dy would make the slope below infinite or
    // huge, and a tiny dx would make the later divisions by k fail.
    if (std::fabs(dx) < kDirEps) {
        if (left < x && x < right) {
            GoUp(x, top);
            GoDn(x, bottom);
        }
        return;
    }
    if (std::fabs(dy) < kDirEps) {
        if (top < y && y < bottom) {
            GoUp(left, y);
            GoDn(right, y);
        }
        return;
    }
    const double k = dx / dy;
    // The x positions where the line meets the bottom and top edges. With a rectangle of 0-100,
    // the point (50, 20), dx 2 and dy 1, k is 2, xb is 210 and xt is 10.
    const long xb = trunc(x - k * (y - bottom));
    const long xt = trunc(x - k * (y - top));
    if (xb == xt) {
        GoUp(double(xb), top);
        GoDn(double(xt), bottom);
        return;
    }
    if (double(std::min(xb, xt)) < right && double(std::max(xb, xt)) > left) {
        double yl = y - (x - left) / k;
        double yr = y - (x - right) / k;
        // The comparison tells which way the line leans, and so which edge limits each end. In the
        // example yl is -5, raised to 0, and yr is 45, so the stroke runs from (10, 0) to (100,
        // 45).
        if (xb <= xt) {
            yl = std::min(yl, bottom);
            yr = std::max(yr, top);
        } else {
            yl = std::max(yl, top);
            yr = std::min(yr, bottom);
        }
        GoUp(std::max(double(std::min(xb, xt)), left), double(trunc(yl)));
        GoDn(std::min(double(std::max(xb, xt)), right), double(trunc(yr)));
    }
}

// Like StraightLine, but starts at (x, y) and goes only along (dx, dy); the order of the arguments
// is again dy, dx.
void GrDraw::StraightRay(TRect& rect, double x, double y, double dy, double dx) {
    if (!dc_) return;
    dc_->DPtoLP(rect);
    const double left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
    auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    if (std::fabs(dx) < kDirEps) {
        if (!(left < x && x < right)) return;
        // Multiplying by bottom - top makes the sign mean "towards the bottom edge" whichever of
        // the two values is larger.
        const int s = sign(dy * (bottom - top));
        if ((y < top && s > 0) || (y > bottom && s < 0)) {
            GoUp(x, top);
            GoDn(x, bottom);
        } else if (s > 0) {
            GoUp(x, y);
            GoDn(x, bottom);
        } else {
            GoUp(x, top);
            GoDn(x, y);
        }
        return;
    }
    if (std::fabs(dy) < kDirEps) {
        if (!(top < y && y < bottom)) return;
        const int s = sign(dx * (right - left));
        if ((x < left && s > 0) || (x > right && s < 0)) {
            GoUp(left, y);
            GoDn(right, y);
        } else if (s > 0) {
            GoUp(x, y);
            GoDn(right, y);
        } else {
            GoUp(left, y);
            GoDn(x, y);
        }
        return;
    }
    const bool inside = x >= left && x <= right && y >= top && y <= bottom;
    if (!inside) {
        const bool towards = (x < left && dx > 0) || (x > right && dx < 0) || (y < top && dy > 0) || (y > bottom && dy < 0);
        if (towards) {
            // StraightLine converts the rectangle to logical units itself, so it must be turned
            // back first or it would be converted twice.
            dc_->LPtoDP(rect);
            StraightLine(rect, x, y, dy, dx);
        }
        return;
    }
    const double k = dx / dy;
    const long xb = trunc(x - k * (y - bottom));
    const long xt = trunc(x - k * (y - top));
    // The dot product of the ray's direction with the vector from the top crossing to the bottom
    // one; positive means the ray leaves on the bottom side. In StraightLine's example it is 1 *
    // 100 + 2 * 200 = 500, and the ray ends at (100, 45).
    const double s = dy * (bottom - top) + dx * double(xb - xt);
    if (xb == xt) {
        if (s > 0) {
            GoUp(x, y);
            GoDn(double(xb), bottom);
        } else {
            GoUp(double(xt), top);
            GoDn(x, y);
        }
        return;
    }
    if (double(std::min(xb, xt)) >= right || double(std::max(xb, xt)) <= left) return;
    double yl = y - (x - left) / k;
    double yr = y - (x - right) / k;
    if (xb <= xt) {
        yl = std::min(yl, bottom);
        yr = std::max(yr, top);
    } else {
        yl = std::max(yl, top);
        yr = std::min(yr, bottom);
    }
    GoUp(x, y);
    if (s > 0) {
        if (xb < xt)
            GoDn(std::max(double(xb), left), double(trunc(yl)));
        else
            GoDn(std::min(double(xb), right), double(trunc(yr)));
    } else {
        if (xb < xt)
            GoDn(std::min(double(xt), right), double(trunc(yr)));
        else
            GoDn(std::max(double(xt), left), double(trunc(yl)));
    }
}

// Context data must be released through the tool that made it while the object still exists, so
// the deletion comes last.
void GrDraw::DeleteBitmapDrawer(BitmapDrawer* drawer) {
    if (!drawer) return;
    if (drawer->IsContextData())
        if (GrDraw* owner = drawer->GetOwnerTool()) owner->ReleaseContextData(*drawer);
    delete drawer;
}

void GrDraw::DeleteAuxTexture(AuxTexture* texture) {
    if (!texture) return;
    if (texture->IsContextData())
        if (GrDraw* owner = texture->GetOwnerTool()) owner->ReleaseContextData(*texture);
    delete texture;
}

// ---------------------------------------------------------------- filter queries

bool IsEnableDrawOutsideFrame(const GrFilter* f) { return !f || f->PaintOutsideFrame(); }
bool IsEnableDrawInsideFrame(const GrFilter* f) { return !f || f->PaintInsideFrame(); }
bool IsEnableDrawStamp(const GrFilter* f) { return !f || f->PaintTitleBlock(); }
// Unlike the other queries, which allow drawing when there is no filter, this one needs a filter
// that asks for the raster frame.
bool IsEnableDrawRasterFrame(const GrFilter* f) { return f && f->IsRasterFrame(); }
bool IsEnableDrawRaster(const GrFilter* f) { return !f || f->IsType(kRasterObjectType); }

void SetCurrentDCforPreviewOSDialog(bool on) { previewOSDialog = on; }
bool IsCurrentDCforPreviewOSDialog() { return previewOSDialog; }

} // namespace ornil2
