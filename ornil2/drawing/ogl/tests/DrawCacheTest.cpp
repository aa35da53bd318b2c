// Recording into draw caches, their holders, fills and the replay of a view.
#include <gtest/gtest.h>

#include "ornil2/drawing/ogl/GrDrawCache.h"
#include "ornil2/drawing/ogl/tests/OglFakes.h"
#include "outside/quetra/Region.h"

namespace ornil2::testing {
namespace {

namespace qt = outside::quetra;

// Checks what a draw cache keeps and how it is played back. Points given to GoUp and GoDn go to
// the vertices of the current pen, fills are grouped by colour and custom draws are kept as
// objects, while the cache's extent grows with them. The DrawCacheTest cases look into caches
// directly, without OpenGL. The OglToolTest cases call make() first and then judge the recorded
// calls in gl, which several of them clear to leave out what earlier steps recorded.
TEST(DrawCacheTest, ANewCacheIsEmptyWithoutAStrictColour) {
    GrDrawCache cache(5, true);
    EXPECT_TRUE(cache.IsCacheEmpty());
    EXPECT_EQ(cache.GetStrictColor(), 0xFF000000u);
    EXPECT_FALSE(cache.IsAlphaPresent());
    EXPECT_EQ(cache.GetMatrixFromCS(), nullptr);
}

TEST(DrawCacheTest, PenGroupsAreOrderedByColourStyleAndWidthAndAppendedTo) {
    GrDrawCache cache;
    // A COLORREF has red in its low byte, so as a number red (0x0000FF) is less than blue
    // (0xFF0000) and its groups come first, although the blue pen was used first.
    const COLORREF red = 0x0000FF, blue = 0xFF0000;
    const PenState pens[] = {{blue, 1, 0}, {red, 2, 0}, {red, 1, 0}};
    double x = 0;
    for (const PenState& pen : pens) {
        cache.SetCurrentVertexPenArray(&pen);
        cache.GoUp(x, 0);
        cache.GoDn(x + 1, 0);
        x += 10;
    }
    // Going back to an earlier pen finds its group again instead of opening a new one: two
    // segments of two points with two coordinates make the 8 floats expected below.
    cache.SetCurrentVertexPenArray(&pens[2]);
    cache.GoUp(100, 1);
    cache.GoDn(101, 1);
    std::vector<PenState> order;
    std::vector<std::size_t> sizes;
    for (auto [it, end] = cache.GetPenVertices(); it != end; ++it) {
        order.push_back(it->first);
        sizes.push_back(it->second.size());
    }
    EXPECT_EQ(order, (std::vector<PenState>{{red, 1, 0}, {red, 2, 0}, {blue, 1, 0}}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{8, 4, 4}));
}

TEST(DrawCacheTest, WithoutAPenOnlyTheExtentGrowsAndTheLocalSystemTakesThePoints) {
    GrDrawCache cache;
    cache.GoUp(3, 4);
    EXPECT_EQ(cache.GetPenVertices().first, cache.GetPenVertices().second);
    EXPECT_EQ(cache.GetGabarit(), qt::QgRect(3, 4, 3, 4));
    // With the local origin at (10, 5), the point (12, 7) is stored as (2, 2). The extent stays in
    // world coordinates and grows from (3, 4) to (12, 7).
    cache.SetLocalCS(qt::QgCartPoint(10, 5), 0);
    const PenState pen{0, 1, 0};
    cache.SetCurrentVertexPenArray(&pen);
    cache.GoUp(12, 7);
    EXPECT_EQ(cache.GetPenVertices().first->second, (std::vector<float>{2, 2}));
    EXPECT_EQ(cache.GetGabarit(), qt::QgRect(3, 4, 12, 7));
    ASSERT_NE(cache.GetMatrixFromCS(), nullptr);
}

TEST(DrawCacheTest, FillsOfOneColourJoinAndNoColourGoesToTheCleaningArea) {
    GrDrawCache cache;
    cache.SetLocalCS(qt::QgCartPoint(0, 0), 0);
    std::vector<float> a{0, 0, 1, 0, 0, 1}, b{2, 2, 3, 2, 2, 3}, c{5, 5, 6, 5, 5, 6};
    // One triangle each, as x and y pairs. The first two share a colour and join into 12 floats;
    // the third has the no-colour value, so it goes to the cleaning area, but it still widens the
    // extent to 6.
    cache.AddColorFill(a, 0x00FF00, qt::QgRect(0, 0, 1, 1));
    cache.AddColorFill(b, 0x00FF00, qt::QgRect(2, 2, 3, 3));
    cache.AddColorFill(c, 0xFF000000u, qt::QgRect(5, 5, 6, 6));
    auto [it, end] = cache.GetColorFills();
    ASSERT_NE(it, end);
    EXPECT_EQ(it->first, 0x00FF00u);
    EXPECT_EQ(it->second.size(), 12u);
    EXPECT_EQ(std::next(it), end);
    EXPECT_EQ(cache.CleaningArea(), c);
    EXPECT_EQ(cache.GetGabarit(), qt::QgRect(0, 0, 6, 6));
}

TEST(DrawCacheTest, ATextSetsTheAlphaFlagForGood) {
    GrDrawCache cache;
    const float box[4] = {0, -10, 20, 0};
    // The extent is the text box moved to the text's place (1, 2): 0 + 1, -10 + 2, 20 + 1 and 0 +
    // 2.
    cache.AddCustomDraw(new TextCustomDraw(nullptr, u"A", 0, 1, 2, box), qt::QgRect(1, -8, 21, 2), true);
    EXPECT_TRUE(cache.IsAlphaPresent());
    EXPECT_EQ(cache.TextureDraws().size(), 1u);
    // Emptying drops the texture draws but not the alpha flag, so a cache that is filled again
    // without text still reports alpha.
    cache.SetCacheEmpty();
    EXPECT_TRUE(cache.IsAlphaPresent());
    EXPECT_TRUE(cache.IsCacheEmpty());
    EXPECT_TRUE(cache.TextureDraws().empty());
}

TEST(DrawCacheTest, HoldersSelectTheirCaches) {
    // The factory returns a reference to a heap object; taking its address hands it to the
    // unique_ptr, which deletes it.
    std::unique_ptr<GrCache> single(&CreateSingleGrCache(kColorFillObject, true, nullptr));
    EXPECT_TRUE(single->GetDrawCache()->IsSingleColorFill());
    std::unique_ptr<GrCache> pair(&CreateDoubleGrCache(3, nullptr));
    GrDrawCache* first = pair->GetDrawCache();
    const struct {
        int mode;
        bool second;
    } cases[] = {{2, true}, {1, false}, {0, false}, {7, false}};
    // Mode 2 alone picks the second cache; an unknown mode such as 7 falls back to the first. The
    // order matters too: 1 comes right after 2, so it has to switch back.
    for (const auto& c : cases) {
        pair->SelectCache(c.mode);
        EXPECT_EQ(pair->GetDrawCache() != first, c.second) << c.mode;
    }
    pair->SelectCache(2);
    pair->GetDrawCache()->GoUp(1, 1);
    EXPECT_FALSE(pair->IsEmpty());
    // The tag belongs to the selected cache: set under mode 2, it reads as 0 once mode 1 is
    // selected.
    pair->SetTag(2.5f);
    pair->SelectCache(1);
    EXPECT_EQ(pair->GetTag(), 0.0f);
    pair->SetEmpty();
    EXPECT_TRUE(pair->IsEmpty());
}

qt::QgRegion* square(double x, double y, double size) {
    auto* contour = new qt::QgContour;
    const qt::QgCartPoint p[] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    // The modulo closes the contour: the fourth segment runs from p[3] back to p[0].
    for (int i = 0; i < 4; ++i) contour->AddSegment(new qt::QgLineSegment(p[i], p[(i + 1) % 4]));
    return new qt::QgRegion({contour});
}

TEST_F(OglToolTest, AConvexPolygonIsOnePrimitiveAndAConcaveOneIsTessellated) {
    ASSERT_TRUE(make(false, false));
    qt::QgPolygon convex;
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) convex.AddPoint(x, y);
    ogl->ShowColorFill(convex, 0x0000FF);
    EXPECT_TRUE(gl.Has("Begin", {GL_POLYGON}));
    EXPECT_EQ(gl.Count("TessBeginPolygon"), 0u);
    gl.Clear();
    qt::QgPolygon concave;
    // The point (5, 3) dents the upper side, so the polygon is concave. Five corners split into 5
    // - 2 = 3 triangles, hence 9 vertices.
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}}) concave.AddPoint(x, y);
    ogl->ShowColorFill(concave, 0x0000FF);
    EXPECT_EQ(gl.Count("TessBeginPolygon"), 1u);
    EXPECT_TRUE(gl.Has("Begin", {GL_TRIANGLES})) << gl.Trace(false);
    EXPECT_EQ(gl.Count("Vertex2d"), 9u) << "three triangles";
}

