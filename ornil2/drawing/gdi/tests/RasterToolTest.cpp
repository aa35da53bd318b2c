// The raster drawing tool (pen cache, mix modes, regions, stippled bitmaps) and the bitmap utilities.
#include <gtest/gtest.h>

#include <QColor>
#include <cstring>
#include <memory>

#include "ornil2/drawing/gdi/BitmapUtils.h"
#include "ornil2/drawing/gdi/GrDrawGDI.h"
#include "outside/vantrel/RasterDraw.h"
#include "platform/testing/RequiredTool.h"

using namespace ornil2;
using outside::vantrel::RasterDraw;

// Defined in RasterTest.cpp, so the two files must be linked into one program. It returns -1 on
// failure, which the checks against 0 catch as well.
long DifferingPixels(const QImage& image, const char* scene);

namespace {

struct Canvas {
    // The fill can be chosen so that a test can tell pixels left alone from pixels painted white.
    Canvas(int w, int h, QRgb fill = 0xFFFFFFFF) {
        bitmap.reset(CreateColorBitmap(w, h));
        bitmap->image.fill(fill);
        dc = std::make_unique<GDC>(RasterDevice::CreateCompatible(nullptr), true);
        dc->SelectObject(bitmap.get());
    }
    // The context is dropped while the bitmap selected into it still exists.
    ~Canvas() { dc.reset(); }
    std::unique_ptr<BitmapObject> bitmap;
    std::unique_ptr<GDC> dc;
};

}  // namespace

// The pen cache is static and shared by all tools, so it is emptied on both sides of a test.
// Otherwise the list sizes checked here would depend on which tests ran before.
class RasterTool : public ::testing::Test {
protected:
    void SetUp() override { PenCache::Clear(); }
    void TearDown() override { PenCache::Clear(); }
};

TEST_F(RasterTool, PenCacheSharesLockedPensAndKeepsFifteenReleased) {
    Canvas c(10, 10);
    RasterDraw a, b;
    a.SetDrawDC(c.dc.get(), false, 0xFFFFFF);
    b.SetDrawDC(c.dc.get(), false, 0xFFFFFF);
    const DCPen red(RGB(255, 0, 0), 1, PS_SOLID);
    a.WantObjectPen(red);
    // The second request for an equal pen must find the first one's entry: one entry, two locks
    // and the same handle in both tools.
    b.WantObjectPen(red);
    ASSERT_EQ(PenCache::InUse().size(), 1u);
    EXPECT_EQ(PenCache::InUse()[0].locks, 2);
    EXPECT_EQ(a.LockedPen(), b.LockedPen());
    // The count is remembered here so that the later request can be shown to have created no
    // further pen.
    const unsigned created = PenCache::Created();
    // Each EndDraw gives back one lock. The pen moves to the released list only when the second
    // tool has let go as well.
    a.EndDraw();
    b.EndDraw();
    ASSERT_EQ(PenCache::Released().size(), 1u);
    EXPECT_TRUE(PenCache::InUse().empty());
    a.WantObjectPen(red);
    EXPECT_EQ(PenCache::Created(), created) << "taken from the released list, not made anew";
    EXPECT_EQ(PenCache::InUse()[0].locks, 1);
    a.EndDraw();

    HPEN first = nullptr;
    // The red pen from above is already released, so these sixteen bring the total to 17. With
    // room for 15, two have to go, and the loop's first pen must be one of them.
    for (unsigned n = 0; n < 16; ++n) {
        HPEN pen = nullptr;
        PenCache::LockPenFromCache(DCPen(RGB(n, 0, 0), 1, PS_SOLID), pen);
        if (n == 0) first = pen;
        PenCache::UnlockPenFromCache(pen);
    }
    EXPECT_EQ(PenCache::Released().size(), 15u);
    for (const auto& e : PenCache::Released()) EXPECT_NE(e.pen, first) << "the pen released first is deleted";
    a.SetDrawDC(nullptr, false, 0);
    b.SetDrawDC(nullptr, false, 0);
}

