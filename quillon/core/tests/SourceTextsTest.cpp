/*
 * Checks which string literals of a C++ source become translatable texts, and the default language
 * made from them. The table test runs SourceTextsOf on one source per row and compares texts and
 * sections in order of appearance. The last test gives several sources to DefaultLanguageOf, then
 * checks counts, IDs and a save and load through a file in TestRoot().
 */
#include "TestEnvironment.h"

#include "quillon/core/SourceTexts.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace {

struct SourceCase {
    const char* name;
    const char* source;
    std::vector<SourceText> texts;
};

SourceText I(const char* text) {
    return {QString::fromUtf8(text), PSection::psInterface};
}
SourceText D(const char* text) {
    return {QString::fromUtf8(text), PSection::psData};
}

class SourceTextsTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceTextsTest, TheComponentsTextsAreItsLiteralsWithACyrillicLetter) {
    const std::vector<SourceText> texts = SourceTextsOf(QString::fromUtf8(GetParam().source));
    // The loop below indexes the expected texts with the same i, so a differing size has to end
    // the test here.
    ASSERT_EQ(texts.size(), GetParam().texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text.toStdString(), GetParam().texts[i].text.toStdString());
        EXPECT_EQ(texts[i].section, GetParam().texts[i].section) << texts[i].text.toStdString();
    }
}

// In "Plain" the log message has no Cyrillic letter and is dropped. In the comments row, the quote
// inside '\"' must not open a string and the separator in 1'000 must not open a character, or the
// last literal would be lost. A literal passed to TranslateDataString counts twice, as interface
// and then as data text, while a variable passed there gives nothing; repeats are kept at this
// stage.
INSTANTIATE_TEST_SUITE_P(
    Table, SourceTextsTest,
    ::testing::Values(
        SourceCase{"Plain", R"(Tr(QStringLiteral("Выбрать")); log(QStringLiteral("ERROR IN GetPic"));)", {I("Выбрать")}},
        SourceCase{"Escapes", R"(QStringLiteral("Файл \"%1\"\nне найден\\"))", {I("Файл \"%1\"\nне найден\\")}},
        SourceCase{"AdjacentLiteralsAreOneText", "Tr(QStringLiteral(\"Папка \"\n   \"пуста\"))", {I("Папка пуста")}},
        SourceCase{"CommentsAndCharactersAreSkipped",
                   "// \"Комментарий\"\n/* \"Блок\" */ c == '\"' ? f(u\"Да\") : g(u8\"Нет\"); int n = 1'000; \"Ещё\"",
                   {I("Да"), I("Нет"), I("Ещё")}},
        SourceCase{"RawLiteral", R"x(R"(Строка "в кавычках")")x", {I("Строка \"в кавычках\"")}},
        SourceCase{"DataArgumentsAreDataTextsToo",
                   R"(TranslateDataString(QStringLiteral("Обозначение")); TranslateDataString(name); Tr("Обозначение"))",
                   {I("Обозначение"), D("Обозначение"), I("Обозначение")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultLanguageTest, EachTextOnceWithAnIdOfItsOwnThatDoesNotDependOnTheOtherTexts) {
    const QString first = QString::fromUtf8(R"(Tr(QStringLiteral("Выбрать")); Tr(QStringLiteral("Отмена"));)");
    const QString second = QString::fromUtf8(R"(Tr(QStringLiteral("Выбрать")); TranslateDataString(QStringLiteral("Болт"));)");
    const PLanguage language = DefaultLanguageOf({first, second});
    EXPECT_EQ(language.Name(), QStringLiteral("_Default"));
    // The interface texts are "Выбрать", "Отмена" and "Болт": "Выбрать" stands in both sources but
    // counts once, and "Болт" counts here as well as under data.
    EXPECT_EQ(language.SectionCount(PSection::psInterface), 3);
    EXPECT_EQ(language.SectionCount(PSection::psData), 1);
    const int select = language.IDByToken(PSection::psInterface, QStringLiteral("Выбрать"));
    // The ID can be worked out from the section and the text alone, which is why adding sources
    // can't shift it.
    EXPECT_EQ(select, DefaultTextID(PSection::psInterface, QStringLiteral("Выбрать")));
    EXPECT_EQ(language.GetTokenByID(select), QStringLiteral("Выбрать"));
    // The section is part of what the ID is made from, so one text in two sections has two IDs.
    EXPECT_NE(language.IDByToken(PSection::psData, QStringLiteral("Болт")), language.IDByToken(PSection::psInterface, QStringLiteral("Болт")));
    // Another build with a text more keeps the IDs of the texts it shares.
    const PLanguage grown = DefaultLanguageOf({first, second, QStringLiteral("u\"Новая папка\"")});
    EXPECT_EQ(grown.IDByToken(PSection::psInterface, QStringLiteral("Выбрать")), select);
    EXPECT_EQ(grown.Count(), language.Count() + 1);
    // The file it is saved as reads back alike.
    const QString file = quillon::testing::TestRoot() + QStringLiteral("/_Default.lng");
    grown.SaveToFile(file);
    PLanguage read(QStringLiteral("_Default"));
    read.LoadFromFile(file);
    EXPECT_EQ(read.Count(), grown.Count());
    EXPECT_EQ(read.IDByToken(PSection::psInterface, QStringLiteral("Новая папка")),
              grown.IDByToken(PSection::psInterface, QStringLiteral("Новая папка")));
}

}  // namespace
