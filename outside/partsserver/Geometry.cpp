#include "outside/partsserver/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace outside::partsserver {

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};

Vec minus(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A closed triangle mesh with one normal per point, written in the line-oriented VRML subset. Every face is
// wound counter-clockwise seen from outside, as VRML's default (ccw, solid) has it: viewers cull the other
// side, and the enclosed volume (signed tetrahedra) comes out positive.
class Mesh {
public:
    // A face whose outward normal is `normal`; its corners are taken in the order that agrees with it.
    void triangle(Vec a, Vec b, Vec c, Vec normal) {
        if (dot(cross(minus(b, a), minus(c, a)), normal) < 0)
            std::swap(b, c);
        const int base = int(points_.size());
        for (const Vec& p : {a, b, c}) {
            points_.push_back(p);
            normals_.push_back(normal);
        }
        faces_.push_back({base, base + 1, base + 2});
    }
    void quad(Vec a, Vec b, Vec c, Vec d, Vec normal) {
        triangle(a, b, c, normal);
        triangle(a, c, d, normal);
    }
    // A prism along x from x0 to x1 whose cross-section is a regular polygon of `sides` corners on radius r
    // (a cylinder when sides is large). With inner > 0 it has a round hole of that radius, drawn with
    // kRoundCorners corners (a multiple of `sides`).
    void prism(int sides, double r, double x0, double x1, double inner = 0, double phase = 0) {
        const double step = 2 * std::numbers::pi / sides;
        const auto corner = [&](double radius, double angle, double x) {
            return Vec{x, radius * std::cos(angle), radius * std::sin(angle)};
        };
        for (int i = 0; i < sides; ++i) {
            const double a0 = phase + i * step, a1 = phase + (i + 1) * step, mid = phase + (i + 0.5) * step;
            const Vec p0 = corner(r, a0, x0), p1 = corner(r, a1, x0), q0 = corner(r, a0, x1), q1 = corner(r, a1, x1);
            quad(p0, q0, q1, p1, Vec{0, std::cos(mid), std::sin(mid)});
            if (inner > 0) {
                holeSector(sides, inner, x0, x1, phase + i * step, step, p0, p1, q0, q1);
            } else {
                triangle(Vec{x0, 0, 0}, p1, p0, Vec{-1, 0, 0});
                triangle(Vec{x1, 0, 0}, q0, q1, Vec{1, 0, 0});
            }
        }
    }
    // A torus in the x-y plane centred at (cx, 0, 0): the ring of an eye bolt.
    void torus(double cx, double ringRadius, double tubeRadius) {
        constexpr int kRing = 48, kTube = 32;
        const auto point = [&](int i, int j) {
            const double u = 2 * std::numbers::pi * i / kRing, v = 2 * std::numbers::pi * j / kTube;
            return Vec{cx + (ringRadius + tubeRadius * std::cos(v)) * std::cos(u),
                       (ringRadius + tubeRadius * std::cos(v)) * std::sin(u), tubeRadius * std::sin(v)};
        };
        for (int i = 0; i < kRing; ++i)
            for (int j = 0; j < kTube; ++j) {
                // Outward: away from the tube's centre line at the middle of the face.
                const double u = 2 * std::numbers::pi * (i + 0.5) / kRing, v = 2 * std::numbers::pi * (j + 0.5) / kTube;
                const Vec n{std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
                quad(point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1), n);
            }
    }

    QByteArray vrml() const {
        QByteArray out;
        out += "Shape {\n";
        out += "geometry IndexedFaceSet {\n";
        out += "coord Coordinate {\n";
        out += "point [\n";
        for (const Vec& p : points_)
            out += number(p.x) + ' ' + number(p.y) + ' ' + number(p.z) + ",\n";
        out += "]\n}\n";
        out += "normal Normal {\n";
        out += "vector [\n";
        for (const Vec& n : normals_)
            out += number(n.x) + ' ' + number(n.y) + ' ' + number(n.z) + ",\n";
        out += "]\n}\n";
        out += "coordIndex [\n";
        for (const auto& face : faces_)
            out += QByteArray::number(face[0]) + ", " + QByteArray::number(face[1]) + ", " + QByteArray::number(face[2]) + ", -1,\n";
        out += "]\n}\n}\n";
        return out;
    }

    QByteArray stl(const QString& name) const {
        QByteArray out = "solid " + name.toUtf8() + '\n';
        for (const auto& face : faces_) {
            const Vec& n = normals_[size_t(face[0])];
            out += "  facet normal " + number(n.x) + ' ' + number(n.y) + ' ' + number(n.z) + "\n    outer loop\n";
            for (int corner : face) {
                const Vec& p = points_[size_t(corner)];
                out += "      vertex " + number(p.x) + ' ' + number(p.y) + ' ' + number(p.z) + '\n';
            }
            out += "    endloop\n  endfacet\n";
        }
        return out + "endsolid " + name.toUtf8() + '\n';
    }

private:
    // One side's share of a prism's round hole: the hole's wall facing the axis and the two end faces between
    // the side's corners and the hole's corners of the same angles.
    void holeSector(int sides, double inner, double x0, double x1, double from, double step, Vec p0, Vec p1, Vec q0,
                    Vec q1) {
        const int per = kRoundCorners / sides;
        const auto hole = [&](int k, double x) {
            const double angle = from + step * k / per;
            return Vec{x, inner * std::cos(angle), inner * std::sin(angle)};
        };
        for (int k = 0; k < per; ++k) {
            const double mid = from + step * (k + 0.5) / per;
            quad(hole(k, x0), hole(k + 1, x0), hole(k + 1, x1), hole(k, x1), Vec{0, -std::cos(mid), -std::sin(mid)});
            // Each end: the first half of the hole's corners fans from the side's first corner, the rest from
            // its second, and one face joins both corners to the middle one.
            for (const auto& [x, first, second, normal] :
                 {std::tuple{x0, p0, p1, Vec{-1, 0, 0}}, std::tuple{x1, q0, q1, Vec{1, 0, 0}}})
                triangle(k < per / 2 ? first : second, hole(k, x), hole(k + 1, x), normal);
        }
        for (const auto& [x, first, second, normal] :
             {std::tuple{x0, p0, p1, Vec{-1, 0, 0}}, std::tuple{x1, q0, q1, Vec{1, 0, 0}}})
            triangle(first, hole(per / 2, x), second, normal);
    }

    static QByteArray number(double value) {
        return FormatNumber(std::round(value * 10000.0) / 10000.0).toLatin1();
    }

    std::vector<Vec> points_;
    std::vector<Vec> normals_;
    std::vector<std::array<int, 3>> faces_;
};

double numberOf(const PartClass& part, const Typesize& typesize, const char* id) {
    double value = 0;
    ReadNumber(ValueById(part, typesize, QLatin1String(id)), value);
    return value;
}

PartSolid prism(int sides, double radius, double from, double to, double hole = 0) {
    PartSolid s;
    s.sides = sides;
    s.radius = radius;
    s.from = from;
    s.to = to;
    s.hole = hole;
    return s;
}

Mesh meshOf(const std::vector<PartSolid>& solids) {
    Mesh mesh;
    for (const PartSolid& s : solids) {
        if (s.kind == PartSolid::Torus) mesh.torus(s.centre, s.radius, s.tube);
        else mesh.prism(s.sides, s.radius, s.from, s.to, s.hole, s.phase);
    }
    return mesh;
}

}  // namespace

