// Reads a 100,000-record table the way the routines that walk a catalogue table do (the belt catalogue, the
// wire diameter picker, locating a value): open, find the fields once by name, then every record's two number
// fields and its text field. Beside it, on the same file: read() of its bytes, the least any reader must do,
// python3-dbfread reading the same fields (bench/compare_with_dbfread.py times its own reading), and the same
// walk asking each field by name in every record.
#include "plugins/common/TrioDbf.h"
#include "plugins/common/tests/DbfTestTables.h"
#include "platform/testing/OutsideProgram.h"

#include <QTemporaryDir>
#include <QStringEncoder>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// The table file, written once into a folder of the process's own that goes when the process ends.
QString benchTablePath() {
    static QTemporaryDir dir;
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
        const QString p = dir.filePath(QStringLiteral("plugins-bench-100k.dbf"));
        plugins::testing::WriteFile(p, table);
        std::fprintf(stderr, "table: %s\n", p.toLocal8Bit().constData());
        return p;
    }();
    return path;
}

// Opens the table, walks its records with `readRecord(table, sum, name)` after `prepare(table)` gave it what it
// needs, and closes it, once an iteration.
template <class Prepare, class ReadRecord>
void walkTable(benchmark::State& state, Prepare prepare, ReadRecord readRecord) {
    using namespace plugins;
    const QString path = benchTablePath();
    for (auto _ : state) {
        dbffile t;
        if (!DbfOpen(t, path)) {
            state.SkipWithError("table did not open");
            return;
        }
        const auto prepared = prepare(t);
        double sum = 0;
        QString name;
        for (std::uint32_t r = 1; r <= DbfRecordCount(t); ++r) {
            DbfGoTo(t, r);
            readRecord(t, prepared, sum, name);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(name);
        DbfClose(t);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_ReadHundredThousandRecords(benchmark::State& state) {
    using namespace plugins;
    struct Fields {
        DbfField dpr, rm, name;
    };
    walkTable(
        state,
        [](const dbffile& t) {
            return Fields{DbfFindField(t, QStringLiteral("DPR")), DbfFindField(t, QStringLiteral("RM")),
                          DbfFindField(t, QStringLiteral("NAME"))};
        },
        [](const dbffile& t, const Fields& f, double& sum, QString& name) {
            sum += DbfFieldNumber(t, f.dpr) + DbfFieldNumber(t, f.rm);
            DbfFieldText(t, f.name, name);
        });
}
BENCHMARK(BM_ReadHundredThousandRecords)->Unit(benchmark::kMillisecond);

void BM_ReadHundredThousandRecords_ByName(benchmark::State& state) {
    using namespace plugins;
    walkTable(
        state, [](const dbffile&) { return 0; },
        [](const dbffile& t, int, double& sum, QString& name) {
            sum += DbfFieldNumber(t, QStringLiteral("DPR")) + DbfFieldNumber(t, QStringLiteral("RM"));
            DbfFieldText(t, QStringLiteral("NAME"), name);
        });
}
BENCHMARK(BM_ReadHundredThousandRecords_ByName)->Unit(benchmark::kMillisecond);

// Opening and closing alone: the part of the walk that reads the file.
void BM_OpenAndCloseHundredThousandRecords(benchmark::State& state) {
    using namespace plugins;
    const QString path = benchTablePath();
    for (auto _ : state) {
        dbffile t;
        if (!DbfOpen(t, path)) {
            state.SkipWithError("table did not open");
            return;
        }
        benchmark::DoNotOptimize(t.currentRecord);
        DbfClose(t);
    }
}
BENCHMARK(BM_OpenAndCloseHundredThousandRecords)->Unit(benchmark::kMillisecond);

void BM_ReadHundredThousandRecords_RawRead(benchmark::State& state) {
    const QByteArray path = benchTablePath().toLocal8Bit();
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0) {
            state.SkipWithError("table did not open");
            return;
        }
        std::size_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += std::size_t(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadHundredThousandRecords_RawRead)->Unit(benchmark::kMillisecond);

// The script reads the table once and prints the seconds its reading took, without Python's start-up.
void BM_ReadHundredThousandRecords_Dbfread(benchmark::State& state) {
    const QString script = QStringLiteral(SUITE_SOURCE_DIR "/plugins/common/bench/compare_with_dbfread.py");
    for (auto _ : state) {
        const suite::testing::ProgramRun run =
            suite::testing::RunProgram(QStringLiteral("/usr/bin/python3"), {script, benchTablePath(), QStringLiteral("1")});
        bool ok = false;
        const double seconds = run.output.trimmed().split('\n').last().toDouble(&ok);
        if (!run.finished || run.exitCode != 0 || !ok) {
            state.SkipWithError(("python3-dbfread did not read the table: " + run.errors.toStdString()).c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ReadHundredThousandRecords_Dbfread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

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
