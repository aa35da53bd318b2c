#pragma once
// Designations and property values drawn as pictures: the left text, a fraction (top text over a line over the
// bottom text) and the right text, special symbols in their own fonts, and numeric values with their tolerance
// deviations in a smaller size beside them.
//
// Units of a canvas font: d = the width of "-", q = the height of "Wg" divided by 4. Positions count from the
// canvas origin; a rectangle gives only the width and height available. The arithmetic below is the drawing's;
// the glyphs are the platform's (a special symbol is the character of its code in the named font as fontconfig
// resolves it; for the font "Symbol" the code goes through the Symbol encoding to Unicode).
//
//   QImage picture = GetDesignationBitmap(instance);           // the instance's Font and BackGround
//   QPainter p(&image); p.setFont(font);
//   QSize size; DrawDesignation(instance, pattern, p, rect, 2, size);

#include "materials/foundation/ColorUtils.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace materials {

// What the arithmetic of a drawing reads: the units of the canvas font, whether it is italic, and the extents of
// the measuring texts of the four sequences (an empty text has the extent 0 x 0).
struct TDesignationExtents {
    int d = 0;
    int q = 0;
    bool Italic = false;
    QSize Left{0, 0}, Top{0, 0}, Bottom{0, 0}, Right{0, 0};
};

// Where a drawing puts its parts (top-left corners of the texts, the fraction line).
struct TDesignationLayout {
    QSize Size;
    QPoint Origin;  // x0, y0
    bool HasLeft = false, HasTop = false, HasBottom = false, HasRight = false, HasLine = false;
    QPoint LeftAt, TopAt, BottomAt, RightAt;
    QLine Line;
};

QSize MeasureDesignation(const TDesignationExtents& extents);
// Alignment 0 left, 1 right, 2 centre, other values: from the origin.
TDesignationLayout LayoutDesignation(const TDesignationExtents& extents, const QSize& available, int alignment);
// The extents of the object's designation by the pattern on the canvas's font.
TDesignationExtents MeasureExtents(om::Object* object, TDesignationPattern* pattern, QPainter& canvas);

QSize MeasureDesignation(om::Object* object, TDesignationPattern* pattern, QPainter& canvas);
// Draws in the canvas's font, the line in its pen's colour; `size` receives the measured size.
void DrawDesignation(om::Object* object, TDesignationPattern* pattern, QPainter& canvas, const QRect& rect,
                     int alignment, QSize& size);

// A marker "#(font)code~": the digits directly before "~" are the code (63 when they are not a number from 0 to
// 255), the font the text after "#(" up to the ")" before the digits.
void ParseSpecialSymbolMarker(const QString& marker, QString& fontName, quint8& code);
// The character a code stands for in a font: through the Symbol encoding for "Symbol", else the code itself.
QChar SpecialSymbolCharacter(const QString& fontName, quint8 code);
// Draws a text with special-symbol markers from (x, y) (its top-left); answers the width drawn.
int DrawSpecialSymbolText(QPainter& canvas, int x, int y, const QString& text);

// The drawing settings of a property-having object (its Font field holds them, SetDesignationFont of the model
// writes them): font, text colour.
QFont DesignationFontOf(TPropHavingObject* object, QColor* color = nullptr);
// The picture of the object's designation with its Font and BackGround, as large as the drawing; never raises
// (an object without a pattern gives the empty size 2·d x 6·q).
QImage GetDesignationBitmap(om::Object* object);
// The size of that picture, measured without drawing it.
QSize GetDesignationBitmapSize(om::Object* object);

// A property value in a grid cell: the nominal value, a symmetric tolerance as "%s ±%s", other tolerances with
// their signed deviations in the stepped-down size beside it.
void DrawPropValue(QPainter& canvas, const QRect& rect, TPropValue* value);
// The text DrawPropValue writes first and whether deviations follow it.
QString PropValueCellText(TPropValue* value, bool* withDeviations = nullptr);

// Fixed-point with 10 decimals and ",", trailing zeros and a trailing "," removed: 12.5 "12,5", 3.0 "3".
QString FormatTrimmedFloat(double value);
// The same with "+" in front of a number above 0.
QString FormatSignedTrimmedFloat(double value);
// 8 -> 7, 10 -> 8, 12 -> 10, 14 -> 13, 18 -> 14, 24 -> 18; other sizes stay.
int StepDownFontSize(int size);

}  // namespace materials
