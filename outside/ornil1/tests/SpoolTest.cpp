/*
 * Writes graphs of polymorphic objects to memory buffers and reads them back, checking shared and
 * cyclic pointers, older versions, ownership, damaged data and files nested in one another.
 * Writers and readers work through spool::Reg, which knows the classes by stored name and the
 * objects met so far by number. That state outlives a single stream, so it has to be flushed
 * between writing a buffer and reading it, or numbers from one pass would leak into the next.
 * Objects reached through an owning pointer are claimed once; the others stay unclaimed until
 * somebody takes or deletes them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "outside/ornil1/Spool.h"

using namespace outside::ornil1;

namespace {

// A version before the gauge field existed.
constexpr std::int32_t kBeforeGauge = 0x0C000000;
// Write and Read compare against the same value; if they differed, every field after gauge would
// be read four bytes off.
constexpr std::int32_t kGaugeSince = 0x0D000001;

// A node with one owning and one plain pointer, enough to build chains, shared objects and cycles.
// Write and Read must handle the same fields in the same order, since the stream carries no field
// names.
class SpoolPart : public virtual SpoolBase {
public:
    SpoolPart() { ++live; }
    // Used for objects made from a stream: gauge starts at -1, and that value stays when the
    // stream is too old to hold the field.
    explicit SpoolPart(SpoolReading) : gauge(-1) { ++live; }
    // Deleting a part deletes the chain behind it through next. `shared` is left alone, so whoever
    // holds the object it points at must free it.
    ~SpoolPart() override {
        --live;
        if (ownsNext) delete next;
    }
    // Parts constructed and not yet destroyed. Tests compare it with an earlier value to find
    // leaks and double frees.
    static inline int live = 0;
    string name;
    int gauge = 0;  // stored from kGaugeSince on; -1 when read from an older stream
    SpoolPart* next = nullptr;  // owned when ownsNext
    SpoolPart* shared = nullptr;  // never owned
    // Must be false when next points at a stack object, as the destructor would delete it. Parts
    // made by a read keep true.
    bool ownsNext = true;

    // Both pointers are written the same way; ownership is not in the stream and is decided by the
    // call that Read uses for each.
    static void Write(writer& out, const SpoolPart* p) {
        out << p->name;
        if (out.version() >= kGaugeSince) out << p->gauge;
        writeObjectPointer(out, p->next);
        writeObjectPointer(out, p->shared);
    }
    static void Read(reader& in, SpoolPart* p) {
        in >> p->name;
        if (in.version() >= kGaugeSince) in >> p->gauge;
        // Claims the object for this part, so a second owner of the same object makes the read
        // fail.
        p->next = readOwnedPointer<SpoolPart>(in);
        p->shared = readObjectPointer<SpoolPart>(in);
    }
};

// The base part comes first in the stream, then mass. The inherited constructors include the one
// for reading, so gauge gets its -1 here too.
class SpoolAssembly : public SpoolPart {
public:
    using SpoolPart::SpoolPart;
    double mass = 0;
    static void Write(writer& out, const SpoolAssembly* a) {
        SpoolPart::Write(out, a);
        out << a->mass;
    }
    static void Read(reader& in, SpoolAssembly* a) {
        SpoolPart::Read(in, a);
        in >> a->mass;
    }
};

// No class record is made for this type, so a writer has no stored name for it.
class Unregistered : public SpoolBase {};

} // namespace

// Holds the class records for the length of one test and flushes on both sides, so a test that
// stops early leaves no numbered objects to the next.
struct Ornil1SpoolTest : ::testing::Test {
    std::unique_ptr<SpoolClass> partClass = MakeSpoolClass<SpoolPart>("class SpoolPart");
    std::unique_ptr<SpoolClass> assemblyClass = MakeSpoolClass<SpoolAssembly>("class SpoolAssembly");
    void SetUp() override { spool::Reg::FlushRegistered(); }
    void TearDown() override { spool::Reg::FlushRegistered(); }

    // Flushes after writing so that reading starts with fresh numbers, and rewinds so that it
    // starts at the first byte.
    membuf write(const SpoolBase* root, std::int32_t version = defaultVersion()) {
        membuf buf;
        writer out(buf, version);
        writeObjectPointer(out, root);
        EXPECT_TRUE(out.good());
        spool::Reg::FlushRegistered();
        buf.seek(0);
        return buf;
    }
    // The version must be the one the buffer was written with, because it is passed in and not
    // taken from the bytes. Damaged input is read with expectGood false.
    template <class T>
    std::unique_ptr<T> read(membuf& buf, std::int32_t version = defaultVersion(), bool expectGood = true) {
        reader in(buf, version);
        std::unique_ptr<T> obj(readObjectPointer<T>(in));
        EXPECT_EQ(in.good(), expectGood);
        spool::Reg::FlushRegistered();
        return obj;
    }
};

TEST_F(Ornil1SpoolTest, RegistryFindsClassesByTheirStoredNames) {
    EXPECT_EQ(spool::Reg::Find("class SpoolPart"), partClass.get());
    EXPECT_EQ(spool::Reg::Find("SpoolPart"), nullptr);
    spool::Reg::AddAlias("SpoolPart", "class SpoolPart");
    EXPECT_EQ(spool::Reg::Find("SpoolPart"), partClass.get());
    // Aliases sit in the shared registry, so this one is taken out before other tests run.
    spool::Reg::RemoveAlias("SpoolPart");
    EXPECT_EQ(spool::Reg::FindByType(typeid(SpoolAssembly)), assemblyClass.get());
    assemblyClass.reset();
    EXPECT_EQ(spool::Reg::Find("class SpoolAssembly"), nullptr) << "a record unregisters when it goes";
}

// next is written inside root and points back to it, so a reader meets the reference while root is
// still half read. This works only if an object gets its number before its fields are read.
TEST_F(Ornil1SpoolTest, SharedObjectsAndNullsKeepTheirShape) {
    auto root = std::make_unique<SpoolAssembly>();
    root->name = u"Сборка";
    root->mass = 2.5;
    root->next = new SpoolPart;
    root->next->name = u"Вал";
    root->next->shared = root.get();   // back to the root: a cycle
    root->shared = root->next;         // the same object a second time
    membuf buf = write(root.get());

    auto back = read<SpoolAssembly>(buf);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->name == string(u"Сборка"));
    EXPECT_EQ(back->mass, 2.5);
    ASSERT_NE(back->next, nullptr);
    EXPECT_TRUE(back->next->name == string(u"Вал"));
    EXPECT_EQ(back->shared, back->next) << "one object, not a copy";
    EXPECT_EQ(back->next->shared, back.get());
    EXPECT_EQ(back->next->next, nullptr);
}

TEST_F(Ornil1SpoolTest, OlderStreamsGiveDefaultsForNewerFields) {
    SpoolPart part;
    part.name = u"Болт";
    part.gauge = 12;
    membuf current = write(&part);
    membuf older = write(&part, kBeforeGauge);
    // The difference is the one int, gauge.
    EXPECT_EQ(current.size(), older.size() + 4);
    EXPECT_EQ(read<SpoolPart>(current)->gauge, 12);
    auto old = read<SpoolPart>(older, kBeforeGauge);
    EXPECT_TRUE(old->name == string(u"Болт"));
    EXPECT_EQ(old->gauge, -1);
}

TEST_F(Ornil1SpoolTest, UnknownClassesAndDanglingReferencesFailTheStream) {
    Unregistered stray;
    membuf buf;
    writer out(buf, defaultVersion());
    writeObjectPointer(out, &stray);
    EXPECT_FALSE(out.good());

    SpoolPart part;
    membuf stored = write(&part);
    // Without its record the class name stored in the buffer can no longer be matched to a type.
    partClass.reset();
    EXPECT_EQ(read<SpoolPart>(stored, defaultVersion(), false), nullptr);

    membuf dangling(std::vector<std::uint8_t>{1, 7, 0, 0, 0});  // reference to object 7 of none
    EXPECT_EQ(read<SpoolPart>(dangling, defaultVersion(), false), nullptr);
}

TEST_F(Ornil1SpoolTest, AnObjectReadIsOwnedOnce) {
    SpoolPart a, b;
    a.ownsNext = false;
    a.next = &b;
    a.shared = &b;
    membuf buf = write(&a);
    // Reads directly and not through the fixture's read(), whose flush would forget the claims
    // checked below.
    reader in(buf, defaultVersion());
    std::unique_ptr<SpoolPart> root(readOwnedPointer<SpoolPart>(in));
    ASSERT_TRUE(in.good());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->shared, root->next);
    // A damaged stream naming the object again where an owner reads it is refused.
    EXPECT_FALSE(spool::Reg::Claim(root->next));
    // The root was claimed too, by the readOwnedPointer call at the top.
    EXPECT_FALSE(spool::Reg::Claim(root.get()));
    spool::Reg::FlushRegistered();
    EXPECT_TRUE(spool::Reg::Claim(root.get())) << "a flush starts a new file";
    spool::Reg::FlushRegistered();
}

TEST_F(Ornil1SpoolTest, InPlaceObjectsAreRegisteredForLaterPointers) {
    SpoolPart holder, other;
    holder.name = u"на месте";
    other.shared = &holder;
    membuf buf;
    {
        writer out(buf, defaultVersion());
        // Writes the object itself and gives it a number, so the pointer in `other` becomes a
        // reference to it.
        EXPECT_TRUE(writeObject(out, holder));
        writeObjectPointer(out, &other);
    }
    spool::Reg::FlushRegistered();
    buf.seek(0);
    reader in(buf, defaultVersion());
    SpoolPart holderBack;
    EXPECT_TRUE(readObject(in, holderBack));
    std::unique_ptr<SpoolPart> otherBack(readObjectPointer<SpoolPart>(in));
    ASSERT_TRUE(in.good());
    EXPECT_TRUE(holderBack.name == string(u"на месте"));
    // The reference resolves to the caller's own object on the stack, not to a new one.
    EXPECT_EQ(otherBack->shared, &holderBack);
}

// A damaged stream leaves nothing behind: what a failed read made is freed, owned or not.
TEST_F(Ornil1SpoolTest, AFailedReadFreesEverythingItMade) {
    const int before = SpoolPart::live;
    SpoolPart root, owned, pointedAt;
    root.ownsNext = false;
    root.next = &owned;
    root.shared = &pointedAt;  // written whole here: no owner in the stream
    membuf whole = write(&root);
    // Tries each shorter length; the full length is left out because it would succeed. Late cuts
    // fall inside pointedAt, when `owned` is already complete and has to be freed as well.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        membuf buf(std::vector<std::uint8_t>(whole.bytes().begin(), whole.bytes().begin() + long(cut)));
        reader in(buf, defaultVersion());
        EXPECT_EQ(readOwnedPointer<SpoolPart>(in), nullptr) << "cut at " << cut;
        EXPECT_FALSE(in.good());
        // The three are root, owned and pointedAt above. Checked before the flush, so the failed
        // read itself must have done the freeing.
        EXPECT_EQ(SpoolPart::live, before + 3) << "cut at " << cut;
        spool::Reg::FlushRegistered();
    }
}

// Owners never form a cycle: a stream in which two objects own each other is refused, and neither is
// freed twice.
TEST_F(Ornil1SpoolTest, ObjectsOwningEachOtherAreRefused) {
    const int before = SpoolPart::live;
    SpoolPart a, b;
    // The stack objects must not delete each other, but parts read back own their next. Accepted,
    // the pair would delete each other in turn without end.
    a.ownsNext = b.ownsNext = false;
    a.next = &b;
    b.next = &a;
    membuf buf = write(&a);
    reader in(buf, defaultVersion());
    std::unique_ptr<SpoolPart> back(readOwnedPointer<SpoolPart>(in));
    EXPECT_EQ(back, nullptr);
    EXPECT_FALSE(in.good());
    EXPECT_EQ(SpoolPart::live, before + 2);
}

// Objects a stream only points at belong to nobody; a reader done with the file lets them go.
TEST_F(Ornil1SpoolTest, UnclaimedObjectsGoWhenTheReaderIsDone) {
    const int before = SpoolPart::live;
    SpoolPart root, pointedAt;
    root.shared = &pointedAt;
    membuf buf = write(&root);
    reader in(buf, defaultVersion());
    std::unique_ptr<SpoolPart> back(readObjectPointer<SpoolPart>(in));
    ASSERT_TRUE(in.good());
    ASSERT_NE(back->shared, nullptr);
    // Two parts on the stack and two read back.
    EXPECT_EQ(SpoolPart::live, before + 4);
    spool::Reg::DeleteUnclaimed();
    EXPECT_EQ(SpoolPart::live, before + 3) << "the object read at the top stays the caller's";
    // back->shared points at freed memory by now; the destructor follows just next, so it is not
    // touched.
    back.reset();
    EXPECT_EQ(SpoolPart::live, before + 2);
}

// A library opened while a document is read: its file numbers objects on its own, and the document's
// later references still find the document's objects.
TEST_F(Ornil1SpoolTest, AScopeReadsAnotherFileWithoutDisturbingTheOuterNumbering) {
    SpoolPart shared;
    shared.name = u"общий";
    SpoolPart first, second;
    first.shared = &shared;
    second.shared = &shared;
    membuf document;
    {
        writer out(document, defaultVersion());
        writeObjectPointer(out, &first);
        SpoolPart other;
        other.name = u"библиотека";
        membuf library;
        {
            // Gives the library its own numbering until the block ends; then the document's
            // numbers apply again.
            spool::Reg::Scope scope;
            writer lib(library, defaultVersion());
            writeObjectPointer(lib, &shared);  // the library writes it whole, not as a reference
            writeObjectPointer(lib, &other);
        }
        writeObjectPointer(out, &second);  // a reference to `shared`, numbered by the document
        ASSERT_TRUE(out.good());
        spool::Reg::FlushRegistered();

        library.seek(0);
        document.seek(0);
        reader in(document, defaultVersion());
        std::unique_ptr<SpoolPart> a(readObjectPointer<SpoolPart>(in));
        {
            // fromLibrary is declared after the scope and so is destroyed before the outer
            // numbering returns.
            spool::Reg::Scope scope;
            reader lib(library, defaultVersion());
            std::unique_ptr<SpoolPart> fromLibrary(readObjectPointer<SpoolPart>(lib));
            ASSERT_TRUE(lib.good());
            EXPECT_TRUE(fromLibrary->name == string(u"общий"));
        }
        std::unique_ptr<SpoolPart> b(readObjectPointer<SpoolPart>(in));
        ASSERT_TRUE(in.good());
        ASSERT_NE(a->shared, nullptr);
        EXPECT_EQ(a->shared, b->shared) << "the second reference names the document's object";
        // Both parts point at this object and neither owns it, so it is deleted here, once.
        delete a->shared;
    }
    spool::Reg::FlushRegistered();
}
