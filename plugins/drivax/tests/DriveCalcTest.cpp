/*
 * Checks the belt-drive calculation from single formulas up to whole searches, against numbers
 * worked out by hand. Most tests take the one-section catalogue and the worked example, load
 * section 1 into the state, change one or two inputs and call CalcVariant or a search. Results are
 * read from two places: the returned count or rows, and the DriveState, which the calculation
 * fills as it goes and which keeps the last values reached. Several tests use that to see how far
 * a rejected variant got. Belt counts are steered by scaling the power, since the force is
 * proportional to it.
 */
#include "platform/testing/CaseName.h"
#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace plugins::drivax {
namespace {

using testing::SectionACatalog;
using testing::WorkedExampleState;

TEST(DrivaxDriveCalcTest, WorkedDesignVariantOfSectionA) {
    const DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    LoadSection(s, catalog, 1);
    ASSERT_EQ(CalcVariant(s, catalog, ModeChooseDriven), 2);
    EXPECT_EQ(s.D2, 250);
    // The ratio includes the slip Eps: 250 / (125 · 0.99) = 2.0202.
    EXPECT_NEAR(s.U, 2.0202, 5e-5);
    EXPECT_EQ(s.L, 1600);
    // The belt length computed for a distance of 500 is 1596.86. The standard 1600 is 3.14 longer,
    // and about half of that goes into the centre distance: 501.57, expected as the whole number
    // 502.
    EXPECT_EQ(s.A, 502);
    const double Ft = 1000 * s.Kf * s.N / s.V1;
    // Turns the force back into the torque on the driving pulley without the factor Kf: V1 is
    // 9.4248, Ft is 381.97, and 381.97 · 0.0625 / 1.2 = 19.894. This is the quantity to compare
    // with the section's TMIN 11 and TMAX 70.
    EXPECT_NEAR(Ft * s.D1 * 0.001 / 2 / s.Kf, 19.894, 5e-4);
    EXPECT_NEAR(s.SigmaD, 3.8672, 5e-5);
    // Divides out the factor 0.87 and the wrap-angle factor to reach the basic stress. The angle
    // is 180 - 2 · asin(0.125) = 165.64 degrees, its factor 0.965, and 3.8672 / (0.87 · 0.965)
    // gives 4.607. The requested distance 500 counts here, not the corrected 502.
    EXPECT_NEAR(s.SigmaD / (0.87 * 1.24 * (1 - std::exp(-(180 - 2 * std::asin(62.5 / 500) * 180 / std::numbers::pi) / 110))),
                4.6067, 5e-5);
    EXPECT_NEAR(IterateBeltCount(Ft, s.SigmaD, s.Section.A).z, 1.22635, 5e-6);
    // The whole count 2 is used together with the factor Cz of the fractional count 1.22635:
    // 381.97 / (2 · 81 · 0.99434) = 2.3713.
    EXPECT_NEAR(s.SigmaR, 2.3713, 5e-5);
    // 3.8672 / 2.3713 is 1.6308, so the narrow tolerance also proves that the factor is rounded to
    // 0.001.
    EXPECT_NEAR(ReserveFactor(s, CalcRoad::Design), 1.631, 1e-9);
    // The open-belt length before it is rounded to the standard one.
    const double textbook = 2 * 500 + std::numbers::pi * (125 + 250) / 2 + (250 - 125) * (250 - 125) / (4.0 * 500);
    EXPECT_EQ(NearestStandard(catalog.lengths, textbook), 1600);
    // Index 1 is the driving pulley and index 2 the driven one: 125 falls into the range 125..160
    // and 250 into 180..400.
    EXPECT_EQ(s.PUL_Fi[1], 36);
    EXPECT_EQ(s.PUL_Fi[2], 38);
    EXPECT_DOUBLE_EQ(s.PUL_De[1], 125 + 2 * 3.3);
    EXPECT_DOUBLE_EQ(s.PUL_B1[2], 13.3);
    // Two edge distances PUL_F plus one groove pitch PUL_E for each belt after the first, so 35
    // for two belts.
    EXPECT_DOUBLE_EQ(s.PUL_S[1], 2 * 10 + 1 * 15);
}

}  // namespace
}  // namespace plugins::drivax

