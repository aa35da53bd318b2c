// The raster device and its context: limited lines, conversions, clip stack, dotted lines; the pixels
// are compared with pictures a python3 script draws from the same rules.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "ornil2/drawing/gdi/GDC.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"

using namespace ornil2;

namespace {

// A white image with a memory or window context on it.
struct Surface {
    // Both kinds of context end up drawing on bitmap->image, so the tests read pixels the same
    // way. A window context wraps the image directly, while a memory context reaches it through
    // the selected bitmap. The white fill comes first because the checks take white to mean not
    // drawn.
    Surface(int w, int h, bool window) {
        bitmap.reset(CreateColorBitmap(w, h));
        bitmap->image.fill(Qt::white);
        if (window) {
            dc = std::make_unique<GDC>(new RasterDevice(&bitmap->image, RasterDevice::Window), true);
        } else {
            dc = std::make_unique<GDC>(RasterDevice::CreateCompatible(nullptr), true);
            dc->SelectObject(bitmap.get());
        }
    }
    // The context goes before the bitmap whose image it draws on. The explicit reset keeps that
    // order even if the two members are ever rearranged.
    ~Surface() { dc.reset(); }
    const QImage& Image() const { return bitmap->image; }
    std::unique_ptr<BitmapObject> bitmap;
    std::unique_ptr<GDC> dc;
};

}  // namespace

// Pixels of an image that differ from the reference scene, counted by ImageMagick's compare.
long DifferingPixels(const QImage& image, const char* scene) {
    QTemporaryDir dir;
    const QString png = dir.filePath("drawn.png"), ppm = dir.filePath("reference.ppm");
    if (!image.save(png)) return -1;
    const auto reference = suite::testing::RunProgram(
        "python3", {QStringLiteral(SUITE_TEST_DATA_DIR "/tests/raster_reference.py"), scene, ppm});
    if (reference.exitCode != 0) {
        ADD_FAILURE() << reference.errors.toStdString();
        return -1;
    }
    // compare prints the AE count on its error stream, which is why errors is parsed below as the
    // result. Its exit code is not tested, since it is also non-zero when the pictures merely
    // differ. The null: output throws the difference picture away.
    const auto compared = suite::testing::RunProgram("compare", {"-metric", "AE", png, ppm, "null:"});
    bool ok = false;
    const long n = QString::fromLatin1(compared.errors).trimmed().toLong(&ok);
    if (!ok) ADD_FAILURE() << "compare said: " << compared.errors.toStdString();
    return ok ? n : -1;
}

