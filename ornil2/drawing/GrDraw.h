#pragma once
// The abstract drawing tool through which the host draws everything. It owns the device context it
// draws on (when asked to), two stacks of matrices (annotation objects, model geometry) with the
// scales, two stacks of clipping rectangles, the pen with its colour rules, a drawing filter and the
// drawing regimes. It draws with pen up (GoUp) and pen down (GoDn) in device-logical coordinates (DP)
// and turns paper (PP), annotation (AP) and geometry (GP) points into them through conversions that a
// concrete tool supplies; it announces each change of a matrix stack through two notifications.
//
// Coordinate systems: DP the device context's logical coordinates; PP millimetres on the paper; AP
// annotation objects, placed on the paper by the annotation stack; GP the model, by the geometry stack.
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "ornil2/base/PArray.h"
#include "ornil2/base/SArray.h"
#include "ornil2/drawing/DeviceContext.h"
#include "ornil2/drawing/DrawTypes.h"
#include "ornil2/drawing/GrFilter.h"
#include "outside/quetra/Curve.h"
#include "outside/quetra/Matrix.h"
#include "outside/quetra/Polygon.h"
#include "outside/quetra/Rect.h"
#include "outside/quetra/Region.h"

class QImage;

namespace ornil2 {

class GrDrawPenState;

// How a conversion takes a strict colour: 1 as an object colour, 2 as a system colour, 0 and 3
// unconverted; a larger value leaves the strict colour as it was.
enum eeColorConvertType : int { ColorConvertNone = 0, ColorConvertObject = 1, ColorConvertSystem = 2 };
// 0: texts take object colours converted against the background; 1-3 keep a text's colour.
using TaeTextDrawingFlag = int;

class GrDraw {
public:
    using QgCartPoint = outside::quetra::QgCartPoint;
    using QgMatrix = outside::quetra::QgMatrix;
    using QgRect = outside::quetra::QgRect;
    using QgPolygon = outside::quetra::QgPolygon;
    using QgRegion = outside::quetra::QgRegion;

    enum enLogicOp : std::int32_t { LogicXor = 0, LogicCopy = 1, LogicMerge = 2 };
    enum Restrictions : std::int32_t { RestrictNone = 0, RestrictSelect = 1, RestrictChoose = 2 };

    // Pixels: an image below this is not drawn (nor cut into tiles); a text below min_text_size is a point.
    static const int min_image_size = 4;
    static const int min_text_size = 2;
    // For the host; the library does not read it.
    static inline bool m_bOutPageMode = false;

