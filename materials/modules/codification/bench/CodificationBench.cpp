// The codes of 100,000 codification objects (materials coded by a template of two table segments in a group),
// beside hand-written C++ joining the same segments.
#include "materials/model/BusinessModel.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationBinding.h"

#include "platform/objectmodel/KeptMemory.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/PairedRows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace {

using namespace materials;

constexpr int kObjects = 100000;

struct GeneratedCodes {
    GeneratedCodes() {
        system = CreateBusinessSystem();
        InstallCodificationServices(*system);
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

// This machine's host takes back the memory its system leaves free for a while (free page reporting), and backs it
// afresh at the next touch, at a cost many times the system's own; memory freed moments ago is still backed. Ten
// codings of 10,000 in a row find the memory the one before gave back; a coding of 100,000 needs more than the
// codings before it freed lately, so part of its memory is backed anew, by how long ago that was. Before each
// coding, untimed, this much memory of the system is touched and freed, for the coding to find backed memory
// whatever its size, as on a machine of its own (the pages are still fresh to the program: the system clears them
// when the coding first touches them).
constexpr size_t kTouchedBytesPerObject = 2048;

void TouchFreeMemory(size_t bytes) {
    void* area = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return;
    ::madvise(area, bytes, MADV_HUGEPAGE);
    for (size_t at = 0; at < bytes; at += 4096) static_cast<volatile char*>(area)[at] = 1;
    ::munmap(area, bytes);
}

// Seconds of one coding of `count` objects (the table and the objects made untimed), and the pages touched for the
// first time while coding; why it failed otherwise.
double TimedCoding(int count, long& faults, std::string& failure) {
    auto run = std::make_unique<CodingRun>(count);
    // Every run starts with the memory a first coding in the program finds: what earlier runs gave back goes back to
    // the system, else a run of 10,000 finds its memory touched already and one of 100,000 does not. The object
    // systems' chunks are kept apart from the heap (up to 144 MiB): they go back too.
    om::ReleaseKeptMemory();
    malloc_trim(0);
    TouchFreeMemory(size_t(count) * kTouchedBytesPerObject);
    const long faultsBefore = MinorFaults();
    const auto start = std::chrono::steady_clock::now();
    run->Code();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    faults += MinorFaults() - faultsBefore;
    if (run->table->SubObjectInTable().Count() != count) failure = "an object is missing from the table";
    return seconds;
}

// The two sizes are measured together, in one window (see PairedRows): each iteration codes 100,000 objects once and
// 10,000 ten times (so that both sizes take about as long), the larger first or the smaller first in turn; the
// 10,000's figure is the mean of its ten codings.
constexpr int kSmall = 10000, kLarge = 100000, kSmallCodings = 10;
constexpr int kPairedCodings = 3;  // iterations a repetition

suite::testing::PairedRows pairedRows;
// The partner row's pages touched per object in each repetition measured, for its own repetition to report.
std::deque<double> keptFaults[2];

void BM_CodeObjectsThroughOneTable(benchmark::State& state) {
    const int row = state.range(0) == kSmall ? 0 : 1;
    // Pages touched for the first time while coding, per object: on a virtual machine each costs microseconds.
    const auto reportFaults = [&](double perObject) { state.counters["faults/object"] = perObject; };
    if (pairedRows.ReportKept(state, row)) {
        if (!keptFaults[row].empty()) {
            reportFaults(keptFaults[row].front());
            keptFaults[row].pop_front();
        }
        return;
    }
    long faults[2] = {0, 0};
    // Row 0 (10,000) codes ten times: its figure is the mean of the ten.
    pairedRows.MeasureBoth(state, row, [&](int which, std::string& failure) {
        if (which == 1) return TimedCoding(kLarge, faults[1], failure);
        double seconds = 0;
        for (int i = 0; i < kSmallCodings && failure.empty(); ++i)
            seconds += TimedCoding(kSmall, faults[0], failure) / kSmallCodings;
        return seconds;
    });
    const auto perObject = [&](int which) {
        const int64_t objects = state.iterations() * (which == 0 ? int64_t(kSmallCodings) * kSmall : int64_t(kLarge));
        return double(faults[which]) / double(objects);
    };
    reportFaults(perObject(row));
    keptFaults[1 - row].push_back(perObject(1 - row));
}
BENCHMARK(BM_CodeObjectsThroughOneTable)->Arg(kSmall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairedCodings);
BENCHMARK(BM_CodeObjectsThroughOneTable)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairedCodings);

}  // namespace