TEST_F(OglToolTest, ARegionWithoutFillColourDrawsOnlyItsHatch) {
    ASSERT_TRUE(make(false, false));
    std::unique_ptr<qt::QgRegion> region(square(0, 0, 10));
    ogl->ShowColorFill(*region, 0xFF000000u, 0x00FF00);
    EXPECT_EQ(gl.Count("PolygonStipple"), 1u);
    EXPECT_TRUE(gl.Has("Color3ub", {0, 0xFF, 0}));
    EXPECT_EQ(gl.Count("Begin"), 1u) << "the triangles once, for the hatch: " << gl.Trace(false);
}

TEST_F(OglToolTest, AFillWithoutPenColourDropsItsHatchUnlessItsCacheIsASingleColourFill) {
    ASSERT_TRUE(make(false, false));
    for (bool singleFill : {false, true}) {
        // The same colourless fill is drawn from two kinds of cache; the hatch survives only in
        // the one made with kColorFillObject.
        GrDrawCache cache(singleFill ? kColorFillObject : 3, true);
        cache.AddCustomDraw(new ColorFillCustomDraw(square(0, 0, 10), 0xFF000000u), qt::QgRect(0, 0, 10, 10), false);
        auto* fill = static_cast<ColorFillCustomDraw*>(cache.CustomDraws().front().get());
        gl.Clear();
        ogl->JustColorFill(*fill, 0.1, 0x00FF00, false);
        EXPECT_EQ(gl.Count("PolygonStipple"), singleFill ? 1u : 0u) << singleFill;
    }
}

