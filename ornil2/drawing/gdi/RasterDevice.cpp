// The raster device: state, mapping, clipping and the pixel rules of lines, fills, blits and texts.
#include "ornil2/drawing/gdi/RasterDevice.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <deque>

namespace ornil2 {

namespace {

// White without the alpha byte; Put adds the alpha that suits the surface.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Made on first use and shared by all devices, so it must not be changed through one of them.
HPEN stockPen() {
    static PenObject* pen = [] {
        auto* p = new PenObject(PS_SOLID, 1, 0);
        p->stock = true;
        return p;
    }();
    return pen;
}

HBRUSH stockBrush() {
    static BrushObject* brush = [] {
        auto* b = new BrushObject(0xFFFFFF);
        b->stock = true;
        return b;
    }();
    return brush;
}

// Rounds halves away from zero, -2.5 to -3, and stops at the ends of the int range, because
// casting a double outside that range is undefined. The lowest int is written as a difference
// since 2147483648 does not fit an int.
int nearestInt(double v) {
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return int(r);
}

std::uint32_t monoOf(std::uint32_t rgb) {
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The weights add up to 256, so white stays 255. Pure green gives 149 and turns white; pure
    // red gives 76 and turns black.
    return (r * 77 + g * 150 + b * 29) / 256 >= 128 ? kWhite : 0;
}

// The on and off lengths of the styled one-pixel pens.
const std::vector<int>& stylePattern(int style) {
    // Lengths alternate between on and off, starting with on, so thinLine draws at even indices.
    // Solid and unknown styles give an empty list, which it takes as no pattern.
    static const std::vector<int> none;
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return none;
    }
}

// Which of pattern, source and destination a raster operation reads.
bool ropUsesPattern(std::uint32_t rop) {
    // The third byte is a truth table indexed by pattern * 4 + source * 2 + destination. If the
    // half for pattern 1 equals the half for pattern 0, the pattern has no effect: 0xF0 (PATCOPY)
    // differs, 0xCC (SRCCOPY) does not.
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 4) & 0x0F) != (t & 0x0F);
}
bool ropUsesSource(std::uint32_t rop) {
    // Shifting by 2 lays the entries with source 1 over those with source 0. For 0xCC that
    // compares 0x33 with 0, so the source is read; for 0xF0 both are 0x30.
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 2) & 0x33) != (t & 0x33);
}
bool ropUsesDest(std::uint32_t rop) {
    // The same test on neighbouring bits: 0x55 (DSTINVERT) compares 0 with 0x55, so the
    // destination is read.
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 1) & 0x55) != (t & 0x55);
}

} // namespace

// The pixels of one drawing operation: the surface's rows, its size and the clip.
struct RasterDevice::Canvas {
    // Without a surface bits stays null, and callers must test it or go through Inside. The clip
    // is held by pointer into the device's state, so a canvas must not be used after the clip
    // changes.
    explicit Canvas(const RasterDevice& d) {
        QImage* image = d.Surface();
        if (!image || image->isNull()) return;
        // Asking a QImage for writable bits detaches it from copies that share its pixels. Doing
        // it once here keeps that cost out of the pixel loops.
        bits = reinterpret_cast<std::uint32_t*>(image->bits());
        stride = int(image->bytesPerLine() / 4);
        w = image->width();
        h = image->height();
        keepAlpha = image->format() == QImage::Format_ARGB32;
        mono = d.kind_ == Memory && d.s_.bitmap && d.s_.bitmap->Mono();
        if (d.s_.clip) {
            clip = &*d.s_.clip;
            // For a clip of one rectangle Inside can test a box instead of searching the region
            // for each pixel.
            single = clip->rectCount() == 1;
            if (single) box = clip->boundingRect();
            empty = clip->isEmpty();
        }
    }
    bool Inside(int x, int y) const {
        if (!bits || x < 0 || y < 0 || x >= w || y >= h) return false;
        if (!clip) return true;
        if (empty) return false;
        return single ? box.contains(x, y) : clip->contains(QPoint(x, y));
    }
    // Get and Put check no bounds. Callers ask Inside first or walk an area already cut to
    // drawable().
    std::uint32_t Get(int x, int y) const { return bits[std::size_t(y) * stride + x] & 0xFFFFFF; }
    // On an ARGB32 surface the alpha becomes 0 unless one is passed, so ordinary drawing clears
    // it; other formats get 0xFF. Monochrome surfaces reduce the colour to black or white here,
    // after any mixing.
    void Put(int x, int y, std::uint32_t rgb, std::uint32_t alpha = 0) {
        std::uint32_t& p = bits[std::size_t(y) * stride + x];
        rgb &= 0xFFFFFF;
        if (mono) rgb = monoOf(rgb);
        p = (keepAlpha ? alpha << 24 : 0xFF000000u) | rgb;
    }
    std::uint32_t* bits = nullptr;
    int stride = 0, w = 0, h = 0;
    bool keepAlpha = false, mono = false;
    const QRegion* clip = nullptr;
    bool single = false, empty = false;
    QRect box;
};

// ---------------------------------------------------------------- construction

RasterDevice::RasterDevice(QImage* surface, Kind kind, QWidget* window, int dpi)
    : kind_(kind), surface_(surface), window_(window), dpi_(dpi > 0 ? dpi : 96) {
    s_.pen = stockPen();
    s_.brush = stockBrush();
    // A memory device starts with its own 1 by 1 monochrome bitmap, so there is something to draw
    // on and to hand back when the first real bitmap is selected.
    if (kind_ == Memory) {
        stockBitmap_ = std::make_unique<BitmapObject>();
        stockBitmap_->bitsPixel = 1;
        stockBitmap_->image = QImage(1, 1, QImage::Format_RGB32);
        stockBitmap_->image.fill(0xFF000000u);
        stockBitmap_->stock = true;
        s_.bitmap = stockBitmap_.get();
    }
}

// Only the resolution is taken from the reference, 96 without one. The new device belongs to the
// caller.
RasterDevice* RasterDevice::CreateCompatible(const RasterDevice* reference) {
    return new RasterDevice(nullptr, Memory, nullptr, reference ? reference->dpi_ : 96);
}

RasterDevice::~RasterDevice() {
    // Frees the bitmaps for selection into another device, including those named only in saved
    // states. They are written to here, so they must still exist.
    if (s_.bitmap) s_.bitmap->selected = false;
    for (State& st : saved_)
        if (st.bitmap) st.bitmap->selected = false;
}

// A memory device draws on whatever bitmap is selected now, so the result must not be kept across
// SelectObject or RestoreDC.
QImage* RasterDevice::Surface() const {
    if (kind_ == Memory) return s_.bitmap ? &s_.bitmap->image : nullptr;
    return surface_;
}

// Only asks for a repaint, which Qt runs later from its event loop and can merge with others.
void RasterDevice::Touched() {
    if (window_) window_->update();
}

