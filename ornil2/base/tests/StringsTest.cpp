/*
 * Checks the text helpers: swapping characters between two keyboard layouts, comparing, copying
 * and trimming, replacing words, reading and shortening numbers, making unique names, packed
 * string lists and checked formatting. Most tests call a function with literals and compare the
 * result, including null, empty and too small buffers. The keyboard table is checked twice, by
 * chosen pairs and against the symbols files of the system: their sections are read into maps by
 * key name, and the characters of equal key and shift level must be swapped into each other.
 */
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <map>
#include <set>

#include "ornil2/base/Strings.h"
#include "ornil2/base/TextFormat.h"

using namespace ornil2;
namespace o1 = outside::ornil1;

namespace {

struct KeyCase {
    char16_t latin;
    char16_t layout;
};
class Ornil2KeyboardSwapTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Ornil2KeyboardSwapTest, LatinAndLayoutCharactersSwap) {
    EXPECT_EQ(ToRus(GetParam().latin), GetParam().layout);
    EXPECT_EQ(ToLat(GetParam().layout), GetParam().latin);
}
INSTANTIATE_TEST_SUITE_P(Table, Ornil2KeyboardSwapTest, ::testing::Values(
    KeyCase{u'f', u'а'}, KeyCase{u'[', u'х'}, KeyCase{u'1', u'1'}, KeyCase{u'~', u'Ё'}, KeyCase{u'#', u'№'},
    KeyCase{u']', u'ъ'}, KeyCase{u'$', u';'}, KeyCase{u'Q', u'Й'}, KeyCase{u'@', u'"'}, KeyCase{u'|', u'/'}),
    [](const auto& info) { return suite::testing::CaseName(info.index, QString(QChar(info.param.latin))); });

TEST(Ornil2KeyboardTest, CharactersOutsideTheTableAndSharedCharacters) {
    EXPECT_EQ(ToLat(u'Z'), u'Z');
    EXPECT_EQ(ToLat(u';'), u'$');  // ';' is a layout character (of '$') before it is a Latin one
    EXPECT_EQ(ToRus(u'$'), u';');
    EXPECT_EQ(ToRus(u'ж'), u'ж');
    // The table ends at an entry whose latin is 0. Its 95 entries match the count of printable
    // ASCII characters, 0x20 to 0x7E. With no character twice on either side, each swap can be
    // undone.
    const KeyboardPair* table = KeyboardLayoutTable();
    std::set<char16_t> latin, layout;
    int n = 0;
    for (; table[n].latin; ++n) {
        latin.insert(table[n].latin);
        layout.insert(table[n].layout);
    }
    EXPECT_EQ(n, 95);
    EXPECT_EQ(latin.size(), 95u);
    EXPECT_EQ(layout.size(), 95u);
}

