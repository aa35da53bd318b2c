#pragma once

#include "outside/partsserver/Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>

#include <vector>

namespace outside::partsserver {

// A part's drawing in millimetres: its side view (x along the axis, y up, seen from +z) and, beside it to the right,
// its view from the left end (z to the right, y up), as an orthographic projection places them: both views reach as
// far across the axis. Made of the outlines of its solids; hidden edges are dashed.
struct DrawingLine {
    QPointF from, to;
    bool hidden = false;
};
struct DrawingCircle {
    QPointF centre;
    double radius = 0;
    bool hidden = false;
};
struct PartDrawing {
    std::vector<DrawingLine> lines;
    std::vector<DrawingCircle> circles;
};
PartDrawing DrawingOf(const std::vector<PartSolid>& solids);

// The drawing in black on white, fitted into a picture of the size with a margin; its halves either side of the
// axis are drawn pixel for pixel alike, and a visible edge over a hidden one shows whole.
QImage DrawingPicture(const PartDrawing& drawing, QSize size);

// A picture in two colours (what is not white is black) as a GIF (Qt writes none).
QByteArray GifOf(const QImage& picture);

// The drawing as an ASCII DXF (R12) of lines and circles in millimetres, hidden edges on the layer "HIDDEN".
QByteArray DxfOf(const PartDrawing& drawing);

}  // namespace outside::partsserver
