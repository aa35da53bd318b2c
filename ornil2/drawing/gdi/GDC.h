#pragma once
// A device context: what the host and the raster drawing tool draw on. It wraps a raster device and
// adds lines kept inside the coordinate range of window and screen contexts (±8191 unless the system
// variables say otherwise), conversion of fractional coordinates, rectangles, sizes and lengths
// between logical and device units, a stack of clip regions, a cached window origin, a per-object
// resolution, dotted lines drawn pixel by pixel, framed rectangles and bitmaps.
//
// Window and screen contexts clip lines to the range; memory contexts (and bitmaps selected into
// them) take any coordinate. PaintGDC, ClientGDC and WindowGDC draw on a window's image (a
// RasterWindow shows it), ScreenGDC on an image of the screen's size. Derived classes may replace
// the virtual operations (to record instead of draw); the layer and block hooks do nothing here.
// A context made without a device draws nothing and converts one to one. It is the drawing tools'
// DeviceContext.
#include <string>

#include "ornil2/base/SArray.h"
#include "ornil2/drawing/DeviceContext.h"
#include "ornil2/drawing/gdi/RasterDevice.h"

namespace ornil2 {

class GrPen;

class GDC : public DeviceContext {
public:
    struct ClipRgnStruct {
        HRGN previous = nullptr;
        bool owned = false;
        HRGN pushed = nullptr;
    };

    GDC(RasterDevice* device, bool deleteOnDestroy);
    GDC();
    GDC& operator=(const GDC&) = delete;

    // ---- slots, in their order
    ~GDC() override;
    virtual void StartLayer(unsigned short) {}
    virtual void StartBlock(unsigned short, unsigned short, unsigned short, unsigned short) {}
    virtual void EndBlock() {}
    virtual int SaveDC() const;
    virtual bool RestoreDC(int saved);
    virtual bool MoveTo(TPoint p, TPoint& old);
    virtual bool MoveTo(TPoint p);
    virtual bool MoveTo(int x, int y);
    virtual bool MoveTo(Point_<long> p, Point_<long>& old);
    virtual bool MoveTo(Point_<long> p);
    virtual bool MoveTo(long x, long y);
    virtual bool LineTo(TPoint p);
    virtual bool LineTo(int x, int y);
    virtual bool LineTo(Point_<long> p);
    virtual bool LineTo(long x, long y);
    virtual HPEN SelectPen(HPEN pen);
    virtual HBRUSH SelectBrush(HBRUSH brush);
    virtual HFONT SelectFont(HFONT font, double);
    virtual int GetDeviceCaps(int index) const;
    virtual COLORREF SetBkColor(COLORREF colour);
    virtual COLORREF SetTextColor(COLORREF colour);
    virtual int SetMapMode(int mode);
    virtual bool SetViewportOrg(TPoint p, TPoint* old);
    virtual bool SetViewportExt(TSize s, TSize* old);
    virtual bool SetWindowOrg(TPoint p, TPoint* old);
    virtual bool SetWindowExt(TSize s, TSize* old);
    virtual bool Arc(const TRect& r, TPoint start, TPoint end);
    virtual bool Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    virtual bool Ellipse(const TRect& r);
    virtual bool Ellipse(TPoint p, TSize s);
    virtual bool Ellipse(TPoint a, TPoint b);
    virtual bool Ellipse(int l, int t, int r, int b);
    virtual bool Rectangle(const TRect& r);
    virtual bool Rectangle(TPoint p, TSize s);
    virtual bool Rectangle(TPoint a, TPoint b);
    virtual bool Rectangle(int l, int t, int r, int b);
    // A negative length: the text up to its terminating zero.
    virtual bool TextOutEx(double x, double y, const char16_t* text, int length, XFORM* xf);
    virtual bool TextOutW(TPoint p, const char16_t* text, int length);
    virtual bool Polyline(const TPoint* points, int count);
    virtual bool InvertRect(const TRect& r);
    virtual bool InvertRect(int l, int t, int r, int b);
    virtual bool FillRect(const TRect& r, HBRUSH brush);
    virtual bool FillRect(int l, int t, int r, int b, HBRUSH brush);
    virtual bool InvertRgn(HRGN region);
    virtual HBRUSH CreateSolidBrush(COLORREF colour);
    virtual bool IsVirtualAlpha() const { return false; }
    // The conversions drawing tools call (virtual too, so that a recording context can replace them).
    void DPtoLP(Point_<long>& p) const override;
    void DPtoLP(Point_<double>& p) const override;
    void DPtoLP(Rect_<long>& r) const override;
    void DPtoLP(Size_<long>& s) const override;
    void DPtoLP(TRect& r) const override;
    void LPtoDP(Point_<long>& p) const override;
    void LPtoDP(TRect& r) const override;
    bool IsValidDC() const override { return device_ != nullptr; }

