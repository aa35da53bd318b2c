/*
 * Keeps a list of points with a tolerance and a lazily computed length, and moves it to and from
 * streams. Edits that can alter distances reset the cached length, and CalculateLength fills it
 * again on demand. Writer and reader must keep the same field order.
 */
#include "outside/quetra/Polygon.h"

#include <cmath>
#include <memory>

#include "outside/quetra/Curve.h"
#include "outside/quetra/Geom.h"

namespace outside::quetra {

bool QgPolygon::GetPoint(std::size_t i, QgCartPoint& p) const {
    if (i >= points_.size()) return false;
    p = points_[i];
    return true;
}

bool QgPolygon::SetPoint(std::size_t i, const QgCartPoint& p) {
    if (i >= points_.size()) return false;
    points_[i] = p;
    changed();
    return true;
}

void QgPolygon::AddPoint(double x, double y) {
    points_.emplace_back(x, y);
    changed();
}

void QgPolygon::GetPoints(std::vector<QgFloatPoint>& out) const {
    out.clear();
    out.reserve(points_.size());
    for (const auto& p : points_) out.emplace_back(p);
}

QgRect QgPolygon::GetRect() const {
    QgRect r;
    for (const auto& p : points_) r.Include(p);
    return r;
}

// Compares the sign of the cross product at each corner, wrapping past the end so the closing
// corners count too. Straight runs and repeated points give about zero and are skipped; the
// tolerance is squared because the product is an area.
bool QgPolygon::IsConvex() const {
    int sign = 0;
    const std::size_t n = points_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const QgCartPoint& a = points_[i];
        const QgCartPoint& b = points_[(i + 1) % n];
        const QgCartPoint& c = points_[(i + 2) % n];
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (std::fabs(cross) < Geom::LengthEps * Geom::LengthEps) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

// The cached length is kept, as a shift leaves every distance the same.
void QgPolygon::Move(double dx, double dy) {
    for (auto& p : points_) p = p + QgCartPoint(dx, dy);
}

// Takes the centre to the origin, turns, and takes it back: about (1, 0), a quarter turn sends (2,
// 0) to (1, 0), (0, 1), then (1, 1).
void QgPolygon::Rotate(const QgCartPoint& centre, double angle) {
    QgMatrix m;
    m.Move(-centre.x, -centre.y).Rotate(angle).Move(centre.x, centre.y);
    Transform(m);
}

void QgPolygon::Transform(const QgMatrix& m) {
    for (auto& p : points_) p.Transform(m);
    changed();
}

void QgPolygon::HardFlushPoints() {
    points_.clear();
    changed();
}

// Sums the open chain without a closing chord. With no points or one the result is 0, which is
// cached as well, since only a negative value means not computed.
double QgPolygon::CalculateLength() {
    if (length_ >= 0) return length_;
    double len = 0;
    for (std::size_t i = 1; i < points_.size(); ++i) len += points_[i - 1].DistanceToPoint(points_[i]);
    return length_ = len;
}

QgPolyline* QgPolygon::ConvertToPolyline(bool closed) const {
    auto* p = new QgPolyline();
    p->Init(points_, closed);
    return p;
}

// A null polygon is written as the presence flag alone.
ornil1::writer& operator<<(ornil1::writer& out, const QgPolygon* p) {
    out << (p != nullptr);
    if (!p) return out;
    out << p->GetTolerance();
    ornil1::WriteCOUNT(out, std::uint32_t(p->Count()));
    for (const auto& pt : p->Points()) out << pt.x << pt.y;
    return out;
}

// `p` is cleared first, so each early return leaves it null. The polygon stays in the unique_ptr
// until the whole read has succeeded, so one cut short is freed here.
ornil1::reader& operator>>(ornil1::reader& in, QgPolygon*& p) {
    p = nullptr;
    bool present = false;
    in >> present;
    if (!in.good() || !present) return in;
    auto poly = std::make_unique<QgPolygon>();
    double tolerance = 0;
    in >> tolerance;
    poly->SetTolerance(tolerance);
    const std::uint32_t n = ornil1::ReadCOUNT(in, true);
    // Testing the stream on each round stops a large count from adding points after the data has
    // run out.
    for (std::uint32_t i = 0; i < n && in.good(); ++i) {
        double x = 0, y = 0;
        in >> x >> y;
        poly->AddPoint(x, y);
    }
    if (in.good()) p = poly.release();
    return in;
}

} // namespace outside::quetra