int RasterDevice::GetDeviceCaps(int index) const {
    const QImage* image = Surface();
    const int w = image ? image->width() : 0, h = image ? image->height() : 0;
    switch (index) {
    case TECHNOLOGY: return kind_ == Printer ? DT_RASPRINTER : kind_ == Metafile ? DT_METAFILE : DT_RASDISPLAY;
    case HORZRES: return w;
    case VERTRES: return h;
    // Millimetres follow from pixels and resolution: 960 pixels at 96 per inch are 254.
    case HORZSIZE: return nearestInt(w * 25.4 / dpi_);
    case VERTSIZE: return nearestInt(h * 25.4 / dpi_);
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi_;
    case BITSPIXEL: return kind_ == Memory && s_.bitmap ? s_.bitmap->bitsPixel : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

// ---------------------------------------------------------------- state

int RasterDevice::SaveDC() {
    // The returned number is the depth after saving, counted from 1, and can be given to
    // RestoreDC. The open path and the dash phase are not part of the saved state.
    saved_.push_back(s_);
    return int(saved_.size());
}

bool RasterDevice::RestoreDC(int saved) {
    const int n = int(saved_.size());
    // Negative numbers count back from the newest state, positive ones from the oldest. With three
    // saved, -1 is index 2 and 1 is index 0; 0 becomes -1 and is refused.
    const int index = saved < 0 ? n + saved : saved - 1;
    if (index < 0 || index >= n) return false;
    HBITMAP before = s_.bitmap;
    s_ = saved_[std::size_t(index)];
    // Drops the restored state and all saved after it, so none of them can be restored again.
    saved_.resize(std::size_t(index));
    // The restored state may name another bitmap, and the selected marks have to follow.
    if (before != s_.bitmap) {
        if (before) before->selected = false;
        if (s_.bitmap) s_.bitmap->selected = true;
    }
    return true;
}

HGDIOBJ RasterDevice::SelectObject(HGDIOBJ object) {
    if (!object) return nullptr;
    switch (object->objectKind) {
    case OBJ_PEN: return std::exchange(s_.pen, static_cast<HPEN>(object));
    case OBJ_BRUSH: return std::exchange(s_.brush, static_cast<HBRUSH>(object));
    case OBJ_BITMAP: {
        auto* b = static_cast<HBITMAP>(object);
        // Bitmaps go only into memory devices, and one already selected elsewhere is refused, so
        // two devices never draw on the same bitmap. Selecting the current one again is allowed.
        if (kind_ != Memory || (b->selected && b != s_.bitmap)) return nullptr;
        HBITMAP previous = s_.bitmap;
        // The old mark is cleared before the new one is set; the other order would leave a bitmap
        // that is selected again unmarked.
        if (previous) previous->selected = false;
        s_.bitmap = b;
        if (!b->stock) b->selected = true;
        return previous;
    }
    // For a region the result is its kind cast to a handle, not an object, and must not be
    // dereferenced.
    case OBJ_REGION: return reinterpret_cast<HGDIOBJ>(std::intptr_t(SelectClipRgn(static_cast<HRGN>(object))));
    default: return nullptr;
    }
}

// Null is accepted; text then uses the fallback of fontOf.
HFONT RasterDevice::SelectFont(HFONT font) { return std::exchange(s_.font, font); }

HGDIOBJ RasterDevice::GetCurrentObject(int kind) const {
    switch (kind) {
    case OBJ_PEN: return s_.pen;
    case OBJ_BRUSH: return s_.brush;
    case OBJ_BITMAP: return s_.bitmap;
    default: return nullptr;
    }
}

// The top byte is cut off, so only the three colour channels are kept.
COLORREF RasterDevice::SetBkColor(COLORREF c) { return std::exchange(s_.bkColor, c & 0xFFFFFF); }
COLORREF RasterDevice::SetTextColor(COLORREF c) { return std::exchange(s_.textColor, c & 0xFFFFFF); }
// An unknown mode changes nothing and returns 0. The mode setters below follow the same rule.
int RasterDevice::SetBkMode(int mode) { return mode == TRANSPARENT || mode == OPAQUE ? std::exchange(s_.bkMode, mode) : 0; }
int RasterDevice::SetROP2(int mode) { return mode >= R2_BLACK && mode <= R2_WHITE ? std::exchange(s_.rop2, mode) : 0; }
unsigned RasterDevice::SetTextAlign(unsigned align) { return std::exchange(s_.textAlign, align); }
int RasterDevice::SetStretchBltMode(int mode) {
    return mode >= BLACKONWHITE && mode <= HALFTONE ? std::exchange(s_.stretchMode, mode) : 0;
}
int RasterDevice::SetPolyFillMode(int mode) { return mode == ALTERNATE || mode == WINDING ? std::exchange(s_.fillMode, mode) : 0; }
int RasterDevice::SetGraphicsMode(int mode) {
    return mode == GM_COMPATIBLE || mode == GM_ADVANCED ? std::exchange(s_.graphicsMode, mode) : 0;
}
bool RasterDevice::SetWorldTransform(const XFORM& xf) {
    // The transform is taken only in advanced mode. toDevice does not apply it; of the drawing
    // methods TextOut does.
    if (s_.graphicsMode != GM_ADVANCED) return false;
    s_.world = xf;
    return true;
}
// The origin is in device pixels and shifts the tiles of pattern brushes in brushPixel.
bool RasterDevice::SetBrushOrgEx(int x, int y, TPoint* old) {
    if (old) *old = s_.brushOrg;
    s_.brushOrg = {x, y};
    return true;
}

// ---------------------------------------------------------------- mapping

void RasterDevice::setFixedExtents() {
    // Units per inch of the fixed modes; a nominal 1000-pixel extent keeps the ratio exact enough.
    double perInch = 0;
    switch (s_.mapMode) {
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    default: break;
    }
    if (s_.mapMode == MM_TEXT) {
        s_.winExt = {1, 1};
        s_.vpExt = {1, 1};
    } else if (perInch > 0) {
        // At 96 dots per inch MM_LOMETRIC gives 1000 * 254 / 96 = 2646 units for 1000 pixels, so
        // 254 units, one inch, map to 96 pixels after rounding.
        const int units = nearestInt(1000.0 * perInch / dpi_);
        s_.winExt = {units, units};
        // The negative height makes y grow upwards in the fixed modes.
        s_.vpExt = {1000, -1000};
    }
}

void RasterDevice::adjustIsotropic() {
    if (s_.mapMode != MM_ISOTROPIC || !s_.winExt.cx || !s_.winExt.cy || !s_.vpExt.cx || !s_.vpExt.cy) return;
    const double kx = std::fabs(double(s_.vpExt.cx) / s_.winExt.cx), ky = std::fabs(double(s_.vpExt.cy) / s_.winExt.cy);
    // The smaller scale wins, so the picture fits both ways. A window of 100 by 100 in a viewport
    // of 400 by 200 has scales 4 and 2, and the viewport shrinks to 200 by 200.
    const double k = std::min(kx, ky);
    // Each sign is the product of the window's and the viewport's. Multiplied by the window's sign
    // below, it leaves the viewport its own direction, so mirrored axes stay mirrored.
    const int sx = (s_.vpExt.cx < 0) != (s_.winExt.cx < 0) ? -1 : 1, sy = (s_.vpExt.cy < 0) != (s_.winExt.cy < 0) ? -1 : 1;
    s_.vpExt.cx = sx * nearestInt(std::fabs(double(s_.winExt.cx)) * k) * (s_.winExt.cx < 0 ? -1 : 1);
    s_.vpExt.cy = sy * nearestInt(std::fabs(double(s_.winExt.cy)) * k) * (s_.winExt.cy < 0 ? -1 : 1);
}

int RasterDevice::SetMapMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    const int previous = s_.mapMode;
    s_.mapMode = mode;
    // The fixed modes set their own extents. Changing from one of them to a free mode keeps its
    // extents as the starting scale.
    if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) setFixedExtents();
    else if (previous != MM_ISOTROPIC && previous != MM_ANISOTROPIC && previous == MM_TEXT) {
        s_.winExt = {1, 1};
        s_.vpExt = {1, 1};
    }
    return previous;
}

bool RasterDevice::SetWindowOrgEx(int x, int y, TPoint* old) {
    if (old) *old = s_.winOrg;
    // In logical units: this logical point falls on the viewport origin, which is in device
    // pixels.
    s_.winOrg = {x, y};
    return true;
}

bool RasterDevice::SetViewportOrgEx(int x, int y, TPoint* old) {
    if (old) *old = s_.vpOrg;
    s_.vpOrg = {x, y};
    return true;
}