TEST(RasterContext, WindowContextKeepsLinesWithinTheLimitsAndMemoryContextPassesThemWhole) {
    SUITE_REQUIRE_PROGRAM(python, "python3", "python3");
    SUITE_REQUIRE_PROGRAM(compare, "compare", "imagemagick");
    for (const bool window : {true, false}) {
        Surface s(300, 220, window);
        GDC& dc = *s.dc;
        EXPECT_EQ(dc.IsBigCoordinates(), !window);
        dc.MoveTo(0, 0);
        // The line falls one row for every two columns. Cut at x = 8191 it is at y = 8191 / 2 =
        // 4095.5, which gives the 4096 expected of the window context.
        dc.LineTo(20000, 10000);
        const TPoint end = dc.GetDevice()->GetCurrentPositionEx();
        if (window) EXPECT_EQ(end, (TPoint{8191, 4096})) << "4095.5 is taken away from zero";
        else EXPECT_EQ(end, (TPoint{20000, 10000}));
        dc.MoveTo(9000, 100);
        dc.LineTo(9500, 200);
        if (window) {
            // Both ends, x = 9000 and x = 9500, lie past 8191, so the device position must still
            // be the one left by the first line.
            EXPECT_EQ(dc.GetDevice()->GetCurrentPositionEx(), (TPoint{8191, 4096})) << "nothing drawn beyond the limit";
        }
        // The start (9500, 200) is outside the limit, but the line comes back inside. The logical
        // position must therefore have been kept although the device was not moved there.
        dc.LineTo(100, 200);
        EXPECT_EQ(dc.GetDevice()->GetCurrentPositionEx(), (TPoint{100, 200}));
        // Back to where it is: nothing changes.
        dc.LineTo(100, 200);
        // Both ends are outside the limits here, yet the middle crosses the image, so the line has
        // to be cut at both sides and not dropped.
        dc.MoveTo(-10000, 5);
        dc.LineTo(10000, 5);
        if (window) { EXPECT_EQ(dc.GetDevice()->GetCurrentPositionEx(), (TPoint{8191, 5})); }
        EXPECT_EQ(DifferingPixels(s.Image(), window ? "window-lines" : "memory-lines"), 0);
        // The end pixel of a line is left out.
        EXPECT_EQ(s.Image().pixel(299, 5) & 0xFFFFFF, 0u);
        // (100, 200) is where the line from the right ended, so it stays white, while column 299
        // above lies inside its line and is black.
        EXPECT_EQ(s.Image().pixel(100, 200) & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST(RasterContext, FractionalConversionsResolutionAndClipStack) {
    Surface s(100, 100, false);
    GDC& dc = *s.dc;
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(254, 254);
    dc.SetViewportExt(100, 100);
    // 254 logical units span 100 pixels, so one pixel is 2.54 units. The floating overload keeps
    // the fraction, and the whole-number one below rounds it to 3.
    Point_<double> p(1, 1);
    dc.DPtoLP(p);
    EXPECT_DOUBLE_EQ(p.x, 2.54);
    EXPECT_DOUBLE_EQ(p.y, 2.54);
    TPoint whole{1, 1};
    dc.DPtoLP(whole);
    EXPECT_EQ(whole, (TPoint{3, 3}));
    EXPECT_EQ(dc.DPtoLPLen(100), 254);
    EXPECT_EQ(dc.LPtoDPLen(254), 100);

    EXPECT_EQ(dc.GetDPI_X(), 96);
    // The local value replaces the resolution on both axes until it is cleared, and then the
    // device's own 96 shows again.
    dc.SetLocalDPI(300);
    EXPECT_EQ(dc.GetDPI_X(), 300);
    EXPECT_EQ(dc.GetDPI_Y(), 300);
    dc.ClearLocalDPI();
    EXPECT_EQ(dc.GetDPI_Y(), 96);

    RegionObject clip;
    // A push needs its pop even when the region is null. GetClipRgn returning 0 means that no clip
    // region is set.
    dc.PushClipRgn(nullptr, false, RGN_AND);
    EXPECT_EQ(dc.GetClipRgn(&clip), 0) << "a null region leaves the context unclipped";
    dc.PopClipRgn();
    EXPECT_EQ(dc.GetClipRgn(&clip), 0);
    dc.PopClipRgn();  // an empty stack is left alone
    EXPECT_EQ(dc.ClipDepth(), 0u);

    // Nested rectangles clip to their intersection and come off in order.
    dc.SetMapMode(MM_TEXT);
    // The two rectangles share 40 to 60 on both axes. Of the probes, 45 lies in both, 65 only in
    // the second and 20 only in the first, so a fill of the whole image may reach 45 alone.
    dc.PushClipRect(TRect(10, 10, 60, 60));
    dc.PushClipRect(TRect(40, 40, 90, 90));
    HBRUSH black = CreateSolidBrush(0);
    dc.FillRect(TRect(0, 0, 100, 100), black);
    EXPECT_EQ(s.Image().pixel(45, 45) & 0xFFFFFF, 0u);
    EXPECT_EQ(s.Image().pixel(65, 65) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(s.Image().pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    // With the second rectangle gone the first one clips alone: 20 is now filled, and 65 is still
    // outside.
    dc.PopClipRgn();
    dc.FillRect(TRect(0, 0, 100, 100), black);
    EXPECT_EQ(s.Image().pixel(20, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(s.Image().pixel(65, 65) & 0xFFFFFF, 0xFFFFFFu);
    dc.PopClipRgn();
    EXPECT_EQ(dc.GetClipRgn(&clip), 0);
    DeleteObject(black);
}

TEST(RasterContext, DottedLinesAlternateTwoPixelsOfEachColourWithAPeriodOfFour) {
    SUITE_REQUIRE_PROGRAM(python, "python3", "python3");
    SUITE_REQUIRE_PROGRAM(compare, "compare", "imagemagick");
    Surface s(40, 12, false);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    s.dc->DrawDottedLine(0, 0, 8, 0, red, blue, 0, 0);
    // The phase follows x + y, not the distance from the start: a remainder of 2 or 3 by four
    // takes the first colour. On this row pixel 0 has the sum 2 and is red, whereas pixel 0 of row
    // 0 is blue.
    s.dc->DrawDottedLine(0, 2, 30, 2, red, blue, 0, 0);
    s.dc->DrawDottedLine(-8, 6, 30, 6, red, blue, 0, 0);
    const QImage& image = s.Image();
    auto at = [&](const QImage& i, int x, int y) { return FromQRgb(i.pixel(x, y)); };
    for (int x : {2, 3, 6, 7}) EXPECT_EQ(at(image, x, 0), red) << x;
    for (int x : {0, 1, 4, 5}) EXPECT_EQ(at(image, x, 0), blue) << x;
    EXPECT_EQ(at(image, 8, 0), RGB(255, 255, 255)) << "the end is left out";
    EXPECT_EQ(DifferingPixels(image, "dotted"), 0);
    // Left of the origin the period goes on: logical -8 .. -1 seen through a shifted viewport.
    Surface shifted(20, 2, false);
    // The origin moves logical -8 to column 2, so the check below reads column x + 10.
    shifted.dc->SetViewportOrg(10, 0);
    shifted.dc->DrawDottedLine(-8, 0, 8, 0, red, blue, 0, 0);
    // The C++ remainder of a negative number is negative or zero, so 4 is added before the second
    // remainder. For x = -1 that is -1 + 4 = 3, red; for x = -4 it is 0, blue.
    for (int x = -8; x < 8; ++x) EXPECT_EQ(at(shifted.Image(), x + 10, 0), (x % 4 + 4) % 4 >= 2 ? red : blue) << x;

    // In exclusive-or mode only the first phase is drawn, and drawing again takes it back.
    Surface x(40, 4, false);
    x.dc->DrawDottedLine(0, 1, 30, 1, red, blue, 1, 0);
    EXPECT_NE(FromQRgb(x.Image().pixel(1, 1)), RGB(255, 255, 255)) << "x + y = 2: first phase";
    EXPECT_EQ(FromQRgb(x.Image().pixel(3, 1)), RGB(255, 255, 255)) << "x + y = 4: second phase, skipped";
    x.dc->DrawDottedLine(0, 1, 30, 1, red, blue, 1, 0);
    EXPECT_EQ(FromQRgb(x.Image().pixel(1, 1)), RGB(255, 255, 255));
}

TEST(RasterContext, PixelRulesOfRectanglesPolygonsAndMixModes) {
    Surface s(20, 20, false);
    GDC& dc = *s.dc;
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    // The former brush is kept so that it can be selected again before the grey one is deleted.
    HBRUSH old = dc.SelectBrush(grey);
    dc.Rectangle(2, 2, 8, 8);
    const QImage& im = s.Image();
    EXPECT_EQ(FromQRgb(im.pixel(2, 2)), 0u) << "the outline";
    EXPECT_EQ(FromQRgb(im.pixel(7, 7)), 0u);
    EXPECT_EQ(FromQRgb(im.pixel(8, 8)), RGB(255, 255, 255)) << "right and bottom edges left out";
    EXPECT_EQ(FromQRgb(im.pixel(4, 4)), RGB(128, 128, 128));
    // An exclusive-or pen drawn twice leaves the image as it was.
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN oldPen = dc.SelectPen(red);
    dc.SetROP2(R2_XORPEN);
    // im refers to the live image, so a deep copy is needed to have something to compare with
    // after drawing.
    const QImage before = im.copy();
    dc.MoveTo(0, 10);
    dc.LineTo(19, 15);
    EXPECT_NE(im, before);
    // LineTo moved the position to (19, 15), so the start has to be set again to cover exactly the
    // same pixels.
    dc.MoveTo(0, 10);
    dc.LineTo(19, 15);
    EXPECT_EQ(im, before);
    dc.SetROP2(R2_COPYPEN);
    dc.SelectPen(oldPen);
    DeleteObject(red);
    // A bow-tie polygon fills by the alternate rule.
    const TPoint square[] = {{10, 0}, {20, 0}, {20, 10}, {10, 10}};
    // The corners run round the square in order, so the region is a single rectangle: GetRgnBox
    // reports SIMPLEREGION and the right edge is 20.
    HRGN region = CreatePolygonRgn(square, 4, ALTERNATE);
    TRect box;
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    DeleteObject(region);
    dc.SelectBrush(old);
    DeleteObject(grey);
}
