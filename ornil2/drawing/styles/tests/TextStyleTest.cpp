// Text styles, their stream form and the text style bank.
#include <gtest/gtest.h>

#include <memory>

#include "ornil2/base/SysUtils.h"
#include "ornil2/drawing/styles/tests/StylesFixture.h"
#include "platform/testing/CaseName.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;

// Covers a text style by itself, in a stream, and in the bank that finds styles by identifier.
// Stream tests write a style with written() and read it with readBack(), and both sides must be
// given the same version, because the version decides which fields are present. Bank tests hand
// the bank pointers to arrays of styles through LoadParam(); passing nulls detaches them again.
// Local style references also depend on a global read and write mode, which decides whether a
// definition travels with its reference.
class TextStyleTest : public StylesTest {};

// Only the height, font and language vary, so two styles made here cannot differ in anything else.
TeTextStyle full(float height, const char16_t* font = u"Arial", int language = 1033) {
    return TeTextStyle(height, 1.0f, font, RGB(1, 2, 3), 7, 2, true, false, true, u"Заголовок", 0.5f, 1, 2, 3, 4,
                       language);
}

TEST_F(TextStyleTest, TheDefaultStyleIsUnnamedRussianAndThreePointFive) {
    TeTextStyle style;
    EXPECT_EQ(str(style.GetName()), u"Без имени");
    EXPECT_EQ(style.GetHeight(), 3.5f);
    EXPECT_EQ(style.GetStep(), 7.0f);
    EXPECT_EQ(style.GetWidthFactor(), 1.0f);
    EXPECT_EQ(style.GetLanguage(), 1049);
    EXPECT_FALSE(style.GetTextStyleExtFromAttay(2).used);
}

TEST_F(TextStyleTest, TheFullConstructorMendsImpossibleValues) {
    // Each bad value falls back by itself: height 0 becomes 3.5, step 0 becomes 7, width factor
    // 0.0005 becomes 1, align 7 reads back as 3, a null name becomes the unnamed one and language
    // -1 becomes 1049.
    const TeTextStyle style(0, 0.0005f, u"Arial", 0, 0, 7, false, false, false, nullptr, 0, 0, 0, 0, 0, -1);
    EXPECT_EQ(style.GetHeight(), 3.5f);
    EXPECT_EQ(style.GetStep(), 7.0f);
    EXPECT_EQ(style.GetWidthFactor(), 1.0f);
    EXPECT_EQ(style.GetLanguage(), 1049);
    EXPECT_EQ(style.GetAlign(), 3);
    EXPECT_EQ(str(style.GetName()), u"Без имени");
}

TEST_F(TextStyleTest, ParameterSetsCountOnlyWhenExtendedAndUsed) {
    TeTextStyle style = full(5);
    // The getter returns a reference, so this writes into the style itself. GetHeight(2) still
    // answers with the main height, 5, until both the style is extended and the set is marked as
    // used.
    style.GetTextStyleExtFromAttay(2).height = 9;
    EXPECT_EQ(style.GetHeight(2), 5) << "not extended";
    style.SetExtended(true);
    EXPECT_EQ(style.GetHeight(2), 5) << "set 2 not used";
    style.GetTextStyleExtFromAttay(2).used = true;
    EXPECT_EQ(style.GetHeight(2), 9);
}

TEST_F(TextStyleTest, LengthsWithinAHundredthAreEqualAndTheLanguageDoesNotCount) {
    const TeTextStyle a = full(5, u"Arial", 1033);
    // The height differs by 0.005, below the hundredth, and the language differs as well, so one
    // comparison covers both rules. A height of 5.02 is 0.02 away and counts as different.
    const TeTextStyle b = full(5.005f, u"Arial", 1049);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(full(5.02f) != a);
    const TeTextStyle other = full(5, u"Times");
    EXPECT_TRUE(a.IsEqualWithoutFontName(other));
    EXPECT_FALSE(a == other);
    EXPECT_FALSE(a.IsEquivalentData(other));
}

TEST_F(TextStyleTest, LanguagesAreStoredFromVersion0B00000C) {
    TeTextStyle style = full(5, u"Arial", 1033);
    style.SetExtended(true);
    // Set 1 gets a language unlike the main one, so a reader that copied the main language into
    // every set would be noticed.
    style.GetTextStyleExtFromAttay(1) = TeTextStyleExt{true, 2, 1, 4, 1058};
    const auto current = written(&style);
    auto back = readBack<TeTextStyle>(current);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLanguage(0), 1033);
    EXPECT_EQ(back->GetLanguage(1), 1058);
    EXPECT_TRUE(*back == style);
    // Equality ignores languages, so the bytes are compared too: writing the style that was read
    // must give the same stream.
    EXPECT_EQ(written(back.get()), current);

    // One below the first version with languages. Both 1033 and 1058 are lost on the way, and the
    // reader fills in 1049 for all four sets.
    const std::int32_t old = 0x0B00000B;
    auto older = readBack<TeTextStyle>(written(&style, old), old);
    ASSERT_NE(older, nullptr);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(older->GetTextStyleExtFromAttay(i).language, 1049) << i;
}

