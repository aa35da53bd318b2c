#pragma once
// A 2x2 linear transformation of the plane (rotation, shear, scale with mirror), without
// translation. Rows (a, b) and (c, d); a point is a row vector: x' = a*x + c*y, y' = b*x + d*y.

namespace ornil2 {

class ItMatrix {
public:
    ItMatrix() { Init(); }
    ItMatrix(double a, double b, double c, double d) : a(a), b(b), c(c), d(d) {}

    void Init() {
        a = d = 1;
        b = c = 0;
    }
    void TransformCoord(double x, double y, double& xOut, double& yOut) const;
    // this = this * m: a point is transformed by this first and by m afterwards.
    void Mult(const ItMatrix& m);
    // Counter-clockwise by angle radians.
    void Rotate(double angle);
    // Nothing for |angle| <= 2^-23. With slant a shear along x (x' = x + y*cot angle); without it
    // the y axis turned to the angle from the x axis, keeping its unit length.
    void ShiftX(double angle, bool slant);
    // A scale that also mirrors y.
    void ScaleXYSymmetryX(float sx, float sy);
    // The inverse into out; a singular matrix gives infinite or undefined values.
    void Div(ItMatrix& out) const;

    double a, b, c, d;
};

} // namespace ornil2
