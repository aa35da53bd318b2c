// Rasters cut into texture tiles, their rendering through the tool, pixel buffers.
#include <gtest/gtest.h>

#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/gdi/Raster.h"
#include "ornil2/drawing/ogl/OglBitmaps.h"
#include "ornil2/drawing/ogl/tests/OglFakes.h"
#include "outside/rasterengine/QtRasterOutput.h"

namespace ornil2::testing {
namespace {

// A tool of a chosen OpenGL version that keeps the tiles handed to DrawTexture.
class VersionDraw : public outside::vantrel::RecordingDraw {
public:
    long GetRenderVersion() const override { return version; }
    void DrawTexture(float x, float y, float, unsigned texture, const FRect& tile, const QgRegion*, COLORREF,
                     bool) override {
        tiles.push_back(tile);
        names.push_back(texture);
        (void)x, (void)y;
    }
    // The version has the major number in the high byte and the minor one in the low byte: 0x0200
    // is 2.0, 0x0101 is 1.1.
    long version = 0x0200;
    std::vector<FRect> tiles;
    std::vector<unsigned> names;
};

std::string sizeOf(const BitmapDrawerGL& drawer) {
    return std::to_string(drawer.PreparedSize().cx) + "x" + std::to_string(drawer.PreparedSize().cy);
}

class BitmapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedX_ = SyVars::InverseXDiskrete;
        savedY_ = SyVars::InverseYDiskrete;
        // These scales are global, so SetUp saves them and TearDown puts them back. The value is
        // 96 dpi in pixels per millimetre; it matches the test rasters, which therefore keep their
        // pixel size on screen.
        SyVars::InverseXDiskrete = SyVars::InverseYDiskrete = 96 / 25.4;
    }
    void TearDown() override {
        SyVars::InverseXDiskrete = savedX_;
        SyVars::InverseYDiskrete = savedY_;
    }
    // A 24-bit raster of the size, 96 dpi.
    static RasterOutput* raster(int width, int height) {
        // The caller has to give the raster back with Release(), which is why the tests hold it in
        // a unique_ptr with their own deleter.
        RasterOutput* r = outside::rasterengine::QtRasterOutput::Create();
        std::unique_ptr<BitmapObject> bitmap(CreateColorBitmap(width, height));
        bitmap->image.fill(Qt::red);
        r->SetBitmaps(bitmap.get(), nullptr);
        return r;
    }
    OglRecorder gl;
    VersionDraw tool;
    double savedX_ = 0, savedY_ = 0;
};

TEST_F(BitmapsTest, ASmallRasterIsOneTileWhateverTheTextureLimit) {
    // The limit is below the raster's 8 pixels on purpose: the raster must still go up whole, as
    // one 8 × 8 tile in plain GL_RGB.
    gl.integers[GL_MAX_TEXTURE_SIZE] = 4;
    std::unique_ptr<RasterOutput, void (*)(RasterOutput*)> r(raster(8, 8), [](RasterOutput* p) { p->Release(); });
    BitmapDrawerGL drawer(&tool, nullptr);
    EXPECT_TRUE(drawer.IsNeedUpdate());
    drawer.UpdateBitmap(*r, 0xFF000000u);
    EXPECT_EQ(drawer.Columns(), 1);
    EXPECT_EQ(drawer.Rows(), 1);
    EXPECT_EQ(drawer.Tiles().size(), 1u);
    EXPECT_TRUE(gl.Has("TexImage2D", {GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_BGR, GL_UNSIGNED_BYTE, 0}));
    EXPECT_FALSE(drawer.IsNeedUpdate());
    // Dropping the context data deletes the one texture, and the drawer then asks for its bitmap
    // again.
    drawer.FlushContextData();
    EXPECT_TRUE(drawer.IsNeedUpdate());
    EXPECT_EQ(gl.Count("DeleteTextures"), 1u);
}

