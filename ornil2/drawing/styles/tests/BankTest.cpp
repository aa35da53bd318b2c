// Curve style banks, local curve style containers and the style collections.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "ornil2/base/HostApplication.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/drawing/styles/tests/StylesFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;

// Tests how curve style identifiers are resolved and stored. A bank belongs to a main window and
// looks identifiers up among the system styles, the hidden ones, the attached document's local
// styles and the user's hidden ones, falling back to a first style when nothing fits. Local
// containers are attached to the bank and detached again by the tests, since the bank refers to
// them while they are attached. The collections are checked for their indices, for their link to
// the current style and for being kept in the configuration.
class BankTest : public StylesTest {
protected:
    void TearDown() override {
        // The tests' widgets are locals and already destroyed here, so the main window is cleared
        // before the base class tears down the rest.
        SetMainWindow(nullptr);
        StylesTest::TearDown();
    }
    static WsStyleId sys(unsigned short n) { return WsStyleId(n, WsStyleId::SystemStyle); }
};

TEST_F(BankTest, EachMainWindowHasABankOfItsOwn) {
    QWidget first, second;
    SetMainWindow(&first);
    GrCurveStylesBank& a = GetGrCurveStylesBank();
    EXPECT_EQ(&GetGrCurveStylesBank(), &a);
    SetMainWindow(&second);
    GrCurveStylesBank& b = GetGrCurveStylesBank();
    EXPECT_NE(&a, &b);
    // The argument names the window that gives its bank away; the receiver is the current main
    // window. The second window now has two banks, its own being found first.
    ReAttachGrCurveStylesBank(&first);  // the first window's bank passes to the second
    EXPECT_EQ(&GetGrCurveStylesBank(), &b) << "the last one made for the window is found first";
    // Removes the bank found first, the second window's own, which uncovers the one passed over
    // from the first window.
    RemoveGrCurveStylesBank();
    EXPECT_EQ(&GetGrCurveStylesBank(), &a);
    SetMainWindow(&first);
    // The old bank is still alive with the second window, so a new bank cannot happen to have the
    // same address.
    EXPECT_NE(&GetGrCurveStylesBank(), &a) << "the first window has no bank left: a new one";
}

TEST_F(BankTest, TheSystemStylesAreTheLibrarysTwentyFourInOrder) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    // Identifiers 0 to 23 are valid system styles; the checks below touch both ends of that range.
    ASSERT_EQ(bank.GetOptionsStyles()->Count(), 24u);
    EXPECT_EQ(str(bank.GetCurveStyle(sys(0)).GetName()), u"Основная");
    const WsStyle& iso02 = bank.GetCurveStyle(sys(10));
    EXPECT_EQ(str(iso02.GetName()), u"ISO 02 штриховая линия");
    EXPECT_EQ(iso02.GetNumber(), 10);
    ASSERT_NE(bank.GetDash(sys(10)), nullptr);
    EXPECT_TRUE(bank.GetDash(sys(10))->IsSmart());
    EXPECT_EQ(bank.GetDash(sys(10))->GetPatternLength(0, true), 12);
    EXPECT_EQ(bank.GetDash(sys(23))->GetPatternsCount(), 5u);
    EXPECT_FALSE(bank.ExistDash(sys(0)));
    EXPECT_TRUE(bank.IsPossibleForHatchBoundary(sys(0)));
    EXPECT_FALSE(bank.IsPossibleForHatchBoundary(sys(1)));
    EXPECT_EQ(&bank.GetPen(sys(1)), &GetOptSystemPen(1)) << "system styles draw with the options' pens";
    EXPECT_EQ(bank.GetCurrentId(), sys(0));
    EXPECT_EQ(bank.GetOptionsChange(true), 13);
    EXPECT_EQ(bank.GetOptionsChange(false), 12);
    EXPECT_NE(GetCurveStylesIniStyle(), nullptr);
}

TEST_F(BankTest, ThinBanksDrawHeavyStylesWithTheirThinCounterparts) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    // The setter returns the previous setting: false here, and true when it is switched back
    // below.
    EXPECT_FALSE(bank.SetThinGrCurveStyles(true));
    // Pairs of the identifier asked for and the index expected. Style 5 has no counterpart and
    // stands for itself. Addresses are compared, so it must be the very object from the options,
    // not an equal one.
    for (auto [from, to] : {std::pair{0, 1}, {4, 1}, {6, 2}, {7, 3}, {5, 5}})
        EXPECT_EQ(&bank.GetCurveStyle(sys(from)), (*bank.GetOptionsStyles())[to]) << from;
    EXPECT_TRUE(bank.SetThinGrCurveStyles(false));
    EXPECT_EQ(&bank.GetCurveStyle(sys(4)), (*bank.GetOptionsStyles())[4]);
}

