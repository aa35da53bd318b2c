/*
 * Matches a Windows font record to a font file through fontconfig, opens and sizes it with
 * FreeType, and delivers its characters as metrics, packed bitmaps or polygon records.
 * GlyphSource::Select has to succeed first, because Metrics and GlyphOutline work on the face it
 * left selected in the one shared Library. That Library also keeps the opened faces and the
 * matches found, so choosing a font again costs only map lookups and a resize. Outlines pass from
 * FreeType's decomposition callbacks into an OutlineWriter, which builds the byte records.
 */
#include "ornil2/drawing/ogl/OglGlyphSource.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QString>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace ornil2 {

namespace {

// One font file can hold several faces, so the index belongs to the identity; the ordering lets
// the pair serve as a map key.
struct FaceKey {
    std::string file;
    int index = 0;
    friend bool operator<(const FaceKey& a, const FaceKey& b) {
        return a.file != b.file ? a.file < b.file : a.index < b.index;
    }
};

struct Library {
    FT_Library ft = nullptr;
    std::map<FaceKey, FT_Face> faces;
    std::map<std::string, FaceKey> matches;
    FT_Face selected = nullptr;
    int pixels = 0;
    LOGFONTW font;
    Library() {
        // A failed start leaves ft null, which Select tests before any other FreeType call.
        if (FT_Init_FreeType(&ft)) ft = nullptr;
        FcInit();
    }
    ~Library() {
        // Faces go before the library: FT_Done_FreeType destroys its remaining faces itself, and
        // releasing them afterwards would touch freed memory.
        for (auto& [key, face] : faces) FT_Done_Face(face);
        if (ft) FT_Done_FreeType(ft);
    }
};

Library& library() {
    static Library l;
    return l;
}

// The face fontconfig substitutes for the record's face name, weight and slant.
bool match(const LOGFONTW& font, FaceKey& key) {
    const QString face = QString::fromUtf16(font.lfFaceName);
    const std::string name = face.isEmpty() ? std::string("sans-serif") : face.toStdString();
    // Weights collapse to two levels, so 500 looks for a regular face, while 700 and 900 share one
    // bold match.
    const int weight = font.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const int slant = font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    // The height is left out of the key, since one scalable face serves all sizes.
    const std::string cacheKey = name + "/" + std::to_string(weight) + "/" + std::to_string(slant);
    Library& l = library();
    if (const auto it = l.matches.find(cacheKey); it != l.matches.end()) {
        key = it->second;
        return true;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig expects both substitution steps before FcFontMatch; they apply the configured
    // aliases and fill in the properties left unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    bool ok = false;
    if (found) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            // The file string belongs to the found pattern, so it is copied into the key before
            // that pattern is destroyed.
            key = FaceKey{reinterpret_cast<const char*>(file), index};
            ok = true;
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    // Only successes are remembered; a failed match is looked up again next time.
    if (ok) l.matches[cacheKey] = key;
    return ok;
}

// FreeType positions are in 1/64 pixel. Halves round away from zero: 96 (1.5 pixels) gives 2, and
// -96 gives -2.
long toPixels(FT_Pos v) { return long(std::lround(double(v) / 64.0)); }

// Rows of the bitmap padded to four bytes, top row first: 1 bit a pixel, or a byte of 0..64.
std::vector<std::uint8_t> packBitmap(const FT_Bitmap& bitmap, bool mono) {
    const unsigned width = bitmap.width, rows = bitmap.rows;
    // A mono row 33 pixels wide takes (33 + 31) / 32 = 2 words, so 8 bytes; a grey row 5 pixels
    // wide also takes 8.
    const unsigned stride = mono ? ((width + 31) / 32) * 4 : ((width + 3) / 4) * 4;
    std::vector<std::uint8_t> out(std::size_t(stride) * rows, 0);
    for (unsigned y = 0; y < rows; ++y) {
        const unsigned char* src = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        std::uint8_t* dst = out.data() + std::size_t(y) * stride;
        for (unsigned x = 0; x < width; ++x) {
            if (mono) {
                // The source may be in either pixel mode whatever was asked for: bits are read
                // from the highest down, and bytes count as set from 128.
                const bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (src[x / 8] >> (7 - x % 8)) & 1
                                                                         : src[x] >= 128;
                if (on) dst[x / 8] |= std::uint8_t(0x80u >> (x % 8));
            } else {
                const unsigned v = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x / 8] >> (7 - x % 8)) & 1) * 255
                                                                            : src[x];
                // Scales 0..255 to the 65 levels of the Windows grey format, rounding to nearest:
                // 128 becomes 8319 / 255 = 32, and 255 becomes 64.
                dst[x] = std::uint8_t((v * 64 + 127) / 255);
            }
        }
    }
    return out;
}

