// The device context: limited lines, fractional conversions, the clip stack, dotted lines, framed
// rectangles and bitmaps, and the contexts of windows, the screen and memory.
#include "ornil2/drawing/gdi/GDC.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/drawing/GrDraw.h"
#include "ornil2/drawing/gdi/RasterWindow.h"

namespace ornil2 {

namespace {

// Halves away from zero, in double precision.
double nearest(double v) { return v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

// The result is held to the 32-bit range even where long is wider, so it still fits the int
// coordinates of the device. For example 2.5 gives 3, -2.5 gives -3 and 3e9 gives 2147483647.
long nearestLong(double v) {
    const double r = nearest(v);
    if (r >= 2147483647.0) return 2147483647L;
    if (r <= -2147483648.0) return -2147483648L;
    return long(r);
}

// A negative length means the text ends at its terminating zero; otherwise exactly length units
// are copied, zeros included, so the caller must have that many. A null pointer gives an empty
// string whatever the length.
std::u16string textOf(const char16_t* text, int length) {
    if (!text) return {};
    if (length < 0) return std::u16string(text);
    return std::u16string(text, std::size_t(length));
}

} // namespace

// ---------------------------------------------------------------- construction

GDC::GDC(RasterDevice* device, bool deleteOnDestroy) : device_(device), deleteOnDestroy_(deleteOnDestroy) {
    // Window and screen contexts keep their coordinates inside the limits; all others take any.
    big_ = !(device_ && GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY && device_->ObjectType() == OBJ_DC);
    // InitGdc leaves big_ alone, so the choice made above stands for the life of the context.
    InitGdc();
}

GDC::GDC() { InitGdc(); }

// The copy draws on the same device but does not own it, so the device must outlive the copy.
// InitGdc is not run, which leaves the device's modes as they are, and the clip stack is not
// copied: regions pushed through the other context have to be popped there.
GDC::GDC(const GDC& other)
    : device_(other.device_),
      deleteOnDestroy_(false),
      xAbove_(other.xAbove_),
      xBelow_(other.xBelow_),
      yAbove_(other.yAbove_),
      yBelow_(other.yBelow_),
      position_(other.position_),
      backgroundMode_(other.backgroundMode_),
      windowOrg_(other.windowOrg_),
      localDpi_(other.localDpi_),
      big_(other.big_) {}

GDC::~GDC() {
    // Entries left on the clip stack are not popped: whoever pushes pops.
    if (deleteOnDestroy_) delete device_;
}

// The order matters: the background mode is read before SetDefMode makes the device transparent,
// so backgroundMode_ holds the mode the device came with.
void GDC::InitGdc() {
    localDpi_ = 0;
    xAbove_ = xBelow_ = yAbove_ = yBelow_ = false;
    position_ = {};
    windowOrg_ = {};
    backgroundMode_ = device_ ? device_->GetBkMode() : TRANSPARENT;
    SetDefMode();
}

void SetDefaultMode(RasterDevice* device) {
    if (!device) return;
    device->SetBkMode(TRANSPARENT);
    device->SetTextAlign(TA_BASELINE);
}

void GDC::SetDefMode() { SetDefaultMode(device_); }

// The caller owns the returned context. The new device goes with it only when deleteOnDestroy is
// true; otherwise the caller has to delete the device too.
GDC* GDC::CreateCompatibleGDC(bool deleteOnDestroy) const {
    return new GDC(RasterDevice::CreateCompatible(device_), deleteOnDestroy);
}

// backgroundMode_ is a single slot and not a stack, so a nested call replaces the mode remembered
// by the outer one.
int GDC::SaveDCEx() {
    const int saved = SaveDC();
    backgroundMode_ = GetBkMode();
    return saved;
}

// In the GDI convention -1 names the state saved last, so calls have to pair with SaveDCEx, the
// latest first.
bool GDC::RestoreDCEx() const {
    if (device_) device_->SetBkMode(backgroundMode_);
    return device_ && device_->RestoreDC(-1);
}

// Millimetres per pixel, taken from the horizontal measures alone: 320 mm over 1280 pixels gives
// 0.25. Without a device the resolution reads as 0 and the answer is -1, which also avoids the
// division.
double GDC::GetAspectXY() const {
    const int res = GetDeviceCaps(HORZRES);
    return res ? double(GetDeviceCaps(HORZSIZE)) / res : -1.0;
}

// ---------------------------------------------------------------- slots

int GDC::SaveDC() const { return device_ ? device_->SaveDC() : 0; }
bool GDC::RestoreDC(int saved) { return device_ && device_->RestoreDC(saved); }

// old receives the position as the caller last gave it, even one outside the limits, and it is
// filled in whether or not the move succeeds.
bool GDC::MoveTo(TPoint p, TPoint& old) {
    old = position_;
    return MoveTo(p.x, p.y);
}
bool GDC::MoveTo(TPoint p) { return MoveTo(p.x, p.y); }
bool GDC::MoveTo(Point_<long> p, Point_<long>& old) {
    old = Point_<long>(position_.x, position_.y);
    return MoveTo(int(p.x), int(p.y));
}
bool GDC::MoveTo(Point_<long> p) { return MoveTo(int(p.x), int(p.y)); }
bool GDC::MoveTo(long x, long y) { return MoveTo(int(x), int(y)); }
bool GDC::LineTo(TPoint p) { return LineTo(p.x, p.y); }
bool GDC::LineTo(Point_<long> p) { return LineTo(int(p.x), int(p.y)); }
bool GDC::LineTo(long x, long y) { return LineTo(int(x), int(y)); }

// The position is recorded even without a device. In a limited context a point outside is not sent
// to the device; the four flags note on which side it lies, and LineTo later works out where the
// line enters. Such a move still counts as done and returns true.
bool GDC::MoveTo(int x, int y) {
    position_ = {x, y};
    if (!device_) return false;
    if (big_) return device_->MoveToEx(x, y, nullptr);
    const int lo = SyVars::minClipInt, hi = SyVars::maxClipInt;
    xAbove_ = x > hi;
    xBelow_ = x < lo;
    yAbove_ = y > hi;
    yBelow_ = y < lo;
    if (!xAbove_ && !xBelow_ && !yAbove_ && !yBelow_) return device_->MoveToEx(x, y, nullptr);
    return true;
}

// Draws from position_ to the given point. With big_ set the device gets the point as it is;
// otherwise both ends are brought within the limits along the line's own slope. A line of no
// length returns true at once, before the device is even looked at.
bool GDC::LineTo(int x1, int y1) {
    if (x1 == position_.x && y1 == position_.y) return true;
    if (!device_) {
        position_ = {x1, y1};
        return false;
    }
    if (big_) {
        device_->LineTo(x1, y1);
        position_ = {x1, y1};
        return true;
    }
    // The limits are taken as doubles, and the differences below too, because subtracting two
    // far-apart ints could overflow.
    const double lo = SyVars::minClipInt, hi = SyVars::maxClipInt;
    const int x0 = position_.x, y0 = position_.y;
    const bool exAbove = x1 > hi, exBelow = x1 < lo, eyAbove = y1 > hi, eyBelow = y1 < lo;
    const bool endInside = !exAbove && !exBelow && !eyAbove && !eyBelow;
    const bool startInside = !xAbove_ && !xBelow_ && !yAbove_ && !yBelow_;
    // The walk runs along the major axis a (x when |dx| >= |dy|), the minor axis b following it; a
    // vertical or horizontal line is the case of a minor step of 0.
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    // Dividing by the longer of the two differences keeps the slope between -1 and 1. It also
    // keeps da from being 0, since a line of no length has already returned.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0, da = xMajor ? dx : dy, db = xMajor ? dy : dx;
    // An end beyond a limit is first cut at that limit on the major axis only; the function at
    // then finds the matching minor coordinate.
    auto limit = [&](bool above, bool below, double v) { return below ? lo : above ? hi : v; };
    const double aStart = xMajor ? limit(xAbove_, xBelow_, x0) : limit(yAbove_, yBelow_, y0);
    const double aEnd = xMajor ? limit(exAbove, exBelow, x1) : limit(eyAbove, eyBelow, y1);
    // The point of the line at a, brought back along the line when b leaves the limits.
    auto at = [&](double a, bool keepInside) {
        // With limits of -1000 and 1000, a line from (0, 900) to (2000, 1900) is cut at a = 1000,
        // where b = 900 + 1000 × 1000 / 2000 = 1400. That is past the limit, so b becomes 1000 and
        // a = 100 × 2000 / 1000 = 200, giving the point (200, 1000).
        double b = b0 + nearest((a - a0) * db / da);
        if (keepInside && b >= hi) {
            b = hi;
            a = a0 + nearest((hi - b0) * da / db);
        } else if (keepInside && b <= lo) {
            b = lo;
            a = a0 + nearest((lo - b0) * da / db);
        }
        // Undoes the exchange of axes, so that callers get x and y whichever axis was the major
        // one.
        return xMajor ? TPoint{int(a), int(b)} : TPoint{int(b), int(a)};
    };
    // This branch sends no MoveToEx: it relies on the device's current position already being the
    // start. An end inside the limits is passed on exactly, without going through the rounding of
    // at.
    if (startInside) {
        const TPoint e = endInside ? TPoint{x1, y1} : at(aEnd, true);
        device_->LineTo(e.x, e.y);
    } else if (!((xAbove_ && exAbove) || (xBelow_ && exBelow) || (yAbove_ && eyAbove) || (yBelow_ && eyBelow))) {
        // A line with both ends beyond the same side has been ruled out. The start was never given
        // to the device, so the entry point needs its own MoveToEx. With limits of -1000 and 1000,
        // a line from (-3000, 0) to (3000, 600) enters at (-1000, 200) and ends at (1000, 400).
        const TPoint s = at(aStart, true), e = at(aEnd, false);
        device_->MoveToEx(s.x, s.y, nullptr);
        if (std::abs(xMajor ? e.y : e.x) <= hi) device_->LineTo(e.x, e.y);
    }
    // The end's flags and its true, uncut coordinates become the next start. Keeping the cut point
    // instead would change the slope of the following segment.
    xAbove_ = exAbove;
    xBelow_ = exBelow;
    yAbove_ = eyAbove;
    yBelow_ = eyBelow;
    position_ = {x1, y1};
    return true;
}

HPEN GDC::SelectPen(HPEN pen) { return device_ ? device_->SelectPen(pen) : nullptr; }
HBRUSH GDC::SelectBrush(HBRUSH brush) { return device_ ? device_->SelectBrush(brush) : nullptr; }
// The second argument has no effect on the font selected.
HFONT GDC::SelectFont(HFONT font, double) { return device_ ? device_->SelectFont(font) : nullptr; }
int GDC::GetDeviceCaps(int index) const { return device_ ? device_->GetDeviceCaps(index) : 0; }
COLORREF GDC::SetBkColor(COLORREF c) { return device_ ? device_->SetBkColor(c) : 0; }
COLORREF GDC::SetTextColor(COLORREF c) { return device_ ? device_->SetTextColor(c) : 0; }
int GDC::SetMapMode(int mode) { return device_ ? device_->SetMapMode(mode) : 0; }
bool GDC::SetViewportOrg(TPoint p, TPoint* old) { return device_ && device_->SetViewportOrgEx(p.x, p.y, old); }
bool GDC::SetViewportExt(TSize s, TSize* old) { return device_ && device_->SetViewportExtEx(s.cx, s.cy, old); }
// The former origin is answered from windowOrg_ and not from the device, so an origin set directly
// on the device does not show up in old. windowOrg_ changes even when there is no device and the
// call returns false.
bool GDC::SetWindowOrg(TPoint p, TPoint* old) {
    if (old) *old = windowOrg_;
    windowOrg_ = p;
    return device_ && device_->SetWindowOrgEx(p.x, p.y, nullptr);
}
bool GDC::SetWindowExt(TSize s, TSize* old) { return device_ && device_->SetWindowExtEx(s.cx, s.cy, old); }
bool GDC::SetWindowOrg(int x, int y) {
    windowOrg_ = {x, y};
    return SetWindowOrg(windowOrg_, nullptr);
}

bool GDC::Arc(const TRect& r, TPoint s, TPoint e) { return Arc(r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y); }
bool GDC::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return device_ && device_->Arc(l, t, r, b, xs, ys, xe, ye);
}
bool GDC::Ellipse(const TRect& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
bool GDC::Ellipse(TPoint p, TSize s) { return Ellipse(p.x, p.y, p.x + s.cx, p.y + s.cy); }
bool GDC::Ellipse(TPoint a, TPoint b) { return Ellipse(a.x, a.y, b.x, b.y); }
bool GDC::Ellipse(int l, int t, int r, int b) { return device_ && device_->Ellipse(l, t, r, b); }
bool GDC::Rectangle(const TRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
bool GDC::Rectangle(TPoint p, TSize s) { return Rectangle(p.x, p.y, p.x + s.cx, p.y + s.cy); }
bool GDC::Rectangle(TPoint a, TPoint b) { return Rectangle(a.x, a.y, b.x, b.y); }
bool GDC::Rectangle(int l, int t, int r, int b) { return device_ && device_->Rectangle(l, t, r, b); }

// Without a transform the position is cut to whole units, so 10.9 becomes 10. With one, x and y
// are added to its translation and the text is drawn at (0, 0): the matrix then turns the text
// about its own origin, and the fraction of the position survives.
bool GDC::TextOutEx(double x, double y, const char16_t* text, int length, XFORM* xf) {
    if (!device_) return false;
    const std::u16string s = textOf(text, length);
    if (!xf) return device_->TextOut(int(x), int(y), s);
    const int mode = device_->SetGraphicsMode(GM_ADVANCED);
    const float dx = xf->eDx, dy = xf->eDy;
    xf->eDx += float(x);
    xf->eDy += float(y);
    device_->SetWorldTransform(*xf);
    const bool done = device_->TextOut(0, 0, s);
    // The matrix is reset before the graphics mode goes back, because GDI accepts a world
    // transform only in the advanced mode. A transform set earlier by the caller is not brought
    // back.
    device_->SetWorldTransform(XFORM{});
    device_->SetGraphicsMode(mode);
    // The caller's matrix was only borrowed. Its translation is put back from the saved values and
    // not by subtraction, which could leave a rounding error in float.
    xf->eDx = dx;
    xf->eDy = dy;
    return done;
}

bool GDC::TextOutW(TPoint p, const char16_t* text, int length) {
    return device_ && device_->TextOut(p.x, p.y, textOf(text, length));
}
bool GDC::Polyline(const TPoint* points, int count) { return device_ && device_->Polyline(points, count); }
// Reports true even when there is no device and nothing has been inverted.
bool GDC::InvertRect(const TRect& r) {
    if (device_) device_->InvertRect(r);
    return true;
}
bool GDC::InvertRect(int l, int t, int r, int b) { return InvertRect(TRect(l, t, r, b)); }
bool GDC::FillRect(const TRect& r, HBRUSH brush) { return device_ && device_->FillRect(r, brush); }
bool GDC::FillRect(int l, int t, int r, int b, HBRUSH brush) { return FillRect(TRect(l, t, r, b), brush); }
bool GDC::InvertRgn(HRGN region) { return device_ && device_->InvertRgn(region); }
HBRUSH GDC::CreateSolidBrush(COLORREF colour) { return ornil2::CreateSolidBrush(colour); }

// ---------------------------------------------------------------- conversions

TPoint GDC::GetViewportOrg() const { return device_ ? device_->GetViewportOrg() : TPoint{}; }
TSize GDC::GetViewportExt() const { return device_ ? device_->GetViewportExt() : TSize{1, 1}; }
TSize GDC::GetWindowExt() const { return device_ ? device_->GetWindowExt() : TSize{1, 1}; }
int GDC::GetMapMode() const { return device_ ? device_->GetMapMode() : MM_TEXT; }

void GDC::DPtoLP(TPoint& p) const {
    if (device_) device_->DPtoLP(&p, 1);
}
void GDC::LPtoDP(TPoint& p) const {
    if (device_) device_->LPtoDP(&p, 1);
}
void GDC::DPtoLP(TRect& r) const {
    TPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    if (device_) device_->DPtoLP(p, 2);
    r = TRect(p[0].x, p[0].y, p[1].x, p[1].y);
}
void GDC::LPtoDP(TRect& r) const {
    TPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    if (device_) device_->LPtoDP(p, 2);
    r = TRect(p[0].x, p[0].y, p[1].x, p[1].y);
}
void GDC::DPtoLP(TSize& s) const {
    TPoint p{s.cx, s.cy};
    DPtoLP(p);
    s = {p.x, p.y};
}
void GDC::LPtoDP(TSize& s) const {
    TPoint p{s.cx, s.cy};
    LPtoDP(p);
    s = {p.x, p.y};
}

// Finds the mapping by sending two probe points through the device: the image of (0, 0) is the
// origin, and the distance to the image of (1000, 1000) divided by 1000 is the factor. If 0 goes
// to 20 and 1000 to 520, the origin is 20 and the factor 0.5. The probes come back as whole
// numbers, so factors are known in steps of 0.001. Without a device the result is the identity.
void GDC::mappingFactors(bool toDevice, double& ox, double& oy, double& kx, double& ky) const {
    TPoint p[2] = {{0, 0}, {1000, 1000}};
    if (device_) toDevice ? device_->LPtoDP(p, 2) : device_->DPtoLP(p, 2);
    ox = p[0].x;
    oy = p[0].y;
    kx = (p[1].x - ox) / 1000.0;
    ky = (p[1].y - oy) / 1000.0;
}

// Points of long: the sum to the nearest whole number, saturated above.
static void mapLongPoint(double ox, double oy, double kx, double ky, Point_<long>& p) {
    // Origin and scaled term are added first and rounded once. With origin 20 and factor 0.5, the
    // coordinate 3 gives 21.5 and so 22.
    const double x = ox + kx * double(p.x), y = oy + ky * double(p.y);
    p.x = x >= 2147483647.0 ? 2147483647L : nearestLong(x);
    p.y = y >= 2147483647.0 ? 2147483647L : nearestLong(y);
}

// The factors are asked of the device at each call and kept nowhere, so a change of mapping takes
// effect with the next conversion.
void GDC::DPtoLP(Point_<long>& p) const {
    double ox, oy, kx, ky;
    mappingFactors(false, ox, oy, kx, ky);
    mapLongPoint(ox, oy, kx, ky, p);
}
void GDC::LPtoDP(Point_<long>& p) const {
    double ox, oy, kx, ky;
    mappingFactors(true, ox, oy, kx, ky);
    mapLongPoint(ox, oy, kx, ky, p);
}
// Nothing is rounded here: with origin 20 and factor 0.5, the coordinate 3 stays 21.5.
void GDC::DPtoLP(Point_<double>& p) const {
    double ox, oy, kx, ky;
    mappingFactors(false, ox, oy, kx, ky);
    p = Point_<double>(ox + kx * p.x, oy + ky * p.y);
}
void GDC::LPtoDP(Point_<double>& p) const {
    double ox, oy, kx, ky;
    mappingFactors(true, ox, oy, kx, ky);
    p = Point_<double>(ox + kx * p.x, oy + ky * p.y);
}
// The sum is formed in double and narrowed to float only at the end, unlike the float rectangles
// below.
void GDC::DPtoLP(Point_<float>& p) const {
    double ox, oy, kx, ky;
    mappingFactors(false, ox, oy, kx, ky);
    p = Point_<float>(float(ox + kx * p.x), float(oy + ky * p.y));
}
void GDC::LPtoDP(Point_<float>& p) const {
    double ox, oy, kx, ky;
    mappingFactors(true, ox, oy, kx, ky);
    p = Point_<float>(float(ox + kx * p.x), float(oy + ky * p.y));
}

// Rectangles of long: the scaled term taken to the nearest whole number, the origin added.
static void mapLongRect(double ox, double oy, double kx, double ky, Rect_<long>& r) {
    // Rounding before the origin is added can differ by one from the conversion of points. With
    // origin -20 and factor 0.5, the coordinate 3 becomes -20 + 2 = -18 here, while a point goes
    // from -18.5 to -19. In return, lengths do not depend on the origin.
    r = Rect_<long>(long(ox) + nearestLong(kx * double(r.left)), long(oy) + nearestLong(ky * double(r.top)),
                    long(ox) + nearestLong(kx * double(r.right)), long(oy) + nearestLong(ky * double(r.bottom)));
}

void GDC::DPtoLP(Rect_<long>& r) const {
    double ox, oy, kx, ky;
    mappingFactors(false, ox, oy, kx, ky);
    mapLongRect(ox, oy, kx, ky, r);
}
void GDC::LPtoDP(Rect_<long>& r) const {
    double ox, oy, kx, ky;
    mappingFactors(true, ox, oy, kx, ky);
    mapLongRect(ox, oy, kx, ky, r);
}
void GDC::DPtoLP(Rect_<double>& r) const {
    double ox, oy, kx, ky;
    mappingFactors(false, ox, oy, kx, ky);
    r = Rect_<double>(ox + kx * r.left, oy + ky * r.top, ox + kx * r.right, oy + ky * r.bottom);
}
void GDC::LPtoDP(Rect_<double>& r) const {
    double ox, oy, kx, ky;
    mappingFactors(true, ox, oy, kx, ky);
    r = Rect_<double>(ox + kx * r.left, oy + ky * r.top, ox + kx * r.right, oy + ky * r.bottom);
}
// Rectangles of float (FRect): factor and origin in float first, the result computed in float.
static void mapFloatRect(double ox, double oy, double kx, double ky, Rect_<float>& r) {
    // Narrowing before the arithmetic can make the last digits differ from those of a
    // Point_<float> with the same coordinates.
    const float fox = float(ox), foy = float(oy), fkx = float(kx), fky = float(ky);
    r = Rect_<float>(fox + fkx * r.left, foy + fky * r.top, fox + fkx * r.right, foy + fky * r.bottom);
}
void GDC::DPtoLP(Rect_<float>& r) const {
    double ox, oy, kx, ky;
    mappingFactors(false, ox, oy, kx, ky);
    mapFloatRect(ox, oy, kx, ky, r);
}
void GDC::LPtoDP(Rect_<float>& r) const {
    double ox, oy, kx, ky;
    mappingFactors(true, ox, oy, kx, ky);
    mapFloatRect(ox, oy, kx, ky, r);
}
// The size is mapped as a rectangle from (0, 0), and the subtraction takes the origin out again.
// With origin 20 and factor 0.5, a width of 100 maps to the edges 20 and 70, which leaves 50. An
// axis with a negative factor gives a negative size.
void GDC::DPtoLP(Size_<long>& s) const {
    Rect_<long> r(0, 0, s.cx, s.cy);
    DPtoLP(r);
    s = Size_<long>(r.right - r.left, r.bottom - r.top);
}
void GDC::LPtoDP(Size_<long>& s) const {
    Rect_<long> r(0, 0, s.cx, s.cy);
    LPtoDP(r);
    s = Size_<long>(r.right - r.left, r.bottom - r.top);
}
void GDC::DPtoLP(Size_<double>& s) const {
    Rect_<double> r(0, 0, s.cx, s.cy);
    DPtoLP(r);
    s = Size_<double>(r.right - r.left, r.bottom - r.top);
}
void GDC::LPtoDP(Size_<double>& s) const {
    Rect_<double> r(0, 0, s.cx, s.cy);
    LPtoDP(r);
    s = Size_<double>(r.right - r.left, r.bottom - r.top);
}

// Measures n along both axes and answers the longer, without sign. If 10 units map to 20 across
// and -30 down, the answer is 30. Without a device the answer is the absolute value of n.
int GDC::LPtoDPLen(int n) const {
    TPoint p[2] = {{0, 0}, {n, n}};
    if (device_) device_->LPtoDP(p, 2);
    return std::max(std::abs(p[1].x - p[0].x), std::abs(p[1].y - p[0].y));
}

int GDC::DPtoLPLen(int n) const {
    TPoint p[2] = {{0, 0}, {n, n}};
    if (device_) device_->DPtoLP(p, 2);
    return std::max(std::abs(p[1].x - p[0].x), std::abs(p[1].y - p[0].y));
}

// ---------------------------------------------------------------- clip stack

void GDC::PushClipRgn(HRGN region, bool owned, int mode) {
    // Nothing is pushed without a device. PopClipRgn in turn returns at once on an empty stack, so
    // paired calls still match.
    if (!device_) return;
    ClipRgnStruct entry;
    // Ownership passes to the stack: an owned region is deleted by PopClipRgn, and the caller must
    // not delete it as well.
    entry.owned = owned && region;
    entry.pushed = region;
    auto* previous = new RegionObject;
    // An answer of 1 means that the device had a clip region and has copied it into previous. In
    // the other case there is nothing to combine with, so the mode is ignored and the pushed
    // region becomes the whole clip.
    if (device_->GetClipRgn(previous) != 1) {
        delete previous;
        device_->SelectClipRgn(region);
    } else {
        // With RGN_AND, a clip from 0 to 100 and a pushed region from 50 to 150 leave 50 to 100. A
        // null region lifts the clipping altogether whatever the mode; the former clip is still
        // kept for PopClipRgn.
        if (region) device_->ExtSelectClipRgn(region, mode);
        else device_->SelectClipRgn(nullptr);
        entry.previous = previous;
    }
    clipStack_.Add(entry);
}

void GDC::PushClipRect(const TRect& rect) {
    // The rectangle in device units, as regions are.
    TRect r = rect;
    LPtoDP(r);
    // The region is created here, so it is handed over as owned. RGN_AND means that nested
    // rectangles can only narrow the area, never widen it.
    PushClipRgn(CreateRectRgn(r.left, r.top, r.right, r.bottom), true, RGN_AND);
}

// Undoes the latest push. The device gets its former clip back before the regions are deleted; the
// deletes rely on it holding a copy of its own, as GDI's SelectClipRgn makes one.
void GDC::PopClipRgn() {
    if (!clipStack_.Count()) return;
    const ClipRgnStruct entry = clipStack_[clipStack_.Count() - 1];
    if (device_) device_->SelectClipRgn(entry.previous);
    if (entry.owned) ornil2::DeleteObject(entry.pushed);
    if (entry.previous) ornil2::DeleteObject(entry.previous);
    clipStack_.RemoveInd(clipStack_.Count() - 1);
}

// Changes the caller's region object itself, cutting it to the current clip or, where none is set,
// to the window's rectangle. With neither of them the region stays as it was. The answer is the
// kind of region that remains, or RGN_ERROR without a region or a device.
int GDC::CorrectRgnByCurrentClipRgn(HRGN& region) const {
    if (!region || !device_) return RGN_ERROR;
    RegionObject clip;
    if (device_->GetClipRgn(&clip) == 1) region->region = region->region.intersected(clip.region);
    else if (QWidget* w = WindowFromDC(); w && !w->rect().isEmpty())
        region->region = region->region.intersected(QRegion(w->rect()));
    return GetRgnBox(region, nullptr);
}

int GDC::GetClipBox(TRect& rect) const { return device_ ? device_->GetClipBox(&rect) : RGN_ERROR; }
int GDC::GetClipRgn(HRGN region) const { return device_ ? device_->GetClipRgn(region) : -1; }

// ---------------------------------------------------------------- drawing

bool GDC::DrawDottedLine(int x1, int y1, int x2, int y2, COLORREF first, COLORREF second, int xorMode, int solid) {
    if (!device_) return false;
    // XORed with this value, a pixel of the second colour turns into the converted first colour,
    // and XORed once more it turns back.
    const COLORREF xorFirst = ConvertSystemColor(first, second) ^ second;
    LineDDA(x1, y1, x2, y2, [&](int x, int y) {
        // The pattern hangs on the coordinates and not on the start of the line, so lines that
        // meet stay in step. Where x + y is 0 or 1 the second colour applies, at 2 or 3 the first.
        // Adding 4 and taking the remainder again handles negative sums: -1 becomes 3.
        const bool firstPhase = !solid && ((x + y) % 4 + 4) % 4 >= 2;
        if (xorMode && !firstPhase) return;
        const COLORREF colour = firstPhase ? (xorMode ? xorFirst : first) : second;
        if (xorMode) {
            const int previous = device_->SetROP2(R2_XORPEN);
            device_->SetPixel(x, y, colour);
            device_->SetROP2(previous);
        } else {
            device_->SetPixel(x, y, colour);
        }
    });
    return true;
}

bool GDC::DrawRect(const TRect& rect, COLORREF colour, int penStyle, int penWidth) {
    HPEN pen = CreatePen(penStyle, penWidth, colour);
    if (!pen) return false;
    HPEN previous = SelectPen(pen);
    // The rectangle is in device units with its right and bottom edges excluded, so 0 to 10 has
    // its corners at 0 and 9. The 1 is taken off before the conversion, while it still means one
    // pixel.
    TPoint a{rect.left, rect.top}, b{rect.right - 1, rect.bottom - 1};
    DPtoLP(a);
    DPtoLP(b);
    MoveTo(TPoint{a.x, a.y});
    LineTo(TPoint{b.x, a.y});
    LineTo(TPoint{b.x, b.y});
    LineTo(TPoint{a.x, b.y});
    // Goes back to the first corner because a GDI line leaves out its last pixel; stopping earlier
    // would leave the outline open.
    LineTo(TPoint{a.x, a.y});
    // The former pen goes back before the new one is deleted, since a pen must not be deleted
    // while it is selected.
    SelectPen(previous);
    ornil2::DeleteObject(pen);
    return true;
}

bool GDC::DrawBitmap(HBITMAP bitmap, int x, int y, std::uint32_t rop) {
    if (!device_ || !bitmap) return false;
    // Bits are copied from device to device, so the bitmap is selected into a temporary memory
    // device. It is taken out again before that device is destroyed at the end of the function.
    std::unique_ptr<RasterDevice> memory(RasterDevice::CreateCompatible(device_));
    HBITMAP previous = memory->SelectBitmap(bitmap);
    const bool done = device_->BitBlt(x, y, bitmap->Width(), bitmap->Height(), memory.get(), 0, 0, rop);
    memory->SelectBitmap(previous);
    return done;
}

// Stretches the whole bitmap to the given size and always copies the pixels plainly; the last
// argument is not used.
bool GDC::DrawBitmap(HBITMAP bitmap, const TSize& size, int x, int y, int) {
    if (!device_ || !bitmap) return false;
    std::unique_ptr<RasterDevice> memory(RasterDevice::CreateCompatible(device_));
    HBITMAP previous = memory->SelectBitmap(bitmap);
    const bool done =
        device_->StretchBlt(x, y, size.cx, size.cy, memory.get(), 0, 0, bitmap->Width(), bitmap->Height(), SRCCOPY);
    memory->SelectBitmap(previous);
    return done;
}

// ---------------------------------------------------------------- wrappers

COLORREF GDC::GetBkColor() const { return device_ ? device_->GetBkColor() : 0; }
int GDC::GetBkMode() const { return device_ ? device_->GetBkMode() : 0; }
int GDC::SetBkMode(int mode) { return device_ ? device_->SetBkMode(mode) : 0; }
int GDC::GetROP2() const { return device_ ? device_->GetROP2() : 0; }
int GDC::SetROP2(int mode) { return device_ ? device_->SetROP2(mode) : 0; }
COLORREF GDC::GetTextColor() const { return device_ ? device_->GetTextColor() : 0; }
unsigned GDC::GetTextAlign() const { return device_ ? device_->GetTextAlign() : 0; }
unsigned GDC::SetTextAlign(unsigned align) { return device_ ? device_->SetTextAlign(align) : 0; }
// The size is passed as a point: x is the width of the frame's vertical strokes and y the height
// of its horizontal ones.
bool GDC::FrameRgn(HRGN region, HBRUSH brush, TPoint size) { return device_ && device_->FrameRgn(region, brush, size.x, size.y); }
bool GDC::FillRgn(HRGN region, HBRUSH brush) { return device_ && device_->FillRgn(region, brush); }
bool GDC::PaintRgn(HRGN region) { return device_ && device_->PaintRgn(region); }
bool GDC::DrawFocusRect(const TRect& rect) { return device_ && device_->DrawFocusRect(rect); }
int GDC::DrawTextW(const char16_t* text, int length, TRect& rect, unsigned short format) {
    return device_ ? device_->DrawText(textOf(text, length), rect, format) : 0;
}
// 0xFFFFFFFF is GDI's CLR_INVALID, which cannot be mistaken for a colour because COLORREF values
// keep their top byte 0.
COLORREF GDC::SetPixel(int x, int y, COLORREF colour) { return device_ ? device_->SetPixel(x, y, colour) : 0xFFFFFFFFu; }
COLORREF GDC::GetPixel(int x, int y) const { return device_ ? device_->GetPixel(x, y) : 0xFFFFFFFFu; }
bool GDC::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return device_ && device_->Pie(l, t, r, b, xs, ys, xe, ye);
}
bool GDC::Polygon(const TPoint* points, int count) { return device_ && device_->Polygon(points, count); }
bool GDC::FloodFill(TPoint p, COLORREF colour) { return device_ && device_->FloodFill(p.x, p.y, colour); }
int GDC::SetStretchBltMode(int mode) { return device_ ? device_->SetStretchBltMode(mode) : 0; }
int GDC::GetStretchBltMode() const { return device_ ? device_->GetStretchBltMode() : 0; }
bool GDC::StretchBlt(int x, int y, int w, int h, const GDC& source, int xs, int ys, int ws, int hs, std::uint32_t rop) {
    return StretchBlt(x, y, w, h, source.device_, xs, ys, ws, hs, rop);
}
bool GDC::StretchBlt(int x, int y, int w, int h, const RasterDevice* source, int xs, int ys, int ws, int hs,
                     std::uint32_t rop) {
    return device_ && device_->StretchBlt(x, y, w, h, source, xs, ys, ws, hs, rop);
}
bool GDC::BitBlt(int x, int y, int w, int h, const RasterDevice* source, int xs, int ys, std::uint32_t rop) {
    return device_ && device_->BitBlt(x, y, w, h, source, xs, ys, rop);
}
bool GDC::BitBlt(int x, int y, int w, int h, const GDC& source, int xs, int ys, std::uint32_t rop) {
    return BitBlt(x, y, w, h, source.device_, xs, ys, rop);
}
bool GDC::BitBlt(const TRect& r, const GDC& source, TPoint from, std::uint32_t rop) {
    return BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, source, from.x, from.y, rop);
}
bool GDC::PatBlt(int x, int y, int w, int h, std::uint32_t rop) { return device_ && device_->PatBlt(x, y, w, h, rop); }
bool GDC::PatBlt(const TRect& r, std::uint32_t rop) { return PatBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, rop); }
bool GDC::AlphaBlend(int x, int y, int w, int h, const GDC& source, int xs, int ys, int ws, int hs, BLENDFUNCTION blend) {
    return device_ && device_->AlphaBlend(x, y, w, h, source.device_, xs, ys, ws, hs, blend);
}
bool GDC::ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom, TSize* old) {
    return device_ && device_->ScaleViewportExtEx(xNum, xDenom, yNum, yDenom, old);
}
HGDIOBJ GDC::GetCurrentObject(int kind) const { return device_ ? device_->GetCurrentObject(kind) : nullptr; }
HGDIOBJ GDC::SelectObject(HGDIOBJ object) { return device_ ? device_->SelectObject(object) : nullptr; }
// Without a device, size is left untouched, so the return value has to be checked before it is
// used.
bool GDC::GetTextExtent(const char16_t* text, int length, TSize& size) const {
    if (!device_) return false;
    size = device_->GetTextExtent(textOf(text, length));
    return true;
}
TSize GDC::GetTextExtent(const char16_t* text, int length) const {
    return device_ ? device_->GetTextExtent(textOf(text, length)) : TSize{};
}
bool GDC::GetTextMetricsW(int& height, int& ascent, int& descent, int& averageWidth) const {
    if (!device_) return false;
    device_->GetTextMetrics(height, ascent, descent, averageWidth);
    return true;
}
// One bit per pixel is chosen only for a memory context that is itself monochrome; anything else,
// a context without a device included, gets 24 bits. The caller owns the bitmap.
HBITMAP GDC::CreateCompatibleBitmap(int width, int height) const {
    const bool mono = device_ && device_->DeviceKind() == RasterDevice::Memory && GetDeviceCaps(BITSPIXEL) == 1;
    return ornil2::CreateBitmap(width, height, 1, mono ? 1 : 24, nullptr);
}
bool GDC::BeginPath() { return device_ && device_->BeginPath(); }
bool GDC::EndPath() { return device_ && device_->EndPath(); }
bool GDC::CloseFigure() { return device_ && device_->CloseFigure(); }
bool GDC::StrokePath() { return device_ && device_->StrokePath(); }
int GDC::GetPath(std::vector<TPoint>* points) const { return device_ ? device_->GetPath(points) : -1; }
QWidget* GDC::WindowFromDC() const { return device_ ? device_->GetWindow() : nullptr; }
bool GDC::DrawEdge(TRect& rect, unsigned edge, unsigned flags) { return device_ && device_->DrawEdge(rect, edge, flags); }
bool GDC::FrameRect(const TRect& rect, HBRUSH brush) { return device_ && device_->FrameRect(rect, brush); }
int GDC::SetGraphicsMode(int mode) { return device_ ? device_->SetGraphicsMode(mode) : 0; }
bool GDC::SetWorldTransform(const XFORM& xf) { return device_ && device_->SetWorldTransform(xf); }
bool GDC::SetBrushOrgEx(int x, int y, TPoint* old) { return device_ && device_->SetBrushOrgEx(x, y, old); }