bool RasterDevice::SetWindowExtEx(int cx, int cy, TSize* old) {
    // The old extent is reported even when the call is then ignored or refused.
    if (old) *old = s_.winExt;
    // Fixed modes ignore new extents but still report success.
    if (s_.mapMode != MM_ISOTROPIC && s_.mapMode != MM_ANISOTROPIC) return true;
    // The extents are divisors in the mapping, so zero is refused.
    if (!cx || !cy) return false;
    s_.winExt = {cx, cy};
    adjustIsotropic();
    return true;
}

bool RasterDevice::SetViewportExtEx(int cx, int cy, TSize* old) {
    if (old) *old = s_.vpExt;
    if (s_.mapMode != MM_ISOTROPIC && s_.mapMode != MM_ANISOTROPIC) return true;
    if (!cx || !cy) return false;
    s_.vpExt = {cx, cy};
    adjustIsotropic();
    return true;
}

bool RasterDevice::ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom, TSize* old) {
    if (old) *old = s_.vpExt;
    if (s_.mapMode != MM_ISOTROPIC && s_.mapMode != MM_ANISOTROPIC) return true;
    if (!xDenom || !yDenom) return false;
    // Multiplying before dividing keeps precision, and 64 bits hold the product: 300 * 3 / 2 gives
    // 450. A result cut down to zero, such as 1 * 1 / 2, is refused below.
    const int cx = int(std::int64_t(s_.vpExt.cx) * xNum / xDenom), cy = int(std::int64_t(s_.vpExt.cy) * yNum / yDenom);
    if (!cx || !cy) return false;
    s_.vpExt = {cx, cy};
    adjustIsotropic();
    return true;
}

// Leaves the rounding to the caller, so TextOut can map glyph outlines without snapping their
// points to whole pixels.
void RasterDevice::LPtoDPExact(double& x, double& y) const {
    x = (x - s_.winOrg.x) * s_.vpExt.cx / s_.winExt.cx + s_.vpOrg.x;
    y = (y - s_.winOrg.y) * s_.vpExt.cy / s_.winExt.cy + s_.vpOrg.y;
}

// The inverse divides by the viewport extents, which must not be zero.
void RasterDevice::DPtoLPExact(double& x, double& y) const {
    x = (x - s_.vpOrg.x) * s_.winExt.cx / s_.vpExt.cx + s_.winOrg.x;
    y = (y - s_.vpOrg.y) * s_.winExt.cy / s_.vpExt.cy + s_.winOrg.y;
}

bool RasterDevice::LPtoDP(TPoint* points, int count) const {
    for (int i = 0; i < count; ++i) points[i] = toDevice(points[i].x, points[i].y);
    return true;
}

bool RasterDevice::DPtoLP(TPoint* points, int count) const {
    for (int i = 0; i < count; ++i) {
        double x = points[i].x, y = points[i].y;
        DPtoLPExact(x, y);
        points[i] = {nearestInt(x), nearestInt(y)};
    }
    return true;
}

TPoint RasterDevice::toDevice(int x, int y) const {
    // In text mode the mapping is a plain shift, done in 64 bits so that the sum cannot overflow
    // before the offsets have cancelled out.
    if (s_.mapMode == MM_TEXT)
        return {int(std::int64_t(x) - s_.winOrg.x + s_.vpOrg.x), int(std::int64_t(y) - s_.winOrg.y + s_.vpOrg.y)};
    double dx = x, dy = y;
    LPtoDPExact(dx, dy);
    return {nearestInt(dx), nearestInt(dy)};
}

int RasterDevice::deviceLength(int length) const {
    if (s_.mapMode == MM_TEXT) return length;
    // Only the horizontal scale counts, so a pen is equally wide in all directions. In MM_LOMETRIC
    // at 96 dots per inch a width of 10 gives 3.78 and so 4 pixels.
    return nearestInt(std::fabs(double(length) * s_.vpExt.cx / s_.winExt.cx));
}

// ---------------------------------------------------------------- clipping

QRegion RasterDevice::drawable() const {
    // The surface cut to the clip. Fills and blits intersect with it once and can then write
    // without testing each pixel.
    const QImage* image = Surface();
    QRegion r(0, 0, image ? image->width() : 0, image ? image->height() : 0);
    return s_.clip ? r.intersected(*s_.clip) : r;
}

int RasterDevice::GetClipRgn(HRGN region) const {
    if (!region) return -1;
    // Returns 0 and leaves the caller's region alone when no clip is set; 1 means that it was
    // filled in.
    if (!s_.clip) return 0;
    region->region = *s_.clip;
    return 1;
}

int RasterDevice::SelectClipRgn(HRGN region) {
    if (!region) {
        s_.clip.reset();
        return SIMPLEREGION;
    }
    // The region is copied, so the caller may change or delete its own afterwards. It is taken in
    // device pixels and does not follow later mapping changes.
    s_.clip = region->region;
    return RegionKind(*s_.clip);
}

int RasterDevice::ExtSelectClipRgn(HRGN region, int mode) {
    if (!region) {
        // A null region means "no clip" and makes sense only for copying.
        if (mode != RGN_COPY) return RGN_ERROR;
        s_.clip.reset();
        return SIMPLEREGION;
    }
    const QImage* image = Surface();
    // Without a clip the whole surface is the starting area. Subtracting a hole from an unclipped
    // device therefore leaves the surface without the hole.
    const QRegion current = s_.clip ? *s_.clip : QRegion(0, 0, image ? image->width() : 0, image ? image->height() : 0);
    switch (mode) {
    case RGN_AND: s_.clip = current.intersected(region->region); break;
    case RGN_OR: s_.clip = current.united(region->region); break;
    case RGN_XOR: s_.clip = current.xored(region->region); break;
    case RGN_DIFF: s_.clip = current.subtracted(region->region); break;
    case RGN_COPY: s_.clip = region->region; break;
    default: return RGN_ERROR;
    }
    return RegionKind(*s_.clip);
}

int RasterDevice::GetClipBox(TRect* rect) const {
    const QRegion r = drawable();
    const QRect b = r.boundingRect();
    // The right and bottom of a QRect are the last pixels inside, while TRect's lie one further.
    TRect box = r.isEmpty() ? TRect() : TRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    if (rect) {
        TPoint corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
        // The box is returned in logical units. A mapping with y upwards swaps top and bottom, so
        // the corners are put in order again.
        DPtoLP(corners, 2);
        *rect = TRect(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                      std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y));
    }
    return RegionKind(r);
}

// ---------------------------------------------------------------- lines

void RasterDevice::thinLine(Canvas& c, int x0, int y0, int x1, int y1, COLORREF colour) {
    const std::uint32_t pen = ToQRgb(colour) & 0xFFFFFF, bk = ToQRgb(s_.bkColor) & 0xFFFFFF;
    const std::vector<int>& pattern = stylePattern(s_.pen->style);
    // Zero for solid pens, which turns off the pattern code in plot.
    int period = 0;
    for (int len : pattern) period += len;
    const int rop = s_.rop2;
    const bool opaqueGaps = s_.bkMode == OPAQUE;
    auto plot = [&](int x, int y) {
        bool on = true;
        if (period) {
            // The phase advances before the clip test, so the dashes stay in place whatever part
            // of the line is visible. For PS_DASH, 18 on and 6 off, phase 20 skips the first 18
            // and falls at 2 within the gap.
            int at = stylePhase_ % period;
            ++stylePhase_;
            for (std::size_t i = 0; i < pattern.size(); ++i) {
                if (at < pattern[i]) {
                    on = i % 2 == 0;
                    break;
                }
                at -= pattern[i];
            }
            // Gaps stay untouched in transparent mode and take the background colour in opaque
            // mode.
            if (!on && !opaqueGaps) return;
        }
        if (!c.Inside(x, y)) return;
        const std::uint32_t colourHere = on ? pen : bk;
        c.Put(x, y, rop == R2_COPYPEN ? colourHere : ApplyRop2(rop, colourHere, c.Get(x, y)));
    };
    // A walk longer than any surface is cut to the surface first: memory devices take any coordinate.
    const long long major = std::max(std::llabs((long long)x1 - x0), std::llabs((long long)y1 - y0));
    // Styled lines are not cut, since the skipped pixels would be missing from the phase count.
    if (major > 65536 && !period) {
        // Liang–Barsky on the surface grown by a pixel; the cut ends keep the line's own direction.
        double t0 = 0, t1 = 1;
        const double dx = double(x1) - x0, dy = double(y1) - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        // Distances to the borders at -1 and at the width or height. Together with p they give the
        // share t of the line at which each border is crossed.
        const double q[4] = {double(x0) + 1, double(c.w) - x0, double(y0) + 1, double(c.h) - y0};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                // The line runs parallel to this border; if it lies outside, none of it can be
                // seen.
                if (q[i] < 0) return;
                continue;
            }
            const double t = q[i] / p[i];
            // A negative p means the line enters across this border, so the latest entry counts;
            // of the exits it is the earliest.
            if (p[i] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
        if (t0 > t1) return;
        const int ax = nearestInt(x0 + t0 * dx), ay = nearestInt(y0 + t0 * dy);
        const int bx = nearestInt(x0 + t1 * dx), by = nearestInt(y0 + t1 * dy);
        LineDDA(ax, ay, bx, by, plot);
        // LineDDA leaves out the end point. A cut end is not the real end, so its pixel is added;
        // on a surface 800 wide a line from 0 to 100000 is cut at 800.
        if (t1 < 1) plot(bx, by);
        return;
    }
    LineDDA(x0, y0, x1, y1, plot);
}

