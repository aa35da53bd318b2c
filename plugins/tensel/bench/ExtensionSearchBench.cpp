// The full candidate search of the extension spring beside the compression spring's, both on the same
// fixture tables (the shipped wire diameters, strength tables of the benchmark's own): the user waits
// for it after "OK", so it should stay well under 50 ms.
#include "plugins/common/DbfWriter.h"
#include "plugins/pressel/CompressionCalc.h"
#include "plugins/spring/DesignSearch.h"
#include "plugins/spring/SpringPlugin.h"
#include "plugins/tensel/ExtensionCalc.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace plugins;
using spring::SpringTableName;

// Wire diameters as shipped; "RM" falling with the diameter from 2000 MPa, as drawn wire's does.
const QTemporaryDir& fixtureTables() {
    static QTemporaryDir dir;
    static const bool written = [] {
        QFile::copy(QStringLiteral(TENSEL_TABLES_DIR "/") + SpringTableName(0), dir.filePath(SpringTableName(0)));
        for (int n = 1; n <= 4; ++n) {
            DbfTableData table;
            table.fields = {{QStringLiteral("DPR"), 'N', 8, 3}, {QStringLiteral("RM"), 'N', 8, 1}};
            for (int i = 0; i < 40; ++i) {
                table.rows.push_back({QString::number(0.2 + 0.2 * i, 'f', 3), QString::number(2000 - 20 * i)});
            }
            DbfWriteTable(dir.filePath(SpringTableName(n)), table, DbfCodePage::Windows1251, QDate(2000, 1, 1));
        }
        return true;
    }();
    (void)written;
    return dir;
}

spring::SpringTableAccess fixtureAccess() {
    spring::SpringTableAccess access;
    access.pathOf = [](int n) { return fixtureTables().filePath(SpringTableName(n)); };
    access.reportMissing = [](const QString& name) { throw std::runtime_error(name.toStdString() + " is missing"); };
    return access;
}

template <typename Core>
void runSearch(benchmark::State& state, Core& core, spring::SearchOutcome (*search)(spring::SpringCore&, int),
               void (*defaults)(Core&)) {
    for (auto _ : state) {
        defaults(core);
        core.state.Klass = 2;
        core.state.Typ = 2;
        if (search(core, spring::StrokeSearchRoundLimit) != spring::SearchOutcome::Done || core.candidates.count < 2) {
            state.SkipWithError("the search found no admissible spring");
            break;
        }
        benchmark::DoNotOptimize(core.candidates.count);
    }
}

void BM_ExtensionSearch(benchmark::State& state) {
    tensel::ExtensionCore core(fixtureAccess());
    runSearch<tensel::ExtensionCore>(state, core, &tensel::RunExtensionSearch, [](tensel::ExtensionCore& c) {
        c.SetExtensionDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    });
}

void BM_CompressionSearch(benchmark::State& state) {
    pressel::CompressionCore core(fixtureAccess());
    runSearch<pressel::CompressionCore>(state, core, &pressel::RunDesignSearch, [](pressel::CompressionCore& c) {
        c.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    });
}

BENCHMARK(BM_ExtensionSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressionSearch)->Unit(benchmark::kMillisecond);

}  // namespace
