/*
 * Builds and applies the affine maps of the plane and of space that the rest of the geometry code
 * uses. The plane's modifying steps each form a small matrix and multiply it on the right, so
 * steps take effect in the order they are called. Points go through Map, which adds the
 * translation row, while vectors go through MapVector, which leaves it out. Space repeats the
 * scheme with one more row and column, and a plane matrix can be lifted into it.
 */
#include "outside/quetra/Matrix.h"

#include <cmath>

#include "outside/quetra/Geom.h"

namespace outside::quetra {

namespace {

// The plane's 3 x 3 and space's 4 x 4 matrices are square arrays alike: one identity and one product
// serve both sizes.
template <int N>
void squareIdentity(double (&m)[N][N]) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) m[r][c] = r == c ? 1 : 0;
}

// `out` must be a different array from `a` and `b`: entries are written while later ones still
// read the inputs. The operators pass a fresh local, which is what lets `m = m * b` work.
template <int N>
void squareProduct(const double (&a)[N][N], const double (&b)[N][N], double (&out)[N][N]) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            double s = 0;
            for (int k = 0; k < N; ++k) s += a[r][k] * b[k][c];
            out[r][c] = s;
        }
}

}  // namespace

// Init comes first because the third column is not among the arguments; it stays 0, 0, 1, which
// keeps the map affine.
QgMatrix::QgMatrix(double m00, double m01, double m10, double m11, double m20, double m21) {
    Init();
    m_[0][0] = m00;
    m_[0][1] = m01;
    m_[1][0] = m10;
    m_[1][1] = m11;
    m_[2][0] = m20;
    m_[2][1] = m21;
}

QgMatrix& QgMatrix::Init() {
    squareIdentity(m_);
    return *this;
}

QgMatrix operator*(const QgMatrix& a, const QgMatrix& b) {
    QgMatrix out;
    squareProduct(a.m_, b.m_, out.m_);
    return out;
}

// Multiplying on the right means a later step also acts on this translation: Move(1, 0) then
// Rotate by a quarter turn takes the origin to (0, 1).
QgMatrix& QgMatrix::Move(double dx, double dy) { return *this *= QgMatrix(1, 0, 0, 1, dx, dy); }

QgMatrix& QgMatrix::Rotate(double angle) { return Rotate(QgDirection(angle)); }

// The first row is the image of the x axis, so the turn carries (1, 0) onto `d`.
QgMatrix& QgMatrix::Rotate(const QgDirection& d) { return *this *= QgMatrix(d.ax, d.ay, -d.ay, d.ax, 0, 0); }

QgMatrix& QgMatrix::ScaleX(double k) { return *this *= QgMatrix(k, 0, 0, 1, 0, 0); }

QgMatrix& QgMatrix::ScaleY(double k) { return *this *= QgMatrix(1, 0, 0, k, 0, 0); }

double QgMatrix::Determinant() const { return m_[0][0] * m_[1][1] - m_[0][1] * m_[1][0]; }

bool QgMatrix::Div(QgMatrix& out) const {
    // Affine: the linear part is inverted and the translation taken back through it.
    const double det = Determinant();
    // The determinant is the factor by which areas grow, so a uniform scale of 1e-5 gives 1e-10
    // and is refused.
    if (std::fabs(det) < Geom::AngleEps) return false;
    QgMatrix inv(m_[1][1] / det, -m_[0][1] / det, -m_[1][0] / det, m_[0][0] / det, 0, 0);
    // Scaling by 2 and then moving by 6 in x has the inverse factor 0.5 and translation -6 * 0.5 =
    // -3: 1 maps to 8, and back to 4 - 3 = 1.
    double tx = -m_[2][0], ty = -m_[2][1];
    inv.MapVector(tx, ty);
    inv.m_[2][0] = tx;
    inv.m_[2][1] = ty;
    // Written last, so `out` may be this same matrix.
    out = inv;
    return true;
}

bool QgMatrix::IsSingle() const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The bottom row holds lengths, the rows above plain factors, hence two tolerances.
            const double eps = r == 2 ? Geom::LengthEps : Geom::AngleEps;
            if (std::fabs(m_[r][c] - (r == c ? 1 : 0)) > eps) return false;
        }
    return true;
}

bool QgMatrix::IsLeft() const { return Determinant() < 0; }

// Both results are computed before either is stored, since the new y still needs the old x.
void QgMatrix::Map(double& x, double& y) const {
    const double nx = x * m_[0][0] + y * m_[1][0] + m_[2][0];
    const double ny = x * m_[0][1] + y * m_[1][1] + m_[2][1];
    x = nx;
    y = ny;
}

void QgMatrix::MapVector(double& x, double& y) const {
    const double nx = x * m_[0][0] + y * m_[1][0];
    const double ny = x * m_[0][1] + y * m_[1][1];
    x = nx;
    y = ny;
}

QgMatrix3D& QgMatrix3D::Init() {
    squareIdentity(m_);
    return *this;
}

// The translation moves from row 2 to row 3, because row 2 now belongs to z and stays as the
// identity has it.
QgMatrix3D& QgMatrix3D::Init(const QgMatrix& m) {
    Init();
    m_[0][0] = m(0, 0);
    m_[0][1] = m(0, 1);
    m_[1][0] = m(1, 0);
    m_[1][1] = m(1, 1);
    m_[3][0] = m(2, 0);
    m_[3][1] = m(2, 1);
    return *this;
}

QgMatrix3D operator*(const QgMatrix3D& a, const QgMatrix3D& b) {
    QgMatrix3D out;
    squareProduct(a.m_, b.m_, out.m_);
    return out;
}

QgMatrix3D& QgMatrix3D::ScaleX(double k) {
    QgMatrix3D s;
    s.m_[0][0] = k;
    return *this = *this * s;
}

QgMatrix3D& QgMatrix3D::ScaleY(double k) {
    QgMatrix3D s;
    s.m_[1][1] = k;
    return *this = *this * s;
}

QgMatrix3D& QgMatrix3D::ScaleZ(double k) {
    QgMatrix3D s;
    s.m_[2][2] = k;
    return *this = *this * s;
}

QgMatrix3D& QgMatrix3D::Move(double dx, double dy, double dz) {
    QgMatrix3D t;
    t.m_[3][0] = dx;
    t.m_[3][1] = dy;
    t.m_[3][2] = dz;
    return *this = *this * t;
}

// The fourth column is not read, so there is no perspective division.
QgCartPoint3D QgMatrix3D::Map(const QgCartPoint3D& p) const {
    QgCartPoint3D q;
    q.x = p.x * m_[0][0] + p.y * m_[1][0] + p.z * m_[2][0] + m_[3][0];
    q.y = p.x * m_[0][1] + p.y * m_[1][1] + p.z * m_[2][1] + m_[3][1];
    q.z = p.x * m_[0][2] + p.y * m_[1][2] + p.z * m_[2][2] + m_[3][2];
    return q;
}

} // namespace outside::quetra