// Tests each pixel of the line's bounding box against its distance from the segment, so the cost
// grows with the box and not only with the length. Styles play no part here; wide pens are solid.
void RasterDevice::wideLine(Canvas& c, int x0, int y0, int x1, int y1, int width, COLORREF colour) {
    const std::uint32_t pen = ToQRgb(colour) & 0xFFFFFF;
    const double r = width / 2.0;
    const double dx = double(x1) - x0, dy = double(y1) - y0, len2 = dx * dx + dy * dy;
    // The box is cut to the surface, so far-off coordinates cost no extra steps.
    const int top = std::max(0, int(std::floor(std::min(y0, y1) - r))), bottom = std::min(c.h - 1, int(std::ceil(std::max(y0, y1) + r)));
    const int left = std::max(0, int(std::floor(std::min(x0, x1) - r))), right = std::min(c.w - 1, int(std::ceil(std::max(x0, x1) + r)));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            // Distance of the pixel's centre from the segment.
            double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
            // Limiting t to the segment measures the distance from its ends for pixels beyond
            // them, which gives round caps. A segment of no length becomes a disc.
            t = std::clamp(t, 0.0, 1.0);
            // For a level line of width 2 the radius is 1: the rows at -1 and 0 are kept and the
            // row at 1 is dropped, which makes two rows.
            const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy), d2 = ex * ex + ey * ey;
            // A pen covers as many pixels across as it is wide: of the centres exactly half the width away, only
            // those above (or left of) the line are its, so that an even width is not one pixel wider.
            if (d2 > r * r || (d2 == r * r && !(ey < 0 || (ey == 0 && ex < 0)))) continue;
            if (!c.Inside(x, y)) continue;
            c.Put(x, y, s_.rop2 == R2_COPYPEN ? pen : ApplyRop2(s_.rop2, pen, c.Get(x, y)));
        }
}

// Takes device coordinates and does not announce the change; callers call Touched once after their
// last segment.
void RasterDevice::penSegment(int x0, int y0, int x1, int y1, bool) {
    if (!s_.pen || s_.pen->style == PS_NULL) return;
    Canvas c(*this);
    if (!c.bits) return;
    const int width = deviceLength(s_.pen->width);
    // Widths that map to 1 or less, including 0, give a line of one pixel, the only kind that
    // shows styles.
    if (width <= 1) thinLine(c, x0, y0, x1, y1, s_.pen->color);
    else wideLine(c, x0, y0, x1, y1, width, s_.pen->color);
}

void RasterDevice::outlinePolygon(const std::vector<TPoint>& device, bool closed) {
    if (device.size() < 2) return;
    // The pattern starts at the first corner and runs on round the others. Thin segments leave out
    // their end point, so a shared corner is plotted once; a second exclusive-or would erase it.
    stylePhase_ = 0;
    for (std::size_t i = 1; i < device.size(); ++i)
        penSegment(device[i - 1].x, device[i - 1].y, device[i].x, device[i].y, false);
    // If the last point repeats the first, the outline is closed already.
    if (closed && !(device.front() == device.back()))
        penSegment(device.back().x, device.back().y, device.front().x, device.front().y, false);
}

bool RasterDevice::MoveToEx(int x, int y, TPoint* old) {
    if (old) *old = s_.position;
    s_.position = {x, y};
    // A new start point restarts the dash pattern, while consecutive LineTo calls carry it on.
    stylePhase_ = 0;
    if (inPath_) {
        const TPoint d = toDevice(x, y);
        path_.moveTo(d.x, d.y);
    }
    return true;
}

bool RasterDevice::LineTo(int x, int y) {
    const TPoint a = toDevice(s_.position.x, s_.position.y), b = toDevice(x, y);
    // The position is kept in logical units, so a mapping changed between two calls moves the next
    // start point with it.
    s_.position = {x, y};
    if (inPath_) {
        // A path begun without MoveToEx starts at the current position.
        if (path_.elementCount() == 0) path_.moveTo(a.x, a.y);
        path_.lineTo(b.x, b.y);
        return true;
    }
    penSegment(a.x, a.y, b.x, b.y, false);
    Touched();
    return true;
}

// Neither uses nor moves the current position, and restarts the dash pattern.
bool RasterDevice::Polyline(const TPoint* points, int count) {
    if (!points || count < 2) return false;
    std::vector<TPoint> device(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) device[std::size_t(i)] = toDevice(points[i].x, points[i].y);
    if (inPath_) {
        path_.moveTo(device[0].x, device[0].y);
        for (int i = 1; i < count; ++i) path_.lineTo(device[std::size_t(i)].x, device[std::size_t(i)].y);
        return true;
    }
    outlinePolygon(device, false);
    Touched();
    return true;
}

bool RasterDevice::Polygon(const TPoint* points, int count) {
    if (!points || count < 2) return false;
    std::vector<TPoint> device(static_cast<std::size_t>(count));
    QPolygon polygon;
    for (int i = 0; i < count; ++i) {
        device[std::size_t(i)] = toDevice(points[i].x, points[i].y);
        polygon << QPoint(device[std::size_t(i)].x, device[std::size_t(i)].y);
    }
    // Filled first, so the outline lies on top of the brush.
    fillRegion(QRegion(polygon, s_.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill), s_.brush, 0, true);
    outlinePolygon(device, true);
    Touched();
    return true;
}

bool RasterDevice::Rectangle(int left, int top, int right, int bottom) {
    TPoint a = toDevice(left, top), b = toDevice(right, bottom);
    // A mapping with y upwards or a mirrored axis can swap the corners.
    if (b.x < a.x) std::swap(a.x, b.x);
    if (b.y < a.y) std::swap(a.y, b.y);
    if (b.x - a.x < 1 || b.y - a.y < 1) return true;
    const bool nullPen = !s_.pen || s_.pen->style == PS_NULL;
    // Without a pen the area is one pixel smaller each way: 0, 0, 10, 10 fills 9 by 9 pixels.
    if (nullPen) fillRegion(QRegion(a.x, a.y, b.x - a.x - 1, b.y - a.y - 1), s_.brush, 0, true);
    else {
        // Only the inside is filled, 8 by 8 for a size of 10, so the border is not mixed first
        // with the brush and then with the pen. The outline runs through pixels 0 and 9, since
        // right and bottom are exclusive.
        if (b.x - a.x > 2 && b.y - a.y > 2) fillRegion(QRegion(a.x + 1, a.y + 1, b.x - a.x - 2, b.y - a.y - 2), s_.brush, 0, true);
        outlinePolygon({{a.x, a.y}, {b.x - 1, a.y}, {b.x - 1, b.y - 1}, {a.x, b.y - 1}}, true);
    }
    Touched();
    return true;
}

