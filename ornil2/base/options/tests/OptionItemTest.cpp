/*
 * Tests single option items apart from the container that normally holds them. An item moves
 * between three forms: text, which Parse turns into a value and Pack writes again; the typed
 * value; and a binary form for some kinds. The tests follow these conversions together with the
 * modified and default flags, which later decide what gets saved. Items ending in Opt, Cfg and Prj
 * differ in details such as comparison and linking, so several tests set them side by side. The
 * colour parser and the entry number function are also called directly, without the option
 * fixture.
 */
#include "platform/testing/CaseName.h"
#include "platform/testing/RussianLocale.h"
#include <gtest/gtest.h>

#include <cstdlib>

#include "ornil2/base/options/OptionItem.h"
#include "ornil2/base/options/tests/OptionsFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;
namespace o1 = outside::ornil1;

// Texts of test items in the library's string table (ids the library does not use).
constexpr unsigned kTestDefault = 9701;
constexpr unsigned kTestColour = 9702;

class ItemTest : public OptionsTest {
protected:
    // The base class starts the library first, then the two default texts are added to its string
    // table.
    void SetUp() override {
        OptionsTest::SetUp();
        LibraryResources().SetString(kTestDefault, u"0.6|0.4");
        LibraryResources().SetString(kTestColour, u"1 2 3");
    }
};

// Storing the text alone does not convert it; Parse is the step that brings the value up to date.
template <class Item>
void setText(Item& item, const char16_t* text) {
    item.SetValueText(text);
    item.Parse();
}

struct FlagCase {
    const char16_t* text;
    bool value;
};
// Runs every text through both flag classes, which must agree although one reads as bool and the
// other as int 1 or 0.
class FlagText : public ItemTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagText, ReadsYesTrueAndDaInAnyCaseAsTrue) {
    ItBOOLOpt opt(u"flag", 1, 2, 0, false, LibraryModule(), 0);
    setText(opt, GetParam().text);
    EXPECT_EQ(bool(opt), GetParam().value);
    ItBOOLCfg cfg(u"flag", 1, 2, 0, false, LibraryModule(), 0);
    setText(cfg, GetParam().text);
    EXPECT_EQ(int(cfg), GetParam().value ? 1 : 0);
}
// Only the words count, in Latin or Cyrillic letters of either case. The digit 1 is not a yes, and
// neither is an empty text.
INSTANTIATE_TEST_SUITE_P(Table, FlagText,
                         ::testing::Values(FlagCase{u"yes", true}, FlagCase{u"True", true}, FlagCase{u"да", true},
                                           FlagCase{u"ДА", true}, FlagCase{u"1", false}, FlagCase{u"", false},
                                           FlagCase{u"no", false}),
    suite::testing::NameOf<&FlagCase::text>());

TEST_F(ItemTest, FlagsPackAsYesAndNo) {
    ItBOOLOpt opt(u"flag", 1, 2, 0, false, LibraryModule(), 0);
    opt = true;
    opt.Pack();
    EXPECT_EQ(std::u16string(opt.GetValueText()), u"Yes");
    opt = false;
    opt.Pack();
    EXPECT_EQ(std::u16string(opt.GetValueText()), u"No");
}

TEST_F(ItemTest, DefaultTextIsThePartBeforeTheBar) {
    ItFloatCfg item(u"f", 1, 2, kTestDefault, false, LibraryModule(), 0);
    item.GetDefaultValue();
    EXPECT_FLOAT_EQ(float(item), 0.6f);
    EXPECT_TRUE(item.IsDefault());
}

TEST_F(ItemTest, IntegerTextsReadLeadingDigitsAndZeroWithoutThem) {
    ItIntOpt item(u"i", 1, 2, 0, false, LibraryModule(), 0);
    // The first pair fixes the element type, which lets the remaining rows be plain braces.
    for (const auto& [text, value] : {std::pair{u"42abc", 42}, {u"  -7", -7}, {u"abc", 0}, {u"", 0}}) {
        setText(item, text);
        EXPECT_EQ(int(item), value) << QString::fromStdU16String(text).toStdString();
    }
}

