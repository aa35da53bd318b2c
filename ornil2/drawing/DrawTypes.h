#pragma once
// What the drawing tool and its back ends share: points, sizes and rectangles of any number type, the
// text transform, the handles of fonts, bitmaps, regions and palettes, and the interfaces that a back
// end supplies (context data of a drawing context, auxiliary textures, bitmap drawers). The raster
// and OpenGL back ends fill the handles and implement the interfaces.
#include <cstdint>

#include "ornil2/base/SysUtils.h"
#include "ornil2/base/options/Pens.h"
#include "ornil2/base/options/SystemVariables.h"

class QWidget;

namespace outside::quetra {
class QgRegion;
}

namespace ornil2 {

class GrDraw;
class RasterOutput;
class RasterDevice;

template <class T>
struct Point_ {
    T x{}, y{};
    Point_() = default;
    Point_(T px, T py) : x(px), y(py) {}
    friend bool operator==(const Point_&, const Point_&) = default;
};
template <class T>
struct Size_ {
    T cx{}, cy{};
    Size_() = default;
    Size_(T w, T h) : cx(w), cy(h) {}
    friend bool operator==(const Size_&, const Size_&) = default;
};
template <class T>
struct Rect_ {
    T left{}, top{}, right{}, bottom{};
    Rect_() = default;
    Rect_(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
    friend bool operator==(const Rect_&, const Rect_&) = default;
};
// A rectangle of floats (texture coordinates, device areas of the OpenGL tool).
using FRect = Rect_<float>;
using RECT = TRect;

// The world transform of a text: x' = x·eM11 + y·eM21 + eDx, y' = x·eM12 + y·eM22 + eDy.
struct XFORM {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// Handles. A window is the widget shown; fonts are those of the system variables (a font record and
// the QFont it draws with); bitmaps and regions are the raster back end's objects (gdi/GdiObjects.h).
using HWND = QWidget*;
struct BitmapObject;
using HBITMAP = BitmapObject*;
struct RegionObject;
using HRGN = RegionObject*;
// A logical palette: its entries as COLORREF values (red in the low byte).
struct PaletteObject {
    SArray<COLORREF> entries{0, 16};
};
using HPALETTE = PaletteObject*;

// Objects that hold resources of one drawing context (textures, tiles), released through the tool
// that made them (GrDraw::ReleaseContextData).
class ContextData {
public:
    virtual bool IsContextData() const = 0;
    virtual void FlushContextData() = 0;
    virtual ~ContextData() = default;
};

// A texture of a drawing context for auxiliary images (cached raster tiles).
class AuxTexture : public ContextData {
public:
    virtual unsigned GetTexture() = 0;
    virtual GrDraw* GetOwnerTool() = 0;
};

// Prepares a raster once for one tool and renders it as often as needed.
class BitmapDrawer : public ContextData {
public:
    virtual void UpdateBitmap(const RasterOutput& raster, COLORREF transparent) = 0;
    // The prepared raster in the rectangle of width × height at (x, y), turned by angle, tinted with
    // colour (0xFF000000 none), clipped to clip when given; yDown: the y axis points down.
    virtual void RenderBitmap(float x, float y, float width, float height, float angle, COLORREF colour,
                              const outside::quetra::QgRegion* clip, bool yDown) const = 0;
    // The caller rotates the raster before UpdateBitmap.
    virtual bool IsNeedPrepare() const = 0;
    virtual bool IsNeedUpdate() const = 0;
    virtual GrDraw* GetOwnerTool() const { return nullptr; }
};

// A rectangle of pixels kept from a device, handed out as a bitmap (the caller deletes it).
class BufferPixels {
public:
    virtual HBITMAP CreateBitmap(RasterDevice* device) const = 0;
    virtual ~BufferPixels() = default;
};

// Host types the tool only keeps or passes on.
class MdViewVisualEditor;
class MdPlacement;
struct Viewport;
class GrDrawCache;
class GrCache;
struct DrawCacheData;
using DrawingRegime = std::int32_t;

} // namespace ornil2
