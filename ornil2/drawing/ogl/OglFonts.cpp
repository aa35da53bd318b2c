/*
 * Draws text in OpenGL by turning characters into cached glyph objects that replay display lists.
 * A font makes a glyph on first use: texture fonts pack bitmaps into shared textures and draw
 * quads, tessellated fonts turn outlines into polygons. A multi-scale font picks one of several
 * such fonts by the current modelview scale, wrapping texture fonts in a scaling adapter, and the
 * cache at the end maps font descriptions to multi-scale fonts. Glyph data comes from GlyphSource,
 * on which a font must be selected before metrics or outlines are asked for. Contexts and fonts
 * are reference counted, and each holder releases what it added.
 */
#include "ornil2/drawing/ogl/OglFonts.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

#include "outside/ornil1/Hash.h"

namespace ornil2 {

namespace {

// Null counts as empty text, so the measuring and drawing loops need no check of their own.
std::size_t textLength(const char16_t* text) {
    std::size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// The smallest power of two above v: v's bits smeared down, plus one.
int smearUp(unsigned v) {
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}

// A glyph 1 pixel high and at least 3 wide counts as 2 high; else one 1 pixel wide and at least 3
// high counts as 3 wide.
void thinGlyph(GLYPHMETRICS& m) {
    if (m.gmBlackBoxY == 1 && m.gmBlackBoxX >= 3)
        m.gmBlackBoxY = 2;
    else if (m.gmBlackBoxX == 1 && m.gmBlackBoxY >= 3)
        m.gmBlackBoxX = 3;
}

// Turns the metrics into left, top, right, bottom with y growing downwards from the baseline.
// Origin (1, 9) with a box 6 wide and 9 high gives 1, -9, 7, 0. The last line works in 64 bits
// because the box height is unsigned and a plain subtraction could wrap.
void boxOf(const GLYPHMETRICS& m, float box[4]) {
    box[0] = float(m.gmptGlyphOrigin.x);
    box[1] = float(-m.gmptGlyphOrigin.y);
    box[2] = box[0] + float(m.gmBlackBoxX);
    box[3] = float(std::int64_t(m.gmBlackBoxY) - m.gmptGlyphOrigin.y);
}

// Stands in when a font can't make a glyph: it draws nothing but still moves the pen.
class OglNullGlyph final : public OglBaseGlyph {
public:
    explicit OglNullGlyph(int advance) : advance_(advance) {}
    int GetAdvance() const override { return advance_; }
    const float* GetBox() const override {
        static const float zero[4] = {0, 0, 0, 0};
        return zero;
    }
    void Draw() override {}

private:
    int advance_;
};

// Holds only metrics until first drawn, so measuring text costs no texture space. The font keeps
// the texture, which other glyphs share; the glyph owns just its display list.
class OglTexGlyph final : public OglBaseGlyph {
public:
    OglTexGlyph(char16_t character, std::int16_t advance, const float box[4], const OglTexFont& font)
        : character_(character), advance_(advance), font_(font) {
        std::copy_n(box, 4, box_);
    }
    int GetAdvance() const override { return advance_; }
    const float* GetBox() const override { return box_; }
    void Draw() override {
        // The bitmap is uploaded on the first draw. A failure is stored as -1, so it isn't tried
        // again each time the character appears.
        if (list_ == 0) {
            list_ = GLint(font_.Rasterise(character_, texture_, box_));
            if (list_ == 0) list_ = -1;
        }
        if (list_ <= 0) return;
        // Goes through the context where there is one, so that its own record of the bound texture
        // stays right.
        if (font_.Context())
            font_.Context()->BindTexture(texture_);
        else
            Gl().BindTexture(GL_TEXTURE_2D, texture_);
        Gl().CallList(GLuint(list_));
    }
    ~OglTexGlyph() override {
        if (list_ > 0) Gl().DeleteLists(GLuint(list_), 1);
    }

private:
    char16_t character_;
    std::int16_t advance_;
    float box_[4];
    GLuint texture_ = 0;
    // 0 not yet rasterised, -1 failed, above 0 the display list.
    GLint list_ = 0;
    // A plain reference: the glyph must not outlive its font, whose glyph map owns it.
    const OglTexFont& font_;
};

// Built complete, with its list compiled by the font. List 0 means nothing to draw, as for a
// space, and leaves a glyph with only an advance and a box.
class OglTessGlyph final : public OglBaseGlyph {
public:
    OglTessGlyph(float advance, const float box[4], GLuint list) : advance_(advance), list_(list) {
        std::copy_n(box, 4, box_);
    }
    ~OglTessGlyph() override {
        if (list_) Gl().DeleteLists(list_, 1);
    }
    int GetAdvance() const override { return int(advance_); }
    const float* GetBox() const override { return box_; }
    void Draw() override {
        if (list_) Gl().CallList(list_);
    }

private:
    float advance_;
    float box_[4];
    GLuint list_;
};

// The glyph tessellator: callbacks straight to OpenGL, combined points kept until the glyph ends.
struct GlyphTessellator {
    GLUtesselator* tess = nullptr;
    // A list and not a vector: GLU keeps pointers to these points, and list nodes don't move when
    // more are added.
    std::list<std::array<double, 3>> combined;
};

// One tessellator shared by all tessellated fonts; the combine callback reaches its point store
// through here.
GlyphTessellator& glyphTessellator() {
    static GlyphTessellator t;
    return t;
}

void GLAPIENTRY glyphBegin(GLenum mode) { Gl().Begin(mode); }
void GLAPIENTRY glyphEnd() { Gl().End(); }
void GLAPIENTRY glyphVertex(void* data) {
    const double* v = static_cast<const double*>(data);
    Gl().Vertex3f(float(v[0]), float(v[1]), 0);
}
// GLU calls this where contour edges cross and needs a new vertex there. The pointer handed back
// is later passed to glyphVertex, so the point must live until the polygon has ended.
void GLAPIENTRY glyphCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out) {
    auto& list = glyphTessellator().combined;
    list.push_back({coords[0], coords[1], 0});
    *out = list.back().data();
}

} // namespace

// ---- base font

OglBaseFont::OglBaseFont(OglContext* context) : context_(context) {
    if (context_) context_->AddRef();
}

OglBaseFont::~OglBaseFont() {
    // The glyphs delete display lists as they go, so they are destroyed while the context is still
    // held.
    glyphs_.clear();
    if (context_) context_->Release();
}

OglBaseGlyph* OglBaseFont::GetGlyph(char16_t character) const {
    const auto it = glyphs_.find(character);
    return it != glyphs_.end() ? it->second.get() : AddGlyph(character);
}

OglBaseGlyph* OglBaseFont::AddGlyph(char16_t character) const {
    OglBaseGlyph* glyph = MakeGlyph(character);
    if (!glyph) glyph = new OglNullGlyph(int(GetFontAscent() * 0.5f));
    glyphs_[character].reset(glyph);
    return glyph;
}

// The width is the sum of the advances, not the inked width. Empty text has height 0 as well.
void OglBaseFont::GetTextExtent(const char16_t* text, int out[2]) const {
    out[0] = out[1] = 0;
    const std::size_t n = textLength(text);
    if (n == 0) return;
    for (std::size_t i = 0; i < n; ++i) out[0] += GetGlyph(text[i])->GetAdvance();
    out[1] = int(GetFontHeight());
}

// Unites the glyph boxes, each shifted by the advances before it. Boxes 1, -9, 7, 0 (advance 8)
// and 0, -9, 6, 2 give 1, -9, 14, 2.
void OglBaseFont::GetTextBox(const char16_t* text, float out[4]) const {
    std::fill_n(out, 4, 0.0f);
    float advance = 0;
    for (std::size_t i = 0, n = textLength(text); i < n; ++i) {
        const OglBaseGlyph* glyph = GetGlyph(text[i]);
        const float* b = glyph->GetBox();
        const float moved[4] = {b[0] + advance, b[1], b[2] + advance, b[3]};
        // Four zeros mean that no box has been taken yet. Uniting with them would pull the origin
        // into the result.
        if (out[0] == 0 && out[1] == 0 && out[2] == 0 && out[3] == 0) {
            std::copy_n(moved, 4, out);
        } else {
            out[0] = std::min(out[0], moved[0]);
            out[1] = std::min(out[1], moved[1]);
            out[2] = std::max(out[2], moved[2]);
            out[3] = std::max(out[3], moved[3]);
        }
        advance += float(glyph->GetAdvance());
    }
}

void OglBaseFont::drawGlyphs(const char16_t* text) const {
    for (std::size_t i = 0, n = textLength(text); i < n; ++i) {
        OglBaseGlyph* glyph = GetGlyph(text[i]);
        glyph->Draw();
        // The move goes into the current matrix and stays there after the call, for all glyphs but
        // the last: advances 8 and 7 leave it moved by 8. DrawTextAt undoes this with its matrix
        // push and pop.
        if (i + 1 < n) Gl().Translatef(float(glyph->GetAdvance()), 0, 0);
    }
}

void OglBaseFont::DrawTextHere(const char16_t* text) const { drawGlyphs(text); }

void OglBaseFont::DrawTextAt(const char16_t* text, float x, float y, float z) const {
    Gl().PushMatrix();
    Gl().Translatef(x, y, z);
    DrawTextHere(text);
    Gl().PopMatrix();
}

// ---- texture fonts

OglTexFont::OglTexFont(OglContext* context, const LOGFONTW& font, bool gray, bool linear)
    : OglBaseFont(context), font_(font), format_(gray ? GGO_GRAY8_BITMAP : GGO_BITMAP),
      filter_(linear ? GL_LINEAR : GL_NEAREST) {
    // A second reference beside the base class's; both destructors give back their own.
    if (context_) context_->AddRef();
    if (GlyphSource::Select(font_)) {
        const TEXTMETRICW m = GlyphSource::Metrics();
        // The extra 2 leave empty texels between neighbouring glyphs, which linear filtering would
        // otherwise blend at the edges.
        cellWidth_ = m.tmMaxCharWidth + 2;
        cellHeight_ = m.tmHeight + 2;
        ascent_ = std::int16_t(m.tmAscent);
    }
    GLint max = 0;
    if (context_)
        max = context_->MaxTextureSize();
    else
        Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    // Used when the texture limit can't be read.
    if (max <= 0) max = 64;
    // Sizes a texture for about 64 cells, starting from eight in a row. Cells of 20 by 18 give
    // smearUp(161) = 256 wide, 254 / 20 = 12 columns, 64 / 12 + 1 = 6 rows and smearUp(109) = 128
    // high. The limit of the driver caps both sides.
    texWidth_ = std::min(smearUp(unsigned(8 * cellWidth_ + 1)), max);
    const int columns = std::max(1, (texWidth_ - 2) / std::max(1, cellWidth_));
    const int rows = 64 / columns + 1;
    texHeight_ = std::min(smearUp(unsigned(rows * cellHeight_ + 1)), max);
}

OglTexFont::~OglTexFont() {
    for (GLuint t : textures_) {
        if (context_)
            context_->DeleteTexture(t);
        else
            Gl().DeleteTextures(1, &t);
    }
    // Done here and not left to the base destructor, because the glyphs refer to this object.
    glyphs_.clear();
    if (context_) context_->Release();
}

// Asks for metrics only; the pixels wait for Rasterise. The box is widened by thinGlyph here just
// as the bitmap is there, so quad and texels keep the same size.
OglBaseGlyph* OglTexFont::MakeGlyph(char16_t character) const {
    if (!GlyphSource::Select(font_)) return nullptr;
    GLYPHMETRICS m;
    if (GlyphSource::GlyphOutline(character, format_, m, nullptr) < 0) return nullptr;
    thinGlyph(m);
    float box[4];
    boxOf(m, box);
    return new OglTexGlyph(character, m.gmCellIncX, box, *this);
}

// Adds a page to textures_. The last one is the page being filled, and earlier ones stay because
// their glyphs still draw from them.
GLuint OglTexFont::newTexture() const {
    GLuint name = 0;
    Gl().GenTextures(1, &name);
    if (!name) return 0;
    if (context_)
        context_->BindTexture(name);
    else
        Gl().BindTexture(GL_TEXTURE_2D, name);
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter_);
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter_);
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    static const GLfloat border[4] = {0, 0, 0, 0};
    Gl().TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // Starts fully transparent, so the gaps between glyphs never show. Rows are rounded up to 4
    // bytes to suit the unpack alignment.
    const std::vector<std::uint8_t> zero(std::size_t((texWidth_ + 3) & ~3) * std::size_t(texHeight_), 0);
    Gl().TexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, texWidth_, texHeight_, 0, GL_ALPHA, GL_UNSIGNED_BYTE, zero.data());
    textures_.push_back(name);
    return name;
}

