// The fastener-set configurator's parts filter over a folder of 500 generated bolt classes on the stand-in
// server linked in: its twelve scans (each class fetched and tested through the content model), and beside it
// a hand-written loop over the same classes' catalog rows testing diameter, pitch and length.

#include "quillon/ui/MainForm.h"
#include "quillon/ui/TKRConfig.h"

#include "quillon/component/Content.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "outside/partsserver/Server.h"
#include "outside/partsserver/tests/ServerFixture.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace quillon;

// Indexes run from 0 to 499, so the test i % 5 == 0 below picks 100 of these 500 classes.
constexpr int kGeneratedBolts = 500;
const QString kGeneratedFolder = QStringLiteral("FLD_GENERATED_BOLTS");

// The stand-in's catalog with a folder of generated bolts (every fifth without M10), and a session over it.
struct FilterSession {
    // The catalog is filled first, then the server is attached, then Content reads folders and
    // classes, so the generated folder is in place before anything is loaded from the server.
    FilterSession() {
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and not locals of one constructor call.
        static int argc = 1;
        static char name[] = "quillon_ui_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        server = std::make_shared<outside::partsserver::ServerState>(outside::partsserver::testing::DataFolder(),
                                                                     dir.filePath(QStringLiteral("storage")));
        outside::partsserver::Catalog& catalog = server->catalog;
        outside::partsserver::Folder folder;
        folder.index = 900;
        folder.oid = kGeneratedFolder;
        folder.parent = QStringLiteral("FLD_FASTENERS");
        folder.name = QStringLiteral("Болты (образцы)");
        catalog.folders.push_back(folder);
        // Taken by value: the pushes below may reallocate catalog.classes, and a reference into it
        // would dangle.
        const outside::partsserver::PartClass bolt = *catalog.findClass(QStringLiteral("CLS_BOLT_GOST7798"));
        for (int i = 0; i < kGeneratedBolts; ++i) {
            outside::partsserver::PartClass copy = bolt;
            copy.index = catalog.nextClassIndex();
            copy.oid = QStringLiteral("GEN_BOLT_%1").arg(i);
            copy.name = QStringLiteral("Болт %1").arg(i);
            copy.folder = kGeneratedFolder;
            // Only the first table is thinned, the same one the hand loop reads. Classes 0, 5, ...
            // 495 lose their "10" rows.
            if (i % 5 == 0)
                std::erase_if(copy.tables[0].rows, [](const QStringList& row) { return row[0] == QLatin1String("10"); });
            catalog.classes.push_back(std::move(copy));
        }
        connection.AttachServer(std::make_shared<outside::partsserver::PartsServer>(server));
        state.ServerConnection = &connection;
        Content::GlobalInit();
        Content::SessionStarted(state);
        Content::GetAllFolders(state);
        Content::GetNXClasses(state);
        Content::GetUserClasses(state);
    }
    // Runs before the members are destroyed, so Content is released while state and connection
    // still exist.
    ~FilterSession() { Content::GlobalFree(); }

    // Members go in reverse order: state, which points at connection, goes before it, and the
    // temporary folder goes last.
    QTemporaryDir dir;
    std::shared_ptr<outside::partsserver::ServerState> server;
    ServerConnect connection;
    SISystemState state;
};

// Session, form and frame are built outside the timed loop, so only the filtering and the count
// are measured.
void BM_TKRFilterTwelveScans500Classes(benchmark::State& benchState) {
    FilterSession session;
    MainForm main(nullptr);
    main.initForm(session.state);
    TKRConfigForm frame(main, nullptr);
    frame.SetSSS(session.state);
    frame.CreateTKRConfigFor(QStringLiteral("A259_9F066DC33FC24FFC"), QStringLiteral("3DSolid"));
    TreeItem* folder = frame.Parts().FindByOID(kGeneratedFolder);
    if (!folder) {
        benchState.SkipWithError("the generated folder is not in the parts tree");
        return;
    }
    int fitting = 0;
    for (auto _ : benchState) {
        // The previous pass's filter is dropped first, so the passes start alike; this cost is
        // part of the measured time.
        frame.DischargeFilter();
        frame.PartsSelectionChanged(folder);
        frame.tbFilterTreeClick();
        // Reset in each pass, so the counter reports the last pass and not a sum over passes.
        fitting = 0;
        for (int i = 0; i < folder->ChildCount(); ++i)
            fitting += folder->Child(i)->Node->Enabled ? 1 : 0;
    }
    benchState.counters["fitting"] = fitting;
}
// Fixed at three passes, so the library does not search for an iteration count itself.
BENCHMARK(BM_TKRFilterTwelveScans500Classes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TKRFilterTwelveScans500Classes_HandLoop(benchmark::State& benchState) {
    FilterSession session;
    const outside::partsserver::Catalog& catalog = session.server->catalog;
    int fitting = 0;
    for (auto _ : benchState) {
        fitting = 0;
        for (const outside::partsserver::PartClass& part : catalog.classes) {
            if (part.folder != kGeneratedFolder || part.tables.empty())
                continue;
            for (const QStringList& row : part.tables[0].rows)
                if (row[0].toDouble() == 10 && row[1].toDouble() == 1.5 && row[2].toDouble() >= 50) {
                    // One fitting row settles the class, so it is counted once however many of its
                    // rows fit.
                    ++fitting;
                    break;
                }
        }
        // Keeps the compiler from dropping the loop as unused work.
        benchmark::DoNotOptimize(fitting);
    }
    benchState.counters["fitting"] = fitting;
}
BENCHMARK(BM_TKRFilterTwelveScans500Classes_HandLoop)->Unit(benchmark::kMillisecond);

}  // namespace