std::vector<PartSolid> PartSolids(const PartClass& part, const Typesize& typesize) {
    const auto v = [&](const char* id) { return numberOf(part, typesize, id); };
    const QString& shape = part.shape;
    // The hexagon's corners lie on s / cos 30°.
    const double hexRadius = v("s") / std::sqrt(3.0);
    if (shape == QLatin1String("bolt")) return {prism(6, hexRadius, -v("k"), 0), prism(kRoundCorners, v("D") / 2, 0, v("L"))};
    if (shape == QLatin1String("nut")) return {prism(6, hexRadius, 0, v("m"), v("D") / 2)};
    if (shape == QLatin1String("washer")) return {prism(kRoundCorners, v("d2") / 2, 0, v("h"), v("d1") / 2)};
    if (shape == QLatin1String("spring")) return {prism(kRoundCorners, v("d1") / 2 + v("h"), 0, v("h"), v("d1") / 2)};
    if (shape == QLatin1String("stud")) return {prism(kRoundCorners, v("D") / 2, 0, v("L"))};
    if (shape == QLatin1String("eyebolt")) {
        PartSolid ring;
        ring.kind = PartSolid::Torus;
        ring.centre = -(v("h") - v("d1") / 2);
        ring.radius = (v("d1") + v("d2")) / 4;
        ring.tube = (v("d1") - v("d2")) / 4;
        return {ring, prism(kRoundCorners, v("D") / 2, 0, v("L"))};
    }
    if (shape == QLatin1String("hole")) return {prism(kRoundCorners, v("DH") / 2, 0, v("H"))};
    if (shape == QLatin1String("thole")) return {prism(kRoundCorners, v("D") / 2, 0, v("H"))};
    return {prism(4, std::max(1.0, v("C")), 0, 1)};
}

Box BoundingBox(const std::vector<PartSolid>& solids) {
    Box box;
    bool first = true;
    const auto take = [&](double x0, double x1, double y, double z) {
        if (first) box = Box{x0, -y, -z, x1, y, z};
        box.x0 = std::min(box.x0, x0);
        box.x1 = std::max(box.x1, x1);
        box.y0 = std::min(box.y0, -y);
        box.y1 = std::max(box.y1, y);
        box.z0 = std::min(box.z0, -z);
        box.z1 = std::max(box.z1, z);
        first = false;
    };
    for (const PartSolid& s : solids) {
        if (s.kind == PartSolid::Torus) {
            const double outer = s.radius + s.tube;
            take(s.centre - outer, s.centre + outer, outer, s.tube);
            continue;
        }
        // The extreme corners of the section: every corner counts (a hexagon reaches its radius on one axis only).
        double y = 0, z = 0;
        for (int i = 0; i < s.sides; ++i) {
            const double angle = s.phase + 2 * std::numbers::pi * i / s.sides;
            y = std::max(y, std::abs(s.radius * std::cos(angle)));
            z = std::max(z, std::abs(s.radius * std::sin(angle)));
        }
        take(s.from, s.to, y, z);
    }
    return box;
}

QByteArray VrmlOf(const std::vector<PartSolid>& solids) { return "#VRML V2.0 utf8\n" + meshOf(solids).vrml(); }

QByteArray StlOf(const std::vector<PartSolid>& solids, const QString& name) { return meshOf(solids).stl(name); }

}  // namespace outside::partsserver
