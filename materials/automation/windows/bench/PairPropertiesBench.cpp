// "pairproperties" (Options 0) for two materials each ten groups deep, every one of the 121 pairs of the two
// chains holding two values, answered in-process; beside it hand-written C++ walking the same pairs of the same
// objects and building the same answer attributes without parameters or expressions. Goal: within 5x.
#include "materials/automation/MaterialsServer.h"
#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/windows/bench/AutomationCatalog.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"

#include <benchmark/benchmark.h>

namespace {

using namespace materials;
namespace bo = outside::bosimple;

struct PairCatalog : TAutomationBenchSpace {
    PairCatalog() : TAutomationBenchSpace("materials_automation_bench", QStringLiteral("pairs.db")) {
        if (!ok) return;
        om::System& system = *space.GetSystem();
        auto* joints = system.create<TPropDefGroup>();
        joints->setName(QStringLiteral("Склейка"));
        app = system.create<TExtApp>();
        app->setObjectID(joints->objectID());
        app->setName(joints->name());
        app->setOptions(1);
        TPropDef* props[2];
        for (int i = 0; i < 2; ++i) {
            props[i] = system.create<TPropDef>();
            props[i]->setName(QStringLiteral("Свойство %1").arg(i));
            props[i]->setCode(QStringLiteral("P%1").arg(i));
            props[i]->setPartOf(joints);
        }
        for (int side = 0; side < 2; ++side) {
            TMaterialGroup* parent = nullptr;
            for (int level = 0; level < 10; ++level) {
                auto* group = system.create<TMaterialGroup>();
                group->setName(QStringLiteral("Группа %1.%2").arg(side).arg(level));
                if (parent) group->setPartOf(parent);
                chains[side].insert(chains[side].begin(), group);
                parent = group;
            }
            auto* material = system.create<TMaterial>();
            material->setName(QStringLiteral("Материал %1").arg(side));
            material->setPartOf(parent);
            chains[side].insert(chains[side].begin(), material);
        }
        for (TPropHavingObject* a : chains[0])
            for (TPropHavingObject* b : chains[1]) {
                TAssembly* pair = FindOrCreateExtAppAssembly(app, a, b, true);
                for (TPropDef* prop : props) {
                    auto* value = system.create<TPropValue>();
                    value->setPropDef(prop);
                    value->setPropHavingObject(pair);
                    value->setFormatType(1);
                    value->setBu_Origin(1.5);
                }
            }
        space.UpdateDatabase();
    }
    TExtApp* app = nullptr;
    std::vector<TPropHavingObject*> chains[2];  // the material, then its groups nearest first
};

void BM_PairProperties(benchmark::State& state) {
    // A catalog of the benchmark's own, gone when it ends: the program's object space is the only one then.
    PairCatalog c;
    if (!c.ok) {
        state.SkipWithError("no catalog");
        return;
    }
    TMaterialsServer server;
    int answered = 0;
    for (auto _ : state) {
        bo::QueryPtr query = server.NewQuery();
        query->Request()->SetName(QStringLiteral("pairproperties"));
        bo::AttributeCollection& a = *query->Request()->Attributes();
        a.Add(QStringLiteral("PropDefGroup"), QStringLiteral("Склейка"));
        a.Add(QStringLiteral("Object1.ClassID"), QStringLiteral("Material"));
        a.Add(QStringLiteral("Object1.ObjectID"), c.chains[0].front()->get(u"objectID").toString());
        a.Add(QStringLiteral("Object2.ClassID"), QStringLiteral("Material"));
        a.Add(QStringLiteral("Object2.ObjectID"), c.chains[1].front()->get(u"objectID").toString());
        a.Add(QStringLiteral("Options"), std::int32_t(0));
        int code = 0;
        QString message;
        server.ExecuteQuery(query, code, message);
        if (code != 0) {
            state.SkipWithError(message.toUtf8().constData());
            break;
        }
        answered = query->Response()->Attributes()->Item(0)->Attributes()->Count();
    }
    state.counters["values"] = answered;
}
BENCHMARK(BM_PairProperties)->Unit(benchmark::kMicrosecond);

// The same walk over the pairs of the two chains and the same attributes, written out by hand.
void BM_PairProperties_HandWalk(benchmark::State& state) {
    // A catalog of the benchmark's own, gone when it ends: the program's object space is the only one then.
    PairCatalog c;
    if (!c.ok) {
        state.SkipWithError("no catalog");
        return;
    }
    int answered = 0;
    for (auto _ : state) {
        bo::Response response;
        bo::AttributeCollection& properties =
            *response.Attributes()->Add(QStringLiteral("Properties"), QStringLiteral("Properties"))->Attributes();
        for (TPropHavingObject* a : c.chains[0])
            for (TPropHavingObject* b : c.chains[1]) {
                TAssembly* pair = FindOrCreateExtAppAssembly(c.app, a, b, false);
                if (!pair) continue;
                const bool own = a == c.chains[0].front() && b == c.chains[1].front();
                for (TPropValue* value : pair->propValue()) {
                    TPropDef* definition = value->propDef();
                    bo::AttributeCollection& entry = *properties.Add(QStringLiteral("PropCode"), definition->code())->Attributes();
                    entry.Add(QStringLiteral("PropName"), definition->name());
                    entry.Add(QStringLiteral("PropID"), definition->objectID());
                    AddUnitFields(nullptr, entry);
                    AddValueFields(value, entry);
                    entry.Add(QStringLiteral("Inherited"),
                              own ? QString()
                                  : a->classInfo().name + u':' + a->get(u"objectID").toString() + u';' +
                                        b->classInfo().name + u':' + b->get(u"objectID").toString());
                }
            }
        answered = properties.Count();
        benchmark::DoNotOptimize(response);
    }
    state.counters["values"] = answered;
}
BENCHMARK(BM_PairProperties_HandWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
