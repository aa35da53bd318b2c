// The full candidate search of the design form on the shipped tables: it runs while the user waits. And the
// same search on the tables the extension spring's search runs on in tensel_bench, to set the two side by side.
#include "plugins/pressel/CompressionCalc.h"
#include "plugins/spring/SpringPlugin.h"
#include "plugins/spring/bench/SearchFixture.h"

#include <benchmark/benchmark.h>

namespace {

using namespace plugins::pressel;
using plugins::spring::SearchOutcome;

plugins::spring::SpringTableAccess shippedTables() {
    plugins::spring::SpringTableAccess access;
    access.pathOf = [](int n) { return QStringLiteral(PRESSEL_TABLES_DIR "/") + plugins::spring::SpringTableName(n); };
    access.reportMissing = [](const QString& name) { throw std::runtime_error(name.toStdString() + " is missing"); };
    return access;
}

// Categories 3 and 4 take their allowable stress from the class, so the search reads the shipped
// wire-diameter table only.
void BM_DesignSearch(benchmark::State& state, int klass, int typ, double force) {
    CompressionCore core(shippedTables());
    for (auto _ : state) {
        core.SetDesignDefaults(QStringLiteral("60С2А"), QStringLiteral("Другой материал"));
        core.state.Klass = klass;
        core.state.Typ = typ;
        core.state.F2 = force;
        if (RunDesignSearch(core) != SearchOutcome::Done || core.candidates.count < 2) {
            state.SkipWithError("the search found no admissible spring");
            break;
        }
        benchmark::DoNotOptimize(core.candidates.count);
    }
}

void BM_CompressionSearch(benchmark::State& state) {
    CompressionCore core(plugins::spring::bench::SearchFixtureAccess(QStringLiteral(PRESSEL_TABLES_DIR)));
    plugins::spring::bench::RunSearch<CompressionCore>(state, core, &RunDesignSearch, [](CompressionCore& c) {
        c.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    });
}

BENCHMARK_CAPTURE(BM_DesignSearch, Class2Category3Defaults, 2, 3, 100.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DesignSearch, Class1Category4HeavyLoad, 1, 4, 800.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DesignSearch, Class3Category2, 3, 2, 300.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressionSearch)->Unit(benchmark::kMillisecond);

}  // namespace