TEST_F(BankTest, ReservedAndOutOfRangeIdentifiersFallBack) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    WsStyle* system0 = &bank.GetCurveStyle(sys(0));
    // A hidden identifier out of range falls back to the first hidden style, while the other bad
    // identifiers below fall back to the first system style.
    EXPECT_EQ(&bank.GetCurveStyle(WsStyleId(9, WsStyleId::HiddenStyle)), bank.GetHiddenStyles()[0]);
    EXPECT_EQ(&bank.GetCurveStyle(WsStyleId(3, WsStyleId::HiddenStyle)), bank.GetHiddenStyles()[3]);
    EXPECT_EQ(&bank.GetCurveStyle(GetEmptyId()), system0);
    EXPECT_EQ(&bank.GetCurveStyle(GetNullId()), system0);
    // Past the last system identifier, 23.
    EXPECT_EQ(&bank.GetCurveStyle(sys(30)), system0);
    EXPECT_EQ(&bank.GetCurveStyle(WsStyleId(4, WsStyleId::LocalStyle)), system0) << "no local container";
    EXPECT_EQ(str(bank.GetHiddenStyles()[4]->GetName()), u"Для ограничений");
}

TEST_F(BankTest, ALocalStyleComesFromTheDocumentAndGetsOneFilterEntry) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    GrLocalCurveStylesContainer doc;
    EXPECT_EQ(doc.GetFilter().Count(), 24u);
    // A new container's filter already has an entry for each system style. Of the two checked at
    // the boundary, 9 is shown and 10 is not.
    EXPECT_TRUE(doc.GetFilter()[9].IsShow());
    EXPECT_FALSE(doc.GetFilter()[10].IsShow());
    const WsStyleId id = doc.Add(*new GrUserCurveStyleDefinition(newCurveStyle(u"моя", 100)), false, WsStyleId::LocalStyle);
    EXPECT_EQ(doc.GetFilter().Count(), 25u);
    // The system entries take places 0 to 23, so the first local style's entry is at 24.
    EXPECT_EQ(doc.GetFilter()[24], StylesFilter(id, true));
    // Adding an equal style gives back the identifier of the one already there, so the container
    // does not grow.
    EXPECT_EQ(doc.Add(*new GrUserCurveStyleDefinition(newCurveStyle(u"моя", 100)), false, WsStyleId::LocalStyle), id);
    EXPECT_EQ(doc.GetFilter().Count(), 25u) << "an equal style adds no entry";

    // Returns the container attached before: none here, and the document when it is detached at
    // the end. The document is a local, so it has to be detached before it goes out of scope.
    EXPECT_EQ(bank.SetLocalStyles(&doc), nullptr);
    EXPECT_EQ(str(bank.GetCurveStyle(id).GetName()), u"моя");
    // With a document attached, the current identifier is kept in the document, and the bank reads
    // it from there.
    bank.SetCurrentId(id);
    EXPECT_EQ(doc.GetCurrentId(), id);
    EXPECT_EQ(bank.GetCurrentId(), id);

    // Marking as deleted leaves the definition in the container. Its identifier still resolves,
    // first to system style 0 and then to whatever substitute is set.
    doc[0]->SetDelete(1);
    EXPECT_EQ(bank.GetTrueId(id), sys(0)) << "a deleted style without a substitute: the first system style";
    EXPECT_TRUE(doc[0]->IsSubstitutionStyle());
    doc[0]->SetIdSubst(sys(3));
    EXPECT_EQ(bank.GetTrueId(id), sys(3));
    // This is the step that takes the marked definition out, and its filter entry goes with it: 25
    // entries become 24.
    doc.ClearBadDefinition();
    EXPECT_EQ(doc.Count(), 0u);
    EXPECT_EQ(doc.GetFilter().Count(), 24u) << "the system entries stay";
    EXPECT_EQ(bank.SetLocalStyles(nullptr), &doc);
}

TEST_F(BankTest, HiddenUserStylesAreNumberedInTheOrderTheyCome) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    auto* hidden = new GrLocalHiddenStylesContainer;
    std::vector<std::unique_ptr<GrUserCurveStyleDefinition>> defs;
    for (int i = 0; i < 3; ++i) {
        // The three styles are equal on purpose. A container of local styles would return the
        // first identifier again, but user hidden styles get 0, 1 and 2.
        defs.push_back(std::make_unique<GrUserCurveStyleDefinition>(newCurveStyle(u"скрытый", 1)));
        EXPECT_EQ(hidden->Add(*defs.back(), false, WsStyleId::UserHiddenStyle),
                  WsStyleId(static_cast<unsigned short>(i), WsStyleId::UserHiddenStyle));
    }
    // Hidden styles add no filter entries, so just the system ones are there.
    EXPECT_EQ(hidden->GetFilter().Count(), 24u);
    bank.SetHiddenUserStyles(hidden);
    EXPECT_EQ(&bank.GetCurveStyle(WsStyleId(1, WsStyleId::UserHiddenStyle)), defs[1]->GetStyle(nullptr));
    // The definitions in defs must still exist at this point; they are destroyed after it, when
    // the test ends.
    bank.SetHiddenUserStyles(nullptr);  // the container goes; the definitions are not its own
}

