/*
 * Pins down the lookup data and text conversions the joint model rests on: pitches per diameter,
 * clearance holes, views, joint types and numbers written as text. The tests share no state; they
 * call lookup functions and compare the answers with fixed values. Two tests walk a whole table
 * for order and contiguity, and others compare picked rows with known ISO sizes, so an edited row
 * can fail on its place in the table or on its value.
 */
#include "quillon/component/TKRConsts.h"
#include "quillon/component/TKRManager.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace quillon {
namespace {

// Asks for both pitch lists in one call and returns one of them; second selects the other list.
QStringList steps(const QString& diameter, bool second = false) {
    QStringList first;
    QStringList other;
    GetStepsForDiameter(diameter, &first, &other);
    return second ? other : first;
}

TEST(TKRConstsTest, TheThreadTableHasItsRowsInOrderAndOneDiameterListPerSize) {
    const std::vector<ThreadRow>& table = ThreadTable();
    ASSERT_EQ(table.size(), 450u);
    const QStringList& diameters = ThreadDiameters();
    // ASSERT rather than EXPECT, because front() and back() below are undefined on an empty list.
    ASSERT_EQ(diameters.size(), 147);
    EXPECT_EQ(diameters.front(), "0.25");
    EXPECT_EQ(diameters.back(), "600");
    // Holds the diameters of the rows already passed, so a diameter that comes back after another
    // one has started is caught.
    std::set<QString> seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].firstPitch, table[i].secondPitch) << i;
        // Shortest form: no trailing zero after the point, no exponent.
        for (const QString& text : {table[i].diameter, table[i].firstPitch})
            EXPECT_EQ(text, FloatToTextSep(QLatin1Char('.'), text.toDouble())) << text.toStdString();
        if (i > 0) {
            const double previous = table[i - 1].diameter.toDouble();
            const double current = table[i].diameter.toDouble();
            // Equal diameters are allowed here, but their pitches must then rise strictly, so no
            // pair of diameter and pitch can occur twice.
            EXPECT_LE(previous, current) << i;
            if (previous == current)
                EXPECT_LT(table[i - 1].firstPitch.toDouble(), table[i].firstPitch.toDouble()) << i;
            else
                EXPECT_FALSE(seen.count(table[i].diameter)) << "rows of one diameter are contiguous: " << i;
        }
        // Has to follow the checks: inserted earlier, the first row of each diameter would find
        // itself and fail.
        seen.insert(table[i].diameter);
    }
}

TEST(TKRConstsTest, PitchesOfADiameterEndWithTheLargestAndAnUnknownDiameterGivesZero) {
    EXPECT_EQ(steps("12"), (QStringList{"0.5", "0.75", "1.25", "1.5", "1.75"}));
    EXPECT_EQ(steps("24"), (QStringList{"0.75", "1", "2", "3"}));
    // An unknown diameter gives one entry, "0", and not an empty list, so a caller may still take
    // back().
    EXPECT_EQ(steps("13"), QStringList{"0"});
    EXPECT_EQ(steps("13", true), QStringList{"0"});
    EXPECT_EQ(steps("600"), QStringList{"6"});
    EXPECT_EQ(steps("0.25"), QStringList{"0.075"});
    // The match is textual: a trailing zero finds nothing.
    EXPECT_EQ(steps("10.0"), QStringList{"0"});
    // Either list may be left out; none at all does nothing.
    QStringList second{"x"};
    // The list starts with an old entry; only its last element is checked, so nothing is said here
    // about whether "x" stays.
    GetStepsForDiameter(QStringLiteral("10"), nullptr, &second);
    EXPECT_EQ(second.back(), "1.5");
    GetStepsForDiameter(QStringLiteral("10"), nullptr, nullptr);
}

// ISO 261: the coarse pitch of each common size is its largest pitch in the table.
TEST(TKRConstsTest, TheLargestPitchesAreTheCoarsePitchesOfIso261) {
    const std::vector<std::pair<QString, QString>> coarse = {
        {"6", "1"},    {"8", "1.25"}, {"10", "1.5"}, {"12", "1.75"}, {"16", "2"},   {"20", "2.5"}, {"24", "3"},
        {"30", "3.5"}, {"36", "4"},   {"42", "4.5"}, {"48", "5"},    {"56", "5.5"}, {"64", "6"}};
    // Taking back() as the largest pitch relies on the ascending order checked in the table test.
    for (const auto& [diameter, pitch] : coarse)
        EXPECT_EQ(steps(diameter).back(), pitch) << diameter.toStdString();
}

