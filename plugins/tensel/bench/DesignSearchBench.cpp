// The full candidate search of the extension spring on tables of the benchmark's own (the compression
// spring's search runs on the same tables in pressel_bench, BM_CompressionSearch): the user waits for it after
// "OK", so it should stay well under 50 ms.
#include "plugins/spring/bench/SearchFixture.h"
#include "plugins/tensel/ExtensionCalc.h"

namespace {

using namespace plugins;

void BM_ExtensionSearch(benchmark::State& state) {
    tensel::ExtensionCore core(spring::bench::SearchFixtureAccess(QStringLiteral(TENSEL_TABLES_DIR)));
    spring::bench::RunSearch<tensel::ExtensionCore>(
        state, core, &tensel::RunDesignSearch, [](tensel::ExtensionCore& c) {
            c.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
        });
}

BENCHMARK(BM_ExtensionSearch)->Unit(benchmark::kMillisecond);

}  // namespace