// The outline as polygon records: lines as TT_PRIM_LINE, curves as cubic TT_PRIM_CSPLINE.
class OutlineWriter {
public:
    std::vector<std::uint8_t> data;
    // FreeType reports no end of a contour, so a new start closes the one before. The header goes
    // in with cb still 0, and finish() fills it in.
    void start(double x, double y) {
        finish();
        header_ = data.size();
        TTPOLYGONHEADER h;
        h.pfxStart = point(x, y);
        append(&h, sizeof h);
        curve_ = 0;
        last_ = {x, y};
    }
    void line(double x, double y) {
        open(TT_PRIM_LINE);
        add(x, y);
    }
    void cubic(double x1, double y1, double x2, double y2, double x3, double y3) {
        open(TT_PRIM_CSPLINE);
        add(x1, y1);
        add(x2, y2);
        add(x3, y3);
    }
    // Raises a quadratic curve to the same curve as a cubic, each control point lying two thirds
    // of the way from an end to the conic one. From (0, 0) over (3, 3) to (6, 0) the control
    // points are (2, 2) and (4, 2).
    void conic(double cx, double cy, double x, double y) {
        const double x0 = last_.first, y0 = last_.second;
        cubic(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), x, y);
    }
    // cb counts the header and all curve records after it, which lets a reader step from contour
    // to contour. A repeated call does nothing, because header_ is already npos.
    void finish() {
        if (header_ == npos) return;
        const std::uint32_t cb = std::uint32_t(data.size() - header_);
        std::memcpy(data.data() + header_, &cb, sizeof cb);
        header_ = npos;
        curve_ = 0;
    }

private:
    static constexpr std::size_t npos = std::size_t(-1);
    static POINTFX point(double x, double y) { return POINTFX{ToFixed(x), ToFixed(y)}; }
    void append(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    void open(std::uint16_t type) {
        // Successive segments of one kind share a record. An offset of 0 can mean "none open"
        // because a 16-byte header precedes the first record.
        if (curve_ && type_ == type) return;
        curve_ = data.size();
        type_ = type;
        TTPOLYCURVE c;
        c.wType = type;
        append(&c, sizeof c);
    }
    void add(double x, double y) {
        const POINTFX p = point(x, y);
        append(&p, sizeof p);
        TTPOLYCURVE c;
        // The record is found by offset, not by pointer, because append may have moved the buffer;
        // memcpy avoids relying on its alignment.
        std::memcpy(&c, data.data() + curve_, sizeof c);
        ++c.cpfx;
        std::memcpy(data.data() + curve_, &c, sizeof c);
        last_ = {x, y};
    }
    std::size_t header_ = npos;
    std::size_t curve_ = 0;
    std::uint16_t type_ = 0;
    std::pair<double, double> last_;
};

// The four callbacks receive the writer as user and turn 1/64 pixels into pixels; returning 0
// tells FreeType to go on.
int moveTo(const FT_Vector* to, void* user) {
    static_cast<OutlineWriter*>(user)->start(to->x / 64.0, to->y / 64.0);
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    static_cast<OutlineWriter*>(user)->line(to->x / 64.0, to->y / 64.0);
    return 0;
}
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<OutlineWriter*>(user)->conic(c->x / 64.0, c->y / 64.0, to->x / 64.0, to->y / 64.0);
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<OutlineWriter*>(user)->cubic(c1->x / 64.0, c1->y / 64.0, c2->x / 64.0, c2->y / 64.0, to->x / 64.0,
                                              to->y / 64.0);
    return 0;
}

} // namespace

// The fraction is never negative, so the whole part rounds down: -1.25 gives raw -81920, stored as
// value -2 and fract 49152 (0.75), which FixedToFloat adds back to -1.25.
FIXED ToFixed(double v) {
    const long raw = std::lround(v * 65536.0);
    FIXED f;
    f.value = std::int16_t(raw >> 16);
    f.fract = std::uint16_t(raw & 0xFFFF);
    return f;
}

