// Tree paths, node data, image indexes, the text search and the stream forms of paths and string lists.
#include <gtest/gtest.h>

#include "ornil2/trees/DataSource.h"

namespace ornil2::testing {
namespace {

namespace o1 = outside::ornil1;

// The tests run the value types beneath the trees without opening a container file. Paths are cut
// from text, joined again, compared and sent through memory buffers; node data is copied, moved
// and reset while a counting object shows who owns what. Image indexes, the substring search, the
// shared list of NodePar records and the empty source's access brackets follow. Path components
// are stored leaf first, so index 0 is the deepest name, and this helper turns a null component
// into a readable text instead of dereferencing it.
std::u16string at(const TreePath& p, unsigned i) { return p[i] ? p[i]->u16() : u"<null>"; }

// MakePathFromString cuts components off the end and returns what is left. For A|B|C the
// components are C, B, A and the rest is A; with skipFirst the topmost A is left out of the path,
// but is still returned as the rest.
TEST(TreePathTest, TextsAreCutAtTheLastBarLeafFirst) {
    struct Case {
        std::u16string text;
        bool file, skipFirst;
        std::vector<std::u16string> components;  // leaf first
        std::u16string rest;
    };
    const Case cases[] = {
        {u"A|B|C", true, false, {u"C", u"B", u"A"}, u"A"},
        {u"A|B|C", true, true, {u"C", u"B"}, u"A"},
        // A trailing bar stops the cutting at once: the whole text is one component.
        {u"A|B|", false, false, {u"A|B|"}, u"A|B|"},
        {u"A|B|", false, true, {}, u"A|B|"},
        {u"A||B", false, false, {u"A|"}, u"A|"},
        {u"", false, false, {}, u""},
        {u"|A", false, false, {u"A"}, u""},
    };
    for (const Case& c : cases) {
        TreePath p;
        o1::string text(c.text);
        const o1::string rest = p.MakePathFromString(text, c.file, c.skipFirst);
        // An assertion, since the loop below indexes the expected list by the path's own count.
        ASSERT_EQ(p.Count(), c.components.size()) << std::string(c.text.begin(), c.text.end());
        for (unsigned i = 0; i < p.Count(); ++i) EXPECT_EQ(at(p, i), c.components[i]);
        EXPECT_EQ(rest.u16(), c.rest);
        EXPECT_EQ(p.IsFile(), c.file);
    }
}

// The file flag decides what the leaf is: with it A|B|C splits into the directory A|B and the file
// C, without it the whole text is the directory and the file part is empty.
TEST(TreePathTest, TextGettersJoinTopDownAndCutting) {
    TreePath p;
    o1::string text(u"A|B|C");
    p.MakePathFromString(text, true, false);
    EXPECT_EQ(p.GetPathAsString().u16(), u"A|B|C");
    EXPECT_EQ(p.GetDirAsString().u16(), u"A|B");
    EXPECT_EQ(p.GetFileAsString().u16(), u"C");
    p.SetFile(false);
    EXPECT_EQ(p.GetDirAsString().u16(), u"A|B|C");
    EXPECT_TRUE(p.GetFileAsString().empty());
    p.SetFile(true);
    EXPECT_TRUE(p.CutFile());
    EXPECT_EQ(p.GetPathAsString().u16(), u"A|B");
    EXPECT_FALSE(p.IsFile());
    EXPECT_TRUE(p.CutFile());  // a directory keeps its leaf
    EXPECT_EQ(p.Count(), 2u);
    TreePath empty;
    EXPECT_FALSE(empty.CutPath());

    TreePath ab, a;
    o1::string t1(u"A|B"), t2(u"A");
    ab.MakePathFromString(t1, true, false);
    a.MakePathFromString(t2, false, false);
    // The directory part of the file path A|B is A, which equals the directory path A, although
    // the two full paths differ.
    EXPECT_TRUE(ab.IsIdenticalDir(a));
    EXPECT_FALSE(ab.IsIdentical(a));
    TreePath copy(ab);
    EXPECT_TRUE(copy.IsIdentical(ab));
    copy.SetFile(false);
    EXPECT_FALSE(copy.IsIdentical(ab));
}

TEST(TreePathTest, StreamFormRoundTripsAndOlderVersionsCannotHoldIt) {
    TreePath p;
    o1::string text(u"Детали|Болты");
    p.MakePathFromString(text, true, false);
    o1::membuf buffer;
    {
        o1::writer out(buffer, o1::defaultVersion());
        TreePath::Write(out, &p);
        EXPECT_TRUE(out.good());
    }
    // Writing left the position at the end of the buffer, so it is rewound before the read.
    buffer.seek(0);
    TreePath back;
    o1::reader in(buffer, o1::defaultVersion());
    TreePath::Read(in, &back);
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(back.IsIdentical(p));
    EXPECT_EQ(back.GetPathAsString().u16(), u"Детали|Болты");

    o1::membuf old;
    // At this version nothing may be written, not even a partial form, and the stream's state must
    // tell that the path was not storable.
    o1::writer outOld(old, kLastVersionWithoutTreePath);
    TreePath::Write(outOld, &p);
    EXPECT_EQ(old.size(), 0u);
    EXPECT_TRUE(outOld.rdstate() & o1::kStateNotStorable);
}

TEST(TreePathTest, CountsLargerThanTheBytesLeftReadNothing) {
    // A list that claims 1000 texts but holds two: nothing is taken from it and the stream fails.
    o1::membuf buffer;
    {
        o1::writer out(buffer, o1::defaultVersion());
        out << static_cast<unsigned char>(1);
        o1::WriteCOUNT(out, 1000);
        const o1::string a(u"A"), b(u"B");
        out << &a << &b;
    }
    buffer.seek(0);
    o1::reader in(buffer, o1::defaultVersion());
    TreePath path;
    TreePath::Read(in, &path);
    EXPECT_FALSE(in.good());
    EXPECT_EQ(path.Count(), 0u);
}

// Counts its living instances, so a clone, a leak or a double delete shows up as a wrong number.
struct Counted : ObjectStore {
    static inline int live = 0;
    Counted() { ++live; }
    // Clone goes through this constructor; without the increment the destructor would take off
    // more than was counted.
    Counted(const Counted&) : ObjectStore() { ++live; }
    ~Counted() override { --live; }
    ObjectStore* Clone() const override { return new Counted(*this); }
};

// Copy makes a second object, so live is 2; TakeOver only moves pointers, so it stays 2. Reset
// drops the pointer without deleting the object, and b frees its clone when the scope ends.
TEST(NodeDataTest, CopyClonesTakeOverMovesResetForgets) {
    {
        FieldNodeInit a;
        a.name = u"A";
        a.type = nodeFile;
        a.freezeCount = 2;
        a.sourceName = u"kind";
        a.comments.Add(new o1::string(u"line"));
        a.object = new Counted;
        a.caseSensitive = true;
        FieldNodeInit b;
        b.Copy(a);
        EXPECT_EQ(Counted::live, 2);
        EXPECT_NE(b.object, a.object);
        EXPECT_EQ(b.name.u16(), u"A");
        EXPECT_EQ(b.freezeCount, 2u);
        EXPECT_FALSE(b.caseSensitive) << "the case flag is copied by none of them";
        ASSERT_EQ(b.comments.Count(), 1u);
        EXPECT_NE(b.comments[0], a.comments[0]);
        FieldNodeInit c;
        c.TakeOver(a);
        EXPECT_EQ(a.object, nullptr);
        EXPECT_EQ(a.comments.Count(), 0u);
        EXPECT_EQ(c.comments.Count(), 1u);
        EXPECT_EQ(Counted::live, 2);
        // Remembered before Reset, because afterwards nothing else points to the object and it
        // must be deleted by hand.
        ObjectStore* kept = c.object;
        c.Reset();
        EXPECT_EQ(c.object, nullptr);
        EXPECT_EQ(c.sourceName.u16(), u"kind") << "the source name stays";
        delete kept;
    }
    EXPECT_EQ(Counted::live, 0);
}

// An index of -1 is unset and is filled from one given before it: {5, 6, -1, -1} becomes {5, 6, 6,
// 6}. With a normal index of 0 the unset ones stay -1.
TEST(NodeDataTest, FillRestAndSetIndexes) {
    struct Case {
        IndexesImage in, out;
    };
    const Case cases[] = {
        {{3, -1, 0, -1}, {3, 3, 3, 3}},
        {{0, -1, -1, -1}, {0, -1, -1, -1}},
        {{5, 6, -1, -1}, {5, 6, 6, 6}},
        {{5, 6, 7, 0}, {5, 6, 7, 0}},
    };
    for (const Case& c : cases) {
        IndexesImage i = c.in;
        i.FillRest();
        EXPECT_EQ(i.normal, c.out.normal);
        EXPECT_EQ(i.selected, c.out.selected);
        EXPECT_EQ(i.frozen, c.out.frozen);
        EXPECT_EQ(i.frozenSelected, c.out.frozenSelected);
    }
    IndexesImage i;
    SArray<int> values;
    // Five values for four slots: the 5 is ignored. GetIndexes then appends to what the array
    // holds, so 9 stays first and 1 to 4 follow it, five entries in all.
    for (int v : {1, 2, 3, 4, 5}) values.Add(v);
    i.SetIndexes(values);
    SArray<int> out;
    out.Add(9);
    i.GetIndexes(out);
    ASSERT_EQ(out.Count(), 5u);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[4], 4);
    SArray<int> two;
    two.Add(7);
    two.Add(8);
    i.SetIndexes(two);
    EXPECT_EQ(i.selected, 8);
    EXPECT_EQ(i.frozen, 3) << "the rest stay";
}

// The result is a zero-based position, or 0xFFFFFFFF when nothing is found. In the fourth case
// five letters and a space come before the match, which gives 6. An empty pattern counts as not
// found.
TEST(NodeDataTest, SubstringSearch) {
    struct Case {
        std::u16string text, pattern;
        bool exact;
        unsigned at;
    };
    const Case cases[] = {
        {u"Болт М6", u"Болт М6", true, 0},
        {u"Болт М6", u"болт м6", false, 0},
        {u"Болт М6", u"болт", true, 0xFFFFFFFFu},
        {u"Гайка М8", u"м8", false, 6},
        {u"abc", u"", false, 0xFFFFFFFFu},
        {u"", u"a", false, 0xFFFFFFFFu},
        {u"ab", u"abc", false, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search_Substring_In_String(o1::string(c.text), o1::string(c.pattern), c.exact), c.at);
}

TEST(NodeDataTest, NodeParRecordsAreListedAndZeroed) {
    // The list is shared by the whole process, so the test compares with its starting count. Both
    // the plain and the copied record enter it, and deleting one takes it out.
    const unsigned before = NodePar::arrData().Count();
    auto* a = new NodePar;
    EXPECT_EQ(a->bytes[0], 0);
    EXPECT_EQ(a->bytes[527], 0);
    a->bytes[100] = 7;
    NodePar b(*a);
    EXPECT_EQ(b.bytes[100], 7);
    EXPECT_EQ(NodePar::arrData().Count(), before + 2);
    delete a;
    EXPECT_EQ(NodePar::arrData().Count(), before + 1);
}

TEST(DataSourceTest, EmptySourceAndNestedBrackets) {
    auto* source = new EmptyDataSource;
    source->AddRef();
    bool opened = false;
    EXPECT_EQ(source->AccessPrepareToData(accessRead, opened), o1::IOS_OK);
    EXPECT_TRUE(opened);
    FieldNodeInit data;
    TreePath path;
    EXPECT_TRUE(source->GetRoot(data));
    EXPECT_FALSE(source->GetNextChild(data));
    EXPECT_EQ(source->CreateChildNodeByPath(path, data, false, false), o1::IOS_FAILURE);
    EXPECT_EQ(source->QueryInterface(kTreeStoreInterface), nullptr);
    EXPECT_EQ(source->QueryInterface(kDataSourceInterface), source);
    // Gives back the reference that the successful QueryInterface added; the source is still used
    // below, and the last Release matches the AddRef.
    source->Release();
    EXPECT_TRUE(source->AccessEndToData(opened));
    EXPECT_FALSE(opened);
    source->Release();
}

} // namespace
} // namespace ornil2::testing
