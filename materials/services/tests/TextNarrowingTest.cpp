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

// Every character of the basic plane finds its class: the class holds the character and its simple upper and lower
// case, and each member of the class finds the same class.
TEST(TextNarrowingTest, EveryCharacterFindsTheClassOfItsCaseForms) {
    const auto formsOf = [](char16_t c) {
        // A character alone, compared letter by letter: its class in brackets, or the character itself.
        const QString glob = TextNarrowingGlob(TTextMatch::Equal, QString(QChar(c)), TTextCase::Simple);
        return glob.size() > 2 && glob.front() == u'[' && glob.back() == u']' ? glob.mid(1, glob.size() - 2) : glob;
    };
    int classes = 0;
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const auto c = char16_t(u);
        if (QChar::isSurrogate(u) || c == u'*' || c == u'?' || c == u'[') continue;  // escaped in brackets of their own
        const QString forms = formsOf(c);
        ASSERT_TRUE(forms.contains(QChar(c))) << "U+" << std::hex << unsigned(u);
        for (const char32_t other : {QChar::toUpper(u), QChar::toLower(u)}) {
            if (other > 0xFFFF) continue;
            EXPECT_TRUE(forms.contains(QChar(char16_t(other)))) << "U+" << std::hex << unsigned(u);
        }
        if (forms.size() < 2) continue;
        ++classes;
        for (const QChar member : forms) ASSERT_EQ(formsOf(member.unicode()), forms) << "U+" << std::hex << unsigned(u);
    }
    EXPECT_GT(classes, 1000) << "letters of many scripts have case forms";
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
