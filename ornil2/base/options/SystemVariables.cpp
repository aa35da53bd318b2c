/*
 * Maintains the process-wide output values in SyVars, and builds fonts that match the screen's
 * resolution. The values are plain statics, and the stack holds only the functions and data that
 * set them, so going back to an earlier set means running its function again. Start-up pushes the
 * screen set first, and each later SetVars needs its own ReleaseVars. Font heights are computed
 * from the same logical resolution, then turned into a QFont from the LOGFONTW record.
 */
#include "ornil2/base/options/SystemVariables.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ornil2/base/Runtime.h"

namespace ornil2 {

namespace {

// The stack does not own data. It must stay valid until its set is popped, because apply is called
// with it again whenever the set above is released.
struct VarsSet {
    SyVars::Apply apply;
    void* data;
};

SArray<VarsSet>& stack() {
    static SArray<VarsSet> s;
    return s;
}

// Static because SyVars::outIC keeps pointing at it after SetScreenVars returns.
OutputContext& screenContext() {
    static OutputContext ic;
    return ic;
}

ScreenLengthConverter& lengthConverter() {
    static ScreenLengthConverter convert = nullptr;
    return convert;
}

void pushScreenSet() { SyVars::SetVars(SetScreenVars, nullptr); }

// The system variables at start-up step 11: the screen set at the bottom of the stack.
const StartupPart kScreenVars(StartupStep::Rasters, 10, "system variables and the screen set", pushScreenSet,
                              SyVars::Reset);

} // namespace

void ColorSchemeItem::WriteToSyVars() const { SyVars::colorScheme = *this; }
void ColorSchemeItem::ReadFromSyVars() { *this = SyVars::colorScheme; }

void SyVars::SetVars(Apply apply, void* data) {
    // A null apply still takes a level on the stack and so needs its own ReleaseVars.
    stack().Add(VarsSet{apply, data});
    if (apply) apply(data);
}

void SyVars::ReleaseVars(Apply release) {
    SArray<VarsSet>& s = stack();
    if (s.Count() == 0) return;
    const VarsSet top = s[s.Count() - 1];
    // The released set is still on the stack while release runs, so Depth() counts it there. Only
    // after the pop does the set below write its values again; if that one has a null apply, the
    // values stay as they are.
    if (release) release(top.data);
    s.RemoveInd(s.Count() - 1);
    if (s.Count() && s[s.Count() - 1].apply) s[s.Count() - 1].apply(s[s.Count() - 1].data);
}

unsigned SyVars::Depth() { return stack().Count(); }

void SyVars::Reset() {
    // The sets are dropped without any release function being called. Mode 3 makes the next
    // SetScreenVars do its full work.
    stack().Flush();
    mode = 3;
    colorType = 3;
    onlyThinLine = printPreview = false;
    XDiskrete = YDiskrete = InverseXDiskrete = InverseYDiskrete = DRAW_SAG = 0;
    minClipInt = -8191;
    maxClipInt = 8191;
    outIC = nullptr;
    colorScheme.Disable();
}

double ScreenLogicalDpi(bool vertical) {
    // The screen may be asked for only under a GUI application. With a console application, or
    // none at all, the cast gives null and 96 is used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX();
    return 96.0;
}

void SetScreenVars(void*) {
    OutputContext& ic = screenContext();
    ic.logPixelsX = ScreenLogicalDpi(false);
    ic.logPixelsY = ScreenLogicalDpi(true);
    // Mode 0 means the screen values are already in force. A set pushed above the screen must
    // therefore change mode, or its other values remain after it is released. The context's
    // resolution is refreshed either way.
    if (SyVars::mode == 0) return;
    SyVars::mode = 0;
    SyVars::colorType = 3;
    SyVars::onlyThinLine = false;
    // At 96 dpi a pixel is 25.4 / 96 = 0.2646 mm, the inverse is 3.78 pixels per millimetre and
    // the chord tolerance, half a pixel, is 0.132 mm. The inverses and the tolerance are derived
    // from these two, so they come later.
    SyVars::XDiskrete = 25.4 / ic.logPixelsX;
    SyVars::YDiskrete = 25.4 / ic.logPixelsY;
    SyVars::outIC = &ic;
    SyVars::maxClipInt = 8191;
    SyVars::minClipInt = -8191;
    SyVars::InverseXDiskrete = 1 / SyVars::XDiskrete;
    SyVars::InverseYDiskrete = 1 / SyVars::YDiskrete;
    SyVars::DRAW_SAG = SyVars::XDiskrete * 0.5;
}

void SetScreenDPtoLPLen(ScreenLengthConverter convert) { lengthConverter() = convert; }
int ScreenDPtoLPLen(int length) { return lengthConverter() ? lengthConverter()(length) : length; }

int PointsToFontHeight(int points) {
    // MulDiv rounds half away from zero.
    const double pixels = double(points) * ScreenLogicalDpi(true) / 72.0;
    // The cast cuts toward zero, so half is added away from zero first: 8 points at 96 dpi are
    // 10.67 pixels and give -11, 10 points are 13.33 and give -13.
    return -int(pixels < 0 ? pixels - 0.5 : pixels + 0.5);
}

FsSystemFont::FsSystemFont(const char16_t* face, int points, bool bold, bool italic, unsigned char quality)
    : font_(std::make_unique<FontObject>()) {
    LOGFONTW& lf = font_->logFont;
    lf.lfHeight = PointsToFontHeight(points);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = 1;         // DEFAULT_CHARSET
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = 0x22;  // FF_SWISS | VARIABLE_PITCH
    std::u16string name(face ? face : u"");
    // The face array holds 32 units and starts zeroed; copying at most 31 keeps the terminator.
    name.resize(std::min<std::size_t>(name.size(), 31));
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    font_->font = FontOfLogFont(lf);
}

QFont FontOfLogFont(const LOGFONTW& lf) {
    // The search is bounded by the array, so a face that fills all 32 units without a terminator
    // is still read correctly.
    std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + 32, u'\0'));
    QFont f;
    f.setFamily(QString::fromStdU16String(face));
    const int height = lf.lfHeight == 0 ? PointsToFontHeight(10) : lf.lfHeight;
    // QFont takes only positive pixel sizes, so the sign of the height is dropped.
    f.setPixelSize(std::max(1, std::abs(height)));
    f.setWeight(QFont::Weight(std::clamp(lf.lfWeight == 0 ? int(FW_NORMAL) : int(lf.lfWeight), 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    // The family is in the high four bits and the pitch in the low ones: 0x22 gives 0x20, sans
    // serif.
    switch (lf.lfPitchAndFamily & 0xF0) {
    case 0x10: f.setStyleHint(QFont::Serif); break;      // FF_ROMAN
    case 0x20: f.setStyleHint(QFont::SansSerif); break;  // FF_SWISS
    case 0x30: f.setStyleHint(QFont::Monospace); break;  // FF_MODERN
    default: break;
    }
    f.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferQuality);
    return f;
}

HFONT CreateFontIndirect(const LOGFONTW& logFont) { return new FontObject{logFont, FontOfLogFont(logFont)}; }

HFONT DefaultGuiFont(bool nonAntialiased) {
    // Both fonts are built on the first call and keep the resolution of that moment. The statics
    // own them, so callers must not delete the handles.
    static const FsSystemFont plain(u"Tahoma", 8, false, false, NONANTIALIASED_QUALITY);
    static const FsSystemFont smooth(u"Tahoma", 8, false, false, PROOF_QUALITY);
    return nonAntialiased ? plain.GetSafeHandle() : smooth.GetSafeHandle();
}

HFONT DefaultSysFont() {
    static const FsSystemFont font(u"Arial", 10, true, false, NONANTIALIASED_QUALITY);
    return font.GetSafeHandle();
}

} // namespace ornil2
