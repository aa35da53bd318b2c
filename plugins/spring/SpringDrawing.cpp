/*
 * Paints the parts of the spring pictures: arrows and labels through a QPainter the caller has set
 * up, hatching and layer composition directly on QImages. The functions keep no state between
 * calls. Labels are measured with the painter's current font, so the font must be set before they
 * are drawn.
 */
#include "plugins/spring/SpringDrawing.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <vector>

namespace plugins::spring {

// (-uy, ux) is the unit vector across the line, so the strokes end 2 pixels to either side of it.
// For a tip at (100, 50) and direction (1, 0) they end at (110, 52) and (110, 48).
void DrawArrow(QPainter& painter, QPoint tip, double ux, double uy) {
    const QPoint a(tip.x() + int(std::lround(10 * ux - 2 * uy)), tip.y() + int(std::lround(10 * uy + 2 * ux)));
    const QPoint b(tip.x() + int(std::lround(10 * ux + 2 * uy)), tip.y() + int(std::lround(10 * uy - 2 * ux)));
    painter.drawLine(tip, a);
    painter.drawLine(tip, b);
}

void DrawLineArrow(QPainter& painter, QPoint from, QPoint to, bool arrowAtStart, bool arrowAtEnd) {
    painter.drawLine(from, to);
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    const double length = std::hypot(dx, dy);
    // Coinciding ends have no direction, and dividing by the length would fail.
    if (length == 0) {
        return;
    }
    const double ux = dx / length;
    const double uy = dy / length;
    if (arrowAtStart) {
        DrawArrow(painter, from, ux, uy);
    }
    if (arrowAtEnd) {
        // The direction is reversed because the strokes must run from the tip back along the line.
        DrawArrow(painter, to, -ux, -uy);
    }
}

QFont SpringLabelFont() {
    QFont font;
    font.setPointSize(11);
    return font;
}

// drawText takes the baseline, so the descent is subtracted to keep letters such as "p" clear of
// the line.
void DrawLabelAbove(QPainter& painter, const QString& text, int centreX, int lineY) {
    const QFontMetrics metrics(painter.font());
    painter.drawText(centreX - metrics.horizontalAdvance(text) / 2, lineY - 2 - metrics.descent(), text);
}

void DrawLabelAt(QPainter& painter, const QString& text, int left, int lineY) {
    const QFontMetrics metrics(painter.font());
    painter.drawText(left, lineY - 2 - metrics.descent(), text);
}

void DrawLabelEndingAt(QPainter& painter, const QString& text, int right, int lineY) {
    const QFontMetrics metrics(painter.font());
    painter.drawText(right - metrics.horizontalAdvance(text), lineY - 2 - metrics.descent(), text);
}

void FloodFillHatched(QImage& image, QPoint seed, QRgb border, QRgb hatch, int spacing) {
    if (!image.rect().contains(seed) || spacing < 1) {
        return;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        // This replaces the caller's image, which may therefore come back in another format.
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    // Alpha is masked off, so only the colour decides what counts as outline.
    const auto isBorder = [&image, border](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == (border & 0xFFFFFF); };
    if (isBorder(seed.x(), seed.y())) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    // The area is found first and painted after, so the hatch never stops the fill.
    std::vector<unsigned char> seen(std::size_t(w) * std::size_t(h), 0);
    std::vector<QPoint> stack{seed};
    std::vector<QPoint> area;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const std::size_t at = std::size_t(p.y()) * std::size_t(w) + std::size_t(p.x());
        // A pixel can be pushed by several neighbours before it is visited; the test on popping
        // keeps it from being handled twice.
        if (seen[at] || isBorder(p.x(), p.y())) {
            continue;
        }
        seen[at] = 1;
        area.push_back(p);
        if (p.x() > 0) stack.emplace_back(p.x() - 1, p.y());
        if (p.x() + 1 < w) stack.emplace_back(p.x() + 1, p.y());
        if (p.y() > 0) stack.emplace_back(p.x(), p.y() - 1);
        if (p.y() + 1 < h) stack.emplace_back(p.x(), p.y() + 1);
    }
    for (const QPoint& p : area) {
        // Pixels with an equal x + y lie on one diagonal: with spacing 6, (2, 4), (3, 3) and (4,
        // 2) are all painted. Counting from the image's origin makes the hatches of separate areas
        // line up.
        if ((p.x() + p.y()) % spacing == 0) {
            image.setPixel(p, hatch);
        }
    }
}

void CopyTopBand(QImage& band, const QImage& picture) {
    QPainter painter(&band);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), picture, QRect(0, 0, band.width(), band.height()));
}

// Black layer pixels leave the target's colour as it is, while overlapping colours merge: aqua
// over red gives white.
void OrCompose(QImage& target, const QImage& layer) {
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawImage(QPoint(0, 0), layer);
}

}  // namespace plugins::spring
