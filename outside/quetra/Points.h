#pragma once
// Points and directions of the plane (and a point of space).
namespace outside::quetra {

class QgMatrix;

struct QgCartPoint {
    double x = 0;
    double y = 0;
    QgCartPoint() = default;
    QgCartPoint(double px, double py) : x(px), y(py) {}

    void Init(double px, double py) { x = px; y = py; }
    void Transform(const QgMatrix& m);
    // Moves by `d` along the line towards `to` (away from it for a negative d); a point on `to`
    // stays where it is.
    void MoveAlongLine(const QgCartPoint& to, double d);
    double DistanceToPoint(const QgCartPoint& p) const;
    // Equal within Geom::LengthEps.
    bool IsSame(const QgCartPoint& p, double eps) const;

    QgCartPoint operator+(const QgCartPoint& p) const { return {x + p.x, y + p.y}; }
    QgCartPoint operator-(const QgCartPoint& p) const { return {x - p.x, y - p.y}; }
    QgCartPoint operator*(double k) const { return {x * k, y * k}; }
    friend bool operator==(const QgCartPoint&, const QgCartPoint&) = default;
};

struct QgCartPoint3D {
    double x = 0;
    double y = 0;
    double z = 0;
    QgCartPoint3D() = default;
    QgCartPoint3D(double px, double py, double pz) : x(px), y(py), z(pz) {}
    friend bool operator==(const QgCartPoint3D&, const QgCartPoint3D&) = default;
};

struct QgFloatPoint {
    float x = 0;
    float y = 0;
    QgFloatPoint() = default;
    QgFloatPoint(double px, double py) : x(float(px)), y(float(py)) {}
    explicit QgFloatPoint(const QgCartPoint& p) : x(float(p.x)), y(float(p.y)) {}
    void Transform(const QgMatrix& m);
    friend bool operator==(const QgFloatPoint&, const QgFloatPoint&) = default;
};

// A free vector of the plane.
struct QgVector {
    double x = 0;
    double y = 0;
    QgVector() = default;
    QgVector(double vx, double vy) : x(vx), y(vy) {}
    // The vector from a to b.
    void Calculate(const QgCartPoint& a, const QgCartPoint& b) { x = b.x - a.x; y = b.y - a.y; }
    double Length() const;
    // Made of unit length; false (and unchanged) for a vector shorter than Geom::LengthEps.
    bool Normalize();
    // The linear part of the matrix only: vectors do not move.
    void Transform(const QgMatrix& m);
    // Angle from the x axis, radians in [0, 2pi).
    double DirectionAngle() const;
};

// A unit vector; (1, 0) unless set.
struct QgDirection {
    double ax = 1;
    double ay = 0;
    QgDirection() = default;
    QgDirection(double x, double y) : ax(x), ay(y) { Normalize(); }
    explicit QgDirection(double angle);
    // The direction from a to b; false (and unchanged) when they coincide.
    bool Calculate(const QgCartPoint& a, const QgCartPoint& b);
    bool Normalize();
    void Transform(const QgMatrix& m);
    double DirectionAngle() const;
};

// The centre of the circle through three points; false when two coincide or all lie on one line.
bool CircleCentre3Points(const QgCartPoint& a, const QgCartPoint& b, const QgCartPoint& c, QgCartPoint& centre);

} // namespace outside::quetra
