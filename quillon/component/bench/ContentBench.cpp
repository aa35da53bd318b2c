// Loading a catalog of 500 folders (listed children first, so that loading takes passes) and 10,000 classes
// into the content model, as the browser does when it opens; beside it Python's xml.etree reading the same row
// sets, the cost of the XML alone.

#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"
#include "quillon/component/Content.h"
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

QString rowSet(const std::vector<QStringList>& rows) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA/><ROWDATA>");
    for (const QStringList& row : rows) {
        xml += QLatin1String("<ROW");
        for (qsizetype i = 0; i < row.size(); ++i)
            xml += QStringLiteral(" c%1=\"%2\"").arg(i).arg(row[i]);
        xml += QLatin1String("/>");
    }
    return xml + QLatin1String("</ROWDATA></DATAPACKET>");
}

// Folder 1 is the root; folders 2-50 lie under it, every further one under one of those. Listed last first.
QString folderRows() {
    std::vector<QStringList> rows;
    for (int i = kFolders; i >= 1; --i) {
        const QString parent = i == 1 ? QString() : i <= 50 ? QStringLiteral("rxFMPack") : QStringLiteral("F%1").arg(2 + i % 49);
        rows.push_back({QString::number(i), i == 1 ? QStringLiteral("rxFMPack") : QStringLiteral("F%1").arg(i),
                        QStringLiteral("Папка %1").arg(i), parent, QStringLiteral("Папка %1").arg(i)});
    }
    return rowSet(rows);
}

QString classRows() {
    std::vector<QStringList> rows;
    for (int i = 0; i < kClasses; ++i)
        rows.push_back({QString::number(1000 + i), QString::number(1 + i % 20), QStringLiteral("CLS_%1").arg(i),
                        QStringLiteral("Класс %1").arg(i), QStringLiteral("Болт ГОСТ %1-70").arg(i),
                        QString::number(2 + i % (kFolders - 1)), QStringLiteral("M2D_%1").arg(i), QStringLiteral("M3D_%1").arg(i),
                        QStringLiteral("Pictures\\bolt%1.jpg").arg(i % 7), QStringLiteral("1"), QStringLiteral("0")});
    return rowSet(rows);
}

// A server that answers the catalog members only.
class CatalogServer : public bus::Dispatchable {
public:
    bus::Variant Invoke(int dispid, bus::CallKind, bus::Arguments&) override {
        switch (dispid) {
        case 18: return QStringLiteral("/srv/norvex");
        case 311: return folders;
        case 326: return classes;
        case 327: return rowSet({});
        default: return {};
        }
    }
    const QString folders = folderRows();
    const QString classes = classRows();
};

void BM_LoadCatalog(benchmark::State& benchState) {
    ServerConnect connection;
    connection.AttachServer(std::make_shared<CatalogServer>());
    SISystemState state;
    state.ServerConnection = &connection;
    for (auto _ : benchState) {
        Content::GlobalInit();
        Content::GetAllFolders(state);
        Content::GetNXClasses(state);
        Content::GetUserClasses(state);
        benchmark::DoNotOptimize(Content::GetNodesCount());
        benchState.PauseTiming();
        Content::GlobalFree();
        benchState.ResumeTiming();
    }
    benchState.counters["nodes"] = kFolders + kClasses;
}

// Python's parser over the same texts: only the parse and a walk over every row's columns, timed inside.
void BM_PythonXmlEtreeSameRowSets(benchmark::State& benchState) {
    QTemporaryDir dir;
    const CatalogServer server;
    const QString folders = dir.filePath(QStringLiteral("folders.xml"));
    const QString classes = dir.filePath(QStringLiteral("classes.xml"));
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
        if (!run.finished || run.exitCode != 0 || !ok) {
            benchState.SkipWithError(("python3 did not read the row sets: " + run.errors.toStdString()).c_str());
            return;
        }
        benchState.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonXmlEtreeSameRowSets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
