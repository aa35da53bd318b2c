// The compression spring's engineering: CalcSpring and the design search with its formulas.
#include "plugins/pressel/CompressionCalc.h"
#include "plugins/pressel/tests/PresselTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::pressel;
using namespace plugins::spring;
using plugins::pressel::testing::PresselLogicFixture;

namespace {

// Each test starts from the worked example that SetUp writes into the core's state; a test then
// changes single inputs and calls CalcSpring, which leaves its results in that same state.
class CompressionCalcTest : public ::testing::Test {
protected:
    void SetUp() override { plugins::spring::testing::SetWorkedExample(f.core.state); }
    PresselLogicFixture f;
};

TEST_F(CompressionCalcTest, WorkedExample) {
    f.core.CalcSpring();
    const SpringState& s = f.core.state;
    EXPECT_NEAR(s.f2, 37.146, 5e-4);
    EXPECT_NEAR(s.f3, 41.274, 5e-4);
    EXPECT_DOUBLE_EQ(s.n1, 11.5);
    // The solid length follows (n1 + 1 - 1.5) * d, here (11.5 + 1 - 1.5) * 2 = 22.
    EXPECT_NEAR(s.L3, 22, 1e-9);
    // The tight tolerance pins rounding to two decimals: 22 + 41.274 is expected as 63.27, and L2
    // as 63.27 - 37.15 = 26.12.
    EXPECT_NEAR(s.L0, 63.27, 1e-9);
    EXPECT_NEAR(s.L1, 63.27, 1e-9);
    EXPECT_NEAR(s.L2, 26.12, 1e-9);
    EXPECT_NEAR(s.H, 37.15, 1e-9);
    EXPECT_NEAR(s.Tau, 739.81, 5e-3);
    EXPECT_DOUBLE_EQ(s.Lr, 651);
    EXPECT_NEAR(s.Mass, 0.016361, 5e-7);
    EXPECT_NEAR(s.C, 2.6920, 5e-5);
    // Class 2, category 2, "Проволока Б-2": half the strength of the fixture's 2.000 record.
    EXPECT_DOUBLE_EQ(s.rTau, 0.5 * (2000 - 50 * 7));
    // About 825 / 739.81 = 1.115, so the example passes the limit of 1 that the design search is
    // held to.
    EXPECT_NEAR(s.safety, s.rTau / s.Tau, 1e-12);
}

TEST_F(CompressionCalcTest, FloatingPointErrorLeavesTwiceTheTargets) {
    SpringState& s = f.core.state;
    s.targetH = 35;
    s.targetL2 = 30;
    s.d = s.D1;  // the index is 0
    f.core.CalcSpring();
    EXPECT_DOUBLE_EQ(s.H, 70);
    EXPECT_DOUBLE_EQ(s.L2, 60);

    // n = 0 fails only at the rate: everything before it stands.
    SetUp();
    // SetUp has just put back a usable d, so the zero coil count is the only bad input left.
    s.n = 0;
    f.core.CalcSpring();
    // With no working coils n1 is just the 1.5 end coils, which gives 2; H, on the next line,
    // still falls back to twice its target of 35.
    EXPECT_DOUBLE_EQ(s.L3, (1.5 + 1 - 1.5) * 2);
    EXPECT_DOUBLE_EQ(s.H, 70);
    EXPECT_TRUE(f.prompter.messages.isEmpty());
}

class DesignSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    }
    PresselLogicFixture f;
};

TEST_F(DesignSearchTest, DefaultsGiveAdmissibleCandidatesAndTheOwnRowLast) {
    ASSERT_EQ(RunDesignSearch(f.core), SearchOutcome::Done);
    const CandidateLists& c = f.core.candidates;
    ASSERT_GE(c.count, 2);
    ASSERT_LE(c.count, 9);
    // The clearance of 0.1 is taken off the full force: F3 = F2 / (1 - 0.1), about 111.11 for F2 =
    // 100.
    EXPECT_NEAR(f.core.state.F3, 100 / 0.9, 1e-9);
    // Candidates sit in rows 1 to count - 1, and row count is the own row, hence the strict bound.
    // Recalculating each pair overwrites d, n and the results in the shared state, so F3 is
    // checked before the loop.
    for (int i = 1; i < c.count; ++i) {
        f.core.state.d = c.d[std::size_t(i)];
        f.core.state.n = c.n[std::size_t(i)];
        f.core.CalcSpring();
        EXPECT_GE(f.core.state.safety, 1) << i;
        EXPECT_DOUBLE_EQ(spring::RoundCoils(c.n[std::size_t(i)]), c.n[std::size_t(i)]);
    }
    // The own row starts out as a copy of candidate 1.
    EXPECT_EQ(c.d[std::size_t(c.count)], c.d[1]);
    EXPECT_EQ(c.n[std::size_t(c.count)], c.n[1]);
    EXPECT_TRUE(f.prompter.messages.isEmpty());
}

TEST_F(DesignSearchTest, NoAdmissibleCandidateLeavesOneRowACopyOfCandidateOne) {
    // Category 3 of class 1 allows 560 MPa; a 0.1 clearance with this force asks for far more.
    SpringState& s = f.core.state;
    s.Klass = 1;
    s.Typ = 3;
    s.F2 = 2000;
    s.D1 = 12;
    ASSERT_EQ(RunDesignSearch(f.core), SearchOutcome::Done);
    const CandidateLists& c = f.core.candidates;
    // With a count of 1 the own row is row 1 itself, so a loop over candidates like the one in the
    // test above would make no pass.
    ASSERT_EQ(c.count, 1);
    // Candidate 1 is the strength diameter with the length formula's coils.
    EXPECT_GT(c.d[1], 0);
}

TEST_F(DesignSearchTest, RoundLimitEndsTheSecondStage) {
    // A limit of 0 allows no rounds at all, so the outcome doesn't depend on the input.
    EXPECT_EQ(RunDesignSearch(f.core, 0), SearchOutcome::RoundLimit);
}

TEST_F(DesignSearchTest, LostTableIsReportedOnceAndEndsTheSearch) {
    ASSERT_TRUE(QFile::remove(f.TablePath(2)));
    EXPECT_EQ(RunDesignSearch(f.core), SearchOutcome::TableLost);
    // Comparing the whole list also proves that the message isn't repeated.
    EXPECT_EQ(f.prompter.messages, QStringList{QStringLiteral("Pressel | База spces002.DBF не доступна")});
}

}  // namespace
