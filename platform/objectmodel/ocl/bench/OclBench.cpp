// Expressions against the same computation written in C++, both over the object-model runtime with the
// business model: a recursive derived member over chains of 10 to 100,000 levels and over every group of a wide tree,
// and select/orderby over 10,000 objects.
#include "platform/objectmodel/KeptMemory.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/objectmodel/ocl/Semantics.h"
#include "platform/testing/ResidentMemory.h"

#include <QCollator>
#include <QFile>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using om::ocl::RuntimeEvaluator;
using om::ocl::RuntimeModel;

std::shared_ptr<const om::TypeSystem> BusinessTypes() {
    static std::shared_ptr<const om::TypeSystem> types = [] {
        QFile f(QStringLiteral(SUITE_SOURCE_DIR "/materials/model/BusinessClasses.model"));
        if (!f.open(QIODevice::ReadOnly)) return std::shared_ptr<const om::TypeSystem>();
        return std::shared_ptr<const om::TypeSystem>(om::TypeSystem::build(QString::fromUtf8(f.readAll())));
    }();
    return types;
}

// Unsaved objects are marked saved before the system goes, so that its teardown frees each object once.
void MarkAllSaved(om::System& system) {
    qint64 id = 1000000;
    for (om::Object* o : system.dirtyObjects())
        if (!o->isDeleted()) system.markSaved(o, ++id);
}

struct Tree {
    std::unique_ptr<om::System> system;
    std::unique_ptr<RuntimeEvaluator> ocl;
    om::Object* extraRoot = nullptr;
    om::Object* top = nullptr;
    om::Object* deepest = nullptr;
    int partOf = -1;
    int allParents = -1;

    explicit Tree(int depth = 10) {
        system = std::make_unique<om::System>(BusinessTypes());
        ocl = std::make_unique<RuntimeEvaluator>(*system);
        extraRoot = system->create(u"MaterialGroup");
        om::Object* parent = nullptr;
        for (int level = 0; level < depth; ++level) {
            om::Object* g = system->create(u"MaterialGroup");
            g->set(u"name", om::Value(QStringLiteral("Группа %1").arg(level)));
            if (parent) g->set(u"partOf", om::Value(parent));
            else top = g;
            parent = g;
        }
        deepest = parent;
        partOf = deepest->memberInfo(u"partOf").index;
        allParents = deepest->memberInfo(u"allParents").index;
    }
    ~Tree() { MarkAllSaved(*system); }
    // Moving the top group makes every allParents of the chain stale.
    void move(bool flip) { top->set(partOf, om::Value(flip ? extraRoot : static_cast<om::Object*>(nullptr))); }
    // The parents of the deepest group, nearest first, walked by hand.
    void walkParents(std::vector<om::Object*>& parents) {
        parents.clear();
        for (om::Object* o = deepest->link(partOf); o; o = o->link(partOf)) parents.push_back(o);
    }
    // Both sides make the same list, the top group under the extra root and on its own (checked on a tree of its
    // own, so that the walk by hand times a tree that never derived its parents).
    bool sidesAgree() {
        std::vector<om::Object*> byHand;
        for (bool flip : {true, false}) {
            move(flip);
            walkParents(byHand);
            if (deepest->list(allParents).items() != byHand) return false;
        }
        return true;
    }
};

// The tree's depth is the argument: a stale chain of N groups should cost N levels, whatever N.
void BM_AllParents_Expression(benchmark::State& state) {
    if (!Tree(int(state.range(0))).sidesAgree()) state.SkipWithError("allParents and the walk by hand differ");
    Tree t(int(state.range(0)));
    bool flip = false;
    for (auto _ : state) {
        t.move(flip = !flip);
        benchmark::DoNotOptimize(t.deepest->list(t.allParents).count());
    }
}
BENCHMARK(BM_AllParents_Expression)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

// One level of the same derivation with the level above already derived: the interpreter's own share.
void BM_AllParents_OneLevel(benchmark::State& state) {
    Tree t;
    t.deepest->list(t.allParents).count();
    const QString text = QStringLiteral("partOf->union(partOf.allParents)");
    for (auto _ : state) {
        const om::ocl::Value v = t.ocl->interpreter().evaluate(text, RuntimeModel::value(t.deepest));
        benchmark::DoNotOptimize(v.count());
    }
}
BENCHMARK(BM_AllParents_OneLevel);

void BM_AllParents_Cpp(benchmark::State& state) {
    if (!Tree(int(state.range(0))).sidesAgree()) state.SkipWithError("allParents and the walk by hand differ");
    Tree t(int(state.range(0)));
    bool flip = false;
    std::vector<om::Object*> parents;
    for (auto _ : state) {
        t.move(flip = !flip);
        t.walkParents(parents);
        benchmark::DoNotOptimize(parents.size());
    }
}
BENCHMARK(BM_AllParents_Cpp)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

// A wide tree: `count` groups, ten below each (group i lies below group (i - 1) / 10, the first being the top), six
// levels below the top at 300,000 groups.
struct WideTree {
    std::unique_ptr<om::System> system;
    std::unique_ptr<RuntimeEvaluator> ocl;
    om::Object* extraRoot = nullptr;
    std::vector<om::Object*> groups;
    int partOf = -1;
    int allParents = -1;

