/*
 * Pins the exact names CaseName makes from text, numbers and joined parts, and those the NameOf
 * and NameOfRow generators take from a table row.
 */
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

using suite::testing::CaseName;

namespace {

struct NameCase {
    const char* text;
    const char* name;
};

class CaseNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CaseNameTest, ReadableTextBecomesAValidStableName) {
    EXPECT_EQ(CaseName(QString::fromUtf8(GetParam().text)), GetParam().name);
}

// The expected name also names the case in gtest, so each row needs a different one of letters,
// digits and underscores. A minus before a number is spelled out (-1.5 gives minus1p5), but
// between characters it only separates (a-1 gives a_1).
INSTANTIATE_TEST_SUITE_P(Table, CaseNameTest, ::testing::Values(
    NameCase{"Plain", "Plain"}, NameCase{"two words", "two_words"}, NameCase{"Ст3сп", "St3sp"},
    NameCase{"Щека Ёж", "Shcheka_Ezh"}, NameCase{"объём", "obem"}, NameCase{"-1.5", "minus1p5"},
    NameCase{"a-1", "a_1"}, NameCase{"1,25 mm", "1p25_mm"}, NameCase{"a..b", "a_b"}, NameCase{"  (x)  ", "x"},
    NameCase{"", "empty"}, NameCase{"  ", "blanks"}, NameCase{"%%", "symbols"}),
    suite::testing::NameOf<&NameCase::name>());

TEST(CaseNameParts, PartsAreJoinedAndNumbersWrittenTheSameInEveryLocale) {
    EXPECT_EQ(CaseName(QStringLiteral("Круг"), 12, 0.1, true), "Krug_12_0p1_true");
    EXPECT_EQ(CaseName(std::string("a b"), -3), "a_b_minus3");
    EXPECT_EQ(CaseName(1e-5), "1e_05");
    EXPECT_EQ(CaseName(u"Лист"), "List");
}

struct Row {
    const char* name;
    double size;
};

TEST(CaseNameParts, TheGeneratorsOfTablesNameARowByAMemberOrByItsPlaceAndAMember) {
    // The second argument is the row's index, which NameOfRow puts before the member: 3 gives
    // 3_Stal_45.
    const ::testing::TestParamInfo<Row> info(Row{"Сталь 45", 1.5}, 3);
    EXPECT_EQ(suite::testing::NameOf<&Row::name>()(info), "Stal_45");
    EXPECT_EQ(suite::testing::NameOf<&Row::size>()(info), "1p5");
    EXPECT_EQ(suite::testing::NameOfRow<&Row::name>()(info), "3_Stal_45");
}

}  // namespace
