// Style identifiers, the style base, definitions and definition containers.
#include <gtest/gtest.h>

#include <memory>

#include "ornil2/base/ArrayStream.h"
#include "ornil2/drawing/styles/StyleContainer.h"
#include "ornil2/drawing/styles/tests/StylesFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;

// Exercises styles from the bare identifier up to definitions shared among users. Identifiers and
// style equality are tested on plain values; definitions add a style body, a substitution flag
// and, for library ones, a path from which the body is loaded on demand. Containers take
// definitions, give out identifiers and pass through streams of the current and older versions.
// The last group works on a real library file that SetUp writes and the tests then change or
// remove.
TEST(WsStyleIdTest, FieldsAreCutToTheirBitsAndTheReservedValuesSortLast) {
    WsStyleId id(0x5001, WsStyleId::HiddenStyle);
    // The number keeps 14 bits: 0x5001 & 0x3FFF is 0x1001, and 0xFFFF below becomes 0x3FFF.
    EXPECT_EQ(id.GetId(), 0x1001);
    EXPECT_EQ(id.GetType(), WsStyleId::HiddenStyle);
    id.SetId(0xFFFF);
    EXPECT_EQ(id.GetId(), 0x3FFF);
    // Setting an oversized number leaves the type alone: the cut bits do not spill into it.
    EXPECT_TRUE(id.IsHiddenStyle());

    const WsStyleId undefined, empty = GetEmptyId();
    for (const WsStyleId& reserved : {undefined, empty}) {
        EXPECT_TRUE(reserved.IsUserHiddenStyle());
        EXPECT_FALSE(reserved.IsSystemStyle());
    }
    EXPECT_TRUE(undefined.IsUndef());
    EXPECT_TRUE(empty.IsEmpty());
    // The type decides before the number: the largest system number still sorts below hidden
    // number 0.
    EXPECT_LT(WsStyleId(0x3FFF, WsStyleId::SystemStyle), WsStyleId(0, WsStyleId::HiddenStyle));
    // Within the user hidden type the order is 0x3FFD, then the empty identifier, then the
    // undefined one.
    EXPECT_LT(WsStyleId(0x3FFD, WsStyleId::UserHiddenStyle), empty);
    EXPECT_LT(empty, undefined);
}

TEST(WsStyleTest, NumbersWithinTwoToTheMinus23AreEqualAndNamesKeepTheirCase) {
    WsStyle a(u"Линия"), b(u"Линия");
    a.SetNumber(5.0);
    // Two to the minus 23 is about 1.2e-7, so a difference of 1e-8 counts as equal and the 1e-6
    // below does not.
    b.SetNumber(5.0 + 1e-8);
    EXPECT_TRUE(a == b);
    b.SetNumber(5.0 + 1e-6);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a.IsEquivalentData(b)) << "equivalence ignores the number";
    WsStyle upper(u"ЛИНИЯ");
    // The number is made equal to that of a, so only the case of the name can make the two differ.
    upper.SetNumber(5.0);
    EXPECT_TRUE(a != upper);
}

class StyleDefinitionTest : public StylesTest {};

TEST_F(StyleDefinitionTest, NewDefinitionsAreUndefinedAndSubstitutesSetTheirFlag) {
    WsStyleDefinition def(new WsStyle(u"a"), WsStyleId::LocalStyle);
    EXPECT_TRUE(def.GetStyleId().IsUndef());
    // Giving a substitute identifier is enough to turn the substitution flag on; there is no
    // separate call for it here.
    def.SetIdSubst(WsStyleId(3, WsStyleId::SystemStyle));
    EXPECT_TRUE(def.IsSubstitutionStyle());
    EXPECT_EQ(def.GetIdSubst(), WsStyleId(3, WsStyleId::SystemStyle));

    WsStyleDefinition target;
    // Assign carries over the substitution state but creates no body in a target that has none.
    target.Assign(def);
    EXPECT_FALSE(target.IsStyle()) << "a definition without a style does not get one";
    EXPECT_TRUE(target.IsSubstitutionStyle());
}

