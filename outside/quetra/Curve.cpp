/*
 * Evaluates plane curves by a parameter and approximates them by points within a wanted sag.
 * QgCurve does the shared work: it asks the concrete curve's ApproxParams for ascending parameters
 * and turns them into points with PointOn, all at once into a polygon or one by one. Segments and
 * arcs run from 0 to 1, while polylines and poly-curves spend one unit on each piece, so 2.25 lies
 * a quarter into the third piece.
 */
#include "outside/quetra/Curve.h"

#include <algorithm>
#include <cmath>

#include "outside/quetra/Geom.h"

namespace outside::quetra {

namespace {

// An approximation never takes more points than this, whatever sag is asked for.
constexpr double kMaxApproxPoints = 1e6;

// Projects p on the segment and clamps the foot to its ends: from (0,0) to (4,0), the point (6,0)
// gives t = 24/16 = 1.5, clamped to 1, so the distance is 2. A segment of no length is measured
// from a.
double distanceToSegment(const QgCartPoint& p, const QgCartPoint& a, const QgCartPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return p.DistanceToPoint(QgCartPoint(a.x + t * dx, a.y + t * dy));
}

QgCartPoint bezierAt(const QgCartPoint* c, double t) {
    const double u = 1 - t;
    return c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) + c[3] * (t * t * t);
}

// A piece whose inner control points lie within the sag of its chord lies within the sag of the
// chord itself (it stays inside the hull of its control points); others are halved.
void bezierParams(const QgCartPoint* c, double t0, double t1, double sag, int depth, std::vector<double>& ts) {
    // Only the end parameter is stored, so the caller must add the start itself. The depth limit
    // ends the halving even when the sag is never met.
    if (depth >= 40 || (distanceToSegment(c[1], c[0], c[3]) <= sag && distanceToSegment(c[2], c[0], c[3]) <= sag)) {
        ts.push_back(t1);
        return;
    }
    // Repeated midpoints give each half its own control points. Both share mid, so no gap opens,
    // and taking the left half first keeps ts ascending.
    const QgCartPoint m01 = (c[0] + c[1]) * 0.5, m12 = (c[1] + c[2]) * 0.5, m23 = (c[2] + c[3]) * 0.5;
    const QgCartPoint m012 = (m01 + m12) * 0.5, m123 = (m12 + m23) * 0.5;
    const QgCartPoint mid = (m012 + m123) * 0.5;
    const QgCartPoint left[4] = {c[0], m01, m012, mid};
    const QgCartPoint right[4] = {mid, m123, m23, c[3]};
    const double tm = (t0 + t1) / 2;
    bezierParams(left, t0, tm, sag, depth + 1, ts);
    bezierParams(right, tm, t1, sag, depth + 1, ts);
}

} // namespace

// Returns how many references remain. At zero the object deletes itself, so it must come from new
// and must not be touched afterwards; a count already at zero deletes it too.
int QgRefItem::Release() {
    if (refs_ > 0) --refs_;
    if (refs_ > 0) return refs_;
    delete this;
    return 0;
}

bool QgCurve::IsClosed() const {
    return HasLength() && PointOn(GetTMin()).IsSame(PointOn(GetTMax()), Geom::LengthEps);
}

bool QgCurve::GetLimitPoint(int which, QgCartPoint& p) const {
    if (which != 1 && which != 2) return false;
    p = PointOn(which == 1 ? GetTMin() : GetTMax());
    return true;
}

// NaN, infinity and anything not above LengthEps all become LengthEps.
double QgCurve::UsableSag(double sag) { return std::isfinite(sag) && sag > Geom::LengthEps ? sag : Geom::LengthEps; }

void QgCurve::CalculatePolygon(double sag, QgPolygon& out) const {
    std::vector<double> ts;
    ApproxParams(UsableSag(sag), ts);
    out.HardFlushPoints();
    out.SetTolerance(sag);
    for (double t : ts) out.AddPoint(PointOn(t));
}

