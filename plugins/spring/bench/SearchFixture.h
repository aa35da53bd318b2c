#pragma once
// What the benchmarks of both springs' candidate searches share: catalogue tables of the benchmark's own (the
// shipped wire diameters, strength tables with "RM" falling with the diameter from 2000 MPa, as drawn wire's
// does), so that the two searches run on the same tables, and the loop that times one search.
#include "plugins/common/DbfWriter.h"
#include "plugins/spring/DesignSearch.h"
#include "plugins/spring/SpringPlugin.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace plugins::spring::bench {

// The tables written once into a folder of the benchmark's own; table 0 is copied from `shippedDir`.
inline const QTemporaryDir& SearchFixtureTables(const QString& shippedDir) {
    static QTemporaryDir dir;
    static const bool written = [&shippedDir] {
        QFile::copy(shippedDir + QLatin1Char('/') + SpringTableName(0), dir.filePath(SpringTableName(0)));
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

inline SpringTableAccess SearchFixtureAccess(const QString& shippedDir) {
    SpringTableAccess access;
    access.pathOf = [shippedDir](int n) { return SearchFixtureTables(shippedDir).filePath(SpringTableName(n)); };
    access.reportMissing = [](const QString& name) { throw std::runtime_error(name.toStdString() + " is missing"); };
    return access;
}

// Times `search` on `core`, set to its defaults by `defaults` before each run, for class 2, category 2.
template <typename Core>
void RunSearch(benchmark::State& state, Core& core, SearchOutcome (*search)(SpringCore&, int),
               void (*defaults)(Core&)) {
    for (auto _ : state) {
        defaults(core);
        core.state.Klass = 2;
        core.state.Typ = 2;
        if (search(core, StrokeSearchRoundLimit) != SearchOutcome::Done || core.candidates.count < 2) {
            state.SkipWithError("the search found no admissible spring");
            break;
        }
        benchmark::DoNotOptimize(core.candidates.count);
    }
}

}  // namespace plugins::spring::bench
