// Samples of lines painted into window areas by the line painter.
#include <gtest/gtest.h>

#include <memory>

#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/drawing/gdi/LinePainter.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"

using namespace ornil2;

class LinePainter : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {SyVars::XDiskrete, SyVars::YDiskrete, SyVars::InverseXDiskrete, SyVars::InverseYDiskrete};
        // Pixels of a quarter millimetre.
        SyVars::XDiskrete = SyVars::YDiskrete = 0.25;
        SyVars::InverseXDiskrete = SyVars::InverseYDiskrete = 4;
        bitmap_.reset(CreateColorBitmap(100, 20));
        bitmap_->image.fill(Qt::white);
        dc_ = std::make_unique<GDC>(RasterDevice::CreateCompatible(nullptr), true);
        dc_->SelectObject(bitmap_.get());
    }
    void TearDown() override {
        dc_.reset();
        SyVars::XDiskrete = saved_[0];
        SyVars::YDiskrete = saved_[1];
        SyVars::InverseXDiskrete = saved_[2];
        SyVars::InverseYDiskrete = saved_[3];
    }
    void paint(OpeCastomType kind, void* data, COLORREF background = RGB(255, 255, 255)) {
        GrLinePainterOnParentDC painter(0, kind, 2.0f);
        TRect rect(0, 0, 100, 20);
        painter.PaintObject(rect, *dc_, background, data);
    }
    int inked(int y) const {
        int n = 0;
        for (int x = 0; x < 100; ++x) n += (bitmap_->image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }
    std::array<double, 4> saved_{};
    std::unique_ptr<BitmapObject> bitmap_;
    std::unique_ptr<GDC> dc_;
};

TEST_F(LinePainter, APenSampleRunsAcrossTheMiddleWithinItsMargins) {
    GrPen pen(RGB(0, 0, 0), 1, PS_SOLID);
    paint(1, &pen);
    const QImage& image = bitmap_->image;
    EXPECT_EQ(image.pixel(8, 10) & 0xFFFFFF, 0u) << "2 mm in: pixel 8";
    EXPECT_EQ(image.pixel(91, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(7, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(92, 10) & 0xFFFFFF, 0xFFFFFFu) << "the end at 92 is left out";
    EXPECT_EQ(inked(10), 84);
    EXPECT_EQ(inked(9), 0);
    EXPECT_EQ(inked(11), 0);
}

// The painter's segment drawing without the background fill, to draw a sample over itself.
struct SamplePainter : GrLinePainterOnParentDC {
    using GrLinePainterOnParentDC::GrLinePainterOnParentDC;
    using GrLinePainterOnParentDC::PaintObjectByType;
};

TEST_F(LinePainter, APhantomDrawnTwiceLeavesTheAreaAsItWas) {
    GrPen pen(RGB(255, 0, 0), 1, PS_SOLID);
    SamplePainter painter(0, 2, 2.0f);
    TRect rect(0, 0, 100, 20);
    painter.PaintObject(rect, *dc_, RGB(10, 30, 200), &pen);
    // The background fills the area within the clip one pixel inside it.
    int drawn = 0;
    for (int x = 1; x < 99; ++x) drawn += bitmap_->image.pixel(x, 10) != qRgb(10, 30, 200);
    EXPECT_EQ(drawn, 84);
    dc_->PushClipRect(TRect(1, 1, 99, 19));
    painter.PaintObjectByType(rect, &pen);
    dc_->PopClipRgn();
    for (int x = 1; x < 99; ++x) EXPECT_EQ(bitmap_->image.pixel(x, 10), qRgb(10, 30, 200)) << x;
}

TEST_F(LinePainter, StylesOfTheBankAndOnlyTheBackgroundForOtherKinds) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    // Kind 3 without data: the bank's current style (a solid one draws the whole sample).
    bank.SetCurrentIdIn(WsStyleId(1, WsStyleId::SystemStyle));
    paint(3, nullptr);
    EXPECT_GE(inked(10), 84);
    // A centre line is laid out for a sample of D + 2I + 15 mm first (the dot and interval lengths of
    // the centre-line options).
    GrAxialCurveStyle* axial = nullptr;
    for (unsigned short n = 0; n < 24 && !axial; ++n)
        axial = dynamic_cast<GrAxialCurveStyle*>(&bank.GetCurveStyle(WsStyleId(n, WsStyleId::SystemStyle)));
    ASSERT_NE(axial, nullptr);
    bitmap_->image.fill(Qt::white);
    paint(3, axial);
    AxialOpt& opt = *GrAxialCurveStyle::axialOpt;
    EXPECT_DOUBLE_EQ(axial->GetLength(), opt.GetOptAxialDottedLineLength() + 2 * opt.GetOptAxialIntervalLength() + 15);
    EXPECT_GT(inked(10), 0);
    EXPECT_LT(inked(10), 84) << "with its gaps";
    // Any other kind: the background alone.
    GrPen pen(0, 1, PS_SOLID);
    paint(4, &pen, RGB(0, 128, 0));
    for (int y : {1, 10, 18})
        for (int x : {1, 50, 98}) EXPECT_EQ(bitmap_->image.pixel(x, y), qRgb(0, 128, 0));
    EXPECT_EQ(bitmap_->image.pixel(0, 10), qRgb(255, 255, 255)) << "the clip is one pixel inside the area";
}
