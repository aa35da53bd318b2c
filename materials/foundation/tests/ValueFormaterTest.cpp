/*
 * Pins the exact texts of numbers, ranges, tolerances and configuration values, and the reading of
 * numbers back, largely through tables of a value and its text. The decimal separator is one
 * setting for the whole program, so the formatting fixtures hold a TDecimalSeparatorScope with the
 * comma for the length of each case. Cases that need the dot change the setting in their body,
 * after the fixture has set the comma. The reading cases start from the dot and check that it is
 * still in force afterwards.
 */
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/ValueFormater.h"

#include <gtest/gtest.h>

#include "FoundationTestPrinters.h"
#include "platform/testing/CaseName.h"

#include <QLocale>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace materials;

// The Russian-locale copy of every case really runs under the Russian locale: its variables are set before main.
TEST(FoundationTestCopyTest, TheRussianCopyRunsUnderTheRussianLocale) {
    // Only the copy started with SUITE_TEST_COPY set to "ru" checks anything; elsewhere the case
    // is skipped and does not count as failed.
    if (qEnvironmentVariable("SUITE_TEST_COPY") != QStringLiteral("ru")) GTEST_SKIP() << "the original case";
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("ru_RU"));
    EXPECT_EQ(qEnvironmentVariable("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
}

// Display texts are checked with the decimal comma, as the program runs by default.
class FormatWithCommaTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each case, so the comma is in force again before every
    // body, whatever the case before it set.
    TDecimalSeparatorScope separator_{QLatin1Char(',')};
};

// The text of a row is the expected result, the printed form of the row and the source of its case
// name. Without PrintTo GoogleTest would print the raw bytes, which include a pointer that can
// change from run to run.
struct FloatTextCase {
    double value;
    const char* text;
    friend void PrintTo(const FloatTextCase& c, std::ostream* os) { *os << c.text; }
};
class FormatFloatValueTest : public ::testing::TestWithParam<FloatTextCase> {
protected:
    TDecimalSeparatorScope separator_{QLatin1Char(',')};
};

TEST_P(FormatFloatValueTest, TenSignificantDigitsFixedWhileShort) {
    EXPECT_EQ(FormatFloatValue(GetParam().value), QString::fromUtf8(GetParam().text));
}
// Five integer digits stay fixed, while 123456 already takes an exponent. Small values are not
// split by size alone: 0.00012345678 takes an exponent, yet 1E-9 stays fixed and 1E-10 does not.
// Ten significant digits hide the binary tail of 0.1 + 0.2, and they turn 123456789012 into
// 1,234567890E+11, whose last zero is dropped.
INSTANTIATE_TEST_SUITE_P(Table, FormatFloatValueTest, ::testing::Values(
    FloatTextCase{0, "0"}, FloatTextCase{1.5, "1,5"}, FloatTextCase{1500, "1500"}, FloatTextCase{12345, "12345"},
    FloatTextCase{123456, "1,23456E+5"}, FloatTextCase{0.001, "0,001"},
    FloatTextCase{0.00012345678, "1,2345678E-4"}, FloatTextCase{1E-10, "1E-10"}, FloatTextCase{-2.5, "-2,5"},
    FloatTextCase{1E-9, "0,000000001"}, FloatTextCase{1E-11, "1E-11"}, FloatTextCase{7, "7"},
    FloatTextCase{-0.2, "-0,2"}, FloatTextCase{1E20, "1E+20"}, FloatTextCase{0.1 + 0.2, "0,3"},
    FloatTextCase{123456789012.0, "1,23456789E+11"}),
    suite::testing::NameOfRow<&FloatTextCase::text>());