TEST_F(TextStyleTest, TabsKeepHundredthsAndOldStreamsTakeThemInSixteenBits) {
    TeTextStyle style = full(5);
    // The position is kept in hundredths, so 12.345 comes back as 12.34 and not as 12.35.
    style.GetPosTab().Add(TeTabs(12.345f, 2, 1));
    float step = 0;
    EXPECT_EQ(style.GetPosTab(&step).Count(), 1u);
    EXPECT_EQ(step, 10.0f);
    auto back = readBack<TeTextStyle>(written(&style));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetPosTab().Count(), 1u);
    EXPECT_FLOAT_EQ(back->GetPosTab()[0].GetCoord(), 12.34f);
    EXPECT_EQ(back->GetPosTab()[0].GetAlign(), 2);
    EXPECT_EQ(back->GetPosTab()[0].GetLeader(), 1);

    const std::int32_t old = 0x6000028;
    // The single tab position shrinks from 4 bytes to 2, and the four languages take 16, so the
    // streams differ by 18 bytes.
    EXPECT_EQ(written(&style).size() - written(&style, old).size(), 4u * 4 + 2)
        << "no languages (4 x 4 bytes) and a 16-bit tab position";
}

TEST_F(TextStyleTest, AnImpossibleTabCountFailsTheStreamAndAllocatesNothing) {
    TeTextStyle style = full(5);
    auto bytes = written(&style);
    // The tab count is the last four bytes of a style without tabs.
    bytes[bytes.size() - 1] = 0x10;
    // The changed byte is the highest of the count, which turns 0 into 0x10000000, about 268
    // million tabs. The flag starts as true, so only readBack() can have cleared it.
    bool good = true;
    EXPECT_EQ(readBack<TeTextStyle>(bytes, o1::defaultVersion(), &good), nullptr);
    EXPECT_FALSE(good);
}

struct FontCase {
    const char16_t* stored;
    long version;
    const char16_t* read;
};
class CorrectFontNameTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(CorrectFontNameTest, OldDocumentsLoseACharacterSetSuffix) {
    o1::string name(GetParam().stored);
    CorrectFontName(GetParam().version, name);
    EXPECT_EQ(name.u16(), std::u16string(GetParam().read));
}
// The suffix goes only in versions below 0xA001000, in any letter case, and takes a single space
// with it: "Arial" with two spaces before GREEK keeps one. It must stand at the very end, so a
// trailing space protects it, and a word such as Bold is not a character set.
INSTANTIATE_TEST_SUITE_P(Table, CorrectFontNameTest, ::testing::Values(
    FontCase{u"Arial Cyr", 0xA000FFF, u"Arial"}, FontCase{u"Times New Roman cyr", 0xA000FFF, u"Times New Roman"},
    FontCase{u"Arial  GREEK", 0x9000000, u"Arial "}, FontCase{u"Courier CE", 0xA000FFF, u"Courier"},
    FontCase{u"Arial Cyr", 0xA001000, u"Arial Cyr"}, FontCase{u"Arial Bold", 0xA000FFF, u"Arial Bold"},
    FontCase{u"Symbol", 0xA000FFF, u"Symbol"}, FontCase{u"Arial Cyr ", 0xA000FFF, u"Arial Cyr "}),
    suite::testing::NameOfRow<&FontCase::stored>());

class TextBankTest : public StylesTest {
protected:
    PArray<WsStyle> options{0, 1, true};
    void fillOptions(unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            auto* s = new TeTextStyle(2.5f + float(i), 1, u"Arial", 0, 0, 0, false, false, false, u"системный", 0, 0, 0, 0, 0, 0);
            // The number equals the index in the array, and the heights 2.5, 3.5 and so on tell
            // the styles apart.
            s->SetNumber(i);
            options.Add(s);
        }
    }
};

TEST_F(TextBankTest, TextTypesMapToSystemStylesByDocumentKind) {
    TeBank bank;
    EXPECT_TRUE(bank.GetIdxStyleForType(2, 1).IsUndef()) << "no options styles";
    fillOptions(26);
    bank.LoadParam(nullptr, &options, nullptr);
    EXPECT_EQ(bank.GetIdxStyleForType(2, 1), WsStyleId(12, WsStyleId::SystemStyle));
    EXPECT_EQ(bank.GetIdxStyleForType(14, 2), WsStyleId(11, WsStyleId::SystemStyle));
    EXPECT_EQ(bank.GetIdxStyleForType(9, 3), WsStyleId(1, WsStyleId::SystemStyle));
    EXPECT_TRUE(bank.GetIdxStyleForType(1, 4).IsUndef());
    EXPECT_TRUE(bank.GetIdxStyleForType(27, 1).IsUndef());
    // With document kind 0 the bank judges by the number of options styles: 26 is more than 5, so
    // type 3 is looked up as for a sheet.
    EXPECT_EQ(bank.GetIdxStyleForType(3, 0), WsStyleId(1, WsStyleId::SystemStyle)) << "more than 5 styles: a sheet";
    bank.LoadParam(nullptr, nullptr, nullptr);
    EXPECT_EQ(bank.GetOptionsChange(true), 11);
    EXPECT_NE(GetTextStylesIniStyle(), nullptr);
}

