// What both springs' engineering shares: rounding, catalogue lookups, allowable stresses, and the
// catalogue tables as the build writes them.
#include "platform/testing/CaseName.h"
#include "plugins/spring/SpringCore.h"
#include "plugins/spring/tests/SpringTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::spring;
using plugins::spring::testing::LookupFixture;

namespace {

// Both rounding tables use this pair. The input also names the generated case, so inputs within a
// table have to differ.
struct RoundCase {
    double in;
    double out;
};

class RoundCoilsTest : public ::testing::TestWithParam<RoundCase> {};
// A tie goes up in both ranges: 7.75 lies halfway between 7.5 and 8 and gives 8, and 20.5 gives
// 21. Below the tie the value falls back, as 7.74 to 7.5 and 20.4 to 20.
TEST_P(RoundCoilsTest, HalfCoilsUpToTwentyWholeCoilsAbove) {
    EXPECT_DOUBLE_EQ(RoundCoils(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, RoundCoilsTest,
                         ::testing::Values(RoundCase{7.74, 7.5}, RoundCase{7.75, 8}, RoundCase{2.25, 2.5},
                                           RoundCase{20, 20}, RoundCase{20.4, 20}, RoundCase{20.5, 21},
                                           RoundCase{20.6, 21}, RoundCase{35.5, 36}),
    suite::testing::NameOf<&RoundCase::in>());

class RoundLengthTest : public ::testing::TestWithParam<RoundCase> {};
// The size of the input chooses the step. 9.3 goes to the quarter 9.25, 27.3 to the half 27.5, and
// 127.49 to the whole 127. Rounding may reach the next range, as 9.9 gives 10.
TEST_P(RoundLengthTest, QuartersBelowTenHalvesBelowFiftyWholesAbove) {
    EXPECT_DOUBLE_EQ(RoundLength(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, RoundLengthTest,
                         ::testing::Values(RoundCase{9.3, 9.25}, RoundCase{9.9, 10}, RoundCase{9.1, 9},
                                           RoundCase{27.2, 27}, RoundCase{27.3, 27.5}, RoundCase{127.49, 127},
                                           RoundCase{127.5, 128}, RoundCase{650.716, 651}),
    suite::testing::NameOf<&RoundCase::in>());

class SpringCoreTest : public ::testing::Test {
protected:
    // The worked example fills the whole state, so each test sets only the fields it is about.
    void SetUp() override { plugins::spring::testing::SetWorkedExample(f.core.state); }
    LookupFixture f;
};

// Categories 3 and 4 give fixed stresses here, while the wire cases take a share of a strength
// looked up by diameter. For 1.3 the record of 1.4 counts, with a strength of 2400 - 50 * 4 =
// 2200: class 2 takes 0.5 of it, 1100, and class 1 takes 0.3 at 1.4, 660. For 51ХФА-Ш the shares
// are 0.52 and 0.32.
TEST_F(SpringCoreTest, AllowableStressByClassCategoryAndMaterial) {
    struct Case {
        int klass;
        int typ;
        const char16_t* material;
        double d;
        double stress;
    };
    const Case cases[] = {
        {1, 3, u"60С2А", 2, 560},
        {2, 4, u"60С2А", 7, 800},
        {3, 2, u"60С2А", 2, 1350},
        {3, 3, u"60С2А", 2, 1050},
        {1, 4, u"60С2А", 2, 480},
        {2, 3, u"60С2А", 2, 960},
        {3, 1, u"60С2А", 2, 0},
        // Between 1.2 and 1.4 the larger diameter's record counts.
        {2, 1, u"Проволока Б-1", 1.3, 0.5 * (2400 - 50 * 4)},
        {1, 1, u"Проволока Б-1", 1.4, 0.3 * (2400 - 50 * 4)},
        // Above the last diameter the last record counts.
        {2, 1, u"Проволока Б-1", 9, 0.5 * (2400 - 50 * 13)},
        {1, 2, u"Проволока Б-2А-П", 0.5, 0.3 * 2100},
        {2, 2, u"51ХФА-Ш", 0.5, 0.52 * 1900},
        {1, 2, u"51ХФА-Ш", 0.5, 0.32 * 1900},
    };
    for (const Case& c : cases) {
        SpringState& s = f.core.state;
        s.Klass = c.klass;
        s.Typ = c.typ;
        s.materialName = QString::fromUtf16(c.material);
        EXPECT_DOUBLE_EQ(f.core.AllowableStress(c.d), c.stress) << c.klass << "/" << c.typ << " " << c.d;
    }
    // This covers the case that gives 0 as well: a combination without a stress is an ordinary
    // answer and is not reported.
    EXPECT_TRUE(f.prompter.messages.isEmpty());

    // For another material the entered stress is returned unchanged. Class, category and material
    // name still hold the last case's values and must no longer matter.
    f.core.state.otherMaterial = true;
    f.core.state.InpTau = 0;
    EXPECT_DOUBLE_EQ(f.core.AllowableStress(2), 0);
    f.core.state.InpTau = 612;
    EXPECT_DOUBLE_EQ(f.core.AllowableStress(2), 612);
}

TEST_F(SpringCoreTest, MissingStrengthTableIsNamedAndGivesNoStress) {
    SpringState& s = f.core.state;
    s.Klass = 2;
    s.Typ = 2;
    s.materialName = QStringLiteral("60С2А");  // no strength table for it
    EXPECT_DOUBLE_EQ(f.core.AllowableStress(2), 0);
    ASSERT_TRUE(QFile::remove(f.TablePath(1)));
    // Category 1 leads to table 1 even with this material, so the second message names the file
    // removed above. Each failed lookup adds one message and returns 0.
    s.Typ = 1;
    EXPECT_DOUBLE_EQ(f.core.AllowableStress(2), 0);
    EXPECT_EQ(f.prompter.messages,
              (QStringList{QStringLiteral("Spring | База  не доступна"), QStringLiteral("Spring | База SPCES001.DBF не доступна")}));
}

// The neighbours are those of the nearest record, not of the input. For 0.7 the nearest is 0.75,
// so they are 0.5 and 1.0, although 0.7 itself lies between 0.5 and 0.75. The first record has
// nothing below it and serves as its own smaller neighbour.
TEST_F(SpringCoreTest, NearestDiameterAndNeighbours) {
    // Three records are enough to have a first, a middle and a last one.
    f.WriteDiameters({QStringLiteral("0.5"), QStringLiteral("0.75"), QStringLiteral("1.0")});
    const struct {
        double in, nearest, smaller, larger;
    } cases[] = {
        {0.625, 0.5, 0.5, 0.75},  // a tie goes to the smaller
        {0.7, 0.75, 0.5, 1.0},
        {0.3, 0.5, 0.5, 0.75},
        {0.55, 0.5, 0.5, 0.75},
        {1.1, 1.0, 0.75, 0.75},   // the last record's larger neighbour is the one before it
        {0.75, 0.75, 0.5, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(f.core.NearestWireDiameter(c.in), c.nearest) << c.in;
        const DbfNeighbourValues n = f.core.WireDiameterNeighbours(c.in);
        EXPECT_DOUBLE_EQ(n.nearest, c.nearest) << c.in;
        EXPECT_DOUBLE_EQ(n.smaller, c.smaller) << c.in;
        EXPECT_DOUBLE_EQ(n.larger, c.larger) << c.in;
    }
}

// The wire-diameter table the build writes from its source: it opens, and the column the lookups
// scan is ascending, as the nearest-value search needs.
TEST(ShippedTablesTest, WireDiametersAreAscending) {
    dbffile table;
    ASSERT_TRUE(DbfOpen(table, QStringLiteral(SPRING_TABLES_DIR "/spces000.DBF")));
    ASSERT_GT(DbfRecordCount(table), 10u);
    // Starting from 0 also requires the first diameter to be positive; equal neighbours fail too.
    double previous = 0;
    // Record numbers start at 1, so the last one equals the count.
    for (std::uint32_t r = 1; r <= DbfRecordCount(table); ++r) {
        DbfGoTo(table, r);
        const double d = DbfFieldNumber(table, QStringLiteral("DPR"));
        EXPECT_GT(d, previous) << r;
        previous = d;
    }
}

}  // namespace