// The keysym names of the symbols files, for the keys the table covers.
char16_t keysymChar(const QString& name) {
    static const std::map<QString, char16_t> named = {
        {"space", u' '}, {"exclam", u'!'}, {"quotedbl", u'"'}, {"numbersign", u'#'}, {"dollar", u'$'},
        {"percent", u'%'}, {"ampersand", u'&'}, {"apostrophe", u'\''}, {"parenleft", u'('}, {"parenright", u')'},
        {"asterisk", u'*'}, {"plus", u'+'}, {"comma", u','}, {"minus", u'-'}, {"period", u'.'}, {"slash", u'/'},
        {"colon", u':'}, {"semicolon", u';'}, {"less", u'<'}, {"equal", u'='}, {"greater", u'>'},
        {"question", u'?'}, {"at", u'@'}, {"bracketleft", u'['}, {"backslash", u'\\'}, {"bracketright", u']'},
        {"asciicircum", u'^'}, {"underscore", u'_'}, {"grave", u'`'}, {"braceleft", u'{'}, {"bar", u'|'},
        {"braceright", u'}'}, {"asciitilde", u'~'}, {"numerosign", 0x2116},
        {"Cyrillic_io", u'ё'}, {"Cyrillic_shorti", u'й'}, {"Cyrillic_tse", u'ц'}, {"Cyrillic_u", u'у'},
        {"Cyrillic_ka", u'к'}, {"Cyrillic_ie", u'е'}, {"Cyrillic_en", u'н'}, {"Cyrillic_ghe", u'г'},
        {"Cyrillic_sha", u'ш'}, {"Cyrillic_shcha", u'щ'}, {"Cyrillic_ze", u'з'}, {"Cyrillic_ha", u'х'},
        {"Cyrillic_hardsign", u'ъ'}, {"Cyrillic_ef", u'ф'}, {"Cyrillic_yeru", u'ы'}, {"Cyrillic_ve", u'в'},
        {"Cyrillic_a", u'а'}, {"Cyrillic_pe", u'п'}, {"Cyrillic_er", u'р'}, {"Cyrillic_o", u'о'},
        {"Cyrillic_el", u'л'}, {"Cyrillic_de", u'д'}, {"Cyrillic_zhe", u'ж'}, {"Cyrillic_e", u'э'},
        {"Cyrillic_ya", u'я'}, {"Cyrillic_che", u'ч'}, {"Cyrillic_es", u'с'}, {"Cyrillic_em", u'м'},
        {"Cyrillic_i", u'и'}, {"Cyrillic_te", u'т'}, {"Cyrillic_softsign", u'ь'}, {"Cyrillic_be", u'б'},
        {"Cyrillic_yu", u'ю'}};
    // Letters and digits are their own keysym names, so "a" or "7" needs no entry in the map.
    if (name.size() == 1 && name[0].unicode() < 0x80) return name[0].unicode();
    const auto it = named.find(name);
    if (it != named.end()) return it->second;
    // The map has only small letters. A capital is found by lowering what follows the 9 characters
    // of "Cyrillic_" and raising the result: "Cyrillic_SHORTI" becomes "Cyrillic_shorti", й, then
    // Й.
    if (name.startsWith("Cyrillic_")) {
        const auto lower = named.find("Cyrillic_" + name.mid(9).toLower());
        if (lower != named.end()) return QChar(lower->second).toUpper().unicode();
    }
    // 0 means an unknown name; the comparison skips such characters.
    return 0;
}

// key name -> (level 1, level 2) of one section of a symbols file; later sections override.
using KeyLevels = std::map<QString, std::pair<char16_t, char16_t>>;
// Takes the text of a symbols file, not its path. It returns void because ASSERT_GE needs that,
// and a failed assertion leaves only this function: the caller goes on with the keys it has.
void readSection(const QString& file, const QString& section, KeyLevels& keys) {
    const QString text = file;
    const qsizetype start = text.indexOf("xkb_symbols \"" + section + "\"");
    ASSERT_GE(start, 0) << section.toStdString();
    // The section ends at a closing brace at the start of a line; the braces that close single
    // keys stand further in on their lines.
    const qsizetype end = text.indexOf("\n};", start);
    const QString body = text.mid(start, end - start);
    // Takes the key name and the first two levels and ignores further ones: key <AC01> { [ a, A ]
    // } gives AC01 with a and A. A key with a single level does not match.
    static const QRegularExpression keyLine(R"(key\s*<(\w+)>\s*\{\s*\[\s*([\w]+)\s*,\s*([\w]+))");
    for (auto it = keyLine.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        keys[m.captured(1)] = {keysymChar(m.captured(2)), keysymChar(m.captured(3))};
    }
}

