// The codes of 100,000 codification objects (materials coded by a template of two table segments in a group),
// beside hand-written C++ joining the same segments.
#include "materials/model/BusinessModel.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationBinding.h"

#include "platform/objectmodel/KeptMemory.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <malloc.h>
#include <sys/resource.h>

namespace {

using namespace materials;

constexpr int kObjects = 100000;

struct GeneratedCodes {
    GeneratedCodes() {
        InstallCodificationServices();
        system = CreateBusinessSystem();
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
        EnsureCodificationTopics(*system);
        auto* codeTemplate = system->create<TCodificationTemplate>();
        std::vector<TCodificationTable*> tables;
        for (int width : {3, 2}) {
            auto* attribute = system->create<TCodificationAttribute>();
            attribute->setCodificationTopic(FindCodificationTopic(*system, ctMaterial));
            auto* table = system->create<TCodificationTable>();
            table->setAttribute(attribute);
            table->setCodeSize(width);
            TCodificationTemplateItem* item = codeTemplate->items().AddNew();
            item->setNum(int(tables.size()));
            item->setCodificationTable(table);
            tables.push_back(table);
        }
        auto* group = system->create<TCodificationGroup>();
        group->setCode(QStringLiteral("A1"));
        group->setTemplate(codeTemplate);
        std::vector<TCodificationTemplateItem*> items = OrderedTemplateItems(codeTemplate);
        for (int i = 0; i < kObjects; ++i) {
            auto* material = system->create<TMaterial>();
            auto* object = system->create<TCodificationObject>();
            object->setCodificationGroup(group);
            object->setNativeObject(material);
            std::vector<QString> segments;
            for (size_t t = 0; t < tables.size(); ++t) {
                const QString text = QString::number(i % (t == 0 ? 1000 : 100)).rightJustified(tables[t]->codeSize(), u'0');
                TCodificationCode* code = AddCodificationCode(SubObjectEntry(tables[t], material, true),
                                                              tables[t]->attribute()->items()[0], text);
                AttachCodificationCode(object, items[t], code);
                segments.push_back(text);
            }
            objects.push_back(object);
            handSegments.push_back(std::move(segments));
        }
    }
    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    std::vector<TCodificationObject*> objects;
    std::vector<std::vector<QString>> handSegments;
};

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

GeneratedCodes& Codes() {
    static GeneratedCodes codes;
    return codes;
}

void BM_ComposeCodes(benchmark::State& state) {
    GeneratedCodes& c = Codes();
    std::vector<QString> codes(c.objects.size());
    for (auto _ : state) {
        for (size_t i = 0; i < c.objects.size(); ++i) codes[i] = ComposeCodificationCode(c.objects[i], QStringLiteral("."));
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.objects.size()));
}
BENCHMARK(BM_ComposeCodes)->Unit(benchmark::kMillisecond);

void BM_ComposeCodes_HandWritten(benchmark::State& state) {
    GeneratedCodes& c = Codes();
    std::vector<QString> codes(c.handSegments.size());
    const QString delimiter = QStringLiteral(".");
    for (auto _ : state) {
        for (size_t i = 0; i < c.handSegments.size(); ++i) {
            QString code;
            for (const QString& segment : c.handSegments[i]) code += delimiter + segment;
            codes[i] = code.mid(delimiter.size());
        }
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.handSegments.size()));
}
BENCHMARK(BM_ComposeCodes_HandWritten)->Unit(benchmark::kMillisecond);

// Coding objects through one codification table: each object entered in the table with its code, as the codifier
// and the typo-size codes do. The time should grow with the count alone (the 100,000 within 12 times the 10,000).
void BM_CodeObjectsThroughOneTable(benchmark::State& state) {
    const int count = int(state.range(0));
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<om::System> system = CreateBusinessSystem();
        EnsureCodificationTopics(*system);
        auto* attribute = system->create<TCodificationAttribute>();
        attribute->setCodificationTopic(FindCodificationTopic(*system, ctMaterial));
        auto* table = system->create<TCodificationTable>();
        table->setAttribute(attribute);
        table->setCodeSize(6);
        TCodificationAttributeItem* value = attribute->items()[0];
        std::vector<TMaterial*> materials;
        for (int i = 0; i < count; ++i) materials.push_back(system->create<TMaterial>());
        // Every run starts with the memory a first coding in the program finds: what earlier runs gave back goes
        // back to the system, else a run of 10,000 finds its memory touched already and one of 100,000 does not.
        // The object systems' huge pages are kept apart from the heap (up to 128 MiB): they go back too.
        om::ReleaseKeptHugePages();
        malloc_trim(0);
        const long faultsBefore = MinorFaults();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            AddCodificationCode(SubObjectEntry(table, materials[size_t(i)], true), value,
                                QString::number(i).rightJustified(6, u'0'));
        state.PauseTiming();
        faults += MinorFaults() - faultsBefore;
        if (table->SubObjectInTable().Count() != count) state.SkipWithError("an object is missing from the table");
        system.reset();
        state.ResumeTiming();
    }
    // Pages touched for the first time while coding, per object: on a virtual machine each costs microseconds.
    state.counters["faults/object"] = double(faults) / double(state.iterations() * int64_t(count));
}
// Each iteration codes a fresh table from memory given back to the system (its setup untimed), so each is a first
// coding. The 10,000 run ten of them, so that its timed window is as long as the 100,000's rather than one slice of
// tens of milliseconds that a busy machine lengthens or spares by chance.
BENCHMARK(BM_CodeObjectsThroughOneTable)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CodeObjectsThroughOneTable)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