void QgCurve::BeginApprox(double sag) {
    approx_.clear();
    ApproxParams(UsableSag(sag), approx_);
    approxAt_ = 0;
}

// BeginApprox must come first, and calling it again starts over. Points are computed when fetched,
// so a curve changed midway yields its new shape at the old parameters.
bool QgCurve::GetNextPoint(QgCartPoint& p) {
    if (approxAt_ >= approx_.size()) return false;
    p = PointOn(approx_[approxAt_++]);
    return true;
}

double QgCurve::CalculateLength() const {
    QgPolygon poly;
    CalculatePolygon(Geom::LengthEps * 100, poly);
    return poly.CalculateLength();
}

double QgLine::GetTMin() const { return -Geom::LineExtent; }
double QgLine::GetTMax() const { return Geom::LineExtent; }

void QgLine::Transform(const QgMatrix& m) {
    origin_.Transform(m);
    dir_.Transform(m);
}

void QgLine::ApproxParams(double, std::vector<double>& ts) const { ts = {GetTMin(), GetTMax()}; }

void QgLineSegment::Transform(const QgMatrix& m) {
    p1_.Transform(m);
    p2_.Transform(m);
}

void QgLineSegment::ApproxParams(double, std::vector<double>& ts) const { ts = {0.0, 1.0}; }

void QgPolyline::Init(const std::vector<QgCartPoint>& points, bool closed) {
    points_ = points;
    closed_ = closed && points.size() > 2;
}

double QgPolyline::GetTMax() const {
    if (points_.empty()) return 0;
    return double(closed_ ? points_.size() : points_.size() - 1);
}

QgCartPoint QgPolyline::PointOn(double t) const {
    if (points_.size() < 2) return points_.empty() ? QgCartPoint() : points_[0];
    t = std::clamp(t, 0.0, GetTMax());
    const std::size_t pieces = closed_ ? points_.size() : points_.size() - 1;
    // At t = GetTMax() the whole part is one past the last piece, so it is held back: three open
    // points at t = 2 give piece 1 with a local value of 1, the last point.
    const std::size_t i = std::min(std::size_t(t), pieces - 1);
    const QgCartPoint& a = points_[i];
    const QgCartPoint& b = points_[(i + 1) % points_.size()];
    return a + (b - a) * (t - double(i));
}

void QgPolyline::Transform(const QgMatrix& m) {
    for (auto& p : points_) p.Transform(m);
}

void QgPolyline::Move(double dx, double dy) {
    for (auto& p : points_) p = p + QgCartPoint(dx, dy);
}

void QgPolyline::Rotate(const QgCartPoint& centre, double angle) {
    QgMatrix m;
    m.Move(-centre.x, -centre.y).Rotate(angle).Move(centre.x, centre.y);
    Transform(m);
}

void QgPolyline::ApproxParams(double, std::vector<double>& ts) const {
    ts.clear();
    if (points_.empty()) return;
    // Whole parameters are the corners; on a closed polyline the last one leads back to the first
    // point.
    for (std::size_t i = 0; i <= std::size_t(GetTMax()); ++i) ts.push_back(double(i));
}

QgArc::QgArc(const QgCartPoint& centre, double radius, double start, double sweep)
    : centre_(centre), radius_(std::fabs(radius)), start_(start), sweep_(sweep) {}

// Returns null when no circle is found. Angles count counter-clockwise from a: for (1,0), (0,1),
// (-1,0), b is at PI/2 and c at PI, so the sweep is PI. With b at (0,-1), which is 3 PI/2, it
// becomes PI - 2 PI = -PI.
QgArc* QgArc::From3Points(const QgCartPoint& a, const QgCartPoint& b, const QgCartPoint& c) {
    QgCartPoint centre;
    if (!CircleCentre3Points(a, b, c, centre)) return nullptr;
    const double a0 = std::atan2(a.y - centre.y, a.x - centre.x);
    auto ccwFromStart = [&](const QgCartPoint& p) {
        double d = std::atan2(p.y - centre.y, p.x - centre.x) - a0;
        while (d < 0) d += 2 * Geom::PI;
        return d;
    };
    const double toB = ccwFromStart(b), toC = ccwFromStart(c);
    // Counter-clockwise when b comes before c going that way, else clockwise.
    const double sweep = toB <= toC ? toC : toC - 2 * Geom::PI;
    return new QgArc(centre, centre.DistanceToPoint(a), a0, sweep);
}