TEST(Ornil2KeyboardTest, TableAgreesWithTheSystemKeyboardSymbols) {
    SUITE_REQUIRE_FILE(QStringLiteral("/usr/share/X11/xkb/symbols/us"), "xkb-data");
    SUITE_REQUIRE_FILE(QStringLiteral("/usr/share/X11/xkb/symbols/ru"), "xkb-data");
    QFile us("/usr/share/X11/xkb/symbols/us"), ru("/usr/share/X11/xkb/symbols/ru");
    ASSERT_TRUE(us.open(QIODevice::ReadOnly) && ru.open(QIODevice::ReadOnly));
    const QString usText = QString::fromUtf8(us.readAll()), ruText = QString::fromUtf8(ru.readAll());
    KeyLevels latin, russian;
    readSection(usText, "basic", latin);
    // Includes inside a section are not followed, so the shared section is read first and the
    // variant after it, replacing the keys that both define.
    readSection(ruText, "common", russian);
    readSection(ruText, "winkeys", russian);
    int checked = 0;
    for (const auto& [key, levels] : latin) {
        const auto it = russian.find(key);
        if (it == russian.end()) continue;
        const char16_t fromLatin[2] = {levels.first, levels.second};
        const char16_t fromRussian[2] = {it->second.first, it->second.second};
        for (int level = 0; level < 2; ++level) {
            // Leaves out levels without a printable ASCII character, which the table does not
            // cover, and those whose keysym name is unknown.
            if (fromLatin[level] < 0x20 || fromLatin[level] > 0x7E || !fromRussian[level]) continue;
            EXPECT_EQ(ToRus(fromLatin[level]), fromRussian[level])
                << key.toStdString() << " level " << level + 1 << " latin " << char(fromLatin[level]);
            ++checked;
        }
    }
    // Without this floor the test would pass with nothing compared, for example if the pattern no
    // longer matched the files.
    EXPECT_GE(checked, 90);
}

TEST(Ornil2StringsTest, ComparisonWithAndWithoutCase) {
    EXPECT_TRUE(AreStringsEq(o1::string(u"ПРИВЕТ"), o1::string(u"привет"), false));
    EXPECT_FALSE(AreStringsEq(o1::string(u"ПРИВЕТ"), o1::string(u"привет"), true));
    EXPECT_TRUE(AreStringsEq(o1::string(), o1::string(), true));
    EXPECT_FALSE(AreStringsEq(o1::string(u"ab"), o1::string(u"abc"), false));
    EXPECT_EQ(ToUpper(u'ё'), u'Ё');
    EXPECT_EQ(ToLover(u'Ä'), u'ä');
}

TEST(Ornil2StringsTest, CopyingAndTrimming) {
    char16_t dst[8];
    // The size counts the terminator, so 4 leaves room for three characters. A null target or a
    // size of 0 gives null, while a null source gives an empty text.
    EXPECT_EQ(SafeStrCpy(dst, 4, u"abcdef"), dst);
    EXPECT_EQ(std::u16string(dst), u"abc");
    EXPECT_EQ(SafeStrCpy(nullptr, 4, u"a"), nullptr);
    EXPECT_EQ(SafeStrCpy(dst, 0, u"a"), nullptr);
    SafeStrCpy(dst, 8, nullptr);
    EXPECT_EQ(dst[0], 0);

    char16_t trimmed[16];
    // 'E' trims only the end, 'H' only the head, and the other letter used here trims both. The
    // result is the length left: 4, 4 and 2.
    EXPECT_EQ(ClearSpacesInStringT(u"  ab  ", trimmed, u'E'), 4);
    EXPECT_EQ(std::u16string(trimmed), u"  ab");
    EXPECT_EQ(ClearSpacesInStringT(u"  ab  ", trimmed, u'H'), 4);
    EXPECT_EQ(std::u16string(trimmed), u"ab  ");
    EXPECT_EQ(ClearSpacesInStringT(u"  ab  ", trimmed, u'x'), 2);
    EXPECT_EQ(ClearSpacesInStringT(nullptr, trimmed, u'x'), 0);
    char narrow[16];
    EXPECT_EQ(ClearSpacesInStringA(" a b ", narrow, 'x'), 0);
    EXPECT_STREQ(narrow, "a b");

    const Text copy = FsStrDup(u"abc", 10);
    EXPECT_EQ(std::u16string(copy.get()), u"abc");
    EXPECT_EQ(FsStrDup(nullptr), nullptr);

    o1::string first, second;
    // Only the first line break splits; later ones stay in the second part.
    EXPECT_TRUE(SplitTipsHint(u"tip\nhint\nmore", first, second));
    EXPECT_EQ(first.u16(), u"tip");
    EXPECT_EQ(second.u16(), u"hint\nmore");
    // Both outputs still hold the parts from above, so this also shows that a failed split empties
    // them.
    EXPECT_FALSE(SplitTipsHint(u"", first, second));
    EXPECT_TRUE(first.empty() && second.empty());
}

