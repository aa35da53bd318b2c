/*
 * Measures how fast the foundation's helpers run: the checksum of a data stream, the codec's round
 * trip and the formatting of floats. The stream and the bytes are built before the timed loops, so
 * that their preparation is not counted.
 */
#include "materials/foundation/DataStream.h"
#include "materials/foundation/TextCodec.h"
#include "materials/foundation/ValueFormater.h"

#include <benchmark/benchmark.h>

using namespace materials;

// Wizards checksum their values twice per edit; stored bitmaps of some hundred kilobytes go through the
// codec when the configuration is read and written.
static void BM_DataStreamChecksum(benchmark::State& state) {
    TDataStream stream;
    for (int i = 0; i < state.range(0); ++i) {
        stream.WriteInteger(i);
        stream.WriteString(QStringLiteral("Сталь 45 ГОСТ 1050-2013"));
        stream.WriteDouble(i * 0.5);
    }
    for (auto _ : state) benchmark::DoNotOptimize(stream.GetCheckSum());
    state.SetBytesProcessed(state.iterations() * stream.Size());
}
BENCHMARK(BM_DataStreamChecksum)->Arg(100)->Arg(10000);

static void BM_CodecRoundTrip(benchmark::State& state) {
    QByteArray bytes(state.range(0), '\0');
    // 31 is odd, so the pattern takes all 256 byte values before it repeats.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31);
    for (auto _ : state) {
        QByteArray decoded;
        DecodeTextToStream(EncodeStreamToText(bytes, 7), decoded, 7);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CodecRoundTrip)->Arg(300 * 1024);

static void BM_FormatFloatValue(benchmark::State& state) {
    double x = 0.000123;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloatValue(x));
        x *= 1.37;
        // Growing by 1.37 walks through the magnitudes; starting again above 1e12 keeps x finite
        // however many iterations run.
        if (x > 1e12) x = 0.000123;
    }
}
BENCHMARK(BM_FormatFloatValue);
