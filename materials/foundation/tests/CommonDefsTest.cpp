/*
 * Pins the captions, identifiers, user name, shell errors and colour texts that the foundation's
 * common helpers return. Single cases call a function directly, while the two colour parsers are
 * driven by tables whose rows pair a text with the expected result. Captions are compared
 * literally, so a changed wording fails here. The user domain is state that outlives the call
 * setting it, which is why the test that sets it also clears it.
 */
#include "materials/foundation/ColorUtils.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FoundationTestPrinters.h"
#include "platform/testing/CaseName.h"

using namespace materials;

// A number outside the known range, a negative one included, gives the empty text and not an
// error. The ranges differ: PropTypeText has nothing for 7, while PropDefCaption still answers 7
// and stops at 8.
TEST(CommonDefsTest, ModeAndKindCaptionsAreTheRegisteredTexts) {
    EXPECT_EQ(GetModeCaption(0), QStringLiteral("Добавление"));
    EXPECT_EQ(GetModeCaption(1), QStringLiteral("Изменение"));
    EXPECT_EQ(GetModeCaption(2), QStringLiteral("Информация"));
    EXPECT_EQ(GetModeCaption(7), QString());
    EXPECT_EQ(GetModeCaption(-1), QString());
    EXPECT_EQ(PropTypeText(5), QStringLiteral("цвет и оптические свойства"));
    EXPECT_EQ(PropTypeText(7), QString());
    EXPECT_EQ(PropDefCaption(0), QStringLiteral("измеряемое"));
    EXPECT_EQ(PropDefCaption(7), QStringLiteral("Свойства производителей/поставщиков"));
    EXPECT_EQ(PropDefCaption(8), QString());
    EXPECT_EQ(EditModeFor(true), emUpdate);
    EXPECT_EQ(EditModeFor(false), emInform);
}

TEST(CommonDefsTest, GuidIdentifiers) {
    EXPECT_EQ(GuidToIdentifier(QStringLiteral("{4DBD5118-AFFD-58BC-B5C8-0015BC48A769}")),
              QStringLiteral("V4DBD5118AFFD58BCB5C80015BC48A769"));
    static const QRegularExpression identifier(QStringLiteral("^V[0-9A-F]{32}$"));
    const QString a = NewGuidIdentifier();
    EXPECT_TRUE(identifier.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, NewGuidIdentifier());
}

TEST(CommonDefsTest, UserNameIsDomainBackslashLogin) {
    SetUserDomain(QStringLiteral("ZAVOD"));
    EXPECT_TRUE(GetCurrentUserName().startsWith(QStringLiteral("ZAVOD\\")));
    // The domain and its backslash take 6 characters, so a longer name proves that a login
    // follows.
    EXPECT_GT(GetCurrentUserName().size(), 6);
    SetUserDomain(QString());
    EXPECT_TRUE(GetCurrentUserName().contains(QLatin1Char('\\')));
}

TEST(CommonDefsTest, ShellRefusesMissingFilesWithTheSystemTexts) {
    QTemporaryDir dir;
    try {
        ExecuteShellFile(dir.filePath(QStringLiteral("missing.pdf")));
        FAIL() << "no error";
    } catch (const EMaterialsError& error) {
        // The message is compared with ShellErrorText's own answer for 2, so the exception and the
        // table cannot drift apart.
        EXPECT_EQ(error.Message(), ShellErrorText(2));
    }
    EXPECT_THROW(ExecuteShellFile(dir.filePath(QStringLiteral("no/such/folder/a.txt"))), EMaterialsError);
    EXPECT_EQ(ShellErrorText(5), QStringLiteral("Отказано в доступе."));
    EXPECT_EQ(ShellErrorText(31), QStringLiteral("Нет приложения, ассоциированного с данным типом файлов."));
    EXPECT_EQ(ShellErrorText(0), QString());
}

TEST(ColorUtilsTest, NamesOfStandardColoursAndTextsOfOthers) {
    ASSERT_EQ(StandardColors().size(), 16u);
    EXPECT_EQ(StandardColors().front().first, QStringLiteral("Черный"));
    EXPECT_EQ(ColorToName(RGBColor(255, 0, 0)), QStringLiteral("Красный"));
    EXPECT_EQ(ColorToName(RGBColor(1, 2, 3)), QStringLiteral("1.2.3"));
    // A colour outside the sixteen falls back to black here, while ColorToName writes its three
    // numbers.
    EXPECT_EQ(GetStandardColor(RGBColor(1, 2, 3)), clBlack);
    EXPECT_EQ(GetStandardColor(RGBColor(0, 255, 255)), RGBColor(0, 255, 255));
}

struct ColorTextCase {
    const char* text;
    TColor color;
    friend void PrintTo(const ColorTextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};
class ColorFromTextTest : public ::testing::TestWithParam<ColorTextCase> {};
TEST_P(ColorFromTextTest, ReadsThreeNumbersOrGivesSilver) {
    EXPECT_EQ(ColorFromText(QString::fromLatin1(GetParam().text)), GetParam().color);
}
// A number above 255 is not refused but keeps its low byte, so 256.1.2 has a red of 0. A final dot
// is accepted; fewer than three numbers, or a piece that is no number, give silver.
INSTANTIATE_TEST_SUITE_P(Table, ColorFromTextTest, ::testing::Values(
    ColorTextCase{"1.2.3", RGBColor(1, 2, 3)}, ColorTextCase{"255.0.0.", RGBColor(255, 0, 0)},
    ColorTextCase{"256.1.2", RGBColor(0, 1, 2)}, ColorTextCase{"1.2", clSilver}, ColorTextCase{"1", clSilver},
    ColorTextCase{"a.2.3", clSilver}, ColorTextCase{"1.2.x", clSilver}, ColorTextCase{"", clSilver}),
    suite::testing::NameOfRow<&ColorTextCase::text>());

struct ColorValueCase {
    const char* text;
    bool accepted;
    std::array<std::uint8_t, 9> values;
    friend void PrintTo(const ColorValueCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};
class ParseColorValueTextTest : public ::testing::TestWithParam<ColorValueCase> {};
TEST_P(ParseColorValueTextTest, NineNumbersWithTheFirstThreeClosedByDots) {
    std::array<std::uint8_t, 9> values{};
    EXPECT_EQ(ParseColorValueText(QString::fromLatin1(GetParam().text), values), GetParam().accepted);
    // After a refusal the array is not compared, so this test promises nothing about its contents.
    if (GetParam().accepted) { EXPECT_EQ(values, GetParam().values); }
}
// The third number needs its closing dot: 255.0.0 is refused, 255.0.0. is accepted. Later numbers
// that are absent stay 0, as does an unreadable last piece, but an unreadable fourth with a dot
// behind it refuses the whole text. 300 becomes 300 - 256 = 44.
INSTANTIATE_TEST_SUITE_P(Table, ParseColorValueTextTest, ::testing::Values(
    ColorValueCase{"255.0.0", false, {}}, ColorValueCase{"255.0.0.", true, {255, 0, 0, 0, 0, 0, 0, 0, 0}},
    ColorValueCase{"1.2.3.4.5.6.7.8.9", true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    ColorValueCase{"1.2.3.4.x", true, {1, 2, 3, 4, 0, 0, 0, 0, 0}},
    ColorValueCase{"1.2.3.x.5", false, {}}, ColorValueCase{"1.b.3.", false, {}},
    ColorValueCase{"300.2.3.4", true, {44, 2, 3, 4, 0, 0, 0, 0, 0}}),
    suite::testing::NameOfRow<&ColorValueCase::text>());

