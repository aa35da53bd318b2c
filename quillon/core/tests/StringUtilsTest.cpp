/*
 * Pins down how the text helpers behave at their edges: cutting and deleting between marks,
 * replacing, splitting into words, reading and comparing numbers, and converting to Windows-1251.
 * Several helpers return a bool and put the result into a reference argument, so the tests look at
 * both. ExtractAfterMarks is tested by itself first and then serves as the measure for
 * TextsAfterMarks.
 */
#include "platform/testing/CaseName.h"
#include "quillon/core/StringUtils.h"

#include "quillon/core/Errors.h"
#include "quillon/core/TextFile.h"

#include <gtest/gtest.h>

using namespace quillon;

struct ExtractBetweenCase {
    const char* start;
    const char* end;
    const char* source;
    bool found;
    // What the output argument must hold afterwards, also for rows that find nothing.
    const char* text;
};

// Google Test picks this overload up by argument type; without it a failing row would be shown as
// raw bytes.
void PrintTo(const ExtractBetweenCase& row, std::ostream* out) {
    *out << row.start << " " << row.source;
}

class QuillonExtractBetweenTest : public ::testing::TestWithParam<ExtractBetweenCase> {};

TEST_P(QuillonExtractBetweenTest, CutsBetweenTheFirstMarks) {
    // A leftover value proves that a failed search empties the output instead of leaving it alone.
    QString text = QStringLiteral("stale");
    EXPECT_EQ(ExtractBetween(QString::fromUtf8(GetParam().start), QString::fromUtf8(GetParam().end),
                             QString::fromUtf8(GetParam().source), text),
              GetParam().found);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
}

// An empty start mark matches at the very beginning, so "Болт||Гайка||" gives "Болт". The end mark
// is looked for after the start mark: in "[x]PART:OID" the bracket stands before "PART:" and does
// not count.
INSTANTIATE_TEST_SUITE_P(Table, QuillonExtractBetweenTest, ::testing::Values(
    ExtractBetweenCase{"PART:", "[", "KTE:4F2A[a=1]", false, ""},
    ExtractBetweenCase{"PART:", "[", "PART:BASE_0042[D=8][L=20]", true, "BASE_0042"},
    ExtractBetweenCase{"PART:", "[", "PART:[D=8]", true, ""},
    ExtractBetweenCase{"", "||", "Болт||Гайка||", true, "Болт"},
    ExtractBetweenCase{"", "||", "||rest", true, ""},
    ExtractBetweenCase{"", "||", "no terminator", false, ""},
    ExtractBetweenCase{"PART:", "[", "[x]PART:OID", false, ""}),
    suite::testing::NameOfRow<&ExtractBetweenCase::source>());

TEST(QuillonStringUtilsTest, ExtractAfterMarksCountsStartMarks) {
    QString text;
    // "a[1]" has one start mark, so asking for the text after the second one fails.
    EXPECT_FALSE(ExtractAfterMarks(QStringLiteral("["), QStringLiteral("]"), QStringLiteral("a[1]"), 2, text));
    EXPECT_TRUE(ExtractAfterMarks(QStringLiteral("["), QStringLiteral("]"), QStringLiteral("a[1][2]"), 2, text));
    EXPECT_EQ(text, "2");
    // An empty end mark takes everything up to the end of the source.
    EXPECT_TRUE(ExtractAfterMarks(QStringLiteral("["), QString(), QStringLiteral("a[1][2]"), 1, text));
    EXPECT_EQ(text, "1][2]");
    // Count 0 skips no start mark: the text runs from the beginning of the source to the first end
    // mark and keeps the "[" in it.
    EXPECT_TRUE(ExtractAfterMarks(QStringLiteral("["), QStringLiteral("]"), QStringLiteral("a[1]"), 0, text));
    EXPECT_EQ(text, "a[1");
}