// ---------------------------------------------------------------- AutoPen

void AutoPen::Create(const GrPen& pen) {
    // The pen's colour is resolved against the work window's colour when the pen is created, so a
    // later change of that colour does not reach this pen.
    const COLORREF colour = ConvertObjectColor(pen.color, GetWorkWindowColor());
    created_ = GDC::CreatePen(pen.style, pen.width, colour);
    if (created_) previous_ = dc_.SelectPen(created_);
}

// Selecting the former pen first frees the created one for deletion. Clearing both members makes a
// second call do nothing.
void AutoPen::Destroy() {
    if (previous_) dc_.SelectPen(previous_);
    if (created_) ornil2::DeleteObject(created_);
    previous_ = created_ = nullptr;
}

// ---------------------------------------------------------------- contexts of windows, screen, memory

namespace {

int screenDpi() { return int(std::lround(ScreenLogicalDpi(false))); }

// Screen contexts draw into this one picture in memory and not onto the desktop. It is made at the
// first call and keeps its size from then on, even if the screen changes later.
QImage& screenImage() {
    static QImage image = [] {
        QSize size(1280, 1024);
        // Screens can be asked for only once the application object exists; before that the 1280 ×
        // 1024 default stands.
        if (qGuiApp)
            if (const QScreen* s = QGuiApplication::primaryScreen()) size = s->size();
        QImage i(size, QImage::Format_RGB32);
        i.fill(Qt::white);
        return i;
    }();
    return image;
}

// Screen lengths of the options go through the screen context's mapping from start-up step 9 on.
int screenLength(int n) { return ScreenGDC().DPtoLPLen(n); }
// From here on each converted length builds a short-lived ScreenGDC, so the first conversion may
// also create the screen picture.
void installScreenLength() { SetScreenDPtoLPLen(screenLength); }
void removeScreenLength() { SetScreenDPtoLPLen(nullptr); }
const StartupPart kScreenContext(StartupStep::ScreenFont, 0, "screen device context", installScreenLength,
                                 removeScreenLength);

} // namespace