TEST_F(StyleDefinitionTest, AnUnloadableLibraryDefinitionIsSubstitutedUntilItsLibraryAppears) {
    // No file exists at this path yet, and the definition starts without a body, so the first
    // requests have nothing to load.
    const o1::string lib = libraryPath("later.lib");
    WsStyleLibDefinition def(nullptr, lib.c_str(), 0);
    def.SetStyleNumber(4);
    EXPECT_FALSE(def.Accordance(kCurveLibraryType)) << "no body loaded";
    EXPECT_EQ(def.GetStyle(kCurveLibraryType), nullptr);
    EXPECT_TRUE(def.IsSubstitutionStyle());
    // The definition counts as substituted although no substitute was named, so code that finds
    // the flag set must still be ready for an undefined identifier.
    EXPECT_TRUE(def.GetIdSubst().IsUndef());

    {
        // Opening for writing creates the file. The inner scope destroys the library object before
        // the definition looks at the file.
        std::unique_ptr<WsLibStyle> library(OpenStyleLibrary(lib, kCurveLibraryType, nullptr, 0, true, false, nullptr));
        ASSERT_NE(library, nullptr);
        std::unique_ptr<GrUserCurveStyle> style(newCurveStyle(u"Пунктир", 4));
        // Add takes a plain pointer while the unique_ptr keeps the style, so the caller still owns
        // it afterwards.
        EXPECT_EQ(library->Add(style.get(), 0), resAdded);
    }
    // The earlier failure is not final: asking again loads the body, clears the substitution flag,
    // sets the refresh flag and fills in the date.
    WsStyle* body = def.GetStyle(kCurveLibraryType);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(str(body->GetName()), u"Пунктир");
    EXPECT_FALSE(def.IsSubstitutionStyle());
    EXPECT_TRUE(def.IsRefresh());
    EXPECT_NE(def.GetDate(), 0u);
    EXPECT_TRUE(def.Accordance(kCurveLibraryType));
}

TEST_F(StyleDefinitionTest, ABodyIsStoredFromVersion0C00000EAndTheUseCountIsNever) {
    // The path leads nowhere, so a body found after reading can only have come from the stream.
    WsStyleLibDefinition def(new WsStyle(u"тело"), u"/нет/такой.lib", 0);
    def.SetStyleNumber(2);
    def.SetUseCount(5);
    // The two versions lie on either side of the change: 0x0C00000D writes no body, 0x0C00000E
    // does. Writer and reader are given the same version.
    for (const std::int32_t version : {0x0C00000D, 0x0C00000E}) {
        bool good = false;
        auto back = readBack<WsStyleLibDefinition>(written(&def, version), version, &good);
        ASSERT_TRUE(good);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->IsStyle(), version == 0x0C00000E);
        // The count of 5 set above is lost in both versions; a definition fresh from a stream
        // reports -1.
        EXPECT_EQ(back->GetUseCount(), -1);
        EXPECT_TRUE(back->IsLibrary());
        EXPECT_EQ(back->GetStyleNumber(), 2);
        EXPECT_EQ(str(back->GetPath()), u"/нет/такой.lib");
    }
}

TEST_F(StyleDefinitionTest, AssignFromAnOlderLoadOfTheSameEntryKeepsTheNewer) {
    WsStyleLibDefinition newer(new WsStyle(u"новый"), u"/x/a.lib", 10, 200, 0);
    // Path and third argument agree with the newer definition, and only the fourth is smaller, 100
    // against 200, so Assign leaves the newer body in place.
    WsStyleLibDefinition older(new WsStyle(u"старый"), u"/x/a.lib", 10, 100, 0);
    newer.Assign(older);
    EXPECT_EQ(str(newer.GetStyle(nullptr)->GetName()), u"новый");
    // This one also carries 100, but its path differs. The stamps are then not weighed against
    // each other, and both path and body are replaced.
    WsStyleLibDefinition other(new WsStyle(u"другой"), u"/x/b.lib", 10, 100, 0);
    newer.Assign(other);
    EXPECT_EQ(str(newer.GetPath()), u"/x/b.lib");
    EXPECT_EQ(str(newer.GetStyle(nullptr)->GetName()), u"другой");
}

class ContainerTest : public StylesTest {};

// Makes a definition around a new style. Two calls with the same name and number give equal
// styles, which the container tests rely on; the result is a raw pointer that the tests hand to a
// container and do not delete.
WsStyleDefinition* definitionOf(const char16_t* name, double number = 1) {
    auto* style = new WsStyle(name);
    style->SetNumber(number);
    return new WsStyleDefinition(style, WsStyleId::LocalStyle);
}