namespace plugins::drivax {
namespace {

// A count whose fixed point is z: Ft = z · SigmaD · Area · Cz(z) with SigmaD = Area = 1.
double forceForCount(double z) {
    // Holds for z below 7, where Cz falls linearly; at 7 it reaches 0.85 and stays there. For z =
    // 2.02 the force is 2.02 · 0.9745 = 1.9685.
    return z * (1.025 - 0.025 * z);
}

struct BeltCountCase {
    double z;
    int Z;  // after the stress test
};
// The leading :: is needed, because inside plugins::drivax the plain name testing finds the
// plug-in's own test namespace.
class DrivaxBeltCountTest : public ::testing::TestWithParam<BeltCountCase> {};

TEST_P(DrivaxBeltCountTest, WholeCountMustCarryTheStress) {
    const double Ft = forceForCount(GetParam().z);
    const BeltCountResult count = IterateBeltCount(Ft, 1, 1);
    EXPECT_NEAR(count.z, GetParam().z, 1e-12);
    int Z = WholeBeltCount(count.z, 0.8);
    // Repeats the stress test on the rounded count. At the fixed point the quotient is simply z /
    // Z: two belts for z = 2.005 would give 1.0025, which is too much, while three belts for 2.02
    // give 0.673.
    if (Z > 0 && Ft / (Z * 1 * count.Cz) > 1) {
        Z = 0;
    }
    EXPECT_EQ(Z, GetParam().Z);
}
INSTANTIATE_TEST_SUITE_P(Table, DrivaxBeltCountTest, ::testing::Values(
    BeltCountCase{2.02, 3}, BeltCountCase{2.005, 0}, BeltCountCase{2.0, 2}, BeltCountCase{0.85, 1},
    BeltCountCase{0.75, 0}, BeltCountCase{6.2, 7}),
    suite::testing::NameOf<&BeltCountCase::z>());

TEST(DrivaxBeltCountTest, TrialsFromSevenOnUseTheFlatFactor) {
    // With the flat factor the force 7.65 gives 7.65 / 0.85 = 9 exactly; the linear formula would
    // have 0.8 at nine belts.
    EXPECT_DOUBLE_EQ(IterateBeltCount(0.85 * 9, 1, 1).z, 9);
    EXPECT_DOUBLE_EQ(IterateBeltCount(0.85 * 9, 1, 1).Cz, 0.85);
}

TEST(DrivaxDriveCalcTest, StandardDiameterTiesGoToTheSmaller) {
    const std::vector<double> d = {200, 224, 250};
    // 212 is exactly halfway between 200 and 224. The later calls show that values outside the
    // list go to its nearest end.
    EXPECT_EQ(NearestStandard(d, 212), 200);
    EXPECT_EQ(NearestStandard(d, 212.01), 224);
    EXPECT_EQ(NearestStandard(d, 100), 200);
    EXPECT_EQ(NearestStandard(d, 250), 250);
    EXPECT_EQ(NearestStandard(d, 900), 250);
}

TEST(DrivaxDriveCalcTest, ShortCentreDistanceRejectsFirst) {
    const DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    LoadSection(s, catalog, 1);
    // The limit is 0.55 · (D1 + D2 + H) = 0.55 · 383 = 210.65, and the distance is set 0.01 below
    // it. The 8 is the section's height H.
    s.A_ = 0.55 * (125 + 250 + 8) - 0.01;
    // An impossible speed serves as a marker: if it is still there after the call, the rejection
    // came before the speed was computed.
    s.V1 = -1;
    EXPECT_EQ(CalcVariant(s, catalog, ModeChooseDriven), 0);
    EXPECT_EQ(s.V1, -1);  // nothing computed past the test
    EXPECT_EQ(s.PUL_De[1], 0);
}

TEST(DrivaxDriveCalcTest, WrapAngleOfNinetyDegreesIsAccepted) {
    DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    LoadSection(s, catalog, 1);
    // Opens the length and torque limits wide so that they do not hide the outcome of the angle
    // test.
    s.Section.LMAX = 100000;
    s.Section.TMIN = 0;
    s.Section.TMAX = 1e9;
    catalog.lengths = {100, 100000};
    // γ = 90° when Δ / A_ = sin 45°.
    s.D1 = 125;
    s.A_ = 2000;
    // Half the difference of the diameters over A_ is a hair under sin 45°, so the wrap angle is
    // just above 90 degrees. The 1e-9 keeps rounding from tipping it over the limit.
    s.D2 = 125 + 2 * 2000 * std::sin(std::numbers::pi / 4) - 1e-9;
    // The return value is ignored on purpose, as a later test may still reject the drive; a filled
    // L is proof enough that the angle was accepted.
    CalcVariant(s, catalog, ModeGivenDiameters);
    EXPECT_GT(s.L, 0);  // passed the angle test
    s.L = 0;
    // Half a millimetre more brings the angle to about 89.98 degrees, and L, cleared before the
    // call, has to stay 0.
    s.D2 += 0.5;
    EXPECT_EQ(CalcVariant(s, catalog, ModeGivenDiameters), 0);
    EXPECT_EQ(s.L, 0);
}

TEST(DrivaxDriveCalcTest, SectionOfAnotherDocumentIsRejectedAndNamed) {
    DriveCatalog catalog = SectionACatalog();
    catalog.sections[0].NTD = QStringLiteral("DIN 2215");
    DriveState s = WorkedExampleState();
    const SearchResult r = DesignSearch(s, catalog);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.unsupportedSections, QStringList{QStringLiteral("A DIN 2215")});
}

TEST(DrivaxDriveCalcTest, NarrowBeltDocumentHasItsOwnStress) {
    double sigma0 = 0;
    ASSERT_TRUE(BasicUsefulStress(QStringLiteral("ТУ 38-40534-75"), 5, 11, 130, 9, sigma0));
    // The expected value is about 4.339. The 81 is the square of the last number passed, 9.
    EXPECT_NEAR(sigma0, (27.1 - 5.1 * std::log10(5.0)) * std::pow(11, -0.421) - 49 * 11 / 130.0 - 0.00112 * 81, 1e-9);
}

TEST(DrivaxDriveSearchTest, DesignSearchListsFittingVariantsInTableOrder) {
    const DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    const SearchResult r = DesignSearch(s, catalog);
    ASSERT_FALSE(r.rows.empty());
    // The threshold stays in the state as the pass that found rows left it; 0.8 means that no
    // lower pass was needed.
    EXPECT_DOUBLE_EQ(s.Threshold, 0.8);
    for (std::size_t k = 0; k < r.rows.size(); ++k) {
        EXPECT_EQ(r.rows[k].RECNO, int(k));
        EXPECT_GE(r.rows[k].D1, 90);
        EXPECT_LE(r.rows[k].Z, s.Zmax);
        EXPECT_EQ(r.rows[k].MarkNtd, QStringLiteral("A ГОСТ 1284.1-89"));
        if (k > 0) {
            EXPECT_LT(r.rows[k - 1].D1, r.rows[k].D1);
        }
    }
    const auto worked = std::find_if(r.rows.begin(), r.rows.end(), [](const VariantRow& v) { return v.D1 == 125; });
    ASSERT_NE(worked, r.rows.end());
    EXPECT_EQ(worked->D2, 250);
    EXPECT_EQ(worked->Z, 2);
    // The row holds the ratio rounded to three decimals, 2.02, where the state keeps 2.0202.
    EXPECT_DOUBLE_EQ(worked->U, 2.02);
    EXPECT_DOUBLE_EQ(worked->KZ, 1.631);
}

TEST(DrivaxDriveSearchTest, LowerThresholdPassesAcceptSmallCountsAndStopTheSearch) {
    // One variant only (D1 125): its fractional count 0.45 fits no pass before the one just above 0.4.
    DriveCatalog catalog = SectionACatalog();
    catalog.diameters = {125, 250};
    DriveState s = WorkedExampleState();
    LoadSection(s, catalog, 1);
    CalcVariant(s, catalog, ModeChooseDriven);
    const double Ft = 1000 * s.Kf * s.N / s.V1;
    const double z = IterateBeltCount(Ft, s.SigmaD, s.Section.A).z;
    // With g(z) = z · (1.025 - 0.025 · z), the force is proportional to g at the fixed point.
    // Multiplying the power by g(0.45) / g(1.22635) = 0.374 therefore moves the fractional count
    // to 0.45; N becomes about 1.122.
    s.N *= 0.45 * (1.025 - 0.025 * 0.45) / (z * (1.025 - 0.025 * z));
    // The torque falls with the power to about 7.44, under the section's TMIN of 11, and would
    // reject the variant. The catalogue is changed, not the state, because DesignSearch works from
    // the catalogue.
    catalog.sections[0].TMIN = 0;
    const SearchResult r = DesignSearch(s, catalog);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].Z, 1);
    EXPECT_GT(s.Threshold, 0.4);
    EXPECT_LT(s.Threshold, 0.45);
}

