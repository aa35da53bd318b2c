// The OpenGL back end on Mesa: a bitmap context on an offscreen surface, its pixels read back.
// Its suites run on an X server of their own (xvfb-run, the xcb platform): Qt makes no GL context without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/gdi/RasterDevice.h"
#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/gdi/RasterDevice.h"
#include "ornil2/drawing/ogl/DrawOGL.h"
#include "ornil2/drawing/ogl/GrDrawCache.h"
#include "ornil2/drawing/ogl/OglApi.h"
#include "outside/vantrel/GlDraw.h"
#include "outside/vantrel/RasterDraw.h"
#include "outside/vantrel/RecordingDraw.h"
#include "platform/testing/RequiredTool.h"

namespace ornil2::testing {
namespace {

class MesaOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_DISPLAY();
        bitmap.reset(CreateColorBitmap(64, 16));
        bitmap->image.fill(Qt::white);
        dc = std::make_unique<GDC>(RasterDevice::CreateCompatible(nullptr), true);
        dc->SelectObject(bitmap.get());
        ogl = std::make_unique<DrawOGL>(tool, false);
        ogl->SetDrawDC(dc.get());
        made = ogl->Create(dc.get(), false);
    }
    void TearDown() override {
        if (ogl) ogl->Destroy();
        ogl.reset();
        dc.reset();
    }
    outside::vantrel::RecordingDraw tool;
    std::unique_ptr<BitmapObject> bitmap;
    std::unique_ptr<GDC> dc;
    std::unique_ptr<DrawOGL> ogl;
    bool made = false;
};