    // ---- state
    RasterDevice* GetDevice() const { return device_; }
    GDC* CreateCompatibleGDC(bool deleteOnDestroy) const;
    bool IsEqu(const GDC& other) const { return device_ == other.device_; }
    bool IsEqu(const RasterDevice* device) const { return device_ == device; }
    // Virtual, so that a recording context can say it records.
    bool IsMetafileDC() const override { return GetDeviceCaps(TECHNOLOGY) == DT_METAFILE; }
    bool IsBigCoordinates() const { return big_; }
    void SetDefMode();
    int SaveDCEx();
    bool RestoreDCEx() const;
    TPoint& GetCurrentPosition() { return position_; }
    const TPoint& GetCurrentPosition() const { return position_; }
    int GetDPI_X() const { return localDpi_ ? localDpi_ : GetDeviceCaps(LOGPIXELSX); }
    int GetDPI_Y() const { return localDpi_ ? localDpi_ : GetDeviceCaps(LOGPIXELSY); }
    void SetLocalDPI(int dpi) { localDpi_ = dpi; }
    void ClearLocalDPI() { localDpi_ = 0; }
    double GetAspectXY() const;
    bool GetDeviceFlag(int index, unsigned mask) const { return unsigned(GetDeviceCaps(index)) & mask; }

    // ---- mapping and origins
    bool SetViewportOrg(int x, int y) { return SetViewportOrg(TPoint{x, y}, nullptr); }
    bool SetViewportExt(int cx, int cy) { return SetViewportExt(TSize{cx, cy}, nullptr); }
    bool SetWindowExt(int cx, int cy) { return SetWindowExt(TSize{cx, cy}, nullptr); }
    bool SetWindowOrg(int x, int y);
    TPoint GetWindowOrg() const { return windowOrg_; }
    bool GetWindowOrg(TPoint& p) const {
        p = windowOrg_;
        return true;
    }
    TPoint GetViewportOrg() const;
    TSize GetViewportExt() const;
    TSize GetWindowExt() const;
    int GetMapMode() const;
    void DPtoLP(TPoint& p) const;
    void LPtoDP(TPoint& p) const;
    void DPtoLP(TSize& s) const;
    void LPtoDP(TSize& s) const;
    void DPtoLP(Point_<float>& p) const;
    void LPtoDP(Point_<float>& p) const;
    void LPtoDP(Point_<double>& p) const;
    void LPtoDP(Rect_<long>& r) const;
    void DPtoLP(Rect_<double>& r) const;
    void LPtoDP(Rect_<double>& r) const;
    void DPtoLP(Rect_<float>& r) const;
    void LPtoDP(Rect_<float>& r) const;
    void DPtoLP(Size_<double>& s) const;
    void LPtoDP(Size_<double>& s) const;
    void LPtoDP(Size_<long>& s) const;
    int LPtoDPLen(int n) const;
    int DPtoLPLen(int n) const;

    // ---- clip regions
    void PushClipRgn(HRGN region, bool owned, int mode);
    void PushClipRect(const TRect& rect);
    void PopClipRgn();
    int CorrectRgnByCurrentClipRgn(HRGN& region) const;
    int GetClipBox(TRect& rect) const;
    int GetClipRgn(HRGN region) const;
    unsigned ClipDepth() const { return clipStack_.Count(); }

    // ---- drawing
    bool DrawDottedLine(int x1, int y1, int x2, int y2, COLORREF first, COLORREF second, int xorMode, int solid);
    bool DrawRect(const TRect& rect, COLORREF colour, int penStyle, int penWidth);
    bool DrawBitmap(HBITMAP bitmap, int x, int y, std::uint32_t rop);
    // The whole bitmap stretched into size at (x, y) (copy); the last argument is not used.
    bool DrawBitmap(HBITMAP bitmap, const TSize& size, int x, int y, int);
    static HPEN CreatePen(int style, int width, COLORREF colour) { return ornil2::CreatePen(style, width, colour); }