// A property value's number in the usual notation: fixed wherever a reader takes it in at once (a strength in
// pascals, a small fraction), never less fixed than the short form; ten significant digits as there.
class FormatUsualFloatValueTest : public FormatFloatValueTest {};
// The derived fixture keeps the comma but is a suite of its own, so the rows of the short form do
// not run here and it needs its own table.
TEST_P(FormatUsualFloatValueTest, FixedUpToFifteenDigitsAndFourZeros) {
    EXPECT_EQ(FormatFloatValue(GetParam().value, TNotation::Usual), QString::fromUtf8(GetParam().text));
}
// 1234567890.6 is rounded to ten significant digits and gives 1234567891, yet the twelve digits of
// 123456789012 are all kept. 1E15 has sixteen digits and takes an exponent. 1.5E-5 has four zeros
// after the comma and stays fixed; 1E-9 has eight and stays fixed only because the short form
// writes it so.
INSTANTIATE_TEST_SUITE_P(Table, FormatUsualFloatValueTest, ::testing::Values(
    FloatTextCase{0, "0"}, FloatTextCase{1.5, "1,5"}, FloatTextCase{123456, "123456"},
    FloatTextCase{980E6, "980000000"}, FloatTextCase{-2.5E9, "-2500000000"}, FloatTextCase{1234567890.6, "1234567891"},
    FloatTextCase{123456789012.0, "123456789012"}, FloatTextCase{0.00012345678, "0,00012345678"},
    FloatTextCase{1.5E-5, "0,000015"}, FloatTextCase{1E-9, "0,000000001"}, FloatTextCase{1E-11, "1E-11"},
    FloatTextCase{1E15, "1E+15"}, FloatTextCase{0.1 + 0.2, "0,3"}, FloatTextCase{7850, "7850"}),
    suite::testing::NameOfRow<&FloatTextCase::text>());

TEST_F(FormatWithCommaTest, UsualNumbersInRangesAndTolerances) {
    EXPECT_EQ(TValueFormater::FormatRange(200E6, 1.5E9, TNotation::Usual), QStringLiteral("200000000 - 1500000000"));
    // The arguments are the nominal value and the lower and upper limits, while the text shows
    // deviations from the nominal: 970E6 and 990E6 around 980E6 are both 10000000 away.
    EXPECT_EQ(TValueFormater::FormatTolerance(980E6, 970E6, 990E6, TNotation::Usual),
              QStringLiteral("980000000(±10000000)"));
    // Unequal deviations are written upper first: 990E6 - 980E6 is +10000000 and 975E6 - 980E6 is
    // -5000000.
    EXPECT_EQ(TValueFormater::FormatTolerance(980E6, 975E6, 990E6, TNotation::Usual),
              QStringLiteral("980000000(+10000000;-5000000)"));
}

TEST_F(FormatWithCommaTest, FollowsTheProgramSeparator) {
    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(FormatFloatValue(-2.5), QStringLiteral("-2.5"));
    EXPECT_EQ(FormatFloatValue(123456), QStringLiteral("1.23456E+5"));
}

