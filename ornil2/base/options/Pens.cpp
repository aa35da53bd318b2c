/*
 * Keeps a pen's screen colour and width beside the fields it draws with, so that printing can
 * overwrite those and be undone. SetPaperMode computes the drawing width from the paper width, and
 * SetScreenMode restores the saved screen values. Screen setters called in between change only the
 * saved values.
 */
#include "ornil2/base/options/Pens.h"

#include <algorithm>

#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/SystemVariables.h"

namespace ornil2 {

namespace {

// A paper width read from a stored option may be anything: negative or not a number is no width, and what the
// thousandths cannot hold is the widest they can.
unsigned short paperThousandths(float millimetres) {
    const float thousandths = millimetres * 1000.0f + 0.5f;
    // The negated test also catches NaN, which fails every ordered comparison.
    if (!(thousandths >= 0)) return 0;
    return thousandths >= 65535.0f ? 65535 : static_cast<unsigned short>(thousandths);
}

} // namespace

GrPen::GrPen(COLORREF colour) : DCPen(colour, 1, PS_SOLID), screenColor_(colour) {}

GrPen::GrPen(COLORREF colour, unsigned char width, int style)
    : DCPen(colour, width, style), screenColor_(colour), screenBits_(width & 0x7F) {}

GrPen::GrPen(COLORREF colour, unsigned char width, float paperWidth, int style) : GrPen(colour, width, style) {
    paperWidth_ = paperThousandths(paperWidth);
}

void GrPen::SetScreenColor(COLORREF colour) {
    screenColor_ = colour;
    if (!IsPaperMode()) color = colour;
}

void GrPen::SetScreenWidth(unsigned char w) {
    screenBits_ = static_cast<unsigned char>((screenBits_ & 0x80) | (w & 0x7F));
    if (!IsPaperMode()) width = w;
}

void GrPen::SetPaperWidth(float millimetres) { paperWidth_ = paperThousandths(millimetres); }

void GrPen::SetPaperMode(float scale, bool black, bool systemWidth) {
    screenBits_ |= 0x80;
    if (black) color = 0;
    if (scale > 1 && !SyVars::IsOutMode1()) scale = 1;
    const double w = systemWidth ? GetOptSystemPen(1).GetPaperWidth() : paperWidth_;
    // Thousandths of a millimetre become pixels by the smaller pixel side: 500 at scale 1 with 0.1
    // mm pixels gives 5.
    const float pixels = float(w * scale / 1000.0 / std::min(SyVars::XDiskrete, SyVars::YDiskrete));
    width = pixels < 1 ? 1 : pixels > 255 ? 255 : static_cast<unsigned char>(pixels + 0.5f);
}

void GrPen::SetScreenMode() {
    // Without this return, a drawing colour or width assigned directly in screen mode would be
    // lost.
    if (!IsPaperMode()) return;
    screenBits_ &= 0x7F;
    color = screenColor_;
    width = GetScreenWidth();
}

bool ConvertSystemCurveStyleForOldVersionApp(unsigned& style, long version) {
    // The caller's style stays unchanged when the result is false.
    if (version >= 0x08000125 || style < 10 || style > 23) return false;
    style = 0;
    return true;
}

} // namespace ornil2
