// The properties frame listing the 1,000 values of one sortament instance in the user order "UDIO-" (designation
// values first, then inherited, then own ones, each group by definition name), for an instance it has not listed
// before (nothing derived yet), beside the same ordering written by hand in C++ over the same objects, made anew
// the same way; the frame's list is checked against the hand-written one, value by value. The ratio is the figure
// to keep low (goal: within 3x).
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/propvalues/PropertiesFrame.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/PairedRows.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace materials;

constexpr int kValues = 1000;
// Listings timed a repetition: a listing takes about a millisecond (the hand-written one less), so that a few
// preemptions of a loaded machine do not decide a repetition; making the two catalogs of an iteration, untimed,
// takes some 10 ms.
constexpr int kListings = 250;

// An instance with 400 own values, 300 of its material and 300 of the designation domain.
struct Catalog {
    Catalog() {
        system = CreateBusinessSystem();
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
        space = std::make_unique<TCatalogSpace>(*system);
        auto* config = system->create<TUserConfig>();
        config->setIsCurrent(true);
        auto* key = system->create<TConfigKey>();
        key->setId(QStringLiteral("sortProperties"));
        key->setData(QStringLiteral("UDIO-"));
        key->setUserConfig(config);
        key->setCoViewInherited(true);
        auto* common = system->create<TPropDefDomain>();
        common->setObjectID(QStringLiteral("VBD749880201D5E5399D9F9C7D29DD402"));
        auto* designation = system->create<TPropDefDomain>();
        designation->setObjectID(QStringLiteral("V6F7EA94BE08055419B20000420C60FC3"));
        auto* commonGroup = system->create<TPropDefGroup>();
        commonGroup->setName(QStringLiteral("Общие"));
        commonGroup->set(u"propDefDomainNative", om::Value(static_cast<om::Object*>(common)));
        auto* designationGroup = system->create<TPropDefGroup>();
        designationGroup->setName(QStringLiteral("Обозначение"));
        designationGroup->set(u"propDefDomainNative", om::Value(static_cast<om::Object*>(designation)));
        om::Object* materials = CreateTreeElement(*system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* sortaments = CreateTreeElement(*system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        material = CreateTreeElement(*system, QStringLiteral("Material"), QStringLiteral("Сталь 45"), materials);
        om::Object* sortament = CreateTreeElement(*system, QStringLiteral("Sortament"), QStringLiteral("Круг"), sortaments);
        om::Object* pair = EnsureSortamentMaterial(sortament, material);
        instance = CreateSortamentEx(*system, pair, CreateTypoSize(*system, sortament, QStringLiteral("10")),
                                     QStringLiteral("Круг 10"));
        for (int i = 0; i < kValues; ++i) {
            const bool designationValue = i % 10 >= 7;
            auto* def = system->create<TPropDef>();
            // Names in an order other than the creation order.
            def->setName(QStringLiteral("Свойство %1").arg((i * 7919) % kValues, 4, 10, QLatin1Char('0')));
            def->setPropType(2);
            def->setPartOf(designationValue ? designationGroup : commonGroup);
            auto* value = system->create<TPropValue>();
            value->setPropDef(def);
            value->setFormatType(4);
            value->setTextValue(QString::number(i));
            const bool inherited = !designationValue && i % 10 >= 4;
            value->setPropHavingObject(ModelCast<TPropHavingObject>(inherited ? material : instance));
        }
    }
    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    std::unique_ptr<TCatalogSpace> space;
    om::Object* material = nullptr;
    om::Object* instance = nullptr;
};

void EnsureApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "materials_propvalues_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    Q_UNUSED(app);
}

// The domain of a definition's group, as a hand-written walk finds it: the stored domain of the topmost group above
// the definition (no domain when a step up is not a property group).
TPropDefDomain* DomainByHand(TPropDef* def) {
    auto* group = ModelCast<TPropDefGroup>(def->partOf());
    while (group) {
        TAbsTreeNode* above = group->partOf();
        if (!above) return group->propDefDomainNative();
        group = ModelCast<TPropDefGroup>(above);
    }
    return nullptr;
}

// The three groups of "UDIO-" in their order.
enum class Kind { Designation, Inherited, Own };

const char* KindName(Kind kind) {
    return kind == Kind::Designation ? "designation" : kind == Kind::Inherited ? "inherited" : "own";
}

// The values of the instance in the order "UDIO-" as hand-written code lists them: the designation values, the
// material's values, the own others, each group by definition name. Each value is classified by walking its stored
// links and reading the stored identifier of its domain, not through the model's derived members.
std::vector<std::pair<Kind, TPropValue*>> HandWrittenOrder(const Catalog& c) {
    const QString designationDomain = QStringLiteral("V6F7EA94BE08055419B20000420C60FC3");
    std::vector<TPropValue*> designation, inherited, own;
    for (om::Object* o : c.instance->list(u"propValue")) {
        auto* v = static_cast<TPropValue*>(o);
        TPropDefDomain* domain = DomainByHand(v->propDef());
        (domain && domain->objectID() == designationDomain ? designation : own).push_back(v);
    }
    for (om::Object* o : c.material->list(u"propValue")) inherited.push_back(static_cast<TPropValue*>(o));
    std::vector<std::pair<Kind, TPropValue*>> result;
    result.reserve(size_t(kValues));
    for (const auto& [kind, group] : {std::pair{Kind::Designation, &designation}, std::pair{Kind::Inherited, &inherited},
                                      std::pair{Kind::Own, &own}}) {
        // Each name read once, then the values ordered by it.
        std::vector<std::pair<QString, TPropValue*>> named;
        named.reserve(group->size());
        for (TPropValue* v : *group) named.emplace_back(v->propDef()->name(), v);
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : named) result.emplace_back(kind, entry.second);
    }
    return result;
}

