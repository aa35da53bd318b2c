/*
 * Paints the extension spring diagram as two images: a static picture with the spring, its
 * dimensions and the force line, and a black test layer with the marker of the test point. Both
 * take their positions from the same `ExtensionLayout`, which keeps marker and spring in step. The
 * spring ends are first built as lists of primitives, the right one by turning the left, and then
 * drawn and hatched. Screen y grows downwards, so a larger force lies at a smaller y.
 */
#include "plugins/tensel/ExtensionPicture.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/spring/SpringDrawing.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace plugins::tensel {

namespace {

// Rounds to the nearest pixel with halves away from zero: 25 at a factor of 1.5 is 37.5 and
// becomes 38.
int scaledPixels(double factor, int value) {
    return int(std::lround(value * factor));
}

Primitive arc(QPoint a, QPoint b, QPoint from, QPoint to) {
    return {Primitive::Arc, a, b, from, to, {}};
}

Primitive line(QPoint from, QPoint to) {
    return {Primitive::Line, from, to, {}, {}, {}};
}

// Degrees of a point seen from the centre of a box, counter-clockwise on the screen from the right.
double screenAngle(const QRectF& box, QPoint p) {
    const QPointF c = box.center();
    // The y difference is negated because screen y grows downwards; a point straight above the
    // centre thus gives 90 degrees.
    return std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180 / double(Pi);
}

void drawPrimitive(QPainter& painter, const Primitive& p) {
    switch (p.kind) {
    case Primitive::Line:
        painter.drawLine(p.a, p.b);
        break;
    case Primitive::Ellipse:
        // The corners may come in reverse order, hence normalized(). A QRect made from two points
        // counts both corner pixels, so 0 to 12 is 13 wide; taking one off gives the plain
        // difference of 12.
        painter.drawEllipse(QRect(p.a, p.b).normalized().adjusted(0, 0, -1, -1));
        break;
    case Primitive::Arc: {
        const QRect box = QRect(p.a, p.b).normalized().adjusted(0, 0, -1, -1);
        const double start = screenAngle(box, p.from);
        double span = screenAngle(box, p.to) - start;
        // The angles lie between -180 and 180, so the raw difference can be negative. From 150 to
        // -150 it is -300, which becomes a counter-clockwise sweep of 60. Coinciding start and end
        // give a full turn, not an empty arc.
        while (span <= 0) {
            span += 360;
        }
        painter.drawArc(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
        break;
    }
    }
}

void dimensionLine(QPainter& p, int from, int to, int y, const QString& label) {
    spring::DrawLineArrow(p, QPoint(from, y), QPoint(to, y), true, true);
    spring::DrawLabelAbove(p, label, (from + to) / 2, y);
}

}  // namespace

ExtensionLayout ExtensionLayout::Scaled(double factor) {
    ExtensionLayout l;
    // A new scaled dimension has to be added to this list, or it keeps its default size while the
    // rest grows. `x0`, Width and Height are not scaled.
    for (int* k : {&l.K90, &l.K12, &l.K225, &l.K70, &l.K295, &l.K30, &l.K25, &l.K80, &l.K100}) {
        *k = scaledPixels(factor, *k);
    }
    return l;
}

// Builds the hook and the first coils around the axis `yA`. `yT` and `yB` are the top and bottom
// of the coils, and `y2` and `y1` lie half a wire inside them: by default 250, 340, 256 and 334.
// The right end is derived from this list, so a change here alters both ends.
QList<Primitive> LeftEndPrimitives(const ExtensionLayout& l) {
    const int x0 = l.x0;
    const int yA = l.yA();
    const int h = l.K70;
    const int w = l.K12;
    const int yB = yA + l.K90 / 2;
    const int yT = yA - l.K90 / 2;
    const int y1 = yB - w / 2;
    const int y2 = yT + w / 2;
    const int h7 = int(std::lround(0.7 * h));
    const QPoint hookFrom(x0 + h, yA - w);
    const QPoint hookTo(x0 + h7, yA + h / 2);
    QList<Primitive> p;
    // The inner and outer edge of the hook share their start and end points. Only the direction
    // from the centre counts for an arc, and both boxes have the same centre, so the two edges
    // stop at the same angles.
    p << arc({x0, yA - h / 2}, {x0 + h, yA + h / 2}, hookFrom, hookTo);
    p << arc({x0 - w, yA - h / 2 - w}, {x0 + h + w, yA + h / 2 + w}, hookFrom, hookTo);
    p << line({x0 + h7 - 2, yA + h / 2 - 2}, {x0 + h7 + 3, yA + h / 2 + w - 2});
    p << line({x0 + h - 3, yA - w}, {x0 + h, yA});
    p << line({x0 + h + w - 3, yA - w - 2}, {x0 + h + w, yA});
    p << line({x0 + h, yA}, {x0 + h + w / 2, y1});
    p << line({x0 + h + w, yA}, {x0 + h + w + w / 2, y1});
    p << arc({x0 + h + w / 2, yB - w}, {x0 + h + w / 2 + w, yB}, {x0 + h + w / 2, y1}, {x0 + h + w + w / 2, y1});
    p << arc({x0 + h + w / 2, yT + w}, {x0 + h + w + w / 2, yT}, {x0 + h + w + w / 2, y2}, {x0 + h + w / 2, y2});
    p << arc({x0 + h + w + w / 2, yB - w}, {x0 + h + 2 * w + w / 2, yB}, {x0 + h + w + w / 2, y1},
             {x0 + h + 2 * w + w / 2, y1});
    p << line({x0 + h + w / 2, y2}, {x0 + h + w + w / 2, y1});
    p << line({x0 + h + w + w / 2, y2}, {x0 + h + 2 * w + w / 2, y1});
    // The seed is the centre of the ellipse, half a wire from each side, so that the hatching
    // starts inside the outline.
    p << Primitive{Primitive::Ellipse, {x0 + h + w + w / 2, yT + w}, {x0 + h + 2 * w + w / 2, yT}, {}, {},
                   {x0 + h + 2 * w, y2}};
    p << line({x0 + h + 2 * w + w / 2, y2}, {x0 + h + 2 * w + w / 2, y1});
    return p;
}

QList<Primitive> RightEndPrimitives(const ExtensionLayout& l) {
    // With the default layout x becomes 285 - x, so the hook's edge at 30 lands on 255, the end of
    // the body. A half turn keeps the sense of rotation, which is why the arcs need no exchange of
    // start and end; a mirror image would.
    const auto turned = [&l](QPoint q) { return QPoint(2 * l.x0 + l.pL0() - q.x(), 2 * l.yA() - q.y()); };
    QList<Primitive> p = LeftEndPrimitives(l);
    for (Primitive& q : p) {
        q.a = turned(q.a);
        q.b = turned(q.b);
        if (q.kind == Primitive::Arc) {
            q.from = turned(q.from);
            q.to = turned(q.to);
        }
        if (q.kind == Primitive::Ellipse) {
            q.seed = turned(q.seed);
        }
    }
    return p;
}

void PaintExtensionPicture(QImage& picture, const ExtensionLayout& l, int pF0, bool showF0) {
    picture.fill(spring::PictureBlack);
    const int x0 = l.x0;
    const int yA = l.yA();
    const int yD = l.yD();
    const QList<Primitive> ends = LeftEndPrimitives(l) + RightEndPrimitives(l);
    {
        // This painter lives in its own block so that it has finished with the image before the
        // flood fill works on the pixels. Without antialiasing the outlines keep the exact aqua
        // that the fill is given; blended edge pixels would not match it.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(spring::PictureDarkRed), 1, Qt::DashDotLine));
        p.drawLine(x0 - l.K12 - 3, yA, x0 + l.pL0() + l.K12 + 3, yA);
        // The centre lines of the wire at the bottom and top of the coils, the same heights as
        // `y1` and `y2` in LeftEndPrimitives. They are drawn before the ends, so the outlines lie
        // over them unbroken.
        const int lower = yA + l.K90 / 2 - l.K12 / 2;
        const int upper = yA + l.K12 / 2 - l.K90 / 2;
        p.drawLine(x0 + l.K70 + l.K12 / 2 - 3, lower, x0 + l.pL0() - l.K70 + l.K12 / 2 + 3, lower);
        p.drawLine(x0 + l.K70 - l.K12 / 2 - 3, upper, x0 + l.pL0() - l.K70 - l.K12 / 2 + 3, upper);
        p.setPen(QPen(QColor(spring::PictureAqua), 1));
        p.setBrush(Qt::NoBrush);
        for (const Primitive& q : ends) {
            drawPrimitive(p, q);
        }
    }
    for (const Primitive& q : ends) {
        if (q.kind == Primitive::Ellipse) {
            spring::FloodFillHatched(picture, q.seed, spring::PictureAqua, spring::PictureRed);
        }
    }
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(spring::SpringLabelFont());
    const int pL0 = x0 + l.pL0();
    const int pL3 = x0 + l.pL3();
    // By default the zero level is at 105 and F3 at 25. A `pF0` of 20 puts the start of the force
    // line at 85.
    const int zero = l.ZeroForceLevel();
    const int f0Level = zero - pF0;
    {
        p.setPen(QPen(QColor(spring::PictureDarkRed), 1));
        spring::DrawLineArrow(p, QPoint(x0, yD), QPoint(pL0, yD), true, true);
        spring::DrawLineArrow(p, QPoint(x0, yD - l.K25), QPoint(pL3, yD - l.K25), true, true);
        spring::DrawLineArrow(p, QPoint(pL0, yD - 2 * l.K25), QPoint(pL3, yD - 2 * l.K25), true, true);
        // Witness lines and the zero-force base line.
        p.drawLine(pL3, l.F3Level(), pL3, yD - l.K25 + 4);
        p.drawLine(pL0, f0Level, pL0, yA);
        p.drawLine(x0, yD - 3 * l.K25 - 4, x0, yA);
        p.drawLine(pL0, zero, pL3, zero);
    }
    p.setPen(QPen(QColor(spring::PictureRed), 1));
    spring::DrawLabelAbove(p, QStringLiteral("L0"), (x0 + pL0) / 2, yD);
    spring::DrawLabelAbove(p, QStringLiteral("L3"), (x0 + pL3) / 2, yD - l.K25);
    spring::DrawLabelAbove(p, QStringLiteral("S3"), (pL0 + pL3) / 2, yD - 2 * l.K25);
    // The characteristic from F0 at the body end to F3 at L3.
    p.setPen(QPen(QColor(spring::PictureAqua), 1));
    p.drawLine(pL3, l.F3Level(), pL0, f0Level);
    p.setPen(QPen(QColor(spring::PictureRed), 1));
    spring::DrawLabelAt(p, QStringLiteral("F3"), pL3 + 3, l.F3Level() + QFontMetrics(p.font()).ascent());
    // Governs the label alone; the force line starts at the height of F0 either way.
    if (showF0) {
        spring::DrawLabelEndingAt(p, QStringLiteral("F0"), pL0 - 3, f0Level + QFontMetrics(p.font()).ascent());
    }
}

// The marker is placed from `pM`, while `pSp` only decides how the Sp dimension is drawn. The
// caller therefore has to keep `pM` equal to pL0 plus `pSp`, as DrawingLogic::MarkerPixels does.
void PaintExtensionTestLayer(QImage& layer, const ExtensionLayout& l, int pM, int pSp, int pFp, bool fpLabel) {
    layer.fill(spring::PictureBlack);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(spring::SpringLabelFont());
    p.setPen(QPen(QColor(spring::PictureSilver), 1));
    const int x0 = l.x0;
    const int marker = x0 + pM;
    const int bodyEnd = x0 + l.pL0();
    dimensionLine(p, x0, marker, l.LpLevel(), QStringLiteral("Lp"));
    const QString sp = QStringLiteral("Sp");
    const QFontMetrics metrics(p.font());
    const int y = l.SpLevel();
    // The label needs more than 5 pixels to spare: one 14 pixels wide goes between the arrows from
    // an extension of 20 on.
    if (metrics.horizontalAdvance(sp) < pSp - 5) {
        dimensionLine(p, bodyEnd, marker, y, sp);
    } else {
        // Too short for the label between the arrows: two arrows pointing in, the label left of them.
        const int leftLength = metrics.height() + 8;
        spring::DrawLineArrow(p, QPoint(bodyEnd - leftLength, y), QPoint(bodyEnd, y), false, true);
        spring::DrawLineArrow(p, QPoint(marker + 12, y), QPoint(marker, y), false, true);
        spring::DrawLabelEndingAt(p, sp, bodyEnd - 5, y);
    }
    // The marker reaches from the force height down to 4 pixels below the Lp line. By default a
    // `pFp` of 80 puts its top at 25, level with F3.
    const int top = l.ZeroForceLevel() - pFp;
    p.drawLine(marker, top, marker, l.LpLevel() + 4);
    if (fpLabel) {
        spring::DrawLabelEndingAt(p, QStringLiteral("Fp"), marker - 3, top + metrics.ascent());
    }
}

}  // namespace plugins::tensel