bool GlyphSource::Select(const LOGFONTW& font) {
    Library& l = library();
    if (!l.ft) return false;
    FaceKey key;
    if (!match(font, key)) return false;
    FT_Face face = nullptr;
    if (const auto it = l.faces.find(key); it != l.faces.end()) {
        face = it->second;
    } else {
        // An opened face stays in the map, which owns it until the Library is destroyed.
        if (FT_New_Face(l.ft, key.file.c_str(), key.index, &face)) return false;
        l.faces[key] = face;
    }
    // A negative height is the character's em height, a positive one the cell's (ascent + descent).
    int pixels = 0;
    if (font.lfHeight < 0) {
        pixels = -font.lfHeight;
    } else if (font.lfHeight > 0) {
        // The descender is normally negative, so the difference is the full cell. With an em of
        // 2000, ascender 1900 and descender -500, a height of 20 gives 20 * 2000 / 2400, rounded
        // to 17.
        const double cell = double(face->ascender - face->descender);
        pixels = int(std::lround(font.lfHeight * (cell > 0 ? face->units_per_EM / cell : 1.0)));
    } else {
        pixels = 13;
    }
    pixels = std::clamp(pixels, 1, 4096);
    // A width of 0 means the same as the height. The selection changes only after this has
    // succeeded.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels))) return false;
    l.selected = face;
    l.pixels = pixels;
    l.font = font;
    return true;
}

TEXTMETRICW GlyphSource::Metrics() {
    TEXTMETRICW m;
    FT_Face face = library().selected;
    // Without a selected font all metrics are zero.
    if (!face) return m;
    const FT_Size_Metrics& s = face->size->metrics;
    m.tmAscent = std::int32_t(toPixels(s.ascender));
    // FreeType counts the descender downwards as negative, Windows as positive. The height is then
    // summed from the rounded parts, so ascent plus descent always equals it.
    m.tmDescent = std::int32_t(-toPixels(s.descender));
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmMaxCharWidth = std::int32_t(toPixels(s.max_advance));
    // An estimate from the height rather than a measurement: a height of 20 gives 9.
    m.tmAveCharWidth = std::int32_t(std::lround(m.tmHeight * 0.45));
    return m;
}

long GlyphSource::GlyphOutline(char16_t character, unsigned format, GLYPHMETRICS& metrics,
                               std::vector<std::uint8_t>* out) {
    metrics = GLYPHMETRICS{};
    FT_Face face = library().selected;
    if (!face) return -1;
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(character));
    // Index 0 is FreeType's missing glyph; reporting -1 keeps its placeholder shape from being
    // taken for the character.
    if (index == 0) return -1;
    // The low byte selects the kind of data, and GGO_UNHINTED is a flag above it.
    const unsigned kind = format & 0xFF;
    const bool mono = kind == GGO_BITMAP;
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (kind == GGO_BITMAP) flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;
    else if (kind == GGO_GRAY8_BITMAP) flags = FT_LOAD_RENDER;
    if (format & GGO_UNHINTED) flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(face, index, flags)) return -1;
    // The slot belongs to the face and is overwritten by the next load, so whatever is returned
    // must be copied out.
    FT_GlyphSlot slot = face->glyph;
    metrics.gmCellIncX = std::int16_t(toPixels(slot->advance.x));
    if (kind == GGO_BITMAP || kind == GGO_GRAY8_BITMAP) {
        metrics.gmBlackBoxX = slot->bitmap.width;
        metrics.gmBlackBoxY = slot->bitmap.rows;
        metrics.gmptGlyphOrigin.x = slot->bitmap_left;
        metrics.gmptGlyphOrigin.y = slot->bitmap_top;
        if (slot->bitmap.width == 0 || slot->bitmap.rows == 0) {
            // Windows reports a 1 × 1 box for an empty glyph and no data.
            metrics.gmBlackBoxX = metrics.gmBlackBoxY = 1;
            // out is left untouched here, so the caller has to go by the returned size.
            return 0;
        }
        std::vector<std::uint8_t> bits = packBitmap(slot->bitmap, mono);
        const long size = long(bits.size());
        if (out) *out = std::move(bits);
        return size;
    }
    FT_BBox box;
    // The control box also encloses the off-curve points, so it can be larger than the visible
    // shape. An empty outline still reports a 1 by 1 box.
    FT_Outline_Get_CBox(&slot->outline, &box);
    metrics.gmBlackBoxX = std::uint32_t(std::max<long>(1, toPixels(box.xMax - box.xMin)));
    metrics.gmBlackBoxY = std::uint32_t(std::max<long>(1, toPixels(box.yMax - box.yMin)));
    metrics.gmptGlyphOrigin.x = std::int32_t(toPixels(box.xMin));
    metrics.gmptGlyphOrigin.y = std::int32_t(toPixels(box.yMax));
    if (kind == GGO_METRICS) return 0;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return 0;
    OutlineWriter writer;
    // The two zeros are shift and delta: coordinates reach the callbacks unscaled, as their
    // division by 64 expects.
    FT_Outline_Funcs funcs{&moveTo, &lineTo, &conicTo, &cubicTo, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &writer)) return -1;
    writer.finish();
    const long size = long(writer.data.size());
    if (out) *out = std::move(writer.data);
    return size;
}

} // namespace ornil2