namespace {

// The outline of a path as device polygons.
std::vector<TPoint> toPoints(const QPolygonF& polygon) {
    std::vector<TPoint> out;
    out.reserve(std::size_t(polygon.size()));
    for (const QPointF& p : polygon) {
        const TPoint q{nearestInt(p.x()), nearestInt(p.y())};
        // Flattened curves have many points that round to the same pixel; leaving out repeats
        // saves segments of no length.
        if (out.empty() || !(out.back() == q)) out.push_back(q);
    }
    return out;
}

// A point straight above the centre, at (0, -10) from it, gives 90. QPainterPath counts its arc
// angles in the same way.
double angleOf(double cx, double cy, double x, double y) {
    // Degrees counter-clockwise on a screen whose y axis points down.
    return std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
}

} // namespace

bool RasterDevice::Ellipse(int left, int top, int right, int bottom) {
    TPoint a = toDevice(left, top), b = toDevice(right, bottom);
    if (b.x < a.x) std::swap(a.x, b.x);
    if (b.y < a.y) std::swap(a.y, b.y);
    if (b.x - a.x < 1 || b.y - a.y < 1) return true;
    fillRegion(QRegion(a.x, a.y, b.x - a.x, b.y - a.y, QRegion::Ellipse), s_.brush, 0, true);
    QPainterPath path;
    // One pixel smaller than the box because the outline runs through pixels, the last of which is
    // at right - 1 and bottom - 1.
    path.addEllipse(QRectF(a.x, a.y, b.x - a.x - 1, b.y - a.y - 1));
    for (const QPolygonF& polygon : path.toSubpathPolygons()) outlinePolygon(toPoints(polygon), true);
    Touched();
    return true;
}

QPainterPath RasterDevice::arcPath(int l, int t, int r, int b, int xs, int ys, int xe, int ye, bool pie) const {
    // The start and end points only give directions from the centre and need not lie on the
    // ellipse.
    TPoint a = toDevice(l, t), c = toDevice(r, b), s = toDevice(xs, ys), e = toDevice(xe, ye);
    if (c.x < a.x) std::swap(a.x, c.x);
    if (c.y < a.y) std::swap(a.y, c.y);
    const QRectF box(a.x, a.y, c.x - a.x - 1, c.y - a.y - 1);
    const double cx = box.center().x(), cy = box.center().y();
    const double start = angleOf(cx, cy, s.x, s.y);
    double sweep = angleOf(cx, cy, e.x, e.y) - start;
    // Arcs run counter-clockwise. From 90 to 0 the difference is -90 and the sweep 270; equal
    // directions give a full turn.
    if (sweep <= 0) sweep += 360;
    QPainterPath path;
    // A pie starts at the centre, so arcTo adds the first radius and closeSubpath the second. A
    // plain arc starts on the ellipse, so no radius appears.
    if (pie) path.moveTo(box.center());
    else path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    if (pie) path.closeSubpath();
    return path;
}

bool RasterDevice::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    for (const QPolygonF& polygon : arcPath(l, t, r, b, xs, ys, xe, ye, false).toSubpathPolygons())
        outlinePolygon(toPoints(polygon), false);
    Touched();
    return true;
}

bool RasterDevice::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    for (const QPolygonF& polygon : arcPath(l, t, r, b, xs, ys, xe, ye, true).toSubpathPolygons()) {
        QPolygon p;
        for (const TPoint& q : toPoints(polygon)) p << QPoint(q.x, q.y);
        fillRegion(QRegion(p, Qt::OddEvenFill), s_.brush, 0, true);
        outlinePolygon(toPoints(polygon), true);
    }
    Touched();
    return true;
}

COLORREF RasterDevice::SetPixel(int x, int y, COLORREF colour) {
    const TPoint d = toDevice(x, y);
    Canvas c(*this);
    // Pixels off the surface or outside the clip are not drawn and return a value no 24-bit colour
    // can have.
    if (!c.Inside(d.x, d.y)) return 0xFFFFFFFFu;
    const std::uint32_t pen = ToQRgb(colour) & 0xFFFFFF;
    // The pixel goes through the mix mode, so that exclusive-or pixels can be taken back.
    c.Put(d.x, d.y, s_.rop2 == R2_COPYPEN ? pen : ApplyRop2(s_.rop2, pen, c.Get(d.x, d.y)));
    Touched();
    // Read back from the surface, so the result shows the effect of the mix mode and of a
    // monochrome bitmap.
    return FromQRgb(c.Get(d.x, d.y));
}

COLORREF RasterDevice::GetPixel(int x, int y) const {
    const TPoint d = toDevice(x, y);
    Canvas c(*this);
    if (!c.Inside(d.x, d.y)) return 0xFFFFFFFFu;
    return FromQRgb(c.Get(d.x, d.y));
}

bool RasterDevice::FloodFill(int x, int y, COLORREF border) {
    const TPoint d = toDevice(x, y);
    Canvas c(*this);
    if (!c.Inside(d.x, d.y)) return false;
    const std::uint32_t stop = ToQRgb(border) & 0xFFFFFF;
    // Starting on the border colour leaves nothing to fill.
    if (c.Get(d.x, d.y) == stop) return false;
    // A pixel can be queued by several neighbours; the marks let it be collected only once, which
    // also ends the search.
    std::vector<bool> seen(std::size_t(c.w) * c.h, false);
    std::deque<QPoint> todo{QPoint(d.x, d.y)};
    QRegion area;
    std::vector<QRect> rects;
    while (!todo.empty()) {
        const QPoint p = todo.front();
        todo.pop_front();
        if (!c.Inside(p.x(), p.y())) continue;
        const std::size_t at = std::size_t(p.y()) * c.w + p.x();
        if (seen[at] || c.Get(p.x(), p.y()) == stop) continue;
        seen[at] = true;
        // Pixels are collected first and painted after the search, so the fill cannot disturb the
        // comparison with the border colour.
        rects.emplace_back(p.x(), p.y(), 1, 1);
        // Only the four direct neighbours are followed, so the fill does not slip through a border
        // joined at its corners.
        todo.emplace_back(p.x() + 1, p.y());
        todo.emplace_back(p.x() - 1, p.y());
        todo.emplace_back(p.x(), p.y() + 1);
        todo.emplace_back(p.x(), p.y() - 1);
    }
    area.setRects(rects.data(), int(rects.size()));
    fillRegion(area, s_.brush, PATCOPY, false);
    Touched();
    return true;
}

// ---------------------------------------------------------------- areas

std::uint32_t RasterDevice::brushPixel(const BrushObject* brush, int x, int y) const {
    if (!brush) return 0;
    if (brush->pattern.isNull()) return ToQRgb(brush->color) & 0xFFFFFF;
    const int w = brush->pattern.width(), h = brush->pattern.height();
    // The remainder is negative left of or above the origin, so the size is added once more: -3
    // with a width of 8 gives -3, then 5.
    const int px = ((x - s_.brushOrg.x) % w + w) % w, py = ((y - s_.brushOrg.y) % h + h) % h;
    const std::uint32_t v = brush->pattern.pixel(px, py) & 0xFFFFFF;
    const bool monoTarget = kind_ == Memory && s_.bitmap && s_.bitmap->Mono();
    // A monochrome pattern has no colours of its own: set pixels take the background colour and
    // clear ones the text colour in force when drawing. On a monochrome target the bits are used
    // as they are.
    if (brush->monoPattern && !monoTarget) return (v ? ToQRgb(s_.bkColor) : ToQRgb(s_.textColor)) & 0xFFFFFF;
    return v;
}

