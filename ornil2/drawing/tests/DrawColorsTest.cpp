// The pen of the tool and the colour rules: scheme conversion, strict and read-only colours,
// restrictions, text colours, hidden-line and raster colours, palettes, the screen factor.
#include <QImage>

#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/drawing/tests/DrawFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;

// Checks which colour a pen, a text or a palette entry really gets once the colour settings have
// had their say. The tests write the global settings in SyVars, often through scheme(), then ask a
// RecordingDraw for a pen or call a conversion function directly and compare the result. These
// settings outlive a test, so the fixture resets them before and after each one. Inside a test the
// steps build on one another: a strict colour, the read-only flag and a restriction level stay in
// force until a later call replaces or drops them.
class DrawColorsTest : public DrawTest {
protected:
    // All four fields are written on each call, so leaving out the last two arguments puts the
    // system mode back to 0 and its colour to 0xFF000000u, the value these tests use for no
    // colour.
    static void scheme(int objectMode, COLORREF objectColour, int systemMode = 0, COLORREF systemColour = 0xFF000000u) {
        SyVars::colorScheme.objectMode = objectMode;
        SyVars::colorScheme.objectColor = objectColour;
        SyVars::colorScheme.systemMode = systemMode;
        SyVars::colorScheme.systemColor = systemColour;
    }
};

TEST_F(DrawColorsTest, SchemeModesConvertAgainstTheBackground) {
    scheme(1, 0xFF000000u);
    const COLORREF white = RGB(255, 255, 255);
    // Each channel is 5 away from white and the result is black, the inverse of the background;
    // inverting the colour itself would give RGB(5, 5, 5). One channel 15 away, as in the next
    // check, is enough to keep the colour.
    EXPECT_EQ(ConvertObjectColor(RGB(250, 250, 250), white), RGB(0, 0, 0)) << "too near the background: inverted";
    EXPECT_EQ(ConvertObjectColor(RGB(240, 250, 250), white), RGB(240, 250, 250));
    EXPECT_EQ(ConvertSystemColor(RGB(250, 250, 250), white), RGB(250, 250, 250)) << "system mode 0";
    scheme(2, RGB(0, 0, 128));
    // Mode 2 replaces the colour without looking at the background: white, black and no background
    // give the same answer.
    for (COLORREF background : {white, RGB(0, 0, 0), 0xFF000000u})
        EXPECT_EQ(ConvertObjectColor(RGB(10, 200, 30), background), RGB(0, 0, 128));
    scheme(0, RGB(1, 2, 3));
    EXPECT_EQ(ConvertObjectColor(RGB(10, 200, 30), white), RGB(10, 200, 30));
    scheme(7, RGB(1, 2, 3));
    EXPECT_EQ(ConvertObjectColor(RGB(10, 200, 30), white), RGB(10, 200, 30)) << "an unknown mode as 0";
    // Mode 2 has nothing to put in place of the object's colour here, so that colour passes
    // through and the no-colour value does not reach the pen.
    scheme(2, 0xFF000000u);
    EXPECT_EQ(ConvertObjectColor(RGB(10, 200, 30), white), RGB(10, 200, 30)) << "no scheme colour";
}