// Places one glyph on the current page and returns a display list that draws its quad, or 0 on
// failure. The list doesn't bind the texture; the caller gets its name through texture and binds
// it before calling the list.
GLuint OglTexFont::Rasterise(char16_t character, GLuint& texture, const float box[4]) const {
    if (cellHeight_ > 1000) return 0;
    if (!GlyphSource::Select(font_)) return 0;
    GLYPHMETRICS m;
    std::vector<std::uint8_t> bits;
    if (GlyphSource::GlyphOutline(character, format_, m, &bits) <= 0) return 0;
    if (textures_.empty()) {
        if (!newTexture()) return 0;
        x_ = y_ = 2;
    }
    // The position is that of the next free cell. With a width of 256 and cells of 20, x may go up
    // to 236: the twelfth cell at 222 fits, the next at 242 starts a new row, and a row that
    // doesn't fit starts a new texture.
    if (texWidth_ - cellWidth_ < x_) {
        y_ += cellHeight_;
        x_ = 2;
        if (texHeight_ - cellHeight_ < y_) {
            if (!newTexture()) return 0;
            y_ = 2;
        }
    }
    const GLuint list = Gl().GenLists(1);
    if (!list) return 0;
    const GLYPHMETRICS original = m;
    thinGlyph(m);
    // The widened rows of a thin glyph are blank: the bitmap grows to the size uploaded.
    const unsigned stride = format_ == GGO_BITMAP ? ((m.gmBlackBoxX + 31) / 32) * 4 : ((m.gmBlackBoxX + 3) / 4) * 4;
    const unsigned oldStride =
        format_ == GGO_BITMAP ? ((original.gmBlackBoxX + 31) / 32) * 4 : ((original.gmBlackBoxX + 3) / 4) * 4;
    // A glyph 5 by 1 becomes 5 by 2, so the upload reads a second row that the source bitmap
    // doesn't have; it is added here as zeros.
    if (stride != oldStride || m.gmBlackBoxY != original.gmBlackBoxY) {
        std::vector<std::uint8_t> grown(std::size_t(stride) * m.gmBlackBoxY, 0);
        for (unsigned row = 0; row < original.gmBlackBoxY; ++row)
            std::copy_n(bits.data() + std::size_t(row) * oldStride, std::min(stride, oldStride),
                        grown.data() + std::size_t(row) * stride);
        bits.swap(grown);
    }
    texture = textures_.back();
    if (context_)
        context_->BindTexture(texture);
    else
        Gl().BindTexture(GL_TEXTURE_2D, texture);
    Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(m.gmBlackBoxX));
    if (format_ == GGO_GRAY8_BITMAP) {
        // GGO_GRAY8_BITMAP has levels 0 to 64, so the scale of 4 spreads them over the full alpha
        // range: 32 becomes 128 and 64 is clamped to opaque. It is set back to 1 at once, as it
        // would affect later uploads.
        Gl().PixelTransferf(GL_ALPHA_SCALE, 4.0f);
        Gl().TexSubImage2D(GL_TEXTURE_2D, 0, x_, y_, GLsizei(m.gmBlackBoxX), GLsizei(m.gmBlackBoxY), GL_ALPHA,
                           GL_UNSIGNED_BYTE, bits.data());
        Gl().PixelTransferf(GL_ALPHA_SCALE, 1.0f);
    } else {
        // Set bits become opaque texels: the rows expanded to a byte a pixel (Mesa's GL_BITMAP texture
        // uploads do not come out whole).
        const unsigned bytes = ((m.gmBlackBoxX + 3) / 4) * 4;
        std::vector<std::uint8_t> alpha(std::size_t(bytes) * m.gmBlackBoxY, 0);
        for (unsigned row = 0; row < m.gmBlackBoxY; ++row)
            for (unsigned col = 0; col < m.gmBlackBoxX; ++col)
                if ((bits[std::size_t(row) * stride + col / 8] >> (7 - col % 8)) & 1)
                    alpha[std::size_t(row) * bytes + col] = 0xFF;
        Gl().TexSubImage2D(GL_TEXTURE_2D, 0, x_, y_, GLsizei(m.gmBlackBoxX), GLsizei(m.gmBlackBoxY), GL_ALPHA,
                           GL_UNSIGNED_BYTE, alpha.data());
    }
    // Back to 0, where the row length follows the upload's width; other uploads depend on that.
    Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Texture coordinates are fractions of the page: a glyph 10 wide at x 2 on a page of 256 spans
    // 2/256 to 12/256.
    const float s0 = float(x_) / float(texWidth_), t0 = float(y_) / float(texHeight_);
    const float s1 = float(x_ + int(m.gmBlackBoxX)) / float(texWidth_);
    const float t1 = float(y_ + int(m.gmBlackBoxY)) / float(texHeight_);
    Gl().NewList(list, GL_COMPILE);
    Gl().Begin(GL_QUADS);
    Gl().TexCoord2f(s0, t0);
    Gl().Vertex3f(box[0], box[1], 0);
    Gl().TexCoord2f(s1, t0);
    Gl().Vertex3f(box[2], box[1], 0);
    Gl().TexCoord2f(s1, t1);
    Gl().Vertex3f(box[2], box[3], 0);
    Gl().TexCoord2f(s0, t1);
    Gl().Vertex3f(box[0], box[3], 0);
    Gl().End();
    Gl().EndList();
    x_ += cellWidth_;
    return list;
}