PaintGDC::PaintGDC(QWidget* window)
    : GDC(new RasterDevice(WindowSurface(window), RasterDevice::Window, window, screenDpi()), true), window_(window) {
    // The paint rectangle is the whole widget and not just the part that needs repainting.
    if (window_) paint_ = TRect(0, 0, window_->width(), window_->height());
}

PaintGDC::~PaintGDC() {
    // A widget that is not a raster window shows the image here, inside its paint handler.
    if (window_ && !dynamic_cast<RasterWindow*>(window_) && window_->testAttribute(Qt::WA_WState_InPaintEvent)) {
        // Qt allows painting on a widget only while its paint event runs, hence the attribute test
        // above. This body runs before the base destructor deletes the device, when the drawing is
        // already complete in the surface image.
        QPainter painter(window_);
        painter.drawImage(0, 0, *WindowSurface(window_));
    }
}

// Each context has its own device over the shared picture, so pixels last from one context to the
// next while pens, modes and mapping start afresh.
ScreenGDC::ScreenGDC() : GDC(new RasterDevice(&screenImage(), RasterDevice::Screen, nullptr, screenDpi()), true) {}
ScreenGDC::~ScreenGDC() = default;

WindowGDC::WindowGDC(QWidget* window)
    : GDC(new RasterDevice(WindowSurface(window), RasterDevice::Window, window, screenDpi()), true), window_(window) {}
WindowGDC::~WindowGDC() = default;

// Set up exactly as WindowGDC is, so in both kinds of context (0, 0) is the same corner of the
// same surface.
ClientGDC::ClientGDC(QWidget* window)
    : GDC(new RasterDevice(WindowSurface(window), RasterDevice::Window, window, screenDpi()), true), window_(window) {}
ClientGDC::~ClientGDC() = default;

// There is no device to be compatible with, so null is passed. The context owns the new device and
// deletes it at its end.
MemoryGDC::MemoryGDC() : GDC(RasterDevice::CreateCompatible(nullptr), true) {}

} // namespace ornil2
