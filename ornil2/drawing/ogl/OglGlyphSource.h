#pragma once
// Glyphs of a Windows font record from FreeType, the face found through fontconfig's substitution:
// the text metrics, and per character the glyph metrics, its monochrome or 0-64 grey bitmap, and its
// outline as TTPOLYGONHEADER/TTPOLYCURVE records with 16.16 fixed-point points (y upwards). One
// selected font at a time, as the font device context of the system had it.
#include <cstdint>
#include <vector>

#include "ornil2/base/options/SystemVariables.h"

namespace ornil2 {

struct TEXTMETRICW {
    std::int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmMaxCharWidth = 0, tmAveCharWidth = 0;
};
struct GLYPHMETRICS {
    std::uint32_t gmBlackBoxX = 0, gmBlackBoxY = 0;
    struct {
        std::int32_t x = 0, y = 0;
    } gmptGlyphOrigin;
    std::int16_t gmCellIncX = 0, gmCellIncY = 0;
};

enum : unsigned { GGO_METRICS = 0, GGO_BITMAP = 1, GGO_NATIVE = 2, GGO_BEZIER = 3, GGO_GRAY8_BITMAP = 6,
                  GGO_UNHINTED = 0x100 };
enum : std::uint16_t { TT_PRIM_LINE = 1, TT_PRIM_QSPLINE = 2, TT_PRIM_CSPLINE = 3 };
enum : std::uint32_t { TT_POLYGON_TYPE = 24 };

#pragma pack(push, 1)
struct FIXED {
    std::uint16_t fract = 0;
    std::int16_t value = 0;
};
struct POINTFX {
    FIXED x, y;
};
struct TTPOLYGONHEADER {
    std::uint32_t cb = 0;
    std::uint32_t dwType = TT_POLYGON_TYPE;
    POINTFX pfxStart;
};
struct TTPOLYCURVE {
    std::uint16_t wType = 0;
    std::uint16_t cpfx = 0;
    // cpfx points follow
};
#pragma pack(pop)

inline float FixedToFloat(const FIXED& f) { return float(f.value) + float(f.fract) / 65536.0f; }

class GlyphSource {
public:
    // Selects the font; false (the previous font kept) when no face can be found.
    static bool Select(const LOGFONTW& font);
    static TEXTMETRICW Metrics();
    // GetGlyphOutlineW's contract: the size of the data for the format (0 for none, such as a space's
    // bitmap), or -1 when the character has no glyph; the data into out when given.
    static long GlyphOutline(char16_t character, unsigned format, GLYPHMETRICS& metrics,
                             std::vector<std::uint8_t>* out);
};

// 16.16 fixed point.
FIXED ToFixed(double v);

} // namespace ornil2