TEST(DrivaxDriveSearchTest, NothingFoundAfterTheLastPass) {
    const DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    // The torque becomes 19.894 · 1000 / 3, about 6631 against a TMAX of 70, so lowering the
    // threshold cannot help and the passes run out below zero.
    s.N = 1000;  // torque far above the section's range
    EXPECT_TRUE(DesignSearch(s, catalog).rows.empty());
    EXPECT_LT(s.Threshold, 0);
}

TEST(DrivaxDriveSearchTest, CheckWithoutSpeedListsGeometryWithGivenBelts) {
    const DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    s.N1 = 0;
    s.Zmax = 3;
    s.D1max = 200;
    const SearchResult r = CheckSearch(s, catalog);
    ASSERT_FALSE(r.rows.empty());
    for (const VariantRow& row : r.rows) {
        // Without a speed there is no load to count belts from, so Zmax is taken as the number of
        // belts, the reserve factor stays 0 and the power given in the state is cleared.
        EXPECT_EQ(row.Z, 3);
        EXPECT_EQ(row.KZ, 0);
        EXPECT_GE(row.D1, 90);
        EXPECT_LE(row.D1, 200);
    }
    EXPECT_EQ(s.N, 0);
}

TEST(DrivaxDriveSearchTest, CheckWithSpeedDropsOverstressedDrivesAndKeepsThePower) {
    const DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    s.Zmax = 1;
    s.D1max = 4000;
    const SearchResult one = CheckSearch(s, catalog);
    s.Zmax = 6;
    const SearchResult six = CheckSearch(s, catalog);
    // With one belt the stress test removes drives that six belts can carry, so the first list
    // must be shorter.
    EXPECT_LT(one.rows.size(), six.rows.size());
    for (const VariantRow& row : six.rows) {
        EXPECT_GE(row.KZ, 1);
    }
    EXPECT_GT(s.N, 0);  // the power of the last variant computed
}

}  // namespace
}  // namespace plugins::drivax

