// The extension spring's calculation and its design search on the fixture tables.
#include "plugins/tensel/tests/TenselWindowTestSupport.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/spring/ResultFiles.h"
#include "plugins/spring/SpringReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace plugins::tensel {
namespace {

using testing::SetWorkedExample;
using testing::TenselFixture;

TEST(ExtensionCalc, WorkedExampleGivesTheLengthsOfTheBodyAndHooksAndTheExtensions) {
    TenselFixture f;
    SpringState& s = f.core.state;
    SetWorkedExample(s);
    f.core.CalcSpring();
    EXPECT_DOUBLE_EQ(s.D, 18);
    EXPECT_DOUBLE_EQ(s.L0, 82);
    EXPECT_NEAR(s.f2, 37.15, 0.005);
    EXPECT_DOUBLE_EQ(s.L2, 119.15);
    EXPECT_DOUBLE_EQ(s.L1, 82);
    EXPECT_DOUBLE_EQ(s.H, 37.15);
    EXPECT_DOUBLE_EQ(s.f1, 0);
    // rTau is the lookup's: 0.5 × Rm of "Проволока Б-2" at d 2 (fixture: 2000 − 7 × 50).
    EXPECT_DOUBLE_EQ(s.rTau, 825);
    EXPECT_NEAR(s.safety, s.rTau / s.Tau, 1e-12);
    EXPECT_NEAR(s.C, 16.0 * 78500 / 8 / (18.0 * 18 * 18) / 10, 1e-9);
}

TEST(ExtensionCalc, InitialTensionLowersTheLoadedLengthsButNotTheFreeLengthOrTheStroke) {
    // Only F0 changes (F1 stays 0): the stroke counts from F1 to F2 and keeps its length.
    for (double F0 : {5.0, 20.0}) {
        TenselFixture f;
        SpringState& s = f.core.state;
        SetWorkedExample(s);
        f.core.CalcSpring();
        const double L1 = s.L1, L2 = s.L2, L3 = s.L3;
        s.F0 = F0;
        f.core.CalcSpring();
        EXPECT_DOUBLE_EQ(s.L0, 82) << F0;
        EXPECT_NEAR(s.H, 37.15, 0.011) << F0;
        EXPECT_LT(s.L1, L1) << F0;
        EXPECT_LT(s.L2, L2) << F0;
        EXPECT_LT(s.L3, L3) << F0;
        // F1 = F0: the coils have not parted yet.
        s.F1 = F0;
        f.core.CalcSpring();
        EXPECT_DOUBLE_EQ(s.f1, 0);
        EXPECT_DOUBLE_EQ(s.L1, s.L0);
    }
}

TEST(ExtensionCalc, FailuresDoubleTheTargetsAndOtherMaterialIgnoresTheTables) {
    TenselFixture f;
    SpringState& s = f.core.state;
    SetWorkedExample(s);
    s.n = 0;
    f.core.CalcSpring();
    EXPECT_DOUBLE_EQ(s.H, 70);
    EXPECT_DOUBLE_EQ(s.L2, 250);

    SetWorkedExample(s);
    s.otherMaterial = true;
    s.InpTau = 640;
    QFile::remove(f.TablePath(2));
    f.core.CalcSpring();
    EXPECT_DOUBLE_EQ(s.rTau, 640);
    EXPECT_TRUE(f.prompter.messages.isEmpty());
}

// A length beyond what a double holds fails as any other arithmetic: the stroke between a length far below the free
// length (F1 under F0) and one far above it becomes twice the target, as does the length at F2, never infinite.
TEST(ExtensionCalc, LengthsBeyondWhatADoubleHoldsDoubleTheTargets) {
    TenselFixture f;
    SpringState& s = f.core.state;
    SetWorkedExample(s);
    s.F0 = 100;
    s.F1 = 0;
    s.F2 = 200;
    // A wire so thin on so soft a material that the extensions are ±1e308, finite, and their difference is not.
    s.d = 1e-70;
    s.G = 6.4e-21;
    f.core.CalcSpring();
    ASSERT_TRUE(std::isfinite(s.f1) && std::isfinite(s.f2));
    EXPECT_DOUBLE_EQ(s.H, 2 * s.targetH);
    EXPECT_DOUBLE_EQ(s.L2, 2 * s.targetL2);
}

TEST(ExtensionCalc, LookupLeavesTheAllowableStressInTheState) {
    TenselFixture f;
    SetWorkedExample(f.core.state);
    f.core.state.rTau = 0;
    EXPECT_DOUBLE_EQ(f.core.AllowableStress(2), 825);
    EXPECT_DOUBLE_EQ(f.core.state.rTau, 825);
    // The compression spring's lookup leaves the state alone.
    spring::testing::LookupCore compression(f.TableAccess(QStringLiteral("Pressel")), spring::SpringKind::Compression);
    SetWorkedExample(compression.state);
    compression.state.rTau = 0;
    compression.AllowableStress(2);
    EXPECT_DOUBLE_EQ(compression.state.rTau, 0);
}

TEST(ExtensionSearch, DefaultsListAdmissibleCandidatesOnlyWithinTheOuterDiameter) {
    TenselFixture f;
    f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    ASSERT_EQ(RunDesignSearch(f.core), spring::SearchOutcome::Done);
    EXPECT_NEAR(f.core.state.F3, 111.11, 0.005);
    const spring::CandidateLists& c = f.core.candidates;
    ASSERT_GE(c.count, 2);
    for (int i = 1; i < c.count; ++i) {
        EXPECT_LE(2.5 * c.d[i], 20) << i;
        EXPECT_GT(c.n[i], 1) << i;
        f.core.state.d = c.d[i];
        f.core.state.n = c.n[i];
        f.core.CalcSpring();
        EXPECT_GE(f.core.state.safety, 1) << i;
    }
    EXPECT_EQ(c.d[c.count], c.d[1]);
    EXPECT_EQ(c.n[c.count], c.n[1]);
}

TEST(ExtensionSearch, ASearchReadsEachTableOnceAndTheNextSearchReadsThemAgain) {
    TenselFixture f;
    std::map<int, int> reads;
    ExtensionCore counted(spring::SpringTableAccess{[&](int n) {
                                                         ++reads[n];
                                                         return f.TablePath(n);
                                                     },
                                                     nullptr});
    counted.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    counted.state.Klass = 2;
    counted.state.Typ = 2;
    ASSERT_EQ(RunDesignSearch(counted), spring::SearchOutcome::Done);
    // The wire diameters and the strength table of the material.
    EXPECT_EQ(reads, (std::map<int, int>{{0, 1}, {2, 1}}));
    // The same candidates as a core whose lookups each read their table.
    f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    f.core.state.Klass = 2;
    f.core.state.Typ = 2;
    ASSERT_EQ(RunDesignSearch(f.core), spring::SearchOutcome::Done);
    ASSERT_EQ(counted.candidates.count, f.core.candidates.count);
    for (int i = 1; i <= counted.candidates.count; ++i) {
        EXPECT_EQ(counted.candidates.d[i], f.core.candidates.d[i]) << i;
        EXPECT_EQ(counted.candidates.n[i], f.core.candidates.n[i]) << i;
    }
    // Outside a search each lookup reads the file, which another program may have changed meanwhile.
    counted.AllowableStress(2);
    counted.AllowableStress(2);
    EXPECT_EQ(reads[2], 3);
    ASSERT_EQ(RunDesignSearch(counted), spring::SearchOutcome::Done);
    EXPECT_EQ(reads, (std::map<int, int>{{0, 2}, {2, 4}}));
}

TEST(ExtensionSearch, NoAdmissibleCandidateLeavesTheOwnRowWithTheStrengthDiameterAndTheLengthCoils) {
    TenselFixture f;
    f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    // A material of almost no strength: the strength stage falls back, no candidate passes.
    f.core.state.otherMaterial = true;
    f.core.state.InpTau = 30;
    f.core.state.D1 = 40;
    f.core.state.targetL2 = 400;
    const spring::SearchOutcome outcome = RunDesignSearch(f.core);
    ASSERT_EQ(outcome, spring::SearchOutcome::Done);
    ASSERT_EQ(f.core.candidates.count, 1);
    const double d = f.core.candidates.d[1];
    EXPECT_EQ(f.core.candidates.n[1], spring::RoundCoils(ExtensionLengthCoils(f.core.state, d)));
}

TEST(ExtensionSearch, ARoundCapEndsACirclingSearch) {
    TenselFixture f;
    f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    EXPECT_EQ(RunDesignSearch(f.core, 1), spring::SearchOutcome::RoundLimit);
}

TEST(ExtensionSearch, ImpossibleInputsStopWithTheFieldToChange) {
    TenselFixture f;
    f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    f.core.state.targetL2 = 61;  // hooks 60: no room for the body's coils
    EXPECT_EQ(RunDesignSearch(f.core), spring::SearchOutcome::LengthTooShort);
    // Across wanted lengths and strokes the search ends with candidates or names what to change; it
    // never fails on a floating-point operation.
    for (double H : {2.0, 35.0, 300.0}) {
        for (double L2 = 62; L2 <= 140; L2 += 1.5) {
            f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
            f.core.state.targetL2 = L2;
            f.core.state.targetH = H;
            const spring::SearchOutcome outcome = RunDesignSearch(f.core);
            EXPECT_NE(outcome, spring::SearchOutcome::Impossible) << L2 << " " << H;
        }
    }
    f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    f.core.state.D1 = 2;
    f.core.state.F2 = 5000;
    EXPECT_EQ(RunDesignSearch(f.core), spring::SearchOutcome::ChangeD1);
}

TEST(ExtensionFiles, DesignAndCheckColumnsOfTheSpringFile) {
    TenselFixture f;
    SpringState& s = f.core.state;
    f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
    s.F0 = 5;
    s.F1 = 5;
    s.F3 = 111.11;
    spring::WriteDesignResultFile(f.core, f.DataFolder(), 2, 10);
    const QStringList lines = spring::testing::ResultFileLines(f.DataFolder() + QStringLiteral("Tensel.tas"));
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines[0], QStringLiteral("Проволока Б-2-2"));
    EXPECT_EQ(lines[5], QStringLiteral("  2.0000"));
    EXPECT_EQ(lines[6], QStringLiteral("    10.0"));
    EXPECT_EQ(lines[7], FormatFixed(8, 1, s.H));
    EXPECT_EQ(lines[8], QStringLiteral("    30.0"));
    EXPECT_EQ(lines[9], QStringLiteral("    30.0"));
    EXPECT_EQ(lines[10], QStringLiteral("   82.00"));
    EXPECT_EQ(lines[14], QStringLiteral("    5.00"));
    EXPECT_FALSE(QFile::exists(f.DataFolder() + QStringLiteral("Pressel.tas")));

