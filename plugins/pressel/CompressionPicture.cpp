#include "plugins/pressel/CompressionPicture.h"

#include "plugins/spring/SpringDrawing.h"

#include <QFontMetrics>
#include <QList>
#include <QPainter>

#include <cmath>

namespace plugins::pressel {

namespace {

int scaledPixels(double factor, int value) {
    return int(std::lround(value * factor));
}

// The left end's wire sections (two turns: the front ones above, the back ones half a pitch on below),
// and the right end's, which are the left end's turned half a turn about the middle of the spring, so
// that every turn keeps its slant.
struct WireTurn {
    QPoint upper;
    QPoint lower;
};

QList<WireTurn> wireTurns(const CompressionLayout& l) {
    const int r = l.wire / 2;
    const int upperY = l.Top() + r;
    const int lowerY = l.Top() + l.coilHeight - r;
    QList<WireTurn> turns;
    for (int k = 0; k < 2; ++k) {
        const QPoint upper(l.x0 + r + k * l.pitch, upperY);
        const QPoint lower(l.x0 + r + l.halfPitch + k * l.pitch, lowerY);
        turns.push_back({upper, lower});
        // Half a turn about (x0 + length / 2, axis): (x, y) becomes (2 x0 + length - x, 2 axis - y).
        const auto turned = [&l](QPoint p) { return QPoint(2 * l.x0 + l.length - p.x(), 2 * l.axis - p.y()); };
        turns.push_back({turned(lower), turned(upper)});
    }
    return turns;
}

// The wire's two edges from one section to the next: the outer tangents of two circles of radius r.
void drawWireEdges(QPainter& p, QPoint a, QPoint b, int r) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    if (length == 0) {
        return;
    }
    const double nx = -dy / length * r;
    const double ny = dx / length * r;
    for (int side : {1, -1}) {
        const QPoint from(int(std::lround(a.x() + side * nx)), int(std::lround(a.y() + side * ny)));
        const QPoint to(int(std::lround(b.x() + side * nx)), int(std::lround(b.y() + side * ny)));
        p.drawLine(from, to);
    }
}

}  // namespace

CompressionLayout CompressionLayout::Scaled(double factor) {
    CompressionLayout l;
    l.coilHeight = scaledPixels(factor, l.coilHeight);
    l.wire = scaledPixels(factor, l.wire);
    l.length = scaledPixels(factor, l.length);
    l.axis = scaledPixels(factor, l.axis);
    l.pitch = scaledPixels(factor, l.pitch);
    l.halfPitch = scaledPixels(factor, l.halfPitch);
    l.firstStep = scaledPixels(factor, l.firstStep);
    l.step = scaledPixels(factor, l.step);
    l.barHeight = scaledPixels(factor, l.barHeight);
    return l;
}

QList<QPoint> CompressionWireSections(const CompressionLayout& layout) {
    QList<QPoint> centres;
    for (const WireTurn& t : wireTurns(layout)) {
        centres << t.upper << t.lower;
    }
    return centres;
}

void PaintCompressionPicture(QImage& picture, const CompressionLayout& l, int l3Pixels) {
    picture.fill(spring::PictureBlack);
    const int right = l.RightEnd();
    const int top = l.Top();
    const int r = l.wire / 2;
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Centre lines: the axis and the wire centres of both rows.
        p.setPen(QPen(QColor(spring::PictureDarkRed), 1, Qt::DashDotLine));
        for (int y : {l.axis, l.axis - (l.coilHeight - l.wire) / 2, l.axis + (l.coilHeight - l.wire) / 2}) {
            p.drawLine(l.x0 - 6, y, right + 12, y);
        }
        // The wire sections as outlines first: the hatch fills them up to the outline.
        p.setPen(QPen(QColor(spring::PictureAqua), 1));
        p.setBrush(Qt::NoBrush);
        for (const QPoint& c : CompressionWireSections(l)) {
            p.drawEllipse(c, r, r);
        }
    }
    for (const QPoint& c : CompressionWireSections(l)) {
        spring::FloodFillHatched(picture, c, spring::PictureAqua, spring::PictureRed);
    }
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(spring::PictureAqua), 1));
    // The ground end faces and the front of the end turns.
    p.drawLine(l.x0, top, l.x0, top + l.coilHeight);
    p.drawLine(right, top, right, top + l.coilHeight);
    for (const WireTurn& t : wireTurns(l)) {
        drawWireEdges(p, t.upper, t.lower, r);
    }

    // Dimension lines with red labels.
    p.setFont(spring::SpringLabelFont());
    const auto dimension = [&p](int from, int to, int y, const QString& label) {
        p.setPen(QPen(QColor(spring::PictureDarkRed), 1));
        spring::DrawLineArrow(p, QPoint(from, y), QPoint(to, y), true, true);
        p.setPen(QColor(spring::PictureRed));
        spring::DrawLabelAbove(p, label, (from + to) / 2, y);
    };
    const int l3 = l.x0 + l3Pixels;
    dimension(l.x0, right, l.L0Level(), QStringLiteral("L0"));
    dimension(l.x0, l3, l.L3Level(), QStringLiteral("L3"));
    dimension(l3, right, l.L3Level(), QStringLiteral("S3"));

    // The force-length diagram above.
    p.setPen(QPen(QColor(spring::PictureDarkRed), 1));
    p.drawLine(l3, l.F3Level(), l3, l.L3Level() + 4);
    p.drawLine(l3, l.ZeroForceLevel(), right, l.ZeroForceLevel());
    p.drawLine(right, l.ZeroForceLevel(), right, top);
    p.drawLine(l.x0, l.L3Level() - 4, l.x0, top);
    p.setPen(QPen(QColor(spring::PictureAqua), 1));
    p.drawLine(l3, l.F3Level(), right, l.ZeroForceLevel());
    p.setPen(QColor(spring::PictureRed));
    spring::DrawLabelEndingAt(p, QStringLiteral("F3"), l3 - 2, l.F3Level());
    p.setPen(QPen(QColor(spring::PictureSilver), 1));
    p.drawLine(l.x0, l.L3Level() - 4, l.x0, l.LpLevel() - 4);
}

void PaintCompressionTestLayer(QImage& layer, const CompressionLayout& l, int testPixels, int barPixels, bool fpLabel) {
    layer.fill(spring::PictureBlack);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(spring::PictureSilver), 1));
    p.setFont(spring::SpringLabelFont());
    const QFontMetrics metrics(p.font());
    const int moving = l.x0 + testPixels;
    const int right = l.RightEnd();
    const int y = l.LpLevel();
    spring::DrawLineArrow(p, QPoint(l.x0, y), QPoint(moving, y), true, true);
    spring::DrawLabelAbove(p, QStringLiteral("Lp"), (l.x0 + moving) / 2, y);
    const QString sp = QStringLiteral("Sp");
    if (metrics.horizontalAdvance(sp) + 5 < right - moving) {
        spring::DrawLineArrow(p, QPoint(moving, y), QPoint(right, y), true, true);
        spring::DrawLabelAbove(p, sp, (moving + right) / 2, y);
    } else {
        p.drawLine(moving, y, right, y);
        spring::DrawLineArrow(p, QPoint(right, y), QPoint(right + metrics.height() + 8, y), true, false);
        spring::DrawLabelAt(p, sp, right + 5, y);
    }
    const int barTop = l.ZeroForceLevel() - barPixels;
    p.drawLine(moving, barTop, moving, l.LpLevel() + 4);
    if (fpLabel) {
        p.drawText(moving + 2, barTop + metrics.ascent() / 2, QStringLiteral("Fp"));
    }
}

}  // namespace plugins::pressel