    explicit WideTree(int count) {
        system = std::make_unique<om::System>(BusinessTypes());
        ocl = std::make_unique<RuntimeEvaluator>(*system);
        extraRoot = system->create(u"MaterialGroup");
        groups.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            om::Object* g = system->create(u"MaterialGroup");
            g->set(u"name", om::Value(QStringLiteral("Группа %1").arg(i)));
            if (i > 0) g->set(u"partOf", om::Value(groups[size_t(i - 1) / 10]));
            groups.push_back(g);
        }
        partOf = groups.front()->memberInfo(u"partOf").index;
        allParents = groups.front()->memberInfo(u"allParents").index;
    }
    ~WideTree() { MarkAllSaved(*system); }
    // Moving the top group makes the allParents of every group stale.
    void move(bool flip) {
        groups.front()->set(partOf, om::Value(flip ? extraRoot : static_cast<om::Object*>(nullptr)));
    }
    // The parents of every group, nearest first, walked by hand: a list of each group's own, as the derived member
    // keeps one for each group.
    void walkParents(std::vector<std::vector<om::Object*>>& parents) {
        parents.resize(groups.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            std::vector<om::Object*>& mine = parents[i];
            mine.clear();
            for (om::Object* o = groups[i]->link(partOf); o; o = o->link(partOf)) mine.push_back(o);
        }
    }
    bool sidesAgree() {
        std::vector<std::vector<om::Object*>> byHand;
        for (bool flip : {true, false}) {
            move(flip);
            walkParents(byHand);
            for (size_t i = 0; i < groups.size(); ++i)
                if (groups[i]->list(allParents).items() != byHand[i]) return false;
        }
        return true;
    }
};

// What the process came to hold while the tree was made and its parents read (its resident set, from the one it had
// with the heap trimmed and the object systems' kept chunks given back), per group.
class HeldPerGroup {
public:
    HeldPerGroup() {
        om::ReleaseKeptMemory();
        suite::testing::TrimHeap();
        m_before = suite::testing::ResidentBytes();
    }
    void report(benchmark::State& state, size_t groups) const {
        state.counters["held_bytes/group"] = (suite::testing::ResidentBytes() - m_before) / double(groups);
    }

private:
    double m_before = 0;
};

// Every group's allParents read after a move of the top made them all stale: each level's lists are derived once.
void BM_AllParentsOfEveryGroup_Expression(benchmark::State& state) {
    if (!WideTree(1000).sidesAgree()) state.SkipWithError("allParents and the walk by hand differ");
    const HeldPerGroup held;
    WideTree t(int(state.range(0)));
    bool flip = false;
    for (auto _ : state) {
        t.move(flip = !flip);
        size_t count = 0;
        for (om::Object* g : t.groups) count += size_t(g->list(t.allParents).count());
        benchmark::DoNotOptimize(count);
    }
    held.report(state, t.groups.size());
}
// The large tree runs a fixed count of iterations on both sides, the first read of every group (what making their
// lists costs) among them: a count chosen by the time of one would be one on this side and ten on the other.
BENCHMARK(BM_AllParentsOfEveryGroup_Expression)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllParentsOfEveryGroup_Expression)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_AllParentsOfEveryGroup_Cpp(benchmark::State& state) {
    if (!WideTree(1000).sidesAgree()) state.SkipWithError("allParents and the walk by hand differ");
    const HeldPerGroup held;
    WideTree t(int(state.range(0)));
    bool flip = false;
    std::vector<std::vector<om::Object*>> parents;
    for (auto _ : state) {
        t.move(flip = !flip);
        t.walkParents(parents);
        benchmark::DoNotOptimize(parents.data());
    }
    held.report(state, t.groups.size());
}
BENCHMARK(BM_AllParentsOfEveryGroup_Cpp)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllParentsOfEveryGroup_Cpp)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(4);

struct Catalog {
    std::unique_ptr<om::System> system;
    std::unique_ptr<RuntimeEvaluator> ocl;
    const om::ClassInfo* material = nullptr;

    Catalog() {
        system = std::make_unique<om::System>(BusinessTypes());
        ocl = std::make_unique<RuntimeEvaluator>(*system);
        material = system->typeSystem().classInfo(u"Material");
        for (int i = 0; i < 10000; ++i) {
            om::Object* m = system->create(*material);
            m->set(u"name", om::Value(QStringLiteral("Сталь %1").arg((i * 7919) % 10000)));
            m->set(u"ability", om::Value(qint32(i % 3 == 0)));
        }
    }
    ~Catalog() { MarkAllSaved(*system); }
};

void BM_SelectOrderBy_Expression(benchmark::State& state) {
    Catalog c;
    const QString text = QStringLiteral("Material.allInstances->select(ability=1)->orderby(name)");
    for (auto _ : state) {
        const om::ocl::Value v = c.ocl->interpreter().evaluate(text, om::ocl::Value());
        benchmark::DoNotOptimize(v.count());
    }
}
BENCHMARK(BM_SelectOrderBy_Expression)->Unit(benchmark::kMillisecond);

void BM_SelectOrderBy_Cpp(benchmark::State& state) {
    Catalog c;
    const int ability = c.material->member(u"ability")->index;
    const int name = c.material->member(u"name")->index;
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (auto _ : state) {
        struct Keyed {
            QCollatorSortKey key;
            om::Object* object;
        };
        std::vector<Keyed> selected;
        for (om::Object* o : c.system->allInstances(*c.material))
            if (o->get(ability).toInt() == 1) selected.push_back({collator.sortKey(o->get(name).toString()), o});
        std::stable_sort(selected.begin(), selected.end(),
                         [](const Keyed& a, const Keyed& b) { return a.key.compare(b.key) < 0; });
        benchmark::DoNotOptimize(selected.size());
    }
}
BENCHMARK(BM_SelectOrderBy_Cpp)->Unit(benchmark::kMillisecond);

}  // namespace
