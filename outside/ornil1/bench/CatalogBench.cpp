// Writing and reading many small entries and one large one, beside libgsf's `gsf createole` writing the same
// bytes and `gsf cat` extracting them from the same file, and beside the least a program can do with the large
// entry's bytes: write() them to a new file synced and renamed over the old one (as the container is saved), and
// read() the container's file whole. gsf's figures are its runs less the program's start: each
// run is timed beside a run of `gsf --version`, which starts the program and its library and does no work, and the
// difference is the figure. Its writes read their input from files in the page cache and, unlike ours, are not
// synced to the disk.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "outside/ornil1/Catalog.h"
#include "platform/testing/OutsideProgram.h"

using namespace outside::ornil1;
namespace fs = std::filesystem;

namespace {

constexpr int kSmallCount = 10000;
constexpr std::size_t kSmallSize = 200;
constexpr std::size_t kBigSize = 50u << 20;

fs::path benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ornil1-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string smallName(int i) { return "e" + std::to_string(100000 + i); }

std::vector<std::uint8_t> smallBytes(int i) {
    std::vector<std::uint8_t> bytes(kSmallSize);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(i + k);
    return bytes;
}

void fillBig(std::uint8_t* p, std::size_t n, std::size_t offset) {
    for (std::size_t k = 0; k < n; ++k) p[k] = std::uint8_t((offset + k) * 13);
}

std::vector<std::uint8_t> bigBytes() {
    std::vector<std::uint8_t> bytes(kBigSize);
    fillBig(bytes.data(), bytes.size(), 0);
    return bytes;
}

void writeSmall(const fs::path& file) {
    Catalog c(string(file.u16string()), Catalog::kCreate, EntryName(u"bench"));
    for (int i = 0; i < kSmallCount; ++i) {
        const std::string name = smallName(i);
        const std::vector<std::uint8_t> bytes = smallBytes(i);
        writer* w = c.openw(c.create(std::u16string(name.begin(), name.end()), 0, defaultVersion()));
        w->putln(bytes.data(), bytes.size());
    }
    c.closeCatalog();
}

// The large entry goes in in pieces, as a program streams what it does not hold whole (and as gsf reads its
// input file).
void writeBig(const fs::path& file) {
    Catalog c(string(file.u16string()), Catalog::kCreate, EntryName(u"bench"));
    std::vector<std::uint8_t> piece(64 * 1024);
    writer* w = c.openw(c.create(u"big", 0, defaultVersion()));
    for (std::size_t at = 0; at < kBigSize; at += piece.size()) {
        const std::size_t n = std::min(piece.size(), kBigSize - at);
        fillBig(piece.data(), n, at);
        w->putln(piece.data(), n);
    }
    c.closeCatalog();
}

// A folder on a memory file system, where a sync costs nothing: writes there are measured as gsf's are, unsynced.
fs::path unsyncedDir() {
    static const fs::path dir = [] {
        fs::path d = fs::path("/dev/shm") / ("ornil1-bench-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(d, ec);
        return ec ? benchDir() / "unsynced" : d;
    }();
    fs::create_directories(dir);
    return dir;
}

// The large entry's bytes written as a program saves a file it replaces: in the same pieces, made the same way,
// into a new file beside the target, synced, renamed over it, the folder synced for the rename.
void writeBigRaw(const fs::path& file) {
    const fs::path temporary = file.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + temporary.string());
    std::vector<std::uint8_t> piece(64 * 1024);
    for (std::size_t at = 0; at < kBigSize; at += piece.size()) {
        const std::size_t n = std::min(piece.size(), kBigSize - at);
        fillBig(piece.data(), n, at);
        if (::write(fd, piece.data(), n) != ssize_t(n)) throw std::runtime_error("short write");
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("sync failed");
    if (::rename(temporary.c_str(), file.c_str()) != 0) throw std::runtime_error("rename failed");
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The container's file read whole with read(), in the pieces the entry is read in, into one buffer.
std::uint64_t readAllRaw(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + file.string());
    std::vector<std::uint8_t> piece(64 * 1024);
    std::uint64_t total = 0;
    while (const ssize_t n = ::read(fd, piece.data(), piece.size())) {
        if (n < 0) throw std::runtime_error("read failed");
        total += std::uint64_t(n);
    }
    ::close(fd);
    return total;
}

std::uint64_t readAll(const fs::path& file) {
    Catalog c(string(file.u16string()), Catalog::kRead);
    std::uint64_t total = 0;
    FileIterator it(*c.root());
    // Taken in pieces into one buffer, as gsf hands its output on.
    std::vector<std::uint8_t> piece(64 * 1024);
    while (FileEntry* f = it.next()) {
        reader* r = c.openr(f);
        while (std::size_t n = std::size_t(std::min<std::uint64_t>(piece.size(), r->bytesLeft()))) {
            r->getln(piece.data(), n);
            total += n;
        }
    }
    c.close();
    return total;
}

// The same bytes as files in a folder, the input of `gsf createole`: the folder and the file names.
struct SourceFiles {
    fs::path folder;
    QStringList names;
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        names << QString::fromStdString(name);
    }
};

const SourceFiles& smallSources() {
    static const SourceFiles files = [] {
        SourceFiles f{benchDir() / "files-small", {}};
        fs::create_directories(f.folder);
        for (int i = 0; i < kSmallCount; ++i) f.put(smallName(i), smallBytes(i));
        return f;
    }();
    return files;
}

const SourceFiles& bigSources() {
    static const SourceFiles files = [] {
        SourceFiles f{benchDir() / "files-big", {}};
        fs::create_directories(f.folder);
        f.put("big", bigBytes());
        return f;
    }();
    return files;
}

// gsf's output (the extracted bytes) goes to /dev/null, as ours goes nowhere either. Each run is measured less a
// run that only starts the program, made just before it.
void runGsf(benchmark::State& state, const QStringList& arguments, const fs::path& folder) {
    const QString gsf = QStringLiteral("/usr/bin/gsf"), where = QString::fromStdString(folder.string());
    for (auto _ : state) {
        const suite::testing::ProgramRun start =
            suite::testing::RunProgram(gsf, {QStringLiteral("--version")}, where, 60000, false);
        const suite::testing::ProgramRun run = suite::testing::RunProgram(gsf, arguments, where, 600000, false);
        if (!start.finished || start.exitCode != 0 || !run.finished || run.exitCode != 0) {
            state.SkipWithError(("gsf failed: " + run.errors.toStdString()).c_str());
            return;
        }
        state.SetIterationTime(std::max(run.seconds - start.seconds, 1e-6));
    }
}

void gsfCreate(benchmark::State& state, const SourceFiles& sources) {
    const QString target = QString::fromStdString((benchDir() / "gsf.cat").string());
    runGsf(state, QStringList{QStringLiteral("createole"), target} + sources.names, sources.folder);
}

void gsfCat(benchmark::State& state, const fs::path& file, const QStringList& members) {
    runGsf(state, QStringList{QStringLiteral("cat"), QString::fromStdString(file.string())} + members, benchDir());
}

fs::path smallFile() {
    const fs::path file = benchDir() / "small-read.cat";
    if (!fs::exists(file)) writeSmall(file);
    return file;
}

fs::path bigFile() {
    const fs::path file = benchDir() / "big-read.cat";
    if (!fs::exists(file)) writeBig(file);
    return file;
}

void BM_CatalogWriteSmallEntries(benchmark::State& state) {
    for (auto _ : state) writeSmall(benchDir() / "small.cat");
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}
BENCHMARK(BM_CatalogWriteSmallEntries)->Unit(benchmark::kMillisecond);

void BM_CatalogWriteSmallEntries_Gsf(benchmark::State& state) { gsfCreate(state, smallSources()); }
BENCHMARK(BM_CatalogWriteSmallEntries_Gsf)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CatalogWriteBigEntry(benchmark::State& state) {
    for (auto _ : state) writeBig(benchDir() / "big.cat");
    state.SetBytesProcessed(state.iterations() * std::int64_t(kBigSize));
}
BENCHMARK(BM_CatalogWriteBigEntry)->Unit(benchmark::kMillisecond);

void BM_CatalogWriteBigEntry_NoSync(benchmark::State& state) {
    for (auto _ : state) writeBig(unsyncedDir() / "big.cat");
    state.SetBytesProcessed(state.iterations() * std::int64_t(kBigSize));
}
BENCHMARK(BM_CatalogWriteBigEntry_NoSync)->Unit(benchmark::kMillisecond);

void BM_CatalogWriteBigEntry_RawWrite(benchmark::State& state) {
    for (auto _ : state) writeBigRaw(benchDir() / "big.raw");
    state.SetBytesProcessed(state.iterations() * std::int64_t(kBigSize));
}
BENCHMARK(BM_CatalogWriteBigEntry_RawWrite)->Unit(benchmark::kMillisecond);

void BM_CatalogWriteBigEntry_RawWriteNoSync(benchmark::State& state) {
    for (auto _ : state) writeBigRaw(unsyncedDir() / "big.raw");
    state.SetBytesProcessed(state.iterations() * std::int64_t(kBigSize));
}
BENCHMARK(BM_CatalogWriteBigEntry_RawWriteNoSync)->Unit(benchmark::kMillisecond);

void BM_CatalogWriteBigEntry_Gsf(benchmark::State& state) { gsfCreate(state, bigSources()); }
BENCHMARK(BM_CatalogWriteBigEntry_Gsf)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CatalogReadSmallEntries(benchmark::State& state) {
    const fs::path file = smallFile();
    for (auto _ : state) benchmark::DoNotOptimize(readAll(file));
}
BENCHMARK(BM_CatalogReadSmallEntries)->Unit(benchmark::kMillisecond);

void BM_CatalogReadSmallEntries_Gsf(benchmark::State& state) {
    gsfCat(state, smallFile(), smallSources().names);
}
BENCHMARK(BM_CatalogReadSmallEntries_Gsf)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CatalogReadBigEntry(benchmark::State& state) {
    const fs::path file = bigFile();
    for (auto _ : state) benchmark::DoNotOptimize(readAll(file));
}
BENCHMARK(BM_CatalogReadBigEntry)->Unit(benchmark::kMillisecond);

void BM_CatalogReadBigEntry_RawRead(benchmark::State& state) {
    const fs::path file = bigFile();
    for (auto _ : state) benchmark::DoNotOptimize(readAllRaw(file));
}
BENCHMARK(BM_CatalogReadBigEntry_RawRead)->Unit(benchmark::kMillisecond);

void BM_CatalogReadBigEntry_Gsf(benchmark::State& state) { gsfCat(state, bigFile(), {QStringLiteral("big")}); }
BENCHMARK(BM_CatalogReadBigEntry_Gsf)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

// The files made for the run are removed when it ends.
static const struct CatalogBenchCleanup {
    CatalogBenchCleanup() { benchDir(); }  // made first, so the folder's name outlives this
    ~CatalogBenchCleanup() {
        std::error_code ec;
        fs::remove_all(benchDir(), ec);
        fs::remove_all(fs::path("/dev/shm") / ("ornil1-bench-" + std::to_string(::getpid())), ec);
    }
} catalogBenchCleanup;
