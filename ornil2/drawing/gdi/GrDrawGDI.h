#pragma once
// The drawing tool that draws through a device context: lines, texts in screen and model
// coordinates, fonts and text colour, mix modes, rectangles, clip regions, colour fills of polygons
// and regions, and bitmaps (plain, with a logic operation, with per-pixel alpha, stippled at an
// opacity, from DIB bits). Its pens come from the process-wide pen cache shared by all such tools.
// It stays abstract: the host's tool derived from it supplies the coordinate conversions.
#include <vector>

#include "ornil2/drawing/GrDraw.h"
#include "ornil2/drawing/gdi/GDC.h"

namespace ornil2 {

struct BITMAPINFO;

// The process-wide cache of device pens: pens in use with their lock counts, and up to fifteen
// released ones, most recently released first.
class PenCache {
public:
    struct ChPen {
        COLORREF color = 0;
        // Byte 0 the width in pixels, byte 1 the pen style.
        std::uint32_t key = 0;
        HPEN pen = nullptr;
        std::int32_t locks = 0;
    };
    static constexpr unsigned kReleasedKept = 15;

    // handle: the pen the caller holds (null for none); it gets the pen for `pen`.
    static void LockPenFromCache(const DCPen& pen, HPEN& handle);
    static void UnlockPenFromCache(HPEN handle);
    // What the cache holds (tests and the host's diagnostics).
    static const std::vector<ChPen>& InUse();
    static const std::vector<ChPen>& Released();
    // How many pens the cache has made.
    static unsigned Created();
    // Made at start-up, emptied (every pen deleted) at unloading.
    static void Clear();
};

class GrDrawGDI : public GrDraw {
public:
    bool Create(bool, bool) override { return true; }
    // The GDI tool draws on the raster back end's contexts: a context of another kind is taken as none (and
    // deleted when the tool was to own it).
    void SetDrawDC(DeviceContext* dc, bool owns, COLORREF background) override;
    GDC* GetDrawDC() const { return static_cast<GDC*>(GrDraw::GetDrawDC()); }
    void EndDraw() override;
    void GoUp(double x, double y) override;
    void GoDn(double x, double y) override;
    void MakeCurrentDraw() const override {}
    bool IsCurrentDraw() const override { return true; }
    bool GetToolInfo(char16_t* buffer) const override;
    HFONT SelectFontInDrawTool(HFONT font, double scale) override;
    void RestoreFontInDrawTool(HFONT font, HFONT previous) override;
    COLORREF SetTextColor(COLORREF colour) override;
    int DeleteObject(void* object) override;
    bool IsEraseBackground() const override { return true; }
    void DrawRect(int left, int top, int width, int height, COLORREF colour, enLogicOp op) override;
    void PushClipRect(const RECT& rect) override;
    void PopClipRgn() override;
    void GuiTextOut(int x, int y, const std::u16string& text, COLORREF colour, HFONT font) override;
    void ModelTextOut(double x, double y, const std::u16string& text, int length, XFORM* xf) override;
    void SetROP2(enLogicOp op) override;
    enLogicOp GetROP2() override;
    void DrawPixel(int x, int y, COLORREF colour) override;
    BitmapDrawer* CreateBitmapDrawer() override;
    void DrawBitmapDP(HBITMAP bitmap, const RECT& rect, enLogicOp op) override;
    void DrawBitmapLP(HBITMAP bitmap, const RECT& rect, enLogicOp op) override;
    void ShowColorFill(const QgPolygon& polygon, COLORREF colour) override;
    void ShowColorFill(const QgRegion& region, COLORREF colour, COLORREF) override;
    void SaveContext() override;
    void RestoreContext() override;
    // A clip region pushed onto the context's stack (owned: deleted when popped).
    virtual void PushClipRgn(HRGN region, bool owned, int mode);

    QWidget* WindowFromDC() const;
    // Makes dc the draw DC (not owned) and returns the previous one, not deleted; owned tells
    // whether the tool owned it.
    GDC* ChangeDrawDC(GDC& dc, bool& owned, COLORREF background);
    bool FillRect(const TRect& rect, HBRUSH brush);
    int CorrectRgnByCurrentClipRgn(HRGN& region);
    HRGN CreatePolygonRgn(const QgPolygon& polygon);
    HRGN CreatePolygonRgn(const RPArray<QgPolygon>& polygons, int mode);
    // The region of contours with holes, built so that neighbouring contours neither leave out nor
    // double boundary pixels; null without polygons or without a context.
    HRGN CreateCorrectRgn(const RPArray<QgPolygon>& polygons);
    void DrawLayoutFrame(const RECT& rect, unsigned width, COLORREF colour, COLORREF);
    // alpha 0: per-pixel alpha of a 32-bit bitmap; 1-255: an opacity shown by a stipple.
    void DrawAlphaBitmap(HBITMAP bitmap, int, int, const RECT& dest, const RECT& src, double, int alpha);
    // Pixels of a packed bitmap's rows (kind 1: a monochrome image, painted in the brush colour where
    // its bits are 0); the rectangles in the tool's logical units and the bitmap's pixels.
    void DrawDIBits(const void* bits, const BITMAPINFO* info, int kind, const RECT& dest, const RECT& src,
                    COLORREF brushColour, bool blackOnWhite);
    HPEN LockedPen() const { return lockedPen_; }

protected:
    GrDrawGDI() = default;
    GrDrawGDI(const GrDrawGDI& other) : GrDraw(other) {}
    void ShutDownDrawTool() override;
    void SetDrawModeAndPen(enLogicOp op, const DCPen& pen) override;

private:
    void DetachCacheItem();
    std::uint32_t GetBltMode();
    void DrawMaskedAlphaBitmap(HBITMAP bitmap, const RECT& dest, const RECT& src, int alpha);

    HPEN lockedPen_ = nullptr;
};

// The 8 × 8 stipple of an opacity: rows top to bottom, high bit leftmost; a set bit keeps the
// destination pixel.
const unsigned char* StippleRows(int alpha);

} // namespace ornil2
