#pragma once
// An axis-parallel rectangle; empty is (1e300, 1e300, -1e300, -1e300), which any point extends.
#include "outside/ornil1/Stream.h"
#include "outside/quetra/Matrix.h"

namespace outside::quetra {

struct QgRect {
    double xmin = 1e300;
    double ymin = 1e300;
    double xmax = -1e300;
    double ymax = -1e300;

    QgRect() = default;
    QgRect(double x0, double y0, double x1, double y1) : xmin(x0), ymin(y0), xmax(x1), ymax(y1) {}
    void SetEmpty() { *this = QgRect(); }
    bool IsEmpty() const { return xmin > xmax || ymin > ymax; }
    double Width() const { return IsEmpty() ? 0 : xmax - xmin; }
    double Height() const { return IsEmpty() ? 0 : ymax - ymin; }
    void Include(double x, double y);
    void Include(const QgCartPoint& p) { Include(p.x, p.y); }
    QgRect& operator|=(const QgRect& r);
    // The bounds of the transformed corners; an empty rectangle stays empty.
    void Transform(const QgMatrix& m);
    bool Contains(const QgCartPoint& p) const { return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax; }
    friend bool operator==(const QgRect&, const QgRect&) = default;
};

// Four doubles: xmin, ymin, xmax, ymax.
ornil1::writer& operator<<(ornil1::writer& out, const QgRect& r);
ornil1::reader& operator>>(ornil1::reader& in, QgRect& r);

// A local frame: an origin and the direction of its x axis.
class QgPlacement {
public:
    QgPlacement() = default;
    QgPlacement(double x, double y, double angle) { Init(x, y, angle); }
    void Init(double x, double y, double angle);
    void Init(const QgCartPoint& origin, const QgDirection& axis);
    // Local coordinates to global ones.
    QgMatrix GetMatrixFrom() const;
    // Global coordinates to local ones.
    QgMatrix GetMatrixInto() const;
    void Transform(const QgMatrix& m);
    const QgCartPoint& Origin() const { return origin_; }
    const QgDirection& AxisX() const { return axis_; }
    double Angle() const { return axis_.DirectionAngle(); }

private:
    QgCartPoint origin_;
    QgDirection axis_;
};

} // namespace outside::quetra
