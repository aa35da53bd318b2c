// The pen of a drawing tool and the colour rules: restrictions, strict and read-only colours,
// conversion of object and system colours against the background under the colour scheme, text
// colours, hidden-line and raster colours, palettes and the screen's font scaling.
#include <QImage>
#include <cmath>
#include <cstdlib>

#include "ornil2/base/SysUtils.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/OptionStorages.h"
#include "ornil2/drawing/DrawPenState.h"

namespace ornil2 {

namespace {

// The top byte is set, which RGB never yields, so this value can mean "no colour" while black (0)
// stays a usable colour.
constexpr COLORREF kNone = 0xFF000000u;
TaeTextDrawingFlag textDrawingFlag = 0;
bool viewerDrawRegime = false;

// Mode 2 replaces the colour with the scheme's, mode 1 changes it only when it would vanish into
// the background, and other modes return it as it came. A reference of kNone also leaves the
// colour alone.
COLORREF convertColor(COLORREF colour, COLORREF window, int mode, COLORREF scheme) {
    COLORREF reference = scheme;
    // Without a window colour from the caller, the work window's colour serves as the background.
    if (mode == 1) reference = window == kNone ? GetWorkWindowColor() : window;
    if (reference == kNone) return colour;
    switch (mode) {
    case 2: return reference;
    case 1: {
        // The smaller value is subtracted from the larger because unsigned subtraction would wrap.
        // All three channels must differ by less than 10: (250, 250, 250) on white differs by 5 in
        // each, so the inverse of white, black, is returned.
        auto near = [](unsigned a, unsigned b) { return (a > b ? a - b : b - a) < 10; };
        if (near(GetRValue(colour), GetRValue(reference)) && near(GetGValue(colour), GetGValue(reference)) &&
            near(GetBValue(colour), GetBValue(reference)))
            return RGB(255 - GetRValue(reference), 255 - GetGValue(reference), 255 - GetBValue(reference));
        return colour;
    }
    default: return colour;
    }
}

// The registry answer, kept between calls; value stays 1.0 until a usable setting has been read.
struct ScreenFactor {
    bool read = false;
    float value = 1.0f;
};
ScreenFactor& screenFactor() {
    static ScreenFactor f;
    return f;
}

} // namespace

// ---------------------------------------------------------------- colour conversion

COLORREF ConvertObjectColor(COLORREF colour, COLORREF window) {
    const ColorSchemeItem& s = SyVars::colorScheme;
    return convertColor(colour, window, s.objectMode, s.objectColor);
}

COLORREF ConvertSystemColor(COLORREF colour, COLORREF window) {
    const ColorSchemeItem& s = SyVars::colorScheme;
    return convertColor(colour, window, s.systemMode, s.systemColor);
}

// The colour to clear an area with: white in mode 2, and in mode 1 during print preview; otherwise
// the work window's own colour.
COLORREF GetColorForAreaCleaning() {
    if (SyVars::mode == 2 || (SyVars::mode == 1 && SyVars::printPreview)) return 0xFFFFFF;
    return GetWorkWindowColor();
}

TaeTextDrawingFlag GetTextDrawingFlag() { return textDrawingFlag; }
// Returns the former flag so that the caller can put it back. A flag other than 0 stops
// SetTrueTextColor from converting text colours in its default branch.
TaeTextDrawingFlag SetTextDrawingFlag(TaeTextDrawingFlag flag) {
    const TaeTextDrawingFlag previous = textDrawingFlag;
    textDrawingFlag = flag;
    return previous;
}

// While this is on, WantReadonlyPen and WantStrictColor return at once, leaving the pen state as
// it was. The former value is returned for restoring.
bool SetViewerDrawRegime(bool on) {
    const bool previous = viewerDrawRegime;
    viewerDrawRegime = on;
    return previous;
}
bool GetViewerDrawRegime() { return viewerDrawRegime; }

// ---------------------------------------------------------------- the tool's pen

void GrDraw::handPen(enLogicOp op) { SetDrawModeAndPen(op, pen_->pen); }

// The rules apply in order of strength: a select or choose restriction, then the read-only flag,
// then the strict colour, and last the ordinary conversion. Whatever pen results is handed on in
// copy mode, which also ends an XOR mode left by a phantom pen.
void GrDraw::applyPenRule(const DCPen& p, bool object) {
    GrDrawPenState& s = *pen_;
    if (s.level == RestrictSelect || s.level == RestrictChoose) {
        // Under a restriction the requested pen gives only its width and style; its colour is
        // dropped for the select or choose colour.
        s.pen.width = p.width;
        s.pen.style = p.style;
        s.pen.color = ornil2::ConvertSystemColor(s.level == RestrictSelect ? GetOptSelectColor() : GetOptChooseColor(),
                                                 s.background);
    } else if (!s.readOnly) {
        // This branch is skipped for a read-only pen, so the pen set by WantReadonlyPen is handed
        // over again whatever p asks for.
        s.pen = p;
        if (s.strict != kNone)
            s.pen.color = s.strict;
        else
            s.pen.color = object ? ornil2::ConvertObjectColor(p.color, s.background)
                                 : ornil2::ConvertSystemColor(p.color, s.background);
    }
    handPen(LogicCopy);
}

void GrDraw::WantObjectPen(const DCPen& pen) { applyPenRule(pen, true); }
void GrDraw::WantSystemPen(const DCPen& pen) { applyPenRule(pen, false); }

// Later object and system pens are ignored until DownAllRestrictions clears the flag or
// RestoreRestrictions puts back a state without it, unless a select or choose restriction is in
// force.
void GrDraw::WantReadonlyPen(const DCPen& pen) {
    if (viewerDrawRegime) return;
    GrDrawPenState& s = *pen_;
    s.readOnly = true;
    // savedPen keeps the colour as given; only the pen in use gets the converted one on the next
    // line.
    s.pen = s.savedPen = pen;
    s.pen.color = ornil2::ConvertSystemColor(pen.color, s.background);
    handPen(LogicCopy);
}

// Sets the pen directly, past the level, read-only and strict checks of applyPenRule.
void GrDraw::WantSelectPen(unsigned char width, unsigned char style) {
    pen_->pen.width = width;
    pen_->pen.style = style;
    pen_->pen.color = ornil2::ConvertSystemColor(GetOptSelectColor(), pen_->background);
    handPen(LogicCopy);
}

void GrDraw::WantChoosePen(unsigned char width, unsigned char style) {
    pen_->pen.width = width;
    pen_->pen.style = style;
    pen_->pen.color = ornil2::ConvertSystemColor(GetOptChooseColor(), pen_->background);
    handPen(LogicCopy);
}

// Drawing in the background colour makes an earlier figure disappear where it lay on plain
// background.
void GrDraw::WantHidePen(unsigned char width, unsigned char style) {
    pen_->pen.width = width;
    pen_->pen.style = style;
    pen_->pen.color = pen_->background;
    handPen(LogicCopy);
}

// The colour is XORed with the background beforehand, so that XOR drawing over that background
// shows the wanted colour and drawing the same again restores it. Red 0x0000FF on white 0xFFFFFF
// gives a pen of 0xFFFF00, and 0xFFFF00 XOR 0xFFFFFF is 0x0000FF again.
void GrDraw::WantPhantomPen(const DCPen& pen) {
    pen_->pen = pen;
    pen_->pen.color = ornil2::ConvertSystemColor(pen.color, pen_->background) ^ pen_->background;
    handPen(LogicXor);
}

void GrDraw::WantPhantomPen(COLORREF colour, unsigned char width, int style) {
    pen_->pen.color = ornil2::ConvertSystemColor(colour, pen_->background) ^ pen_->background;
    pen_->pen.width = width;
    pen_->pen.style = static_cast<unsigned char>(style);
    handPen(LogicXor);
}

COLORREF GrDraw::GetCurrentColor() const { return pen_->pen.color; }
const DCPen& GrDraw::GetCurrentPen() const { return pen_->pen; }
bool GrDraw::IsReadonlyPen() const { return pen_->readOnly; }

void GrDraw::WantStrictColor(COLORREF colour, eeColorConvertType type) {
    if (viewerDrawRegime) return;
    // kNone has to be caught before conversion: a scheme in mode 2 would turn it into a real
    // colour, and the strict colour would be set instead of cleared.
    if (colour == kNone) {
        pen_->strict = kNone;
        return;
    }
    switch (int(type)) {
    // With kNone as window, the comparison in mode 1 is made against the work window's colour, not
    // the pen's background.
    case ColorConvertObject: pen_->strict = ornil2::ConvertObjectColor(colour, kNone); break;
    case ColorConvertSystem: pen_->strict = ornil2::ConvertSystemColor(colour, kNone); break;
    case 0:
    case 3: pen_->strict = colour; break;
    // An unknown conversion type leaves the strict colour unchanged.
    default: break;
    }
}

void GrDraw::EnableChangeColor() { pen_->strict = kNone; }

// Follows the precedence of applyPenRule: the restriction's colour, then the read-only pen's, then
// the strict colour. The result is kNone when nothing forces a colour, and SetTrueTextColor tests
// for that.
COLORREF GrDraw::GetStrictColor() const {
    const GrDrawPenState& s = *pen_;
    if (s.level == RestrictSelect) return ornil2::ConvertSystemColor(GetOptSelectColor(), s.background);
    if (s.level == RestrictChoose) return ornil2::ConvertSystemColor(GetOptChooseColor(), s.background);
    return s.readOnly ? s.pen.color : s.strict;
}

// The level rises only from RestrictNone; true tells the caller that this call raised it. The
// strict colour is put aside for DownRestriction.
bool GrDraw::SelectRestriction() {
    GrDrawPenState& s = *pen_;
    bool result = false;
    if (s.level == RestrictNone) {
        s.previousLevel = RestrictNone;
        s.selectStrict = s.strict;
        s.level = RestrictSelect;
        result = true;
    }
    // The pen is saved even when the level does not change, so DownRestriction returns to the pen
    // of the latest call.
    s.savedPen = s.pen;
    return result;
}

bool GrDraw::ChooseRestriction() {
    GrDrawPenState& s = *pen_;
    if (s.level == RestrictChoose) return false;
    // Coming from select, the strict colour saved there is carried over and selectStrict stays
    // filled. Two calls of DownRestriction then step from choose to select and from select to
    // none, each finding its own saved colour.
    s.chooseStrict = s.level == RestrictSelect ? s.selectStrict : s.strict;
    s.savedPen = s.pen;
    s.previousLevel = s.level;
    s.level = RestrictChoose;
    return true;
}

// Ends one level and restores the strict colour and pen saved for it. Only the stored state
// changes: handPen is not called, so the device is given no pen here.
void GrDraw::DownRestriction() {
    GrDrawPenState& s = *pen_;
    if (s.level == RestrictSelect) {
        s.strict = s.selectStrict;
        s.selectStrict = kNone;
    } else if (s.level == RestrictChoose) {
        s.strict = s.chooseStrict;
        s.chooseStrict = kNone;
    }
    s.pen = s.savedPen;
    s.level = s.previousLevel;
    s.previousLevel = RestrictNone;
}

// Clears the flag, the strict colours and the levels in one step, but leaves pen and savedPen as
// they are.
void GrDraw::DownAllRestrictions() {
    GrDrawPenState& s = *pen_;
    s.readOnly = false;
    s.strict = s.selectStrict = s.chooseStrict = kNone;
    s.level = s.previousLevel = RestrictNone;
}

GrDraw::Restrictions GrDraw::RestrictionLevel() const { return pen_->level; }

// There is one slot: a second save replaces the first.
void GrDraw::SaveRestrictions() { pen_->saved = std::make_unique<GrDrawPenState>(*pen_); }

void GrDraw::RestoreRestrictions() {
    GrDrawPenState& s = *pen_;
    if (!s.saved) return;
    // c refers to the object that s.saved owns, so the reset must stay the last step. The
    // background is not copied back, and a change made since the save remains.
    const GrDrawPenState& c = *s.saved;
    s.readOnly = c.readOnly;
    s.strict = c.strict;
    s.level = c.level;
    s.previousLevel = c.previousLevel;
    s.selectStrict = c.selectStrict;
    s.chooseStrict = c.chooseStrict;
    s.pen = c.pen;
    s.savedPen = c.savedPen;
    s.saved.reset();
}

// These two use the tool's background_, whereas the pen rules use the background in the pen state;
// setPenBackgroundColor can make them differ.
COLORREF GrDraw::ConvertObjectColor(COLORREF colour) const { return ornil2::ConvertObjectColor(colour, background_); }
COLORREF GrDraw::ConvertSystemColor(COLORREF colour) const { return ornil2::ConvertSystemColor(colour, background_); }

// For colour type 0 the text is black unless a colour is forced, and for 1 and 2 it keeps its own
// colour unless one is forced. Other types ignore the forced colour and convert only when asked
// and when the text drawing flag is 0.
COLORREF GrDraw::SetTrueTextColor(COLORREF colour, bool convert) {
    COLORREF result = colour;
    switch (SyVars::colorType) {
    case 0: {
        const COLORREF strict = GetStrictColor();
        result = strict == kNone ? 0 : strict;
        break;
    }
    case 1:
    case 2: {
        const COLORREF strict = GetStrictColor();
        result = strict == kNone ? colour : strict;
        break;
    }
    default:
        if (textDrawingFlag == 0 && convert) result = ConvertObjectColor(colour);
        break;
    }
    SetTextColor(result);
    return result;
}

// ---------------------------------------------------------------- raster colours

namespace {

// Hue, luminance and saturation on the 0-240 scale of the system colour dialog, integer arithmetic.
constexpr int HLSMAX = 240, RGBMAX = 255, UNDEFINED_HUE = 160;

// One channel from a hue: it climbs from m1 to m2 over 0-40, stays at m2 up to 120, falls back
// until 160 and is m1 beyond. Adding HLSMAX / 12 rounds the division. A single wrap each way is
// enough, as callers shift a hue of 0-240 by at most 80.
int hueToRGB(int m1, int m2, int h) {
    if (h < 0) h += HLSMAX;
    if (h > HLSMAX) h -= HLSMAX;
    if (h < HLSMAX / 6) return m1 + ((m2 - m1) * h + HLSMAX / 12) / (HLSMAX / 6);
    if (h < HLSMAX / 2) return m2;
    if (h < HLSMAX * 2 / 3) return m1 + ((m2 - m1) * (HLSMAX * 2 / 3 - h) + HLSMAX / 12) / (HLSMAX / 6);
    return m1;
}

} // namespace

// Keeps hue and saturation but sets luminance to 220 of 240, giving a pale tint. Pure red has hue
// 0 and saturation 240, so m2 is 240, m1 is 200, and the result is (255, 213, 213).
COLORREF HiddenColor(COLORREF colour) {
    const int r = int(GetRValue(colour)), g = int(GetGValue(colour)), b = int(GetBValue(colour));
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    int h = UNDEFINED_HUE, s = 0;
    const int l = ((mx + mn) * HLSMAX + RGBMAX) / (2 * RGBMAX);
    // Greys skip this block, where the division by mx - mn would be by zero.
    if (mx != mn) {
        if (l <= HLSMAX / 2)
            s = ((mx - mn) * HLSMAX + (mx + mn) / 2) / (mx + mn);
        else
            s = ((mx - mn) * HLSMAX + (2 * RGBMAX - mx - mn) / 2) / (2 * RGBMAX - mx - mn);
        const int d = mx - mn;
        const int rd = ((mx - r) * (HLSMAX / 6) + d / 2) / d;
        const int gd = ((mx - g) * (HLSMAX / 6) + d / 2) / d;
        const int bd = ((mx - b) * (HLSMAX / 6) + d / 2) / d;
        if (r == mx)
            h = bd - gd;
        else if (g == mx)
            h = HLSMAX / 3 + rd - bd;
        else
            h = 2 * HLSMAX / 3 + gd - rd;
        if (h < 0) h += HLSMAX;
        if (h > HLSMAX) h -= HLSMAX;
    }
    const int lum = 220;
    // Every grey, black and white included, ends as the same light grey: 220 * 255 / 240 gives
    // 233.
    if (s == 0) {
        const int v = lum * RGBMAX / HLSMAX;
        return RGB(unsigned(v), unsigned(v), unsigned(v));
    }
    const int m2 = lum <= HLSMAX / 2 ? (lum * (HLSMAX + s) + HLSMAX / 2) / HLSMAX
                                     : lum + s - (lum * s + HLSMAX / 2) / HLSMAX;
    const int m1 = 2 * lum - m2;
    auto channel = [&](int hue) { return unsigned((hueToRGB(m1, m2, hue) * RGBMAX + HLSMAX / 2) / HLSMAX); };
    return RGB(channel(h + HLSMAX / 3), channel(h), channel(h - HLSMAX / 3));
}

// The weights take the low byte as blue and the third as red, the reverse of GetRValue's order. A
// tint of 0 asks for plain grey, so black cannot be used as a tint.
unsigned long NaturalColor(unsigned long colour, unsigned long tint) {
    const unsigned long b0 = colour & 0xFF, b1 = (colour >> 8) & 0xFF, b2 = (colour >> 16) & 0xFF;
    if (tint == 0) {
        // The weights add up to 256, so the shift by 8 brings white back to exactly 255.
        const unsigned long g = (b1 * 150 + b2 * 77 + b0 * 29) >> 8;
        return g | g << 8 | g << 16;
    }
    const unsigned g = unsigned(b1 * 0.587 + b2 * 0.299 + b0 * 0.114) & 0xFF;
    const double f = g / 256.0;
    // Scales one tint channel by the brightness and puts it back in its own byte: brightness 128
    // gives a factor of 0.5, and a channel of 200 becomes 100.
    auto part = [&](int shift) { return (unsigned long)(f * double((tint >> shift) & 0xFF)) << shift; };
    return part(0) | part(8) | part(16);
}

namespace {

struct Hsl {
    double h = 0, s = 0, l = 0;
};

Hsl toHsl(double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out;
    out.l = (mx + mn) / 2;
    // Equal channels have no hue; returning here leaves hue and saturation at 0 and avoids
    // dividing by zero below.
    if (mx == mn) return out;
    if (out.l == 0)
        out.s = 0;
    else if (out.l == 1)
        out.s = 1;
    else
        out.s = out.l <= 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
    const double d = mx - mn;
    double h;
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    // The hue was counted in sixths of the circle. It is negative when red is largest and blue
    // exceeds green, hence the wrap into 0-1.
    h /= 6;
    if (h < 0) h += 1;
    if (h >= 1) h -= 1;
    out.h = h;
    return out;
}

double hueChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

} // namespace

// Takes the hue from target, the lightness from pixel and the mean of both saturations. A black
// pixel with a pure red target gets saturation 0.5 and lightness raised to 0.25, which gives (95,
// 31, 31).
COLORREF ColorizeColor(COLORREF pixel, COLORREF target) {
    const Hsl t = toHsl(GetRValue(target) / 255.0, GetGValue(target) / 255.0, GetBValue(target) / 255.0);
    Hsl p = toHsl(GetRValue(pixel) / 255.0, GetGValue(pixel) / 255.0, GetBValue(pixel) / 255.0);
    double s;
    // A practically grey target gives a grey result, with lightness held between 0.25 and 0.95:
    // black becomes 63 and white 242.
    if (std::fabs(t.s) < 0.001) {
        s = 0;
        p.l = std::min(p.l, 0.95);
    } else {
        s = (t.s + p.s) / 2;
    }
    p.l = std::max(p.l, 0.25);
    double r, g, b;
    if (s == 0) {
        r = g = b = p.l;
    } else {
        const double q = p.l < 0.5 ? p.l * (1 + s) : p.l + s - p.l * s;
        const double pp = 2 * p.l - q;
        r = hueChannel(pp, q, t.h + 1.0 / 3);
        g = hueChannel(pp, q, t.h);
        b = hueChannel(pp, q, t.h - 1.0 / 3);
    }
    return RGB(unsigned(r * 255), unsigned(g * 255), unsigned(b * 255));
}

bool SetPalette(QImage* dib, HPALETTE palette) {
    if (!dib || !palette || palette->entries.Count() == 0) return false;
    QList<QRgb> table = dib->colorTable();
    const int n = int(palette->entries.Count());
    // The table only grows; entries past the palette's end keep their colours.
    if (table.size() < n) table.resize(n);
    for (int i = 0; i < n; ++i) {
        const COLORREF c = palette->entries[unsigned(i)];
        table[i] = qRgb(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c)));
    }
    dib->setColorTable(table);
    return true;
}

