// Replay of the custom draws that need the styles: curves with their local styles, dashed curves.
#include <gtest/gtest.h>

#include "ornil2/drawing/ogl/GrDrawCache.h"
#include "ornil2/drawing/ogl/tests/OglFakes.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "ornil2/drawing/tests/DrawFixture.h"

namespace ornil2::testing {
namespace {

class CacheReplayTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        gl.strings[GL_VERSION] = "2.1";
        platform.formats = {MakeFormat(pfd::DrawToBitmap | pfd::SupportOpenGL | pfd::GenericFormat, 32, 24, 8, 8)};
        ogl = std::make_unique<DrawOGL>(tool, false);
        ASSERT_TRUE(ogl->Create(nullptr, false));
        tool.InitTool();
    }
    void TearDown() override {
        ogl->Destroy();
        ogl.reset();
        GetGrCurveStylesBank().SetLocalStyles(nullptr);
        DrawTest::TearDown();
    }
    OglRecorder gl;
    FakePlatform platform;
    RecordingDraw tool{1.0};
    std::unique_ptr<DrawOGL> ogl;
};

TEST_F(CacheReplayTest, ACurveReplaySetsBackANullLocalStylesContainer) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    auto document = std::make_unique<GrLocalCurveStylesContainer>();
    bank.SetLocalStyles(document.get());
    // Curves are shared by reference count: the custom draw deletes it with its last reference.
    ContCurveCustomDraw draw(*new qt::QgLineSegment({0, 0}, {10, 0}), sys(0), PenState{0, 1, 0});
    EXPECT_EQ(draw.localStyles, document.get());
    // The document is closed: the bank has no local styles any more.
    bank.SetLocalStyles(nullptr);
    gl.Clear();
    draw.CustomDraw(tool, *ogl, 1.0, 0, 0, nullptr);
    EXPECT_GE(gl.Count("Vertex3f"), 2u) << gl.Trace(false);
    EXPECT_EQ(bank.GetLocalStyles(), nullptr) << "the stored container must not stay current";
    // A container current at replay is set back as well.
    GrLocalCurveStylesContainer other;
    bank.SetLocalStyles(&other);
    draw.CustomDraw(tool, *ogl, 1.0, 0, 0, nullptr);
    EXPECT_EQ(bank.GetLocalStyles(), &other);
}

TEST_F(CacheReplayTest, ADashedCurveBuildsItsDashesOncePerScale) {
    DashCurveCustomDraw draw(*new qt::QgLineSegment({0, 0}, {100, 0}), sys(10), PenState{0, 1, 1});
    draw.CustomDraw(tool, *ogl, 1.0, 0, 0, nullptr);
    const std::size_t moves = tool.moves.size();
    EXPECT_GT(moves, 2u) << "the dashes were put";
    draw.CustomDraw(tool, *ogl, 1.0, 0, 0, nullptr);
    EXPECT_EQ(draw.builds, 1);
    EXPECT_EQ(tool.moves.size(), moves);
    draw.CustomDraw(tool, *ogl, 4.0, 0, 0, nullptr);
    EXPECT_EQ(draw.builds, 2) << "a finer tolerance approximates again";
    draw.CustomDraw(tool, *ogl, 2.0, 0, 0, nullptr);
    EXPECT_EQ(draw.builds, 2) << "a coarser one keeps the polygon";
}

} // namespace
} // namespace ornil2::testing