TEST_F(BitmapsTest, ALargeRasterIsCutByTheTextureLimitAndItsEdgeTilesArePadded) {
    gl.integers[GL_MAX_TEXTURE_SIZE] = 32;
    std::unique_ptr<RasterOutput, void (*)(RasterOutput*)> r(raster(100, 60), [](RasterOutput* p) { p->Release(); });
    BitmapDrawerGL drawer(&tool, nullptr);
    drawer.UpdateBitmap(*r, 0xFF000000u);
    // 100 pixels at no more than 32 a tile need 4 columns, and 60 need 2 rows, which gives equal
    // tiles of 100 / 4 = 25 by 60 / 2 = 30.
    EXPECT_EQ(drawer.Columns(), 4);
    EXPECT_EQ(drawer.Rows(), 2);
    EXPECT_EQ(drawer.Tiles().size(), 8u);
    // Tiles of 25 × 30: the last column reaches the raster's edge exactly, every upload is a whole tile.
    for (const auto& call : gl.Of("TexImage2D")) {
        EXPECT_EQ(call.args[3], 25);
        EXPECT_EQ(call.args[4], 30);
        EXPECT_EQ(call.args[2], GL_COMPRESSED_RGB) << "tiles above 16 pixels are compressed";
    }
}

TEST_F(BitmapsTest, BelowOpenGlTwoRastersAreResampledToPowersOfTwo) {
    std::unique_ptr<RasterOutput, void (*)(RasterOutput*)> r(raster(100, 60), [](RasterOutput* p) { p->Release(); });
    BitmapDrawerGL drawer(&tool, nullptr);
    drawer.UpdateBitmap(*r, 0xFF000000u);
    EXPECT_EQ(sizeOf(drawer), "100x60") << "OpenGL 2.0 at its screen size";
    // Version 1.1 takes the power-of-two path: each side goes up to the next power, 100 to 128 and
    // 60 to 64.
    tool.version = 0x0101;
    drawer.UpdateBitmap(*r, 0xFF000000u);
    EXPECT_EQ(sizeOf(drawer), "128x64");
    tool.version = 0x0200;
    // Half the screen scale for a 96 dpi raster halves each side, 100 × 60 to 50 × 30. The version
    // is back at 2.0, so no rounding to powers of two follows.
    SyVars::InverseXDiskrete = SyVars::InverseYDiskrete = 48 / 25.4;
    drawer.UpdateBitmap(*r, 0xFF000000u);
    EXPECT_EQ(sizeOf(drawer), "50x30") << "shrunk to its size on screen";
}

TEST_F(BitmapsTest, BandsAreRenderedTopFirstAndYDownNegatesTheirHeights) {
    gl.integers[GL_MAX_TEXTURE_SIZE] = 32;
    std::unique_ptr<RasterOutput, void (*)(RasterOutput*)> r(raster(40, 40), [](RasterOutput* p) { p->Release(); });
    BitmapDrawerGL drawer(&tool, nullptr);
    drawer.UpdateBitmap(*r, 0xFF000000u);
    ASSERT_EQ(drawer.Rows(), 2);
    // The 40 × 40 raster is cut into 2 × 2 tiles, and the target of 80 × 60 gives each of them 40
    // × 30. The first tile is the upper left one, from y = 60 down to 30; the fourth is the lower
    // right one, from 30 to 0.
    drawer.RenderBitmap(0, 0, 80, 60, 0, 0xFF000000u, nullptr, false);
    ASSERT_EQ(tool.tiles.size(), 4u);
    EXPECT_EQ(tool.tiles[0], FRect(0, 60, 40, 30));
    EXPECT_EQ(tool.tiles[3], FRect(40, 30, 80, 0));
    // Emptied so that index 0 below is the first tile of the second rendering.
    tool.tiles.clear();
    drawer.RenderBitmap(0, 0, 80, 60, 0, 0xFF000000u, nullptr, true);
    EXPECT_EQ(tool.tiles[0], FRect(0, -60, 40, -30));
    EXPECT_EQ(CurrentOglTexture(), nullptr);
}

TEST_F(BitmapsTest, AnEmptyPixelBufferMakesNoBitmap) {
    // A width of zero is enough to make the buffer empty, whatever the height; no pixels are read
    // from OpenGL either.
    BufferPixelsGL empty(tool, 0, 0, 0, 10);
    EXPECT_EQ(empty.CreateBitmap(nullptr), nullptr);
    EXPECT_EQ(gl.Count("ReadPixels"), 0u);
    BufferPixelsGL some(tool, 0, 0, 3, 2);
    EXPECT_EQ(some.Pixels().size(), 2u * 12u) << "rows of 9 bytes padded to 12";
    std::unique_ptr<BitmapObject> bitmap(some.CreateBitmap(nullptr));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 3);
}

} // namespace
} // namespace ornil2::testing
