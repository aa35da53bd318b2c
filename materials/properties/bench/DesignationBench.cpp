// Rebuilding the designations of 10,000 typo-size values of one sortament (three property fields with prefixes,
// "b", "xb", "xt": no fraction), beside hand-written code formatting the same numbers the same way.
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DesignationBuilder.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"
#include "materials/properties/PropertiesBinding.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace materials;

// The data shared by the benchmarks: 10,000 typo-sizes in the object model, and the same values as
// bare doubles for the hand-written code. Everything is built in the constructor, so none of this
// work falls into a timed loop.
struct GeneratedSortament {
    GeneratedSortament() {
        system = CreateBusinessSystem();
        InstallDesignationServices(*system);
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
        sortament = system->create<TSortament>();
        sortament->setName(QStringLiteral("Уголок"));
        for (const char* name : {"b", "t"}) {
            auto* prop = system->create<TPropDef>();
            prop->setName(QString::fromLatin1(name));
            prop->setPropType(0);
            sortament->list(u"propDef").add(prop);
            props.push_back(prop);
        }
        TDesignationPattern* pattern = sortament->designationPattern();
        // The list is copied first, so that deleting its objects cannot disturb the walk. The
        // pattern's existing fields go, leaving room for the three made below.
        for (om::Object* old : std::vector<om::Object*>(pattern->list(u"fieldDef").items())) old->deleteObject();
        std::vector<TFieldDef*> fields;
        // Two properties feed three fields: the first is shown twice, bare and with "x", the
        // second once with "x". For b = 20 and t = 2 the designation reads "20x20x2".
        for (const auto& [prop, prefix] : std::vector<std::pair<TPropDef*, QString>>{
                 {props[0], QString()}, {props[0], QStringLiteral("x")}, {props[1], QStringLiteral("x")}}) {
            auto* field = system->create<TFieldDef>();
            field->setDesignationPattern(pattern);
            field->setFieldType(1);
            field->setPropDef(prop);
            field->setPrefix(prefix);
            fields.push_back(field);
        }
        ApplyPatternControl(pattern, {fields, {}, {}, {}});
        RenumberDesignationFields(pattern);
        // Existing sizes are removed so that the count is the 10,000 generated below.
        for (om::Object* placeholder : std::vector<om::Object*>(sortament->list(u"typoSizeValue").items())) placeholder->deleteObject();
        for (int i = 0; i < 10000; ++i) {
            TTypoSizeValue* size = AddTypoSizeValue(sortament, false);
            // b runs from 20 to 119.5 in steps of 0.5 and t from 2 to 6 in steps of 0.25. For i =
            // 201 they are 20.5 and 5.5. The pairs repeat after 200 * 17 = 3400 sizes, so the set
            // contains equal designations.
            const double b = 20 + (i % 200) * 0.5;
            const double t = 2 + (i % 17) * 0.25;
            for (TPropValue* value : size->propValue()) {
                if (value->propDef() == props[0]) value->setBu_Origin(b);
                if (value->propDef() == props[1]) value->setBu_Origin(t);
            }
            // The pair stored here is the one just written to the properties, so both ways of
            // formatting get equal input.
            numbers.push_back({b, t});
        }
        sizes = TDesignationRebuild::TypoSizesOf({sortament});
    }
    std::unique_ptr<om::System> system;
    // Declared after system, on which it was built, and therefore destroyed before it.
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    TSortament* sortament = nullptr;
    std::vector<TPropDef*> props;
    std::vector<std::pair<double, double>> numbers;
    std::vector<om::Object*> sizes;
};

// Builds the data on the first call and returns the same object afterwards. The application is
// created before the sortament and, being an earlier static, is destroyed after it. A platform
// already chosen in the environment is kept; otherwise no display is needed.
GeneratedSortament& Sortament() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication refers to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "materials_properties_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    static GeneratedSortament sortament;
    return sortament;
}

// The designation texts of every typo-size value, as the rebuild forms them.
void BM_BuildTypoSizeDesignations(benchmark::State& state) {
    GeneratedSortament& s = Sortament();
    std::vector<QString> texts(s.sizes.size());
    for (auto _ : state) {
        // Opened inside the loop: each pass starts a scope of its own, and its cost is part of the
        // measured time.
        const TDesignationPlanScope plans;
        for (size_t i = 0; i < s.sizes.size(); ++i) texts[i] = BuildDesignation(s.sizes[i], dmPlain);
        benchmark::DoNotOptimize(texts.data());
    }
    // Counts designations, not passes, so the rates of the three benchmarks can be compared per
    // item.
    state.SetItemsProcessed(state.iterations() * int64_t(s.sizes.size()));
}
BENCHMARK(BM_BuildTypoSizeDesignations)->Unit(benchmark::kMillisecond);

// The whole rebuild: each typo-size completed with its sortament's properties, its designation and key stored.
void BM_RebuildTypoSizeDesignations(benchmark::State& state) {
    GeneratedSortament& s = Sortament();
    for (auto _ : state) {
        // Works on the same objects in each pass, so later passes meet the results stored by
        // earlier ones.
        const int failed = TDesignationRebuild().Rebuild(s.sizes);
        benchmark::DoNotOptimize(failed);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.sizes.size()));
}
BENCHMARK(BM_RebuildTypoSizeDesignations)->Unit(benchmark::kMillisecond);

void BM_HandWrittenFormatting(benchmark::State& state) {
    GeneratedSortament& s = Sortament();
    std::vector<QString> texts(s.numbers.size());
    for (auto _ : state) {
        const TDecimalSeparatorScope comma(u',');
        for (size_t i = 0; i < s.numbers.size(); ++i) {
            // b is formatted once and used twice, whereas the pattern has two separate fields for
            // it. This is the lower bound to measure the engine against.
            const QString b = FormatFloatValue(s.numbers[i].first);
            texts[i] = b + u'x' + b + u'x' + FormatFloatValue(s.numbers[i].second);
        }
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.numbers.size()));
}
BENCHMARK(BM_HandWrittenFormatting)->Unit(benchmark::kMillisecond);

}  // namespace
