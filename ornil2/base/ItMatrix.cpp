/*
 * Builds each change as a small matrix and hands it to Mult, so repeated calls add up in the order
 * they are made.
 */
#include "ornil2/base/ItMatrix.h"

#include <cmath>

namespace ornil2 {

void ItMatrix::TransformCoord(double x, double y, double& xOut, double& yOut) const {
    const double nx = a * x + c * y;
    const double ny = b * x + d * y;
    xOut = nx;
    yOut = ny;
}

void ItMatrix::Mult(const ItMatrix& m) {
    // The old entries are copied first, because a is overwritten before b is computed from it.
    const ItMatrix t = *this;
    a = t.a * m.a + t.b * m.c;
    b = t.a * m.b + t.b * m.d;
    c = t.c * m.a + t.d * m.c;
    d = t.c * m.b + t.d * m.d;
}

// A quarter turn multiplies by about (0, 1, -1, 0), which takes the point (1, 0) to (0, 1).
void ItMatrix::Rotate(double angle) {
    const double cs = std::cos(angle), sn = std::sin(angle);
    Mult(ItMatrix(cs, sn, -sn, cs));
}

void ItMatrix::ShiftX(double angle, bool slant) {
    // 2^-23: below it the angle is float noise and the cotangent would explode.
    if (std::fabs(angle) <= 1.1920928955078125e-07) return;
    if (slant)
        Mult(ItMatrix(1, 0, std::cos(angle) / std::sin(angle), 1));
    else
        Mult(ItMatrix(1, 0, std::cos(angle), std::sin(angle)));
}

void ItMatrix::ScaleXYSymmetryX(float sx, float sy) { Mult(ItMatrix(sx, 0, 0, -double(sy))); }

void ItMatrix::Div(ItMatrix& out) const {
    const double det = a * d - c * b;
    // The new matrix is complete before it is assigned, so out may be this matrix itself.
    out = ItMatrix(d / det, -b / det, -c / det, a / det);
}

} // namespace ornil2
