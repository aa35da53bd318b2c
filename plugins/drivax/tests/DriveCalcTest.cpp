#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace plugins::drivax {
namespace {

using testing::SectionACatalog;
using testing::WorkedExampleState;

TEST(DriveCalcTest, WorkedDesignVariantOfSectionA) {
    const DriveCatalog catalog = SectionACatalog();
    DriveState s = WorkedExampleState();
    LoadSection(s, catalog, 1);
    ASSERT_EQ(CalcVariant(s, catalog, ModeChooseDriven), 2);
    EXPECT_EQ(s.D2, 250);
    EXPECT_NEAR(s.U, 2.0202, 5e-5);
    EXPECT_EQ(s.L, 1600);
    EXPECT_EQ(s.A, 502);
    const double Ft = 1000 * s.Kf * s.N / s.V1;
    EXPECT_NEAR(Ft * s.D1 * 0.001 / 2 / s.Kf, 19.894, 5e-4);
    EXPECT_NEAR(s.SigmaD, 3.8672, 5e-5);
    EXPECT_NEAR(s.SigmaD / (0.87 * 1.24 * (1 - std::exp(-(180 - 2 * std::asin(62.5 / 500) * 180 / std::numbers::pi) / 110))),
                4.6067, 5e-5);
    EXPECT_NEAR(IterateBeltCount(Ft, s.SigmaD, s.Area).z, 1.22635, 5e-6);
    EXPECT_NEAR(s.SigmaR, 2.3713, 5e-5);
    EXPECT_NEAR(ReserveFactor(s, CalcRoad::Design), 1.631, 1e-9);
    // The open-belt length before it is rounded to the standard one.
    const double textbook = 2 * 500 + std::numbers::pi * (125 + 250) / 2 + (250 - 125) * (250 - 125) / (4.0 * 500);
    EXPECT_EQ(NearestStandard(catalog.lengths, textbook), 1600);
    EXPECT_EQ(s.PUL_Fi[1], 36);
    EXPECT_EQ(s.PUL_Fi[2], 38);
    EXPECT_DOUBLE_EQ(s.PUL_De[1], 125 + 2 * 3.3);
    EXPECT_DOUBLE_EQ(s.PUL_B1[2], 13.3);
    EXPECT_DOUBLE_EQ(s.PUL_S[1], 2 * 10 + 1 * 15);
}

}  // namespace
}  // namespace plugins::drivax