TEST(TKRConstsTest, TheClearanceHolesCoverTheRangeWithoutGapsAndFollowIso273Fine) {
    const std::vector<ClearanceHoleRow>& table = ClearanceHoleTable();
    ASSERT_EQ(table.size(), 50u);
    EXPECT_EQ(table.front().lower, 1.1);
    EXPECT_EQ(table.back().upper, 165);
    for (std::size_t i = 1; i < table.size(); ++i) {
        // The comparison is exact: neighbouring rows must hold the same number, not nearly the
        // same, or a hole between the two would match no row.
        EXPECT_EQ(table[i - 1].upper, table[i].lower) << i;
        EXPECT_LT(table[i - 1].thread, table[i].thread) << i;
    }
    // ISO 273, fine series: the hole each common thread starts at.
    const std::vector<std::pair<double, double>> fine = {{6, 6.4},  {8, 8.4},  {10, 10.5}, {12, 13}, {16, 17},
                                                         {20, 21},  {24, 25},  {30, 31},   {36, 37}};
    for (const auto& [thread, hole] : fine) {
        // Without this flag a thread missing from the table would pass, since the inner check
        // would not run.
        bool found = false;
        for (const ClearanceHoleRow& row : table)
            if (row.thread == thread) {
                EXPECT_EQ(row.lower, hole) << thread;
                found = true;
            }
        EXPECT_TRUE(found) << thread;
    }
}

TEST(TKRConstsTest, HolesAndThreadsTurnIntoEachOther) {
    struct Case {
        double hole;
        double thread;
    };
    // A row includes its lower end and excludes its upper one. The row of thread 10 runs from 10.5
    // to 13, so 11 and 12.999 give 10, while 13 gives 12. Below 1.1 and from 165 up the answer is
    // -1.
    for (const Case& c : {Case{11, 10}, Case{13, 12}, Case{1.1, 1}, Case{12.999, 10}, Case{164.9, 150}, Case{1.0999, -1},
                          Case{165, -1}, Case{0.5, -1}})
        EXPECT_EQ(ThreadDiameterForHole(c.hole), c.thread) << c.hole;
    // The answer is the upper end of the thread's row, not the hole it starts at: 10 gives 13
    // although its row starts at 10.5. A size that is no thread in the table gives 0, not -1.
    EXPECT_EQ(ClearanceHoleDiameter(10), 13);
    EXPECT_EQ(ClearanceHoleDiameter(36), 40);
    EXPECT_EQ(ClearanceHoleDiameter(13), 0);
    EXPECT_EQ(ClearanceHoleDiameter(11), 0);
}

TEST(TKRConstsTest, ViewsAndJoiningTypesByName) {
    EXPECT_EQ(ViewByName(QStringLiteral("Сверху")), svTop);
    EXPECT_EQ(ViewByName(QStringLiteral("сверху")), -1);
    // The flag switches between two numberings, so one view is 5 with true and 2 with false; an
    // index from one must not be used with the other.
    EXPECT_EQ(TKRManager::GetViewIndexFromName(QStringLiteral("Сверху"), true), 5);
    EXPECT_EQ(TKRManager::GetViewIndexFromName(QStringLiteral("Сверху"), false), 2);
    EXPECT_EQ(TKRManager::GetViewIndexFromName(QStringLiteral("Слева"), true), 4);
    EXPECT_EQ(TKRManager::GetViewIndexFromName(QStringLiteral("Спереди"), true), 1);
    EXPECT_EQ(TKRManager::GetViewIndexFromName(QStringLiteral("Снизу"), true), -1);
    EXPECT_EQ(JoiningTypeByOID(QStringLiteral("A259_839C6856C6D54DC4")), jtStud);
    EXPECT_EQ(JoiningTypeByOID(QStringLiteral("A259_F5B7986EB22E4B73")), jtEyeBoltAperture);
    // OIDs are matched with regard to case, and whatever is not found becomes jtUnknown, for which
    // JoiningTypeData still answers, with command 0.
    EXPECT_EQ(JoiningTypeByOID(QStringLiteral("a259_839c6856c6d54dc4")), jtUnknown);
    EXPECT_EQ(JoiningTypeByOID(QString()), jtUnknown);
    EXPECT_EQ(JoiningTypeData(jtBoltAperture).command, 768);
    EXPECT_EQ(JoiningTypeData(jtUnknown).command, 0);
    // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(JoiningTypeData(jtEyeBolt).defaultValueName, "EYEBOLT_JOIN_DEFAULT_CONFIG");
}

TEST(TKRConstsTest, NumbersAreWrittenInShortestFormWithTheGivenSeparator) {
    EXPECT_EQ(FloatToTextSep(QLatin1Char('.'), 60), "60");
    EXPECT_EQ(FloatToTextSep(QLatin1Char('.'), 1.25), "1.25");
    EXPECT_EQ(FloatToTextSep(QLatin1Char(','), 12.5), "12,5");
    // The sum is 0.30000000000000004 as a double, so the text is rounded to fewer digits than an
    // exact round trip needs.
    EXPECT_EQ(FloatToTextSep(QLatin1Char('.'), 0.1 + 0.2), "0.3");
    EXPECT_EQ(TextToFloat(QStringLiteral("12,5")), 12.5);
    // Unreadable text gives 0, which a caller cannot tell from a written zero.
    EXPECT_EQ(TextToFloat(QStringLiteral("abc")), 0);
}

}  // namespace
}  // namespace quillon