    // ---- thin wrappers
    COLORREF GetBkColor() const;
    int GetBkMode() const;
    int SetBkMode(int mode);
    int GetROP2() const;
    int SetROP2(int mode);
    COLORREF GetTextColor() const;
    unsigned GetTextAlign() const;
    unsigned SetTextAlign(unsigned align);
    bool FrameRgn(HRGN region, HBRUSH brush, TPoint size);
    bool FillRgn(HRGN region, HBRUSH brush);
    bool PaintRgn(HRGN region);
    bool DrawFocusRect(const TRect& rect);
    int DrawTextW(const char16_t* text, int length, TRect& rect, unsigned short format);
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;
    bool Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    bool Polygon(const TPoint* points, int count);
    bool FloodFill(TPoint p, COLORREF colour);
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const;
    bool StretchBlt(int x, int y, int w, int h, const GDC& source, int xs, int ys, int ws, int hs, std::uint32_t rop);
    bool StretchBlt(int x, int y, int w, int h, const RasterDevice* source, int xs, int ys, int ws, int hs, std::uint32_t rop);
    bool BitBlt(int x, int y, int w, int h, const RasterDevice* source, int xs, int ys, std::uint32_t rop);
    bool BitBlt(int x, int y, int w, int h, const GDC& source, int xs, int ys, std::uint32_t rop);
    bool BitBlt(const TRect& r, const GDC& source, TPoint from, std::uint32_t rop);
    bool PatBlt(int x, int y, int w, int h, std::uint32_t rop);
    bool PatBlt(const TRect& r, std::uint32_t rop);
    bool AlphaBlend(int x, int y, int w, int h, const GDC& source, int xs, int ys, int ws, int hs, BLENDFUNCTION blend);
    bool ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom, TSize* old);
    HGDIOBJ GetCurrentObject(int kind) const;
    HGDIOBJ SelectObject(HGDIOBJ object);
    bool GetTextExtent(const char16_t* text, int length, TSize& size) const;
    TSize GetTextExtent(const char16_t* text, int length) const;
    bool GetTextMetricsW(int& height, int& ascent, int& descent, int& averageWidth) const;
    HBITMAP CreateCompatibleBitmap(int width, int height) const;
    static bool DeleteObject(HGDIOBJ object) { return ornil2::DeleteObject(object); }
    bool BeginPath();
    bool EndPath();
    bool CloseFigure();
    bool StrokePath();
    int GetPath(std::vector<TPoint>* points) const;
    QWidget* WindowFromDC() const;
    bool DrawEdge(TRect& rect, unsigned edge, unsigned flags);
    bool FrameRect(const TRect& rect, HBRUSH brush);
    int SetGraphicsMode(int mode);
    bool SetWorldTransform(const XFORM& xf);
    bool SetBrushOrgEx(int x, int y, TPoint* old);

protected:
    // Shares the device (not deleted by the copy) with the state; the clip stack starts empty.
    GDC(const GDC& other);
    RasterDevice* GetHDC() const { return device_; }
    void InitGdc();
    // Device pixels of the fractional mapping: (0, 0) and (1000, 1000) converted.
    void mappingFactors(bool toDevice, double& ox, double& oy, double& kx, double& ky) const;

    RasterDevice* device_ = nullptr;
    bool deleteOnDestroy_ = false;
    bool xAbove_ = false, xBelow_ = false, yAbove_ = false, yBelow_ = false;
    TPoint position_;
    int backgroundMode_ = TRANSPARENT;
    TPoint windowOrg_;
    int localDpi_ = 0;
    bool big_ = true;
    SArray<ClipRgnStruct> clipStack_{0, 1};
};

// Background mode transparent, text aligned at the baseline.
void SetDefaultMode(RasterDevice* device);

// Selects a pen made from a drawing pen for a scope.
class AutoPen {
public:
    explicit AutoPen(GDC& dc) : dc_(dc) {}
    AutoPen(GDC& dc, const GrPen& pen) : dc_(dc) { Create(pen); }
    AutoPen(const AutoPen&) = delete;
    AutoPen& operator=(const AutoPen&) = delete;
    ~AutoPen() { Destroy(); }
    void Create(const GrPen& pen);
    void Destroy();

private:
    GDC& dc_;
    HPEN created_ = nullptr;
    HPEN previous_ = nullptr;
};

// A window showing an image that window contexts draw on. Its image follows the window's size; the
// paint handler (when set) draws through a PaintGDC before the image is shown.
class RasterWindow;
// The image a window's contexts draw on: a RasterWindow's own, or one kept beside any other widget.
QImage* WindowSurface(QWidget* window);

class PaintGDC : public GDC {
public:
    explicit PaintGDC(QWidget* window);
    ~PaintGDC() override;
    const TRect& GetInvalidRect() const { return paint_; }
    bool IsEraseBackground() const { return erase_; }

private:
    QWidget* window_;
    TRect paint_;
    bool erase_ = true;
};

class ScreenGDC : public GDC {
public:
    ScreenGDC();
    ~ScreenGDC() override;
};

class WindowGDC : public GDC {
public:
    explicit WindowGDC(QWidget* window);
    ~WindowGDC() override;

private:
    QWidget* window_;
};

class ClientGDC : public GDC {
public:
    explicit ClientGDC(QWidget* window);
    ~ClientGDC() override;

private:
    QWidget* window_;
};

// A memory context of its own (deleted with the object), compatible with the screen.
class MemoryGDC : public GDC {
public:
    MemoryGDC();
};

} // namespace ornil2