TEST_F(RasterTool, MixModesToolInfoAndRegions) {
    Canvas c(40, 40);
    RasterDraw tool;
    EXPECT_EQ(tool.GetROP2(), GrDraw::LogicCopy) << "without a context";
    tool.SetDrawDC(c.dc.get(), false, 0xFFFFFF);
    // R2_NOT is a mode the tool reports as LogicCopy, unlike the exclusive-or and merge modes set
    // below, which read back as themselves.
    c.dc->SetROP2(R2_NOT);
    EXPECT_EQ(tool.GetROP2(), GrDraw::LogicCopy);
    tool.SetROP2(GrDraw::LogicXor);
    EXPECT_EQ(c.dc->GetROP2(), R2_XORPEN);
    EXPECT_EQ(tool.GetROP2(), GrDraw::LogicXor);
    tool.SetROP2(GrDraw::LogicMerge);
    EXPECT_EQ(tool.GetROP2(), GrDraw::LogicMerge);

    char16_t info[8];
    // The marker fill shows how far GetToolInfo writes: three letters and the ending zero, with
    // the fifth character untouched.
    std::fill(std::begin(info), std::end(info), u'x');
    EXPECT_TRUE(tool.GetToolInfo(info));
    // The length 4 is given on both sides so that the ending zero is compared too; without it the
    // strings would stop at the third letter.
    EXPECT_EQ(std::u16string(info, 4), std::u16string(u"GDI\0", 4));
    EXPECT_EQ(info[4], u'x');

    RPArray<outside::quetra::QgPolygon> none;
    // No polygons give null, which is a different answer from the empty region further down.
    EXPECT_EQ(tool.CreateCorrectRgn(none), nullptr);
    // Two squares sharing an edge: the corrected region covers both without a seam.
    outside::quetra::QgPolygon left, right;
    // The squares span 5 to 15 and 15 to 25, so x = 15 is the shared edge. The point (15, 10)
    // tested below lies right on it.
    for (auto [x, y] : {std::pair{5, 5}, {15, 5}, {15, 15}, {5, 15}}) left.AddPoint(x, y);
    for (auto [x, y] : {std::pair{15, 5}, {25, 5}, {25, 15}, {15, 15}}) right.AddPoint(x, y);
    RPArray<outside::quetra::QgPolygon> two;
    two.Add(&left);
    two.Add(&right);
    // The caller owns the region that comes back and has to delete it.
    std::unique_ptr<RegionObject> region(tool.CreateCorrectRgn(two));
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->region.contains(QPoint(15, 10)));
    EXPECT_TRUE(region->region.contains(QPoint(20, 10)));
    EXPECT_FALSE(region->region.contains(QPoint(26, 10)));
    // The same square twice cancels out: an empty region, not null.
    RPArray<outside::quetra::QgPolygon> twice;
    twice.Add(&left);
    twice.Add(&left);
    std::unique_ptr<RegionObject> empty(tool.CreateCorrectRgn(twice));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->region.isEmpty());
    tool.SetDrawDC(nullptr, false, 0);
    EXPECT_EQ(tool.CreateCorrectRgn(two), nullptr) << "without a context";
}