// Brush fills end here. With rop2Mode the device's mix mode joins brush and surface and rop is
// ignored; otherwise the ternary operation does, without a source. Callers announce the change
// through Touched.
void RasterDevice::fillRegion(const QRegion& region, const BrushObject* brush, std::uint32_t rop, bool rop2Mode) {
    if (!brush || brush->null) return;
    Canvas c(*this);
    if (!c.bits) return;
    const QRegion area = region.intersected(drawable());
    const bool solid = brush->pattern.isNull();
    // A solid brush has the same colour everywhere, so it is looked up once.
    const std::uint32_t colour = brushPixel(brush, 0, 0);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const std::uint32_t p = solid ? colour : brushPixel(brush, x, y);
                std::uint32_t out;
                if (rop2Mode) out = s_.rop2 == R2_COPYPEN ? p : ApplyRop2(s_.rop2, p, c.Get(x, y));
                else out = rop == PATCOPY ? p : ApplyRop3(rop, p, 0, c.Get(x, y));
                c.Put(x, y, out);
            }
    }
}

bool RasterDevice::FillRect(const TRect& rect, HBRUSH brush) {
    TPoint a = toDevice(rect.left, rect.top), b = toDevice(rect.right, rect.bottom);
    // An empty or reversed rectangle paints nothing and still counts as success, while Rectangle
    // and PatBlt put the corners in order.
    if (b.x <= a.x || b.y <= a.y) return true;
    fillRegion(QRegion(a.x, a.y, b.x - a.x, b.y - a.y), brush, PATCOPY, false);
    Touched();
    return true;
}

bool RasterDevice::FrameRect(const TRect& rect, HBRUSH brush) {
    TPoint a = toDevice(rect.left, rect.top), b = toDevice(rect.right, rect.bottom);
    if (b.x <= a.x || b.y <= a.y) return true;
    QRegion frame(a.x, a.y, b.x - a.x, b.y - a.y);
    // The frame is one device pixel wide at any scale. With a side of 2 or less there is no inside
    // to leave out.
    if (b.x - a.x > 2 && b.y - a.y > 2) frame -= QRegion(a.x + 1, a.y + 1, b.x - a.x - 2, b.y - a.y - 2);
    fillRegion(frame, brush, PATCOPY, false);
    Touched();
    return true;
}

bool RasterDevice::InvertRect(const TRect& rect) {
    TPoint a = toDevice(rect.left, rect.top), b = toDevice(rect.right, rect.bottom);
    if (b.x < a.x) std::swap(a.x, b.x);
    if (b.y < a.y) std::swap(a.y, b.y);
    // DSTINVERT does not use the brush, but fillRegion draws nothing without one. Inverting twice
    // brings the colours back.
    BrushObject any(0);
    fillRegion(QRegion(a.x, a.y, b.x - a.x, b.y - a.y), &any, DSTINVERT, false);
    Touched();
    return true;
}

bool RasterDevice::DrawFocusRect(const TRect& rect) {
    TPoint a = toDevice(rect.left, rect.top), b = toDevice(rect.right, rect.bottom);
    if (b.x - a.x < 1 || b.y - a.y < 1) return false;
    Canvas c(*this);
    auto dot = [&](int x, int y) {
        // Dots are chosen by their device position and inverted, so drawing the same rectangle
        // again removes it.
        if ((x + y) % 2 == 0 && c.Inside(x, y)) c.Put(x, y, ~c.Get(x, y));
    };
    for (int x = a.x; x < b.x; ++x) {
        dot(x, a.y);
        // A side that coincides with the opposite one is skipped, and the vertical sides leave out
        // the corners, because a pixel inverted twice would vanish.
        if (b.y - 1 != a.y) dot(x, b.y - 1);
    }
    for (int y = a.y + 1; y < b.y - 1; ++y) {
        dot(a.x, y);
        if (b.x - 1 != a.x) dot(b.x - 1, y);
    }
    Touched();
    return true;
}

// Regions are in device pixels, so no mapping is applied. The brush replaces what is there, while
// PaintRgn goes through the mix mode.
bool RasterDevice::FillRgn(HRGN region, HBRUSH brush) {
    if (!region || !brush) return false;
    fillRegion(region->region, brush, PATCOPY, false);
    Touched();
    return true;
}

bool RasterDevice::PaintRgn(HRGN region) {
    if (!region) return false;
    fillRegion(region->region, s_.brush, 0, true);
    Touched();
    return true;
}

bool RasterDevice::FrameRgn(HRGN region, HBRUSH brush, int width, int height) {
    if (!region || !brush) return false;
    const QRegion& r = region->region;
    // The inner part keeps the pixels whose neighbours at the given distance on all four sides are
    // also in the region; the rest is the frame. A 10 by 10 region with distance 1 leaves 8 by 8
    // inside and 36 pixels of frame.
    QRegion inner = r.intersected(r.translated(width, 0)).intersected(r.translated(-width, 0));
    inner = inner.intersected(r.translated(0, height)).intersected(r.translated(0, -height));
    fillRegion(r.subtracted(inner), brush, PATCOPY, false);
    Touched();
    return true;
}

bool RasterDevice::InvertRgn(HRGN region) {
    if (!region) return false;
    BrushObject any(0);
    fillRegion(region->region, &any, DSTINVERT, false);
    Touched();
    return true;
}

bool RasterDevice::DrawEdge(TRect& rect, unsigned edge, unsigned flags) {
    // Raised (outer 0x1, inner 0x4) or sunken (outer 0x2, inner 0x8) three-dimensional frames on the
    // sides named in flags (left 1, top 2, right 4, bottom 8).
    const COLORREF light = RGB(255, 255, 255), face = RGB(227, 227, 227), shadow = RGB(160, 160, 160),
                   dark = RGB(105, 105, 105);
    // Draws one ring and shrinks the rectangle, so a second ring falls inside the first and the
    // caller gets back what is left. With both rings 0, 0, 20, 20 ends as 2, 2, 18, 18, also when
    // flags leaves out some sides.
    auto frame = [&](COLORREF topLeft, COLORREF bottomRight) {
        HBRUSH a = CreateSolidBrush(topLeft), b = CreateSolidBrush(bottomRight);
        if (flags & 1) FillRect(TRect(rect.left, rect.top, rect.left + 1, rect.bottom), a);
        if (flags & 2) FillRect(TRect(rect.left, rect.top, rect.right, rect.top + 1), a);
        // Painted after the left and top sides, so the shared corners take the lower right colour.
        if (flags & 4) FillRect(TRect(rect.right - 1, rect.top, rect.right, rect.bottom), b);
        if (flags & 8) FillRect(TRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), b);
        DeleteObject(a);
        DeleteObject(b);
        rect = TRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    };
    // The raised bit wins when both bits of a pair are set.
    if (edge & 0x3) edge & 0x1 ? frame(face, dark) : frame(shadow, light);
    if (edge & 0xC) edge & 0x4 ? frame(light, shadow) : frame(dark, face);
    return true;
}

// ---------------------------------------------------------------- blits

bool RasterDevice::PatBlt(int x, int y, int width, int height, std::uint32_t rop) {
    TPoint a = toDevice(x, y), b = toDevice(x + width, y + height);
    // Negative sizes are allowed and describe the same area from the other corner.
    if (b.x < a.x) std::swap(a.x, b.x);
    if (b.y < a.y) std::swap(a.y, b.y);
    fillRegion(QRegion(a.x, a.y, b.x - a.x, b.y - a.y), s_.brush, rop, false);
    Touched();
    return true;
}

bool RasterDevice::BitBlt(int x, int y, int width, int height, const RasterDevice* source, int xs, int ys,
                          std::uint32_t rop) {
    // The sizes match only in logical units. Each device applies its own mapping, so the pixels
    // may still be stretched.
    return StretchBlt(x, y, width, height, source, xs, ys, width, height, rop);
}

