/*
 * Does the arithmetic of points, vectors and directions, with Matrix supplying the maps. Points
 * take the whole map, vectors and directions only its linear part. Directions borrow the vector's
 * normalisation, so both share one length tolerance below which nothing is changed.
 */
#include "outside/quetra/Points.h"

#include <algorithm>
#include <cmath>

#include "outside/quetra/Geom.h"
#include "outside/quetra/Matrix.h"

namespace outside::quetra {

namespace {

// Brings an atan2 result into [0, 2pi): -PI/2 becomes 3PI/2. The second test catches a tiny
// negative angle whose sum rounds to a full turn.
double normalAngle(double a) {
    if (a < 0) a += 2 * Geom::PI;
    return a >= 2 * Geom::PI ? 0 : a;
}

} // namespace

void QgCartPoint::Transform(const QgMatrix& m) { m.Map(x, y); }

// `d` is a distance, not a fraction, and may pass the target: from (0, 0) towards (3, 4) with d =
// 10, the length is 5 and the point lands on (6, 8).
void QgCartPoint::MoveAlongLine(const QgCartPoint& to, double d) {
    const double len = DistanceToPoint(to);
    if (len < Geom::LengthEps) return;
    x += (to.x - x) * d / len;
    y += (to.y - y) * d / len;
}

double QgCartPoint::DistanceToPoint(const QgCartPoint& p) const { return std::hypot(p.x - x, p.y - y); }

bool QgCartPoint::IsSame(const QgCartPoint& p, double eps) const { return DistanceToPoint(p) <= eps; }

// Mapped in double and rounded to float once at the end.
void QgFloatPoint::Transform(const QgMatrix& m) {
    double dx = x, dy = y;
    m.Map(dx, dy);
    x = float(dx);
    y = float(dy);
}

double QgVector::Length() const { return std::hypot(x, y); }

bool QgVector::Normalize() {
    const double len = Length();
    if (len < Geom::LengthEps) return false;
    x /= len;
    y /= len;
    return true;
}

void QgVector::Transform(const QgMatrix& m) { m.MapVector(x, y); }

double QgVector::DirectionAngle() const { return normalAngle(std::atan2(y, x)); }

QgDirection::QgDirection(double angle) : ax(std::cos(angle)), ay(std::sin(angle)) {}

bool QgDirection::Calculate(const QgCartPoint& a, const QgCartPoint& b) {
    QgVector v;
    v.Calculate(a, b);
    if (!v.Normalize()) return false;
    ax = v.x;
    ay = v.y;
    return true;
}

bool QgDirection::Normalize() {
    QgVector v(ax, ay);
    if (!v.Normalize()) return false;
    ax = v.x;
    ay = v.y;
    return true;
}

// Scaling in the matrix changes the length, so it is brought back to 1.
void QgDirection::Transform(const QgMatrix& m) {
    m.MapVector(ax, ay);
    Normalize();
}

double QgDirection::DirectionAngle() const { return normalAngle(std::atan2(ay, ax)); }

// Works relative to `a`. For (0, 0), (2, 0), (0, 2): d = 8, b2 = c2 = 4, and the centre is (1, 1).
bool CircleCentre3Points(const QgCartPoint& a, const QgCartPoint& b, const QgCartPoint& c, QgCartPoint& centre) {
    if (a.IsSame(b, Geom::LengthEps) || b.IsSame(c, Geom::LengthEps) || a.IsSame(c, Geom::LengthEps)) return false;
    const double bx = b.x - a.x, by = b.y - a.y;
    const double cx = c.x - a.x, cy = c.y - a.y;
    const double d = 2 * (bx * cy - by * cx);
    // Collinear when the triangle's height over its longest side is below the length tolerance.
    const double longest = std::max({std::hypot(bx, by), std::hypot(cx, cy), b.DistanceToPoint(c)});
    // |d| / 2 is twice the triangle's area, so dividing by the longest side gives the height. The
    // coincidence test above keeps that side from being zero.
    if (std::fabs(d) / 2 / longest < Geom::LengthEps) return false;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    centre.x = a.x + (cy * b2 - by * c2) / d;
    centre.y = a.y + (bx * c2 - cx * b2) / d;
    return true;
}

} // namespace outside::quetra
