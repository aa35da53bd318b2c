#include "outside/partsserver/MethodFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cmath>
#include <numbers>

namespace outside::partsserver {

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};

// A triangle mesh with one normal per point, written in the line-oriented VRML subset.
class Mesh {
public:
    void triangle(Vec a, Vec b, Vec c, Vec normal) {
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
    // (a cylinder when sides is large), with a hole of radius inner when inner > 0.
    void prism(int sides, double r, double x0, double x1, double inner = 0, double phase = 0) {
        const double step = 2 * std::numbers::pi / sides;
        for (int i = 0; i < sides; ++i) {
            const double a0 = phase + i * step, a1 = phase + (i + 1) * step, mid = phase + (i + 0.5) * step;
            const Vec n{0, std::cos(mid), std::sin(mid)};
            const Vec p0{x0, r * std::cos(a0), r * std::sin(a0)}, p1{x0, r * std::cos(a1), r * std::sin(a1)};
            const Vec q0{x1, p0.y, p0.z}, q1{x1, p1.y, p1.z};
            quad(p0, q0, q1, p1, n);
            if (inner > 0) {
                const Vec i0{x0, inner * std::cos(a0), inner * std::sin(a0)}, i1{x0, inner * std::cos(a1), inner * std::sin(a1)};
                const Vec j0{x1, i0.y, i0.z}, j1{x1, i1.y, i1.z};
                quad(i0, i1, j1, j0, Vec{0, -n.y, -n.z});
                quad(p0, p1, i1, i0, Vec{-1, 0, 0});
                quad(q0, j0, j1, q1, Vec{1, 0, 0});
            } else {
                triangle(Vec{x0, 0, 0}, p1, p0, Vec{-1, 0, 0});
                triangle(Vec{x1, 0, 0}, q0, q1, Vec{1, 0, 0});
            }
        }
    }
    // A torus in the x-y plane centred at (cx, 0, 0): the ring of an eye bolt.
    void torus(double cx, double ringRadius, double tubeRadius) {
        constexpr int kRing = 24, kTube = 10;
        const auto point = [&](int i, int j, Vec& normal) {
            const double u = 2 * std::numbers::pi * i / kRing, v = 2 * std::numbers::pi * j / kTube;
            normal = Vec{std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
            return Vec{cx + (ringRadius + tubeRadius * std::cos(v)) * std::cos(u),
                       (ringRadius + tubeRadius * std::cos(v)) * std::sin(u), tubeRadius * std::sin(v)};
        };
        for (int i = 0; i < kRing; ++i)
            for (int j = 0; j < kTube; ++j) {
                Vec n;
                const Vec a = point(i, j, n), b = point(i + 1, j, n), c = point(i + 1, j + 1, n), d = point(i, j + 1, n);
                quad(a, b, c, d, n);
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

private:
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

constexpr int kRound = 24;

}  // namespace

QByteArray VrmlModel(const PartClass& part, const Typesize& typesize) {
    const auto v = [&](const char* id) { return numberOf(part, typesize, id); };
    Mesh mesh;
    const QString& shape = part.shape;
    // The hexagon's corners lie on s / cos 30°.
    const double hexRadius = v("s") / std::sqrt(3.0);
    if (shape == QLatin1String("bolt")) {
        mesh.prism(6, hexRadius, -v("k"), 0);
        mesh.prism(kRound, v("D") / 2, 0, v("L"));
    } else if (shape == QLatin1String("nut")) {
        mesh.prism(6, hexRadius, 0, v("m"), v("D") / 2);
    } else if (shape == QLatin1String("washer")) {
        mesh.prism(kRound, v("d2") / 2, 0, v("h"), v("d1") / 2);
    } else if (shape == QLatin1String("spring")) {
        mesh.prism(kRound, v("d1") / 2 + v("h"), 0, v("h"), v("d1") / 2);
    } else if (shape == QLatin1String("stud")) {
        mesh.prism(kRound, v("D") / 2, 0, v("L"));
    } else if (shape == QLatin1String("eyebolt")) {
        mesh.torus(-(v("h") - v("d1") / 2), (v("d1") + v("d2")) / 4, (v("d1") - v("d2")) / 4);
        mesh.prism(kRound, v("D") / 2, 0, v("L"));
    } else if (shape == QLatin1String("hole")) {
        mesh.prism(kRound, v("DH") / 2, 0, v("H"));
    } else if (shape == QLatin1String("thole")) {
        mesh.prism(kRound, v("D") / 2, 0, v("H"));
    } else {
        mesh.prism(4, std::max(1.0, v("C")), 0, 1);
    }
    return "#VRML V2.0 utf8\n" + mesh.vrml();
}

QByteArray JoinModels(const std::vector<PlacedModel>& models) {
    QByteArray out = "#VRML V2.0 utf8\n";
    for (const PlacedModel& model : models) {
        // The client's reader takes points as they stand; the offset is applied to the points themselves.
        const QList<QByteArray> lines = model.vrml.split('\n');
        bool inPoints = false;
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith("#VRML"))
                continue;
            if (line == "point [") {
                inPoints = true;
            } else if (line == "]") {
                inPoints = false;
            } else if (inPoints) {
                QByteArray coordinates = line;
                if (coordinates.endsWith(','))
                    coordinates.chop(1);
                const QList<QByteArray> parts = coordinates.split(' ');
                if (parts.size() == 3) {
                    const double sign = model.orientation ? 1.0 : -1.0;
                    const double x = sign * parts[0].toDouble() + model.offset;
                    const double z = sign * parts[2].toDouble();
                    out += FormatNumber(std::round(x * 10000.0) / 10000.0).toLatin1() + ' ' + parts[1] + ' ' +
                           FormatNumber(std::round(z * 10000.0) / 10000.0).toLatin1() + ",\n";
                    continue;
                }
            }
            out += line + '\n';
        }
    }
    return out;
}

QString CacheFileName(const PartClass& part, const Typesize& typesize, const QString& format) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(part.oid.toUtf8());
    for (const auto& [index, value] : typesize.values)
        hash.addData(QByteArray::number(index) + '=' + value.toUtf8() + '\n');
    QString safeFormat;
    for (const QChar c : format.toLower())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            safeFormat += c;
    QString safeOid;
    for (const QChar c : part.oid)
        safeOid += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    return safeOid + QLatin1Char('_') + QString::fromLatin1(hash.result().toHex().left(16)) + QLatin1Char('.') +
           (safeFormat.isEmpty() ? QStringLiteral("bin") : safeFormat);
}

QByteArray MethodFileBytes(const PartClass& part, const Typesize& typesize, const QString& format, const QString& dataFolder) {
    const QString upper = format.toUpper();
    if (upper == QLatin1String("WRL"))
        return VrmlModel(part, typesize);
    if (upper == QLatin1String("PREVGIF")) {
        QFile gif(QDir(dataFolder).filePath(QStringLiteral("preview.gif")));
        if (gif.open(QIODevice::ReadOnly))
            return gif.readAll();
    }
    return QStringLiteral("%1 method file\r\n%2\r\n%3\r\n").arg(format, part.name, Designation(part, typesize)).toUtf8();
}

}  // namespace outside::partsserver
