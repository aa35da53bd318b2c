/*
 * Checks the in-memory containers: arrays of values, arrays of pointers with and without
 * ownership, their sorted forms, an owning pointer and an index over a list. Most tests run a
 * short series of changes and compare the whole contents, so each step builds on the order left by
 * the one before. Ownership is followed through Tracked, whose deletion counter is shared by all
 * its objects and is set to 0 before it is used.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ornil2/base/CSPArray.h"
#include "ornil2/base/FDPArray.h"
#include "ornil2/base/IMArray.h"
#include "ornil2/base/PArray.h"
#include "ornil2/base/SArray.h"
#include "ornil2/base/TPointer.h"
#include "platform/testing/CaseName.h"

using namespace ornil2;

namespace {

// Copies the array into a vector, which Google Test can compare and print as a whole.
std::vector<int> items(const SArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// Makes exactly n slots and fills them, so the next Add has to enlarge the block.
SArray<int> full(unsigned n, unsigned short delta = 1) {
    SArray<int> a(n, delta);
    for (unsigned i = 0; i < n; ++i) a.Add(int(i));
    return a;
}

} // namespace

struct GrowthCase {
    unsigned count;        // a full array of this many items
    unsigned short delta;
    unsigned grownBy;      // slots added by the next Add
};

class ArrayGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

namespace {

// Counts its deletions, to see which removals delete.
struct Tracked {
    explicit Tracked(int v = 0) : value(v) {}
    ~Tracked() { ++deleted; }
    int value;
    // One counter for the whole program: a test that reads it must reset it first.
    static inline int deleted = 0;
    // The sorted arrays of pointers order and match their items with these operators, so two
    // objects with the same value are duplicates.
    bool operator<(const Tracked& o) const { return value < o.value; }
    bool operator==(const Tracked& o) const { return value == o.value; }
};

} // namespace

TEST_P(ArrayGrowthTest, FullArrayGrowsByTheStepInForce) {
    const GrowthCase& c = GetParam();
    SArray<int> a = full(c.count, c.delta);
    // Makes sure that the array is full; with a free slot the Add below would not grow it.
    ASSERT_EQ(a.Upper(), c.count);
    ASSERT_NE(a.Add(1), nullptr);
    EXPECT_EQ(a.Upper(), c.count + c.grownBy);
}

// The rows with delta 1 and 2 fit count / 8, held between 4 and 1024: 31 / 8 = 3 is raised to 4,
// 100 / 8 = 12, and 8200 / 8 = 1025 is cut to 1024. In the rows with delta 10 and 3 the array
// grows by the delta itself.
INSTANTIATE_TEST_SUITE_P(Table, ArrayGrowthTest, ::testing::Values(
    GrowthCase{0, 1, 4}, GrowthCase{31, 1, 4}, GrowthCase{32, 1, 4}, GrowthCase{100, 2, 12},
    GrowthCase{8199, 1, 1024}, GrowthCase{8200, 1, 1024}, GrowthCase{40, 10, 10}, GrowthCase{3, 3, 3}),
    [](const auto& info) { return suite::testing::CaseName("count", info.param.count, "delta", info.param.delta); });

TEST(SArrayTest, NewArrayIsEmptyWithoutBlock) {
    SArray<int> a;
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Upper(), 0u);
    EXPECT_EQ(a.Delta(), 1);
    EXPECT_EQ(a.GetAddr(), nullptr);
    // One less than the count as a signed number, so a loop up to it does not run for an empty
    // array.
    EXPECT_EQ(a.MaxIndex(), -1);
    EXPECT_EQ(a.FindIt(3), kNotFound);
    a.SetMaxDelta(5);
    a.Delta(8);
    a.SetMaxDelta(5);
    EXPECT_EQ(a.Delta(), 8) << "SetMaxDelta never lowers the step";
}

TEST(SArrayTest, InsertionsAndRemovals) {
    SArray<int> a = full(8);
    // The end index is not included: items 2, 3 and 4 go.
    a.RemoveInd(2, 5);
    EXPECT_EQ(items(a), (std::vector<int>{0, 1, 5, 6, 7}));
    EXPECT_EQ(a.RemoveObj(42), kNotFound);
    EXPECT_EQ(a.Count(), 5u);
    EXPECT_EQ(a.RemoveObj(6), 3u);
    // From 0 1 5 7 the next steps give 9 0 1 5 7, then 9 4 0 1 5 7. The value 42 is not in the
    // array, so nothing can be put before it; 3 then goes in front of 7.
    a.InsertInd(0, 9);
    a.AddAfter(4, 0);
    EXPECT_EQ(a.InsertObj(42, 3), nullptr);
    a.InsertObj(7, 3);
    EXPECT_EQ(items(a), (std::vector<int>{9, 4, 0, 1, 5, 3, 7}));
    // The pointer range leaves out its end as well, so 4 and 0 are removed.
    a.Remove(a.GetAddr() + 1, a.GetAddr() + 3);
    EXPECT_EQ(items(a), (std::vector<int>{9, 1, 5, 3, 7}));
    // The value may live in the block that moves while growing.
    SArray<int> b = full(4);
    b.Add(b[0]);
    EXPECT_EQ(b[4], 0);
}

TEST(SArrayTest, FillsCopiesAndAssignments) {
    SArray<int> z;
    // Writes three zeros from index 2 on, which makes the count 2 + 3 = 5. Items 0 and 1 are not
    // checked.
    z.FillZero(3, 2);
    EXPECT_EQ(z.Count(), 5u);
    EXPECT_EQ(z[2] | z[3] | z[4], 0);

    SArray<int> src(10, 7);
    src.Add(1);
    // A copy takes over capacity and delta along with the items, unlike the assignment below.
    SArray<int> copy(src);
    EXPECT_EQ(copy.Upper(), 10u);
    EXPECT_EQ(copy.Delta(), 7);
    EXPECT_TRUE(copy == src);
    SArray<int> target(0, 3);
    target = src;
    EXPECT_EQ(target.Delta(), 3) << "assignment keeps the target's delta";
    // The source is the array that grows, so both its count and its address may change during the
    // call; its one item must be added once.
    target += target;
    EXPECT_EQ(items(target), (std::vector<int>{1, 1}));
    target.Fill(3, 5);
    EXPECT_EQ(items(target), (std::vector<int>{5, 5, 5}));
    SArray<int> fromVector(std::vector<int>{3, 1, 2});
    EXPECT_EQ(fromVector.Upper(), 3u);
    fromVector.Sort([](const int* x, const int* y) { return *x - *y; });
    EXPECT_EQ(items(fromVector), (std::vector<int>{1, 2, 3}));
    // Gives up the block as well as the items, so the capacity is 0 again.
    fromVector.HardFlush();
    EXPECT_EQ(fromVector.Upper(), 0u);
}

TEST(SArrayTest, ABlockOfTwoGigabytesIsRefusedAndTheArrayStays) {
    SArray<double> a;
    a.Add(1.0);
    EXPECT_FALSE(a.SetSize(0x10000000, false));  // 2^28 doubles = 2^31 bytes
    EXPECT_EQ(a.Count(), 1u);
    EXPECT_EQ(a[0], 1.0);
    // One item is there already: 1 + 0x0FFFFFFF is again 2^28 doubles, the size refused above.
    EXPECT_EQ(a.AddItems(0x0FFFFFFF), nullptr);
    EXPECT_EQ(a.Count(), 1u);
}

TEST(SSArrayTest, KeepsOrderAndRefusesDuplicates) {
    SSArray<int> a;
    for (int v : {9, 1, 5}) a.Add(v);
    unsigned index = 99;
    // A refused duplicate gives null, but the index is still set, to the place of the equal item:
    // 5 is second in 1 5 9.
    EXPECT_EQ(a.Add(5, index), nullptr);
    EXPECT_EQ(index, 1u);
    int* added = a.Add(7, index);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(*added, 7);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(items(a), (std::vector<int>{1, 5, 7, 9}));
}

TEST(SSArrayTest, ScanAndBisectionFindTheSameItems) {
    for (unsigned n : {11u, 12u, 40u}) {
        SSArray<int> a;
        // The items are multiples of 3, so 1 falls between two of them, -3 before the first and 3
        // * n behind the last.
        for (unsigned i = 0; i < n; ++i) a.Add(int(3 * i));
        for (unsigned i = 0; i < n; ++i) EXPECT_EQ(a.FindIt(int(3 * i)), i) << n;
        EXPECT_EQ(a.FindIt(1), kNotFound);
        EXPECT_EQ(a.FindIt(-3), kNotFound);
        EXPECT_EQ(a.FindIt(int(3 * n)), kNotFound);
    }
    // Random insertions end sorted with no duplicates.
    SSArray<int> r;
    std::vector<int> seen;
    unsigned x = 12345;
    for (int i = 0; i < 500; ++i) {
        // Unsigned arithmetic wraps around by definition, so the numbers are the same in each run.
        // Taking them modulo 300 leaves at most 300 values for 500 additions, so duplicates are
        // certain.
        x = x * 1103515245u + 12345u;
        r.Add(int(x % 300));
    }
    for (unsigned i = 1; i < r.Count(); ++i) EXPECT_LT(r[i - 1], r[i]);
}

TEST(PArrayTest, RemovalsDeleteAsTheDeletionTypeSays) {
    Tracked::deleted = 0;
    Tracked keep(1);
    {
        PArray<Tracked> notOwning(0, 1, false);
        notOwning.Add(&keep);
        // defDelete follows the owns flag: this array does not own its items, so the object is
        // just taken out and returned.
        EXPECT_EQ(notOwning.RemoveInd(0, defDelete), &keep);
        EXPECT_EQ(Tracked::deleted, 0);
        notOwning.Add(new Tracked(2));
        // doDelete deletes although the array does not own the item, and returns null since there
        // is no object left to hand back.
        EXPECT_EQ(notOwning.RemoveInd(0, doDelete), nullptr);
        EXPECT_EQ(Tracked::deleted, 1);
        notOwning.Add(&keep);
        notOwning.Add(new Tracked(3));
        notOwning.OwnsElem(true);
        Tracked* three = notOwning.RemoveInd(1, DelType(7));
        ASSERT_NE(three, nullptr) << "an unknown deletion type only detaches";
        EXPECT_EQ(three->value, 3);
        delete three;
        // The local object keep is still in the array, so ownership must be off again before the
        // array is destroyed.
        notOwning.OwnsElem(false);
    }
    // The two are the object removed with doDelete and the one deleted by hand.
    EXPECT_EQ(Tracked::deleted, 2) << "a non-owning array deletes nothing when it goes";
    Tracked::deleted = 0;
    {
        PArray<Tracked> owning;
        for (int i = 0; i < 5; ++i) owning.Add(new Tracked(i));
        // Shrinking from five to three deletes the last two items, as the array owns them.
        owning.SetSize(3, false);
        EXPECT_EQ(Tracked::deleted, 2);
        Tracked* t = owning.RemoveObj(owning[0], noDelete);
        EXPECT_EQ(Tracked::deleted, 2);
        delete t;
    }
    // Two from shrinking, one deleted by hand after noDelete, and two with the array.
    EXPECT_EQ(Tracked::deleted, 5);
}

TEST(PArrayTest, PointerInsertionsClampTheirIndex) {
    int a = 1, b = 2, c = 3, d = 4;
    RPArray<int> p;
    // Indexes behind the end mean the end: a is put into the empty array, b behind it, c at the
    // front and d last, which gives c a b d.
    p.AddAfter(&a, 5);
    p.Insert(99, &b);
    p.AddAt(&c, 0);
    p.AddAfter(&d, 99);
    EXPECT_EQ(p[0], &c);
    EXPECT_EQ(p[1], &a);
    EXPECT_EQ(p[2], &b);
    EXPECT_EQ(p[3], &d);
    RPArray<int> twice;
    twice.AddArray(p);
    // The array is inserted into itself, so its items must be taken as they were before the gap
    // opens: c a, then c a b d, then b d.
    twice.InsertArray(twice, 2);
    EXPECT_EQ(twice.Count(), 8u);
    EXPECT_EQ(twice[2], &c);
    EXPECT_TRUE(twice.DetachObj(&d));
    EXPECT_FALSE(RPArray<int>().DetachObj(&d));
    RPArray<int> filled(3, 1, true);
    EXPECT_EQ(filled.Count(), 3u);
    EXPECT_EQ(filled[2], nullptr);
}

TEST(PArrayTest, SortedPointersCompareThePointedItems) {
    SPArray<Tracked> s;
    for (int v : {5, 1, 9}) s.Add(new Tracked(v));
    Tracked dup(5);
    unsigned index = 0;
    // The object is local. Being refused as a duplicate, it does not get into the array, and the
    // index names the equal item that is already there.
    EXPECT_EQ(s.Add(&dup, index), nullptr);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(s.FindIt(&dup), 1u);
    EXPECT_EQ(s[0]->value, 1);
}

TEST(PArrayTest, LazySortingDropsDuplicates) {
    CSPArray<Tracked> c;
    for (int v : {4, 2, 4, 8, 2}) c.Add(new Tracked(v));
    EXPECT_FALSE(c.IsSorted());
    Tracked eight(8);
    // Adding left the items unsorted. This search sorts them and drops the equal ones, 2 4 8, so
    // it must come before the count is checked.
    EXPECT_EQ(c.FindIt(&eight), 2u);
    EXPECT_EQ(c.Count(), 3u);
}

TEST(PArrayTest, FreeFunctionArraysReleaseThroughTheirFunction) {
    // Static, so that the lambda can use it without a capture and still be passed as a plain
    // function. It keeps its value between calls of the test, hence the reset below.
    static int released = 0;
    released = 0;
    {
        FDPArray<int> f([](int* p) { ++released; delete p; });
        f.Add(new int(1));
        f.Add(new int(2));
        // With false the item is handed over without the release function, so the test deletes it
        // itself and the counter stays at 0.
        int* kept = f.RemoveInd(0, false);
        delete kept;
        EXPECT_EQ(released, 0);
    }
    EXPECT_EQ(released, 1);
}

TEST(PArrayTest, TPointerOwnsOneObject) {
    Tracked::deleted = 0;
    {
        TPointer<Tracked> p;
        EXPECT_TRUE(!p);
        p = new Tracked(1);
        // Assigning a new object deletes the one held before; the second is deleted when p goes
        // out of scope.
        p = new Tracked(2);
        EXPECT_EQ(Tracked::deleted, 1);
        EXPECT_EQ(p->value, 2);
    }
    EXPECT_EQ(Tracked::deleted, 2);
}

namespace {
struct Named {
    int key;
};
// Compares without subtracting, which could overflow for keys far apart.
int compareNamed(const Named* a, const Named* b) { return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0); }
// Finds an item by its bare key. It must order keys just as compareNamed does, or a search would
// not fit the order of the index.
int lookupNamed(const Named* a, const int& key) { return a->key < key ? -1 : (a->key > key ? 1 : 0); }
} // namespace

TEST(IMArrayTest, IndexesAListByKey) {
    PArray<Named> list;
    IMArray<Named, int> index(list, compareNamed, lookupNamed);
    for (int k : {30, 10, 20, 10, 40}) {
        list.Add(new Named{k});
        // The index holds positions in the list and not the items, so each item is put into the
        // list before it is indexed.
        index.AddItem(list.GetLast());
    }
    // The list is 30 10 20 10 40. In the order of keys its positions are 1 and 3 for the two 10s,
    // then 2, 0 and 4.
    EXPECT_EQ(std::vector<unsigned>(index.begin(), index.end()), (std::vector<unsigned>{1, 3, 2, 0, 4}))
        << "equal keys keep their order of adding";
    EXPECT_EQ(index.Find(20), 2u);
    EXPECT_EQ(index.Find(10), 1u);
    EXPECT_EQ(index.Find(25), kNotFound);
    list.RemoveInd(2);
    // Must follow each removal from the list: the entry 2 goes and the higher positions move down
    // by one, 3 to 2 and 4 to 3. Otherwise they would point one item too far.
    index.RemovePosition(2);
    EXPECT_EQ(std::vector<unsigned>(index.begin(), index.end()), (std::vector<unsigned>{1, 2, 0, 3}));
    EXPECT_EQ(index.Find(40), 3u);
    index.Rebuild();
    EXPECT_EQ(index.Count(), 4u);
}
