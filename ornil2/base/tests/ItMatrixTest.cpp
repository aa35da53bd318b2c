/*
 * Maps single points through matrices built from one or two operations, then checks inversion. The
 * table cases start from a default matrix, which is the identity, let the case's function change
 * it and compare the mapped point with the expected one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ornil2/base/ItMatrix.h"
#include "platform/testing/CaseName.h"

using ornil2::ItMatrix;

struct MatrixCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*apply)(ItMatrix&);
    double x, y, xOut, yOut;
};

class ItMatrixMapTest : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(ItMatrixMapTest, MapsPoints) {
    const MatrixCase& c = GetParam();
    ItMatrix m;
    c.apply(m);
    double x, y;
    m.TransformCoord(c.x, c.y, x, y);
    // The tolerance absorbs rounding, as the cosine of a quarter turn is not exactly 0. It is
    // still far below 1e-8, so the "tiny angle" case passes only if that slant is dropped
    // altogether.
    EXPECT_NEAR(x, c.xOut, 1e-12) << c.what;
    EXPECT_NEAR(y, c.yOut, 1e-12) << c.what;
}

// In the last case (1, 0) is scaled to (2, 0) and then turned to (0, 2); rotating first would give
// (0, -1).
INSTANTIATE_TEST_SUITE_P(Table, ItMatrixMapTest, ::testing::Values(
    MatrixCase{"rotate a quarter", [](ItMatrix& m) { m.Rotate(std::numbers::pi / 2); }, 1, 0, 0, 1},
    MatrixCase{"slant 45", [](ItMatrix& m) { m.ShiftX(std::numbers::pi / 4, true); }, 0, 1, 1, 1},
    MatrixCase{"tiny angle", [](ItMatrix& m) { m.ShiftX(1e-8, true); }, 0, 1, 0, 1},
    MatrixCase{"y axis at 90", [](ItMatrix& m) { m.ShiftX(std::numbers::pi / 2, false); }, 2, 3, 2, 3},
    MatrixCase{"y axis at 60", [](ItMatrix& m) { m.ShiftX(std::numbers::pi / 3, false); }, 0, 1, 0.5, std::sqrt(3.0) / 2},
    MatrixCase{"scale and mirror", [](ItMatrix& m) { m.ScaleXYSymmetryX(2, 3); }, 1, 1, 2, -3},
    // This first, then the rotation.
    MatrixCase{"scale then rotate", [](ItMatrix& m) { m.ScaleXYSymmetryX(2, 1); m.Rotate(std::numbers::pi / 2); }, 1, 0, 0, 2}),
    suite::testing::NameOf<&MatrixCase::what>());

TEST(ItMatrixTest, InverseUndoesAndLeavesTheMatrix) {
    ItMatrix m;
    m.Rotate(0.3);
    m.ShiftX(1.1, true);
    ItMatrix inv;
    m.Div(inv);
    double x, y;
    m.TransformCoord(2, -5, x, y);
    // The same variables are input and output, so both coordinates must be taken before either
    // result is stored.
    inv.TransformCoord(x, y, x, y);
    EXPECT_NEAR(x, 2, 1e-12);
    EXPECT_NEAR(y, -5, 1e-12);
    ItMatrix id, idInv;
    id.Div(idInv);
    EXPECT_EQ(idInv.a, 1);
    EXPECT_EQ(idInv.b, 0);
    // The determinant is 1*4 - 2*2 = 0. Div does not refuse it; the caller can tell by the
    // non-finite result.
    ItMatrix singular(1, 2, 2, 4), out;
    singular.Div(out);
    EXPECT_FALSE(std::isfinite(out.a));
}
