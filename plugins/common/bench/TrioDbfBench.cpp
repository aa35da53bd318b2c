// Reads a 100,000-record table the way the catalogue lookups do: open, then every record's number and
// text fields. The table is written once to the temporary folder (its path is printed) so that another
// reader can be timed on the same file: bench/compare_with_dbfread.py does it for python3-dbfread.
#include "plugins/common/TrioDbf.h"
#include "plugins/common/tests/DbfTestTables.h"

#include <QDir>
#include <QStringEncoder>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QString benchTablePath() {
    static const QString path = [] {
        using plugins::testing::TestField;
        QStringEncoder encoder("windows-1251");
        QList<QList<QByteArray>> records;
        records.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            records.push_back({QByteArray::number(0.1 + i * 0.001, 'f', 3), QByteArray::number(1000 + i % 1700, 'f', 1),
                               encoder.encode(QStringLiteral("Проволока %1").arg(i))});
        }
        const QByteArray table = plugins::testing::MakeDbfTable(
            {TestField{"DPR", 'N', 8, 3}, TestField{"RM", 'N', 10, 1}, TestField{"NAME", 'C', 40, 0}}, records);
        const QString p = QDir::temp().filePath(QStringLiteral("plugins-bench-100k.dbf"));
        plugins::testing::WriteFile(p, table);
        std::fprintf(stderr, "table: %s\n", p.toLocal8Bit().constData());
        return p;
    }();
    return path;
}

void BM_ReadHundredThousandRecords(benchmark::State& state) {
    using namespace plugins;
    const QString path = benchTablePath();
    for (auto _ : state) {
        dbffile t;
        if (!DbfOpen(t, path)) {
            state.SkipWithError("table did not open");
            return;
        }
        double sum = 0;
        QString name;
        for (std::uint32_t r = 1; r <= DbfRecordCount(t); ++r) {
            DbfGoTo(t, r);
            sum += DbfFieldNumber(t, QStringLiteral("DPR")) + DbfFieldNumber(t, QStringLiteral("RM"));
            DbfFieldText(t, QStringLiteral("NAME"), name);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(name);
        DbfClose(t);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ReadHundredThousandRecords)->Unit(benchmark::kMillisecond);

void BM_NearestInAnAscendingColumn(benchmark::State& state) {
    using namespace plugins;
    dbffile t;
    if (!DbfOpen(t, benchTablePath())) {
        state.SkipWithError("table did not open");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(DbfNearest(t, QStringLiteral("DPR"), 50.0005));
    }
}
BENCHMARK(BM_NearestInAnAscendingColumn)->Unit(benchmark::kMillisecond);

}  // namespace
