// Building the tree store of a library of 10,000 items (100 sections of 100) beside hand-written
// code that opens the same container and walks the same directories with its iterators into a
// plain tree of names. Goal: within twice the hand-written walk.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/Runtime.h"
#include "ornil2/trees/DocLibrary.h"

namespace {

namespace o1 = outside::ornil1;
using namespace ornil2;

// Both benchmarks get the container from libraryFile, which writes it on its first call, before
// the timing loop starts, so writing stays out of the measured time. One then builds and releases
// a tree store per iteration, while the other opens a catalog and recurses through it with walk.
// Both stop with an error unless the root got kSections children, and both report kSections *
// kItems items, so their rates can be compared directly. The flag on this line runs the library's
// init during static initialisation, before main starts a benchmark.
[[maybe_unused]] const bool started = [] { return ornil2::init(); }();

constexpr int kSections = 100;
constexpr int kItems = 100;

const o1::string& libraryFile() {
    // Static, so the folder outlives this call; a local one would be removed on return, with the
    // file in it.
    static QTemporaryDir dir;
    static const o1::string file = [] {
        const o1::string name(dir.filePath(QStringLiteral("big.lib")).toStdU16String());
        CreateFragOrModelLib(name, o1::string(kFragmentsLibraryRoot));
        o1::Catalog cat(name, o1::Catalog::kReadWrite);
        for (int s = 0; s < kSections; ++s) {
            // The previous round left the catalog inside its section, so without this step Section
            // 1 would be made inside Section 0.
            cat.SetRoot();
            o1::DirEntry* section = cat.md(o1::EntryName(u"Section " + QString::number(s).toStdU16String()), 4);
            cat.cd(section);
            for (int i = 0; i < kItems; ++i) cat.md(o1::EntryName(u"Item " + QString::number(i).toStdU16String()), 8);
        }
        cat.closeCatalog();
        return name;
    }();
    return file;
}

void BM_BuildLibraryTree(benchmark::State& state) {
    const o1::string& file = libraryFile();
    for (auto _ : state) {
        auto* store = new ILvdStore(ImageListInit(), ImageListInit(), *new ILvdCat(file, o1::string(kFragmentsLibraryRoot)),
                                    nullptr);
        // Pairs with the Release at the end of the iteration.
        store->AddRef();
        if (store->BuildTree() != o1::IOS_OK || store->Root()->children.size() != kSections)
            state.SkipWithError("the tree was not built");
        benchmark::DoNotOptimize(store->Root());
        store->Release();
    }
    state.SetItemsProcessed(state.iterations() * kSections * kItems);
}
BENCHMARK(BM_BuildLibraryTree)->Unit(benchmark::kMillisecond);

struct PlainNode {
    std::u16string name;
    int type = 0;
    std::vector<std::unique_ptr<PlainNode>> children;
};

void walk(const o1::DirEntry& dir, PlainNode& node) {
    o1::DirIterator it(dir);
    while (o1::DirEntry* sub = it.next()) {
        // Bit 4 marks a section, which is descended into, and bit 8 an item; entries with neither
        // bit are left out of the tree.
        if (!(sub->attr() & (4 | 8))) continue;
        auto child = std::make_unique<PlainNode>();
        child->name = sub->name().text().u16();
        child->type = (sub->attr() & 4) ? 4 : 8;
        if (child->type == 4) walk(*sub, *child);
        node.children.push_back(std::move(child));
    }
}

void BM_BuildLibraryTree_HandWrittenWalk(benchmark::State& state) {
    const o1::string& file = libraryFile();
    for (auto _ : state) {
        o1::Catalog cat(file, o1::Catalog::kRead);
        PlainNode root;
        if (cat.good()) walk(*cat.root(), root);
        if (root.children.size() != kSections) state.SkipWithError("the directories were not walked");
        benchmark::DoNotOptimize(root.children.data());
    }
    state.SetItemsProcessed(state.iterations() * kSections * kItems);
}
BENCHMARK(BM_BuildLibraryTree_HandWrittenWalk)->Unit(benchmark::kMillisecond);

} // namespace