TEST_F(RasterTool, ColourFillsAndLinesReachTheImage) {
    Canvas c(40, 40);
    RasterDraw tool;
    tool.SetDrawDC(c.dc.get(), false, 0xFFFFFF);
    tool.InitTool();
    outside::quetra::QgPolygon square;
    for (auto [x, y] : {std::pair{5, 5}, {15, 5}, {15, 15}, {5, 15}}) square.AddPoint(x, y);
    // The fill leaves out the right and bottom edges: of the square from 5 to 15 the pixel (10,
    // 10) is painted, but the corner (15, 15) is not.
    tool.ShowColorFill(square, RGB(0, 128, 0));
    EXPECT_EQ(FromQRgb(c.bitmap->image.pixel(10, 10)), RGB(0, 128, 0));
    EXPECT_EQ(FromQRgb(c.bitmap->image.pixel(15, 15)), RGB(255, 255, 255));
    tool.WantObjectPen(RGB(0, 0, 255), 1, PS_SOLID);
    tool.GoUp(0, 30);
    // 39.4 comes to column 39, and the end pixel of a line is left out, so 38 is the last blue
    // one.
    tool.GoDn(39.4, 30);
    EXPECT_EQ(FromQRgb(c.bitmap->image.pixel(38, 30)), RGB(0, 0, 255));
    EXPECT_EQ(FromQRgb(c.bitmap->image.pixel(39, 30)), RGB(255, 255, 255));
    // The arguments are a corner and a size: 20 + 5 makes columns 20 to 24, and (24, 4) is the
    // last pixel of the rectangle.
    tool.DrawRect(20, 0, 5, 5, RGB(255, 0, 0), GrDraw::LogicCopy);
    EXPECT_EQ(FromQRgb(c.bitmap->image.pixel(24, 4)), RGB(255, 0, 0));
    tool.EndDraw();
    tool.SetDrawDC(nullptr, false, 0);
}

TEST_F(RasterTool, StippledBitmapsShowTheirShareOfPixels) {
    SUITE_REQUIRE_PROGRAM(python, "python3", "python3");
    SUITE_REQUIRE_PROGRAM(compare, "compare", "imagemagick");
    Canvas c(48, 16, qRgb(200, 220, 240));
    std::unique_ptr<BitmapObject> picture(CreateColorBitmap(16, 16));
    // Red follows the column and green the row in steps of 16, up to 240, so all 256 pixels differ
    // and a shifted or swapped pixel shows up in the comparison.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture->image.setPixel(x, y, qRgb((x * 16) % 256, (y * 16) % 256, 64));
    RasterDraw tool;
    tool.SetDrawDC(c.dc.get(), false, 0xFFFFFF);
    const int alphas[3] = {10, 128, 250};
    // The copies stand side by side at columns 0, 16 and 32, filling the 48 columns, so one
    // reference picture covers a low, a middle and a high opacity.
    for (int k = 0; k < 3; ++k)
        tool.DrawAlphaBitmap(picture.get(), 0, 0, TRect(16 * k, 0, 16 * k + 16, 16), TRect(0, 0, 16, 16), 0, alphas[k]);
    EXPECT_EQ(DifferingPixels(c.bitmap->image, "stipple"), 0);
    tool.SetDrawDC(nullptr, false, 0);
}