bool RasterDevice::StretchBlt(int x, int y, int width, int height, const RasterDevice* source, int xs, int ys, int ws,
                              int hs, std::uint32_t rop) {
    // An operation that reads no source, such as PATCOPY, works with a null source device.
    if (!ropUsesSource(rop)) return PatBlt(x, y, width, height, rop);
    if (!source || !source->Surface()) return false;
    // The source rectangle in the source's pixels.
    const TPoint sa = source->toDevice(xs, ys), sb = source->toDevice(xs + ws, ys + hs);
    const QImage* image = source->Surface();
    const bool mono = source->kind_ == Memory && source->s_.bitmap && source->s_.bitmap->Mono();
    // The copy shares its pixels with the surface until Canvas asks for writable bits, and QImage
    // then detaches. A device blitted onto itself therefore still reads the old pixels where the
    // areas overlap.
    const QImage converted = [&] {
        if (mono || !(Canvas(*this).mono)) return *image;
        // Colour onto monochrome: white where the source has its background colour.
        QImage out(image->size(), QImage::Format_RGB32);
        const std::uint32_t bk = ToQRgb(source->s_.bkColor) & 0xFFFFFF;
        for (int yy = 0; yy < image->height(); ++yy) {
            const auto* in = reinterpret_cast<const QRgb*>(image->constScanLine(yy));
            auto* o = reinterpret_cast<QRgb*>(out.scanLine(yy));
            for (int xx = 0; xx < image->width(); ++xx) o[xx] = (in[xx] & 0xFFFFFF) == bk ? 0xFFFFFFFFu : 0xFF000000u;
        }
        return out;
    }();
    StretchImage(x, y, width, height, converted, mono, sa.x, sa.y, sb.x - sa.x, sb.y - sa.y, rop);
    return true;
}

int RasterDevice::StretchImage(int x, int y, int width, int height, const QImage& image, bool mono, int xs, int ys,
                               int ws, int hs, std::uint32_t rop, bool skipClear) {
    Canvas c(*this);
    if (!c.bits || image.isNull() || ws == 0 || hs == 0) return 0;
    TPoint a = toDevice(x, y), b = toDevice(x + width, y + height);
    int wd = b.x - a.x, hd = b.y - a.y;
    if (wd == 0 || hd == 0) return 0;
    // Mirroring: a negative extent on one side only flips the image.
    const bool flipX = (wd < 0) != (ws < 0), flipY = (hd < 0) != (hs < 0);
    // Both rectangles are brought to a left, top and positive size; the direction lives on only in
    // flipX and flipY.
    const int dl = std::min(a.x, b.x), dt = std::min(a.y, b.y), adw = std::abs(wd), adh = std::abs(hd);
    const int sl = std::min(xs, xs + ws), st = std::min(ys, ys + hs), asw = std::abs(ws), ash = std::abs(hs);
    const bool usesP = ropUsesPattern(rop), usesD = ropUsesDest(rop);
    const bool monoTarget = c.mono;
    const std::uint32_t fore = ToQRgb(s_.textColor) & 0xFFFFFF, back = ToQRgb(s_.bkColor) & 0xFFFFFF;
    // Alpha is carried over only by a plain copy between two surfaces that have it; other
    // operations write 0.
    const bool keep32 = image.format() == QImage::Format_ARGB32 && c.keepAlpha && rop == SRCCOPY;
    const QRegion area = QRegion(dl, dt, adw, adh).intersected(drawable());
    for (const QRect& r : area)
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            // Picks the nearest source row without blending: 2 rows stretched to 4 give 0, 0, 1,
            // 1. Counting from dt and not from the clipped top keeps the picture in place when
            // part of it is hidden, and 64 bits hold the product.
            int j = int((long long)(yy - dt) * ash / adh);
            if (flipY) j = ash - 1 - j;
            const int sy = st + j;
            const QRgb* line = sy >= 0 && sy < image.height() ? reinterpret_cast<const QRgb*>(image.constScanLine(sy)) : nullptr;
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                int i = int((long long)(xx - dl) * asw / adw);
                if (flipX) i = asw - 1 - i;
                const int sx = sl + i;
                // Places outside the source image read as black with zero alpha, so the source
                // rectangle may reach beyond it.
                const QRgb raw = line && sx >= 0 && sx < image.width() ? line[sx] : 0;
                if (skipClear && qAlpha(raw) == 0) continue;
                std::uint32_t s = raw & 0xFFFFFF;
                // A monochrome source on a colour target takes the target's colours: white becomes
                // the background colour and black the text colour.
                if (mono && !monoTarget) s = s ? back : fore;
                const std::uint32_t p = usesP ? brushPixel(s_.brush, xx, yy) : 0;
                const std::uint32_t d = usesD ? c.Get(xx, yy) : 0;
                c.Put(xx, yy, ApplyRop3(rop, p, s, d), keep32 ? qAlpha(raw) : 0);
            }
        }
    Touched();
    // The full height on the device, even if the clip hid some of it; 0 stands for failure.
    return adh;
}

bool RasterDevice::AlphaBlend(int x, int y, int width, int height, const RasterDevice* source, int xs, int ys, int ws,
                              int hs, BLENDFUNCTION blend) {
    if (!source || !source->Surface() || width < 0 || height < 0 || ws < 0 || hs < 0) return false;
    const QImage* image = source->Surface();
    const bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
    // Per-pixel alpha needs a 32-bit source.
    if (perPixel && image->format() != QImage::Format_ARGB32) return false;
    Canvas c(*this);
    if (!c.bits) return false;
    const TPoint a = toDevice(x, y), b = toDevice(x + width, y + height);
    const TPoint sa = source->toDevice(xs, ys), sb = source->toDevice(xs + ws, ys + hs);
    const int wd = b.x - a.x, hd = b.y - a.y, wsrc = sb.x - sa.x, hsrc = sb.y - sa.y;
    // Unlike StretchImage, blending does not mirror and refuses reversed areas.
    if (wd <= 0 || hd <= 0 || wsrc <= 0 || hsrc <= 0) return false;
    // The source rectangle must lie within the image, so the loop can read its rows and pixels
    // without checks.
    if (sa.x < 0 || sa.y < 0 || sb.x > image->width() || sb.y > image->height()) return false;
    const unsigned sca = blend.SourceConstantAlpha;
    const QRegion area = QRegion(a.x, a.y, wd, hd).intersected(drawable());
    for (const QRect& r : area)
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            const auto* line = reinterpret_cast<const QRgb*>(image->constScanLine(sa.y + int((long long)(yy - a.y) * hsrc / hd)));
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                const QRgb sp = line[sa.x + int((long long)(xx - a.x) * wsrc / wd)];
                // The share the source covers. With a constant of 128 and no per-pixel alpha it is
                // 128, and 127 parts of the target remain.
                const unsigned alpha = (perPixel ? unsigned(qAlpha(sp)) : 255u) * sca / 255;
                const std::uint32_t d = c.Get(xx, yy);
                auto channel = [&](int shift) {
                    // The source colour is scaled by the constant alone, since per-pixel sources
                    // are expected with their alpha already multiplied in. White at 128 over black
                    // gives 128.
                    const unsigned s = ((sp >> shift) & 0xFF) * sca / 255, dv = (d >> shift) & 0xFF;
                    // The limit keeps a colour brighter than its alpha from carrying over into the
                    // next channel.
                    return std::min(255u, s + dv * (255 - alpha) / 255) << shift;
                };
                c.Put(xx, yy, channel(16) | channel(8) | channel(0));
            }
        }
    Touched();
    return true;
}

// ---------------------------------------------------------------- texts and paths

namespace {
QFont fontOf(HFONT font) { return font ? font->font : QFont(QStringLiteral("Sans"), 10); }
} // namespace

