// The cost of recording and undoing many changes: an edit that touches 10,000 objects, committed or rolled back.
#include "materials/model/BusinessModel.h"
#include "materials/services/UndoManager.h"

#include <benchmark/benchmark.h>

namespace {

// A writer that saves by marking objects saved, as the object space does after its statements.
class BenchWriter : public materials::IDatabaseWriter {
public:
    // A new object takes the next id from the counter and a stored one keeps its own, so the
    // timings hold no database work.
    void WriteDirtyObjects(om::System& system) override {
        for (om::Object* o : system.dirtyObjects()) system.markSaved(o, o->isNew() ? nextId++ : o->dbId());
    }
    qint64 nextId = 1;
};

// `undo` is declared after the system and the writer it points to, so it is destroyed before them.
// The constructor commits all 10,000 creations, so the timed edits start from stored objects.
struct BenchCatalog {
    std::unique_ptr<om::System> system = materials::CreateBusinessSystem();
    BenchWriter writer;
    materials::TUndoManager undo{QStringLiteral("CustomDummy")};
    std::vector<om::Object*> materials;
    BenchCatalog() {
        undo.SetSystemHandle(system.get(), &writer);
        undo.Start();
        for (int i = 0; i < 10000; ++i) {
            om::Object* m = system->create(u"Material");
            m->set(u"name", QStringLiteral("Steel %1").arg(i));
            materials.push_back(m);
        }
        undo.Commit();
    }
};

// The roll-back restores the names, so each round starts from the same state; building the catalog
// stays outside the timed loop.
void BM_UndoTenThousandChangesRolledBack(benchmark::State& state) {
    BenchCatalog catalog;
    int round = 0;
    for (auto _ : state) {
        catalog.undo.Start();
        for (om::Object* m : catalog.materials) m->set(u"name", QStringLiteral("Changed %1").arg(round));
        catalog.undo.RollBack();
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UndoTenThousandChangesRolledBack)->Unit(benchmark::kMillisecond);

void BM_UndoTenThousandChangesCommitted(benchmark::State& state) {
    BenchCatalog catalog;
    int round = 0;
    for (auto _ : state) {
        catalog.undo.Start();
        // The nested Start makes the first Commit close an inner transaction; the second closes
        // the outermost one, where the writer is called.
        catalog.undo.Start();
        // The round number makes the text differ from the one committed a round earlier, so each
        // assignment is a real change.
        for (om::Object* m : catalog.materials) m->set(u"name", QStringLiteral("Changed %1").arg(round));
        catalog.undo.Commit();
        catalog.undo.Commit();
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UndoTenThousandChangesCommitted)->Unit(benchmark::kMillisecond);

}  // namespace
