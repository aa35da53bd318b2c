/*
 * Measures the round trip of one small call over three routes: in process, over a private D-Bus
 * and over loopback TCP. Each benchmark sets up its connection first and passes the root to
 * runCalls, so the set-up stays out of the timed loop.
 */
#include "platform/bus/Connect.h"
#include "platform/bus/PrivateBus.h"
#include "platform/bus/tests/TestServer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// 10,000 small round trips (an integer echoed) per iteration; the time per iteration over 10,000 is the
// round-trip time of one call.
constexpr int kCalls = 10000;

void runCalls(benchmark::State& state, const bus::Reference& root) {
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(bus::call(root, 3, {i}));
    state.SetItemsProcessed(state.iterations() * kCalls);
    // Rate and invert together give elapsed time divided by calls: 3 iterations in 1.5 s are
    // 30,000 calls, shown as 50 microseconds each.
    state.counters["round_trip"] = benchmark::Counter(
        double(state.iterations()) * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}

// QCoreApplication keeps references to argc and argv, so they must live as long as it does; the
// statics also let the benchmarks share one instance.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bus_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_InProcessInvoke(benchmark::State& state) {
    const auto root = bus::ConnectInProcess([] { return bus::Reference(std::make_shared<bus::testing::Counter>()); });
    runCalls(state, root);
}
BENCHMARK(BM_InProcessInvoke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DBusInvoke(benchmark::State& state) {
    application();
    // Declared before the server, so the bus outlives the server thread that uses it.
    bus::PrivateBus bus;
    bus::testing::ServerThread server(bus.Address());
    const auto root = bus::ConnectDBus(QLatin1String(bus::testing::kTestService),
                                       bus::PathOfService(QLatin1String(bus::testing::kTestService)), bus.Connection());
    runCalls(state, root);
}
// Real time is used because the server works on another thread, which this thread's CPU time would
// leave out.
BENCHMARK(BM_DBusInvoke)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TcpInvoke(benchmark::State& state) {
    application();
    bus::testing::ServerThread server;
    const auto root = bus::ConnectTcp(QStringLiteral("127.0.0.1"), server.tcpPort());
    runCalls(state, root);
}
BENCHMARK(BM_TcpInvoke)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
