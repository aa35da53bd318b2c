/*
 * Checks how option containers gather their items, read and write them, and register with the
 * shared observer. A container is current while it is being built: items constructed as its
 * members join it, until its EndContainer member closes it. Reads given a null catalog fall back
 * on default texts, which the fixture sets as resource strings. Tests of stored values write
 * through a catalog in an inner block, then open a second catalog on the same buffer and read into
 * another container.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ornil2/base/options/tests/OptionsFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;
namespace o1 = outside::ornil1;

class ContainerTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        // The strings 9710 to 9712 are the defaults of a, b and c in Three, so a read without a
        // catalog gives 1, 2 and 3. Inner and Outer pass 9713 and 9714 as the group and item ids
        // of their items.
        LibraryResources().SetString(9710, u"1");
        LibraryResources().SetString(9711, u"2");
        LibraryResources().SetString(9712, u"3");
        LibraryResources().SetString(9713, u"Inner");
        LibraryResources().SetString(9714, u"Flag");
    }
};

// Three configuration items; a and c report change code 11, b 5.
class Three : public ItOptionContainer {
public:
    Three() : ItOptionContainer(u"Three", 3) {}
    // `end` is not in this list, so its own initialiser `end{this}` runs for a copy too and closes
    // it. An item added to the class must be added here as well, or the copy would start from its
    // default arguments.
    Three(const Three& other) : ItOptionContainer(other), a(other.a), b(other.b), c(other.c) {}
    // Members are initialised in declaration order, so this samples the state before `end` is
    // built; declared after it, it would record false.
    bool startTimeWhileBuilt = IsStartTime();
    ItIntCfg a{u"a", 30000, 30001, 9710, false, LibraryModule(), 11};
    ItIntCfg b{u"b", 30000, 30002, 9711, false, LibraryModule(), 5};
    ItIntCfg c{u"c", 30000, 30003, 9712, false, LibraryModule(), 11};
    EndContainer end{this};
};

class Inner : public ItOptionContainer {
public:
    Inner() : ItOptionContainer(u"Inner", 1) {}
    ItBOOLOpt flag{u"flag", 9713, 9714, 0, true, LibraryModule(), 0};
    EndContainer end{this};
};

class Outer : public ItOptionContainer {
public:
    Outer() : ItOptionContainer(u"Outer", 2) {}
    ItIntOpt before{u"before", 9713, 9714, 0, false, LibraryModule(), 0};
    // A whole container is built between two items of Outer. Its end marker has to make Outer
    // current again, or `after` would not join Outer.
    Inner inner;
    ItOptionContainer* currentAfterInner = GetCurrentContainer();
    ItIntOpt after{u"after", 9713, 9714, 0, false, LibraryModule(), 0};
    EndContainer end{this};
};

TEST_F(ContainerTest, MemberContainerBecomesAChildAndTheOuterOneIsCurrentAgain) {
    Outer outer;
    EXPECT_EQ(outer.currentAfterInner, &outer);
    ASSERT_EQ(outer.Children().Count(), 1u);
    EXPECT_EQ(outer.Children()[0], &outer.inner);
    ASSERT_EQ(outer.OptItemArray().Count(), 2u);
    EXPECT_EQ(outer.OptItemArray()[0], &outer.before);
    EXPECT_EQ(outer.OptItemArray()[1], &outer.after);
    EXPECT_EQ(outer.inner.OptItemArray().Count(), 1u);
    EXPECT_EQ(ItOptionContainer::GetCurrentContainer(), nullptr);
}

TEST_F(ContainerTest, StartTimeLastsUntilTheEndMarkerAndItemsAreConfiguration) {
    Three three;
    EXPECT_TRUE(three.startTimeWhileBuilt);
    EXPECT_FALSE(three.IsStartTime());
    EXPECT_TRUE(three.IsConfig());
    EXPECT_FALSE(three.IsProject());
    EXPECT_FALSE(three.IsLoaded());
}

TEST_F(ContainerTest, StrictRereadCollectsTheChangeCodesOfChangedItemsOnceAscending) {
    o1::membuf buffer;
    {
        o1::Catalog catalog(buffer, o1::Catalog::kReadWrite);
        Three writer;
        writer.ReadOptions(nullptr, false, nullptr);
        writer.a = 5;
        writer.b = 6;
        writer.c = 7;
        writer.WriteOptions(&catalog, false);
    }
    Three reader;
    reader.ReadOptions(nullptr, false, nullptr);
    EXPECT_EQ(int(reader.a), 1);
    o1::Catalog catalog(buffer, o1::Catalog::kRead);
    SSArray<int> changed;
    // The values go from 1, 2, 3 to 5, 6, 7, which reports codes 11, 5, 11; the list holds 5 and
    // 11, sorted and without the repeat.
    ASSERT_TRUE(reader.ReadOptions(&catalog, true, &changed));
    ASSERT_EQ(changed.Count(), 2u);
    EXPECT_EQ(changed[0], 5);
    EXPECT_EQ(changed[1], 11);
    EXPECT_EQ(int(reader.a), 5);
    EXPECT_EQ(int(reader.c), 7);
    changed.Flush();
    reader.b.SetEnableDirectRW(false);  // the base tuning lets every item take part again
    // A strict read runs although the container is already loaded. The items now equal the stored
    // values, so no code is collected.
    EXPECT_TRUE(reader.ReadOptions(&catalog, true, &changed));
    EXPECT_EQ(changed.Count(), 0u);
}

TEST_F(ContainerTest, FullWriteUnloadsSoTheNextReadReadsAgain) {
    Three three;
    EXPECT_TRUE(three.ReadOptions(nullptr, false, nullptr));
    EXPECT_TRUE(three.IsLoaded());
    EXPECT_FALSE(three.ReadOptions(nullptr, false, nullptr));
    three.WriteOptions(nullptr, false);
    EXPECT_FALSE(three.IsLoaded());
    // The unsaved 40 must not survive: the next read has no catalog and brings back the default 1.
    three.a = 40;
    EXPECT_TRUE(three.ReadOptions(nullptr, false, nullptr));
    EXPECT_EQ(int(three.a), 1);
}

TEST_F(ContainerTest, WillReadMarksEveryContainerUnloaded) {
    Three three;
    Inner inner;
    GetItOptionsObserver().ReadOptions(ItOptionsObserver::kConfig, nullptr, nullptr);
    // Set by hand because Inner holds no configuration item, so the kConfig read above does not
    // cover it.
    inner.SetLoaded(true);
    EXPECT_TRUE(three.IsLoaded());
    EXPECT_FALSE(GetItOptionsObserver().IsWillRead(ItOptionsObserver::kConfig));
    GetItOptionsObserver().SetWillRead(true, ItOptionsObserver::kAll);
    EXPECT_FALSE(three.IsLoaded());
    EXPECT_FALSE(inner.IsLoaded());
    EXPECT_TRUE(GetItOptionsObserver().IsWillRead(ItOptionsObserver::kConfig));
    // Withdrawing the request for kConfig marks Three loaded again and leaves Inner as it was.
    GetItOptionsObserver().SetWillRead(false, ItOptionsObserver::kConfig);
    EXPECT_TRUE(three.IsLoaded());
    EXPECT_FALSE(inner.IsLoaded());
}

TEST_F(ContainerTest, DestroyingTheLastContainerDeletesTheObserver) {
    // Singletons built earlier would stay registered and keep the observer alive.
    DestroyOptionSingletons();
    EXPECT_FALSE(HasItOptionsObserver());
    {
        auto first = std::make_unique<Three>();
        Inner second;
        EXPECT_EQ(GetItOptionsObserver().Count(), 2u);
        first.reset();
        EXPECT_TRUE(HasItOptionsObserver());
    }
    EXPECT_FALSE(HasItOptionsObserver());
    // Asking for the observer creates a new, empty one.
    EXPECT_EQ(GetItOptionsObserver().Count(), 0u);
}

TEST_F(ContainerTest, CopyIsNeitherRegisteredNorLeftCurrent) {
    Three three;
    three.a = 3;
    // Counted after `three` is built, so an unchanged count shows that the copy did not register.
    const unsigned registered = GetItOptionsObserver().Count();
    Three copy(three);
    EXPECT_TRUE(copy.IsCopied());
    // The copy counts as loaded although `three` itself was never read.
    EXPECT_TRUE(copy.IsLoaded());
    EXPECT_EQ(int(copy.a), 3);
    EXPECT_EQ(copy.OptItemArray().Count(), 3u);
    EXPECT_EQ(GetItOptionsObserver().Count(), registered);
    EXPECT_EQ(ItOptionContainer::GetCurrentContainer(), nullptr);
    // An item built later does not join the copy.
    ItIntOpt loose(u"loose", 1, 2, 0, false, LibraryModule(), 0);
    EXPECT_EQ(copy.OptItemArray().Count(), 3u);
}

TEST_F(ContainerTest, IniContainerIsBuiltOnceAndStaysUnloaded) {
    IniOpt& first = GetIniOpt();
    EXPECT_EQ(&GetIniOpt(), &first);
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_FALSE(first.IsConfig() || first.IsProject());
}

TEST_F(ContainerTest, CreatorsBuildTheRegisteredContainers) {
    // With the old singletons gone, IniOpt can exist below only because its creator ran.
    DestroyOptionSingletons();
    ContainerCreater::CreateAllContainers();
    EXPECT_TRUE(OptionSingleton<IniOpt>::Exists());
    bool found = false;
    for (ContainerCreater* c : ContainerCreater::GetArray()) found = found || c != nullptr;
    EXPECT_TRUE(found);
}

TEST_F(ContainerTest, SaveOptionsWritesEveryChildIntoTheCatalogGiven) {
    o1::membuf buffer;
    {
        o1::Catalog catalog(buffer, o1::Catalog::kReadWrite);
        Three three;
        three.a = 8;
        three.SaveOptions(&catalog);
        EXPECT_FALSE(three.a.IsModified());
    }
    Three back;
    o1::Catalog catalog(buffer, o1::Catalog::kRead);
    back.ReadOptions(&catalog, false, nullptr);
    EXPECT_EQ(int(back.a), 8);
    // b was never assigned, so it comes back as its default, 2.
    EXPECT_EQ(int(back.b), 2);
}

} // namespace
} // namespace ornil2