// Saves the state, draws and restores. With a context, textDepth lets nested text draws share one
// saved texture state, and only the outermost call pushes and pops it.
void OglTexFont::DrawTextHere(const char16_t* text) const {
    if (context_ && context_->textDepth == 0) Gl().PushAttrib(GL_TEXTURE_BIT);
    if (context_) ++context_->textDepth;
    Gl().PushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    // Gray or smoothly filtered glyphs have partial alpha and need blending. Plain ones are either
    // on or off, so the alpha test simply drops the empty texels.
    if (IsGray() || filter_ == GL_LINEAR) {
        Gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Gl().Enable(GL_BLEND);
        Gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        Gl().AlphaFunc(GL_GREATER, 0.01f);
        Gl().Enable(GL_ALPHA_TEST);
        Gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    Gl().Enable(GL_TEXTURE_2D);
    drawGlyphs(text);
    Gl().PopAttrib();
    if (context_ && --context_->textDepth == 0) {
        Gl().PopAttrib();
        // PopAttrib has put back the older texture binding without the context knowing, so its
        // remembered binding is no longer valid.
        context_->ForgetBoundTexture();
    }
}

// ---- tessellated fonts

OglTessFont::OglTessFont(OglContext* context, const LOGFONTW& font) : OglBaseFont(context), font_(font) {
    if (GlyphSource::Select(font_)) {
        const TEXTMETRICW m = GlyphSource::Metrics();
        height_ = m.tmHeight;
        ascent_ = m.tmAscent;
    }
}

OglBaseGlyph* OglTessFont::MakeGlyph(char16_t character) const {
    if (!GlyphSource::Select(font_)) return nullptr;
    GLYPHMETRICS m;
    std::vector<std::uint8_t> outline;
    const long size = GlyphSource::GlyphOutline(character, GGO_BEZIER | GGO_UNHINTED, m, &outline);
    float box[4] = {0, 0, 0, 0};
    if (size < 0) return new OglTessGlyph(0, box, 0);
    boxOf(m, box);
    // A character without an outline, such as a space, keeps its advance.
    if (size == 0) return new OglTessGlyph(float(m.gmCellIncX), box, 0);
    GlyphTessellator& t = glyphTessellator();
    if (!t.tess) {
        t.tess = Gl().NewTess();
        if (!t.tess) return new OglTessGlyph(float(m.gmCellIncX), box, 0);
    }
    const GLuint list = Gl().GenLists(1);
    if (!list) return new OglTessGlyph(float(m.gmCellIncX), box, 0);
    Gl().TessCallback(t.tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&glyphBegin));
    Gl().TessCallback(t.tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&glyphEnd));
    Gl().TessCallback(t.tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&glyphVertex));
    Gl().TessCallback(t.tess, GLU_TESS_COMBINE, reinterpret_cast<_GLUfuncptr>(&glyphCombine));
    // Every point of the records (control points too) is a vertex, at (x, -y).
    std::list<std::array<double, 3>> points;
    auto vertex = [&](const POINTFX& p) {
        points.push_back({double(FixedToFloat(p.x)), -double(FixedToFloat(p.y)), 0.0});
        Gl().TessVertex(t.tess, points.back().data(), points.back().data());
    };
    Gl().NewList(list, GL_COMPILE);
    Gl().TessBeginPolygon(t.tess, nullptr);
    std::size_t at = 0;
    // The buffer is a run of contours, each a header whose cb counts itself and its curves.
    // Records are copied out with memcpy since their place need not be aligned.
    while (at + sizeof(TTPOLYGONHEADER) <= outline.size()) {
        TTPOLYGONHEADER header;
        std::memcpy(&header, outline.data() + at, sizeof header);
        // A cb smaller than the header would keep the loop from moving on, and one past the buffer
        // would read outside it; either ends the parsing with the contours found so far.
        if (header.cb < sizeof header || at + header.cb > outline.size()) break;
        const std::size_t end = at + header.cb;
        Gl().TessBeginContour(t.tess);
        vertex(header.pfxStart);
        std::size_t c = at + sizeof header;
        while (c + sizeof(TTPOLYCURVE) <= end) {
            TTPOLYCURVE curve;
            std::memcpy(&curve, outline.data() + c, sizeof curve);
            c += sizeof curve;
            if (c + std::size_t(curve.cpfx) * sizeof(POINTFX) > end) break;
            for (std::uint16_t k = 0; k < curve.cpfx; ++k) {
                POINTFX p;
                std::memcpy(&p, outline.data() + c + k * sizeof(POINTFX), sizeof p);
                // Points of another curve type are skipped, but the position still moves past
                // them.
                if (curve.wType == TT_PRIM_LINE || curve.wType == TT_PRIM_QSPLINE || curve.wType == TT_PRIM_CSPLINE)
                    vertex(p);
            }
            c += std::size_t(curve.cpfx) * sizeof(POINTFX);
        }
        Gl().TessEndContour(t.tess);
        at = end;
    }
    // GLU may call the callbacks as late as this, so the list is closed and the combined points
    // are freed only afterwards.
    Gl().TessEndPolygon(t.tess);
    Gl().EndList();
    t.combined.clear();
    return new OglTessGlyph(float(m.gmCellIncX), box, list);
}

