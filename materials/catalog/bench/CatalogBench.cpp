// Opening the main window's model on a generated catalog of 100,000 sortament instances, and expanding a
// sortament whose material holds 1,000 of them.
#include "materials/catalog/DemoCatalog.h"
#include "materials/catalog/FastFind.h"
#include "materials/catalog/SearchEngine.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/ProgramClipboard.h"
#include "materials/model/BusinessModel.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace materials;

// 100 sortaments of 1,000 typo-sizes each, every one with one material and an instance on each typo-size.
struct GeneratedCatalog {
    GeneratedCatalog() {
        system = CreateBusinessSystem();
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
        space = std::make_unique<TCatalogSpace>(*system);
        om::Object* materials = CreateTreeElement(*system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* sortaments =
            CreateTreeElement(*system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        for (int s = 0; s < 100; ++s) {
            om::Object* material = CreateTreeElement(*system, QStringLiteral("Material"),
                                                     QStringLiteral("Сталь %1").arg(s), materials);
            om::Object* sortament = CreateTreeElement(*system, QStringLiteral("Sortament"),
                                                      QStringLiteral("Сортамент %1").arg(s, 3, 10, QLatin1Char('0')),
                                                      sortaments);
            om::Object* pair = EnsureSortamentMaterial(sortament, material);
            for (int t = 0; t < 1000; ++t) {
                om::Object* size = CreateTypoSize(*system, sortament, QString::number(t + 1));
                CreateSortamentEx(*system, pair, size, QStringLiteral("%1 / %2").arg(t + 1).arg(s));
            }
            if (s == 0) {
                first = sortament;
                firstPair = pair;
            }
        }
    }
    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    std::unique_ptr<TCatalogSpace> space;
    om::Object* first = nullptr;
    om::Object* firstPair = nullptr;
};

GeneratedCatalog& Catalog() {
    // The actions of the window need a GUI application; without a screen it runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "materials_catalog_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    static GeneratedCatalog catalog;
    return catalog;
}

void BM_OpenMainWindowModelAndExpandSortament(benchmark::State& state) {
    GeneratedCatalog& c = Catalog();
    for (auto _ : state) {
        TMainWindowLogic logic(*c.space);
        logic.SetActiveTab(mtSortament);
        TCatalogTreeModel& tree = logic.Tree(mtSortament);
        const QModelIndex sortament = tree.Locate(c.first);
        const QModelIndex pair = tree.ChildShowing(sortament, c.firstPair);
        logic.SelectNode(mtSortament, pair);
        benchmark::DoNotOptimize(logic.TypoSizes().List().Count());
        if (logic.TypoSizes().List().Count() != 1000) state.SkipWithError("the sortament does not list its typo-sizes");
    }
}
BENCHMARK(BM_OpenMainWindowModelAndExpandSortament)->Unit(benchmark::kMillisecond);

// Fast find "contains" in the materials tree: the hit list built anew at every press (the materials of one
// sortament and their 100 pairs found through the sortament's name).
void BM_FastFindContainsInTheMaterialsTree(benchmark::State& state) {
    GeneratedCatalog& c = Catalog();
    for (auto _ : state) {
        GetFastFind().Reset();
        const QList<qint64> ids =
            GetFastFind().Find(*c.space, 0, lmContain, QStringLiteral("сортамент 05"), btFirst, QString(), ffVisible);
        if (ids.isEmpty()) state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(ids);
    }
}
BENCHMARK(BM_FastFindContainsInTheMaterialsTree)->Unit(benchmark::kMillisecond);

// A condition search of sortament instances by name ("contains", no context node) over the 100,000 instances.
void BM_ConditionSearchOfInstancesByName(benchmark::State& state) {
    GeneratedCatalog& c = Catalog();
    TSearchContext context(*c.space);
    context.ObjectType = 5;
    TSearchCondition* condition = context.AddCondition();
    condition->SearchType = 1;
    condition->Operation = 2;
    condition->Text = QStringLiteral("999 /");
    condition->Enabled = true;
    for (auto _ : state) {
        TSearchObjectListLoader loader(*c.space, 250, {}, &context);
        TSearchList results, tree;
        RunSearch(loader, results, tree);
        if (results.size() != 100) state.SkipWithError("the search does not find the 100 instances");
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_ConditionSearchOfInstancesByName)->Unit(benchmark::kMillisecond);

}  // namespace