namespace plugins::drivax {
namespace {

// The worked drive with its power scaled so that the belt count's fixed point is the wanted z: the count is
// taken through the whole variant calculation, stress test included.
struct VariantCountCase {
    double z;
    double threshold;
    int Z;
};
class DrivaxVariantCountTest : public ::testing::TestWithParam<VariantCountCase> {};

TEST_P(DrivaxVariantCountTest, VariantKeepsOnlyACountThatCarriesTheStress) {
    const DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    LoadSection(s, catalog, 1);
    // Keeps the small counts testable: at z = 0.45 the torque is about 7.44 and the normal minimum
    // of 11 would reject the drive before the count matters.
    s.Section.TMIN = 0;
    ASSERT_EQ(CalcVariant(s, catalog, ModeChooseDriven), 2);
    // The first calculation serves to measure the unscaled count z0; the power is then scaled from
    // it and the same variant is calculated again.
    const double z0 = IterateBeltCount(1000 * s.Kf * s.N / s.V1, s.SigmaD, s.Section.A).z;
    const double z = GetParam().z;
    s.N *= z * (1.025 - 0.025 * z) / (z0 * (1.025 - 0.025 * z0));
    s.Threshold = GetParam().threshold;
    EXPECT_EQ(CalcVariant(s, catalog, ModeChooseDriven), GetParam().Z);
    EXPECT_EQ(s.Z, GetParam().Z);
}
// The three rows with 0.45 differ in the threshold alone, and one belt is accepted once that is
// below 0.45. The threshold is part of the test name because names within a suite must be unique.
// For 1.999 two belts give 0.9995, just inside the stress limit.
INSTANTIATE_TEST_SUITE_P(Table, DrivaxVariantCountTest, ::testing::Values(
    VariantCountCase{2.02, 0.8, 3}, VariantCountCase{2.005, 0.8, 0}, VariantCountCase{1.999, 0.8, 2},
    VariantCountCase{0.45, 0.8, 0}, VariantCountCase{0.45, 0.5, 0}, VariantCountCase{0.45, 0.41, 1}),
    [](const auto& info) { return suite::testing::CaseName(info.param.z, "threshold", info.param.threshold); });

// A negative permissible stress makes the count swing between 0 and a negative value for ever: the iteration
// stops at its cap and the count is none.
TEST(DrivaxBeltCountTest, CountThatNeverSettlesStopsAtTheCap) {
    const BeltCountResult r = IterateBeltCount(10, -1, 1);
    EXPECT_EQ(r.z, 0);
    EXPECT_EQ(WholeBeltCount(r.z, 0.8), 0);
}

// Many sections give more variants than a fixed list of a hundred would hold: every one is kept, in order.
TEST(DrivaxDriveSearchTest, VariantListGrowsPastAHundred) {
    DriveCatalog catalog = SectionACatalog();
    const BeltSection a = catalog.sections[0];
    for (int i = 0; i < 15; ++i) {
        catalog.sections.push_back(a);
    }
    DriveState s = WorkedExampleState();
    // Both searches run on the same state, so the comparison also needs the first one to leave the
    // inputs unchanged.
    const SearchResult one = DesignSearch(s, SectionACatalog());
    ASSERT_FALSE(one.rows.empty());
    const SearchResult r = DesignSearch(s, catalog);
    ASSERT_EQ(r.rows.size(), 16 * one.rows.size());
    ASSERT_GT(r.rows.size(), 100u);
    ASSERT_EQ(s.VariantSection.size(), r.rows.size());
    for (std::size_t k = 0; k < r.rows.size(); ++k) {
        EXPECT_EQ(r.rows[k].RECNO, int(k));
        // The sections are copies, so the diameters repeat with the length of the single-section
        // list.
        EXPECT_EQ(r.rows[k].D1, one.rows[k % one.rows.size()].D1) << k;
    }
    // Sections are numbered from 1, as in LoadSection, so the last of sixteen is 16.
    EXPECT_EQ(s.VariantSection.back(), 16);
}

}  // namespace
}  // namespace plugins::drivax