// ---- scaled and multi-scale fonts

OglScaleFont::OglScaleFont(OglTexFont* font, float verticalScale, float horizontalScale)
    : font_(font), vertical_(verticalScale), horizontal_(horizontalScale) {
    // Keeps the wrapped font alive; the destructor releases it.
    font_->AddRef();
}

OglScaleFont::~OglScaleFont() { font_->Release(); }

// Scales the wrapped font's whole-number size and cuts off the fraction: 101 at 0.5 gives 50.
void OglScaleFont::GetTextExtent(const char16_t* text, int out[2]) const {
    font_->GetTextExtent(text, out);
    out[0] = int(double(out[0]) * horizontal_);
    out[1] = int(double(out[1]) * vertical_);
}

void OglScaleFont::GetTextBox(const char16_t* text, float out[4]) const {
    font_->GetTextBox(text, out);
    out[0] *= horizontal_;
    out[2] *= horizontal_;
    out[1] *= vertical_;
    out[3] *= vertical_;
}

void OglScaleFont::DrawTextAt(const char16_t* text, float x, float y, float z) const {
    Gl().PushMatrix();
    Gl().Translatef(x, y, z);
    DrawTextHere(text);
    Gl().PopMatrix();
}

// The pop undoes both the scale and the glyph advances, so the matrix is the same after the call
// as before.
void OglScaleFont::DrawTextHere(const char16_t* text) const {
    Gl().PushMatrix();
    Gl().Scalef(horizontal_, vertical_, 1);
    font_->DrawTextHere(text);
    Gl().PopMatrix();
}