// Measured in the font's pixels as one line; neither the mapping nor the world transform is
// applied.
TSize RasterDevice::GetTextExtent(const std::u16string& text) const {
    const QFontMetrics m(fontOf(s_.font));
    return {m.horizontalAdvance(QString::fromStdU16String(text)), m.height()};
}

void RasterDevice::GetTextMetrics(int& height, int& ascent, int& descent, int& averageWidth) const {
    const QFontMetrics m(fontOf(s_.font));
    height = m.height();
    ascent = m.ascent();
    descent = m.descent();
    averageWidth = m.averageCharWidth();
}

bool RasterDevice::TextOut(int x, int y, const std::u16string& text) {
    const QFont font = fontOf(s_.font);
    const QString s = QString::fromStdU16String(text);
    const QFontMetrics m(font);
    const int width = m.horizontalAdvance(s);
    TPoint d = toDevice(x, y);
    // The alignment values share bits, TA_CENTER containing that of TA_RIGHT, so each group is
    // masked and compared as a whole.
    const unsigned horizontal = s_.textAlign & 6, vertical = s_.textAlign & 24;
    int left = d.x;
    if (horizontal == TA_RIGHT) left -= width;
    else if (horizontal == TA_CENTER) left -= width / 2;
    // For baseline alignment neither case below applies and the point itself is the baseline.
    int baseline = d.y;
    if (vertical == TA_TOP) baseline += m.ascent();
    else if (vertical == TA_BOTTOM) baseline -= m.descent();
    // Turned text and text in a path need glyph outlines instead of painted characters.
    if (s_.graphicsMode == GM_ADVANCED || inPath_) {
        QPainterPath glyphs;
        glyphs.addText(0, 0, font, s);
        QTransform t;
        if (s_.graphicsMode == GM_ADVANCED)
            t = QTransform(s_.world.eM11, s_.world.eM12, s_.world.eM21, s_.world.eM22, s_.world.eDx, s_.world.eDy);
        // The alignment shift comes first in the product and so acts before the world transform.
        // The text turns about its anchor point and not about its left end.
        t = QTransform::fromTranslate(left - d.x, baseline - d.y) * t;
        if (s_.graphicsMode == GM_ADVANCED) {
            // The world transform maps logical to logical: map its result to the device.
            const QPainterPath mapped = t.map(glyphs);
            QPainterPath onDevice;
            for (const QPolygonF& polygon : mapped.toSubpathPolygons()) {
                QPolygonF q;
                for (const QPointF& p : polygon) {
                    // The anchor is added after the transform, then the sum is mapped like any
                    // logical point.
                    double px = p.x() + x, py = p.y() + y;
                    LPtoDPExact(px, py);
                    q << QPointF(px, py);
                }
                onDevice.addPolygon(q);
            }
            if (inPath_) {
                path_.addPath(onDevice);
                return true;
            }
            QImage* image = Surface();
            if (!image) return false;
            QPainter painter(image);
            if (s_.clip) painter.setClipRegion(*s_.clip);
            painter.fillPath(onDevice, QColor(ToQRgb(s_.textColor)));
            Touched();
            return true;
        }
        // In compatible mode t holds only the alignment shift, and the outline moves straight to
        // the device position.
        path_.addPath(QTransform::fromTranslate(d.x, d.y).map(t.map(glyphs)));
        return true;
    }
    QImage* image = Surface();
    if (!image) return false;
    QPainter painter(image);
    if (s_.clip) painter.setClipRegion(*s_.clip);
    painter.setFont(font);
    // The background box goes under the text, so it is painted first.
    if (s_.bkMode == OPAQUE) painter.fillRect(QRect(left, baseline - m.ascent(), width, m.height()), QColor(ToQRgb(s_.bkColor)));
    painter.setPen(QColor(ToQRgb(s_.textColor)));
    painter.drawText(left, baseline, s);
    Touched();
    return true;
}

int RasterDevice::DrawText(const std::u16string& text, TRect& rect, unsigned format) {
    // DT_CENTER 1, DT_RIGHT 2, DT_VCENTER 4, DT_BOTTOM 8, DT_SINGLELINE 0x20, DT_CALCRECT 0x400.
    const QFont font = fontOf(s_.font);
    const QString s = QString::fromStdU16String(text);
    const QFontMetrics m(font);
    // Centring wins when both horizontal bits are set, as it does over the bottom bit for the
    // vertical ones.
    int flags = (format & 1) ? Qt::AlignHCenter : (format & 2) ? Qt::AlignRight : Qt::AlignLeft;
    flags |= (format & 4) ? Qt::AlignVCenter : (format & 8) ? Qt::AlignBottom : Qt::AlignTop;
    if (!(format & 0x20)) flags |= Qt::TextWordWrap;
    const TPoint a = toDevice(rect.left, rect.top), b = toDevice(rect.right, rect.bottom);
    const QRect box(a.x, a.y, b.x - a.x, b.y - a.y);
    const QRect used = m.boundingRect(box, flags, s);
    // With this flag the text is only measured: the rectangle keeps its left and top, takes the
    // measured size, and nothing is drawn.
    if (format & 0x400) {
        rect.right = rect.left + used.width();
        rect.bottom = rect.top + used.height();
        return used.height();
    }
    QImage* image = Surface();
    if (!image) return 0;
    QPainter painter(image);
    // The text is cut to its rectangle as well as to the clip.
    painter.setClipRegion(s_.clip ? s_.clip->intersected(QRegion(box)) : QRegion(box));
    painter.setFont(font);
    if (s_.bkMode == OPAQUE) painter.fillRect(used, QColor(ToQRgb(s_.bkColor)));
    painter.setPen(QColor(ToQRgb(s_.textColor)));
    painter.drawText(box, flags, s);
    Touched();
    return used.height();
}

bool RasterDevice::BeginPath() {
    inPath_ = true;
    // Starting a path discards the previous one, drawn or not.
    path_ = QPainterPath();
    return true;
}

bool RasterDevice::EndPath() {
    if (!inPath_) return false;
    // The path itself is kept for StrokePath, FillPath or GetPath; the first two refuse to work
    // until it has been ended.
    inPath_ = false;
    return true;
}

bool RasterDevice::CloseFigure() {
    if (!inPath_) return false;
    // Adds the straight line back to the start of the current figure.
    path_.closeSubpath();
    return true;
}

bool RasterDevice::StrokePath() {
    if (inPath_) return false;
    for (const QPolygonF& polygon : path_.toSubpathPolygons()) {
        const std::vector<TPoint> points = toPoints(polygon);
        // A closed figure ends on its first point, so it is told apart from an open one here.
        // outlinePolygon then finds the ends equal and adds no second closing line.
        const bool closed = polygon.size() > 2 && polygon.isClosed();
        outlinePolygon(points, closed);
    }
    // Drawing uses the path up, so a second call finds nothing to draw.
    path_ = QPainterPath();
    Touched();
    return true;
}

bool RasterDevice::FillPath() {
    if (inPath_) return false;
    QRegion area;
    // Polygons are joined by exclusive or, so an area covered by two of them stays empty, as the
    // hole in a ring does.
    for (const QPolygonF& polygon : path_.toFillPolygons()) area = area.xored(QRegion(polygon.toPolygon(), Qt::OddEvenFill));
    fillRegion(area, s_.brush, 0, true);
    path_ = QPainterPath();
    Touched();
    return true;
}

// With a null pointer it only counts, so a caller can ask for the size first. Curves arrive as
// flattened points in logical units, and the path is kept.
int RasterDevice::GetPath(std::vector<TPoint>* points) const {
    int n = 0;
    for (const QPolygonF& polygon : path_.toSubpathPolygons())
        for (const QPointF& p : polygon) {
            double x = p.x(), y = p.y();
            DPtoLPExact(x, y);
            if (points) points->push_back({nearestInt(x), nearestInt(y)});
            ++n;
        }
    return n;
}

} // namespace ornil2
