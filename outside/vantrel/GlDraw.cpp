/*
 * Draws through OpenGL while keeping the paper mapping and the draw DC of the base tool. GlDraw
 * hands the work to its DrawOGL member and pairs it with the base calls where both have a part, as
 * in BeginDraw() and EndDraw(). The draw DC must be set before Create(), which makes the context
 * on it. DrawSystemStylesGL() goes through the whole sequence, from setting the DC to taking it
 * away again.
 */
#include "outside/vantrel/GlDraw.h"

#include <memory>

#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/gdi/RasterDevice.h"

namespace outside::vantrel {

GlDraw::GlDraw(double unitsPerMm, bool yDown, double originX, double originY, bool accelerated)
    : PaperTool(unitsPerMm, yDown, originX, originY), ogl_(*this, accelerated) {}

// Members outlive the destructor's body, so ogl_ is still usable here. After an explicit Destroy()
// the shutdown runs a second time, so it has to bear repeating.
GlDraw::~GlDraw() { Destroy(); }

// Null when there is no draw DC or it is of another class; the clip methods below then do nothing.
ornil2::GDC* GlDraw::drawContext() const { return dynamic_cast<ornil2::GDC*>(GetDrawDC()); }

bool GlDraw::Create(bool window, bool) {
    ogl_.SetDrawDC(drawContext());
    if (!ogl_.Create(drawContext(), window)) return false;
    // A colour set before Create() reached only the base, since SetBkgColor() passes over ogl_
    // while it has no context; it is handed on here.
    if (GetBkgColor() != 0xFF000000u) ogl_.SetBkgColor(GetBkgColor());
    return true;
}

void GlDraw::ShutDownDrawTool() {
    // The OpenGL side goes first, while the base tool it was set up on is still running.
    ogl_.Destroy();
    GrDraw::ShutDownDrawTool();
}

void GlDraw::Destroy() { ShutDownDrawTool(); }

void GlDraw::SetBkgColor(ornil2::COLORREF colour) {
    GrDraw::SetBkgColor(colour);
    if (ogl_.GetContext()) {
        ogl_.MakeCurrentDraw();
        ogl_.SetBkgColor(colour);
    }
}

const ornil2::MdViewVisualEditor* GlDraw::BeginDraw(double x1, double y1, double x2, double y2, bool front) {
    const ornil2::MdViewVisualEditor* mounted = GrDraw::BeginDraw(x1, y1, x2, y2, front);
    ogl_.MakeCurrentDraw();
    ogl_.BeginDraw(front);
    return mounted;
}

void GlDraw::EndDraw() {
    // Closes in the reverse order of BeginDraw(), where the base starts first.
    ogl_.EndDraw();
    GrDraw::EndDraw();
}

ornil2::HFONT GlDraw::SelectFontInDrawTool(ornil2::HFONT font, double) {
    // The old font goes back to the caller, who returns it through RestoreFontInDrawTool(); it is
    // null on the first call.
    ornil2::HFONT previous = font_;
    font_ = font;
    ogl_.GlSetFont(font);
    return previous;
}

void GlDraw::ModelTextOut(double x, double y, const std::u16string& text, int length, ornil2::XFORM*) {
    // A negative or too large length means the whole text: "abc" with 2 gives "ab", with -1 or 5
    // it gives "abc".
    const std::u16string part = length >= 0 && std::size_t(length) < text.size() ? text.substr(0, std::size_t(length)) : text;
    // As the raster tool does: the point is an annotation point, drawn at its place on the device.
    double dx = 0, dy = 0;
    if (IsTextOutSpecRegime()) APtoDPSpecCoords(x, y, dx, dy);
    else APtoDPCoords(x, y, dx, dy);
    ogl_.GlTextOut(float(dx), float(dy), GetZCoord(), part.c_str());
}

void GlDraw::DrawRect(int left, int top, int right, int bottom, ornil2::COLORREF colour, enLogicOp op) {
    const enLogicOp previous = ogl_.GetROP2();
    ogl_.SetROP2(op);
    ogl_.SetColor(colour);
    // The back end takes a width and height, not the far edges: left 10 and right 30 become 10 and
    // 20.
    ogl_.DrawRect(float(left), float(top), GetZCoord(), float(right - left), float(bottom - top));
    ogl_.SetROP2(previous);
}

void GlDraw::PushClipRect(const ornil2::RECT& rect) {
    if (ornil2::GDC* dc = drawContext()) dc->PushClipRect(rect);
}

void GlDraw::PopClipRgn() {
    if (ornil2::GDC* dc = drawContext()) dc->PopClipRgn();
}

void GlDraw::DrawPixel(int x, int y, ornil2::COLORREF colour) {
    ogl_.SetColor(colour);
    // The half added to each coordinate aims at the pixel's centre, 3 becoming 3.5, so rounding
    // cannot move the point to a neighbour.
    ornil2::Gl().Begin(GL_POINTS);
    ornil2::Gl().Vertex3f(float(x) + 0.5f, float(y) + 0.5f, GetZCoord());
    ornil2::Gl().End();
}

void GlDraw::DrawBitmapDP(ornil2::HBITMAP bitmap, const ornil2::RECT& rect, enLogicOp) {
    if (!bitmap) return;
    // The quad runs from the rectangle's bottom edge up; the texture's first row is the bitmap's bottom row.
    const ornil2::RECT source{0, 0, bitmap->Width(), bitmap->Height()};
    ogl_.DrawBitmap(bitmap, rect.left, rect.bottom, rect, source, 0);
}

QImage DrawSystemStylesGL(const StyleSheetOptions& options, QString* error) {
    const QSize size = StyleSheetSize(options);
    const int margin = StyleSheetMargin(options);
    // Declared outside the block below, so the bitmap outlives the DC and the tool that draw on
    // it.
    std::unique_ptr<ornil2::BitmapObject> bitmap(ornil2::CreateColorBitmap(size.width(), size.height()));
    bitmap->image.fill(Qt::white);
    bool drawn = false;
    {
        ornil2::GDC dc(ornil2::RasterDevice::CreateCompatible(nullptr), true);
        dc.SelectObject(bitmap.get());
        GlDraw tool(PixelsPerMm(options), true, margin, margin);
        tool.SetDrawDC(&dc, false, ornil2::RGB(255, 255, 255));
        if (tool.Create(false, false)) {
            tool.MakeCurrentDraw();
            tool.SetViewport(ornil2::Viewport{0, 0, size.width(), size.height()});
            tool.Ogl().InitMatrix();
            tool.SetBkgColor(ornil2::RGB(255, 255, 255));
            tool.BeginDraw(0, 0, size.width(), size.height(), false);
            // A failure is only noted, so EndDraw() and the teardown still run.
            drawn = PutStyleSheet(tool, options, error);
            tool.EndDraw();
        }
        // The context was made on this DC, so it is destroyed before the DC is taken from the
        // tool.
        tool.Destroy();
        tool.SetDrawDC(nullptr, false, 0);
    }
    return drawn ? bitmap->image.copy() : QImage();
}

} // namespace outside::vantrel