// Doubles or halves the height into 16..32 and prepares scales for sub-fonts of about e/2, e, 2e
// and 3e, then -1 for outlines. A height of 12 gives e = 24 and scales 1, 0.5, 0.25 and 1/6. A
// height of 0 gives scales of 0, which chosen() also serves with outlines, so SubFont never
// divides by them.
OglMultiFont::OglMultiFont(OglContext* context, const LOGFONTW& font) : font_(font), context_(context) {
    if (context_) context_->AddRef();
    const float c = float(std::abs(font.lfHeight));
    float e = c;
    for (int i = 0; i < 11 && e < 16; ++i) e *= 2;
    if (e < 16) e = 16;
    for (int i = 0; i < 11 && e > 32; ++i) e /= 2;
    if (e > 32) e = 32;
    for (float scale : {c / (e / 2), c / e, c / (2 * e), c / (3 * e), -1.0f}) entries_.push_back(Entry{nullptr, scale});
}

OglMultiFont::~OglMultiFont() {
    for (Entry& e : entries_)
        if (e.font) e.font->Release();
    if (context_) context_->Release();
}

// Describes the font to rasterise so that drawing it at scale gives the wanted size. Height -20
// and width 7 at scale 2 give -10 and 3.5 rounded to 4; horizontal is then 7 / 4 = 1.75, which
// makes up for the rounding. A width of 0 uses the scale itself.
LOGFONTW OglMultiFont::SubFont(const LOGFONTW& font, float scale, float* horizontal) {
    const double a = std::fabs(double(scale));
    LOGFONTW sub = font;
    sub.lfHeight = std::int32_t(std::trunc(double(font.lfHeight) / a));
    const double width = double(font.lfWidth) / a;
    sub.lfWidth = std::int32_t(width < 0 ? std::ceil(width - 0.5) : std::floor(width + 0.5));
    if (horizontal)
        *horizontal = sub.lfWidth != 0 ? float(font.lfWidth) / float(sub.lfWidth) : float(std::fabs(scale));
    return sub;
}