TEST_F(BankTest, TheFilterIsStoredFromVersion0C000011AndOtherwiseRebuiltAfterReading) {
    GrLocalCurveStylesContainer doc(u"чертёж", 1);
    doc.Add(*new GrUserCurveStyleDefinition(newCurveStyle(u"a", 100)), false, WsStyleId::LocalStyle);
    auto filter = doc.GetFilter();
    // This works on a copy, which is why SetFilter follows. Hiding entry 3 makes the filter differ
    // from a freshly built one, so a filter that was not stored would be noticed.
    filter[3].Show(false);
    doc.SetFilter(filter);
    const auto bytes = written(&doc);
    auto back = readBack<GrLocalCurveStylesContainer>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->GetFilter() == doc.GetFilter());
    EXPECT_EQ(written(back.get()), bytes);
    EXPECT_EQ(std::u16string(back->GetLibType()), kCurveLibraryType);

    // The last version without a stored filter, one below 0x0C000011.
    const std::int32_t old = 0x0C000010;
    auto older = readBack<GrLocalCurveStylesContainer>(written(&doc, old), old);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->GetFilter().Count(), 0u);
    // Until this call the filter is empty. The rebuilding makes entries for the container's own
    // styles and not for the system ones, hence 1 and not 25.
    older->ReadingEnd();
    ASSERT_EQ(older->GetFilter().Count(), 1u);
    EXPECT_EQ(older->GetFilter()[0], StylesFilter(WsStyleId(0, WsStyleId::LocalStyle), true));
}

TEST_F(BankTest, CollectionIndicesStayInsideTheCollections) {
    WsStyleCollections c(u"c", 30000, 30001, 0, false, LibraryModule(), 0);
    for (int i = 0; i < 3; ++i) c.AddCollection(new GrLocalCurveStylesContainer);
    c.SetRight(2);
    // Right already holds collection 2, and left may not hold the same one, so left stays at none,
    // -1.
    c.SetLeft(2);
    EXPECT_EQ(c.GetLeft(), -1);
    // With three collections the valid indices are 0 to 2; 5 gives none.
    c.SetCurrent(5);
    EXPECT_EQ(c.GetCurrent(), -1);
    c.SetLeft(0);
    c.SetCurrent(1);
    // Indices follow the removal: left 0 lies before the gap and stays, right moves from 2 to 1,
    // and the current one, being the collection removed, becomes none.
    c.Remove(1);
    EXPECT_EQ(c.GetLeft(), 0);
    EXPECT_EQ(c.GetRight(), 1);
    EXPECT_EQ(c.GetCurrent(), -1);
    EXPECT_EQ(c.Count(), 2);

    WsStyleCollections copy(c);
    EXPECT_FALSE(copy != c);
    // The flag takes part in the comparison, so changing it alone makes the copy different.
    copy.SetFlag(true);
    EXPECT_TRUE(copy != c);
}

TEST_F(BankTest, CollectionIndicesReadFromAFileOutsideTheCollectionsAreNone) {
    o1::membuf buf;
    {
        o1::writer out(buf, o1::defaultVersion());
        // The stream is put together by hand because the setters would turn such indices into none
        // before they could be written.
        out << static_cast<unsigned char>(1);
        o1::WriteCOUNT(out, 1);
        GrLocalCurveStylesContainer one;
        o1::writeObjectPointer(out, &one);
        // One collection makes 0 the sole valid index. The 7 and the -3 are read as none, and the
        // stream stays good, so the fields after them are still read.
        out << short(0) << short(7) << short(-3) << true;
        WriteSmartFileName(out, u"");
        WriteSmartFileName(out, u"");
    }
    buf.seek(0);
    o1::reader in(buf, o1::defaultVersion());
    WsStyleCollections c(u"c", 30000, 30001, 0, false, LibraryModule(), 0);
    c.Read(in);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.GetLeft(), 0);
    EXPECT_EQ(c.GetRight(), -1);
    EXPECT_EQ(c.GetCurrent(), -1);
    EXPECT_TRUE(c.GetFlag());
}