TEST(Ornil2StringsTest, ReplaceWordTakesWholeWordsOnlyAndDoesNotRescanTheReplacement) {
    o1::string text(u"a ab a_b a");
    ReplaceWord(text, o1::string(u"a"), o1::string(u"x"));
    // Letters and the underscore belong to a word, so the a in "ab" and "a_b" stays.
    EXPECT_EQ(text.u16(), u"x ab a_b x");
    o1::string again(u"a + a");
    ReplaceWord(again, o1::string(u"a"), o1::string(u"b a"));
    // The search goes on behind the inserted text. Otherwise the a in "b a" would be found again
    // and again.
    EXPECT_EQ(again.u16(), u"b a + b a");
    o1::string tooShort(u"a");
    ReplaceWord(tooShort, o1::string(u"a"), o1::string(u"x"));
    // A text of one character is left as it is, even when it equals the word.
    EXPECT_EQ(tooShort.u16(), u"a");
}

TEST(Ornil2StringsTest, VersionPartsAndLineCounts) {
    EXPECT_EQ(GetVersionPart(u"13.0.1", 1), 13);
    EXPECT_EQ(GetVersionPart(u"13.0.1", 2), 0);
    EXPECT_EQ(GetVersionPart(u"13.0.1", 3), 1);
    // Parts count from 1. A part the version lacks reads as 0, while an empty text or part 0 gives
    // -1.
    EXPECT_EQ(GetVersionPart(u"13", 3), 0);
    EXPECT_EQ(GetVersionPart(u"", 1), -1);
    EXPECT_EQ(GetVersionPart(u"13", 0), -1);
    EXPECT_EQ(TextLinesCount(u"a\nb\nc"), 3);
    // The count is line breaks plus one, so a closing break adds an empty third line. Empty and
    // null texts have 0 lines.
    EXPECT_EQ(TextLinesCount(u"a\nb\n"), 3);
    EXPECT_EQ(TextLinesCount(u""), 0);
    EXPECT_EQ(TextLinesCount(nullptr), 0);
}

// One number text and what each function makes of it. RemoveLastZeros drops all closing zeros
// after a point or comma, and the separator if nothing follows it: "2,000" becomes "2".
// CutTerminalZeros keeps one zero of the run, "2.000" to "2.0", and leaves the comma form alone.
struct ZerosCase {
    const char16_t* in;
    const char16_t* removeLast;
    const char16_t* cutTerminal;
};
class Ornil2NumberTextTest : public ::testing::TestWithParam<ZerosCase> {};
TEST_P(Ornil2NumberTextTest, TrailingZeros) {
    char16_t a[32], b[32];
    // Both functions change their text in place, so each needs its own copy.
    SafeStrCpy(a, 32, GetParam().in);
    SafeStrCpy(b, 32, GetParam().in);
    RemoveLastZeros(a);
    CutTerminalZeros(b);
    EXPECT_EQ(std::u16string(a), GetParam().removeLast);
    EXPECT_EQ(std::u16string(b), GetParam().cutTerminal);
}
INSTANTIATE_TEST_SUITE_P(Table, Ornil2NumberTextTest, ::testing::Values(
    ZerosCase{u"1.500", u"1.5", u"1.50"}, ZerosCase{u"2,000", u"2", u"2,000"}, ZerosCase{u"2.000", u"2", u"2.0"},
    ZerosCase{u"100", u"100", u"100"}, ZerosCase{u"1.05", u"1.05", u"1.05"}),
    suite::testing::NameOfRow<&ZerosCase::in>());

