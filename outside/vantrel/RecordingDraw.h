#pragma once
// A drawing tool of the host's kind that draws nothing: paper millimetres map onto device-logical
// units through a matrix (pixels per millimetre, y up or down), annotation and geometry points reach
// the paper through the tool's matrix stacks, and every pen move and pen request is recorded. The
// host stand-in writes the moves out; tests read them.
#include <string>
#include <vector>

#include "ornil2/drawing/GrDraw.h"
#include "outside/vantrel/PaperTool.h"

namespace outside::vantrel {

class RecordingDraw : public PaperTool<ornil2::GrDraw> {
public:
    struct Move {
        bool down = false;
        double x = 0, y = 0;
    };
    struct PenRequest {
        enLogicOp op = LogicCopy;
        ornil2::DCPen pen;
    };

    // Device-logical units per paper millimetre; yDown: the device's y axis points down.
    explicit RecordingDraw(double unitsPerMm = 1.0, bool yDown = false);
    RecordingDraw(const RecordingDraw& other);
    ~RecordingDraw() override;

    std::vector<Move> moves;
    std::vector<PenRequest> pens;
    std::vector<std::u16string> texts;
    int annChanges = 0;
    int geoChanges = 0;
    int fills = 0;
    // Answers of the cache slots, for the painters' tests.
    bool calcCache = false;
    bool cacheDrawing = false;
    int curvesToCache = 0;
    int auxLinesToCache = 0;
    struct AuxLine {
        double x, y, dy, dx;
        bool ray;
    };
    std::vector<AuxLine> auxLines;

    // Whole pen-down runs as (from, to) lengths along x, for straight horizontal drawings.
    std::vector<std::pair<double, double>> DashesAlongX() const;
    // The protected line and ray of the base, for tests.
    void Line(ornil2::TRect& rect, double x, double y, double dy, double dx) { StraightLine(rect, x, y, dy, dx); }
    void Ray(ornil2::TRect& rect, double x, double y, double dy, double dx) { StraightRay(rect, x, y, dy, dx); }

    bool Create(bool, bool) override { return true; }
    void OnAnnMatrChanged() override;
    void OnGeoMatrChanged() override;
    void GoUp(double x, double y) override { moves.push_back({false, x, y}); }
    void GoDn(double x, double y) override { moves.push_back({true, x, y}); }
    void MakeCurrentDraw() const override {}
    bool IsCurrentDraw() const override { return true; }
    bool IsEnableCacheDrawing() const override { return cacheDrawing; }
    bool IsCalcCacheNow() const override { return calcCache; }
    void AddCurveToCache(const outside::quetra::QgCurve&, const ornil2::WsStyleId&, bool) override { ++curvesToCache; }
    void AddAuxLineToCache(const outside::quetra::QgLine&, bool) override { ++auxLinesToCache; }
    void DrawAuxLine(double x, double y, double dy, double dx, bool ray) override { auxLines.push_back({x, y, dy, dx, ray}); }
    ornil2::HFONT SelectFontInDrawTool(ornil2::HFONT font, double) override;
    void RestoreFontInDrawTool(ornil2::HFONT, ornil2::HFONT previous) override { font_ = previous; }
    ornil2::COLORREF SetTextColor(ornil2::COLORREF colour) override;
    int DeleteObject(void*) override { return 1; }
    bool IsEraseBackground() const override { return false; }
    void DrawRect(int, int, int, int, ornil2::COLORREF, enLogicOp) override {}
    void PushClipRect(const ornil2::RECT&) override {}
    void PopClipRgn() override {}
    void GuiTextOut(int, int, const std::u16string& text, ornil2::COLORREF, ornil2::HFONT) override { texts.push_back(text); }
    void ModelTextOut(double, double, const std::u16string& text, int, ornil2::XFORM*) override { texts.push_back(text); }
    void SetROP2(enLogicOp op) override { rop_ = op; }
    enLogicOp GetROP2() override { return rop_; }
    void DrawPixel(int, int, ornil2::COLORREF) override {}
    ornil2::BitmapDrawer* CreateBitmapDrawer() override { return nullptr; }
    void DrawBitmapDP(ornil2::HBITMAP, const ornil2::RECT&, enLogicOp) override {}
    void DrawBitmapLP(ornil2::HBITMAP, const ornil2::RECT&, enLogicOp) override {}
    void ShowColorFill(const QgPolygon&, ornil2::COLORREF) override { ++fills; }
    void ShowColorFill(const QgRegion&, ornil2::COLORREF, ornil2::COLORREF) override { ++fills; }
    void SaveContext() override {}
    void RestoreContext() override {}

protected:
    void SetDrawModeAndPen(enLogicOp op, const ornil2::DCPen& pen) override { pens.push_back({op, pen}); }

private:
    enLogicOp rop_ = LogicCopy;
    ornil2::HFONT font_ = nullptr;
    ornil2::COLORREF textColour_ = 0;
};

// "style<TAB>up|down<TAB>x<TAB>y", one line a move, numbers in the C locale with up to 6 decimals.
std::string MovesText(int style, const std::vector<RecordingDraw::Move>& moves);

} // namespace outside::vantrel