TEST_F(TextBankTest, UnknownIdentifiersGiveTheDefaultStyle) {
    TeBank bank;
    fillOptions(3);
    bank.LoadParam(nullptr, &options, nullptr);
    // Pointers are compared: the bank hands out the very object in the options array, not a copy.
    EXPECT_EQ(bank.GetTextStyle(WsStyleId(1, WsStyleId::SystemStyle)), options[1]);
    EXPECT_EQ(bank.GetTextStyle(WsStyleId(7, WsStyleId::SystemStyle)), bank.GetStyleDefault());
    EXPECT_EQ(bank.GetStyle(GetEmptyId()), bank.GetEmptyStyle());
    EXPECT_EQ(bank.GetTrueId(WsStyleId(4, WsStyleId::LocalStyle)), GetNullId()) << "no fallback to style 0";
    // There are only styles 0 to 2, so 7 is unknown. With false it is replaced by system style 0,
    // with true it becomes undefined. The call changes the identifier in place, which is why it is
    // set anew before the second one.
    WsStyleId id(7, WsStyleId::SystemStyle);
    bank.CorrectUndefinedTextStyle(id, false);
    EXPECT_EQ(id, WsStyleId(0, WsStyleId::SystemStyle));
    id = WsStyleId(7, WsStyleId::SystemStyle);
    bank.CorrectUndefinedTextStyle(id, true);
    EXPECT_TRUE(id.IsUndef());
    bank.LoadParam(nullptr, nullptr, nullptr);
    TeBank copy(bank);
    EXPECT_NE(copy.GetStyleDefault(), bank.GetStyleDefault()) << "a copy owns its own styles";
    EXPECT_TRUE(*copy.GetStyleDefault() == *bank.GetStyleDefault());
}

TEST_F(TextBankTest, OldDocumentsNameTheSystemStylesAboveTenByTheOldNumbers) {
    TeBank bank;
    for (unsigned short n : {10, 11}) {
        o1::membuf buf;
        // The stream holds nothing but the 16-bit identifier. Number 10 stays as it is, while 11
        // is read as 12.
        o1::writer(buf, 0x0590003D) << WsStyleId(n, WsStyleId::SystemStyle).GetUint16Value();
        buf.seek(0);
        o1::reader in(buf, 0x0590003D);
        EXPECT_EQ(bank.ReadTextStyle(in).GetId(), n == 10 ? 10 : 12);
    }
}

TEST_F(TextBankTest, ALocalReferenceCarriesItsDefinitionOutsideTheNormalMode) {
    TeBank bank;
    WsStyleDefinitionContainer writing(u"", u"doc", 1);
    const WsStyleId id = writing.Add(*new WsStyleDefinition(new TeTextStyle(full(6)), WsStyleId::LocalStyle), false,
                                     WsStyleId::LocalStyle);
    bank.LoadParam(&writing, nullptr, nullptr);
    // The mode is global, so the former value is kept here and put back at the end.
    const bool normal = SetNormalReadWriteMode(false);
    o1::membuf buf;
    {
        o1::spool::Reg::Scope scope;
        o1::writer out(buf, o1::defaultVersion());
        bank.WriteTextStyle(out, id);
        bank.WriteTextStyle(out, WsStyleId(5, WsStyleId::LocalStyle));  // no such definition
        // The number after the two references shows that the reader takes exactly the bytes the
        // writer put out, also for the reference without a definition.
        out << 77;
    }
    bank.PostWriteStyleSavers();
    EXPECT_FALSE(writing[0]->RegistrableRec());

    WsStyleDefinitionContainer reading(u"", u"doc", 1);
    // The bank now looks into an empty container, so a definition found there can only have come
    // from the stream.
    bank.LoadParam(&reading, nullptr, nullptr);
    buf.seek(0);
    {
        o1::spool::Reg::Scope scope;
        o1::reader in(buf, o1::defaultVersion());
        const WsStyleId first = bank.ReadTextStyle(in);
        const WsStyleId second = bank.ReadTextStyle(in);
        int tail = 0;
        in >> tail;
        ASSERT_TRUE(in.good());
        EXPECT_EQ(tail, 77);
        // One definition arrives for two references. The first reference takes the identifier its
        // definition has in the new container, and the second keeps its number 5 although nothing
        // stands behind it.
        ASSERT_EQ(reading.Count(), 1u);
        EXPECT_EQ(first, reading[0]->GetStyleId());
        EXPECT_TRUE(reading[0]->IsTemporary());
        EXPECT_EQ(second, WsStyleId(5, WsStyleId::LocalStyle));
    }
    SetNormalReadWriteMode(normal);
    // Both containers are declared after the bank and are destroyed before it, so the bank must
    // let go of them first.
    bank.LoadParam(nullptr, nullptr, nullptr);
}

} // namespace
} // namespace ornil2
