// The runtime alone, over a small model without generated classes: 100,000 objects created with links, a member
// read from each, half deleted; generic access by member index.

#include "platform/objectmodel/System.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace om;

namespace {

// One association, Tree, seen from both ends: partOf holds at most one Node, parts any number, so
// giving a node its partOf also lengthens the parent's parts.
const char* kBenchModel = R"(model	Bench	Node
class	Node	-	concrete,persistent	NODE	00000000-0000-0000-0000-0000000000A1
attr	name	String	persistent	-	-
attr	weight	Integer	persistent	-	initial=0
role	parts	Node	0..*	Tree	persistent	composite
role	partOf	Node	0..1	Tree	persistent	-
end
)";

size_t heapInUse() {
    // hblkhd adds the blocks malloc maps straight from the system, which uordblks leaves out;
    // large blocks would be missing without it.
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

struct Tree {
    // Declared first because members initialise in declaration order: node refers into this
    // system's types, and the indexes below are looked up through node.
    std::unique_ptr<System> system = std::make_unique<System>(TypeSystem::build(QString::fromUtf8(kBenchModel)));
    const ClassInfo& node = *system->typeSystem().classInfo(u"Node");
    const int name = node.member(u"name")->index;
    const int weight = node.member(u"weight")->index;
    const int partOf = node.member(u"partOf")->index;
    Object* root = nullptr;
    std::vector<Object*> nodes;

    void fill(int n) {
        root = system->create(node);
        nodes.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            Object* o = system->create(node);
            o->set(weight, Value(qint32(i)));
            o->set(partOf, Value(root));
            nodes.push_back(o);
        }
    }
};

void BM_RuntimeCreateWithLinks(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<Tree>();
        // Taken once the type system stands, so the difference covers what fill allocates:
        // objects, links, and the nodes vector's own 8 bytes per pointer.
        const size_t before = heapInUse();
        state.ResumeTiming();
        tree->fill(n);
        state.PauseTiming();
        state.counters["heap_bytes_per_object"] = double(heapInUse() - before) / n;
        tree.reset();
        state.ResumeTiming();
    }
    // The two flags turn n into time per object: 100,000 objects in 50 ms show as 500 ns.
    state.counters["per_object"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RuntimeCreateWithLinks)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RuntimeReadMember(benchmark::State& state) {
    const int n = int(state.range(0));
    Tree tree;
    tree.fill(n);
    for (auto _ : state) {
        // 64 bits are needed: the weights 0 to 99,999 add up to 4,999,950,000, beyond a qint32.
        qint64 total = 0;
        for (Object* o : tree.nodes) total += o->get(tree.weight).toInt();
        benchmark::DoNotOptimize(total);
    }
    state.counters["per_object"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RuntimeReadMember)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RuntimeDeleteHalf(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<Tree>();
        tree->fill(n);
        state.ResumeTiming();
        // With n = 100,000 this deletes indexes 99,999, 99,997 down to 1, the n / 2 objects the
        // counter divides by. Never stored, they are freed at once, so their pointers in nodes
        // must not be used afterwards.
        for (int i = n - 1; i >= 0; i -= 2) tree->system->deleteObject(tree->nodes[size_t(i)]);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["per_object"] = benchmark::Counter(n / 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RuntimeDeleteHalf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
