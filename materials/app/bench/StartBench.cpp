// The start of the program as a user sees it: from the moment the program is started until its main window is
// mapped on the X server (a watcher of the server's events, not of the program's output), on the generated catalog
// of 100,000 sortament instances; beside it an empty main window of Qt, a program of this build, started and watched
// the same way. Both run with configuration folders of their own, on an X server of the benchmark's own
// (BenchDisplay), one start an iteration; the program's resident memory when its window came is given beside.
#include "materials/space/bench/BenchCatalogFile.h"
#include "platform/testing/XWindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <regex>
#include <string>

namespace {

// The resident memory of a process in MiB, 0 when it cannot be read.
double ResidentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Watcher {
    Watcher() {
        static int argc = 1;
        static char name[] = "materials_program_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    suite::testing::XWindows windows;
};

Watcher& TheWatcher() {
    static Watcher watcher;
    return watcher;
}

// Starts the program with the arguments until a top-level window whose name matches is viewable, once an
// iteration, and ends it untimed.
void startUntilShown(benchmark::State& state, const QString& program, const QStringList& arguments, const char* name) {
    Watcher& watcher = TheWatcher();
    if (!watcher.windows.IsConnected()) {
        state.SkipWithError("no X server (DISPLAY)");
        return;
    }
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"})
        environment.insert(QString::fromLatin1(folder), home.filePath(QString::fromLatin1(folder)));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const std::regex title(name, std::regex::extended);
    double resident = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        const auto window = watcher.windows.WaitForWindow(title, 60000);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        resident = ResidentMiB(process.processId());
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
        if (!window) {
            state.SkipWithError("the window was not shown within a minute");
            break;
        }
    }
    state.counters["RSS MiB"] = resident;
}

void BM_StartToTheMainWindow(benchmark::State& state) {
    const QString catalog = materials::BenchCatalogFile().fileName;
    startUntilShown(state, QStringLiteral(MATERIALS_PROGRAM),
                    {QStringLiteral("--database"), QStringLiteral("Provider=SQLite;Data Source=") + catalog},
                    "^Библиотека Велмира");
}
BENCHMARK(BM_StartToTheMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_StartToTheMainWindow_EmptyQtWindow(benchmark::State& state) {
    startUntilShown(state, QStringLiteral(EMPTY_WINDOW_PROGRAM), {}, "^Пустое главное окно$");
}
BENCHMARK(BM_StartToTheMainWindow_EmptyQtWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
