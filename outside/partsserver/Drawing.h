#pragma once

#include "outside/partsserver/Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>

#include <vector>

namespace outside::partsserver {

// A part's drawing in millimetres: its side view (x along the axis, y up) and, beside it to the right, its view
// from the end (y to the right, z up), made of the outlines of its solids; hidden edges are dashed.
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

// The drawing in black on white, fitted into a picture of the size with a margin.
QImage DrawingPicture(const PartDrawing& drawing, QSize size);

// A picture in two colours (what is not white is black) as a GIF (Qt writes none).
QByteArray GifOf(const QImage& picture);

// The drawing as an ASCII DXF (R12) of lines and circles in millimetres, hidden edges on the layer "HIDDEN".
QByteArray DxfOf(const PartDrawing& drawing);

}  // namespace outside::partsserver
