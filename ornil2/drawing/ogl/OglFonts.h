#pragma once
// Fonts of the OpenGL drawing tool: a Windows font record turned into glyphs drawn as textures or
// tessellated outlines; the font cache of one context keeps one multi-scale font per distinct record.
#include <cstdint>

#include "ornil2/drawing/ogl/OglContext.h"

namespace ornil2 {

class OglFont : public RefObj {
public:
    virtual float GetFontHeight() const = 0;
    virtual float GetFontAscent() const = 0;
    virtual void GetTextExtent(const char16_t* text, int out[2]) const = 0;
    // left, top, right, bottom; y grows downwards, in pixels of the font.
    virtual void GetTextBox(const char16_t* text, float out[4]) const = 0;
    virtual void DrawTextAt(const char16_t* text, float x, float y, float z) const = 0;
    virtual void DrawTextHere(const char16_t* text) const = 0;
};

class OglTexFont;

class OglFontCache {
public:
    virtual ~OglFontCache() = default;
    virtual OglFont* GetFont(HFONT font) = 0;
    virtual void RemoveFont(HFONT font) = 0;
    virtual void Clear() = 0;
    virtual void ReleaseUnused() = 0;
};

// The font cache of a context (null when it cannot be made).
OglFontCache* NewOglFontCache(OglContext* context);
// The interface font for a handle (null for a null handle).
OglTexFont* NewOglGuiFont(OglContext* context, HFONT font);

} // namespace ornil2