// The expected values fit a hash where each character c gives h = c XOR 2h, plus 24000. For Foo, h
// runs 70, 227, 425, giving 24425; for Bmp it ends at 418, giving 24418. A larger h is reduced
// first: 113057 - 83070 = 29987, giving 53987. An id that is already a number passes through
// unchanged.
TEST(OptionEntryNumber, HashesTextIdsAndKeepsNumbers) {
    EXPECT_EQ(OptionEntryNumber(GResId(u"Foo")), 24425u);
    EXPECT_EQ(OptionEntryNumber(GResId(17141)), 17141u);
    EXPECT_EQ(OptionEntryNumber(GResId(u"Bmp")), 24418u);
    // h = 1 XOR (2 * 56528) = 113057.
    const char16_t hashed[] = {char16_t(56528), char16_t(1), 0};
    EXPECT_EQ(OptionEntryNumber(GResId(hashed)), 53987u);
}

// The binary form has two bytes, so larger values wrap: 70000 - 65536 = 4464. The item itself
// keeps the full number until it is read back.
TEST_F(ItemTest, SixteenBitItemsKeepTheLowBitsOfTheirValue) {
    ItIntCfg item(u"i", 1, 2, 0, false, LibraryModule(), 0);
    item = 70000;
    o1::membuf buffer;
    {
        o1::writer out(buffer, o1::defaultVersion());
        item.Write(out);
    }
    EXPECT_EQ(buffer.size(), 2u);
    buffer.seek(0);
    o1::reader in(buffer, o1::defaultVersion());
    item.Read(in);
    EXPECT_EQ(int(item), 4464);
    // A negative value must survive as well, which shows that the two bytes are read back as
    // signed.
    item = -2;
    buffer = o1::membuf();
    {
        o1::writer out(buffer, o1::defaultVersion());
        item.Write(out);
    }
    buffer.seek(0);
    o1::reader back(buffer, o1::defaultVersion());
    // Clears the item so that the -2 below can come only from the buffer.
    item = 0;
    item.Read(back);
    EXPECT_EQ(int(item), -2);
}

// An assignment that compares equal is ignored completely, so the ini item keeps its old spelling
// abc and stays unmodified. Project items treat a change of case as a real change and store it.
TEST_F(ItemTest, IniAndConfigTextsCompareWithoutCaseProjectTextsExactly) {
    ItStringOpt opt(u"s", 1, 2, 0, false, LibraryModule(), 0);
    opt.SetValueText(u"abc");
    opt = u"ABC";
    EXPECT_FALSE(opt.IsModified());
    EXPECT_EQ(std::u16string(opt), u"abc");
    ItStringCfg cfg(u"s", 1, 2, 0, false, LibraryModule(), 0);
    // The comparison has to fold Cyrillic letters too, not just ASCII.
    cfg.SetValueText(u"текст");
    cfg = u"ТЕКСТ";
    EXPECT_FALSE(cfg.IsModified());
    ItStringPrj prj(true, u"s", 1, 2, 0, false, LibraryModule());
    prj.SetValueText(u"abc");
    prj = u"ABC";
    EXPECT_TRUE(prj.IsModified());
    EXPECT_EQ(std::u16string(prj), u"ABC");
    // An item that never received a text converts to an empty string, not to a null pointer.
    ItStringPrj empty(true, u"e", 1, 2, 0, false, LibraryModule());
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(empty)), u"");
}

// A new item already holds 0, so assigning 0.0 changes nothing and even the default flag stays. A
// different value sets the modified flag and clears the default one.
TEST_F(ItemTest, AssignmentMarksModifiedOnlyWhenTheValueChanges) {
    ItDoubleCfg item(u"d", 1, 2, 0, false, LibraryModule(), 0);
    item.SetDefault(true);
    item = 0.0;
    EXPECT_FALSE(item.IsModified());
    EXPECT_TRUE(item.IsDefault());
    item = 2.5;
    EXPECT_TRUE(item.IsModified());
    EXPECT_FALSE(item.IsDefault());
    item.SetModified(false);
    // Clamping brings 2.5 down to the upper bound 1.0 but leaves the modified flag alone, so a
    // range correction by itself does not cause a save.
    item.CheckRange(0.0, 1.0);
    EXPECT_DOUBLE_EQ(double(item), 1.0);
    EXPECT_FALSE(item.IsModified());
    ItColorRefCfg colour(u"c", 1, 2, 0, false, LibraryModule(), 0);
    colour = 0xFFFFFFu;
    colour.CheckRange(0, 0x10u);
    EXPECT_EQ(COLORREF(colour), 0x10u);
}

