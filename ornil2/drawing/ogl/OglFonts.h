#pragma once
// Fonts of the OpenGL drawing tool: a Windows font record turned into glyphs made on demand, either
// small alpha textures rasterised from the glyph bitmaps (OglTexFont) or display lists of the glyph
// outlines tessellated by GLU (OglTessFont). Model texts use an OglMultiFont: texture fonts at four
// pixel sizes and one tessellated font, of which the one fitting the current model-view scale draws.
// The font cache of a context (OglFontMap) keeps one multi font per distinct font record.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "ornil2/drawing/ogl/OglContext.h"
#include "ornil2/drawing/ogl/OglGlyphSource.h"

namespace ornil2 {

class OglFont : public RefObj {
public:
    virtual float GetFontHeight() const = 0;
    virtual float GetFontAscent() const = 0;
    // out[0] the sum of the advances, out[1] the height; (0, 0) for an empty text.
    virtual void GetTextExtent(const char16_t* text, int out[2]) const = 0;
    // left, top, right, bottom; y grows downwards, in pixels of the font.
    virtual void GetTextBox(const char16_t* text, float out[4]) const = 0;
    virtual void DrawTextAt(const char16_t* text, float x, float y, float z) const = 0;
    virtual void DrawTextHere(const char16_t* text) const = 0;
};

class OglBaseGlyph {
public:
    virtual ~OglBaseGlyph() = default;
    virtual int GetAdvance() const = 0;
    virtual const float* GetBox() const = 0;
    virtual void Draw() = 0;
};

class OglBaseFont : public OglFont {
public:
    ~OglBaseFont() override;
    float GetFontHeight() const override = 0;
    void GetTextExtent(const char16_t* text, int out[2]) const override;
    void GetTextBox(const char16_t* text, float out[4]) const override;
    void DrawTextAt(const char16_t* text, float x, float y, float z) const override;
    void DrawTextHere(const char16_t* text) const override;
    OglBaseGlyph* GetGlyph(char16_t character) const;
    OglContext* Context() const { return context_; }

protected:
    explicit OglBaseFont(OglContext* context);
    virtual OglBaseGlyph* MakeGlyph(char16_t character) const = 0;
    OglBaseGlyph* AddGlyph(char16_t character) const;
    void drawGlyphs(const char16_t* text) const;

    OglContext* context_;
    mutable std::map<char16_t, std::unique_ptr<OglBaseGlyph>> glyphs_;
};

class OglTexFont : public OglBaseFont {
public:
    OglTexFont(OglContext* context, const LOGFONTW& font, bool gray, bool linear);
    ~OglTexFont() override;
    float GetFontHeight() const override { return float(cellHeight_ - 2); }
    float GetFontAscent() const override { return float(ascent_); }
    void DrawTextHere(const char16_t* text) const override;
    bool IsGray() const { return format_ == GGO_GRAY8_BITMAP; }
    GLint Filter() const { return filter_; }
    int TextureWidth() const { return texWidth_; }
    int TextureHeight() const { return texHeight_; }
    const LOGFONTW& LogFont() const { return font_; }
    // Places a glyph's bitmap in a texture and makes its display list (0: cannot).
    GLuint Rasterise(char16_t character, GLuint& texture, const float box[4]) const;

protected:
    OglBaseGlyph* MakeGlyph(char16_t character) const override;

private:
    GLuint newTexture() const;

    LOGFONTW font_;
    mutable std::vector<GLuint> textures_;
    mutable int x_ = 2, y_ = 2;
    int cellWidth_ = 2, cellHeight_ = 2;
    std::int16_t ascent_ = 0;
    int texWidth_ = 0, texHeight_ = 0;
    unsigned format_;
    GLint filter_;
};

class OglTessFont : public OglBaseFont {
public:
    OglTessFont(OglContext* context, const LOGFONTW& font);
    float GetFontHeight() const override { return float(height_); }
    float GetFontAscent() const override { return float(ascent_); }

protected:
    OglBaseGlyph* MakeGlyph(char16_t character) const override;

private:
    LOGFONTW font_;
    int height_ = 0, ascent_ = 0;
};

class OglScaleFont : public OglFont {
public:
    OglScaleFont(OglTexFont* font, float verticalScale, float horizontalScale);
    ~OglScaleFont() override;
    float GetFontHeight() const override { return font_->GetFontHeight() * vertical_; }
    float GetFontAscent() const override { return font_->GetFontAscent() * vertical_; }
    void GetTextExtent(const char16_t* text, int out[2]) const override;
    void GetTextBox(const char16_t* text, float out[4]) const override;
    void DrawTextAt(const char16_t* text, float x, float y, float z) const override;
    void DrawTextHere(const char16_t* text) const override;
    OglTexFont* Inner() const { return font_; }

private:
    OglTexFont* font_;
    float vertical_, horizontal_;
};

class OglMultiFont : public OglFont {
public:
    struct Entry {
        OglFont* font = nullptr;
        float scale = 0;
    };
    OglMultiFont(OglContext* context, const LOGFONTW& font);
    ~OglMultiFont() override;
    float GetFontHeight() const override { return chosen()->GetFontHeight(); }
    float GetFontAscent() const override { return chosen()->GetFontAscent(); }
    void GetTextExtent(const char16_t* text, int out[2]) const override { chosen()->GetTextExtent(text, out); }
    void GetTextBox(const char16_t* text, float out[4]) const override { chosen()->GetTextBox(text, out); }
    void DrawTextAt(const char16_t* text, float x, float y, float z) const override {
        chosen()->DrawTextAt(text, x, y, z);
    }
    void DrawTextHere(const char16_t* text) const override { chosen()->DrawTextHere(text); }
    const std::vector<Entry>& Entries() const { return entries_; }
    const LOGFONTW& Logical() const { return font_; }
    // The entry for the current model-view scale, made when still missing.
    OglFont* chosen() const;
    // The font record of the texture font of an entry scale; horizontal receives its width scale.
    static LOGFONTW SubFont(const LOGFONTW& font, float scale, float* horizontal);

private:
    LOGFONTW font_;
    OglContext* context_;
    mutable std::vector<Entry> entries_;
};

class OglFontCache {
public:
    virtual ~OglFontCache() = default;
    // The font of the map for the handle (no reference added); the caller retains what it keeps.
    virtual OglFont* GetFont(HFONT font) = 0;
    virtual void RemoveFont(HFONT font) = 0;
    virtual void Clear() = 0;
    virtual void ReleaseUnused() = 0;
};

// The cache's key of a font record: escapement rounded to tens (orientation alike), precisions,
// quality and pitch ignored, the face name in capitals.
std::uint32_t OglFontKey(const LOGFONTW& font);

// The font cache of a context (null when it cannot be made).
OglFontCache* NewOglFontCache(OglContext* context);
// The interface font for a handle (null for a null handle): grey unless it asks for non-antialiased
// quality or is 9 to 18 pixels high.
OglTexFont* NewOglGuiFont(OglContext* context, HFONT font);

} // namespace ornil2
