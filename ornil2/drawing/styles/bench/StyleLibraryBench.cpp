// Listing a library of 2,000 styles and taking 200 shared definitions with the cache on, beside
// python3-olefile listing the same file (its time measured inside Python, per listing).
#include <benchmark/benchmark.h>

#include <QProcess>
#include <memory>

#include "ornil2/base/options/tests/ProgramWorld.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "ornil2/drawing/styles/StyleContainer.h"
#include "ornil2/drawing/styles/StyleLibrary.h"

namespace {

using namespace ornil2;
namespace o1 = outside::ornil1;

// Times work on one style library file that is built on first use and then shared by the
// benchmarks. The file is written by the library's own code, so the native listing, the Python
// listing and the definition lookups all read the same content. The Python figure is measured once
// in a child process and reported as manual time, while the other two run under the benchmark's
// clock. The cache benchmark warms the cache before its timed loop and switches it off afterwards.
constexpr int kStyles = 2000;

struct Library : testing::ProgramWorld {
    std::u16string path;
    Library() : ProgramWorld(u"bench") {
        path = (dir.path() + "/большая.lib").toStdU16String();
        // The pointer is local to the constructor, so the library object is destroyed before a
        // benchmark opens the same path.
        std::unique_ptr<WsLibStyle> lib(OpenStyleLibrary(o1::string(path), kCurveLibraryType, nullptr, 0, true, false, nullptr));
        for (int n = 1; n <= kStyles; ++n) {
            auto* dash = new GrDashCurveData(true, 2);
            // Dash lengths run from 1 to 20 and repeat: style 19 gets 20, style 20 gets 1, style
            // 21 gets 2. Neighbouring styles therefore differ in pattern as well as in name and
            // number.
            dash->AddPattern(float(n % 20 + 1), 2);
            dash->AddPattern(0.5f, 2);
            GrUserCurveStyle style(QString("Линия %1").arg(n).toStdU16String().c_str(), GrPen(0, 1, 0.25f, PS_SOLID), dash,
                                   false);
            style.SetNumber(n);
            lib->Add(&style, 0);
        }
    }
};

Library& library() {
    // Built at the first call, so the cost of adding 2,000 styles falls before the timed loop of
    // whichever benchmark runs first.
    static Library lib;
    return lib;
}

void BM_GetLibraryStylesArray(benchmark::State& state) {
    Library& lib = library();
    // One record for each style, allocated outside the loop so that the allocation is not timed.
    std::vector<unsigned char> records(kStyles * kStyleRecordSize);
    for (auto _ : state) {
        const int n = GetLibraryStylesArray(lib.path.c_str(), 1, records.data(), unsigned(records.size()));
        if (n != kStyles) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_GetLibraryStylesArray)->Unit(benchmark::kMillisecond);

// Python's own clock: the interpreter's start is not counted against it.
void BM_PythonOlefileListing(benchmark::State& state) {
    Library& lib = library();
    QProcess p;
    p.start("/usr/bin/python3", {"-c",
                                 "import olefile, sys, time\n"
                                 "t = time.perf_counter(); n = 20\n"
                                 "for _ in range(n):\n"
                                 "    ole = olefile.OleFileIO(sys.argv[1]); names = ole.listdir(); ole.close()\n"
                                 "print((time.perf_counter() - t) / n)\n",
                                 QString::fromStdU16String(lib.path)});
    // The script runs to its end before the loop starts. Its figure is the mean of 20 rounds of
    // open, list and close.
    p.waitForFinished(120000);
    bool ok = false;
    // Empty or non-numeric output leaves ok false, so a missing interpreter or module shows up as
    // a skipped benchmark and not as a time of zero.
    const double seconds = p.readAllStandardOutput().trimmed().toDouble(&ok);
    for (auto _ : state) {
        if (!ok) {
            state.SkipWithError("python3-olefile did not run");
            break;
        }
        // The same mean, in seconds, is given for each iteration; repeating the loop does not run
        // Python again.
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_PythonOlefileListing)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GetDefinitionWithCache(benchmark::State& state) {
    Library& lib = library();
    o1::string path(lib.path);
    // The switch is static and outlives the containers, so it is turned off again at the end of
    // this function.
    WsMultiDefContainer::SetCache(true);
    {
        // The first user reads the styles from the library and fills the cache.
        WsMultiDefContainer first(kCurveLibraryType, u"");
        WsError error = wsNoError;
        for (int n = 1; n <= 200; ++n) first.GetDefinition(n, path, kCurveLibraryType, error, 0);
    }
    for (auto _ : state) {
        // A fresh container per iteration has no definitions of its own yet, so the lookups cannot
        // be answered from an earlier round's container. Its construction and destruction are part
        // of the measured time.
        WsMultiDefContainer users(kCurveLibraryType, u"");
        WsError error = wsNoError;
        for (int n = 1; n <= 200; ++n)
            if (!users.GetDefinition(n, path, kCurveLibraryType, error, 0)) state.SkipWithError("no definition");
    }
    WsMultiDefContainer::SetCache(false);
}
BENCHMARK(BM_GetDefinitionWithCache)->Unit(benchmark::kMillisecond);

} // namespace