TEST_F(DrawColorsTest, PenRulesStrictReadOnlyAndRestrictions) {
    RecordingDraw tool;
    tool.SetBkgColor(RGB(255, 255, 255));
    scheme(1, 0xFF000000u);
    tool.WantObjectPen(RGB(250, 250, 250), 2, PS_DASH);
    EXPECT_EQ(tool.GetCurrentColor(), RGB(0, 0, 0)) << "object colours are converted";
    // back() on an empty vector is undefined, so the test must stop here if no pen was recorded.
    ASSERT_FALSE(tool.pens.empty());
    EXPECT_EQ(tool.pens.back().op, GrDraw::LogicCopy);
    EXPECT_EQ(tool.pens.back().pen, DCPen(RGB(0, 0, 0), 2, PS_DASH));

    // Scheme mode 1 is still on and this colour lies near the white background, so a conversion
    // would show up as black.
    tool.WantStrictColor(RGB(250, 250, 250), ColorConvertNone);
    tool.WantObjectPen(RGB(1, 2, 3), 1, PS_SOLID);
    EXPECT_EQ(tool.GetCurrentColor(), RGB(250, 250, 250)) << "a strict colour is taken unconverted";
    tool.WantStrictColor(RGB(9, 9, 9), eeColorConvertType(7));
    EXPECT_EQ(tool.GetStrictColor(), RGB(250, 250, 250)) << "an unknown conversion changes nothing";
    // The conversion type is as unknown as in the call above, yet this one takes effect: clearing
    // does not depend on the type.
    tool.WantStrictColor(0xFF000000u, eeColorConvertType(7));
    EXPECT_EQ(tool.GetStrictColor(), 0xFF000000u) << "no colour clears it";

    tool.WantReadonlyPen(DCPen(RGB(5, 5, 5), 3, PS_SOLID));
    // Colour and width both differ from the read-only pen, so a change of either would be noticed.
    tool.WantObjectPen(RGB(100, 0, 0), 1, PS_SOLID);
    EXPECT_EQ(tool.GetCurrentPen(), DCPen(RGB(5, 5, 5), 3, PS_SOLID)) << "the read-only flag keeps the pen";
    EXPECT_EQ(tool.GetStrictColor(), RGB(5, 5, 5));
    tool.DownAllRestrictions();
    EXPECT_FALSE(tool.IsReadonlyPen());

    SetViewerDrawRegime(true);
    tool.WantReadonlyPen(DCPen(RGB(5, 5, 5), 3, PS_SOLID));
    tool.WantStrictColor(RGB(1, 1, 1), ColorConvertNone);
    EXPECT_FALSE(tool.IsReadonlyPen());
    // The read-only pen above had left RGB(5, 5, 5) as the strict colour; expecting none also
    // shows that this value has not survived to here.
    EXPECT_EQ(tool.GetStrictColor(), 0xFF000000u) << "the viewer regime sets neither";
    // The regime is global rather than part of the tool, so it must be off again before the
    // remaining pens are checked.
    SetViewerDrawRegime(false);

    tool.WantHidePen(4, PS_SOLID);
    EXPECT_EQ(tool.GetCurrentPen(), DCPen(RGB(255, 255, 255), 4, PS_SOLID));
    tool.WantPhantomPen(RGB(255, 0, 0), 1, PS_SOLID);
    // The colour is stored already combined with the background: red ^ white = RGB(0, 255, 255).
    // Drawn by XOR over white, that gives red, the colour asked for.
    EXPECT_EQ(tool.GetCurrentColor(), RGB(255, 0, 0) ^ RGB(255, 255, 255));
    EXPECT_EQ(tool.pens.back().op, GrDraw::LogicXor);
}

TEST_F(DrawColorsTest, RestrictionLevelsNestAndRestore) {
    RecordingDraw tool;
    tool.SetBkgColor(RGB(0, 0, 0));
    EXPECT_TRUE(tool.ChooseRestriction());
    EXPECT_FALSE(tool.ChooseRestriction());
    tool.WantObjectPen(RGB(1, 2, 3), 2, PS_DOT);
    // Only the colour is replaced; width 2 and the dotted style still come from the request.
    EXPECT_EQ(tool.GetCurrentPen(), DCPen(GetOptChooseColor(), 2, PS_DOT)) << "the choose colour wins";
    EXPECT_EQ(tool.GetStrictColor(), GetOptChooseColor());
    const DCPen choosing = tool.GetCurrentPen();
    EXPECT_FALSE(tool.SelectRestriction()) << "not while choosing";
    // This request would show after DownRestriction() if the saved pen were not put back.
    tool.WantSystemPen(DCPen(RGB(9, 9, 9), 1, PS_SOLID));
    tool.DownRestriction();
    // The restored pen still carries the choose colour although the level is already none, because
    // it was saved while choosing was in force.
    EXPECT_EQ(tool.GetCurrentPen(), choosing) << "SelectRestriction still saved the pen";
    EXPECT_EQ(tool.RestrictionLevel(), GrDraw::RestrictNone);

    tool.WantStrictColor(RGB(7, 7, 7), ColorConvertNone);
    tool.WantObjectPen(RGB(1, 2, 3), 1, PS_SOLID);
    const DCPen before = tool.GetCurrentPen();
    EXPECT_TRUE(tool.SelectRestriction());
    // This strict colour lasts only as long as the select restriction; leaving it must bring back
    // RGB(7, 7, 7).
    tool.WantStrictColor(RGB(8, 8, 8), ColorConvertNone);
    tool.WantObjectPen(RGB(1, 2, 3), 5, PS_SOLID);
    EXPECT_EQ(tool.GetCurrentColor(), GetOptSelectColor());
    // Choosing may start on top of selecting, while the reverse was refused above. Going down
    // therefore passes through RestrictSelect before reaching RestrictNone.
    EXPECT_TRUE(tool.ChooseRestriction());
    tool.DownRestriction();
    EXPECT_EQ(tool.RestrictionLevel(), GrDraw::RestrictSelect);
    tool.DownRestriction();
    EXPECT_EQ(tool.RestrictionLevel(), GrDraw::RestrictNone);
    EXPECT_EQ(tool.GetStrictColor(), RGB(7, 7, 7)) << "the strict colour set before the select restriction";
    // Width 1 was current before selecting and width 5 was wanted during it, so leaving both
    // levels does not return the pen to its state before selecting.
    EXPECT_EQ(tool.GetCurrentPen().width, 5) << "the pen saved when choosing began";

    tool.WantObjectPen(before);
    tool.SaveRestrictions();
    // Between saving and restoring, the level, the read-only flag, the pen and the background are
    // all changed, so each check below has something to detect.
    tool.SelectRestriction();
    tool.WantReadonlyPen(DCPen(RGB(3, 3, 3), 1, PS_SOLID));
    tool.SetBkgColor(RGB(1, 1, 1));
    tool.RestoreRestrictions();
    EXPECT_EQ(tool.RestrictionLevel(), GrDraw::RestrictNone);
    EXPECT_FALSE(tool.IsReadonlyPen());
    EXPECT_EQ(tool.GetCurrentPen(), before);
    EXPECT_EQ(tool.GetBkgColor(), RGB(1, 1, 1)) << "the background is not restored";
    tool.RestoreRestrictions();  // no copy left: nothing
}