float GetRegistryScreenFactor() {
    ScreenFactor& f = screenFactor();
    if (f.read) return f.value;
    // Set before the read, so a missing or unusable value is not looked up again on each call and
    // the factor stays 1.0.
    f.read = true;
    unsigned type = 0;
    const std::uint8_t* data =
        GetRegValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontDPI", u"LogPixels", type);
    if (!data || (type != 4 && type != 1)) return f.value;
    // The number at the start of the value, as the wide-string conversion reads it.
    const unsigned long value =
        std::strtoul(QString::fromStdU16String(RegValueText(data, type)).toLatin1().constData(), nullptr, 10);
    // 96 is the unscaled setting: 120 gives 1.25 and 144 gives 1.5. Text without a leading number
    // reads as 0 and leaves 1.0.
    if (value > 1) f.value = float(double(value) / 96.0);
    return f.value;
}

// The next GetRegistryScreenFactor call reads the registry afresh.
void ResetRegistryScreenFactor() { screenFactor() = ScreenFactor(); }

int DefaultResolution() {
    const double v = double(GetRegistryScreenFactor()) * 25.4 * SyVars::InverseXDiskrete;
    // Rounds to the nearest whole number, halves away from zero, because the cast alone would cut
    // towards zero.
    return int(v >= 0 ? v + 0.5 : v - 0.5);
}

} // namespace ornil2