TEST(Ornil2StringsTest, NumbersFromText) {
    double v = 0;
    EXPECT_TRUE(ConvertStringToDouble(u"2,5", v));
    EXPECT_EQ(v, 2.5);
    // The whole text has to be a number; digits followed by something else are refused.
    EXPECT_FALSE(ConvertStringToDouble(u"2,5x", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(ConvertStringToDouble(nullptr, v));
    EXPECT_FALSE(GetDoubleValueFromEdit(u"", v));
    EXPECT_TRUE(GetDoubleValueFromEdit(u" -1e2", v));
    EXPECT_EQ(v, -100);
    char16_t text[16];
    SafeStrCpy(text, 16, u"3,1400");
    // The comma becomes a point and the closing zeros go in one call; the next call finds no comma
    // left.
    EXPECT_TRUE(ReplaceCommaPoint(text, true, true));
    EXPECT_EQ(std::u16string(text), u"3.14");
    EXPECT_FALSE(ReplaceCommaPoint(text, true, false));
    o1::string named(u"Точка");
    CombineTextWithNumber(named, 12.5);
    EXPECT_EQ(named.u16(), u"Точка (номер 12.5)");
    o1::string empty;
    CombineTextWithNumber(empty, 1);
    // An empty name gets no number appended.
    EXPECT_TRUE(empty.empty());
}

TEST(Ornil2StringsTest, UniqueVariableNames) {
    long counter = 3;
    for (const char16_t* name : {u"v7", u"v2", u"v7a", u"w9"}) FSysAnalyzeUniqueVarName(counter, name);
    // The counter only rises: v7 lifts it from 3 to 7, v2 is lower, and w9 has another prefix.
    EXPECT_EQ(counter, 7);
    // The counter is raised before use and keeps the new value, so this gives v8 and the next call
    // v9, put in front of the given text.
    EXPECT_EQ(std::u16string(FSysMakeUniqueVarName(counter)), u"v8");
    o1::string name(u"_x");
    FSysMakeUniqueVarName(counter, name);
    EXPECT_EQ(name.u16(), u"v9_x");
}

TEST(Ornil2StringsTest, MultipleStringsKeepTheirEndMarker) {
    // All zeros is the empty list; adding starts from the end marker it finds.
    char16_t buffer[12] = {};
    EXPECT_TRUE(AddMultipleString(buffer, u"ab", 12));
    EXPECT_TRUE(AddMultipleString(buffer, u"cde", 12));
    EXPECT_EQ(GetMultipleStringCount(buffer), 2);
    // 7 characters used; "xyz" needs 3 + its terminator + the closing empty text: 12 is enough
    // for "xyz" but not for "vwxyz".
    EXPECT_FALSE(AddMultipleString(buffer, u"vwxyz", 12));
    EXPECT_TRUE(AddMultipleString(buffer, u"xyz", 12));
    EXPECT_EQ(GetMultipleStringCount(buffer), 3);
    // The list now uses 11 of 12 places. One more letter needs itself, its terminator and the
    // closing one, 14 in all, and the refusal leaves the list unchanged.
    EXPECT_FALSE(AddMultipleString(buffer, u"a", 12));
    EXPECT_EQ(GetMultipleStringCount(buffer), 3);
}

TEST(Ornil2TextFormatTest, ChecksConversionsAgainstArguments) {
    EXPECT_EQ(*FormatChecked(u"Файл \"%s\"", {FormatArg(std::u16string_view(u"a.vdw"))}), u"Файл \"a.vdw\"");
    // %% takes no argument, and 1.5 in a width of 5 becomes " 1.50", hence the two spaces.
    EXPECT_EQ(*FormatChecked(u"%d%% of %5.2f", {FormatArg(50LL), FormatArg(1.5)}), u"50% of  1.50");
    // From here on the result is empty instead of a text: too few arguments, a wrong type, %n, a
    // width taken from an argument, and an argument left over are all refused.
    EXPECT_FALSE(FormatChecked(u"%s %s", {FormatArg(std::u16string_view(u"a"))}));
    EXPECT_FALSE(FormatChecked(u"%d", {FormatArg(std::u16string_view(u"a"))}));
    EXPECT_FALSE(FormatChecked(u"%n", {FormatArg(1LL)}));
    EXPECT_FALSE(FormatChecked(u"%*s", {FormatArg(1LL)}));
    EXPECT_FALSE(FormatChecked(u"plain", {FormatArg(1LL)}));
    EXPECT_TRUE(SameConversions(u"Файл %s не найден", u"File %s not found"));
    EXPECT_FALSE(SameConversions(u"Файл %s не найден", u"File %s%s not found"));
    EXPECT_FALSE(SameConversions(u"Файл %s", u"File %d"));
}

} // namespace
