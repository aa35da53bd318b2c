// The properties frame listing the 1,000 values of one sortament instance in the user order "UDIO-" (designation
// values first, then inherited, then own ones, each group by definition name), beside the same ordering written by
// hand in C++ over the same objects. The ratio is the figure to keep low (goal: within 3x).
#include "materials/catalog/DemoCatalog.h"
#include "materials/catalog/ExpressionListModel.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/properties/values/PropertiesFrame.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace materials;

// Both benchmarks check their result against this count. Keep it a multiple of 10, or the
// 400/300/300 split changes, and free of the factor 7919, or the definition names below repeat.
constexpr int kValues = 1000;

// An instance with 400 own values, 300 of its material and 300 of the designation domain.
struct Catalog {
    Catalog() {
        system = CreateBusinessSystem();
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
        space = std::make_unique<TCatalogSpace>(*system);
        auto* config = system->create<TUserConfig>();
        config->setIsCurrent(true);
        // This key of the current user configuration carries the sort order the frame is measured
        // with; the hand-written benchmark has the same order fixed in its code.
        auto* key = system->create<TConfigKey>();
        key->setId(QStringLiteral("sortProperties"));
        key->setData(QStringLiteral("UDIO-"));
        key->setUserConfig(config);
        key->setCoViewInherited(true);
        auto* common = system->create<TPropDefDomain>();
        common->setObjectID(QStringLiteral("VBD749880201D5E5399D9F9C7D29DD402"));
        // The two domains differ in nothing but their object ids, and the hand-written list relies
        // on isDesignation() being true for this one and false for the common one.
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
        // The instance is made from the sortament and material pair together with a typo-size; its
        // link to the material is what lets the frame find the inherited values.
        om::Object* pair = EnsureSortamentMaterial(sortament, material);
        instance = CreateSortamentEx(*system, pair, CreateTypoSize(*system, sortament, QStringLiteral("10")),
                                     QStringLiteral("Круг 10"));
        for (int i = 0; i < kValues; ++i) {
            // The last digit of i picks the group: 0 to 3 own, 4 to 6 inherited, 7 to 9
            // designation. So 12 is own, 15 inherited and 17 a designation value.
            const bool designationValue = i % 10 >= 7;
            // Multiplying by 7919, which shares no factor with 1000, gives each definition its own
            // number: i = 1 gives 0919, i = 2 gives 0838. Padding to four digits makes text order
            // equal to number order.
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
            // An inherited value is stored on the material, not on the instance, so it is listed
            // for the instance just when inherited values are shown.
            value->setPropHavingObject(ModelCast<TPropHavingObject>(inherited ? material : instance));
        }
    }
    // Members are destroyed in reverse order, so the system, declared first, outlives the
    // evaluator and the space built over it.
    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    std::unique_ptr<TCatalogSpace> space;
    om::Object* material = nullptr;
    om::Object* instance = nullptr;
};

// Makes the application and the catalog once, on the first call. Both benchmarks call it before
// their timed loop, so the building is not measured.
Catalog& TheCatalog() {
    // The platform has to be chosen before QApplication is constructed, since it reads the
    // variable then; a value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "materials_propvalues_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    Q_UNUSED(app);
    static Catalog catalog;
    return catalog;
}

void BM_PropertiesFrameUserOrder(benchmark::State& state) {
    Catalog& c = TheCatalog();
    TExpressionListModel list(*c.space, QString());
    TPropertiesFrameLogic frame(*c.space, list);
    // Without this the 300 values of the material would be missing and the count check below would
    // fail.
    frame.SetShowInherited(true);
    for (auto _ : state) {
        frame.SetPropHavingObject(c.instance);
        list.Refresh();
        if (list.Count() != kValues) state.SkipWithError("the frame does not list every value");
        benchmark::DoNotOptimize(list.ObjectAt(0));
        // Clearing the holder makes the next turn start from an empty frame instead of setting the
        // same object again. The time of clearing is part of the measurement.
        frame.SetPropHavingObject(nullptr);
    }
}
BENCHMARK(BM_PropertiesFrameUserOrder)->Unit(benchmark::kMillisecond);

// The same list by hand: the designation values, the material's values, the own others, each by definition name.
void BM_PropertiesFrameUserOrder_Cpp(benchmark::State& state) {
    Catalog& c = TheCatalog();
    for (auto _ : state) {
        std::vector<TPropValue*> designation, inherited, own;
        for (om::Object* o : c.instance->list(u"propValue")) {
            auto* v = static_cast<TPropValue*>(o);
            // The conditional picks the vector to append to. A definition without a domain counts
            // as own.
            TPropDefDomain* domain = v->propDef()->propDefDomain();
            (domain && domain->isDesignation() ? designation : own).push_back(v);
        }
        for (om::Object* o : c.material->list(u"propValue")) inherited.push_back(static_cast<TPropValue*>(o));
        const auto byName = [](TPropValue* a, TPropValue* b) { return a->propDef()->name() < b->propDef()->name(); };
        std::vector<TPropValue*> result;
        // The order of this list is the order of the groups in the result; sorting inside a group
        // cannot mix them.
        for (auto* group : {&designation, &inherited, &own}) {
            std::stable_sort(group->begin(), group->end(), byName);
            result.insert(result.end(), group->begin(), group->end());
        }
        if (result.size() != size_t(kValues)) state.SkipWithError("the hand-written list misses values");
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_PropertiesFrameUserOrder_Cpp)->Unit(benchmark::kMillisecond);

}  // namespace