TEST(BitmapUtilities, ColorizeImageKeepsTheKeyColourAndTheAlpha) {
    std::unique_ptr<BitmapObject> source(CreateColorBitmap(3, 1));
    // This is the key colour for a source without alpha. The result keeps its colour bytes but has
    // alpha 0.
    source->image.setPixel(0, 0, qRgb(0xC0, 0xC0, 0xC0));
    source->image.setPixel(1, 0, qRgb(10, 200, 30));
    source->image.setPixel(2, 0, qRgb(250, 250, 250));
    std::unique_ptr<BitmapObject> grey(ColorizeImage(source.get(), RGB(128, 128, 128)));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->bitsPixel, 32);
    EXPECT_EQ(grey->image.pixel(0, 0), 0x00C0C0C0u) << "the key colour of a 24-bit source stays";
    for (int x : {1, 2}) {
        const QRgb p = grey->image.pixel(x, 0);
        EXPECT_EQ(qRed(p), qGreen(p));
        EXPECT_EQ(qGreen(p), qBlue(p));
        // The brightness is held between 0.25 and 0.95 of the full range, with one step of
        // tolerance: 62 to 243. The nearly white source pixel of 250 therefore has to come down.
        EXPECT_GE(qRed(p), int(0.25 * 255) - 1);
        EXPECT_LE(qRed(p), int(0.95 * 255) + 1);
        EXPECT_EQ(qAlpha(p), 0);
    }
    // A red target gives red pixels (the channel order of the result is the pixel's own).
    std::unique_ptr<BitmapObject> red(ColorizeImage(source.get(), RGB(255, 0, 0)));
    // COLORREF holds red in its lowest byte and QRgb holds blue there, so a missed conversion
    // would turn this pixel blue.
    const QRgb r = red->image.pixel(1, 0);
    EXPECT_GT(qRed(r), qBlue(r));

    // A 32-bit source is treated by its own alpha: a pixel with alpha 0 loses its colour, and one
    // with 255 keeps that alpha and is coloured.
    std::unique_ptr<BitmapObject> alpha(CreateColorBitmap(2, 1, 32));
    alpha->image.setPixel(0, 0, qRgba(100, 150, 200, 0));
    alpha->image.setPixel(1, 0, qRgba(100, 150, 200, 255));
    std::unique_ptr<BitmapObject> out(ColorizeImage(alpha.get(), RGB(0, 0, 255)));
    EXPECT_EQ(out->image.pixel(0, 0) & 0xFFFFFF, 0u) << "alpha 0 gives 0 in all three colour bytes";
    EXPECT_EQ(qAlpha(out->image.pixel(1, 0)), 255);
    EXPECT_NE(out->image.pixel(1, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(ColorizeImage(nullptr, 0), nullptr);
}

TEST(BitmapUtilities, TransparentBlitLeavesOutTheKeyColourAfterStretching) {
    Canvas source(2, 2), dest(8, 8, qRgb(0, 0, 255));
    const QRgb key = qRgb(255, 0, 255);
    // The key colour sits on one diagonal and two different colours on the other, so a mirrored or
    // turned copy would fail.
    source.bitmap->image.setPixel(0, 0, key);
    source.bitmap->image.setPixel(1, 0, qRgb(10, 20, 30));
    source.bitmap->image.setPixel(0, 1, qRgb(40, 50, 60));
    source.bitmap->image.setPixel(1, 1, key);
    TransparentBlt(dest.dc->GetDevice(), 0, 0, 2, 2, source.dc->GetDevice(), 0, 0, FromQRgb(key));
    const QImage& d = dest.bitmap->image;
    EXPECT_EQ(d.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(d.pixel(1, 0), qRgb(10, 20, 30));
    EXPECT_EQ(d.pixel(0, 1), qRgb(40, 50, 60));
    EXPECT_EQ(d.pixel(2, 0), qRgb(0, 0, 255)) << "at the source size";
    // The last two arguments are the target size, and 2, 2 is the source size. Each source pixel
    // becomes a block of two by two: (1, 0) lands on columns 6 and 7, rows 4 and 5. The exact
    // colours expected also rule out any blending with the key colour at the block edges.
    TransparentBlt(dest.dc->GetDevice(), 4, 4, 2, 2, source.dc->GetDevice(), 0, 0, FromQRgb(key), 4, 4);
    EXPECT_EQ(d.pixel(4, 4), qRgb(0, 0, 255));
    EXPECT_EQ(d.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(d.pixel(6, 4), qRgb(10, 20, 30));
    EXPECT_EQ(d.pixel(7, 5), qRgb(10, 20, 30));
    EXPECT_EQ(d.pixel(4, 6), qRgb(40, 50, 60));
    EXPECT_EQ(d.pixel(7, 7), qRgb(0, 0, 255));
}

TEST(BitmapUtilities, PixelBufferKeepsARectangleOfTheDevice) {
    Canvas c(80, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) c.bitmap->image.setPixel(x, y, qRgb(x, y, 7));
    // The arguments are left, top, width and height. The last kept pixel (29, 39) therefore comes
    // from device pixel (10 + 29, 20 + 39) = (39, 59).
    std::unique_ptr<BufferPixels> buffer(NewBufferPixelsGDI(10, 20, 30, 40));
    std::unique_ptr<BitmapObject> kept(buffer->CreateBitmap(c.dc->GetDevice()));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Width(), 30);
    EXPECT_EQ(kept->Height(), 40);
    EXPECT_EQ(kept->image.pixel(0, 0), qRgb(10, 20, 7));
    EXPECT_EQ(kept->image.pixel(29, 39), qRgb(39, 59, 7));
}