TEST_F(BankTest, TheCurrentCollectionFollowsTheCurrentStyleOnlyWhileItHoldsIt) {
    GrCurveStylesBank& bank = GetGrCurveStylesBank();
    WsStyleCollections& collections = *bank.GetCollections();
    auto* favourite = new GrLocalCurveStylesContainer(u"избранное", 1);
    favourite->Add(*new GrUserCurveStyleDefinition(newCurveStyle(u"избранный", 100)), false, WsStyleId::LocalStyle);
    collections.AddCollection(favourite);
    collections.SetCurrent(0);
    // Set before the document is attached, because attaching is what brings the collection's
    // current style into the document.
    favourite->SetCurrentId(WsStyleId(0, WsStyleId::LocalStyle));

    GrLocalCurveStylesContainer doc;
    bank.SetLocalStyles(&doc);
    ASSERT_EQ(doc.Count(), 1u) << "the collection's current style came in as a temporary one";
    EXPECT_TRUE(doc[0]->IsTemporary());
    EXPECT_EQ(bank.GetCurrentId(), doc[0]->GetStyleId());

    bank.SetCurrentId(doc[0]->GetStyleId());
    // The document's temporary style is the same as the one in the collection, so choosing it
    // keeps that collection current.
    EXPECT_EQ(collections.GetCurrent(), 0);
    const WsStyleId other = doc.Add(*new GrUserCurveStyleDefinition(newCurveStyle(u"другой", 101)), false, WsStyleId::LocalStyle);
    bank.SetCurrentId(other);
    // The collection has no style like the new one, so it stops being the current collection.
    EXPECT_EQ(collections.GetCurrent(), -1);
    // The document is a local, so the bank lets go of it before the test ends.
    bank.SetLocalStyles(nullptr);
    collections.Remove(0);
}

} // namespace
} // namespace ornil2

namespace ornil2 {
namespace {

using namespace ornil2::testing;

// These tests reopen what they have written, so that the values checked come from storage and not
// from objects still in memory.
class CollectionsStorageTest : public StylesTest {};

TEST_F(CollectionsStorageTest, TheCollectionsOfCurveStylesAreKeptInTheConfiguration) {
    {
        WsStyleCollections& collections = *GetGrCurveStylesBank().GetCollections();
        auto* favourite = new GrLocalCurveStylesContainer(u"избранное", 1);
        favourite->Add(*new GrUserCurveStyleDefinition(newCurveStyle(u"избранный", 100)), false, WsStyleId::LocalStyle);
        collections.AddCollection(favourite);
        collections.AddCollection(new GrLocalCurveStylesContainer(u"второе", 1));
        collections.SetLeft(1);
        collections.SetFirstFileName(o1::string(u16(path("a.lib"))));
        collections.SetModified(true);
        collections.Save();
    }
    // Without this the next call would return the same bank with its collections still in memory.
    // References taken from the old bank end with the block above.
    DropCurveStyleBanks();
    WsStyleCollections& read = *GetGrCurveStylesBank().GetCollections();
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(str(read[0]->GetName()), u"избранное");
    ASSERT_EQ(read[0]->Count(), 1u);
    EXPECT_EQ(str((*read[0])[0]->GetStyle(nullptr)->GetName()), u"избранный");
    EXPECT_EQ(read.GetLeft(), 1);
    // Right was not set before saving, and none comes back as none.
    EXPECT_EQ(read.GetRight(), -1);
    EXPECT_EQ(str(read.GetFirstFileName()), u16(path("a.lib")));
}

TEST_F(CollectionsStorageTest, LayoutLibrariesKeepTheirStylesInNumberedDirectories) {
    const o1::string lib = libraryPath("layouts.lib");
    {
        // Opened for writing, with the new style going to directory 1. The block destroys the
        // library before the listing opens the file.
        std::unique_ptr<WsLibStyle> library(OpenStyleLibrary(lib, kLayoutLibraryType, nullptr, 1, true, false, nullptr));
        ASSERT_NE(library, nullptr);
        std::unique_ptr<GrUserCurveStyle> style(newCurveStyle(u"лист", 4));
        EXPECT_EQ(library->Add(style.get(), 1), resAdded);
    }
    // With no buffer the call just counts. A missing directory gives -1, which differs from a
    // count of zero.
    EXPECT_EQ(GetLibraryStylesArray(lib.c_str(), 5, nullptr, 0), 1) << "kind 5 is directory 1";
    EXPECT_EQ(GetLibraryStylesArray(lib.c_str(), 4, nullptr, 0), -1) << "directory 3 is not there";
    // The same library, now open for reading: an existing directory can be entered, and asking for
    // a missing one fails.
    std::unique_ptr<WsLibStyle> library(OpenStyleLibrary(lib, kLayoutLibraryType, nullptr, 1, false, false, nullptr));
    EXPECT_EQ(library->CdOrMd(1), 1);
    EXPECT_EQ(library->GetCurrent()->name().simple(), 1);
    EXPECT_EQ(library->CdOrMd(3), -1) << "a library open for reading makes no directory";
}

} // namespace
} // namespace ornil2