// Takes the first, and so smallest, sub-font that the current modelview scale would not enlarge by
// more than 1%. With scales 1, 0.5, 0.25 and 1/6, a view scale of 3 gives 3, 1.5, 0.75 and picks
// the third; at 8 none fits and the outline entry remains. Sub-fonts are made on first need.
OglFont* OglMultiFont::chosen() const {
    float s = 1;
    if (context_) {
        const OglMatrix& m = context_->ModelView();
        // Length of the matrix's first row, taken as the horizontal scale of the view; without a
        // context it counts as 1.
        s = std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
    }
    Entry* entry = &entries_.back();
    for (Entry& e : entries_)
        if (std::fabs(s * e.scale) < 1.01f) {
            entry = &e;
            break;
        }
    if (!entry->font) {
        if (entry->scale <= 0) {
            entry->font = new OglTessFont(context_, font_);
        } else {
            float horizontal = 1;
            const LOGFONTW sub = SubFont(font_, entry->scale, &horizontal);
            auto* tex = new OglTexFont(context_, sub, false, std::abs(sub.lfHeight) > 4);
            entry->font = new OglScaleFont(tex, entry->scale, horizontal);
        }
        // The entry's own reference, dropped in the destructor. The caller gets a borrowed
        // pointer.
        entry->font->AddRef();
    }
    return entry->font;
}

