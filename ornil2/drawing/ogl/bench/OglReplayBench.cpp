// The draw cache beside drawing every frame: 2,000 dashed arcs recorded once into draw caches and
// replayed per frame through OpenGL, beside the same arcs drawn through the curve painters every
// frame (goal: replay at least 3x faster). On Mesa llvmpipe, on an X display (BenchDisplay.cpp).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/base/options/tests/ProgramWorld.h"
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/gdi/GDC.h"
#include "ornil2/drawing/gdi/GdiObjects.h"
#include "ornil2/drawing/gdi/RasterDevice.h"
#include "ornil2/drawing/ogl/GrDrawCache.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "outside/vantrel/GlDraw.h"

namespace {

using namespace ornil2;
namespace qt = outside::quetra;

// Times the same arcs two ways over one shared scene: as a replay of draw caches filled before the
// timing loop, and as a full pass through the curve painters in each iteration. A single Scene,
// built on first use, owns the application, the bitmap and the OpenGL tool; both benchmarks borrow
// it, so state that one leaves in the tool is seen by the other. A timed iteration is a whole
// frame from BeginDraw to EndDraw. When the context can't be created, both skip with an error.
constexpr int kWidth = 1024, kHeight = 768, kArcs = 2000;
constexpr double kPixelsPerMm = 96 / 25.4;

struct World : testing::ProgramWorld {
    World() : ProgramWorld(u"bench") { SyVars::SetVars(SetScreenVars, nullptr); }
};

struct Scene {
    // QGuiApplication takes argc by reference and expects argv to stay valid for its whole life,
    // so these three are declared before app: members are built in this order and destroyed in
    // reverse.
    int argc = 1;
    char name[32] = "ornil2_ogl_bench";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
    World world;
    std::unique_ptr<BitmapObject> bitmap{CreateColorBitmap(kWidth, kHeight)};
    GDC dc{RasterDevice::CreateCompatible(nullptr), true};
    outside::vantrel::GlDraw tool{kPixelsPerMm, true, 0, 0};
    std::vector<std::unique_ptr<qt::QgArc>> arcs;
    bool ready = false;

    Scene() {
        dc.SelectObject(bitmap.get());
        tool.SetDrawDC(&dc, false, RGB(255, 255, 255));
        ready = tool.Create(false, false);
        if (!ready) return;
        tool.MakeCurrentDraw();
        tool.SetViewport(Viewport{0, 0, kWidth, kHeight});
        tool.Ogl().InitMatrix();
        for (int i = 0; i < kArcs; ++i) {
            // A grid of 50 columns and 40 rows: arc 51 lands in column 1 of row 1, at x = 15.2 and
            // y = -15.
            const double x = 10 + (i % 50) * 5.2, y = -10 - (i / 50) * 5.0;
            arcs.push_back(std::make_unique<qt::QgArc>(qt::QgCartPoint(x, y), 2 + (i % 7) * 0.4, 0.3 * (i % 5), 4.5));
        }
    }
    ~Scene() {
        tool.Destroy();
        tool.SetDrawDC(nullptr, false, 0);
    }
    void drawArcs() {
        const WsStyleId dashed(10, WsStyleId::SystemStyle);
        // The pointer form of dynamic_cast gives null for a style of another type, and then the
        // tool keeps the pen it has.
        if (const auto* style = dynamic_cast<const GrCurveStyle*>(&GetGrCurveStylesBank().GetCurveStyle(dashed)))
            tool.WantObjectPen(style->GetPen());
        for (const auto& arc : arcs) CurvePainters::PutGeoCurve(tool, dashed, *arc, nullptr);
    }
    void frame(const std::function<void()>& draw) {
        tool.BeginDraw(0, 0, kWidth, kHeight, false);
        draw();
        tool.EndDraw();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_DashedArcsReplayedFromCaches(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // Recorded once: one cache an arc.
    std::vector<std::unique_ptr<GrDrawCache>> caches;
    std::vector<std::pair<DrawCacheData, const GrDrawCache*>> view;
    s.tool.InitTool();
    const WsStyleId dashed(10, WsStyleId::SystemStyle);
    const auto* style = dynamic_cast<const GrCurveStyle*>(&GetGrCurveStylesBank().GetCurveStyle(dashed));
    for (const auto& arc : s.arcs) {
        caches.push_back(std::make_unique<GrDrawCache>());
        // The cache must be current before the pen is wanted and the curve is put, so that both
        // are recorded.
        s.tool.SetCurrentCache(caches.back().get());
        if (style) s.tool.WantObjectPen(style->GetPen());
        CurvePainters::PutGeoCurve(s.tool, dashed, *arc, nullptr);
        s.tool.SetCurrentCache(nullptr);
        // The view holds plain pointers; caches owns the objects and has to outlive the timing
        // loop.
        view.emplace_back(DrawCacheData{}, caches.back().get());
    }
    for (auto _ : state) s.frame([&] { s.tool.DrawCache(view); });
}
BENCHMARK(BM_DashedArcsReplayedFromCaches)->Unit(benchmark::kMillisecond);

void BM_DashedArcsThroughPainters(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) s.frame([&] { s.drawArcs(); });
}
BENCHMARK(BM_DashedArcsThroughPainters)->Unit(benchmark::kMillisecond);

} // namespace