    // ---- slots, in their order
    virtual ~GrDraw();
    virtual bool Create(bool, bool) = 0;
    virtual void Destroy() { ShutDownDrawTool(); }
    virtual void SetDrawDC(DeviceContext* dc, bool owns, COLORREF background);
    virtual void Flush() const {}
    virtual bool ApplyPalette() { return true; }
    virtual double GetCoefPolygon() { return 1.0; }
    // Starts a pass: both stacks reset, the drawing area (AP, ordered) pushed as the first annotation
    // rectangle; the view mounted before.
    virtual const MdViewVisualEditor* BeginDraw(double x1, double y1, double x2, double y2, bool);
    virtual void EndDraw();
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    virtual bool IsUpdateNow() const { return false; }
    virtual void BeginDrawViewFromCache() {}
    virtual void EndDrawViewFromCache() {}
    virtual void StartDrawInLocalCS(const QgCartPoint&, double, bool, bool) {}
    virtual void EndDrawInLocalCS() {}
    virtual void SetViewport(const Viewport&) {}
    virtual void GetViewport(Viewport&) const {}
    virtual void InitMatrix(const QgRect*, double, double, bool, double) {}
    virtual void OnAnnMatrChanged() = 0;
    virtual void OnGeoMatrChanged() = 0;
    // The factors of the line-type lengths of geometry and annotation curves.
    virtual double GetGeoCurveScale() = 0;
    virtual double GetAnnCurveScale() = 0;
    virtual double GetLimitValue(bool) const { return -1.0; }
    virtual void SetZCoord(float z);
    virtual float GetZCoord() const { return z_; }
    virtual void ShiftZCoord();
    virtual void SetScale(double scale) { scale_ = scale; }
    virtual double GetScale() const { return scale_; }
    virtual bool ModifyScale(double k) {
        scale_ *= k;
        return false;
    }
    virtual void GetPaperPlace(MdPlacement&) const {}
    virtual void SetPaperPlace(const MdPlacement&) {}
    virtual void SpecInitPlacement(double, double, double, double) {}
    // The stack takes the rectangle.
    virtual void SetAnnRect(QgRect* rect) { annRects_.Add(rect); }
    virtual void SetGeoRect(QgRect* rect) { geoRects_.Add(rect); }
    virtual void GetOrg(double&, double&) const {}
    virtual void SetOrg(double, double) {}
    virtual bool Shift(double, double) { return false; }
    virtual void DPtoPPCoords(double x, double y, double& px, double& py) const = 0;
    virtual void DPtoPPPoint(QgCartPoint& p) const = 0;
    virtual void PPtoDPCoords(double x, double y, double& dx, double& dy) const = 0;
    virtual Point_<long> PPtoDPPoint(const QgCartPoint& p) const = 0;
    virtual void DPtoAPCoords(double x, double y, double& ax, double& ay) const = 0;
    virtual void DPtoGPCoords(double x, double y, double& gx, double& gy) const = 0;
    virtual void PPtoAPCoords(double x, double y, double& ax, double& ay) const = 0;
    virtual void APtoDPCoords(double x, double y, double& dx, double& dy) const = 0;
    virtual void GPtoDPCoords(double x, double y, double& dx, double& dy) const = 0;
    virtual void APtoPPCoords(double x, double y, double& px, double& py) const = 0;
    virtual void GPtoPPCoords(double x, double y, double& px, double& py) const = 0;
    // The draw DC's conversions; without a draw DC (out of contract) nothing changes.
    virtual void DPtoLP(Point_<long>& p) {
        if (dc_) dc_->DPtoLP(p);
    }
    virtual void DPtoLP(Point_<double>& p) {
        if (dc_) dc_->DPtoLP(p);
    }
    virtual void DPtoLP(Rect_<long>& r) {
        if (dc_) dc_->DPtoLP(r);
    }
    virtual void DPtoLP(Size_<long>& s) {
        if (dc_) dc_->DPtoLP(s);
    }
    virtual void LPtoDP(Point_<long>& p) {
        if (dc_) dc_->LPtoDP(p);
    }
    virtual void ConvertDPtoPP(QgCartPoint&, void*) {}
    // AP → DP while the text-out special regime is on.
    virtual void APtoDPSpecCoords(double x, double y, double& dx, double& dy) const = 0;
    virtual void PutAnnRectDimText(const QgRect& rect) { PutAnnRect(rect); }
    virtual void CalcAnnRectDimText(const QgRect&, QgCartPoint&, QgCartPoint&, QgCartPoint&, QgCartPoint&, void*) {}
    virtual bool IsDrawTool3D() const { return false; }
    // An integral device-logical point and the unit direction, in this order.
    virtual void DrawAuxLine(double, double, double, double, bool) {}
    virtual void GoUp(double x, double y) = 0;
    virtual void GoDn(double x, double y) = 0;
    // The points (single precision) as DP: pen up at the first, down through the others.
    virtual void DrawPolyline(const QgPolygon& polygon);
    virtual bool IsDrawPlaneDegenerate(double) const { return false; }
    virtual bool IsDrawTextWorldTransform(XFORM& xf, double) const;
    virtual bool IsDrawDimTextWorldTransform(XFORM& xf, double k) const { return GrDraw::IsDrawTextWorldTransform(xf, k); }
    virtual bool IsOptimizeDrawDimension() const { return false; }
    virtual void MakeCurrentDraw() const = 0;
    virtual bool IsCurrentDraw() const = 0;
    virtual long GetRenderVersion() const { return 0; }
    virtual bool IsAccelerated() const { return false; }
    virtual bool GetToolInfo(char16_t*) const { return false; }
    virtual bool IsValidTool() const { return dc_ && dc_->IsValidDC(); }
    virtual void DrawCache(const std::vector<std::pair<DrawCacheData, const GrDrawCache*>>&) {}
    virtual GrDrawCache* GetSymbolCacheImage(const WsStyleId&) { return nullptr; }
    virtual void StartCalcCache(bool) {}
    virtual void EndCalcCache() {}
    virtual bool IsEnableCacheDrawing() const { return false; }
    virtual bool IsCalcCacheNow() const { return false; }
    virtual void DrawNonScalableCurves(bool) {}
    virtual bool IsDrawNonScalableCurves() const { return false; }
    virtual void DisableDepthTest(bool) {}
    virtual GrDrawCache* SetCurrentCache(GrDrawCache*) { return nullptr; }
    virtual GrCache* SetCurrentGrCache(GrCache*) { return nullptr; }
    virtual GrCache* GetCurrentGrCache() { return nullptr; }
    virtual void AddCurveToCache(const outside::quetra::QgCurve&, const WsStyleId&, bool) {}
    virtual void AddAuxLineToCache(const outside::quetra::QgLine&, bool) {}
    virtual void AddSymbolToCache(const WsStyleId&, const QgCartPoint&, const outside::quetra::QgDirection*) {}
    virtual void SetBkgColor(COLORREF colour);
    virtual HFONT SelectFontInDrawTool(HFONT font, double scale) = 0;
    virtual void RestoreFontInDrawTool(HFONT font, HFONT previous) = 0;
    virtual void RemoveFont(HFONT) {}
    virtual COLORREF SetTextColor(COLORREF colour) = 0;
    virtual bool ChooseRestriction();
    virtual bool SelectRestriction();
    virtual int DeleteObject(void* object) = 0;
    virtual bool IsEraseBackground() const = 0;
    virtual void DrawRect(int left, int top, int right, int bottom, COLORREF colour, enLogicOp op) = 0;
    virtual void PushClipRect(const RECT& rect) = 0;
    virtual void PopClipRgn() = 0;
    virtual void GuiTextOut(int x, int y, const std::u16string& text, COLORREF colour, HFONT font) = 0;
    virtual void ModelTextOut(double x, double y, const std::u16string& text, int length, XFORM* xf) = 0;
    virtual void SetROP2(enLogicOp op) = 0;
    virtual enLogicOp GetROP2() = 0;
    // A pixel of a colour at a DP point.
    virtual void DrawPixel(int x, int y, COLORREF colour) = 0;
    // A new bitmap drawer for this tool; the caller deletes it through DeleteBitmapDrawer.
    virtual BitmapDrawer* CreateBitmapDrawer() = 0;
    // A bitmap into a device rectangle.
    virtual void DrawBitmapDP(HBITMAP bitmap, const RECT& rect, enLogicOp op) = 0;
    virtual bool NeedBlendColors() const { return true; }
    virtual void DrawBitmapLP(HBITMAP bitmap, const RECT& rect, enLogicOp op) = 0;
    virtual void DrawTexture(float, float, float, unsigned, const FRect&, const QgRegion*, COLORREF, bool) {}
    virtual void ShowColorFill(const QgPolygon& polygon, COLORREF colour) = 0;
    virtual void ShowColorFill(const QgRegion& region, COLORREF colour, COLORREF border) = 0;
    virtual void ShareData(const GrDraw&) {}
    virtual void SaveContext() = 0;
    virtual void RestoreContext() = 0;

protected:
    virtual void ShutDownDrawTool();
    virtual void ReleaseContextData(ContextData&) {}
    // Select the logic operation and a pen made from the DCPen.
    virtual void SetDrawModeAndPen(enLogicOp op, const DCPen& pen) = 0;

