// The design search runs one variant per section and admissible diameter, each scanning the diameter
// and length lists; this keeps an eye on a search over the whole shipped catalogue.
#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/DriveCatalog.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DesignSearchShippedCatalogue(benchmark::State& run) {
    const plugins::drivax::DriveCatalog catalog = plugins::drivax::LoadCatalog({}, QStringLiteral(DRIVAX_BUILD_DIR "/"));
    plugins::drivax::DriveState state;
    state.U_ = 2;
    state.A_ = 800;
    state.N = 7.5;
    state.N1 = 1440;
    state.Kf = 1.2;
    for (auto _ : run) {
        benchmark::DoNotOptimize(plugins::drivax::DesignSearch(state, catalog).rows.size());
    }
}
BENCHMARK(BM_DesignSearchShippedCatalogue);

}  // namespace
