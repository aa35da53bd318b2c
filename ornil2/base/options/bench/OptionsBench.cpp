// Reading options beside hand-written code reading the same values: 1,000 configuration items of
// one container from a catalog, and 1,000 INI keys (the INI parsed once, as the framework does).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ornil2/base/Resources.h"
#include "ornil2/base/SysUtils.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/OptionContainer.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/base/options/OptionStorages.h"
#include "ornil2/base/options/tests/ProgramWorld.h"

namespace {

using namespace ornil2;
namespace o1 = outside::ornil1;

// Item i has the number 31000 + i in the catalog or 49001 + i in the INI, and its stored value is
// i, which is what the checks on item 7 rely on. The highest numbers, 31999 and 50000, still fit
// the 16 bits of a catalog entry name.
constexpr int kItems = 1000;
constexpr unsigned kGroup = 30000;
constexpr unsigned kFirstItem = 31000;
constexpr unsigned kSection = 49000;
constexpr unsigned kFirstKey = 49001;

// A container of 1,000 equal items, with the item type deciding the source they read from. Members
// are initialised in the order of declaration, so items must stay above end: EndContainer is then
// built when the base and all the items exist.
template <class Item>
struct Many : ItOptionContainer {
    Many() : ItOptionContainer(u"Many", kItems) {}
    static std::vector<std::unique_ptr<Item>> make(bool ini) {
        std::vector<std::unique_ptr<Item>> items;
        for (int i = 0; i < kItems; ++i)
            items.push_back(ini ? std::make_unique<Item>(u"i", kSection, kFirstKey + i, 0, false, LibraryModule(), 0)
                                : std::make_unique<Item>(u"i", kGroup, kFirstItem + i, 0, false, LibraryModule(), 0));
        return items;
    }
    // ItIntOpt gets the INI section and key numbers; another item type gets the catalog group and
    // entry numbers.
    std::vector<std::unique_ptr<Item>> items = make(std::is_same_v<Item, ItIntOpt>);
    EndContainer end{this};
};

// Builds the catalog in memory on the first call and keeps it for later ones. Each benchmark opens
// its own copy of the bytes, so the construction is not timed.
o1::membuf& catalogBytes() {
    static o1::membuf buffer = [] {
        o1::membuf b;
        o1::Catalog catalog(b, o1::Catalog::kReadWrite);
        catalog.cd(catalog.md(o1::EntryName(std::uint16_t(kGroup))));
        for (int i = 0; i < kItems; ++i) {
            o1::FileEntry* e = catalog.create(o1::EntryName(std::uint16_t(kFirstItem + i)), 0, o1::defaultVersion());
            // Written as a short, and the hand-written reader must extract the same type.
            if (o1::writer* out = catalog.openw(e)) *out << short(i);
            catalog.close();
        }
        // Closed explicitly so that the catalog is complete in b before the buffer is returned.
        catalog.closeCatalog();
        return b;
    }();
    return buffer;
}

void ContainerFromCatalog(benchmark::State& state) {
    o1::membuf bytes(catalogBytes().bytes());
    o1::Catalog catalog(bytes, o1::Catalog::kRead);
    Many<ItIntCfg> many;
    for (auto _ : state) {
        // The loaded mark is cleared in each pass, so that every read starts from an unloaded
        // container.
        many.SetLoaded(false);
        many.ReadOptions(&catalog, false, nullptr);
        benchmark::DoNotOptimize(int(*many.items.back()));
    }
    // A check outside the timed loop that real values arrived: item 7 was stored as 7. Without it
    // a read that found nothing would still give a time.
    if (int(*many.items[7]) != 7) state.SkipWithError("wrong value");
}
BENCHMARK(ContainerFromCatalog);

// The baseline for ContainerFromCatalog. It enters and leaves the group for each item instead of
// staying inside it, and cd and up must remain paired, or the next cd would start from within the
// group. A missing entry leaves its slot unchanged.
void HandWrittenCatalogReads(benchmark::State& state) {
    o1::membuf bytes(catalogBytes().bytes());
    o1::Catalog catalog(bytes, o1::Catalog::kRead);
    std::vector<int> values(kItems);
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i) {
            if (!catalog.cd(o1::EntryName(std::uint16_t(kGroup)))) continue;
            if (o1::reader* in = catalog.openr(o1::EntryName(std::uint16_t(kFirstItem + i)))) {
                short v = 0;
                *in >> v;
                values[std::size_t(i)] = v;
                catalog.close();
            }
            catalog.up();
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(HandWrittenCatalogReads);

// A temporary installation whose bin folder holds bench.ini, with one section and the lines "Key0
// = 0" to "Key999 = 999". The files last as long as dir, so the object has to outlive the
// benchmarks that read them; iniWorld keeps it in a static.
struct IniWorld {
    QTemporaryDir dir;
    QByteArray text;
    IniWorld() {
        text = "[Bench]\n";
        for (int i = 0; i < kItems; ++i) text += "Key" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
        QDir().mkpath(dir.path() + "/bin");
        QFile f(dir.path() + "/bin/bench.ini");
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        enter();
    }
    // Names, folders and the INI storages are the process's: the benchmarks of the catalogs' world run between
    // this one's repetitions, so each repetition enters this world again.
    void enter() const {
        // The folder "none" is not created, so a lookup through the XDG variables finds no
        // settings there that could mix with the benchmark's.
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/none").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", (dir.path() + "/none").toLocal8Bit());
        SetApplicationName(u"bench");
        SetInstallationFolder((dir.path() + "/bin/").toStdU16String());
        // Items know their section and key only by string number, so the names are put into the
        // resources: 49000 becomes "Bench" and 49008 becomes "Key7".
        LibraryResources().SetString(kSection, u"Bench");
        for (int i = 0; i < kItems; ++i)
            LibraryResources().SetString(kFirstKey + unsigned(i), (u"Key" + QString::number(i).toStdU16String()));
        // Last, so that storages opened from here on see the new name, folders and strings.
        ResetOptionStorages();
    }
};

IniWorld& iniWorld() {
    static IniWorld world;
    return world;
}

void ContainerFromIni(benchmark::State& state) {
    iniWorld().enter();
    Many<ItIntOpt> many;
    for (auto _ : state) {
        many.SetLoaded(false);
        many.ReadOptions(nullptr, false, nullptr);
        benchmark::DoNotOptimize(int(*many.items.back()));
    }
    if (int(*many.items[7]) != 7) state.SkipWithError("wrong value");
}
BENCHMARK(ContainerFromIni);

// The baseline for ContainerFromIni. Parsing happens before the timed loop, which covers folding
// the name, finding it in the table and converting the number.
void HandWrittenIniLookups(benchmark::State& state) {
    // The text parsed once into a table of folded names, then the same 1,000 keys looked up.
    std::unordered_map<std::u16string, std::u16string> keys;
    for (const QByteArray& line : iniWorld().text.split('\n')) {
        const int eq = line.indexOf('=');
        // Lines without a name before the equals sign are dropped, here the section header and the
        // empty piece after the last line break. "Key7 = 7" is split into a folded name and "7",
        // both trimmed.
        if (eq > 0)
            keys.emplace(FoldCase(QString::fromUtf8(line.left(eq)).trimmed().toStdU16String()),
                         QString::fromUtf8(line.mid(eq + 1)).trimmed().toStdU16String());
    }
    std::vector<std::u16string> names;
    for (int i = 0; i < kItems; ++i) names.push_back(u"Key" + QString::number(i).toStdU16String());
    std::vector<int> values(kItems);
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i) {
            // The name is folded just as the table's keys were, or no key with a capital would be
            // found.
            const auto it = keys.find(FoldCase(names[std::size_t(i)]));
            values[std::size_t(i)] = it == keys.end() ? 0 : ParseDecimal(it->second.c_str());
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(HandWrittenIniLookups);

// Sorted, so two lists can be compared whatever order the containers are registered in. A
// container missing, added or present twice still shows.
std::vector<std::u16string> ContainerNames() {
    std::vector<std::u16string> names;
    for (ItOptionContainer* c : GetItOptionsObserver()) names.emplace_back(c->GetName().c_str());
    std::sort(names.begin(), names.end());
    return names;
}

// Every host container written whole into its configuration or project catalog.
struct FullCatalogs : testing::ProgramWorld {
    // Pairs of group and item numbers, kept so that the hand-written benchmark can read exactly
    // the entries written here.
    std::vector<std::pair<unsigned, unsigned>> cfgEntries, prjEntries;
    std::vector<std::u16string> containers;  // every container the creators build, the INI's among them
    FullCatalogs() : ProgramWorld(u"full") {
        // Existing singletons and storages go first, so that the containers are created anew
        // within this world.
        DestroyOptionSingletons();
        ResetOptionStorages();
        ContainerCreater::CreateAllContainers();
        containers = ContainerNames();
        for (ItOptionContainer* c : GetItOptionsObserver()) {
            if (!c->IsConfig() && !c->IsProject()) continue;
            // Marked as modified so that the writes below also take in containers whose values
            // nobody has changed.
            c->SetModified(true);
            for (ItOptionItem* item : c->OptItemArray())
                (c->IsProject() ? prjEntries : cfgEntries)
                    .emplace_back(OptionEntryNumber(item->GetGroup()), OptionEntryNumber(item->GetItem()));
        }
        GetItOptionsObserver().WriteOptions(ItOptionsObserver::kConfig, nullptr);
        GetItOptionsObserver().WriteOptions(ItOptionsObserver::kProject, nullptr);
    }
};

// The static is built once, but each call enters the world again, because the INI benchmarks
// switch the process to other names and folders. The storages are reset after that so they are
// opened from this world's files.
FullCatalogs& fullCatalogs() {
    static FullCatalogs world;
    world.enter();
    ResetOptionStorages();
    return world;
}

// Times destroying and rebuilding the option containers together, since each pass needs both. The
// names are compared after the loop; the test for an empty list keeps two empty lists from passing
// as equal.
void CreateAllContainersFromCatalogs(benchmark::State& state) {
    const FullCatalogs& world = fullCatalogs();
    for (auto _ : state) {
        DestroyOptionSingletons();
        ContainerCreater::CreateAllContainers();
        benchmark::DoNotOptimize(GetObjsOpt().systemPens[0].width);
    }
    if (world.containers.empty() || ContainerNames() != world.containers)
        state.SkipWithError("not every container was built");
}
BENCHMARK(CreateAllContainersFromCatalogs)->Unit(benchmark::kMicrosecond);

// Reads the raw bytes of the entries recorded by FullCatalogs without building any options. Both
// catalogs are opened again in every pass, so the cost of opening them is part of the time.
void HandWrittenReadsOfTheSameEntries(benchmark::State& state) {
    FullCatalogs& world = fullCatalogs();
    const o1::string cfg(GetConfigFileName()), prj(GetProjectFileName());
    std::vector<std::uint8_t> bytes(256);
    std::size_t read = 0;
    for (auto _ : state) {
        // Counted afresh in each pass, so the check at the end compares one pass, the last, with
        // the number of recorded entries.
        read = 0;
        for (const auto& [file, entries] : {std::pair{&cfg, &world.cfgEntries}, std::pair{&prj, &world.prjEntries}}) {
            o1::Catalog catalog(*file, o1::Catalog::kRead);
            for (const auto& [group, item] : *entries) {
                if (!catalog.cd(o1::EntryName(std::uint16_t(group)))) continue;
                if (o1::reader* in = catalog.openr(o1::EntryName(std::uint16_t(item)))) {
                    // At most 256 bytes are taken, the size of the buffer; the rest of a longer
                    // entry is not read.
                    in->getln(bytes.data(), std::min<std::uint64_t>(in->bytesLeft(), bytes.size()));
                    catalog.close();
                    ++read;
                }
                catalog.up();
            }
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    if (read != world.cfgEntries.size() + world.prjEntries.size()) state.SkipWithError("not every entry was read");
}
BENCHMARK(HandWrittenReadsOfTheSameEntries)->Unit(benchmark::kMicrosecond);

} // namespace