    GrDraw();
    // The pen state (without its saved copy), a copy of the filter, the scale, z and the metafile flag.
    GrDraw(const GrDraw& other);
    GrDraw& operator=(const GrDraw&) = delete;

public:
    // ---- device context and state
    DeviceContext* GetDrawDC() const { return dc_; }
    bool IsMetafileDC() const { return metafile_; }
    // The tool owns its filter: hang one here, or take it away (deleting it yourself).
    GrFilter*& Filter() { return filter_; }
    const MdViewVisualEditor* GetMountedView() const { return mountedView_; }
    void SetMountedView(const MdViewVisualEditor* view) { mountedView_ = view; }
    COLORREF GetBkgColor() const { return background_; }
    DrawingRegime GetDrawingRegime() const { return regime_; }
    void SetDrawingRegime(DrawingRegime regime) { regime_ = regime; }
    bool IsOutFromPrView() const { return outFromPreview_; }
    void SetOutFromPrView(bool on) { outFromPreview_ = on; }
    bool IsTextOutSpecRegime() const { return textSpecRegime_; }
    bool SetTextOutSpecRegime(bool on) {
        const bool previous = textSpecRegime_;
        textSpecRegime_ = on;
        return previous;
    }
    void SetShiftTextOutSpecRegime(double dx, double dy) {
        textShiftX_ = float(dx);
        textShiftY_ = float(dy);
    }
    float GetShiftTextOutSpecRegimeX() const { return textShiftX_; }
    float GetShiftTextOutSpecRegimeY() const { return textShiftY_; }

    // ---- scales
    double AnnScale() const { return annScale_; }
    double GeoScale() const { return geoScale_; }
    double SumAnnScale() const { return annScale_ * GetScale(); }
    double SumGeoScale() const { return geoScale_ * GetScale(); }
    double SetAnnScale(double scale) {
        const double previous = annScale_;
        annScale_ = scale;
        return previous;
    }
    void AddGeoScale(double k) { geoScale_ *= k; }
    void DelGeoScale(double k);

