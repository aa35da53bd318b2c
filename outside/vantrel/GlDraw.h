#pragma once
// The host's kind of OpenGL drawing tool: a drawing tool with the host's paper mapping whose output
// goes through the library's OpenGL back end (DrawOGL), on a memory context's bitmap or on a
// QOpenGLWidget's context.
#include <QImage>

#include "ornil2/drawing/ogl/DrawOGL.h"
#include "outside/vantrel/PaperTool.h"
#include "outside/vantrel/StyleSheet.h"

namespace outside::vantrel {

class GlDraw : public PaperTool<ornil2::GrDraw> {
public:
    explicit GlDraw(double unitsPerMm = 1.0, bool yDown = false, double originX = 0, double originY = 0,
                    bool accelerated = false);
    ~GlDraw() override;

    ornil2::DrawOGL& Ogl() { return ogl_; }

    // The context on the draw DC (window: the DC's window is a QOpenGLWidget).
    bool Create(bool window, bool) override;
    void Destroy() override;
    void SetBkgColor(ornil2::COLORREF colour) override;
    void Flush() const override { ogl_.Flush(); }
    const ornil2::MdViewVisualEditor* BeginDraw(double x1, double y1, double x2, double y2, bool front) override;
    void EndDraw() override;
    void BeginUpdate() override { ogl_.BeginUpdate(); }
    void EndUpdate() override { ogl_.EndUpdate(); }
    bool IsUpdateNow() const override { return ogl_.IsUpdateNow(); }
    void SetViewport(const ornil2::Viewport& vp) override { ogl_.SetViewport(vp); }
    void GetViewport(ornil2::Viewport& vp) const override { ogl_.GetViewport(vp); }
    void GoUp(double x, double y) override { ogl_.GoUp(x, y); }
    void GoDn(double x, double y) override { ogl_.GoDn(x, y); }
    void MakeCurrentDraw() const override { ogl_.MakeCurrentDraw(); }
    bool IsCurrentDraw() const override { return ogl_.IsCurrentDraw(); }
    long GetRenderVersion() const override { return ogl_.GetOglVersion(); }
    bool IsAccelerated() const override { return ogl_.IsAccelerated(); }
    bool IsValidTool() const override { return ogl_.GetContext() != nullptr; }
    void DrawCache(const std::vector<std::pair<ornil2::DrawCacheData, const ornil2::GrDrawCache*>>& list) override {
        ogl_.DrawCache(list, 1, 0, 0);
    }
    bool IsCalcCacheNow() const override { return ogl_.IsCalcCacheNow(); }
    ornil2::GrDrawCache* SetCurrentCache(ornil2::GrDrawCache* cache) override { return ogl_.SetCurrentCache(cache); }
    ornil2::HFONT SelectFontInDrawTool(ornil2::HFONT font, double) override;
    void RestoreFontInDrawTool(ornil2::HFONT, ornil2::HFONT previous) override { SelectFontInDrawTool(previous, 1); }
    void RemoveFont(ornil2::HFONT font) override { ogl_.RemoveFont(font); }
    ornil2::COLORREF SetTextColor(ornil2::COLORREF colour) override { return ogl_.SetTextColor(colour); }
    int DeleteObject(void*) override { return 1; }
    bool IsEraseBackground() const override { return false; }
    void DrawRect(int left, int top, int right, int bottom, ornil2::COLORREF colour, enLogicOp op) override;
    void PushClipRect(const ornil2::RECT& rect) override;
    void PopClipRgn() override;
    void GuiTextOut(int x, int y, const std::u16string& text, ornil2::COLORREF colour, ornil2::HFONT font) override {
        ogl_.GuiTextOut(x, y, text.c_str(), colour, font);
    }
    void ModelTextOut(double x, double y, const std::u16string& text, int length, ornil2::XFORM*) override;
    void SetROP2(enLogicOp op) override { ogl_.SetROP2(op); }
    enLogicOp GetROP2() override { return ogl_.GetROP2(); }
    void DrawPixel(int x, int y, ornil2::COLORREF colour) override;
    ornil2::BitmapDrawer* CreateBitmapDrawer() override { return ogl_.CreateBitmapDrawer(); }
    void DrawBitmapDP(ornil2::HBITMAP bitmap, const ornil2::RECT& rect, enLogicOp op) override;
    void DrawBitmapLP(ornil2::HBITMAP bitmap, const ornil2::RECT& rect, enLogicOp op) override {
        DrawBitmapDP(bitmap, rect, op);
    }
    void DrawTexture(float x, float y, float angle, unsigned texture, const ornil2::FRect& tile, const QgRegion* clip,
                     ornil2::COLORREF colour, bool) override {
        ogl_.DrawTexture(x, y, GetZCoord(), angle, texture, tile, clip, colour);
    }
    void ShowColorFill(const QgPolygon& polygon, ornil2::COLORREF colour) override { ogl_.ShowColorFill(polygon, colour); }
    void ShowColorFill(const QgRegion& region, ornil2::COLORREF colour, ornil2::COLORREF hatch) override {
        ogl_.ShowColorFill(region, colour, hatch);
    }
    void SaveContext() override { ogl_.SaveContext(); }
    void RestoreContext() override { ogl_.RestoreContext(); }

protected:
    void ShutDownDrawTool() override;
    void ReleaseContextData(ornil2::ContextData& data) override { ogl_.ReleaseContextData(data); }
    void SetDrawModeAndPen(enLogicOp op, const ornil2::DCPen& pen) override {
        ogl_.SetROP2(op);
        ogl_.GlWantPen(pen);
    }

private:
    // The draw DC as the OpenGL back end takes it: the host binds the GL tool to the raster back end's contexts.
    ornil2::GDC* drawContext() const;
    ornil2::DrawOGL ogl_;
    ornil2::HFONT font_ = nullptr;
};

// The sheet of styles as DrawSystemStyles draws it, through OpenGL on a bitmap context; a null image when no
// OpenGL context can be made (or the sheet cannot be drawn: the reason in error).
QImage DrawSystemStylesGL(const StyleSheetOptions& options = {}, QString* error = nullptr);

} // namespace outside::vantrel