TEST_F(ContainerTest, AnEqualStyleGetsTheHeldIdentifierAndIsKeptAsAnAbsorbedDuplicate) {
    WsStyleDefinitionContainer c(u"", u"doc", 1);
    WsStyleDefinition* first = definitionOf(u"a");
    const WsStyleId id = c.Add(*first, false, WsStyleId::LocalStyle);
    // Numbering starts at 0 in an empty container.
    EXPECT_EQ(id, WsStyleId(0, WsStyleId::LocalStyle));
    // Same name and same default number 1 as the first, but a different object.
    WsStyleDefinition* twin = definitionOf(u"a");
    EXPECT_EQ(c.Add(*twin, false, WsStyleId::LocalStyle), id);
    EXPECT_EQ(c.Count(), 1u);
    ASSERT_EQ(c.AbsorbedDuplicates().Count(), 1u);
    // The container keeps the caller's own object instead of a copy, so twin can still be asked
    // for its identifier below.
    EXPECT_EQ(c.AbsorbedDuplicates()[0], twin);
    EXPECT_EQ(twin->GetStyleId(), id);
    EXPECT_EQ(c.Add(*twin, false, WsStyleId::LocalStyle), id) << "held already";
    // This empties the list of absorbed duplicates; twin is not used after it.
    c.RemoveTmpStyles();
    EXPECT_EQ(c.AbsorbedDuplicates().Count(), 0u);
}

TEST_F(ContainerTest, NumbersAreSharedAmongTypesAndTheSmallestFreeOneIsGiven) {
    WsStyleDefinitionContainer c(u"", u"doc", 1);
    c.Add(*definitionOf(u"a"), false, WsStyleId::LocalStyle);
    c.Add(*definitionOf(u"b"), false, WsStyleId::LocalStyle);
    const WsStyleId third = c.Add(*definitionOf(u"c"), false, WsStyleId::UserHiddenStyle);
    // Numbers 0 and 1 belong to local styles, yet the user hidden one gets 2: types do not have
    // number ranges of their own.
    EXPECT_EQ(third, WsStyleId(2, WsStyleId::UserHiddenStyle));
    c.RemoveInd(0);
    // Removing index 0 freed number 0, which is given out again ahead of 3. The second argument
    // marks the definition as temporary.
    EXPECT_EQ(c.Add(*definitionOf(u"d"), true, WsStyleId::LocalStyle), WsStyleId(0, WsStyleId::LocalStyle));
    // The new definition stands last although its number is the smallest, so position and
    // identifier number need not agree.
    EXPECT_TRUE(c[c.Count() - 1]->IsTemporary());
    // Turns temporary definitions into lasting ones and tells whether there were any, hence the
    // false on the second call.
    EXPECT_TRUE(c.StoreTmpStyles());
    EXPECT_FALSE(c[c.Count() - 1]->IsTemporary());
    EXPECT_FALSE(c.StoreTmpStyles()) << "no temporary definition left";
}

TEST_F(ContainerTest, TheFirstFreeNumberStartsAt100AndFractionsDoNotBlock) {
    WsStyleDefinitionContainer c(u"", u"doc", 1);
    EXPECT_EQ(c.GetFreeFirstNumberInContainer(), 100);
    c.Add(*definitionOf(u"a", 100), false, WsStyleId::LocalStyle);
    EXPECT_EQ(c.GetFreeFirstNumberInContainer(), 101);
    WsStyleDefinitionContainer fractional(u"", u"doc", 1);
    // A style numbered 100.5 does not occupy 100, so the whole number is still reported as free.
    fractional.Add(*definitionOf(u"b", 100.5), false, WsStyleId::LocalStyle);
    EXPECT_EQ(fractional.GetFreeFirstNumberInContainer(), 100);
}

TEST_F(ContainerTest, WritingTheCurrentVersionDropsDeletedDefinitionsFromTheContainer) {
    WsStyleDefinitionContainer c(u"", u"doc", 1);
    c.Add(*definitionOf(u"a"), false, WsStyleId::LocalStyle);
    c.Add(*definitionOf(u"b"), false, WsStyleId::LocalStyle);
    // Marking alone removes nothing; the definition leaves when the container is written.
    c[0]->SetDelete(1);
    // Writing changes the container itself: two definitions before, one after. Indexes and
    // pointers taken earlier should not be relied on past this call.
    const auto bytes = written(&c);
    EXPECT_EQ(c.Count(), 1u);
    auto back = readBack<WsStyleDefinitionContainer>(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), 1u);
    EXPECT_EQ(str(back->GetName()), u"doc");
    EXPECT_EQ(str((*back)[0]->GetStyle(nullptr)->GetName()), u"b");
    EXPECT_TRUE(back->GetCurrentId().IsUndef());
}

