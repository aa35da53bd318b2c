#pragma once
// A raster device: what a device context draws on, with the state a context selects (pen, brush,
// font, colours, mix mode, mapping, clip region, current position) and the drawing rules of the
// system's graphics interface written out here rather than taken from QPainter:
// - a line of a one-pixel pen covers the pixels of the integer Bresenham walk from its start to its
//   end, the end pixel left out; styled pens (dash 18/6, dot 3/3, dash-dot 9/6/3/6, dash-dot-dot
//   9/3/3/3/3/3) keep their phase along a polyline and start again at a move; a pen wider than one
//   pixel covers the pixels whose centres lie within half its width of the segment and is solid;
// - every pen pixel goes through the mix mode (R2_*), every blit pixel through the ternary raster
//   operation over pattern, source and destination;
// - rectangles and fills leave out their right and bottom edges; polygons and regions fill by the
//   alternate rule;
// - logical coordinates map to pixels as (l - window origin) × viewport extent / window extent +
//   viewport origin, taken to the nearest pixel, halves away from zero;
// - a monochrome source blitted onto colour takes the destination's text colour for its black and
//   background colour for its white pixels; colour blitted onto monochrome gives white where the
//   source has the source device's background colour.
// Texts are drawn by QPainter with the font handle's QFont.
//
// A memory device draws on the bitmap selected into it (a 1 × 1 monochrome one at first); a window
// device on the image of a window (RasterWindow) or an image the caller keeps; the screen device on
// an image of the screen's size.
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

#include "ornil2/drawing/gdi/GdiObjects.h"

namespace ornil2 {

class RasterDevice {
public:
    // Printer and metafile devices draw on a page or frame image their context keeps.
    enum Kind { Memory, Window, Screen, Printer, Metafile };

    // A device over an image the caller keeps (a window's or the screen's); window may be null.
    RasterDevice(QImage* surface, Kind kind, QWidget* window = nullptr, int dpi = 96);
    // A memory device with the resolution of another (96 dpi without one).
    static RasterDevice* CreateCompatible(const RasterDevice* reference);
    RasterDevice(const RasterDevice&) = delete;
    RasterDevice& operator=(const RasterDevice&) = delete;
    ~RasterDevice();

    Kind DeviceKind() const { return kind_; }
    QWidget* GetWindow() const { return window_; }
    // The image drawn on (the selected bitmap's for a memory device).
    QImage* Surface() const;
    int ObjectType() const { return kind_ == Memory ? OBJ_MEMDC : kind_ == Metafile ? OBJ_ENHMETADC : OBJ_DC; }
    int GetDeviceCaps(int index) const;
    // Called after every drawing operation on a window device (the window repaints).
    void Touched();

    // ---- state
    int SaveDC();
    bool RestoreDC(int saved);
    HGDIOBJ SelectObject(HGDIOBJ object);
    HPEN SelectPen(HPEN pen) { return static_cast<HPEN>(SelectObject(pen)); }
    HBRUSH SelectBrush(HBRUSH brush) { return static_cast<HBRUSH>(SelectObject(brush)); }
    HBITMAP SelectBitmap(HBITMAP bitmap) { return static_cast<HBITMAP>(SelectObject(bitmap)); }
    HFONT SelectFont(HFONT font);
    HGDIOBJ GetCurrentObject(int kind) const;
    HFONT GetCurrentFont() const { return s_.font; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return s_.bkColor; }
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return s_.textColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return s_.bkMode; }
    int SetROP2(int mode);
    int GetROP2() const { return s_.rop2; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return s_.textAlign; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return s_.stretchMode; }
    int SetPolyFillMode(int mode);
    int SetGraphicsMode(int mode);
    int GetGraphicsMode() const { return s_.graphicsMode; }
    bool SetWorldTransform(const XFORM& xf);
    bool SetBrushOrgEx(int x, int y, TPoint* old);

