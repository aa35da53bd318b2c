// The codes of 100,000 codification objects (materials coded by a template of two table segments in a group),
// beside hand-written C++ joining the same segments.
#include "materials/model/BusinessModel.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationBinding.h"

#include "platform/objectmodel/KeptMemory.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/PairedRows.h"
#include "platform/testing/ResidentMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <utility>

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

// A table of `count` new objects ready to code (their codes not made yet), in a system of its own.
struct CodingRun {
    std::unique_ptr<om::System> system;
    TCodificationTable* table = nullptr;
    TCodificationAttributeItem* value = nullptr;
    std::vector<TMaterial*> materials;

    explicit CodingRun(int count) : system(CreateBusinessSystem()) {
        EnsureCodificationTopics(*system);
        auto* attribute = system->create<TCodificationAttribute>();
        attribute->setCodificationTopic(FindCodificationTopic(*system, ctMaterial));
        table = system->create<TCodificationTable>();
        table->setAttribute(attribute);
        table->setCodeSize(6);
        value = attribute->items()[0];
        for (int i = 0; i < count; ++i) materials.push_back(system->create<TMaterial>());
    }
    void Code() {
        for (size_t i = 0; i < materials.size(); ++i)
            AddCodificationCode(SubObjectEntry(table, materials[i], true), value,
                                QString::number(i).rightJustified(6, u'0'));
    }
};

// What a coding touched for the first time: pages (minor faults; on a virtual machine each costs microseconds) and
// the bytes the process came to hold.
struct Touched {
    long faults = 0;
    double bytes = 0;
};

// Seconds of one coding of `count` objects (the table and the objects made untimed), and what it touched for the first
// time; why it failed otherwise. Nothing is touched ahead of the coding: it pays for the fresh memory it takes, as the
// first coding of a program does.
double TimedCoding(int count, Touched& touched, std::string& failure) {
    auto run = std::make_unique<CodingRun>(count);
    // Every run starts with the memory a first coding in the program finds: what earlier runs gave back goes back to
    // the system, else a run of 10,000 finds its memory touched already and one of 100,000 does not. The object
    // systems' chunks are kept apart from the heap (up to 144 MiB): they go back too.
    om::ReleaseKeptMemory();
    malloc_trim(0);
    const long faultsBefore = MinorFaults();
    const double bytesBefore = suite::testing::ResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    run->Code();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    touched.faults += MinorFaults() - faultsBefore;
    touched.bytes += suite::testing::ResidentBytes() - bytesBefore;
    if (run->table->SubObjectInTable().Count() != count) failure = "an object is missing from the table";
    return seconds;
}

// The two sizes are measured together, in one window (see PairedRows): each iteration codes 100,000 objects once and
// 10,000 ten times (so that both sizes take about as long), the larger first or the smaller first in turn; the
// 10,000's figure is the mean of its ten codings.
constexpr int kSmall = 10000, kLarge = 100000, kSmallCodings = 10;
constexpr int kPairedCodings = 3;  // iterations a repetition

suite::testing::PairedRows pairedRows;
// What the partner row touched per object in each repetition measured, for its own repetition to report.
std::deque<Touched> keptTouched[2];

void BM_CodeObjectsThroughOneTable(benchmark::State& state) {
    const int row = state.range(0) == kSmall ? 0 : 1;
    // Per object coded: pages touched for the first time, and bytes the process came to hold.
    const auto report = [&](const Touched& perObject) {
        state.counters["faults/object"] = double(perObject.faults) / 1000.0;
        state.counters["held_bytes/object"] = perObject.bytes;
    };
    if (pairedRows.ReportKept(state, row)) {
        if (!keptTouched[row].empty()) {
            report(keptTouched[row].front());
            keptTouched[row].pop_front();
        }
        return;
    }
    Touched touched[2];
    // Row 0 (10,000) codes ten times: its figure is the mean of the ten.
    pairedRows.MeasureBoth(state, row, [&](int which, std::string& failure) {
        if (which == 1) return TimedCoding(kLarge, touched[1], failure);
        double seconds = 0;
        for (int i = 0; i < kSmallCodings && failure.empty(); ++i)
            seconds += TimedCoding(kSmall, touched[0], failure) / kSmallCodings;
        return seconds;
    });
    // Faults are kept in thousandths of one an object, bytes as they are.
    const auto perObject = [&](int which) {
        const int64_t objects = state.iterations() * (which == 0 ? int64_t(kSmallCodings) * kSmall : int64_t(kLarge));
        return Touched{long(1000.0 * double(touched[which].faults) / double(objects)), touched[which].bytes / double(objects)};
    };
    report(perObject(row));
    keptTouched[1 - row].push_back(perObject(1 - row));
}
BENCHMARK(BM_CodeObjectsThroughOneTable)->Arg(kSmall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairedCodings);
BENCHMARK(BM_CodeObjectsThroughOneTable)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairedCodings);

}  // namespace
