#pragma once
// A polyline of points approximating a curve to a stored tolerance.
#include <vector>

#include "outside/ornil1/Stream.h"
#include "outside/quetra/Rect.h"

namespace outside::quetra {

class QgPolyline;

class QgPolygon {
public:
    QgPolygon() = default;
    explicit QgPolygon(double tolerance) : tolerance_(tolerance) {}

    std::size_t Count() const { return points_.size(); }
    bool GetPoint(std::size_t i, QgCartPoint& p) const;
    bool SetPoint(std::size_t i, const QgCartPoint& p);
    void AddPoint(double x, double y);
    void AddPoint(const QgCartPoint& p) { AddPoint(p.x, p.y); }
    const std::vector<QgCartPoint>& Points() const { return points_; }
    void GetPoints(std::vector<QgFloatPoint>& out) const;
    // Into any array with Add (the host's arrays).
    template <class Array>
    void GetPointsTo(Array& out) const {
        for (const auto& p : points_) out.Add(QgFloatPoint(p));
    }
    QgRect GetRect() const;
    // Convex: every turn goes the same way (a polygon of fewer than three points counts as convex).
    bool IsConvex() const;
    void Move(double dx, double dy);
    void Rotate(const QgCartPoint& centre, double angle);
    void Transform(const QgMatrix& m);
    // Drops every point.
    void HardFlushPoints();
    // The length of the polyline, cached until a point changes; negative while not yet computed.
    double CalculateLength();
    double CachedLength() const { return length_; }
    double GetTolerance() const { return tolerance_; }
    void SetTolerance(double t) { tolerance_ = t; }
    // A new polyline of the points (reference count 0: the caller takes it with AddRef).
    QgPolyline* ConvertToPolyline(bool closed = false) const;

private:
    void changed() { length_ = -1; }
    std::vector<QgCartPoint> points_;
    double tolerance_ = 0;
    double length_ = -1;
};

// A polygon that may be absent: a presence byte, the tolerance, the count, then x and y of each point.
ornil1::writer& operator<<(ornil1::writer& out, const QgPolygon* p);
// The caller owns what is read; null for an absent polygon or a failed stream.
ornil1::reader& operator>>(ornil1::reader& in, QgPolygon*& p);

} // namespace outside::quetra
