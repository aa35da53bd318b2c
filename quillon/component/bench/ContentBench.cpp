// Loading a catalog of 500 folders (listed children first, so that loading takes passes) and 10,000 classes
// into the content model, as the browser does when it opens; beside it Python's xml.etree reading the same row
// sets, the cost of the XML alone.

#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"
#include "quillon/component/Content.h"
#include "quillon/component/bench/GeneratedCatalog.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "platform/bus/Dispatchable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace quillon;

constexpr int kFolders = 500;
constexpr int kClasses = 10'000;

// The server generates its row sets once, before the loop, so making the texts is not timed. Each
// iteration starts with GlobalInit and ends with GlobalFree, so it loads the whole catalog again
// instead of adding to the last one.
void BM_LoadCatalog(benchmark::State& benchState) {
    ServerConnect connection;
    connection.AttachServer(std::make_shared<bench::CatalogServer>(kFolders, kClasses));
    SISystemState state;
    state.ServerConnection = &connection;
    for (auto _ : benchState) {
        Content::GlobalInit();
        Content::GetAllFolders(state);
        Content::GetNXClasses(state);
        Content::GetUserClasses(state);
        benchmark::DoNotOptimize(Content::GetNodesCount());
        // Freeing the model is kept off the clock; only initialising, loading and counting are
        // measured.
        benchState.PauseTiming();
        Content::GlobalFree();
        benchState.ResumeTiming();
    }
    // 500 + 10,000 = 10,500, worked out from the constants and not read back from the content
    // model.
    benchState.counters["nodes"] = kFolders + kClasses;
}

// Python's parser over the same texts: only the parse and a walk over every row's columns, timed inside.
void BM_PythonXmlEtreeSameRowSets(benchmark::State& benchState) {
    QTemporaryDir dir;
    const bench::CatalogServer server(kFolders, kClasses);
    const QString folders = dir.filePath(QStringLiteral("folders.xml"));
    const QString classes = dir.filePath(QStringLiteral("classes.xml"));
    // The file object ends with each pass of the loop, which flushes and closes the file before
    // Python opens it.
    for (const auto& [file, text] : {std::pair{folders, server.folders}, std::pair{classes, server.classes}}) {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
    }
    QString missing;
    const QString python = suite::testing::FindRequiredProgram(QStringLiteral("python3"), QStringLiteral("python3"), missing);
    if (python.isEmpty()) {
        benchState.SkipWithError(missing.toStdString().c_str());
        return;
    }
    // With -c, argv[0] is the option itself, so the files start at argv[1]. The root's child 1 is
    // ROWDATA, since METADATA comes first. The clock starts after the imports, which leaves
    // interpreter start-up out of the printed seconds.
    const QString script = QStringLiteral("import sys,time,xml.etree.ElementTree as E\n"
                                          "t=time.perf_counter()\n"
                                          "n=0\n"
                                          "for f in sys.argv[1:]:\n"
                                          "  for r in list(E.parse(f).getroot())[1]:\n"
                                          "    n+=len(r.attrib)\n"
                                          "print(time.perf_counter()-t)");
    for (auto _ : benchState) {
        const suite::testing::ProgramRun run =
            suite::testing::RunProgram(python, {QStringLiteral("-c"), script, folders, classes}, {}, 60000);
        bool ok = false;
        const double seconds = run.output.trimmed().toDouble(&ok);
        // The time counts only if the program finished, exited with 0 and printed a number. After
        // SkipWithError the loop must be left at once, hence the return.
        if (!run.finished || run.exitCode != 0 || !ok) {
            benchState.SkipWithError(("python3 did not read the row sets: " + run.errors.toStdString()).c_str());
            return;
        }
        benchState.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond);
// Manual time makes the benchmark report the seconds Python printed, not the wall time of starting
// a process. The iteration count is fixed at five because each one launches an interpreter.
BENCHMARK(BM_PythonXmlEtreeSameRowSets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
