/*
 * Measures how long a small call to the server takes over each of four transports. One shared
 * routine opens a connection, repeats the status read in the timed loop and reports the time per
 * call, and the registered benchmarks differ in transport and iteration settings.
 */
#include "outside/partsserver/tests/ServerFixture.h"


#include <benchmark/benchmark.h>

namespace {

using outside::partsserver::testing::ServerConnection;
using outside::partsserver::testing::Transport;

// 10,000 status reads (member 7, no arguments, an integer back) per iteration: one iteration's time over
// 10,000 is the round trip of a small call to the server.
constexpr int kCalls = 10000;

// The connection is opened before the timed loop, so its cost stays out of the result.
void statusCalls(benchmark::State& state, Transport transport) {
    outside::partsserver::testing::ServerTestApplication("outside_partsserver_bench");
    ServerConnection connection(transport);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(bus::get(connection.root(), 7));
    state.SetItemsProcessed(state.iterations() * kCalls);
    // An inverted rate is seconds per call: 20,000 calls in 4 seconds show as 200 microseconds.
    state.counters["round_trip"] = benchmark::Counter(
        double(state.iterations()) * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}

void BM_ServerStatusInProcess(benchmark::State& state) { statusCalls(state, Transport::InProcess); }
void BM_ServerStatusDBus(benchmark::State& state) { statusCalls(state, Transport::DBus); }
void BM_ServerStatusTcp(benchmark::State& state) { statusCalls(state, Transport::Tcp); }
void BM_ServerStatusHttp(benchmark::State& state) { statusCalls(state, Transport::Http); }

// Wall-clock time is used because waiting for an answer takes little processor time.
BENCHMARK(BM_ServerStatusInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServerStatusDBus)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ServerStatusTcp)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ServerStatusHttp)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