// A stream whose definitions have an empty place (a damaged document) reads as the definitions it holds: the
// container's users, and writing it again, take every place for a definition.
TEST_F(ContainerTest, AnEmptyPlaceAmongTheDefinitionsOfAStreamIsDropped) {
    PArray<WsStyleDefinition> definitions(0, 1, true);
    definitions.Add(definitionOf(u"a"));
    // The null sits between two definitions, so dropping it must close the gap: b has to come back
    // at index 1, not 2.
    definitions.Add(nullptr);
    definitions.Add(definitionOf(u"b"));
    o1::membuf buf;
    {
        // Writing has its own registry scope, which ends before the one for reading begins.
        o1::spool::Reg::Scope scope;
        o1::writer out(buf, o1::defaultVersion());
        // The stream is put together by hand in the order the container reads it: the definitions
        // first, then the name.
        out << definitions << o1::string(u"doc");
        ASSERT_TRUE(out.good());
    }
    o1::membuf back(buf.bytes());
    o1::spool::Reg::Scope scope;
    o1::reader in(back, o1::defaultVersion());
    WsStyleDefinitionContainer c(u"", u"", 1);
    // Read fills an existing container, so the empty name given above is replaced by the one in
    // the stream.
    WsStyleDefinitionContainer::Read(in, &c);
    ASSERT_TRUE(in.good());
    ASSERT_EQ(c.Count(), 2u);
    EXPECT_EQ(str(c[0]->GetStyle(nullptr)->GetName()), u"a");
    EXPECT_EQ(str(c[1]->GetStyle(nullptr)->GetName()), u"b");
    EXPECT_EQ(str(c.GetName()), u"doc");
    auto again = readBack<WsStyleDefinitionContainer>(written(&c));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Count(), 2u);
}

TEST_F(ContainerTest, OlderVersionsGetTheDefinitionsInReverseWithoutSubstitutedOnes) {
    WsStyleDefinitionContainer c(u"", u"doc", 1);
    for (const char16_t* name : {u"a", u"b", u"c"}) c.Add(*definitionOf(name), false, WsStyleId::LocalStyle);
    // Only the middle one is marked, so reversal and omission both show in the result: a, b, c is
    // read back as c, a.
    c[1]->SetSubstitutionStyle(1);
    const std::int32_t older = 0x0C000010;
    auto back = readBack<WsStyleDefinitionContainer>(written(&c, older), older);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), 2u);
    EXPECT_EQ(str((*back)[0]->GetStyle(nullptr)->GetName()), u"c");
    EXPECT_EQ(str((*back)[1]->GetStyle(nullptr)->GetName()), u"a");
    EXPECT_EQ(c.Count(), 3u) << "an older stream leaves the container as it is";
}

TEST_F(ContainerTest, AnAddedContainerLendsItsDefinitionsAsTemporaryOnes) {
    WsStyleDefinitionContainer fragment(u"", u"fragment", 1);
    fragment.Add(*definitionOf(u"held"), false, WsStyleId::LocalStyle);
    fragment.Add(*definitionOf(u"new"), false, WsStyleId::LocalStyle);
    // AddContainer takes a reader, so the fragment has to go through bytes first. In it "held" has
    // number 0 and "new" has number 1.
    const auto bytes = written(&fragment);

    WsStyleDefinitionContainer doc(u"", u"doc", 1);
    doc.Add(*definitionOf(u"other"), false, WsStyleId::LocalStyle);
    // The document has "held" under number 1, not 0, so the fragment's numbers cannot be used in
    // it unchanged.
    doc.Add(*definitionOf(u"held"), false, WsStyleId::LocalStyle);
    o1::membuf buf(bytes);
    o1::reader in(buf, o1::defaultVersion());
    doc.AddContainer(in);
    ASSERT_TRUE(in.good());
    // The fragment's 0 maps to the document's own "held", number 1. Its 1 has no equal there and
    // was added under the smallest free number, 2.
    EXPECT_EQ(doc.GetTrueIdAddedContainer(WsStyleId(0, WsStyleId::LocalStyle)), WsStyleId(1, WsStyleId::LocalStyle));
    EXPECT_EQ(doc.GetTrueIdAddedContainer(WsStyleId(1, WsStyleId::LocalStyle)), WsStyleId(2, WsStyleId::LocalStyle));
    // While a container is added, an identifier it does not hold maps to the undefined one.
    EXPECT_TRUE(doc.GetTrueIdAddedContainer(WsStyleId(7, WsStyleId::LocalStyle)).IsUndef());
    EXPECT_EQ(doc.Count(), 3u);
    doc.DeleteAddedContainer();
    EXPECT_EQ(doc.Count(), 2u) << "the temporary definition goes with the added container";
    // With no added container the mapping is the identity, so 7 comes back as 7.
    EXPECT_EQ(doc.GetTrueIdAddedContainer(WsStyleId(7, WsStyleId::LocalStyle)), WsStyleId(7, WsStyleId::LocalStyle));
}