QgCartPoint QgArc::PointOn(double t) const {
    const double a = start_ + sweep_ * t;
    return {centre_.x + radius_ * std::cos(a), centre_.y + radius_ * std::sin(a)};
}

void QgArc::Transform(const QgMatrix& m) {
    // Exact for moves, turns, mirrors and uniform scales, which keep circles circles.
    QgCartPoint s = PointOn(0);
    centre_.Transform(m);
    s.Transform(m);
    // The determinant scales areas, so its root scales lengths: a uniform scale of 3 has
    // determinant 9 and triples the radius.
    radius_ *= std::sqrt(std::fabs(m.Determinant()));
    start_ = std::atan2(s.y - centre_.y, s.x - centre_.x);
    if (m.IsLeft()) sweep_ = -sweep_;
}

void QgArc::ApproxParams(double sag, std::vector<double>& ts) const {
    // A chord over the angle a leaves the arc by r(1 - cos(a/2)).
    double step = Geom::PI / 2;
    // Radius 10 and sag 0.1 give 2 acos(0.99), about 0.283, so a full circle takes 23 chords. A
    // sag of the radius or more keeps the quarter turn. At least one chord is made, so i / n never
    // divides by zero.
    if (sag < radius_) step = std::min(step, 2 * std::acos(1 - sag / radius_));
    const double n = std::min(kMaxApproxPoints, std::max(1.0, std::ceil(std::fabs(sweep_) / step)));
    ts.clear();
    for (double i = 0; i <= n; ++i) ts.push_back(i / n);
}

void QgPolyCurve::Init(const std::vector<QgCartPoint>& points, bool closed) {
    control_.clear();
    const std::size_t n = points.size();
    closed_ = closed && n > 2;
    if (n < 2) return;
    auto at = [&](std::ptrdiff_t i) {
        if (closed_) return points[std::size_t((i % std::ptrdiff_t(n) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
        return points[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
    };
    // Half the difference of the neighbours, where an open end stands in for its missing one. For
    // x values 0, 3, 6 the middle tangent is 3, which puts the inner control points beside it at 2
    // and 4.
    auto tangent = [&](std::ptrdiff_t i) { return (at(i + 1) - at(i - 1)) * 0.5; };
    const std::size_t count = closed_ ? n : n - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const auto k = std::ptrdiff_t(i);
        control_.push_back(at(k));
        control_.push_back(at(k) + tangent(k) * (1.0 / 3));
        control_.push_back(at(k + 1) - tangent(k + 1) * (1.0 / 3));
        control_.push_back(at(k + 1));
    }
}

QgCartPoint QgPolyCurve::PointOn(double t) const {
    if (control_.empty()) return {};
    t = std::clamp(t, 0.0, GetTMax());
    const std::size_t i = std::min(std::size_t(t), pieces() - 1);
    return bezierAt(&control_[4 * i], t - double(i));
}

void QgPolyCurve::Transform(const QgMatrix& m) {
    for (auto& p : control_) p.Transform(m);
}

void QgPolyCurve::ApproxParams(double sag, std::vector<double>& ts) const {
    ts.clear();
    if (control_.empty()) return;
    // bezierParams leaves out the start, so 0 is added here once, and each later joint comes only
    // from the piece that ends there.
    ts.push_back(0);
    for (std::size_t i = 0; i < pieces(); ++i) {
        std::vector<double> local;
        bezierParams(&control_[4 * i], 0, 1, sag, 0, local);
        for (double t : local) ts.push_back(double(i) + t);
    }
}

} // namespace outside::quetra
