// The stream form of automation values beside a hand-written copy of the same bytes, and a DDE execute over
// the session bus.
#include <QCoreApplication>

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/automation/Dde.h"
#include "ornil2/base/automation/VariantStream.h"
#include "platform/bus/PrivateBus.h"

namespace {

namespace o1 = outside::ornil1;
constexpr std::uint32_t kDoubles = 1000000;

ornil2::Variant millionDoubles() {
    auto array = ornil2::SafeArray::CreateVector(ornil2::VT_R8, 0, kDoubles);
    auto* d = reinterpret_cast<double*>(array->Data());
    for (std::uint32_t i = 0; i < kDoubles; ++i) d[i] = i * 0.25;
    return ornil2::Variant(std::move(array));
}

// What a caller would write by hand: the same header and the doubles' bytes.
void handWrite(o1::writer& out, const std::vector<double>& values) {
    out << static_cast<unsigned short>(ornil2::VT_ARRAY | ornil2::VT_R8) << std::uint32_t(1)
        << std::uint32_t(values.size()) << std::uint32_t(8);
    out.putln(values.data(), values.size() * 8);
}

void BM_WriteVariantDoubles(benchmark::State& state) {
    const ornil2::Variant v = millionDoubles();
    for (auto _ : state) {
        o1::membuf buf;
        o1::writer out(buf, o1::defaultVersion());
        benchmark::DoNotOptimize(ornil2::WriteVariant(out, v));
    }
    state.SetBytesProcessed(state.iterations() * kDoubles * 8);
}
BENCHMARK(BM_WriteVariantDoubles)->Unit(benchmark::kMillisecond);

void BM_WriteVariantDoubles_HandCopy(benchmark::State& state) {
    const ornil2::Variant v = millionDoubles();
    const auto* d = reinterpret_cast<const double*>(v.Array()->Data());
    const std::vector<double> values(d, d + kDoubles);
    for (auto _ : state) {
        o1::membuf buf;
        o1::writer out(buf, o1::defaultVersion());
        handWrite(out, values);
        benchmark::DoNotOptimize(buf.size());
    }
    state.SetBytesProcessed(state.iterations() * kDoubles * 8);
}
BENCHMARK(BM_WriteVariantDoubles_HandCopy)->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> storedDoubles() {
    o1::membuf buf;
    o1::writer out(buf, o1::defaultVersion());
    ornil2::WriteVariant(out, millionDoubles());
    return buf.take();
}

void BM_ReadVariantDoubles(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = storedDoubles();
    for (auto _ : state) {
        o1::membuf buf(bytes.data(), bytes.size());
        o1::reader in(buf, o1::defaultVersion());
        ornil2::Variant v;
        benchmark::DoNotOptimize(ornil2::ReadVariant(in, v));
    }
    state.SetBytesProcessed(state.iterations() * kDoubles * 8);
}
BENCHMARK(BM_ReadVariantDoubles)->Unit(benchmark::kMillisecond);

void BM_ReadVariantDoubles_HandCopy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = storedDoubles();
    for (auto _ : state) {
        o1::membuf buf(bytes.data(), bytes.size());
        o1::reader in(buf, o1::defaultVersion());
        unsigned short type = 0;
        std::uint32_t dims = 0, count = 0, size = 0;
        in >> type >> dims >> count >> size;
        std::vector<double> values(count);
        in.getln(values.data(), std::size_t(count) * size);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(state.iterations() * kDoubles * 8);
}
BENCHMARK(BM_ReadVariantDoubles_HandCopy)->Unit(benchmark::kMillisecond);

bool ran(const char16_t*) { return true; }

// The bus daemon of the benchmark's own and the application, made at the first use. The daemon is ended when the
// process ends (after the application, which is made after it): a benchmark leaves no process behind.
struct BusAndApplication {
    BusAndApplication() { qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.Address().toUtf8()); }
    bus::PrivateBus daemon;
};

// One execute: the client's call through a bus daemon of the benchmark's own to the server of this process
// and its answer.
void BM_DdeExecuteOverTheBus(benchmark::State& state) {
    static BusAndApplication bus;
    bus::PrivateBus* daemon = &bus.daemon;
    if (!daemon->IsRunning()) {
        state.SkipWithError(daemon->ErrorText().toUtf8().constData());
        return;
    }
    static int argc = 1;
    static char name[] = "ornil2_automation_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    ornil2::init();
    {
        ornil2::DDEServer server(u"Ornil2Bench");
        ornil2::DDEServer::AddCommand(u"open", ran);
        ornil2::DDEClient client(u"Ornil2Bench");
        if (server.IsOK() && client.Connected()) {
            for (auto _ : state)
                if (!client.Execute(u"open", u"a.txt", 10000)) state.SkipWithError("the execute failed");
        } else {
            state.SkipWithError("no DDE server on the benchmark's bus");
        }
    }
    ornil2::shutdown();
}
BENCHMARK(BM_DdeExecuteOverTheBus)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
