#pragma once
// Transformation matrices. Points are rows: (x, y, 1) times the 3 x 3 matrix, so a point maps to
// (x*m00 + y*m10 + m20, x*m01 + y*m11 + m21), and composing "then" multiplies on the right.
#include "outside/quetra/Points.h"

namespace outside::quetra {

class QgMatrix {
public:
    QgMatrix() { Init(); }
    QgMatrix(double m00, double m01, double m10, double m11, double m20, double m21);

    // The identity.
    QgMatrix& Init();
    double operator()(int row, int col) const { return m_[row][col]; }
    double& operator()(int row, int col) { return m_[row][col]; }

    // Each of these makes the matrix do what it did, then the new step.
    QgMatrix& Move(double dx, double dy);
    // Counter-clockwise about the origin, radians.
    QgMatrix& Rotate(double angle);
    QgMatrix& Rotate(const QgDirection& d);
    QgMatrix& ScaleX(double k);
    QgMatrix& ScaleY(double k);

    // What a does, then b.
    friend QgMatrix operator*(const QgMatrix& a, const QgMatrix& b);
    QgMatrix& operator*=(const QgMatrix& b) { return *this = *this * b; }
    // The inverse into `out`; false (out unchanged) for a matrix that cannot be inverted.
    bool Div(QgMatrix& out) const;
    // The identity, within the tolerances.
    bool IsSingle() const;
    // Mirrors the plane (negative determinant).
    bool IsLeft() const;
    double Determinant() const;

    void Map(double& x, double& y) const;
    // The linear part only (directions, vectors).
    void MapVector(double& x, double& y) const;
    friend bool operator==(const QgMatrix&, const QgMatrix&) = default;

private:
    double m_[3][3];
};

// A 4 x 4 matrix of space, with points as rows like QgMatrix.
class QgMatrix3D {
public:
    QgMatrix3D() { Init(); }
    QgMatrix3D& Init();
    // The plane matrix acting on x and y, z kept.
    QgMatrix3D& Init(const QgMatrix& m);
    QgMatrix3D& ScaleX(double k);
    QgMatrix3D& ScaleY(double k);
    QgMatrix3D& ScaleZ(double k);
    QgMatrix3D& Move(double dx, double dy, double dz);
    friend QgMatrix3D operator*(const QgMatrix3D& a, const QgMatrix3D& b);
    double operator()(int row, int col) const { return m_[row][col]; }
    double& operator()(int row, int col) { return m_[row][col]; }
    QgCartPoint3D Map(const QgCartPoint3D& p) const;

private:
    double m_[4][4];
};

} // namespace outside::quetra
