/*
 * Grows, maps and streams bounding rectangles, and turns a local frame into matrices both ways.
 * Rectangles are enlarged through Include, whose min and max work on the inverted empty bounds
 * without a special case. A placement stores just its origin and axis and builds each matrix on
 * request, so there is nothing to refresh after a change.
 */
#include "outside/quetra/Rect.h"

#include <algorithm>

namespace outside::quetra {

void QgRect::Include(double x, double y) {
    xmin = std::min(xmin, x);
    ymin = std::min(ymin, y);
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, y);
}

QgRect& QgRect::operator|=(const QgRect& r) {
    // The corners of an empty rectangle, 1e300 and -1e300, would otherwise stretch this one over
    // the whole plane.
    if (r.IsEmpty()) return *this;
    Include(r.xmin, r.ymin);
    Include(r.xmax, r.ymax);
    return *this;
}

void QgRect::Transform(const QgMatrix& m) {
    if (IsEmpty()) return;
    QgRect out;
    for (const auto& [x, y] : {std::pair{xmin, ymin}, std::pair{xmax, ymin}, std::pair{xmin, ymax}, std::pair{xmax, ymax}}) {
        QgCartPoint p(x, y);
        p.Transform(m);
        out.Include(p);
    }
    *this = out;
}

ornil1::writer& operator<<(ornil1::writer& out, const QgRect& r) { return out << r.xmin << r.ymin << r.xmax << r.ymax; }

ornil1::reader& operator>>(ornil1::reader& in, QgRect& r) { return in >> r.xmin >> r.ymin >> r.xmax >> r.ymax; }

void QgPlacement::Init(double x, double y, double angle) {
    origin_ = QgCartPoint(x, y);
    axis_ = QgDirection(angle);
}

void QgPlacement::Init(const QgCartPoint& origin, const QgDirection& axis) {
    origin_ = origin;
    axis_ = axis;
}

QgMatrix QgPlacement::GetMatrixFrom() const {
    QgMatrix m;
    m.Rotate(axis_).Move(origin_.x, origin_.y);
    return m;
}

QgMatrix QgPlacement::GetMatrixInto() const {
    QgMatrix m;
    // Undoes GetMatrixFrom in reverse order: the origin goes back to zero first, then the turn is
    // reversed.
    m.Move(-origin_.x, -origin_.y).Rotate(QgDirection(axis_.ax, -axis_.ay));
    return m;
}

void QgPlacement::Transform(const QgMatrix& m) {
    origin_.Transform(m);
    axis_.Transform(m);
}

} // namespace outside::quetra
