// The OpenGL back end's state, frame and output calls, with the calls recorded.
#include <gtest/gtest.h>

#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/gdi/RasterDevice.h"
#include "ornil2/drawing/ogl/GrDrawCache.h"
#include "ornil2/drawing/ogl/OglFonts.h"
#include "ornil2/drawing/ogl/tests/OglFakes.h"

namespace ornil2::testing {
namespace {

// Drives the OpenGL back end with recorded calls in place of a driver and judges it by the calls
// that reach gl. make() creates the back end for the wanted kind of context, and gl.Clear()
// separates the calls of the setup from those of the step under test. Two rules recur: a state
// that is already set is not sent again, and while a draw cache is current, output goes into the
// cache and not to OpenGL. Objects local to a test, such as a cache or a device context, are
// detached from the back end before the test ends.
TEST_F(OglToolTest, LineStylesSetTheStipplePatternOnlyWhenItChanges) {
    ASSERT_TRUE(make(false, false));
    ogl->SetLineStyle(1);
    EXPECT_TRUE(gl.Has("LineStipple", {1, 0x00FF}));
    EXPECT_TRUE(gl.Has("Enable", {GL_LINE_STIPPLE}));
    gl.Clear();
    ogl->SetLineStyle(1);
    EXPECT_EQ(gl.calls.size(), 0u) << gl.Trace();
    const struct {
        unsigned style;
        // The order of the rows matters: style 9 has to follow style 5, whose pattern it shares,
        // to show that an unchanged pattern is not sent again.
        double pattern;
    } patterns[] = {{2, 0xCCCC}, {3, 0x10FE}, {4, 0x24FF}, {5, 0x0000}, {9, 0x0000}};
    for (const auto& p : patterns) {
        gl.Clear();
        ogl->SetLineStyle(p.style);
        if (p.style == 9)
            EXPECT_EQ(gl.Count("LineStipple"), 0u) << "the same pattern as style 5";
        else
            EXPECT_TRUE(gl.Has("LineStipple", {1, p.pattern})) << p.style << ": " << gl.Trace();
        EXPECT_EQ(gl.Count("Enable"), 0u) << "already on";
    }
    EXPECT_EQ(ogl->GetContext()->StipplePattern(), 0x0000) << "style 5 and above draw nothing";
    gl.Clear();
    ogl->SetLineStyle(0);
    EXPECT_EQ(gl.Trace(), "Disable(" + std::to_string(GL_LINE_STIPPLE) + ") ");
}

TEST_F(OglToolTest, NoColourAndTheCurrentWidthMakeNoCall) {
    ASSERT_TRUE(make(false, false));
    ogl->SetColor(0xFF000000u);
    // Width 1 is what a new context starts with, so asking for it changes nothing.
    ogl->SetLineWidth(1);
    EXPECT_EQ(gl.calls.size(), 0u) << gl.Trace();
    // The low byte of a COLORREF is red: 0x00332211 arrives as red 0x11, green 0x22 and blue 0x33.
    ogl->SetColor(0x00332211u);
    EXPECT_TRUE(gl.Has("Color3ub", {0x11, 0x22, 0x33}));
    ogl->SetLineWidth(3);
    ogl->SetLineWidth(3);
    EXPECT_EQ(gl.Count("LineWidth"), 1u);
}

TEST_F(OglToolTest, LogicOperationsSwitchTheColourLogicOperation) {
    ASSERT_TRUE(make(false, false));
    ogl->SetROP2(GrDraw::LogicCopy);
    // The trace is compared whole: copy just turns the logic operation off and sends no LogicOp
    // call.
    EXPECT_EQ(gl.Trace(), "Disable(" + std::to_string(GL_COLOR_LOGIC_OP) + ") ");
    gl.Clear();
    ogl->SetROP2(GrDraw::LogicXor);
    EXPECT_TRUE(gl.Has("LogicOp", {GL_XOR}));
    EXPECT_TRUE(gl.Has("Enable", {GL_COLOR_LOGIC_OP}));
    EXPECT_EQ(ogl->GetROP2(), GrDraw::LogicXor);
    ogl->SetROP2(GrDraw::LogicMerge);
    EXPECT_TRUE(gl.Has("LogicOp", {GL_OR}));
    EXPECT_EQ(ogl->GetROP2(), GrDraw::LogicMerge);
    // While a cache is calculated the operation is ignored and copy answered.
    GrDrawCache cache;
    ogl->SetCurrentCache(&cache);
    gl.Clear();
    ogl->SetROP2(GrDraw::LogicXor);
    EXPECT_EQ(gl.calls.size(), 0u);
    EXPECT_EQ(ogl->GetROP2(), GrDraw::LogicCopy);
    // The cache is a local and dies before the back end does, so it must not stay current.
    ogl->SetCurrentCache(nullptr);
}

TEST_F(OglToolTest, AFrontFrameOnADoubleBufferedContextNeitherClearsNorSwaps) {
    ASSERT_TRUE(make(true, true));
    ASSERT_TRUE(ogl->IsDoubleBuffered());
    // A front frame draws straight into the visible buffer: clearing would wipe what is shown, and
    // there is nothing to swap, so the frame ends with Finish.
    ogl->BeginDraw(true);
    ogl->EndDraw();
    EXPECT_EQ(gl.Count("Clear"), 0u) << gl.Trace();
    EXPECT_EQ(static_cast<FakeRenderContext*>(ogl->GetContext()->GetRC())->swaps, 0);
    EXPECT_TRUE(gl.Has("DrawBuffer", {GL_FRONT}));
    EXPECT_EQ(gl.Count("Finish"), 1u);
    gl.Clear();
    ogl->BeginDraw(false);
    ogl->EndDraw();
    EXPECT_TRUE(gl.Has("DrawBuffer", {GL_BACK}));
    EXPECT_TRUE(gl.Has("Clear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}));
    // gl.Clear() doesn't reset this counter; it is 1 because the front frame before added nothing.
    EXPECT_EQ(static_cast<FakeRenderContext*>(ogl->GetContext()->GetRC())->swaps, 1);
}

TEST_F(OglToolTest, TheScissorIsSetOnlyWhenTheClipBoxCutsTheViewport) {
    std::unique_ptr<BitmapObject> bitmap(CreateColorBitmap(100, 80));
    GDC dc(RasterDevice::CreateCompatible(nullptr), true);
    dc.SelectObject(bitmap.get());
    ASSERT_TRUE(make(false, false));
    ogl->SetDrawDC(&dc);
    ogl->SetViewport(Viewport{0, 0, 100, 80});
    gl.Clear();
    ogl->BeginDraw(false);
    EXPECT_EQ(gl.Count("Scissor"), 0u) << "the whole image is the clip box";
    ogl->EndDraw();
    // OpenGL counts the scissor's y from the bottom, so the bottom edge at 60 in a viewport 80
    // high gives y = 80 - 60 = 20.
    dc.PushClipRect(TRect(10, 20, 50, 60));
    gl.Clear();
    ogl->BeginDraw(false);
    // x = left, y = viewport height - bottom, width, height.
    EXPECT_TRUE(gl.Has("Scissor", {10, 20, 40, 40})) << gl.Trace();
    EXPECT_TRUE(gl.Has("Enable", {GL_SCISSOR_TEST}));
    ogl->EndDraw();
    EXPECT_TRUE(gl.Has("Disable", {GL_SCISSOR_TEST}));
    dc.PopClipRgn();
    // dc is destroyed when the test ends, before the back end, so it is detached first.
    ogl->SetDrawDC(nullptr);
}

TEST_F(OglToolTest, FlushInsideAnUpdateMakesNoCallAndUpdatesNest) {
    ASSERT_TRUE(make(false, false));
    EXPECT_TRUE(ogl->BeginUpdate());
    // Only the outermost pair answers true: the inner BeginUpdate and the inner EndUpdate both
    // return false.
    EXPECT_FALSE(ogl->BeginUpdate());
    ogl->Flush();
    EXPECT_FALSE(ogl->EndUpdate());
    ogl->Flush();
    EXPECT_EQ(gl.Count("Flush"), 0u);
    EXPECT_TRUE(ogl->EndUpdate());
    EXPECT_FALSE(ogl->IsUpdateNow());
    ogl->Flush();
    // One in total: the two flushes inside the update were dropped, not put off, and EndUpdate
    // sent none itself.
    EXPECT_EQ(gl.Count("Flush"), 1u);
}

TEST_F(OglToolTest, ContextsOlderThanOneOneAreRefused) {
    EXPECT_FALSE(make(false, false, false, "1.0"));
    EXPECT_EQ(ogl->GetOglVersion(), 0);
    EXPECT_EQ(ogl->GetContext(), nullptr);
    EXPECT_FALSE(ogl->IsAccelerated());
    // A refused context leaves nothing behind that stops a second attempt; 1.1 is the lowest
    // version accepted.
    EXPECT_TRUE(make(false, false, false, "1.1"));
    EXPECT_EQ(ogl->GetOglVersion(), 0x0101);
}

TEST_F(OglToolTest, TheDriverDescriptionIsBoundedByTheCallersBuffer) {
    ASSERT_TRUE(make(false, false));
    gl.strings[GL_RENDERER] = std::string(500, 'r');
    gl.strings[GL_VENDOR] = "Mesa";
    char16_t small[12];
    EXPECT_TRUE(ogl->GetOglInfo(small, 12));
    // 11 characters and the terminator fill the buffer of 12, so the vendor's name is cut after
    // "Me".
    EXPECT_EQ(std::u16string(small), u"OGL v2.1 Me");
    char16_t large[200];
    EXPECT_TRUE(ogl->GetOglInfo(large, 200));
    EXPECT_EQ(std::u16string(large).size(), 127u) << "the driver's text is cut to 128 bytes";
}

// A font whose text box the test chooses.
class BoxFont : public OglFont {
public:
    explicit BoxFont(float w, float h) : w_(w), h_(h) {}
    float GetFontHeight() const override { return h_; }
    float GetFontAscent() const override { return h_; }
    void GetTextExtent(const char16_t*, int out[2]) const override { out[0] = int(w_), out[1] = int(h_); }
    void GetTextBox(const char16_t*, float out[4]) const override {
        // The baseline is at 0 and the text rises to -h, as y points down in the box.
        out[0] = 0, out[1] = -h_, out[2] = w_, out[3] = 0;
    }
    void DrawTextAt(const char16_t*, float, float, float) const override { ++drawn; }
    void DrawTextHere(const char16_t*) const override { ++drawn; }
    // Mutable because the drawing methods that count here are const.
    mutable int drawn = 0;

private:
    float w_, h_;
};

TEST_F(OglToolTest, ATextUnderTwoPixelsIsOnePointAndOneOutsideTheViewIsNothing) {
    ASSERT_TRUE(make(false, false));
    ogl->SetViewport(Viewport{0, 0, 200, 100});
    ogl->InitMatrix();
    gl.Clear();
    BoxFont tiny(1.5f, 1.5f), normal(30, 12);
    // The box is 1.5 by 1.5 pixels, so a point at the text's place stands in for it and the font
    // isn't asked to draw.
    ogl->JustTextOut(tiny, u"x", 50, 50, 0, Rect_<float>(50, 51.5f, 51.5f, 50));
    EXPECT_EQ(tiny.drawn, 0);
    EXPECT_TRUE(gl.Has("Begin", {GL_POINTS}));
    EXPECT_TRUE(gl.Has("Vertex3f", {50, 50, 0}));
    gl.Clear();
    ogl->JustTextOut(normal, u"text", 50, 50, 0, Rect_<float>(50, 62, 80, 50));
    EXPECT_EQ(normal.drawn, 1);
    // The box ends at x = -70, wholly left of the view that starts at 0.
    ogl->JustTextOut(normal, u"text", -100, 50, 0, Rect_<float>(-100, 62, -70, 50));
    EXPECT_EQ(normal.drawn, 1) << "left of the view";
    EXPECT_EQ(gl.calls.size(), 0u);
}

TEST_F(OglToolTest, LinesAreDrawnAtTheToolsDepthOrRecordedIntoTheCache) {
    ASSERT_TRUE(make(false, false));
    tool->SetZCoord(0.25f);
    ogl->GoUp(1, 2);
    ogl->GoDn(5, 6);
    // In these traces Begin(1) is GL_LINES and Begin(0) is GL_POINTS; the third coordinate is the
    // depth set on the tool.
    EXPECT_EQ(gl.Trace(), "Begin(1) Vertex3f(1,2,0.25) Vertex3f(5,6,0.25) End() ");
    // A segment shorter than a pixel (a dash-dot line's dot) is a point of the pen's width.
    ogl->SetLineWidth(3);
    gl.Clear();
    ogl->GoUp(10, 10);
    // The segment is 0.4 pixels long, so the point goes to its middle, x = 10.2.
    ogl->GoDn(10.4, 10);
    EXPECT_EQ(gl.Trace(), "PushAttrib(2) PointSize(3) Begin(0) Vertex3f(10.2,10,0.25) End() PopAttrib() ");
    // The pen position is set before the cache becomes current, yet the recorded line starts at
    // (5, 6): the cache takes over the back end's position.
    ogl->GoUp(5, 6);
    GrDrawCache cache;
    ogl->SetCurrentCache(&cache);
    gl.Clear();
    ogl->GlWantPen(DCPen(0x0000FF, 2, 0));
    ogl->GoDn(7, 8);
    ogl->SetCurrentCache(nullptr);
    EXPECT_EQ(gl.calls.size(), 0u) << gl.Trace();
    const auto [it, end] = cache.GetPenVertices();
    ASSERT_NE(it, end);
    EXPECT_EQ(it->second, (std::vector<float>{5, 6, 7, 8}));
}

TEST_F(OglToolTest, TheViewportProjectionPutsTheOriginTopLeftWithYDown) {
    ASSERT_TRUE(make(false, false));
    ogl->SetViewport(Viewport{0, 0, 200, 100});
    const OglMatrix& p = ogl->GetContext()->Projection();
    // The matrix is stored by columns, so p[12] and p[13] are the shift. Width 200 gives x a
    // factor of 2 / 200 = 0.01, and 200 × 0.01 - 1 = 1; for y the factor is negative, and 1 - 100
    // × 0.02 = -1.
    auto map = [&](float x, float y) {
        return std::pair<float, float>{p[0] * x + p[4] * y + p[12], p[1] * x + p[5] * y + p[13]};
    };
    EXPECT_EQ(map(0, 0), (std::pair<float, float>{-1, 1}));
    EXPECT_EQ(map(200, 100), (std::pair<float, float>{1, -1}));
    EXPECT_EQ(ogl->GetContext()->MatrixMode(), GLenum(GL_MODELVIEW));
}

} // namespace
} // namespace ornil2::testing
