// Growth, sorted insertion and the stream form of the arrays at sizes the host's lists reach.
#include <benchmark/benchmark.h>

#include "ornil2/base/ArrayStream.h"
#include "ornil2/base/SArray.h"

namespace o1 = outside::ornil1;

static void BM_SArrayAppend(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the timed loop, so each iteration starts from an empty array and pays for
        // its growth and its release.
        ornil2::SArray<int> a;
        for (int i = 0; i < state.range(0); ++i) a.Add(i);
        // Making the storage observable keeps the compiler from dropping the fills as dead work.
        benchmark::DoNotOptimize(a.GetAddr());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SArrayAppend)->Arg(1000)->Arg(100000);

static void BM_SSArrayRandomInsert(benchmark::State& state) {
    for (auto _ : state) {
        ornil2::SSArray<unsigned> a;
        unsigned x = 1;
        for (int i = 0; i < state.range(0); ++i) {
            // Unsigned wrap-around is intended, and the fixed seed repeats the same keys in each
            // iteration. The first x is 1103527590, added as 68970474; the shift drops the low
            // bits, which repeat soonest.
            x = x * 1103515245u + 12345u;
            a.Add(x >> 4);
        }
        benchmark::DoNotOptimize(a.GetAddr());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SSArrayRandomInsert)->Arg(1000)->Arg(20000);

static void BM_SArrayStreamRoundTrip(benchmark::State& state) {
    ornil2::SArray<double> a;
    for (int i = 0; i < state.range(0); ++i) a.Add(i * 0.5);
    for (auto _ : state) {
        o1::membuf buf;
        {
            // The inner scope ends the writer before the buffer is rewound and read.
            o1::writer out(buf, o1::defaultVersion());
            out << a;
        }
        buf.seek(0);
        o1::reader in(buf, o1::defaultVersion());
        ornil2::SArray<double> back;
        in >> back;
        benchmark::DoNotOptimize(back.GetAddr());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}
BENCHMARK(BM_SArrayStreamRoundTrip)->Arg(100000);