    // ---- matrix stacks. Before InitTool the stacks are empty and the accessors answer the identity
    // (a call out of contract, which does nothing harmful here).
    const QgMatrix& AnnMatr() const;
    const QgMatrix& GeoMatr() const;
    void AddAnnMatr(const QgMatrix& m);
    void AddAnnMatrInverse(const QgMatrix& m);
    void DelAnnMatr();
    void SetGeoMatr(const QgMatrix& m);
    void AddGeoMatr(const QgMatrix& m);
    void DelGeoMatr();
    void SetOriginMatrixNull();
    void PushMatrix();
    // Without a matching PushMatrix nothing happens.
    void PopMatrix();
    unsigned AnnMatrCount() const { return annMatrices_.Count(); }
    unsigned GeoMatrCount() const { return geoMatrices_.Count(); }

    // ---- rectangle stacks
    const QgRect* AnnRect() const { return annRects_.GetLast(); }
    const QgRect* GeoRect() const { return geoRects_.GetLast(); }
    void DelAnnRect();
    void DelGeoRect();
    unsigned AnnRectCount() const { return annRects_.Count(); }
    unsigned GeoRectCount() const { return geoRects_.Count(); }

    // ---- conversions over the pure slots
    QgCartPoint LPtoPP(const Point_<long>& p) const;
    void LPtoPP(const Point_<long>& p, QgCartPoint& out) const;
    void LPtoPP(long x, long y, QgCartPoint& out) const;
    QgCartPoint DPtoPP(const Point_<long>& p) const { return LPtoPP(p); }
    void DPtoPP(const Point_<long>& p, QgCartPoint& out) const { DPtoPPCoords(double(p.x), double(p.y), out.x, out.y); }
    void DPtoPP(const Point_<long>& p, double& x, double& y) const { DPtoPPCoords(double(p.x), double(p.y), x, y); }
    void DPtoPP(double x, double y, double& px, double& py) const { DPtoPPCoords(x, y, px, py); }
    Point_<long> PPtoDP(const QgCartPoint& p) const { return PPtoDPPoint(p); }
    void PPtoDP(const QgCartPoint& p, Point_<long>& out) const { out = PPtoDPPoint(p); }
    void PPtoDP(double x, double y, double& dx, double& dy) const { PPtoDPCoords(x, y, dx, dy); }

    // ---- drawing by coordinate system
    void GoUpToAP(double x, double y);
    void GoDnToAP(double x, double y);
    void GoUpToGP(double x, double y);
    void GoDnToGP(double x, double y);
    void GoUpToPP(double x, double y);
    void GoDnToPP(double x, double y);
    void GoUp(const TPoint& p) { GoUp(double(p.x), double(p.y)); }
    void GoDn(const TPoint& p) { GoDn(double(p.x), double(p.y)); }
    // Outlines: nothing for xmax < xmin or ymax < ymin.
    void PutAnnRect(const QgRect& rect);
    void PutPaperRect(const QgRect& rect);
    void PutPaperSegm(const QgCartPoint& a, const QgCartPoint& b);

    // Resets the mounted view, both matrix stacks to the identity (notifying), the two extra scales to
    // 1 and both rectangle stacks.
    void InitTool();
    // The direction of the AP x axis in DP, [0, 2π).
    double GetCurrentCSAngle() const;
    // The snap tolerance in paper millimetres around the centre of the window's client area.
    double GetSnapLimit(HWND window) const;

    static void DeleteBitmapDrawer(BitmapDrawer* drawer);
    static void DeleteAuxTexture(AuxTexture* texture);