// ---- the cache

std::uint32_t OglFontKey(const LOGFONTW& font) {
    LOGFONTW key = font;
    const double tens = double(font.lfEscapement) / 10.0;
    // Rounds tenths of a degree to whole degrees: 123 becomes 120, 125 becomes 130 and -125
    // becomes -130.
    key.lfEscapement = std::int32_t(tens < 0 ? std::trunc(tens - 0.5) : std::trunc(tens + 0.5)) * 10;
    key.lfOrientation = key.lfEscapement;
    key.lfOutPrecision = 0;
    key.lfClipPrecision = 0;
    key.lfQuality = 1;
    key.lfPitchAndFamily = 0;
    std::size_t length = 0;
    while (length < 32 && key.lfFaceName[length]) {
        key.lfFaceName[length] = char16_t(QChar(key.lfFaceName[length]).toUpper().unicode());
        ++length;
    }
    static_assert(offsetof(LOGFONTW, lfFaceName) == 28, "the fixed fields of the record are 28 bytes");
    // Takes in only the used part of the name, so characters after its end can't change the key: a
    // name of 5 letters hashes 28 + 10 = 38 bytes.
    return outside::ornil1::Hash32(&key, 28 + 2 * length);
}

namespace {
class OglFontMap final : public OglFontCache {
public:
    explicit OglFontMap(OglContext* context) : context_(context) {
        if (context_) context_->AddRef();
    }
    ~OglFontMap() override {
        Clear();
        if (context_) context_->Release();
    }
    // The map keeps one reference and hands out the bare pointer, so a caller who stores the font
    // must add its own. A null handle stands for a default description.
    OglFont* GetFont(HFONT handle) override {
        const LOGFONTW font = handle ? handle->logFont : LOGFONTW{};
        const std::uint32_t key = OglFontKey(font);
        if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        auto* multi = new OglMultiFont(context_, font);
        multi->AddRef();
        fonts_[key] = multi;
        return multi;
    }
    // Drops the map's reference only; the font lives on while someone else holds one.
    void RemoveFont(HFONT handle) override {
        const auto it = fonts_.find(OglFontKey(handle ? handle->logFont : LOGFONTW{}));
        if (it == fonts_.end()) return;
        it->second->Release();
        fonts_.erase(it);
    }
    void Clear() override {
        for (auto& [key, font] : fonts_) font->Release();
        fonts_.clear();
    }
    void ReleaseUnused() override {
        for (auto it = fonts_.begin(); it != fonts_.end();) {
            // A count of 1 is the map's own reference, so nobody else uses the font.
            if (it->second->RefCount() <= 1) {
                it->second->Release();
                it = fonts_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    OglContext* context_;
    std::map<std::uint32_t, OglFont*> fonts_;
};
} // namespace

OglFontCache* NewOglFontCache(OglContext* context) { return new OglFontMap(context); }

// Chooses bitmaps without smoothing when the quality asks for it or the height is 9 to 18: 12 is
// drawn plain, 24 in gray. Filtering is nearest in both cases. A null handle gives null.
OglTexFont* NewOglGuiFont(OglContext* context, HFONT font) {
    if (!font) return nullptr;
    const LOGFONTW& lf = font->logFont;
    const int height = std::abs(lf.lfHeight);
    const bool mono = lf.lfQuality == NONANTIALIASED_QUALITY || (height >= 9 && height <= 18);
    return new OglTexFont(context, lf, !mono, false);
}

} // namespace ornil2