// The C library's numbers follow the locale Qt takes from the environment (a Russian one writes "1,5"); the
// program's texts follow only the program's separator.
TEST_F(FormatWithCommaTest, IgnoresTheCLibraryLocale) {
    // The returned pointer refers to storage that a later setlocale call may overwrite, so the
    // name is copied before the locale changes.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale is not installed and nothing was changed, so skipping here
    // needs no restoring.
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) GTEST_SKIP() << "no ru_RU.UTF-8 locale (./dev test makes it)";
    SetDecimalSeparator(QLatin1Char('.'));
    // Results are only collected while the Russian locale is set and are compared after the old
    // one is back.
    const QString fixed = FormatFloatValue(1.5), exponent = FormatFloatValue(123456);
    double parsed = 0;
    const bool ok = TryParseFloat(QStringLiteral("2.25"), parsed);
    SetDecimalSeparator(QLatin1Char(','));
    const QString comma = FormatFloatValue(-0.75);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(fixed, QStringLiteral("1.5"));
    EXPECT_EQ(exponent, QStringLiteral("1.23456E+5"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(parsed, 2.25);
    EXPECT_EQ(comma, QStringLiteral("-0,75"));
}

TEST_F(FormatWithCommaTest, SignedTextsRangesAndTolerances) {
    EXPECT_EQ(SignedFloatText(0), QStringLiteral("0"));
    EXPECT_EQ(SignedFloatText(0.5), QStringLiteral("+0,5"));
    EXPECT_EQ(SignedFloatText(-0.5), QStringLiteral("-0,5"));
    EXPECT_EQ(TValueFormater::FormatRange(1.5, 20), QStringLiteral("1,5 - 20"));
    EXPECT_EQ(TValueFormater::FormatTolerance(10, 9.5, 10.5), QStringLiteral("10(±0,5)"));
    EXPECT_EQ(TValueFormater::FormatTolerance(10, 9.9, 10.2), QStringLiteral("10(+0,2;-0,1)"));
    // Two zero deviations are written out as a pair, not as ±0.
    EXPECT_EQ(TValueFormater::FormatTolerance(10, 10, 10), QStringLiteral("10(0;0)"));
    // The nominal may lie outside its limits. Both deviations are then positive, and since their
    // signs agree the text is not shortened to ±0,1.
    EXPECT_EQ(TValueFormater::FormatTolerance(10, 10.1, 10.1), QStringLiteral("10(+0,1;+0,1)"));
}

// Deviations computed in binary differ in their last bits (0.4 - 0.3 and 0.2 - 0.3); as shown they are alike,
// and a tolerance is symmetric when it reads so.
TEST_F(FormatWithCommaTest, ToleranceIsSymmetricWhenBothDeviationsShowAlike) {
    EXPECT_EQ(TValueFormater::FormatTolerance(0.3, 0.2, 0.4), QStringLiteral("0,3(±0,1)"));
    EXPECT_EQ(TValueFormater::FormatTolerance(0.3, 0.2, 0.5), QStringLiteral("0,3(+0,2;-0,1)"));
}

// The value counts only in accepted rows; refused rows carry a placeholder 0 that is not compared.
struct TryParseFloatCase {
    const char* text;
    bool accepted;
    double value;
    friend void PrintTo(const TryParseFloatCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};
class TryParseFloatTest : public ::testing::TestWithParam<TryParseFloatCase> {};

TEST_P(TryParseFloatTest, ReadsEitherSeparatorAndRestoresTheProgramSeparator) {
    TDecimalSeparatorScope separator(QLatin1Char('.'));
    // An unlikely starting value, so that a call which reports success without storing a number
    // fails the comparison.
    double value = -12345;
    EXPECT_EQ(TryParseFloat(QString::fromUtf8(GetParam().text), value), GetParam().accepted);
    if (GetParam().accepted) EXPECT_DOUBLE_EQ(value, GetParam().value);
    EXPECT_EQ(DecimalSeparator(), QLatin1Char('.'));
}
// The exponent letter may be Latin or Cyrillic, as in the rows with Е and е. Spaces around a
// number are accepted but not inside it, so "1 000" is refused, as are two separators in one text.
// 1E400 is beyond the range of a double and is refused instead of becoming infinity.
INSTANTIATE_TEST_SUITE_P(Table, TryParseFloatTest, ::testing::Values(
    TryParseFloatCase{"1,5", true, 1.5}, TryParseFloatCase{"1.5", true, 1.5}, TryParseFloatCase{"1,5Е3", true, 1500},
    TryParseFloatCase{"1,5е3", true, 1500}, TryParseFloatCase{"-2e-3", true, -0.002}, TryParseFloatCase{" 42 ", true, 42},
    TryParseFloatCase{"+7", true, 7}, TryParseFloatCase{"1,5.3", false, 0}, TryParseFloatCase{"1 000", false, 0}, TryParseFloatCase{"", false, 0},
    TryParseFloatCase{"abc", false, 0}, TryParseFloatCase{"1e", false, 0}, TryParseFloatCase{"1E400", false, 0},
    TryParseFloatCase{"inf", false, 0}, TryParseFloatCase{"nan", false, 0}, TryParseFloatCase{"1,2,3", false, 0}),
    suite::testing::NameOfRow<&TryParseFloatCase::text>());

// A result of zero does not tell a refused text from a real "0"; a caller who must know uses
// TryParseFloat.
TEST(ParseFloatTest, RefusedTextGivesZero) {
    EXPECT_DOUBLE_EQ(ParseFloat(QStringLiteral("2,25")), 2.25);
    EXPECT_DOUBLE_EQ(ParseFloat(QStringLiteral("x")), 0);
}

TEST(ValueFormaterTest, ConfigurationBooleansAndIntegers) {
    EXPECT_EQ(TValueFormater::BoolToText(true), QStringLiteral("1"));
    EXPECT_EQ(TValueFormater::BoolToText(false), QStringLiteral("0"));
    // Only "1" and the single letters t and y, in either case, mean true; whole words such as
    // "yes" and "true" do not.
    for (const char* yes : {"1", "t", "T", "y", "Y"}) EXPECT_TRUE(TValueFormater::TextToBool(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"yes", "2", "", "true", "0", "n"}) EXPECT_FALSE(TValueFormater::TextToBool(QString::fromLatin1(no))) << no;
    EXPECT_EQ(TValueFormater::IntToText(-15), QStringLiteral("-15"));
    EXPECT_EQ(TValueFormater::TextToInt(QStringLiteral("-15")), -15);
    // Trailing letters refuse the whole text, so the result is 0 and not 12. The next text is
    // beyond a 32-bit integer and also gives 0, not a wrapped number.
    EXPECT_EQ(TValueFormater::TextToInt(QStringLiteral("12a")), 0);
    EXPECT_EQ(TValueFormater::TextToInt(QStringLiteral("99999999999")), 0);
}