// One pass gives what asking for every count in turn gives: nested and touching marks, a start without an end
// after it, and no end mark at all.
TEST(QuillonStringUtilsTest, TextsAfterMarksGivesEveryCountExtractAfterMarksFinds) {
    struct Case { const char16_t* start; const char16_t* end; const char16_t* source; };
    for (const Case& c : {Case{u"[", u"]", u"[[a]b][c]"}, Case{u"][", u"]", u"[H][1]\r[D][][x]][]"},
                          Case{u"|", u"|", u"|a||b|c"}, Case{u"[", u"]", u"[a][b"}, Case{u"[", u"", u"x[a[b"},
                          Case{u"=", u"\u0001", u"[a]=1\u0001[b]=\u0001=2"}, Case{u"[", u"]", u"none"}}) {
        const QString start = QString::fromUtf16(c.start), end = QString::fromUtf16(c.end);
        const QString source = QString::fromUtf16(c.source);
        QStringList expected;
        QString text;
        // Builds the expected list by raising the count until the search fails. For "[[a]b][c]"
        // that gives "[a", "a" and "c"; for "[a][b" it stops after "a", as the second start has no
        // end.
        for (int n = 1; ExtractAfterMarks(start, end, source, n, text); ++n)
            expected.push_back(text);
        QStringList found;
        for (const QStringView view : TextsAfterMarks(start, end, source))
            found.push_back(view.toString());
        EXPECT_EQ(found, expected) << source.toStdString();
    }
    // An empty start mark gives no texts here, unlike in ExtractBetween and DeleteBetween, where
    // it means the beginning.
    EXPECT_TRUE(TextsAfterMarks(u"", u"]", u"[a]").empty());
}

TEST(QuillonStringUtilsTest, DeleteBetweenRemovesMarksWithTheirText) {
    QString s = QStringLiteral("first$$&second$$&");
    // With an empty start mark the text goes from the beginning through the first end mark; the
    // second "$$&" stays.
    EXPECT_TRUE(DeleteBetween(QString(), QStringLiteral("$$&"), s));
    EXPECT_EQ(s, "second$$&");
    s = QStringLiteral("no mark");
    // Without the end mark nothing is deleted and the string stays as it was.
    EXPECT_FALSE(DeleteBetween(QString(), QStringLiteral("$$&"), s));
    EXPECT_EQ(s, "no mark");
    s = QStringLiteral("PART:X[D=8][L=2]");
    EXPECT_TRUE(DeleteBetween(QStringLiteral("["), QStringLiteral("]"), s));
    EXPECT_EQ(s, "PART:X[L=2]");
}

TEST(QuillonStringUtilsTest, ReplaceAllNeverRescansReplacedText) {
    // The replacement contains the pattern. Searching goes on behind each inserted "aa", so three
    // letters become six and the loop ends.
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), "aaaaaa");
    EXPECT_EQ(ReplaceAll(QStringLiteral("1,5,6"), QStringLiteral(","), QStringLiteral(".")), "1.5.6");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), "abc");
}

TEST(QuillonStringUtilsTest, WordsSplitOnlyAtDelimitersBelow256) {
    const CharSet blanks = MakeCharSet(u" ;");
    // Neighbouring delimiters enclose no empty words, so a text of delimiters alone has none.
    EXPECT_EQ(WordCount(QStringLiteral(" ; ;"), blanks), 0);
    EXPECT_EQ(WordCount(QStringLiteral("Болт  М8;ГОСТ"), blanks), 3);
    // Positions count from 1: "Болт" fills 1 to 4, the two blanks 5 and 6, and "М8" starts at 7.
    // That leaves 0 free to mean that there is no such word.
    EXPECT_EQ(WordPosition(2, QStringLiteral("Болт  М8;ГОСТ"), blanks), 7);
    EXPECT_EQ(WordPosition(4, QStringLiteral("Болт  М8;ГОСТ"), blanks), 0);
    EXPECT_EQ(ExtractWord(3, QStringLiteral("Болт  М8;ГОСТ"), blanks), QStringLiteral("ГОСТ"));
    EXPECT_EQ(ExtractWord(4, QStringLiteral("Болт"), blanks), QString());
    // The Cyrillic "Р" (U+0420) has the blank's code in its low byte; it must never delimit.
    EXPECT_EQ(WordCount(QStringLiteral("РР Р"), MakeCharSet(u" ")), 2);
}