TEST_F(DrawColorsTest, TextColoursFollowTheOutputColourType) {
    RecordingDraw tool;
    tool.SetBkgColor(RGB(255, 255, 255));
    scheme(1, 0xFF000000u);
    SyVars::colorType = 0;
    EXPECT_EQ(tool.SetTrueTextColor(RGB(200, 0, 0), true), RGB(0, 0, 0)) << "grey output without a strict colour";
    tool.WantStrictColor(RGB(0, 90, 0), ColorConvertNone);
    EXPECT_EQ(tool.SetTrueTextColor(RGB(200, 0, 0), true), RGB(0, 90, 0));
    SyVars::colorType = 2;
    EXPECT_EQ(tool.SetTrueTextColor(RGB(200, 0, 0), true), RGB(0, 90, 0));
    // From here the requested colour wins over the strict RGB(0, 90, 0), which is still set.
    tool.EnableChangeColor();
    EXPECT_EQ(tool.SetTrueTextColor(RGB(200, 0, 0), true), RGB(200, 0, 0));
    SyVars::colorType = 3;
    EXPECT_EQ(tool.SetTrueTextColor(RGB(250, 250, 250), true), RGB(0, 0, 0));
    // The last argument allows the conversion: with false the near-white text colour stays as it
    // is even on white.
    EXPECT_EQ(tool.SetTrueTextColor(RGB(250, 250, 250), false), RGB(250, 250, 250));
    EXPECT_EQ(SetTextDrawingFlag(2), 0);
    // The same call gave black two checks earlier; text drawing flag 2 suppresses the conversion.
    // The flag is global and TearDown() sets it back to 0.
    EXPECT_EQ(tool.SetTrueTextColor(RGB(250, 250, 250), true), RGB(250, 250, 250));
}

TEST_F(DrawColorsTest, AreaCleaningIsWhiteOnPaper) {
    SyVars::mode = 2;
    EXPECT_EQ(GetColorForAreaCleaning(), 0xFFFFFFu);
    // In mode 1 the preview flag decides: white with it, the work window colour without it.
    SyVars::mode = 1;
    SyVars::printPreview = true;
    EXPECT_EQ(GetColorForAreaCleaning(), 0xFFFFFFu);
    SyVars::printPreview = false;
    EXPECT_EQ(GetColorForAreaCleaning(), GetWorkWindowColor());
}