// Whether the frame listed every value where the hand-written list has it, so in the group the hand-written walk
// classifies it in; the first difference otherwise.
std::string DifferenceFromHandWritten(const Catalog& c, const TExpressionListModel& list) {
    const std::vector<std::pair<Kind, TPropValue*>> expected = HandWrittenOrder(c);
    if (list.Count() != int(expected.size()))
        return "the frame lists " + std::to_string(list.Count()) + " values, not " + std::to_string(expected.size());
    const auto kindOf = [&](om::Object* value) {
        const auto it = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.second == value; });
        return it == expected.end() ? std::string("no value of the instance") : std::string(KindName(it->first));
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        om::Object* listed = list.ObjectAt(int(i));
        if (listed == expected[i].second) continue;
        return "row " + std::to_string(i + 1) + " lists a value the hand-written walk classifies as " + kindOf(listed) +
               " where it lists the " + KindName(expected[i].first) + " value \"" +
               expected[i].second->propDef()->name().toStdString() + "\"";
    }
    return {};
}

// The frame's listing of an instance it has not shown before, as a user waits for it on choosing an instance: the
// catalog made anew, untimed. What the frame listed is checked, untimed, against the hand-written list: each value in
// its place, so in its group. Seconds, or the difference.
double FrameListing(std::string& difference) {
    auto c = std::make_unique<Catalog>();
    auto list = std::make_unique<TExpressionListModel>(*c->space, QString());
    auto frame = std::make_unique<TPropertiesFrameLogic>(*c->space, *list);
    frame->SetShowInherited(true);
    const auto start = std::chrono::steady_clock::now();
    frame->SetPropHavingObject(c->instance);
    list->Refresh();
    benchmark::DoNotOptimize(list->ObjectAt(0));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    difference = DifferenceFromHandWritten(*c, *list);
    // The frame and its list go before the catalog they show.
    frame.reset();
    list.reset();
    return seconds;
}

// The same list by hand over a catalog made anew the same way, untimed.
double HandWrittenListing(std::string& difference) {
    auto c = std::make_unique<Catalog>();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::pair<Kind, TPropValue*>> result = HandWrittenOrder(*c);
    benchmark::DoNotOptimize(result.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.size() != size_t(kValues)) difference = "the hand-written list misses values";
    return seconds;
}

// The frame's row and the hand-written row are measured together, in one window (see PairedRows): each iteration
// lists the instance both ways, the frame first or the hand-written code first in turn, each over a catalog of its own.
enum Way { kFrame, kHandWritten };

suite::testing::PairedRows pairedRows;

void ListInPairs(benchmark::State& state, Way way) {
    EnsureApplication();
    if (pairedRows.ReportKept(state, way)) return;
    pairedRows.MeasureBoth(state, way, [](int which, std::string& failure) {
        return which == kFrame ? FrameListing(failure) : HandWrittenListing(failure);
    });
}

void BM_PropertiesFrameUserOrder(benchmark::State& state) { ListInPairs(state, kFrame); }
BENCHMARK(BM_PropertiesFrameUserOrder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kListings);

void BM_PropertiesFrameUserOrder_Cpp(benchmark::State& state) { ListInPairs(state, kHandWritten); }
BENCHMARK(BM_PropertiesFrameUserOrder_Cpp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kListings);

}  // namespace

