/*
 * Checks how a catalog search splits its candidates into batches, what it returns for different
 * object types and context nodes, and how a progress handler follows or stops it. The fixture
 * builds one small catalog and a search context, and each fixture test adjusts that context before
 * a loader and RunSearch fill two lists, the hits and the tree. The batch test stands apart and
 * needs only an empty business system.
 */
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/search/SearchEngine.h"
#include "materials/catalog/core/tests/CatalogFixture.h"

#include <algorithm>

namespace materials::catalogtest {
namespace {

TEST(CatalogSearchBatchTest, BatchesGrowWithTheCandidatesUpToTheMaximum) {
    CatalogFixture::EnsureApplication();
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    om::ocl::RuntimeEvaluator evaluator(*system);
    TCatalogSpace space(*system);
    TSearchObjectListLoader loader(space, 250, [](int, int) { return false; }, nullptr);
    // With a progress handler the batch grows with the number of candidates: 2 for 40, 5 for 70,
    // 10 for 1000, until 100000 reaches the maximum of 250 given to the loader.
    EXPECT_EQ(loader.BatchSize(40), 2);
    EXPECT_EQ(loader.BatchSize(70), 5);
    EXPECT_EQ(loader.BatchSize(1000), 10);
    EXPECT_EQ(loader.BatchSize(100000), 250);
    // Without a handler there is nobody to report to between batches, so even 40 candidates get
    // the full 250.
    TSearchObjectListLoader quiet(space, 250, {}, nullptr);
    EXPECT_EQ(quiet.BatchSize(40), 250);
}

// A material group with two materials, each with an instance of a round bar.
class CatalogSearchEngineTest : public CatalogFixture {
protected:
    // Both instances share the round bar and the size 10 and differ only in their material, so a
    // test can tell them apart by the steel alone.
    CatalogSearchEngineTest() : context(*space) {
        top = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Качественные"), top);
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        other = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Прочие"));
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        d10 = TypoSize(round, QStringLiteral("10"));
        e20 = Instance(Pair(round, st20), d10, QStringLiteral("Круг 10 Сталь 20"));
        e45 = Instance(Pair(round, st45), d10, QStringLiteral("Круг 10 Сталь 45"));
    }
    void Run(std::vector<int>* progress = nullptr) {
        TSearchObjectListLoader loader(*space, 250,
                                       [&](int code, int value) {
                                           // Code and value are packed into one number, so code 2
                                           // with value 0 is stored as 2000. Returning false lets
                                           // the search go on.
                                           if (progress) progress->push_back(code * 1000 + value);
                                           return false;
                                       },
                                       &context);
        results.clear();
        tree.clear();
        RunSearch(loader, results, tree);
    }
    static bool Has(const TSearchList& list, om::Object* o) { return std::find(list.begin(), list.end(), o) != list.end(); }

    TSearchContext context;
    TSearchList results, tree;
    om::Object *top, *steels, *st20, *st45, *other, *bars, *round, *d10, *e20, *e45;
};

TEST_F(CatalogSearchEngineTest, InstancesBelowAMaterialGroupBringTheirMaterialsAndGroupsIntoTheTree) {
    context.ObjectType = sotSortamentEx;
    context.ContextType = 0;
    context.ContextNode1 = top;
    TSearchCondition* c = context.AddCondition();
    c->SearchType = stName;
    c->Operation = toContain;
    // "20" occurs in "Круг 10 Сталь 20" but not in "Круг 10 Сталь 45", so only e20 passes.
    c->Text = QStringLiteral("20");
    c->Enabled = true;
    Run();
    EXPECT_EQ(results, TSearchList{e20});
    EXPECT_TRUE(Has(tree, st20));
    EXPECT_TRUE(Has(tree, e20));
    EXPECT_TRUE(Has(tree, top));
    EXPECT_TRUE(Has(tree, steels));
    EXPECT_FALSE(Has(tree, st45));  // all its instances fail
    EXPECT_FALSE(Has(tree, e45));
}

TEST_F(CatalogSearchEngineTest, MaterialsBelowAGroupAndAnEmptyConditionListMatchingEverything) {
    context.ObjectType = sotMaterials;
    context.ContextType = 0;
    context.ContextNode1 = steels;
    std::vector<int> progress;
    Run(&progress);
    // The node itself, its parents and everything below it.
    for (om::Object* o : {steels, top, st20, st45}) EXPECT_TRUE(Has(results, o));
    EXPECT_FALSE(Has(results, other));
    ASSERT_FALSE(progress.empty());
    // The first report has code 0 and value 4, as many as the four objects expected above; the
    // last has code 2 and value 0.
    EXPECT_EQ(progress.front(), 0 * 1000 + 4);
    EXPECT_EQ(progress.back(), 2000);
}

TEST_F(CatalogSearchEngineTest, ASortamentSearchCoversSortamentGroupsAndSortaments) {
    context.ObjectType = sotSortaments;
    // No context node is set here, so the search is not narrowed to one group.
    context.ContextType = 1;
    Run();
    EXPECT_TRUE(Has(results, bars));
    EXPECT_TRUE(Has(results, round));
    EXPECT_TRUE(Has(tree, round));
}

TEST_F(CatalogSearchEngineTest, TheProgressHandlerStopsTheSearchBetweenBatches) {
    context.ObjectType = sotSortamentEx;
    context.ContextType = 0;
    int asked = 0;
    TSearchObjectListLoader loader(*space, 250,
                                   [&](int code, int) {
                                       if (code == 3) ++asked;
                                       // Only code 3 answers true, and the count of one shows that
                                       // the search does not ask again after being told to stop.
                                       return code == 3;
                                   },
                                   &context);
    RunSearch(loader, results, tree);
    EXPECT_TRUE(loader.Stopped());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(results.size(), 2u);  // the first batch of two was done
}

}  // namespace
}  // namespace materials::catalogtest