// Two values are held: GetValue gives the one first learnt, which stays for the whole run, and
// GetBaseValue the latest one, which is what a save should see. ChangeValue reports whether the
// latest value changed, so a second 0 returns false.
TEST_F(ItemTest, StaticFlagKeepsTheRunValueItFirstLearnt) {
    ItStaticBOOLCfg item(u"methodReflection", 1, 2, 0, false, LibraryModule(), 0);
    EXPECT_TRUE(item.ChangeValue(1));
    EXPECT_EQ(item.GetValue(), 1);
    item.SetModified(false);
    EXPECT_TRUE(item.ChangeValue(0));
    EXPECT_TRUE(item.IsModified());
    EXPECT_EQ(item.GetValue(), 1);
    EXPECT_EQ(item.GetBaseValue(), 0);
    EXPECT_FALSE(item.ChangeValue(0));
    // Values read from text obey the same rule: Yes is learnt first and stays in force, while No
    // replaces only the base value.
    ItStaticBOOLCfg read(u"r", 1, 2, 0, false, LibraryModule(), 0);
    setText(read, u"Yes");
    setText(read, u"No");
    EXPECT_EQ(read.GetValue(), 1);
    EXPECT_EQ(read.GetBaseValue(), 0);
}

// A project item built from another one takes over its identity and value, here 4, and remains
// linked to it. A new value in the source is not seen at once; GetDefaultValue fetches it, so 9
// appears only after that call.
TEST_F(ItemTest, ProjectItemFromASourceFollowsItAndIsWrittenAtEverySave) {
    ItIntPrj source(true, u"stateFileName", 17501, 17506, 0, false, LibraryModule());
    source = 4;
    ItIntPrj alias(source, ItPrjDefault{});
    EXPECT_TRUE(alias.IsModified());
    EXPECT_TRUE(alias.IsAlias());
    EXPECT_FALSE(alias.IsDefault());
    EXPECT_EQ(int(alias), 4);
    EXPECT_EQ(alias.GetItem().GetNum(), 17506u);
    EXPECT_EQ(alias.GetDefString().GetNum(), 0u);
    EXPECT_TRUE(alias.IsLoadAtStart());
    source = 9;
    alias.GetDefaultValue();
    EXPECT_EQ(int(alias), 9);
    EXPECT_TRUE(alias.IsDefault() && alias.IsAlias());
    // Ending a save marks a linked item as modified again, which is why it is written at every
    // save.
    alias.SaveStop(false);
    EXPECT_TRUE(alias.IsModified());
    // A copy keeps the identity but not the value or the link.
    ItIntPrj copy(alias);
    // Without the link, GetDefaultValue has no source to fetch from, so the value stays 0 before
    // and after.
    EXPECT_EQ(int(copy), 0);
    copy.GetDefaultValue();
    EXPECT_EQ(int(copy), 0);
    ItStringPrj text(true, u"comment", 1, 2, 0, false, LibraryModule());
    text.SetValueText(u"note");
    ItStringPrj follower(text, ItPrjDefault{});
    // Unlike the integer item above, a text item is empty after construction and gets the source's
    // text only through GetDefaultValue.
    EXPECT_EQ(std::u16string(follower), u"");
    follower.GetDefaultValue();
    EXPECT_EQ(std::u16string(follower), u"note");
}

// The two strings registered here are the section and key names the item looks up. The first load
// replaces an empty text by 5 and returns true. The second finds the same text, so it returns
// false and does not set the modified flag again.
TEST_F(ItemTest, StrictLoadReportsOnlyAChangedText) {
    writeFile(path("config/Zorvan/Vantrel/13/vantrel.ini"), "[Test]\nValue=5\n");
    LibraryResources().SetString(9703, u"Test");
    LibraryResources().SetString(9704, u"Value");
    ItIntOpt item(u"v", 9703, 9704, 0, false, LibraryModule(), 7);
    EXPECT_TRUE(item.LoadStrict(true));
    EXPECT_EQ(int(item), 5);
    EXPECT_TRUE(item.IsModified());
    item.SetModified(false);
    EXPECT_FALSE(item.LoadStrict(true));
    EXPECT_FALSE(item.IsModified());
}