TEST_F(MesaOnDisplay, TheVersionIsThatOfTheContext) {
    ASSERT_TRUE(made);
    const char* version = reinterpret_cast<const char*>(Gl().GetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(ogl->GetOglVersion(), OglVersionOf(version));
    EXPECT_GE(ogl->GetOglVersion(), 0x0201) << version;
    EXPECT_FALSE(ogl->IsAccelerated()) << "llvmpipe renders in software";
}

TEST_F(MesaOnDisplay, ALineWithTheFirstStyleShowsRunsOfEightLitAndEightUnlitPixels) {
    ASSERT_TRUE(made);
    ogl->SetViewport(Viewport{0, 0, 64, 16});
    ogl->InitMatrix();
    ogl->SetBkgColor(0xFFFFFF);
    ogl->BeginDraw(false);
    ogl->SetColor(0x000000);
    ogl->SetLineWidth(1);
    ogl->SetLineStyle(1);
    ogl->GoUp(0, 8.5);
    ogl->GoDn(64, 8.5);
    Gl().Finish();
    std::vector<unsigned char> row(64 * 4);
    // Window row 8 from the top is OpenGL row 16 - 1 - 8 = 7.
    Gl().ReadPixels(0, 7, 64, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    std::string pattern;
    for (int x = 0; x < 64; ++x) pattern += row[std::size_t(x) * 4] < 128 ? '#' : '.';
    EXPECT_EQ(pattern, "########........########........########........########........");
    ogl->EndDraw();
    // The frame went to the memory context's image.
    EXPECT_EQ(bitmap->image.pixel(0, 8) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(bitmap->image.pixel(8, 8) & 0xFFFFFF, 0xFFFFFFu);
}

// The dark pixels of a row band of the bitmap context's picture.
int darkPixels(const QImage& image, int top, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// Through the host's kind of OpenGL tool, which hands the pens to the back end.
class MesaTextOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_DISPLAY();
        bitmap.reset(CreateColorBitmap(160, 80));
        bitmap->image.fill(Qt::white);
        dc = std::make_unique<GDC>(RasterDevice::CreateCompatible(nullptr), true);
        dc->SelectObject(bitmap.get());
        tool.SetDrawDC(dc.get(), false, 0xFFFFFF);
        made = tool.Create(false, false);
        if (!made) return;
        ogl = &tool.Ogl();
        ogl->SetViewport(Viewport{0, 0, 160, 80});
        ogl->InitMatrix();
        ogl->SetBkgColor(0xFFFFFF);
        ogl->BeginDraw(false);
    }
    void TearDown() override {
        tool.Destroy();
        tool.SetDrawDC(nullptr, false, 0);
        dc.reset();
    }
    std::unique_ptr<BitmapObject> bitmap;
    std::unique_ptr<GDC> dc;
    outside::vantrel::GlDraw tool;
    DrawOGL* ogl = nullptr;
    bool made = false;
    static LOGFONTW sans(int height) {
        LOGFONTW f;
        f.lfHeight = height;
        f.lfWeight = 400;
        const char16_t face[] = u"Liberation Sans";
        std::copy(std::begin(face), std::end(face), f.lfFaceName);
        return f;
    }
};

TEST_F(MesaTextOnDisplay, ModelAndInterfaceTextsAreDrawnFromTheirGlyphs) {
    ASSERT_TRUE(made);
    std::unique_ptr<FontObject> model(CreateFontIndirect(sans(-20)));
    ogl->GlSetFont(model.get());
    ogl->SetTextColor(0x000000);
    ogl->GlTextOut(4, 20, 0, u"Model");
    std::unique_ptr<FontObject> gui(CreateFontIndirect(sans(-14)));
    ogl->GuiTextOut(4, 42, u"Interface", 0x000000, gui.get());
    // 24 pixels: an anti-aliased interface font.
    std::unique_ptr<FontObject> large(CreateFontIndirect(sans(-24)));
    ogl->GuiTextOut(4, 74, u"Grey", 0x000000, large.get());
    ogl->EndDraw();
    // Whole glyphs: strokes of about two pixels over the letters' heights.
    EXPECT_GT(darkPixels(bitmap->image, 0, 24), 200) << "the model text";
    EXPECT_GT(darkPixels(bitmap->image, 26, 48), 100) << "the interface text";
    EXPECT_GT(darkPixels(bitmap->image, 50, 80), 150) << "the anti-aliased interface text";
    EXPECT_EQ(darkPixels(bitmap->image, 0, 2), 0) << "nothing above the glyphs";
    ogl->RemoveFont(gui.get());
    ogl->RemoveFont(large.get());
    ogl->GlSetFont(nullptr);
    ogl->RemoveFont(model.get());
}

TEST_F(MesaTextOnDisplay, ARecordedCacheReplaysItsLinesAndFills) {
    ASSERT_TRUE(made);
    GrDrawCache cache;
    ogl->SetCurrentCache(&cache);
    ogl->GlWantPen(DCPen(0x000000, 1, 0));
    ogl->GoUp(10, 10.5);
    ogl->GoDn(150, 10.5);
    outside::quetra::QgPolygon square;
    for (auto [x, y] : {std::pair{20, 30}, {60, 30}, {60, 44}, {20, 44}}) square.AddPoint(x, y);
    ogl->ShowColorFill(square, 0x0000FF);
    ogl->SetCurrentCache(nullptr);
    EXPECT_EQ(bitmap->image.pixel(80, 10) & 0xFFFFFF, 0xFFFFFFu) << "recording draws nothing";
    std::vector<std::pair<DrawCacheData, const GrDrawCache*>> view{{DrawCacheData{}, &cache}};
    ogl->DrawCache(view, 1, 0, 0);
    ogl->EndDraw();
    EXPECT_EQ(bitmap->image.pixel(80, 10) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(bitmap->image.pixel(40, 37) & 0xFFFFFF, 0xFF0000u) << "the fill in red (0x0000FF is red)";
}

// The dark pixels across a horizontal line, down the column x, and across a vertical one, along the row y.
std::pair<int, int> darkAcross(const QImage& image, int x, int y) {
    int down = 0, along = 0;
    for (int r = 0; r < image.height(); ++r) down += qGray(image.pixel(x, r)) < 128;
    for (int c = 0; c < image.width(); ++c) along += qGray(image.pixel(c, y)) < 128;
    return {down, along};
}

// A horizontal line (10, 40)-(100, 40) and a vertical one (130, 10)-(130, 70) with a pen of the width.
void drawCross(GrDraw& tool, int width) {
    tool.WantObjectPen(0x000000, static_cast<unsigned char>(width), PS_SOLID);
    tool.GoUp(10, 40);
    tool.GoDn(100, 40);
    tool.GoUp(130, 10);
    tool.GoDn(130, 70);
}

// A pen's width in pixels is what a tool draws with, on the raster back end as on OpenGL.
TEST_F(MesaTextOnDisplay, PensCoverAsManyPixelsAcrossAsTheyAreWideOnBothBackEnds) {
    ASSERT_TRUE(made);
    std::unique_ptr<BitmapObject> picture(CreateColorBitmap(160, 80));
    auto rasterDc = std::make_unique<GDC>(RasterDevice::CreateCompatible(nullptr), true);
    rasterDc->SelectObject(picture.get());
    outside::vantrel::RasterDraw raster;
    raster.SetDrawDC(rasterDc.get(), false, 0xFFFFFF);
    raster.InitTool();
    for (int width = 1; width <= 6; ++width) {
        drawCross(tool, width);
        ogl->EndDraw();
        EXPECT_EQ(darkAcross(bitmap->image, 50, 20), std::make_pair(width, width)) << "OpenGL, width " << width;
        ogl->BeginDraw(false);
        picture->image.fill(Qt::white);
        drawCross(raster, width);
        EXPECT_EQ(darkAcross(picture->image, 50, 20), std::make_pair(width, width)) << "raster, width " << width;
    }
    raster.EndDraw();
    raster.SetDrawDC(nullptr, false, 0);
}

} // namespace
} // namespace ornil2::testing

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