TEST_F(OglToolTest, ASmallTileIsDrawnNearestWithRoundedPlaceAndAHighlightedLargeOneIsOverlaid) {
    ASSERT_TRUE(make(false, false));
    // A 16 pixel tile gets nearest filtering and a whole-pixel place, 10.4 to 10 and 20.6 to 21,
    // and its texture coordinates run slightly past 1.
    ogl->DrawTexture(10.4f, 20.6f, 0, 0, 7, FRect(0, 0, 16, 16), nullptr, 0xFF000000u);
    EXPECT_TRUE(gl.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}));
    EXPECT_TRUE(gl.Has("Translatef", {10, 21, 0}));
    EXPECT_TRUE(gl.Has("TexCoord2f", {1.001f, 1.001f}));
    EXPECT_EQ(gl.Count("PolygonStipple"), 0u);
    gl.Clear();
    // At 64 pixels the filter is left alone and the coordinates end at exactly 1. The highlight
    // colour is laid over the image as a stipple, whereas the 8 pixel tile below is tinted through
    // the texture environment.
    ogl->DrawTexture(10.4f, 20.6f, 0, 0, 7, FRect(0, 0, 64, 64), nullptr, 0x0000FF);
    EXPECT_EQ(gl.Count("TexParameteri"), 0u);
    EXPECT_TRUE(gl.Has("TexCoord2f", {1, 1}));
    EXPECT_EQ(gl.Count("PolygonStipple"), 1u) << "the halftone over the image";
    gl.Clear();
    ogl->DrawTexture(0, 0, 0, 0, 7, FRect(0, 0, 8, 8), nullptr, 0x0000FF);
    EXPECT_TRUE(gl.Has("TexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND})) << "a small tile is tinted";
    EXPECT_EQ(gl.Count("PolygonStipple"), 0u);
}

TEST_F(OglToolTest, AViewReplaySkipsCachesOutsideDrawsTinyOnesAsPointsAndDefersAlphaOnesByDepth) {
    ASSERT_TRUE(make(false, false));
    ogl->SetViewport(Viewport{0, 0, 200, 100});
    const PenState pen{0x0000FF, 1, 0};
    auto lineCache = [&](double x1, double y1, double x2, double y2) {
        auto cache = std::make_unique<GrDrawCache>();
        cache->SetCurrentVertexPenArray(&pen);
        cache->GoUp(x1, y1);
        cache->GoDn(x2, y2);
        return cache;
    };
    // This line ends at x = -20, left of the viewport's 0 to 200, so it must be skipped. The next
    // one is only 1 by 0.5 pixels at scale 1 and shrinks to a point.
    auto left = lineCache(-50, 10, -20, 20);
    auto tiny = lineCache(100, 50, 101, 50.5);
    auto visible = lineCache(10, 10, 60, 40);
    auto alphaHigh = lineCache(10, 60, 80, 60);
    auto alphaLow = lineCache(10, 70, 80, 70);
    const float box[4] = {0, -10, 20, 0};
    alphaHigh->AddCustomDraw(new TextCustomDraw(nullptr, u"a", 0, 10, 60, box), qt::QgRect(10, 50, 30, 60), true);
    alphaLow->AddCustomDraw(new TextCustomDraw(nullptr, u"b", 0, 10, 70, box), qt::QgRect(10, 60, 30, 70), true);
    // The second value is the depth. The cache at 0.5 is listed before the one at 0.1, so the
    // order checked at the end can't come from the order of the list.
    std::vector<std::pair<DrawCacheData, const GrDrawCache*>> view = {
        {DrawCacheData{nullptr, 0.5f, 0}, alphaHigh.get()}, {DrawCacheData{nullptr, 0, 0}, left.get()},
        {DrawCacheData{nullptr, 0, 0}, tiny.get()},         {DrawCacheData{nullptr, 0.1f, 0}, alphaLow.get()},
        {DrawCacheData{nullptr, 0, 0}, visible.get()}};
    gl.Clear();
    ogl->BeginDrawViewFromCache(1, 0, 0);
    // Only the opaque caches are drawn here; the two with alpha wait for EndDrawViewFromCache.
    ogl->DrawCache(view, 1, 0, 0);
    // Lines are drawn one vertex at a time without vertex arrays: the first x of each tells the cache.
    std::vector<float> firstX;
    for (const auto& c : gl.calls)
        if (c.name == "Vertex3f" && firstX.size() % 1 == 0) firstX.push_back(float(c.args[0]));
    EXPECT_EQ(gl.Count("Begin"), 2u) << "a point for the tiny cache and the visible lines: " << gl.Trace(false);
    EXPECT_TRUE(gl.Has("Begin", {GL_POINTS}));
    EXPECT_TRUE(gl.Has("Vertex3f", {10, 10, 0}));
    EXPECT_FALSE(gl.Has("Vertex3f", {-50, 10, 0}));
    gl.Clear();
    ogl->EndDrawViewFromCache(1, 0, 0);
    // The y of the vertices tells the caches apart: 70 is the line at depth 0.1 and 60 the one at
    // 0.5.
    std::vector<double> ys;
    for (const auto& c : gl.Of("Vertex3f")) ys.push_back(c.args[1]);
    EXPECT_EQ(ys, (std::vector<double>{70, 70, 60, 60})) << "lowest depth first";
    EXPECT_TRUE(gl.Has("Clear", {GL_DEPTH_BUFFER_BIT}));
}

} // namespace
} // namespace ornil2::testing