    // ---- mapping
    int SetMapMode(int mode);
    int GetMapMode() const { return s_.mapMode; }
    bool SetWindowOrgEx(int x, int y, TPoint* old);
    bool SetWindowExtEx(int cx, int cy, TSize* old);
    bool SetViewportOrgEx(int x, int y, TPoint* old);
    bool SetViewportExtEx(int cx, int cy, TSize* old);
    bool ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom, TSize* old);
    TPoint GetWindowOrg() const { return s_.winOrg; }
    TSize GetWindowExt() const { return s_.winExt; }
    TPoint GetViewportOrg() const { return s_.vpOrg; }
    TSize GetViewportExt() const { return s_.vpExt; }
    bool LPtoDP(TPoint* points, int count) const;
    bool DPtoLP(TPoint* points, int count) const;
    // One point in double precision, unrounded.
    void LPtoDPExact(double& x, double& y) const;
    void DPtoLPExact(double& x, double& y) const;

    // ---- clipping (regions in device pixels)
    // 1 with a clip region (copied into region), 0 without, -1 on error.
    int GetClipRgn(HRGN region) const;
    int SelectClipRgn(HRGN region);
    int ExtSelectClipRgn(HRGN region, int mode);
    int GetClipBox(TRect* rect) const;
    bool HasClip() const { return s_.clip.has_value(); }

    // ---- lines and shapes (logical coordinates)
    bool MoveToEx(int x, int y, TPoint* old);
    bool LineTo(int x, int y);
    TPoint GetCurrentPositionEx() const { return s_.position; }
    bool Polyline(const TPoint* points, int count);
    bool Polygon(const TPoint* points, int count);
    bool Rectangle(int left, int top, int right, int bottom);
    bool Ellipse(int left, int top, int right, int bottom);
    bool Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    bool Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;
    bool FloodFill(int x, int y, COLORREF border);

    // ---- areas
    bool FillRect(const TRect& rect, HBRUSH brush);
    bool FrameRect(const TRect& rect, HBRUSH brush);
    bool InvertRect(const TRect& rect);
    bool DrawFocusRect(const TRect& rect);
    bool FillRgn(HRGN region, HBRUSH brush);
    bool PaintRgn(HRGN region);
    bool FrameRgn(HRGN region, HBRUSH brush, int width, int height);
    bool InvertRgn(HRGN region);
    bool DrawEdge(TRect& rect, unsigned edge, unsigned flags);

    // ---- blits (logical coordinates on both devices)
    bool PatBlt(int x, int y, int width, int height, std::uint32_t rop);
    bool BitBlt(int x, int y, int width, int height, const RasterDevice* source, int xs, int ys, std::uint32_t rop);
    bool StretchBlt(int x, int y, int width, int height, const RasterDevice* source, int xs, int ys, int ws, int hs,
                    std::uint32_t rop);
    bool AlphaBlend(int x, int y, int width, int height, const RasterDevice* source, int xs, int ys, int ws, int hs,
                    BLENDFUNCTION blend);
    // Pixels of an image (top row first) stretched into a rectangle through a raster operation;
    // a monochrome image (mono true) maps its black and white pixels as a monochrome bitmap does;
    // with skipClear, pixels of alpha 0 leave the destination as it is.
    int StretchImage(int x, int y, int width, int height, const QImage& image, bool mono, int xs, int ys, int ws,
                     int hs, std::uint32_t rop, bool skipClear = false);

    // ---- texts
    bool TextOut(int x, int y, const std::u16string& text);
    TSize GetTextExtent(const std::u16string& text) const;
    // Height, ascent and descent of the selected font, pixels.
    void GetTextMetrics(int& height, int& ascent, int& descent, int& averageWidth) const;
    int DrawText(const std::u16string& text, TRect& rect, unsigned format);

    // ---- paths: texts and lines between BeginPath and EndPath become a path instead of pixels.
    bool BeginPath();
    bool EndPath();
    bool CloseFigure();
    bool StrokePath();
    bool FillPath();
    // The path's points in logical units (polygons of the outline); their count.
    int GetPath(std::vector<TPoint>* points) const;

private:
    struct State {
        HPEN pen = nullptr;
        HBRUSH brush = nullptr;
        HFONT font = nullptr;
        HBITMAP bitmap = nullptr;
        COLORREF bkColor = 0xFFFFFF;
        COLORREF textColor = 0;
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        unsigned textAlign = TA_LEFT | TA_TOP;
        int stretchMode = BLACKONWHITE;
        int fillMode = ALTERNATE;
        int graphicsMode = GM_COMPATIBLE;
        XFORM world;
        TPoint brushOrg;
        int mapMode = MM_TEXT;
        TPoint winOrg, vpOrg;
        TSize winExt{1, 1}, vpExt{1, 1};
        std::optional<QRegion> clip;
        TPoint position;
    };
    struct Canvas;
    friend struct Canvas;

    void setFixedExtents();
    void adjustIsotropic();
    TPoint toDevice(int x, int y) const;
    int deviceLength(int length) const;
    QRegion drawable() const;
    // Pen pixels of one device segment (end left out for thin pens).
    void penSegment(int x0, int y0, int x1, int y1, bool closeEnd);
    void thinLine(Canvas& c, int x0, int y0, int x1, int y1, COLORREF colour);
    void wideLine(Canvas& c, int x0, int y0, int x1, int y1, int width, COLORREF colour);
    void fillRegion(const QRegion& region, const BrushObject* brush, std::uint32_t rop, bool rop2Mode);
    void outlinePolygon(const std::vector<TPoint>& device, bool closed);
    QPainterPath arcPath(int l, int t, int r, int b, int xs, int ys, int xe, int ye, bool pie) const;
    std::uint32_t brushPixel(const BrushObject* brush, int x, int y) const;

    Kind kind_;
    QImage* surface_ = nullptr;
    QWidget* window_ = nullptr;
    int dpi_ = 96;
    State s_;
    std::vector<State> saved_;
    // Style phase of the current polyline (pixels walked).
    int stylePhase_ = 0;
    // Path recording.
    bool inPath_ = false;
    QPainterPath path_;
    std::unique_ptr<BitmapObject> stockBitmap_;
};

// The walk of a line's pixels, the end left out (the line DDA of dotted lines and thin pens).
template <class Plot>
void LineDDA(int x0, int y0, int x1, int y1, Plot&& plot) {
    const long long dx = x1 > x0 ? (long long)x1 - x0 : (long long)x0 - x1, sx = x0 < x1 ? 1 : -1;
    const long long dy = y1 > y0 ? (long long)y0 - y1 : (long long)y1 - y0, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy, x = x0, y = y0;
    while (x != x1 || y != y1) {
        plot(int(x), int(y));
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace ornil2