// A library of one style and a shared container of its users.
class SharedDefinitionTest : public StylesTest {
protected:
    o1::string lib;
    void SetUp() override {
        // The base fixture is set up first, before a library path is asked from it.
        StylesTest::SetUp();
        lib = libraryPath("shared.lib");
        store(u"Первый");
    }
    // Puts a style under number 3, the number the tests ask for. The first call creates the
    // library, a later one replaces the entry; the file is closed on return.
    void store(const char16_t* name) {
        std::unique_ptr<WsLibStyle> library(OpenStyleLibrary(lib, kCurveLibraryType, nullptr, 0, true, false, nullptr));
        ASSERT_NE(library, nullptr);
        std::unique_ptr<GrUserCurveStyle> style(newCurveStyle(name, 3));
        library->RewriteLibStyle(style.get(), 3, 0);
    }
};

TEST_F(SharedDefinitionTest, EachUserLearnsOnceThatTheFileChanged) {
    WsMultiDefContainer users(kCurveLibraryType, u"");
    WsError error = wsNoError;
    WsStyleLibDefinition* def = nullptr;
    for (int user = 0; user < 3; ++user) def = users.GetDefinition(3, lib, kCurveLibraryType, error, 0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(error, wsNoError);
    EXPECT_EQ(users.Count(), 1u);
    // The count leaves out the first user: three requests give 2, and one request gives 0.
    EXPECT_EQ(def->GetUseCount(), 2);
    EXPECT_EQ(users.Shake(def), 0) << "nothing changed yet";

    store(u"Второй");
    // The entry's stamp counts two-second steps, so the new one may equal the old or any later one:
    // the definition is given one that differs from what the file now holds.
    {
        std::unique_ptr<WsLibStyle> library(OpenStyleLibrary(lib, kCurveLibraryType, nullptr, 0, false, false, nullptr));
        ASSERT_NE(library, nullptr);
        const StyleFileEntry* record = StyleRecordOf(library->FindEntry(3.0, 0));
        ASSERT_NE(record, nullptr);
        // The sum is an int, so it is cut back to 16 bits. Even 0xFFFF, which wraps to 0, differs
        // from the stored time.
        def->SetTime(std::uint16_t(record->GetTime() + 1));
    }
    // The three calls stand for the three users, each told once; a fourth call finds nobody left
    // to tell.
    for (int user = 0; user < 3; ++user) EXPECT_EQ(users.Shake(def), 1) << "user " << user;
    EXPECT_EQ(users.Shake(def), 0);
    EXPECT_EQ(str(def->GetStyle(kCurveLibraryType)->GetName()), u"Второй");

    // A user can be released by pointer or, as below, by number, path and directory. The
    // definition leaves the container with its last user.
    EXPECT_TRUE(users.FreeDefinition(def));
    EXPECT_EQ(users.Count(), 1u) << "two users left";
    EXPECT_TRUE(users.FreeDefinition(3, lib, 0));
    EXPECT_TRUE(users.FreeDefinition(3, lib, 0));
    EXPECT_EQ(users.Count(), 0u);
}

TEST_F(SharedDefinitionTest, TheCacheHandsOutCopiesThatStartWithOneUser) {
    // The switch is static and applies to containers created later too, so the test turns it off
    // again.
    WsMultiDefContainer::SetCache(true);
    WsError error = wsNoError;
    {
        // The first container is gone at the end of this scope; what it loaded outlives it only
        // through the cache.
        WsMultiDefContainer first(kCurveLibraryType, u"");
        ASSERT_NE(first.GetDefinition(3, lib, kCurveLibraryType, error, 0), nullptr);
    }
    // Without the file, the second container cannot load the style itself.
    ASSERT_TRUE(QFile::remove(qs(lib.c_str())));
    WsMultiDefContainer second(kCurveLibraryType, u"");
    WsStyleLibDefinition* copy = second.GetDefinition(3, lib, kCurveLibraryType, error, 0);
    ASSERT_NE(copy, nullptr) << "from the cache, the library gone";
    EXPECT_EQ(copy->GetUseCount(), 0);
    EXPECT_TRUE(second.FreeDefinition(copy));
    EXPECT_EQ(second.Count(), 0u);
    WsMultiDefContainer::SetCache(false);
    WsMultiDefContainer third(kCurveLibraryType, u"");
    // With the cache off the library has to be opened, and it no longer exists: the result is null
    // and the reason is in the error.
    EXPECT_EQ(third.GetDefinition(3, lib, kCurveLibraryType, error, 0), nullptr);
    EXPECT_EQ(error, wsLibraryNotOpened);
}

} // namespace
} // namespace ornil2
