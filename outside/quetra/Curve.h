#pragma once
// Curves of the plane, shared by reference count, each with a parameter range and an approximation
// by a polyline whose chords stay within a given sag of the curve.
#include <vector>

#include "outside/quetra/Polygon.h"

namespace outside::quetra {

// Made with a count of 0; whoever keeps one calls AddRef, and Release deletes it when the count
// falls to 0 (or was 0).
class QgRefItem {
public:
    virtual ~QgRefItem() = default;
    int AddRef() { return ++refs_; }
    int Release();
    int RefCount() const { return refs_; }

protected:
    QgRefItem() = default;
    QgRefItem(const QgRefItem&) {}
    QgRefItem& operator=(const QgRefItem&) { return *this; }

private:
    int refs_ = 0;
};

class QgCurve : public QgRefItem {
public:
    // Kinds; 2 and 3 are the ones callers test for.
    enum Kind { kLine = 2, kLineSegment = 3, kPolyline = 4, kArc = 5, kPolyCurve = 6, kContour = 7 };

    virtual int IsA() const = 0;
    virtual double GetTMin() const = 0;
    virtual double GetTMax() const = 0;
    virtual QgCartPoint PointOn(double t) const = 0;
    void PointOn(double t, QgCartPoint& p) const { p = PointOn(t); }
    // False for an unbounded line.
    virtual bool HasLength() const { return true; }
    virtual bool IsClosed() const;
    // Made of straight pieces only.
    virtual bool IsStraight() const { return false; }
    virtual void Transform(const QgMatrix& m) = 0;
    virtual QgCurve* Duplicate() const = 0;
    // `which` 1 the start, 2 the end.
    bool GetLimitPoint(int which, QgCartPoint& p) const;

    // The parameters of the approximation's points, from the start to the end: every chord between
    // neighbours stays within `sag` of the curve.
    virtual void ApproxParams(double sag, std::vector<double>& ts) const = 0;
    void CalculatePolygon(double sag, QgPolygon& out) const;
    // Point by point: BeginApprox, then GetNextPoint until it answers false.
    void BeginApprox(double sag);
    bool GetNextPoint(QgCartPoint& p);
    // The length of the approximation at a fine sag.
    double CalculateLength() const;

    // A sag below the length tolerance is raised to it, so an approximation is never endless.
    static double UsableSag(double sag);

private:
    std::vector<double> approx_;
    std::size_t approxAt_ = 0;
};

// Unbounded: an origin and a direction; parameter t is the distance from the origin.
class QgLine : public QgCurve {
public:
    QgLine(const QgCartPoint& origin, const QgDirection& dir) : origin_(origin), dir_(dir) {}
    int IsA() const override { return kLine; }
    double GetTMin() const override;
    double GetTMax() const override;
    QgCartPoint PointOn(double t) const override { return origin_ + QgCartPoint(dir_.ax, dir_.ay) * t; }
    bool HasLength() const override { return false; }
    bool IsClosed() const override { return false; }
    bool IsStraight() const override { return true; }
    void Transform(const QgMatrix& m) override;
    QgCurve* Duplicate() const override { return new QgLine(*this); }
    void ApproxParams(double sag, std::vector<double>& ts) const override;
    const QgCartPoint& Origin() const { return origin_; }
    const QgDirection& Direction() const { return dir_; }

private:
    QgCartPoint origin_;
    QgDirection dir_;
};

class QgLineSegment : public QgCurve {
public:
    QgLineSegment(const QgCartPoint& p1, const QgCartPoint& p2) : p1_(p1), p2_(p2) {}
    int IsA() const override { return kLineSegment; }
    double GetTMin() const override { return 0; }
    double GetTMax() const override { return 1; }
    QgCartPoint PointOn(double t) const override { return p1_ + (p2_ - p1_) * t; }
    bool IsClosed() const override { return false; }
    bool IsStraight() const override { return true; }
    void Transform(const QgMatrix& m) override;
    QgCurve* Duplicate() const override { return new QgLineSegment(*this); }
    void ApproxParams(double sag, std::vector<double>& ts) const override;

private:
    QgCartPoint p1_, p2_;
};

// Points joined by straight pieces; parameter i is point i (a closed one returns to point 0 at n).
class QgPolyline : public QgCurve {
public:
    QgPolyline() = default;
    QgPolyline(const std::vector<QgCartPoint>& points, bool closed) { Init(points, closed); }
    void Init(const std::vector<QgCartPoint>& points, bool closed);
    int IsA() const override { return kPolyline; }
    double GetTMin() const override { return 0; }
    double GetTMax() const override;
    QgCartPoint PointOn(double t) const override;
    bool IsClosed() const override { return closed_; }
    bool IsStraight() const override { return true; }
    void Transform(const QgMatrix& m) override;
    void Move(double dx, double dy);
    void Rotate(const QgCartPoint& centre, double angle);
    QgCurve* Duplicate() const override { return new QgPolyline(*this); }
    void ApproxParams(double sag, std::vector<double>& ts) const override;
    const std::vector<QgCartPoint>& Points() const { return points_; }

private:
    std::vector<QgCartPoint> points_;
    bool closed_ = false;
};

// A circular arc: centre, radius, start angle and signed sweep (radians, positive counter-clockwise);
// parameter 0 at the start to 1 at the end. The arc through three points by From3Points.
class QgArc : public QgCurve {
public:
    QgArc(const QgCartPoint& centre, double radius, double start, double sweep);
    // Null when the points coincide or lie on one line.
    static QgArc* From3Points(const QgCartPoint& a, const QgCartPoint& b, const QgCartPoint& c);
    int IsA() const override { return kArc; }
    double GetTMin() const override { return 0; }
    double GetTMax() const override { return 1; }
    QgCartPoint PointOn(double t) const override;
    void Transform(const QgMatrix& m) override;
    QgCurve* Duplicate() const override { return new QgArc(*this); }
    void ApproxParams(double sag, std::vector<double>& ts) const override;
    const QgCartPoint& Centre() const { return centre_; }
    double Radius() const { return radius_; }

private:
    QgCartPoint centre_;
    double radius_, start_, sweep_;
};

// A smooth curve through points: one cubic Bezier piece between neighbours, tangents taken from the
// neighbours on both sides; parameter i is point i.
class QgPolyCurve : public QgCurve {
public:
    QgPolyCurve() = default;
    QgPolyCurve(const std::vector<QgCartPoint>& points, bool closed) { Init(points, closed); }
    void Init(const std::vector<QgCartPoint>& points, bool closed);
    int IsA() const override { return kPolyCurve; }
    double GetTMin() const override { return 0; }
    double GetTMax() const override { return double(pieces()); }
    QgCartPoint PointOn(double t) const override;
    bool IsClosed() const override { return closed_; }
    void Transform(const QgMatrix& m) override;
    QgCurve* Duplicate() const override { return new QgPolyCurve(*this); }
    void ApproxParams(double sag, std::vector<double>& ts) const override;

private:
    std::size_t pieces() const { return control_.size() / 4; }
    // Four control points a piece.
    std::vector<QgCartPoint> control_;
    bool closed_ = false;
};

} // namespace outside::quetra
