#include "materials/services/TextNarrowing.h"

#include <gtest/gtest.h>

namespace materials {
namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// Every case form of a letter stands in its class, characters the pattern language reads are escaped, and what a
// one-to-many case mapping may produce becomes a wildcard.
TEST(TextNarrowingTest, PatternsListCaseFormsEscapeTheirOwnCharactersAndWidenAtExpansions) {
    const QString cyrillic = TextNarrowingGlob(TTextMatch::Contains, QStringLiteral("сТ"));
    EXPECT_TRUE(cyrillic.startsWith(u"*[С") && cyrillic.endsWith(u"]*")) << Utf8(cyrillic);
    EXPECT_TRUE(cyrillic.contains(u'с') && cyrillic.contains(u'С') && cyrillic.contains(u'т') && cyrillic.contains(u'Т'))
        << Utf8(cyrillic);
    EXPECT_EQ(TextNarrowingGlob(TTextMatch::Equal, QStringLiteral("1*2?3[")), QStringLiteral("1[*]2[?]3[[]"));
    EXPECT_EQ(TextNarrowingGlob(TTextMatch::Contains, QStringLiteral("50%_")), QStringLiteral("*50%_*"));
    EXPECT_EQ(TextNarrowingGlob(TTextMatch::Like, QStringLiteral("5%0_")), QStringLiteral("5*0*"));
    EXPECT_EQ(TextNarrowingRegex(TTextMatch::BeginsWith, QStringLiteral("1.2$")), QStringLiteral("^1\\.2\\$"));
    EXPECT_EQ(TextNarrowingRegex(TTextMatch::Equal, QStringLiteral("4\\5")), QStringLiteral("^4\\\\5$"));
    EXPECT_EQ(TextNarrowingRegex(TTextMatch::Contains, QStringLiteral("12")), QStringLiteral("12"));
    // "ß" upper-cases to "SS": under the full mapping S and ß narrow nothing; compared letter by letter they do.
    EXPECT_EQ(TextNarrowingGlob(TTextMatch::Contains, QStringLiteral("ss")), QStringLiteral("*"));
    EXPECT_EQ(TextNarrowingGlob(TTextMatch::Equal, QStringLiteral("ß1")), QStringLiteral("*1"));
    EXPECT_TRUE(TextNarrowingRegex(TTextMatch::Contains, QStringLiteral("ß")).isEmpty());
    EXPECT_NE(TextNarrowingGlob(TTextMatch::Contains, QStringLiteral("s"), TTextCase::Simple), QStringLiteral("*"));
    // Nothing to narrow by: an empty text contained, a pattern of wildcards.
    EXPECT_EQ(TextNarrowingGlob(TTextMatch::Contains, QString()), QStringLiteral("*"));
    EXPECT_TRUE(TextNarrowingRegex(TTextMatch::Like, QStringLiteral("%_")).isEmpty());
    EXPECT_EQ(TextNarrowingRegex(TTextMatch::Equal, QString()), QStringLiteral("^$"));
}

// The plain run a value must hold: caseless characters only, broken by letters, wildcards and expansions.
TEST(TextNarrowingTest, TheLiteralIsTheLongestRunWithoutCaseForms) {
    EXPECT_EQ(TextNarrowingLiteral(TTextMatch::Contains, QStringLiteral("Сталь 99")), QStringLiteral(" 99"));
    EXPECT_EQ(TextNarrowingLiteral(TTextMatch::Equal, QStringLiteral("12-ab-3456")), QStringLiteral("-3456"));
    EXPECT_EQ(TextNarrowingLiteral(TTextMatch::Like, QStringLiteral("12%345_6")), QStringLiteral("345"));
    EXPECT_EQ(TextNarrowingLiteral(TTextMatch::Contains, QStringLiteral("ГОСТ")), QString());
    // "ʼ" stands in the expansion of "ŉ" ("ʼN"): a plain test for it would miss values the full mapping accepts.
    EXPECT_EQ(TextNarrowingLiteral(TTextMatch::Contains, QString::fromUtf8("1ʼ2")), QStringLiteral("1"));
    EXPECT_EQ(TextNarrowingLiteral(TTextMatch::Contains, QString::fromUtf8("1ʼ2"), TTextCase::Simple), QString::fromUtf8("1ʼ2"));
}

}  // namespace
}  // namespace materials