// One parser row; fallback is the text tried when the first cannot be read, and may be null.
struct ColourCase {
    const char16_t* text;
    const char16_t* fallback;
    bool ok;
    COLORREF colour;
};
class ColourText : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourText, ReadsDecimalHexadecimalAndOctalComponents) {
    // A marker colour: rows that fail expect it unchanged, which proves that the parser writes
    // nothing on failure.
    COLORREF out = 0xABCDEF;
    EXPECT_EQ(ParseColor(out, GetParam().text, GetParam().fallback), GetParam().ok);
    EXPECT_EQ(out, GetParam().colour);
}
// Prefixes follow C: 0x10 is 16 and 010 is 8. Missing components are 0, a fourth is ignored, and
// only the low byte of each is kept, so 0x192 = 402 becomes 402 - 256 = 146. One bad component
// rejects the whole text, so 12 ab yields the fallback 1 2 3 and not a red of 12.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourText,
    ::testing::Values(ColourCase{u"255 0x10 010", nullptr, true, RGB(255, 16, 8)},
                      ColourCase{u"12", nullptr, true, RGB(12, 0, 0)},
                      ColourCase{u"12 ab", u"1 2 3", true, RGB(1, 2, 3)},
                      ColourCase{u"12 ab", nullptr, false, 0xABCDEF},
                      ColourCase{u"12 ab", u"x", false, 0xABCDEF},
                      ColourCase{u"0x192 0x192 0x192,1", nullptr, true, RGB(146, 146, 146)},
                      ColourCase{u"0x01, 0x01, 0x01", nullptr, true, RGB(1, 1, 1)},
                      ColourCase{u"0    0    0xff", nullptr, true, RGB(0, 0, 255)},
                      ColourCase{u" ", nullptr, true, 0}, ColourCase{u"", nullptr, true, 0},
                      ColourCase{u"1 2 3 4", nullptr, true, RGB(1, 2, 3)}),
    [](const auto& info) { return suite::testing::CaseName(info.param.text, info.param.fallback); });

// Sharing the name with the parameterised suite is fine, since the instantiated one is called
// Table/ColourText.
TEST(ColourText, LongTextsAreCutAt99Characters) {
    // The third component starts at character 98: only its first digit is kept.
    std::u16string text = u"1" + std::u16string(95, u' ') + u"2 34";
    COLORREF out = 0;
    ASSERT_TRUE(ParseColor(out, text.c_str(), nullptr));
    EXPECT_EQ(out, RGB(1, 2, 3));
}

// An unreadable text is replaced by the item's default text, 1 2 3. With no default text to turn
// to, the colour held before the parse is kept.
TEST_F(ItemTest, UnreadableColourTakesTheDefaultTextThenStays) {
    ItColorRefOpt item(u"c", 1, 2, kTestColour, false, LibraryModule(), 0);
    setText(item, u"red");
    EXPECT_EQ(COLORREF(item), RGB(1, 2, 3));
    ItColorRefOpt none(u"c", 1, 2, 0, false, LibraryModule(), 0);
    none = RGB(9, 9, 9);
    setText(none, u"red");
    EXPECT_EQ(COLORREF(none), RGB(9, 9, 9));
}

// With the default ids 5 and 18 the item ignores its own text: 1 2 3 is parsed, yet the work
// window colour and the button text colour come out.
TEST_F(ItemTest, WorkWindowAndButtonTextDefaultsFollowTheSystem) {
    ItColorRefCfg work(u"w", 1, 2, 5, false, LibraryModule(), 0);
    setText(work, u"1 2 3");
    EXPECT_EQ(COLORREF(work), GetWorkWindowColor());
    ItColorRefCfg text(u"t", 1, 2, 18, false, LibraryModule(), 0);
    setText(text, u"1 2 3");
    EXPECT_EQ(COLORREF(text), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(0, 0, 0));
}

// Numbers are checked under a locale whose decimal separator is a comma.
class RussianLocale : public suite::testing::RussianLocaleTest {};

// Option texts must not depend on the user's locale. Locale-aware formatting would write 1,2 with
// a comma here, and locale-aware reading of 2.5 would stop at the point and give 2.
TEST_F(RussianLocale, NumbersAreWrittenAndReadWithAPoint) {
    ItDoubleOpt d(u"d", 1, 2, 0, false, LibraryModule(), 0);
    d = 1.2;
    d.Pack();
    EXPECT_EQ(std::u16string(d.GetValueText()), u"1.200000e+00");
    setText(d, u"2.5");
    EXPECT_DOUBLE_EQ(double(d), 2.5);
    ItFloatCfg f(u"f", 1, 2, 0, false, LibraryModule(), 0);
    // Pack keeps six digits after the point, so the long text comes back shortened.
    setText(f, u"1.57079632679489661923");
    f.Pack();
    EXPECT_EQ(std::u16string(f.GetValueText()), u"1.570796e+00");
}

} // namespace
} // namespace ornil2
