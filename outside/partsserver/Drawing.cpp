#include "outside/partsserver/Drawing.h"


#include <algorithm>
#include <cmath>
#include <numbers>

namespace outside::partsserver {

namespace {

struct Bounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void take(QPointF p) {
        if (empty) {
            x0 = x1 = p.x();
            y0 = y1 = p.y();
            empty = false;
        }
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
};

Bounds boundsOf(const PartDrawing& drawing) {
    Bounds b;
    for (const DrawingLine& l : drawing.lines) {
        b.take(l.from);
        b.take(l.to);
    }
    for (const DrawingCircle& c : drawing.circles) {
        b.take(c.centre - QPointF(c.radius, c.radius));
        b.take(c.centre + QPointF(c.radius, c.radius));
    }
    return b;
}

// The corners of a prism's section, as (y, z).
std::vector<QPointF> sectionCorners(const PartSolid& s) {
    std::vector<QPointF> corners;
    for (int i = 0; i < s.sides; ++i) {
        const double angle = s.phase + 2 * std::numbers::pi * i / s.sides;
        corners.emplace_back(s.radius * std::cos(angle), s.radius * std::sin(angle));
    }
    return corners;
}

bool round(const PartSolid& s) { return s.sides >= kRoundCorners; }

void sideView(const PartSolid& s, PartDrawing& d) {
    if (s.kind == PartSolid::Torus) {
        d.circles.push_back({QPointF(s.centre, 0), s.radius + s.tube});
        d.circles.push_back({QPointF(s.centre, 0), s.radius - s.tube});
        return;
    }
    // The silhouette, and for a polygon the edges along the axis that face the viewer (z >= 0).
    double top = 0;
    std::vector<double> edges;
    for (const QPointF& c : sectionCorners(s)) {
        top = std::max(top, std::abs(c.x()));
        if (!round(s) && c.y() > 1e-9) edges.push_back(c.x());
    }
    if (round(s)) top = s.radius;
    d.lines.push_back({QPointF(s.from, -top), QPointF(s.to, -top)});
    d.lines.push_back({QPointF(s.from, top), QPointF(s.to, top)});
    d.lines.push_back({QPointF(s.from, -top), QPointF(s.from, top)});
    d.lines.push_back({QPointF(s.to, -top), QPointF(s.to, top)});
    for (double y : edges)
        if (std::abs(std::abs(y) - top) > 1e-9) d.lines.push_back({QPointF(s.from, y), QPointF(s.to, y)});
    if (s.hole > 0)
        for (double y : {-s.hole, s.hole}) d.lines.push_back({QPointF(s.from, y), QPointF(s.to, y), true});
}

// The view from the end, placed at x = `at`: the section seen from the left end of the side view and drawn right of
// it, as a projection places it, so that up is y in both views and across is z here.
void endView(const PartSolid& s, double at, PartDrawing& d) {
    const auto point = [at](double y, double z) { return QPointF(at + z, y); };
    if (s.kind == PartSolid::Torus) {
        // The ring seen edge-on: a band as tall as the ring is wide, as thick as its tube, with round ends.
        const double reach = s.radius;
        d.lines.push_back({point(-reach, s.tube), point(reach, s.tube)});
        d.lines.push_back({point(-reach, -s.tube), point(reach, -s.tube)});
        d.circles.push_back({point(-reach, 0), s.tube});
        d.circles.push_back({point(reach, 0), s.tube});
        return;
    }
    if (round(s)) {
        d.circles.push_back({point(0, 0), s.radius});
    } else {
        const std::vector<QPointF> corners = sectionCorners(s);
        for (size_t i = 0; i < corners.size(); ++i) {
            const QPointF& a = corners[i];
            const QPointF& b = corners[(i + 1) % corners.size()];
            d.lines.push_back({point(a.x(), a.y()), point(b.x(), b.y())});
        }
    }
    if (s.hole > 0) d.circles.push_back({point(0, 0), s.hole});
}

}  // namespace

PartDrawing DrawingOf(const std::vector<PartSolid>& solids) {
    PartDrawing drawing;
    for (const PartSolid& s : solids) sideView(s, drawing);
    // The end view stands right of the side view, a fifth of the larger extent apart; it is as wide as the solids
    // reach in z.
    const Box box = BoundingBox(solids);
    const double gap = std::max({box.x1 - box.x0, box.y1 - box.y0, 1.0}) / 5;
    const double at = box.x1 + gap + std::max(-box.z0, box.z1);
    for (const PartSolid& s : solids) endView(s, at, drawing);
    return drawing;
}

QImage DrawingPicture(const PartDrawing& drawing, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const Bounds b = boundsOf(drawing);
    if (b.empty) return picture;
    const double margin = 6;
    const double scale = std::min((size.width() - 2 * margin) / std::max(b.x1 - b.x0, 1e-6),
                                  (size.height() - 2 * margin) / std::max(b.y1 - b.y0, 1e-6));
    // Millimetres to pixels, centred; y up on paper is y down in the picture. The axis (y = 0) lies on a row, and a
    // pixel's row follows from its height above the axis alone, rounded alike up and down: a part's two halves are
    // drawn pixel for pixel alike (a painter's lines and ellipses round by their direction).
    const double left = (size.width() - (b.x1 - b.x0) * scale) / 2, top = (size.height() - (b.y1 - b.y0) * scale) / 2;
    const int axis = int(std::lround(top + b.y1 * scale));
    const auto column = [&](double x) { return left + (x - b.x0) * scale; };
    const auto plot = [&](long x, long up) {
        const long row = axis - up;
        if (x >= 0 && x < picture.width() && row >= 0 && row < picture.height()) picture.setPixel(int(x), int(row), qRgb(0, 0, 0));
    };
    // Hidden edges are drawn in dashes of four pixels along the line, counted from its start.
    constexpr long kDash = 4;
    for (const DrawingLine& l : drawing.lines) {
        const double x0 = column(l.from.x()), x1 = column(l.to.x());
        const double v0 = l.from.y() * scale, v1 = l.to.y() * scale;
        const bool alongX = std::abs(x1 - x0) >= std::abs(v1 - v0);
        const long from = alongX ? std::lround(x0) : std::lround(v0), to = alongX ? std::lround(x1) : std::lround(v1);
        const long step = to >= from ? 1 : -1;
        for (long k = 0, at = from;; ++k, at += step) {
            if (!l.hidden || (k / kDash) % 2 == 0) {
                if (alongX) {
                    const double t = x1 == x0 ? 0 : (double(at) - x0) / (x1 - x0);
                    plot(at, std::lround(v0 + std::clamp(t, 0.0, 1.0) * (v1 - v0)));
                } else {
                    const double t = v1 == v0 ? 0 : (double(at) - v0) / (v1 - v0);
                    plot(std::lround(x0 + std::clamp(t, 0.0, 1.0) * (x1 - x0)), at);
                }
            }
            if (at == to) break;
        }
    }
    // Circles by their eight symmetric octants, a step a pixel (a hidden one in dashes along each octant).
    for (const DrawingCircle& c : drawing.circles) {
        const long cx = std::lround(column(c.centre.x())), cy = std::lround(c.centre.y() * scale);
        const double r = c.radius * scale;
        for (long dx = 0; double(dx) <= r / std::sqrt(2.0) + 0.5; ++dx) {
            if (c.hidden && (dx / kDash) % 2 != 0) continue;
            const long dy = std::lround(std::sqrt(std::max(0.0, r * r - double(dx * dx))));
            for (const auto& [a, bb] : {std::pair{dx, dy}, std::pair{dy, dx}})
                for (const long sx : {-1L, 1L})
                    for (const long sy : {-1L, 1L}) plot(cx + sx * a, cy + sy * bb);
        }
    }
    return picture;
}

QByteArray GifOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    // Literal codes of 8 bits: a code size of 7 and a clear code every 120 pixels keep the table below 256 codes,
    // so that every pixel is one byte of the stream and no compression is needed.
    constexpr int kMin = 7, kClear = 1 << kMin, kEnd = kClear + 1;
    QByteArray data;
    int count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (count++ % 120 == 0) data.append(char(kClear));
            data.append(char(QColor(image.pixel(x, y)) == Qt::white ? 0 : 1));
        }
    data.append(char(kEnd));
    QByteArray out("GIF89a");
    const auto word = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    word(w);
    word(h);
    out.append(char(0xF6));  // a global table of 128 colours
    out.append(char(0));
    out.append(char(0));
    QByteArray palette(128 * 3, '\0');
    palette[0] = palette[1] = palette[2] = char(0xFF);
    out += palette;
    out.append(char(0x2C));
    word(0);
    word(0);
    word(w);
    word(h);
    out.append(char(0));
    out.append(char(kMin));
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray chunk = data.mid(i, 255);
        out.append(char(chunk.size()));
        out += chunk;
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

