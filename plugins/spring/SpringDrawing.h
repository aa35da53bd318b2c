#pragma once

// Drawing routines of the spring pictures: dimension lines with arrowheads, labels over them, the
// hatched wire sections (a flood fill up to an outline colour) and the bitwise-OR composition of the
// test layer over the picture.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

class QPainter;

namespace plugins::spring {

// The colours of the spring pictures.
inline constexpr QRgb PictureBlack = 0xFF000000;
inline constexpr QRgb PictureAqua = 0xFF00FFFF;
inline constexpr QRgb PictureRed = 0xFFFF0000;
inline constexpr QRgb PictureDarkRed = 0xFF800000;
inline constexpr QRgb PictureSilver = 0xFFC0C0C0;

// An arrowhead at `tip` whose line runs from the tip along (ux, uy) (a unit vector): two strokes of 10
// pixels along the line and 2 to each side.
void DrawArrow(QPainter& painter, QPoint tip, double ux, double uy);
// A straight line with an arrowhead at its start and/or its end.
void DrawLineArrow(QPainter& painter, QPoint from, QPoint to, bool arrowAtStart, bool arrowAtEnd);
// Text centred over the horizontal line at `lineY`, its bottom just above the line.
void DrawLabelAbove(QPainter& painter, const QString& text, int centreX, int lineY);
// Text whose bottom-left corner is (left, lineY - 1).
void DrawLabelAt(QPainter& painter, const QString& text, int left, int lineY);
// Text ending at `right`, just above `lineY`.
void DrawLabelEndingAt(QPainter& painter, const QString& text, int right, int lineY);

// Fills the area around `seed` that `border` pixels enclose (4-connected, so a closed outline of
// single pixels holds) with a back-diagonal hatch of `hatch` pixels; the pixels between the hatch lines
// stay as they are. Nothing happens when the seed is on the border or outside the image.
void FloodFillHatched(QImage& image, QPoint seed, QRgb border, QRgb hatch, int spacing = 6);

// The top `band.height()` rows of `picture` copied into `band` (a plain copy).
void CopyTopBand(QImage& band, const QImage& picture);
// `layer` combined into `target` by a bitwise OR of the pixels.
void OrCompose(QImage& target, const QImage& layer);

// Font of the picture's labels (11 points).
QFont SpringLabelFont();

}  // namespace plugins::spring
