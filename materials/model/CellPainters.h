#pragma once
// Grid-cell painters shared by the windows that list property values.

#include "materials/model/BusinessModel.h"

#include <QRect>

class QPainter;

namespace materials {

// A colour value: a 40-pixel swatch of the value's colour at the left, its text beside it, centred in height.
void DrawColorPropValueCell(QPainter& canvas, const QRect& cell, TPropValue* propValue);
// A cell with its text and a green triangle in its top right corner.
void DrawMarkedCell(QPainter& canvas, const QRect& cell, const QString& text);
// The green triangle alone, over what the cell shows.
void DrawCornerMark(QPainter& canvas, const QRect& cell);

// Puts a text on the system clipboard (nothing without a graphical application).
void CopyTextToClipboard(const QString& text);
// The plain text of an object's description (of its document for a document reference); empty without one.
QString GetDescriptionText(om::Object* object);

}  // namespace materials