TEST_F(DrawColorsTest, HiddenAndNaturalColours) {
    EXPECT_EQ(HiddenColor(RGB(255, 0, 0)), RGB(255, 213, 213));
    EXPECT_EQ(HiddenColor(RGB(0, 0, 255)), RGB(213, 213, 255));
    // Black and white meet in one light grey, so the lightness of the input is lost and only its
    // hue remains. Red agrees: its channels 255 and 213 average 234, next to the 233 here.
    EXPECT_EQ(HiddenColor(RGB(0, 0, 0)), RGB(233, 233, 233));
    EXPECT_EQ(HiddenColor(RGB(255, 255, 255)), RGB(233, 233, 233));
    EXPECT_EQ(NaturalColor(0x00FFFFFF, 0), 0x00FFFFFFu);
    EXPECT_EQ(NaturalColor(0, 0), 0u);
    // 255 * 77 / 256 = 76.7, cut to 76 = 0x4C in all three bytes. A tint of 0 leaves the plain
    // grey instead of turning it black.
    EXPECT_EQ(NaturalColor(0x00FF0000, 0), 0x004C4C4Cu) << "byte 2 weighs 77/256";
    // Grey 255·0.587 = 149 of 256, times the tint's bytes.
    EXPECT_EQ(NaturalColor(0x0000FF00, 0x00FF8000), (unsigned long)(149 * 255 / 256) << 16 | (149 * 128 / 256) << 8);
}

TEST_F(DrawColorsTest, ColourisingKeepsLightnessAndTakesTheTargetsHue) {
    // 0.25 * 255 = 63.75 and, below, 0.95 * 255 = 242.25; both are cut, not rounded.
    EXPECT_EQ(ColorizeColor(RGB(0, 0, 0), RGB(128, 128, 128)), RGB(63, 63, 63)) << "lightness raised to 0.25";
    EXPECT_EQ(ColorizeColor(RGB(255, 255, 255), RGB(128, 128, 128)), RGB(242, 242, 242)) << "capped at 0.95 for grey";
    const COLORREF c = ColorizeColor(RGB(128, 128, 128), RGB(255, 0, 0));
    // A COLORREF holds red in its lowest byte, then green, then blue. For a pure red hue green and
    // blue must be equal, whatever the lightness.
    EXPECT_GT(c & 0xFF, (c >> 8) & 0xFF) << "red hue";
    EXPECT_EQ((c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TEST_F(DrawColorsTest, PalettesFillTheColourTableOfAnIndexedImage) {
    QImage dib(4, 4, QImage::Format_Indexed8);
    // One entry more than the palette gets, so the test can see that the rest of the table is left
    // alone.
    dib.setColorTable({qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(2, 2, 2)});
    PaletteObject palette;
    EXPECT_FALSE(SetPalette(&dib, &palette)) << "an empty palette";
    palette.entries.Add(RGB(10, 20, 30));
    palette.entries.Add(RGB(40, 50, 60));
    EXPECT_TRUE(SetPalette(&dib, &palette));
    ASSERT_EQ(dib.colorTable().size(), 3);
    // A COLORREF and a QRgb hold red and blue in opposite places, so the entries must be
    // converted, not copied as numbers.
    EXPECT_EQ(dib.colorTable()[0], qRgb(10, 20, 30));
    EXPECT_EQ(dib.colorTable()[1], qRgb(40, 50, 60));
    EXPECT_EQ(dib.colorTable()[2], qRgb(2, 2, 2));
    EXPECT_FALSE(SetPalette(nullptr, &palette));
}

TEST_F(DrawColorsTest, ScreenFactorFromTheFontDpiKey) {
    struct Case {
        QByteArray value;
        float factor;
    };
    // The factor is the value over 96: hexadecimal 78 is 120, giving 1.25, and the string "144"
    // gives 1.5. A value of 1 would give about 0.01, but 1.0 is expected, as for a missing value.
    const Case cases[] = {{"dword:00000078", 1.25f}, {"dword:00000060", 1.0f}, {"dword:00000001", 1.0f},
                          {"\"144\"", 1.5f}, {"", 1.0f}};
    for (const Case& c : cases) {
        QByteArray reg = "Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontDPI]\r\n";
        // The empty case leaves the whole line out, so the key exists without its value.
        if (!c.value.isEmpty()) reg += "\"LogPixels\"=" + c.value + "\r\n";
        writeFile(path("registry.reg"), reg);
        setEnv(kRegistryFileVariable, path("registry.reg"));
        restart();
        // The file has changed, so the library is restarted and the factor reset before asking; an
        // answer from the previous case must not be returned.
        ResetRegistryScreenFactor();
        EXPECT_EQ(GetRegistryScreenFactor(), c.factor) << c.value.constData();
    }
    ResetRegistryScreenFactor();
    // 96 / 25.4 is a number of dots per millimetre, which makes 96 to the inch once multiplied by
    // 25.4. The registry file is emptied so that it contributes nothing.
    SyVars::InverseXDiskrete = 96 / 25.4;
    writeFile(path("registry.reg"), "");
    restart();
    EXPECT_EQ(DefaultResolution(), 96);
    ResetRegistryScreenFactor();
}

} // namespace
} // namespace ornil2
