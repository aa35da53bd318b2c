// 10,000 segments of 100 mm in system style 23 (five patterns, smart) through the curve painters on
// the recording tool, beside hand-written C++ walking the same stretched pattern over the same
// segments and handing the same device points to the same tool. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/base/options/tests/ProgramWorld.h"
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "outside/vantrel/RecordingDraw.h"

namespace {

using namespace ornil2;
namespace qt = outside::quetra;
using outside::vantrel::RecordingDraw;

// Times the same dashed segments drawn two ways, through CurvePainters and through a loop that
// walks the pattern by hand. Both benchmarks call world() first, then send the segments one by one
// to a RecordingDraw. Each reports its moves per segment, so the two counters show whether both
// times stand for the same amount of output.
constexpr int kSegments = 10000;
constexpr double kLength = 100;

struct World : testing::ProgramWorld {
    World() : ProgramWorld(u"bench") { SyVars::SetVars(SetScreenVars, nullptr); }
};

// Built on the first call and shared by both benchmarks, so that its set-up runs once and outside
// the timed loops.
World& world() {
    static World w;
    return w;
}

std::vector<qt::QgLineSegment> segments() {
    std::vector<qt::QgLineSegment> out;
    out.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) out.emplace_back(qt::QgCartPoint(0, i), qt::QgCartPoint(kLength, i));
    return out;
}

void PaintersStyle23(benchmark::State& state) {
    world();
    const auto segs = segments();
    RecordingDraw tool;
    tool.InitTool();
    const WsStyleId id(23, WsStyleId::SystemStyle);
    std::size_t moves = 0;
    for (auto _ : state) {
        for (const auto& seg : segs) {
            // Emptied for each segment so that the record does not grow over the run; the total is
            // kept in moves.
            tool.moves.clear();
            CurvePainters::PutGeoLineSeg(tool, id, seg, 0);
            moves += tool.moves.size();
        }
    }
    state.counters["moves/segment"] = double(moves) / double(state.iterations()) / kSegments;
}
BENCHMARK(PaintersStyle23)->Unit(benchmark::kMillisecond);

// The same walk written out: the pattern stretched once for the length, dashes and gaps in turn.
void HandWrittenStyle23(benchmark::State& state) {
    world();
    const auto segs = segments();
    const GrDashCurveData* dash = GetGrCurveStylesBank().GetDash(WsStyleId(23, WsStyleId::SystemStyle));
    std::vector<double> parts;
    float sd = 0, sg = 0;
    const double full = dash->GetFullLength(&sd, &sg);
    const double n = std::floor(kLength / full);
    // Dashes stretch and gaps keep their size: k solves k * (n * sd + first dash) + n * sg =
    // kLength, so that the line closes on a dash. With sd 20, sg 5 and a first dash of 8, n is 4
    // and k is 80 / 88, about 0.91.
    const double k = (kLength - n * sg) / (n * sd + dash->GetPatternLength(0, true));
    for (unsigned i = 0; i < dash->GetPatternsCount(); ++i) {
        parts.push_back(dash->GetPatternLength(i, true) * k);
        parts.push_back(dash->GetPatternLength(i, false));
    }
    RecordingDraw tool;
    tool.InitTool();
    GrDraw& sink = tool;
    std::size_t count = 0;
    for (auto _ : state) {
        for (const auto& seg : segs) {
            tool.moves.clear();
            const qt::QgCartPoint a = seg.PointOn(0), b = seg.PointOn(1);
            const double len = a.DistanceToPoint(b);
            double x, y;
            sink.PPtoDPCoords(a.x, a.y, x, y);
            sink.GoUp(x, y);
            double at = 0;
            for (std::size_t i = 0; at < len - 1e-7; i = (i + 1) % parts.size()) {
                // A part of no length makes no move; i still steps on, so even entries stay dashes
                // and odd ones gaps.
                if (parts[i] <= 1e-7) continue;
                at = std::min(len, at + parts[i]);
                const double t = at / len;
                sink.PPtoDPCoords(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), x, y);
                if (i % 2 == 0)
                    sink.GoDn(x, y);
                else
                    sink.GoUp(x, y);
            }
            count += tool.moves.size();
        }
    }
    state.counters["moves/segment"] = double(count) / double(state.iterations()) / kSegments;
}
BENCHMARK(HandWrittenStyle23)->Unit(benchmark::kMillisecond);

} // namespace
