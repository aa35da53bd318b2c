/*
 * Checks how arrays of values, texts and linked objects are written to a byte buffer and read
 * back, and what remains of an array when the bytes are damaged. A test fills the buffer through
 * store() or sets it byte by byte with storeBytes(), then load() reads it and returns the stream's
 * state, where 0 means no error. The register of stored objects is shared by all streams, so it is
 * emptied between writing and reading and around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ornil2/base/ArrayStream.h"
#include "platform/testing/CaseName.h"

using namespace ornil2;
namespace o1 = outside::ornil1;

namespace {

// An object that points to another of its kind, to show whether two pointers to one object still
// meet in one object after reading.
class StreamShape : public virtual o1::SpoolBase {
public:
    int corners = 0;
    StreamShape* twin = nullptr;  // not owned
    // Fields go out in the order in which Read takes them in; a change to one needs the same
    // change in the other.
    static void Write(o1::writer& out, const StreamShape* s) {
        out << s->corners;
        o1::writeObjectPointer(out, s->twin);
    }
    static void Read(o1::reader& in, StreamShape* s) {
        in >> s->corners;
        s->twin = o1::readObjectPointer<StreamShape>(in);
    }
};

} // namespace

struct ArrayStreamTest : ::testing::Test {
    std::unique_ptr<o1::SpoolClass> shapeClass = o1::MakeSpoolClass<StreamShape>("class StreamShape");
    o1::membuf buf;
    void SetUp() override { o1::spool::Reg::FlushRegistered(); }
    void TearDown() override { o1::spool::Reg::FlushRegistered(); }

    template <class A>
    void store(const A& a) {
        // After writing, the register is emptied and the buffer set back to its start; without the
        // seek the reader would begin behind the data. A failed ASSERT leaves this helper but not
        // the test that called it.
        o1::writer out(buf, o1::defaultVersion());
        out << a;
        ASSERT_TRUE(out.good());
        o1::spool::Reg::FlushRegistered();
        buf.seek(0);
    }
    // Replaces the whole buffer, for bytes that store() would not produce.
    void storeBytes(std::vector<std::uint8_t> bytes) { buf = o1::membuf(std::move(bytes)); }
    template <class A>
    std::uint32_t load(A& a) {
        o1::reader in(buf, o1::defaultVersion());
        in >> a;
        return in.rdstate();
    }
};

TEST_F(ArrayStreamTest, ValueArrayIsCountThenItems) {
    SArray<int> a;
    for (int v : {7, -1}) a.Add(v);
    store(a);
    // The count takes four bytes, lowest first, and so does each item: 2, then 7, then -1 as four
    // times FF.
    EXPECT_EQ(buf.bytes(), (std::vector<std::uint8_t>{2, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Starts with ten slots and an item of its own, so the test shows that reading replaces both
    // the contents and the block.
    SArray<int> back(10, 5);
    back.Add(99);
    EXPECT_EQ(load(back), 0u);
    EXPECT_TRUE(back == a);
    EXPECT_EQ(back.Upper(), 2u) << "the capacity is exactly the stored count";
}

TEST_F(ArrayStreamTest, TextArrayKeepsOwnsFlagAndNulls) {
    PArray<o1::string> a;
    a.Add(new o1::string(u"Лист"));
    a.Add(nullptr);
    store(a);
    EXPECT_EQ(buf.bytes()[0], 1) << "the owns flag comes first";
    // Made as not owning, so the flag checked below must come from the load.
    PArray<o1::string> back(0, 1, false);
    EXPECT_EQ(load(back), 0u);
    EXPECT_TRUE(back.OwnsElem());
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_TRUE(*back[0] == o1::string(u"Лист"));
    EXPECT_EQ(back[1], nullptr);
}

TEST_F(ArrayStreamTest, NewItemsAreOwnedWhateverTheStoredFlagSays) {
    // The text is a local variable, so the array must not own it or it would try to delete it.
    PArray<o1::string> a(0, 1, false);
    o1::string text(u"Лист");
    a.Add(&text);
    store(a);
    EXPECT_EQ(buf.bytes()[0], 0) << "stored as not owning";
    PArray<o1::string> back;
    EXPECT_EQ(load(back), 0u);
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_NE(back[0], &text);
    EXPECT_TRUE(back.OwnsElem()) << "the text read is new: no one else would delete it";
}

TEST_F(ArrayStreamTest, PersistentItemsKeepTheirSharing) {
    PArray<StreamShape> a;
    a.Add(new StreamShape);
    a.Add(new StreamShape);
    a[0]->corners = 3;
    a[1]->corners = 4;
    // The first object refers to the second before that one is written as an item of its own, and
    // the second refers to itself. Both must end at the same object after reading.
    a[0]->twin = a[1];
    a[1]->twin = a[1];
    store(a);
    PArray<StreamShape> back;
    EXPECT_EQ(load(back), 0u);
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_EQ(back[0]->corners, 3);
    EXPECT_EQ(back[0]->twin, back[1]);
    EXPECT_EQ(back[1]->twin, back[1]);
}

TEST_F(ArrayStreamTest, AnOwningArrayTakesAnObjectOnce) {
    // The same object twice in an owning array: written as the object, then a reference to it.
    PArray<StreamShape> a(0, 1, false);
    StreamShape s;
    a.Add(&s);
    a.Add(&s);
    store(a);
    std::vector<std::uint8_t> bytes = buf.bytes();
    // Byte 0 is the owns flag. The array was written as not owning because its object is local and
    // is in it twice.
    bytes[0] = 1;  // now claimed to own its items
    storeBytes(bytes);
    PArray<StreamShape> back;
    EXPECT_NE(load(back) & o1::kStateFailed, 0u);
    EXPECT_EQ(back.Count(), 1u) << "the second owner is refused, so nothing is deleted twice";
}

struct ImpossibleCount {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // Makes Google Test print the short description of a case and not its bytes.
    friend void PrintTo(const ImpossibleCount& c, std::ostream* os) { *os << c.what; }
};

class ImpossibleCountTest : public ArrayStreamTest, public ::testing::WithParamInterface<ImpossibleCount> {};

TEST_P(ImpossibleCountTest, LeavesTheArrayEmptyAndTheStreamFailed) {
    storeBytes(GetParam().bytes);
    SArray<double> a;
    // One item in the array gives it a block of four slots, so the checks can tell emptying the
    // array from replacing its block.
    a.Add(1.0);
    EXPECT_EQ(load(a) & o1::kStateFailed, o1::kStateFailed) << GetParam().what;
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Upper(), 4u) << "the block stays as it was: nothing was allocated";
}

// In the second case 0x0FFFFFFF doubles are 2^31 - 8 bytes, just below the block limit, but a
// single byte follows. In the third, nine doubles need 72 bytes and eight are there.
INSTANTIATE_TEST_SUITE_P(Table, ImpossibleCountTest, ::testing::Values(
    // 0x10000000 doubles = 2^31 bytes.
    ImpossibleCount{"block of 2 GiB", {0, 0, 0, 0x10, 1, 2, 3, 4}},
    ImpossibleCount{"just at the limit", {0xFF, 0xFF, 0xFF, 0x0F, 0}},
    ImpossibleCount{"more items than bytes", {9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}}),
    suite::testing::NameOf<&ImpossibleCount::what>());

TEST_F(ArrayStreamTest, PointerArrayCountIsTestedWithThePointerSize) {
    storeBytes({1, 0, 0, 0, 0x10});  // owns, then 2^28 pointers: 2^31 bytes
    PArray<o1::string> a;
    EXPECT_NE(load(a) & o1::kStateFailed, 0u);
    EXPECT_EQ(a.Count(), 0u);
}

TEST_F(ArrayStreamTest, ItemsReadBeforeAFailureStay) {
    SArray<int> a;
    for (int v : {1, 2, 3}) a.Add(v);
    store(a);
    std::vector<std::uint8_t> cut = buf.bytes();
    // The stored array has 4 + 3 * 4 = 16 bytes. Without the last two the third number is
    // incomplete, so two items remain and the state reports the error.
    cut.resize(cut.size() - 2);
    storeBytes(cut);
    SArray<int> back;
    EXPECT_NE(load(back), 0u);
    EXPECT_EQ(back.Count(), 2u);
}
