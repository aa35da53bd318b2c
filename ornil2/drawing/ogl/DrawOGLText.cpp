// Texts and the bitmap drawers of the OpenGL back end.
#include <algorithm>

#include "ornil2/drawing/ogl/DrawOGL.h"
#include "ornil2/drawing/ogl/GrDrawCache.h"
#include "ornil2/drawing/ogl/OglFonts.h"

namespace ornil2 {

void DrawOGL::GlSetFont(HFONT font) {
    // Gives back the reference on the old font; without a font map, or when the map has none, no
    // font is current and GlTextOut draws nothing.
    if (font_) font_->Release();
    font_ = fontMap_ ? fontMap_->GetFont(font) : nullptr;
    if (font_) font_->AddRef();
}

void DrawOGL::RemoveFont(HFONT font) {
    if (fontMap_) fontMap_->RemoveFont(font);
    // The GUI font is kept outside the map and must be dropped too, or a later font reusing the
    // handle value would be drawn with the old glyphs.
    if (font == guiFontHandle_) {
        if (guiFont_) guiFont_->Release();
        guiFont_ = nullptr;
        guiFontHandle_ = nullptr;
    }
}

void DrawOGL::GlTextOut(float x, float y, float z, const char16_t* text) {
    if (!font_ || !text) return;
    float b[4];
    font_->GetTextBox(text, b);
    // The text box is relative to the start point: {0, -2, 30, 8} at (100, 50) gives left 100, top
    // 58, right 130, bottom 48.
    const Rect_<float> box(b[0] + x, b[3] + y, b[2] + x, b[1] + y);
    if (cache_) {
        const float local[4] = {b[0] + x, b[1] + y, b[2] + x, b[3] + y};
        auto* draw = new TextCustomDraw(font_, text, textColor_, x, y, local);
        // Recorded as a texture draw, so it is replayed after the cache's lines and fills.
        cache_->AddCustomDraw(draw, QgRect(b[0] + x, b[1] + y, b[2] + x, b[3] + y), true);
        return;
    }
    Gl().PushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    Gl().Disable(GL_COLOR_LOGIC_OP);
    SetColor(textColor_);
    JustTextOut(*font_, text, x, y, z, box);
    Gl().PopAttrib();
}

void DrawOGL::JustTextOut(const OglFont& font, const char16_t* text, float x, float y, float z,
                          const Rect_<float>& box) const {
    // box: left, top (the larger y), right, bottom; the rectangle test takes (left, bottom)-(right, top).
    const float x1 = std::min(box.left, box.right), x2 = std::max(box.left, box.right);
    const float y1 = std::min(box.top, box.bottom), y2 = std::max(box.top, box.bottom);
    // Text too small to read becomes a single point in the current colour. Without a frustum both
    // tests are skipped and the text is drawn.
    if (frustum_ && frustum_->IsTiny(x1, y1, x2, y2, float(GrDraw::min_text_size))) {
        Gl().Begin(GL_POINTS);
        Gl().Vertex3f(x, y, z);
        Gl().End();
        return;
    }
    if (frustum_ && frustum_->IsRejected(x1, y1, x2, y2)) return;
    font.DrawTextAt(text, x, y, z);
}

void DrawOGL::GuiTextOut(int x, int y, const char16_t* text, COLORREF colour, HFONT font) {
    if (font != guiFontHandle_) {
        if (guiFont_) guiFont_->Release();
        guiFont_ = NewOglGuiFont(context_, font);
        if (guiFont_) guiFont_->AddRef();
        // The handle is stored even when no font could be made, so a failing font is not tried
        // again on each call.
        guiFontHandle_ = font;
    }
    if (!guiFont_ || !text) return;
    Gl().PushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    SetColor(colour);
    Gl().Disable(GL_COLOR_LOGIC_OP);
    guiFont_->DrawTextAt(text, float(x), float(y), 0);
    Gl().PopAttrib();
}

void DrawOGL::ReleaseContextData(ContextData& data) {
    // Textures and similar objects are deleted in whichever context is current, so this one has to
    // be made current before the data is flushed.
    MakeCurrentDraw();
    data.FlushContextData();
    drawers_.erase(std::remove(drawers_.begin(), drawers_.end(), &data), drawers_.end());
}

} // namespace ornil2
