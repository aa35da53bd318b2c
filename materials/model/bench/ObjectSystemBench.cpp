// Baseline of the business object system: 100,000 materials created in a group, a member read from each, half of
// them deleted; time per object and heap bytes per object. The persistence and expression issues measure against it.

#include "materials/model/BusinessModel.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace materials;

namespace {

// Adds the bytes in use inside the malloc arenas to those in blocks mapped on their own. Large
// blocks may be served by mmap and are missing from uordblks, so one field alone could lose a big
// array.
size_t heapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// The group and the materials are plain pointers to objects of `system`. As `system` is declared
// first it is destroyed last, after the vector that points into it.
struct Catalog {
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    TMaterialGroup* group = nullptr;
    std::vector<TMaterial*> materials;

    void fill(int n) {
        group = system->create<TMaterialGroup>();
        // Reserved once, so no regrowth of the vector falls into the measured time; its pointers
        // still count in the heap figure.
        materials.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            auto* m = system->create<TMaterial>();
            m->setName(QStringLiteral("Material %1").arg(i));
            m->setPartOf(group);
            materials.push_back(m);
        }
    }
};

// The rate is n times the iterations over the elapsed time, and kInvert turns it into seconds per
// object: 100,000 objects in 3 iterations taking 0.6 s give 500,000 per second, shown as 2 µs.
void perObject(benchmark::State& state, int n) {
    state.counters["per_object"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CreateMaterialsInGroup(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto catalog = std::make_unique<Catalog>();
        // Read once the empty system exists, so that only what fill() allocates is counted.
        const size_t before = heapInUse();
        state.ResumeTiming();
        catalog->fill(n);
        state.PauseTiming();
        state.counters["heap_bytes_per_object"] = double(heapInUse() - before) / n;
        catalog.reset();
        // The timer has to run again before the loop ends, since the library stops it itself after
        // the last iteration.
        state.ResumeTiming();
    }
    perObject(state, n);
}
// The count is fixed because the paused setup and teardown do not add to the measured time by
// which the library would otherwise choose it.
BENCHMARK(BM_CreateMaterialsInGroup)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadNameOfEachMaterial(benchmark::State& state) {
    const int n = int(state.range(0));
    Catalog catalog;
    catalog.fill(n);
    for (auto _ : state) {
        qsizetype total = 0;
        for (TAbsTreeElement* e : catalog.group->parts()) total += e->name().size();
        benchmark::DoNotOptimize(total);
    }
    perObject(state, n);
}
BENCHMARK(BM_ReadNameOfEachMaterial)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadDerivedGroupTypeAfterEachChange(benchmark::State& state) {
    const int n = int(state.range(0));
    auto system = CreateBusinessSystem();
    auto* group = system->create<TGostGroup>();
    for (auto _ : state) {
        qint64 total = 0;
        for (int i = 0; i < n; ++i) {
            // The mask keeps bits 0, 1, 2 and 4. Bit 0 flips with every step, so a value never
            // repeats the one before it: 7 gives 7, 8 gives 0, 16 gives 16.
            group->setOptions(i & 0x17);
            total += group->groupType();
        }
        benchmark::DoNotOptimize(total);
    }
    perObject(state, n);
}
BENCHMARK(BM_ReadDerivedGroupTypeAfterEachChange)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every second material goes, the last first, the way a bulk creation is taken back.
void BM_DeleteHalfOfTheMaterials(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto catalog = std::make_unique<Catalog>();
        catalog->fill(n);
        const size_t before = heapInUse();
        state.ResumeTiming();
        // Takes the indices n - 1, n - 3 and so on down to 1, which is n / 2 objects for an even
        // n; the figures below rely on that. The pointers stay in the vector and are not read
        // again.
        for (int i = n - 1; i >= 0; i -= 2) catalog->materials[size_t(i)]->deleteObject();
        state.PauseTiming();
        state.counters["heap_bytes_freed_per_object"] = double(before - heapInUse()) / (n / 2);
        catalog.reset();
        state.ResumeTiming();
    }
    perObject(state, n / 2);
}
BENCHMARK(BM_DeleteHalfOfTheMaterials)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
