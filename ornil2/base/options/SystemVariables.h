#pragma once
// Output values every drawing reads: the output mode and colour type, the size of a device pixel,
// the device's coordinate limits, the chord tolerance of curves, the output information context and
// the colour scheme. SyVars keeps a stack of value sets; the bottom one is the screen's. Beside them
// the library's stock interface fonts.
#include <QFont>
#include <cstdint>
#include <memory>

#include "ornil2/base/SArray.h"

namespace ornil2 {

using COLORREF = std::uint32_t;

// What the library asks of an output device's information context.
struct OutputContext {
    double logPixelsX = 96;
    double logPixelsY = 96;
};
using HDC = OutputContext*;

// The colour scheme: object-colour mode and colour, system-colour mode and colour.
struct ColorSchemeItem {
    std::int32_t objectMode = 0;
    COLORREF objectColor = 0xFF000000u;
    std::int32_t systemMode = 0;
    COLORREF systemColor = 0xFF000000u;

    // Modes 0, colours "none".
    void Disable() { *this = ColorSchemeItem(); }
    void WriteToSyVars() const;
    void ReadFromSyVars();
};

class SyVars {
public:
    // 0 screen; 1 and 2 output modes of the host's sets; 3 none applied yet.
    static inline int mode = 3;
    // 0 grey output; the screen uses 3.
    static inline int colorType = 3;
    static inline bool onlyThinLine = false;
    static inline bool printPreview = false;
    // A device pixel in millimetres, and pixels per millimetre.
    static inline double XDiskrete = 0, YDiskrete = 0, InverseXDiskrete = 0, InverseYDiskrete = 0;
    // Chord tolerance of curve approximation, millimetres.
    static inline double DRAW_SAG = 0;
    static inline int minClipInt = -8191, maxClipInt = 8191;
    static inline HDC outIC = nullptr;
    static inline ColorSchemeItem colorScheme;

    using Apply = void (*)(void* data);
    // Pushes a set and applies it (a null apply changes nothing).
    static void SetVars(Apply apply, void* data);
    // Pops the top set, handing its data to `release` first, and applies the set below again.
    static void ReleaseVars(Apply release);
    static unsigned Depth();
    static bool IsOutMode1() { return mode == 1; }
    static bool IsOutMode2() { return mode == 2; }
    // The values at load, with an empty stack.
    static void Reset();
};

// The screen's set: pixel size from the screen's logical resolution (96 dpi without a screen),
// coordinate limits of ±8191, the screen's information context. Nothing when mode is already 0.
void SetScreenVars(void* data);
// The screen's logical dots per inch, across and down; 96 without a screen.
double ScreenLogicalDpi(bool vertical);

// Lengths in screen pixels to the screen context's logical units; 1:1 until the raster back end
// installs the screen context's conversion.
using ScreenLengthConverter = int (*)(int);
void SetScreenDPtoLPLen(ScreenLengthConverter convert);
int ScreenDPtoLPLen(int length);

// The system cursor size (both directions).
inline constexpr int kSystemCursorSize = 32;

// Fonts. A handle holds the font record the host's drawing code reads and the font it draws with.
struct LOGFONTW {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
};
struct FontObject {
    LOGFONTW logFont;
    QFont font;
};
using HFONT = FontObject*;

enum : unsigned char { DEFAULT_QUALITY = 0, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3 };
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };

// -MulDiv(points, logical pixels per inch down, 72): a character height in pixels, negative.
int PointsToFontHeight(int points);

// The font a logical font draws with: its face, height in pixels (10 points for 0), weight (400 for 0),
// slant, the family's style hint and antialiasing by its quality.
QFont FontOfLogFont(const LOGFONTW& logFont);
// A new font object of the logical font; the caller deletes it.
HFONT CreateFontIndirect(const LOGFONTW& logFont);

// A font of a face, size in points, weight, slant and quality; the font goes with the object.
class FsSystemFont {
public:
    FsSystemFont(const char16_t* face, int points, bool bold, bool italic, unsigned char quality);
    FsSystemFont(const FsSystemFont&) = delete;
    FsSystemFont& operator=(const FsSystemFont&) = delete;
    HFONT GetSafeHandle() const { return font_.get(); }
    operator HFONT() const { return font_.get(); }

private:
    std::unique_ptr<FontObject> font_;
};

// "Tahoma" 8 points, normal, upright; two fonts, without and with antialiasing.
HFONT DefaultGuiFont(bool nonAntialiased);
// "Arial" 10 points, bold, upright, without antialiasing.
HFONT DefaultSysFont();

} // namespace ornil2
