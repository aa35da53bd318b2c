// The start of the program as a user sees it: from the moment the program is started until its main window is
// mapped on the X server (a watcher of the server's events, not of the program's output), on the generated catalog
// of 100,000 sortament instances; beside it, started and watched the same way, two programs of this build: a main
// window of Qt furnished as the program's (menus, tool bar, tree, grid, status bar, without data), what any such
// main window costs, and an empty main window, what any start of Qt costs. Each runs with configuration folders of
// its own, on an X server of the benchmark's own (BenchDisplay), one start an iteration; the program's resident
// memory when its window came is given beside.
//
// The program's start counts only when its window shows the catalog: the first picture it draws after the time is
// taken must show the material groups in its tree. That picture is compared with the first pictures of the same
// start on a copy of the catalog whose groups and materials are not applicable, which the tree leaves out (what
// the window shows of nothing): the tree's half of the window must differ from it by more than a line of text, in
// pixels that two such starts draw alike. A start that maps its window before it has read its groups fails the
// row.
#include "materials/space/bench/BenchCatalogFile.h"
#include "platform/testing/XWindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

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

using Picture = suite::testing::XWindows::Picture;

// The configuration folders of the benchmark's own, kept for all its starts, in the environment of each; the
// runtime folder in memory, as a desktop session's is (a memory file system of the session's own).
struct StartEnvironment {
    StartEnvironment() {
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"})
            environment.insert(QString::fromLatin1(folder), home.filePath(QString::fromLatin1(folder)));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.isValid() ? runtime.path() : home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    QTemporaryDir home;
    QTemporaryDir runtime{QStringLiteral("/dev/shm/materials_program_bench-XXXXXX")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// A program started on the benchmark's X server, ended when this goes.
struct Started {
    Started(const StartEnvironment& start, const QString& program, const QStringList& arguments) {
        process.setProcessEnvironment(start.environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
    }
    ~Started() {
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    QProcess process;
};

// What a window showed first: its picture once it is drawn.
std::optional<Picture> FirstPicture(suite::testing::XWindows& windows, xcb_window_t window) {
    if (!windows.WaitForDrawn(window, 60000)) return std::nullopt;
    return windows.PictureOf(window);
}

// The window's picture against what the program shows of a catalog it shows nothing of.
class ShownCatalog {
public:
    // Two starts on the catalog with nothing applicable: their first pictures, and the pixels they draw alike.
    bool Learn(const std::function<std::optional<Picture>()>& startEmpty) {
        const std::optional<Picture> first = startEmpty(), second = startEmpty();
        if (!first || !second || first->pixels.size() != second->pixels.size()) return false;
        empty_ = *first;
        steady_.assign(first->pixels.size(), false);
        for (size_t i = 0; i < first->pixels.size(); ++i) steady_[i] = first->pixels[i] == second->pixels[i];
        return true;
    }
    // The pixels of the picture's tree half (the left) that differ from the empty one's where two empty ones agree.
    int Differing(const Picture& picture) const {
        if (picture.width != empty_.width || picture.height != empty_.height) return picture.width * picture.height;
        int differing = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width / 2; ++x) {
                const size_t i = size_t(y) * size_t(picture.width) + size_t(x);
                differing += steady_[i] && picture.pixels[i] != empty_.pixels[i];
            }
        return differing;
    }
    // Whether they are more than a line of text: the pixels a tree row's text and icon change, well below what four
    // group rows change.
    bool Shows(const Picture& picture) const { return Differing(picture) > 150; }

private:
    Picture empty_;
    std::vector<bool> steady_;
};

// Starts the program with the arguments until a top-level window whose name matches is viewable, once an
// iteration, and ends it untimed; `shown`, when given, judges the window's first picture after the time is taken.
void startUntilShown(benchmark::State& state, const QString& program, const QStringList& arguments, const char* name,
                     const ShownCatalog* shown = nullptr, const StartEnvironment& environment = StartEnvironment()) {
    Watcher& watcher = TheWatcher();
    if (!watcher.windows.IsConnected()) {
        state.SkipWithError("no X server (DISPLAY)");
        return;
    }
    const std::regex title(name, std::regex::extended);
    double resident = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Started started(environment, program, arguments);
        const auto window = watcher.windows.WaitForWindow(title, 60000);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        resident = ResidentMiB(started.process.processId());
        if (!window) {
            state.SkipWithError("the window was not shown within a minute");
            break;
        }
        if (shown) {
            const std::optional<Picture> picture = FirstPicture(watcher.windows, window->id);
            if (picture) state.counters["tree pixels"] = shown->Differing(*picture);
            if (!picture || !shown->Shows(*picture)) {
                state.SkipWithError("the main window's tree showed none of the catalog's groups when it was mapped");
                break;
            }
        }
    }
    state.counters["RSS MiB"] = resident;
}

// A copy of the catalog in the folder whose groups and materials are not applicable: the main window's tree shows
// none of them.
QString NothingApplicableCopy(const QString& catalog, const QDir& folder) {
    const QString copy = folder.filePath(QStringLiteral("nothing-applicable.db"));
    QFile::remove(copy);
    if (!QFile::copy(catalog, copy)) return QString();
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(copy.toUtf8().constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, "UPDATE ABSTREENODE SET OPTIONS = 0; UPDATE MATERIAL SET ABILITY = 0, OPTIONS = 0;",
                                   nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done ? copy : QString();
}

QStringList CatalogArguments(const QString& file) {
    return {QStringLiteral("--database"), QStringLiteral("Provider=SQLite;Data Source=") + file};
}

void BM_StartToTheMainWindow(benchmark::State& state) {
    const QString catalog = materials::BenchCatalogFile().fileName;
    const char* title = "^Библиотека Велмира";
    Watcher& watcher = TheWatcher();
    const StartEnvironment environment;
    ShownCatalog shown;
    if (watcher.windows.IsConnected()) {
        const std::regex name(title, std::regex::extended);
        auto firstPicture = [&](const QString& file) -> std::optional<Picture> {
            Started started(environment, QStringLiteral(MATERIALS_PROGRAM), CatalogArguments(file));
            const auto window = watcher.windows.WaitForWindow(name, 60000);
            return window ? FirstPicture(watcher.windows, window->id) : std::nullopt;
        };
        // The catalog is one the program has opened before, as a user's is: the first start on a new catalog
        // stores what every catalog keeps (the units of the measurement catalogue, the user's configuration), and
        // the copy with nothing applicable is made of it after that.
        firstPicture(catalog);
        const QString empty = NothingApplicableCopy(catalog, materials::BenchCatalogFile().dir.path());
        if (empty.isEmpty() || !shown.Learn([&] { return firstPicture(empty); })) {
            state.SkipWithError("the program's window on a catalog with nothing applicable was not drawn");
            return;
        }
    }
    startUntilShown(state, QStringLiteral(MATERIALS_PROGRAM), CatalogArguments(catalog), title, &shown, environment);
}
BENCHMARK(BM_StartToTheMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_StartToTheMainWindow_FurnishedQtWindow(benchmark::State& state) {
    startUntilShown(state, QStringLiteral(FURNISHED_WINDOW_PROGRAM), {}, "^Главное окно Qt$");
}
BENCHMARK(BM_StartToTheMainWindow_FurnishedQtWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_StartToTheMainWindow_EmptyQtWindow(benchmark::State& state) {
    startUntilShown(state, QStringLiteral(EMPTY_WINDOW_PROGRAM), {}, "^Пустое главное окно$");
}
BENCHMARK(BM_StartToTheMainWindow_EmptyQtWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