    // ---- pens and colours
    void WantObjectPen(const DCPen& pen);
    void WantObjectPen(COLORREF colour, unsigned char width, int style) { WantObjectPen(DCPen(colour, width, style)); }
    void WantSystemPen(const DCPen& pen);
    void WantReadonlyPen(const DCPen& pen);
    void WantSelectPen(unsigned char width, unsigned char style);
    void WantChoosePen(unsigned char width, unsigned char style);
    void WantHidePen(unsigned char width, unsigned char style);
    void WantPhantomPen(const DCPen& pen);
    void WantPhantomPen(COLORREF colour, unsigned char width, int style);
    COLORREF GetCurrentColor() const;
    const DCPen& GetCurrentPen() const;
    void GetCurrentPen(DCPen& pen) const { pen = GetCurrentPen(); }
    void WantStrictColor(COLORREF colour, eeColorConvertType type);
    void EnableChangeColor();
    COLORREF GetStrictColor() const;
    void DownRestriction();
    void DownAllRestrictions();
    Restrictions RestrictionLevel() const;
    void SaveRestrictions();
    void RestoreRestrictions();
    COLORREF ConvertObjectColor(COLORREF colour) const;
    COLORREF ConvertSystemColor(COLORREF colour) const;
    // The colour a text is drawn in; handed to SetTextColor and returned.
    COLORREF SetTrueTextColor(COLORREF colour, bool convert);
    bool IsReadonlyPen() const;

protected:
    // For tools that switch contexts without the base's rules (the raster tool's ChangeDrawDC).
    bool ownsDrawDC() const { return ownsDC_; }
    void releaseDrawDC() { ownsDC_ = false; }
    COLORREF penBackgroundColor() const;
    void setPenBackgroundColor(COLORREF colour);
    // The part of the infinite line (ray) through (x, y) in direction (dx, dy) that crosses the device
    // rectangle; rect is converted to logical units in place.
    void StraightLine(TRect& rect, double x, double y, double dy, double dx);
    void StraightRay(TRect& rect, double x, double y, double dy, double dx);

private:
    using Conversion = void (GrDraw::*)(double, double, double&, double&) const;
    // Pen up or down to a point converted to DP.
    void penTo(Conversion convert, bool down, double x, double y);
    void traceRect(Conversion convert, const QgRect& r);
    void flushRects();
    void applyPenRule(const DCPen& pen, bool object);
    void handPen(enLogicOp op);

    DeviceContext* dc_ = nullptr;
    GrDrawPenState* pen_;
    COLORREF background_ = 0xFF000000u;
    bool ownsDC_ = false;
    GrFilter* filter_ = nullptr;
    SArray<QgMatrix> annMatrices_;
    SArray<QgMatrix> geoMatrices_;
    std::list<SArray<QgMatrix>> savedAnn_;
    std::list<SArray<QgMatrix>> savedGeo_;
    double scale_ = 1.0;
    double geoScale_ = 1.0;
    double annScale_ = 1.0;
    float z_ = kMinZ;
    DrawingRegime regime_ = 1;
    bool metafile_ = false;
    bool textSpecRegime_ = false;
    float textShiftX_ = 0, textShiftY_ = 0;
    const MdViewVisualEditor* mountedView_ = nullptr;
    PArray<QgRect> annRects_{0, 1, true};
    PArray<QgRect> geoRects_{0, 1, true};
    bool outFromPreview_ = false;

public:
    // -(1 - 2^-22): the floor of z; each shift raises z by 2^-22.
    static constexpr float kMinZ = -0.99999976f;
    static constexpr float kZStep = 2.3841858e-7f;
};

// Drawing-filter queries over a filter that may be null.
bool IsEnableDrawOutsideFrame(const GrFilter* filter);
bool IsEnableDrawInsideFrame(const GrFilter* filter);
bool IsEnableDrawStamp(const GrFilter* filter);
bool IsEnableDrawRasterFrame(const GrFilter* filter);
bool IsEnableDrawRaster(const GrFilter* filter);

// The host's print preview; kept only.
void SetCurrentDCforPreviewOSDialog(bool on);
bool IsCurrentDCforPreviewOSDialog();

// ---- colours
COLORREF ConvertObjectColor(COLORREF colour, COLORREF window);
COLORREF ConvertSystemColor(COLORREF colour, COLORREF window);
// White in output mode 2 (or 1 in print preview), else the work window colour.
COLORREF GetColorForAreaCleaning();
TaeTextDrawingFlag GetTextDrawingFlag();
TaeTextDrawingFlag SetTextDrawingFlag(TaeTextDrawingFlag flag);
// While on, the read-only pen and the strict colour cannot be set; the previous value.
bool SetViewerDrawRegime(bool on);
bool GetViewerDrawRegime();
// The pale colour of hidden lines: luminance 220 of 240.
COLORREF HiddenColor(COLORREF colour);
// A raster pixel's grey (tint 0) or tinted colour.
unsigned long NaturalColor(unsigned long colour, unsigned long tint);
// One pixel colour p coloured towards t (the rule of colourised images).
COLORREF ColorizeColor(COLORREF pixel, COLORREF target);
// The palette's entries into the colour table of an indexed image, from entry 0; false for an empty
// palette (or no image).
bool SetPalette(QImage* dib, HPALETTE palette);
// The system's font scaling: "LogPixels" of the FontDPI key / 96, read once; 1.0 without a value.
float GetRegistryScreenFactor();
// Forgets the factor read, so the next call reads again (tests).
void ResetRegistryScreenFactor();
// Dots per inch under the font scaling.
int DefaultResolution();

} // namespace ornil2