QByteArray DxfOf(const PartDrawing& drawing) {
    QByteArray out;
    const auto pair = [&out](int code, const QByteArray& value) { out += QByteArray::number(code) + '\n' + value + '\n'; };
    const auto number = [](double v) { return QByteArray::number(v, 'f', 4); };
    pair(0, "SECTION");
    pair(2, "TABLES");
    pair(0, "TABLE");
    pair(2, "LTYPE");
    pair(70, "2");
    for (const auto& [name, pattern] : {std::pair{"CONTINUOUS", QByteArray()}, std::pair{"DASHED", QByteArray("1")}}) {
        pair(0, "LTYPE");
        pair(2, name);
        pair(70, "0");
        pair(3, pattern.isEmpty() ? "Solid line" : "Dashed");
        pair(72, "65");
        pair(73, pattern.isEmpty() ? "0" : "2");
        pair(40, pattern.isEmpty() ? "0.0" : "3.0");
        if (!pattern.isEmpty()) {
            pair(49, "2.0");
            pair(49, "-1.0");
        }
    }
    pair(0, "ENDTAB");
    pair(0, "TABLE");
    pair(2, "LAYER");
    pair(70, "2");
    for (const auto& [layer, type] : {std::pair{"0", "CONTINUOUS"}, std::pair{"HIDDEN", "DASHED"}}) {
        pair(0, "LAYER");
        pair(2, layer);
        pair(70, "0");
        pair(62, "7");
        pair(6, type);
    }
    pair(0, "ENDTAB");
    pair(0, "ENDSEC");
    pair(0, "SECTION");
    pair(2, "ENTITIES");
    for (const DrawingLine& l : drawing.lines) {
        pair(0, "LINE");
        pair(8, l.hidden ? "HIDDEN" : "0");
        pair(10, number(l.from.x()));
        pair(20, number(l.from.y()));
        pair(30, "0.0");
        pair(11, number(l.to.x()));
        pair(21, number(l.to.y()));
        pair(31, "0.0");
    }
    for (const DrawingCircle& c : drawing.circles) {
        pair(0, "CIRCLE");
        pair(8, c.hidden ? "HIDDEN" : "0");
        pair(10, number(c.centre.x()));
        pair(20, number(c.centre.y()));
        pair(30, "0.0");
        pair(40, number(c.radius));
    }
    pair(0, "ENDSEC");
    pair(0, "EOF");
    return out;
}

}  // namespace outside::partsserver
