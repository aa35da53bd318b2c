// Pens, brushes, bitmaps and regions, and the truth tables of mix modes and raster operations.
#include "ornil2/drawing/gdi/GdiObjects.h"

#include <QPolygon>

namespace ornil2 {

// Makes, combines and destroys the drawing objects behind the handles, and computes mix modes and
// raster operations bit by bit. Creators return a new heap object, and those that check their
// input return null when they refuse it; DeleteObject frees the object. Region calls work on the
// QRegion inside the object, and several of them answer with its kind through RegionKind. The two
// Rop functions keep no state and treat a whole word at once.
HPEN CreatePen(int style, int width, COLORREF colour) {
    // Styled pens wider than one pixel are solid, as the system makes them.
    if (width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) style = PS_SOLID;
    if (style < 0 || style > PS_INSIDEFRAME) return nullptr;
    return new PenObject(style, width < 0 ? 0 : width, colour & 0xFFFFFF);
}

HBRUSH CreateSolidBrush(COLORREF colour) { return new BrushObject(colour & 0xFFFFFF); }

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    if (!bitmap || bitmap->image.isNull()) return nullptr;
    auto* brush = new BrushObject(0);
    // The copy belongs to the brush, so the caller may delete the bitmap while the brush lives.
    brush->pattern = bitmap->image.copy();
    // Pixels are stored in 32 bits either way, so this flag is what tells a monochrome pattern
    // from a colour one.
    brush->monoPattern = bitmap->Mono();
    return brush;
}

HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPixel, const void* bits) {
    if (width <= 0 || height <= 0 || planes != 1 || width > 65535 || height > 65535) return nullptr;
    auto* b = new BitmapObject;
    // A depth other than 1 or 32 becomes 24: a request for 16 bits gives a 24-bit bitmap.
    b->bitsPixel = bitsPixel == 1 ? 1 : (bitsPixel == 32 ? 32 : 24);
    b->image = QImage(width, height, b->bitsPixel == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    b->image.fill(b->bitsPixel == 32 ? 0u : 0xFF000000u);
    if (b->Mono() && bits) {
        const auto* p = static_cast<const unsigned char*>(bits);
        // Rows are padded to 16 bits: width 8 takes 2 bytes and width 17 takes 4.
        const int rowBytes = ((width + 15) / 16) * 2;
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(b->image.scanLine(y));
            // Pixel 10 is bit 5 of the row's byte 1, since 7 - 10 % 8 is 5.
            for (int x = 0; x < width; ++x)
                line[x] = (p[y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    return b;
}

HBITMAP CreateColorBitmap(int width, int height, int bitsPixel) {
    return CreateBitmap(width, height, 1, bitsPixel == 32 ? 32 : 24, nullptr);
}

HBITMAP CreateBitmapFromImage(const QImage& image, bool mono) {
    if (image.isNull()) return nullptr;
    auto* b = new BitmapObject;
    const bool alpha = !mono && image.hasAlphaChannel();
    b->bitsPixel = mono ? 1 : (alpha ? 32 : 24);
    b->image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (mono)
        for (int y = 0; y < b->image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(b->image.scanLine(y));
            // Only full white counts as set; 0xFEFEFE turns black.
            for (int x = 0; x < b->image.width(); ++x)
                line[x] = (line[x] & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFFu : 0xFF000000u;
        }
    return b;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // Swapped corners are put in order. Right and bottom lie outside, so 4 to 10 covers pixels 4
    // to 9; equal edges give an empty region, not null.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return new RegionObject(QRegion(left, top, right - left, bottom - top));
}

HRGN CreateRectRgnIndirect(const TRect& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return new RegionObject(QRegion(left, top, right - left, bottom - top, QRegion::Ellipse));
}

HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode) {
    const int counts[1] = {count};
    return CreatePolyPolygonRgn(points, counts, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygons, int fillMode) {
    if (!points || !counts || polygons <= 0) return nullptr;
    const Qt::FillRule rule = fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    QRegion region;
    int at = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0) return nullptr;
        QPolygon polygon;
        polygon.reserve(counts[i]);
        for (int k = 0; k < counts[i]; ++k) polygon << QPoint(points[at + k].x, points[at + k].y);
        // The points of the polygons lie end to end, so the start moves on even past a polygon too
        // small to draw: counts 2 and 4 make the second one read points 2 to 5.
        at += counts[i];
        // Several polygons under the alternate rule: a point inside an even number of them is out.
        if (counts[i] >= 3) region = fillMode == WINDING ? region.united(QRegion(polygon, rule)) : region.xored(QRegion(polygon, rule));
    }
    return new RegionObject(region);
}

bool DeleteObject(HGDIOBJ object) {
    if (!object || object->stock) return false;
    // Bitmaps alone carry a selected flag; the caller must take pens and brushes out of the device
    // before deleting them.
    if (object->objectKind == OBJ_BITMAP && static_cast<BitmapObject*>(object)->selected) return false;
    delete object;
    return true;
}

int GetObjectType(HGDIOBJ object) { return object ? object->objectKind : 0; }

int RegionKind(const QRegion& region) {
    if (region.isEmpty()) return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The result is computed before it is assigned, so dest may be a or b. An unknown mode leaves dest
// as it was.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    if (!dest || !a || (mode != RGN_COPY && !b)) return RGN_ERROR;
    switch (mode) {
    case RGN_AND: dest->region = a->region.intersected(b->region); break;
    case RGN_OR: dest->region = a->region.united(b->region); break;
    case RGN_XOR: dest->region = a->region.xored(b->region); break;
    case RGN_DIFF: dest->region = a->region.subtracted(b->region); break;
    case RGN_COPY: dest->region = a->region; break;
    default: return RGN_ERROR;
    }
    return RegionKind(dest->region);
}

int GetRgnBox(HRGN region, TRect* box) {
    if (!region) return RGN_ERROR;
    const QRect r = region->region.boundingRect();
    // QRect's right and bottom are the last pixels inside, hence the added one: columns 2 to 4
    // give right = 5.
    if (box) *box = region->region.isEmpty() ? TRect() : TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return RegionKind(region->region);
}

bool PtInRegion(HRGN region, int x, int y) { return region && region->region.contains(QPoint(x, y)); }

bool EqualRgn(HRGN a, HRGN b) { return a && b && a->region == b->region; }

bool SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    if (!region) return false;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    region->region = QRegion(left, top, right - left, bottom - top);
    return true;
}

int OffsetRgn(HRGN region, int dx, int dy) {
    if (!region) return RGN_ERROR;
    region->region.translate(dx, dy);
    return RegionKind(region->region);
}

std::uint32_t ApplyRop2(int rop2, std::uint32_t pen, std::uint32_t dest) {
    switch (rop2) {
    case R2_COPYPEN: return pen;
    case R2_XORPEN: return pen ^ dest;
    case R2_MERGEPEN: return pen | dest;
    case R2_NOT: return ~dest;
    case R2_NOP: return dest;
    default: break;
    }
    // The mode's number less one is its truth table over (pen, destination).
    const unsigned table = unsigned(rop2 - 1) & 0xF;
    std::uint32_t out = 0;
    // Bit 1 of i stands for the pen and bit 0 for the destination. R2_MASKPEN is 9, so the table
    // is 8 and only i = 3 adds its term, pen & dest.
    for (unsigned i = 0; i < 4; ++i)
        if (table >> i & 1) out |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dest : ~dest);
    return out;
}

std::uint32_t ApplyRop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return s | d;
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    case DSTINVERT: return ~d;
    case PATCOPY: return p;
    case PATINVERT: return p ^ d;
    // Where a bit of s is 1 this gives d, and where it is 0 it gives p.
    case ROP_PSDPxax: return ((p ^ d) & s) ^ p;
    default: break;
    }
    const unsigned table = (rop >> 16) & 0xFF;
    std::uint32_t out = 0;
    // Bits 2, 1 and 0 of i are pattern, source and destination. PATPAINT's table 0xFB lacks only i
    // = 2, so its result is p | ~s | d.
    for (unsigned i = 0; i < 8; ++i)
        if (table >> i & 1) out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return out;
}

} // namespace ornil2
