// The OpenGL back end on Mesa: a bitmap context on an offscreen surface, its pixels read back.
// Runs under xvfb-run on the xcb platform (Qt makes no GL context without a display).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/gdi/RasterDevice.h"
#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/gdi/RasterDevice.h"
#include "ornil2/drawing/ogl/DrawOGL.h"
#include "ornil2/drawing/ogl/OglApi.h"
#include "outside/vantrel/RecordingDraw.h"

namespace ornil2::testing {
namespace {

class MesaTest : public ::testing::Test {
protected:
    void SetUp() override {
        bitmap.reset(CreateColorBitmap(64, 16));
        bitmap->image.fill(Qt::white);
        dc = std::make_unique<GDC>(RasterDevice::CreateCompatible(nullptr), true);
        dc->SelectObject(bitmap.get());
        ogl = std::make_unique<DrawOGL>(tool, false);
        ogl->SetDrawDC(dc.get());
        made = ogl->Create(dc.get(), false);
    }
    void TearDown() override {
        ogl->Destroy();
        ogl.reset();
        dc.reset();
    }
    outside::vantrel::RecordingDraw tool;
    std::unique_ptr<BitmapObject> bitmap;
    std::unique_ptr<GDC> dc;
    std::unique_ptr<DrawOGL> ogl;
    bool made = false;
};

TEST_F(MesaTest, TheVersionIsThatOfTheContext) {
    ASSERT_TRUE(made);
    const char* version = reinterpret_cast<const char*>(Gl().GetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(ogl->GetOglVersion(), OglVersionOf(version));
    EXPECT_GE(ogl->GetOglVersion(), 0x0201) << version;
    EXPECT_FALSE(ogl->IsAccelerated()) << "llvmpipe renders in software";
}

TEST_F(MesaTest, ALineWithTheFirstStyleShowsRunsOfEightLitAndEightUnlitPixels) {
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

} // namespace
} // namespace ornil2::testing

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