TEST(QuillonStringUtilsTest, NumbersReadWithEitherSeparatorAndSortByValue) {
    EXPECT_DOUBLE_EQ(StrToFloatAnySep(QStringLiteral("1,5")), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatAnySep(QStringLiteral("1.5")), 1.5);
    // Unreadable text gives 0 without an error; TryStrToFloatAnySep is the one that tells the two
    // apart.
    EXPECT_DOUBLE_EQ(StrToFloatAnySep(QStringLiteral("abc")), 0.0);
    // By value 9 comes before 10, though as text "9" would come after it.
    EXPECT_EQ(CompareNumberAware(QStringLiteral("9"), QStringLiteral("10")), -1);
    EXPECT_EQ(CompareNumberAware(QStringLiteral("*"), QStringLiteral("10")), -1);
    EXPECT_EQ(CompareNumberAware(QStringLiteral("2,5"), QStringLiteral("2.5")), 0);
    // Neither side is a number, so the characters decide, and "1" comes before "8".
    EXPECT_EQ(CompareNumberAware(QStringLiteral("M10"), QStringLiteral("M8")), -1);
    const QStringList list{QStringLiteral("10"), QStringLiteral("9")};
    // This overload compares two entries of a list by index: "10" at 0 is greater than "9" at 1.
    EXPECT_EQ(CompareNumberAware(list, 0, 1), 1);
    EXPECT_EQ(CompareNumberAware(list, 1, 1), 0);
}

TEST(QuillonStringUtilsTest, StrictIntegersFiniteNumbersAndFields) {
    EXPECT_EQ(StrToInt(QStringLiteral(" -12 ")), -12);
    // Blanks around the number are accepted above, but an empty text, a fraction, trailing
    // letters, hexadecimal or a value beyond the range of int raises.
    for (const char* text : {"", "1.5", "12a", "0x10", "99999999999"})
        EXPECT_THROW(StrToInt(QString::fromLatin1(text)), Error) << text;
    double value = 7;
    EXPECT_TRUE(TryStrToFloatAnySep(QStringLiteral(" 2,5 "), value));
    EXPECT_DOUBLE_EQ(value, 2.5);
    // "1e999" is too large for a double and is refused just like a written "inf".
    for (const char* text : {"", "inf", "nan", "1e999", "1,5,0", "2.5 mm"})
        EXPECT_FALSE(TryStrToFloatAnySep(QString::fromLatin1(text), value)) << text;
    // A refused text leaves the previous value in place.
    EXPECT_DOUBLE_EQ(value, 2.5);
    QString line = QStringLiteral("a{|}{|}c");
    // Each call cuts up to the separator and removes both: "a" leaves "{|}c", then an empty field
    // leaves "c". The third call finds no separator, returns an empty string and keeps "c", so the
    // caller has to look at the rest to know that the fields are used up.
    EXPECT_EQ(CutField(line, QStringLiteral("{|}")), "a");
    EXPECT_EQ(CutField(line, QStringLiteral("{|}")), "");
    EXPECT_EQ(CutField(line, QStringLiteral("{|}")), "");
    EXPECT_EQ(line, "c");
}

TEST(QuillonStringUtilsTest, Windows1251WritesQuestionMarksForWhatItLacks) {
    // The literal is split after \xB9 because the "1" would otherwise be read as another digit of
    // the hex escape.
    EXPECT_EQ(EncodeWindows1251(QStringLiteral("Болт №1 €")), QByteArray("\xC1\xEE\xEB\xF2 \xB9" "1 \x88"));
    // The emoji takes two UTF-16 units but gives a single question mark, and the control character
    // passes through unchanged.
    EXPECT_EQ(EncodeWindows1251(QString::fromUtf8("中x\xF0\x9F\x98\x80y\x1A")), QByteArray("?x?y\x1A"));
    EXPECT_EQ(DecodeWindows1251(EncodeWindows1251(QStringLiteral("Шайба ёЁ"))), "Шайба ёЁ");
}
