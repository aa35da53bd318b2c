#pragma once
// The objects a raster device draws with: pens, brushes, bitmaps and regions, and the constants of
// their drawing rules (mix modes, raster operations, map modes, stretch modes). A handle is a pointer
// to the object; whoever creates one deletes it with DeleteObject, never while it is selected.
//
// A bitmap holds its pixels in a QImage: 32-bit RGB for colour bitmaps (alpha kept as stored for
// 32-bit sections), black and white pixels for monochrome ones. A region is a QRegion in device
// pixels; polygons make it by the alternate (even-odd) rule.
#include <QImage>
#include <QRegion>
#include <cstdint>

#include "ornil2/base/options/OptionItem.h"
#include "ornil2/base/options/Pens.h"
#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/drawing/DrawTypes.h"

namespace ornil2 {

// ---- mix modes (binary raster operations of pens)
enum : int {
    R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
    R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16
};
// ---- ternary raster operations of blits: bits 16-23 are the truth table over pattern, source, destination
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                               SRCINVERT = 0x00660046, DSTINVERT = 0x00550009, PATCOPY = 0x00F00021,
                               PATINVERT = 0x005A0049, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
                               PATPAINT = 0x00FB0A09, ROP_PSDPxax = 0x00B8074A;
// ---- pen styles beyond the drawing pens' solid and dashed ones
enum : int { PS_NULL = 5, PS_INSIDEFRAME = 6 };
// ---- background modes, map modes, stretch modes, fill modes, region combination and kinds
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int {
    MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
    MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8
};
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
// ---- text alignment
enum : unsigned { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };
// ---- device capabilities
enum : int {
    TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
    NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90
};
enum : int { DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5 };
// ---- object kinds (GetObjectType)
enum : int { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_FONT = 6, OBJ_BITMAP = 7, OBJ_REGION = 8, OBJ_MEMDC = 10,
             OBJ_ENHMETADC = 12 };
// ---- graphics modes, colour usage of DIBs, alpha blending
enum : int { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum : unsigned { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
enum : unsigned char { AC_SRC_OVER = 0, AC_SRC_ALPHA = 1 };
struct BLENDFUNCTION {
    unsigned char BlendOp = AC_SRC_OVER, BlendFlags = 0, SourceConstantAlpha = 255, AlphaFormat = 0;
};

// Every object a device selects has a kind.
struct GdiObject {
    explicit GdiObject(int kind) : objectKind(kind) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    virtual ~GdiObject() = default;
    const int objectKind;
    // Stock objects are never deleted.
    bool stock = false;
};

struct PenObject : GdiObject {
    PenObject(int s, int w, COLORREF c) : GdiObject(OBJ_PEN), style(s), width(w), color(c) {}
    int style;
    int width;
    COLORREF color;
};
using HPEN = PenObject*;

struct BitmapObject;
struct BrushObject : GdiObject {
    explicit BrushObject(COLORREF c) : GdiObject(OBJ_BRUSH), color(c) {}
    COLORREF color;
    bool null = false;
    // A pattern brush: the pattern's pixels (a monochrome pattern takes the device's text and
    // background colours for its black and white pixels).
    QImage pattern;
    bool monoPattern = false;
};
using HBRUSH = BrushObject*;

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(OBJ_BITMAP) {}
    // The pixels, top row first.
    QImage image;
    // 1 for monochrome bitmaps; 24 or 32 for colour ones (32: a section whose fourth byte is kept).
    int bitsPixel = 24;
    bool Mono() const { return bitsPixel == 1; }
    int Width() const { return image.width(); }
    int Height() const { return image.height(); }
    // Whether a device has it selected (one device at a time).
    bool selected = false;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(OBJ_REGION) {}
    explicit RegionObject(const QRegion& r) : GdiObject(OBJ_REGION), region(r) {}
    QRegion region;
};

using HGDIOBJ = GdiObject*;

// ---- creation and deletion
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
// A brush of an 8 × 8 (or any size) pattern bitmap; the bitmap is copied.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// A monochrome bitmap from rows of bits (high bit leftmost, rows padded to 16 bits) or a colour one
// (bits are ignored for colour bitmaps and may be null: the bitmap starts black).
HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPixel, const void* bits);
// A blank colour bitmap of 24 or 32 bits per pixel (32: its fourth byte is the alpha a blend reads).
HBITMAP CreateColorBitmap(int width, int height, int bitsPixel = 24);
// A bitmap over a copy of an image (monochrome when asked: white pixels set, every other clear).
HBITMAP CreateBitmapFromImage(const QImage& image, bool mono = false);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const TRect& rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygons, int fillMode);
// False for a null or stock object and for an object still selected; the object is gone on true.
bool DeleteObject(HGDIOBJ object);
int GetObjectType(HGDIOBJ object);

// ---- regions
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN region, TRect* box);
bool PtInRegion(HRGN region, int x, int y);
bool EqualRgn(HRGN a, HRGN b);
bool SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int OffsetRgn(HRGN region, int dx, int dy);
// NULLREGION, SIMPLEREGION or COMPLEXREGION of a QRegion.
int RegionKind(const QRegion& region);

// ---- colour helpers
inline QRgb ToQRgb(COLORREF c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
inline COLORREF FromQRgb(QRgb c) { return RGB(unsigned(qRed(c)), unsigned(qGreen(c)), unsigned(qBlue(c))); }
// The result of a mix mode of pen and destination (24-bit values of either layout).
std::uint32_t ApplyRop2(int rop2, std::uint32_t pen, std::uint32_t dest);
// The result of a ternary raster operation over pattern, source and destination (bitwise).
std::uint32_t ApplyRop3(std::uint32_t rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest);

} // namespace ornil2
