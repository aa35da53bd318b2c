// Writing and reading many small entries and one large one, and the same extraction by libgsf's
// `gsf cat` on the same file (the ratio is reported as a counter; gsf must be installed for it).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/ornil1/Catalog.h"

extern char** environ;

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

std::u16string smallName(int i) {
    std::string s = "e" + std::to_string(100000 + i);
    return std::u16string(s.begin(), s.end());
}

void writeSmall(const fs::path& file) {
    Catalog c(string(file.u16string()), Catalog::kCreate, EntryName(u"bench"));
    std::vector<std::uint8_t> bytes(kSmallSize);
    for (int i = 0; i < kSmallCount; ++i) {
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(i + k);
        writer* w = c.openw(c.create(smallName(i), 0, defaultVersion()));
        w->putln(bytes.data(), bytes.size());
    }
    c.closeCatalog();
}

void writeBig(const fs::path& file) {
    Catalog c(string(file.u16string()), Catalog::kCreate, EntryName(u"bench"));
    std::vector<std::uint8_t> bytes(kBigSize);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(k * 13);
    writer* w = c.openw(c.create(u"big", 0, defaultVersion()));
    w->putln(bytes.data(), bytes.size());
    c.closeCatalog();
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

// `gsf cat file members...` with its output thrown away; the seconds it took, or -1.
double gsfCat(const fs::path& file, const std::vector<std::string>& members) {
    if (!fs::exists("/usr/bin/gsf")) return -1;
    std::vector<std::string> args{"gsf", "cat", file.string()};
    args.insert(args.end(), members.begin(), members.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/usr/bin/gsf", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CatalogWriteSmallEntries(benchmark::State& state) {
    for (auto _ : state) writeSmall(benchDir() / "small.cat");
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}
BENCHMARK(BM_CatalogWriteSmallEntries)->Unit(benchmark::kMillisecond);

void BM_CatalogWriteBigEntry(benchmark::State& state) {
    for (auto _ : state) writeBig(benchDir() / "big.cat");
    state.SetBytesProcessed(state.iterations() * std::int64_t(kBigSize));
}
BENCHMARK(BM_CatalogWriteBigEntry)->Unit(benchmark::kMillisecond);

// Our extraction of every entry, then gsf's of the same entries; counters give both and their ratio.
void extractBeside(benchmark::State& state, const fs::path& file, const std::vector<std::string>& members) {
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readAll(file));
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const double g = gsfCat(file, members);
        theirs = theirs < 0 || g < 0 ? -1 : theirs + g;
        state.ResumeTiming();
    }
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    if (theirs >= 0) {
        state.counters["gsf_ms"] = 1000 * theirs / double(state.iterations());
        state.counters["gsf_over_ours"] = theirs / ours;
    }
}

void BM_CatalogReadSmallEntriesBesideGsf(benchmark::State& state) {
    const fs::path file = benchDir() / "small-read.cat";
    if (!fs::exists(file)) writeSmall(file);
    std::vector<std::string> members;
    for (int i = 0; i < kSmallCount; ++i) members.push_back("e" + std::to_string(100000 + i));
    extractBeside(state, file, members);
}
BENCHMARK(BM_CatalogReadSmallEntriesBesideGsf)->Unit(benchmark::kMillisecond);

void BM_CatalogReadBigEntryBesideGsf(benchmark::State& state) {
    const fs::path file = benchDir() / "big-read.cat";
    if (!fs::exists(file)) writeBig(file);
    extractBeside(state, file, {"big"});
}
BENCHMARK(BM_CatalogReadBigEntryBesideGsf)->Unit(benchmark::kMillisecond);

} // namespace

// The files made for the run are removed when it ends.
static const struct CatalogBenchCleanup {
    CatalogBenchCleanup() { benchDir(); }  // made first, so the folder's name outlives this
    ~CatalogBenchCleanup() {
        std::error_code ec;
        fs::remove_all(benchDir(), ec);
    }
} catalogBenchCleanup;