    s.deltaN = -1;
    s.targetH = 12.345;
    spring::WriteCheckResultFiles(spring::SpringKind::Extension, s, f.DataFolder());
    const QStringList check = spring::testing::ResultFileLines(f.DataFolder() + QStringLiteral("Tensel.tas"));
    EXPECT_EQ(check[6], QStringLiteral("     9.0"));
    EXPECT_EQ(check[7], QStringLiteral("    12.3"));
    EXPECT_EQ(spring::testing::ResultFileLines(f.DataFolder() + QStringLiteral("spr_pro.tas")), QStringList{QStringLiteral("prov")});
}

TEST(ExtensionFiles, InputDataLinesFollowTheReportDataSelector) {
    SpringState s;
    SetWorkedExample(s);
    s.H = 37.15;
    s.L2 = 119.15;
    s.targetH = 35;
    s.targetL2 = 125;
    using spring::SpringReportData;
    const QStringList computed = spring::SavedInputDataLines(spring::SpringKind::Extension, s, SpringReportData::Computed);
    const QStringList given = spring::SavedInputDataLines(spring::SpringKind::Extension, s, SpringReportData::Given);
    ASSERT_EQ(computed.size(), 19);
    EXPECT_EQ(computed[10], QStringLiteral("37.15"));
    EXPECT_EQ(computed[11], QStringLiteral("119.15"));
    EXPECT_EQ(given[10], QStringLiteral("35.00"));
    EXPECT_EQ(given[11], QStringLiteral("125.00"));
    EXPECT_EQ(computed[5], QStringLiteral("30.0"));
}

}  // namespace
}  // namespace plugins::tensel
