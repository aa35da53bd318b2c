/*
 * Measures, lays out and draws typo-size designations, which have a left part, an upper and a
 * lower part around a line, and a right part. MeasureExtents turns an object and its pattern into
 * text sizes, LayoutDesignation turns those into positions by plain arithmetic, and drawLayout
 * writes the texts there, switching fonts for special symbol markers. The bitmap functions wrap
 * these steps for a picture that exactly fits one object. Property values take a separate path:
 * PropValueCellText chooses the main text, and DrawPropValue adds the deviations beside it in a
 * smaller font.
 */
#include "materials/properties/DesignationDrawing.h"

#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueText.h"
#include "materials/properties/Designations.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace materials {

namespace {

// The Symbol font's encoding (codes 0x20 to 0xFF) to Unicode; 0 where the encoding has no character.
const char16_t kSymbolEncoding[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D,
    0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D,
    0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D,
    0x223C, 0,
    // 0x80 - 0x9F: no characters
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0,
    0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286,
    0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1,
    0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8,
    0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD,
    0,
};

// An empty text measures 0 by 0 rather than one line high, because the layout takes a width or
// height of 0 to mean that the part is absent.
QSize textExtent(const QFontMetrics& metrics, const QString& text) {
    if (text.isEmpty()) return QSize(0, 0);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

// Draws a plain text with its top-left at (x, y).
void drawTextAt(QPainter& canvas, int x, int y, const QString& text) {
    const QFontMetrics metrics(canvas.font(), canvas.device());
    canvas.drawText(x, y + metrics.ascent(), text);
}

// Draws the parts a layout places, each sequence in its exchange text. A typo-size value has only its left part:
// its measured extents leave the others out of the layout.
void drawLayout(om::Object* object, TDesignationPattern* pattern, QPainter& canvas, const TDesignationLayout& layout) {
    if (!object || !pattern) return;
    // The places come from texts fetched with dmMeasure, while the text drawn here is fetched with
    // dmExchange; a part that comes out wider than it was measured runs into the next one.
    const auto draw = [&](const QPoint& at, const std::vector<TFieldDef*>& fields) {
        DrawSpecialSymbolText(canvas, at.x(), at.y(), GetSequenceText(object, fields, dmExchange));
    };
    if (layout.HasLeft) draw(layout.LeftAt, LeftSequence(pattern));
    if (layout.HasLine) canvas.drawLine(layout.Line);
    if (layout.HasTop) draw(layout.TopAt, TopSequence(pattern));
    if (layout.HasBottom) draw(layout.BottomAt, BottomSequence(pattern));
    if (layout.HasRight) draw(layout.RightAt, RightSequence(pattern));
}

// The extents of the object's designation in a font, measured on a picture like the one it is drawn into.
TDesignationExtents pictureExtents(om::Object* object, TDesignationPattern* pattern, const QFont& font) {
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter measure(&probe);
    measure.setFont(font);
    return MeasureExtents(object, pattern, measure);
}

// At least 1 by 1, since an image with a zero side is null and cannot be painted on.
QSize pictureSize(const TDesignationExtents& extents) {
    const QSize size = MeasureDesignation(extents);
    return QSize(std::max(1, size.width()), std::max(1, size.height()));
}

}  // namespace

// ---- measuring and layout ----

QSize MeasureDesignation(const TDesignationExtents& e) {
    // The unit d is the width of a hyphen and q a quarter of the font height. With d = 5, q = 4
    // and widths left 40, top 20, bottom 30 and right 10, the width is 10 + 40, then + 5 + 30,
    // then + 10 + 10 = 105; italic adds 15. The height is 48 with a top or bottom part and 24
    // without. LayoutDesignation spends the same gaps, so a change here must be matched there.
    const int d = e.d;
    int width = 2 * d + e.Left.width();
    if (e.Top.width() > 0 || e.Bottom.width() > 0) width += d + std::max(e.Top.width(), e.Bottom.width());
    if (e.Right.width() > 0) width += 2 * d + e.Right.width();
    if (e.Italic) width += 3 * d;
    const int height = (e.Top.height() > 0 || e.Bottom.height() > 0) ? 12 * e.q : 6 * e.q;
    return QSize(width, height);
}

TDesignationLayout LayoutDesignation(const TDesignationExtents& e, const QSize& available, int alignment) {
    TDesignationLayout layout;
    const int d = e.d;
    const QSize size = MeasureDesignation(e);
    const int W = size.width();
    const int H = size.height();
    layout.Size = size;
    int x0 = 0;
    int y0 = 0;
    // The drawing is shifted only when it is strictly smaller than the space in both directions;
    // otherwise it starts at 0, 0. For a width of 105 in 300 with d = 5, alignment 0 gives x0 =
    // 20, alignment 1 gives 175 and alignment 2 gives 97.
    if (W < available.width() && H < available.height()) {
        switch (alignment) {
        case 0: x0 = 4 * d; break;
        case 1: x0 = available.width() - W - 4 * d; break;
        case 2: x0 = (available.width() - W) / 2; break;
        default: x0 = 0; break;
        }
        y0 = (available.height() - H) / 2;
    }
    layout.Origin = QPoint(x0, y0);
    // The middle of the height, where the fraction line runs. With a height of 48, q = 4 and texts
    // 16 high, y is 24: the top part covers 4 to 20 and the bottom part 28 to 44.
    const int y = y0 + H / 2;
    if (e.Left.width() > 0) {
        layout.HasLeft = true;
        layout.LeftAt = QPoint(x0 + d, y0 + (H - e.Left.height()) / 2);
    }
    // From here x1 is the left edge of the next part, counted from x0. With d = 5 and a left part
    // 40 wide it is 45, and the gap before the fraction makes it 50.
    int x1 = d + e.Left.width();
    int lineWidth = 0;
    if (e.Top.width() > 0 || e.Bottom.width() > 0) {
        // Slanted letters lean to the right, so an italic left part gets extra room before the
        // line.
        if (e.Italic) x1 += 2 * d;
        if (e.Left.width() > 0) x1 += d;
        // The line is as long as the wider of the two parts; both start at its left end and are
        // not centred on it.
        lineWidth = std::max(e.Top.width(), e.Bottom.width());
        layout.HasLine = true;
        layout.Line = QLine(x0 + x1, y, x0 + x1 + lineWidth, y);
        if (e.Top.width() > 0) {
            layout.HasTop = true;
            layout.TopAt = QPoint(x0 + x1, y - e.Top.height() - e.q);
        }
        if (e.Bottom.width() > 0) {
            layout.HasBottom = true;
            layout.BottomAt = QPoint(x0 + x1, y + e.q);
        }
    }
    if (e.Right.width() > 0) {
        layout.HasRight = true;
        // Without a fraction lineWidth is still 0 and the right part follows the left one at a
        // distance of d. With x1 = 50 and a line of 30 it starts at 85.
        layout.RightAt = QPoint(x0 + x1 + lineWidth + d, y0 + (H - e.Right.height()) / 2);
    }
    return layout;
}

TDesignationExtents MeasureExtents(om::Object* object, TDesignationPattern* pattern, QPainter& canvas) {
    const QFontMetrics metrics(canvas.font(), canvas.device());
    TDesignationExtents e;
    e.d = metrics.horizontalAdvance(QStringLiteral("-"));
    e.q = metrics.height() / 4;
    e.Italic = canvas.font().italic();
    // Without an object or pattern only the font's own measures are filled in, which makes an
    // empty designation 2d wide and 6q high.
    if (!object || !pattern) return e;
    e.Left = textExtent(metrics, GetSequenceText(object, LeftSequence(pattern), dmMeasure));
    // A typo-size value keeps zero extents for the other parts, and that alone keeps them out of
    // both size and layout.
    if (!object->isA(u"TypoSizeValue")) {
        e.Top = textExtent(metrics, GetSequenceText(object, TopSequence(pattern), dmMeasure));
        e.Bottom = textExtent(metrics, GetSequenceText(object, BottomSequence(pattern), dmMeasure));
        e.Right = textExtent(metrics, GetSequenceText(object, RightSequence(pattern), dmMeasure));
    }
    return e;
}

QSize MeasureDesignation(om::Object* object, TDesignationPattern* pattern, QPainter& canvas) {
    return MeasureDesignation(MeasureExtents(object, pattern, canvas));
}

void DrawDesignation(om::Object* object, TDesignationPattern* pattern, QPainter& canvas, const QRect& rect,
                     int alignment, QSize& size) {
    // Only the size of rect enters the layout; the positions count from the canvas origin. The
    // size handed back is that of the designation, not of rect.
    const TDesignationLayout layout = LayoutDesignation(MeasureExtents(object, pattern, canvas), rect.size(), alignment);
    size = layout.Size;
    drawLayout(object, pattern, canvas, layout);
}

// ---- special symbols ----

void ParseSpecialSymbolMarker(const QString& marker, QString& fontName, quint8& code) {
    // A marker reads #(font)code~. In "#(Symbol)176~" the tilde is at 12, the scan back over the
    // digits stops at 9, and the bracket at 8 closes the name "Symbol". A missing tilde means the
    // marker runs to the end of the text.
    qsizetype tilde = marker.indexOf(u'~');
    if (tilde < 0) tilde = marker.size();
    // Only ASCII digits count, as isDigit also accepts the digits of other scripts.
    qsizetype digits = tilde;
    while (digits > 0 && marker[digits - 1].isDigit() && marker[digits - 1].unicode() < 128) --digits;
    bool ok = false;
    const int number = marker.mid(digits, tilde - digits).toInt(&ok);
    // A missing number or one above 255 becomes 63, the question mark.
    code = ok && number >= 0 && number <= 255 ? quint8(number) : quint8(63);
    // The search runs backwards from the digits, so a font name may itself contain a closing
    // bracket. With digits at 0 the start would be -1, which Qt takes as the end of the string,
    // hence the guard.
    const qsizetype close = digits > 0 ? marker.lastIndexOf(u')', digits - 1) : -1;
    fontName = close > 2 ? marker.mid(2, close - 2) : QString();
}

QChar SpecialSymbolCharacter(const QString& fontName, quint8 code) {
    // For a font other than Symbol the code is used directly as the character's Unicode value.
    if (fontName.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) != 0) return QChar(char16_t(code));
    if (code < 0x20) return QChar(char16_t(code));
    // The table begins at 0x20, so code 97 reads entry 65. Its 224 entries reach 0xFF, the largest
    // code a quint8 can hold, so the index stays inside.
    const char16_t mapped = kSymbolEncoding[code - 0x20];
    return QChar(mapped ? mapped : u'?');
}

// Draws text with its markers replaced by symbols and answers the total width. Each pass draws the
// plain text before the next marker and then the marker's one character, moving offset on by the
// width in the font just used. A pass that meets a marker removes it from rest, so the loop ends.
int DrawSpecialSymbolText(QPainter& canvas, int x, int y, const QString& text) {
    const QFont remembered = canvas.font();
    QString rest = text;
    int offset = 0;
    while (!rest.isEmpty()) {
        const qsizetype start = rest.indexOf(QLatin1String("#("));
        if (start < 0) {
            drawTextAt(canvas, x + offset, y, rest);
            offset += QFontMetrics(canvas.font(), canvas.device()).horizontalAdvance(rest);
            break;
        }
        if (start > 0) {
            const QString before = rest.left(start);
            drawTextAt(canvas, x + offset, y, before);
            offset += QFontMetrics(canvas.font(), canvas.device()).horizontalAdvance(before);
            rest.remove(0, start);
        }
        qsizetype end = rest.indexOf(u'~');
        end = end < 0 ? rest.size() : end + 1;
        QString fontName;
        quint8 code = 63;
        ParseSpecialSymbolMarker(rest.left(end), fontName, code);
        // Only the family changes; size and style stay those of the surrounding text.
        QFont symbolFont = remembered;
        symbolFont.setFamily(fontName);
        canvas.setFont(symbolFont);
        const QString character(SpecialSymbolCharacter(fontName, code));
        drawTextAt(canvas, x + offset, y, character);
        offset += QFontMetrics(canvas.font(), canvas.device()).horizontalAdvance(character);
        // The next plain piece is drawn and measured with the canvas font, so the symbol font must
        // be gone by then.
        canvas.setFont(remembered);
        rest.remove(0, end);
    }
    return offset;
}

// ---- pictures of objects ----

QFont DesignationFontOf(TPropHavingObject* object, QColor* color) {
    QFont font = QGuiApplication::font();
    if (color) *color = Qt::black;
    if (!object || object->Font.isEmpty()) return font;
    // The stored string is a font description, then the separator and a colour name. Searching
    // from the end leaves any earlier separator to the font; without one the whole string is the
    // font and the colour stays black, as it does for an invalid colour name.
    const qsizetype separator = object->Font.lastIndexOf(kDesignationFontColorSeparator);
    font.fromString(separator >= 0 ? object->Font.left(separator) : object->Font);
    if (color && separator >= 0) {
        const QColor stored(object->Font.mid(separator + 1));
        if (stored.isValid()) *color = stored;
    }
    return font;
}

QImage GetDesignationBitmap(om::Object* object) {
    auto* owner = ModelCast<TPropHavingObject>(object);
    QColor textColor;
    const QFont font = DesignationFontOf(owner, &textColor);
    const TColor back = owner ? owner->BackGround : TColor(0xFFFFFF);
    // The lowest byte of a TColor is red and the third is blue, so 0x0000FF is pure red.
    const QColor background(int(back & 0xFF), int((back >> 8) & 0xFF), int((back >> 16) & 0xFF));
    // This one-pixel image is the answer when finding the pattern or measuring throws.
    QImage image(1, 1, QImage::Format_RGB32);
    try {
        TDesignationPattern* pattern = DesignationPatternOf(object);
        // Measured once: the picture is exactly as large as the drawing, which then starts at its origin.
        const TDesignationExtents extents = pictureExtents(object, pattern, font);
        image = QImage(pictureSize(extents), QImage::Format_RGB32);
        image.fill(background);
        // The painter lives inside the try block, so it has let go of the image before the image
        // is returned.
        QPainter canvas(&image);
        canvas.setFont(font);
        canvas.setPen(textColor);
        canvas.setBrush(background);
        drawLayout(object, pattern, canvas, LayoutDesignation(extents, image.size(), 2));
    } catch (const std::exception&) {
        // The picture as far as it got.
    }
    return image;
}

// Takes the same pattern, font and measuring as GetDesignationBitmap, so a size hint matches the
// picture drawn later; a failure gives the same 1 by 1.
QSize GetDesignationBitmapSize(om::Object* object) {
    try {
        return pictureSize(pictureExtents(object, DesignationPatternOf(object),
                                          DesignationFontOf(ModelCast<TPropHavingObject>(object))));
    } catch (const std::exception&) {
        return QSize(1, 1);
    }
}

// ---- property values ----

QString FormatTrimmedFloat(double value) {
    // Ten decimals with a decimal comma, then the trailing zeros go: 12.5 becomes "12,5" and 100
    // becomes "100". Zeros are cut only when there is a comma, so those of a whole number survive.
    QString text = QString::number(value, 'f', 10);
    text.replace(u'.', u',');
    if (text.contains(u',')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u',')) text.chop(1);
    }
    // A tiny negative value such as -0.00000000001 rounds to zero but keeps its minus.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

QString FormatSignedTrimmedFloat(double value) {
    const QString text = FormatTrimmedFloat(value);
    // A negative number brings its own minus, and zero gets no sign.
    return value > 0 ? u'+' + text : text;
}

int StepDownFontSize(int size) {
    switch (size) {
    case 8: return 7;
    case 10: return 8;
    case 12: return 10;
    case 14: return 13;
    case 18: return 14;
    case 24: return 18;
    // Sizes not listed stay as they are, so deviations beside a 9 point text are also 9 point.
    default: return size;
    }
}

QString PropValueCellText(TPropValue* value, bool* withDeviations) {
    // Cleared first, so the early returns for no value and for a value that is not numeric leave
    // the flag defined.
    if (withDeviations) *withDeviations = false;
    if (!value) return QString();
    if (!PropValueIsNumeric(value)) return value->format();
    const double origin = value->du_Origin();
    QString text;
    bool oneLine = false;
    switch (value->formatType()) {
    case 2: text = TValueFormater::FormatRange(value->du_Min(), value->du_Max()); break;
    case 3: {
        const double lower = value->du_Min() - origin;
        const double upper = value->du_Max() - origin;
        // The deviations are compared as formatted text, because the subtractions can leave
        // differences in the last binary digits. Origin 10 with limits 9.9 and 10.1 gives "10
        // ±0,1"; with 9.8 and 10.1 the text is just "10" and the deviations are left to
        // DrawPropValue.
        if (lower != upper && FormatTrimmedFloat(std::abs(upper)) == FormatTrimmedFloat(std::abs(lower))) {
            QString deviation = FormatTrimmedFloat(upper);
            if (deviation.startsWith(u'+')) deviation.remove(0, 1);
            text = QStringLiteral("%1 ±%2").arg(FormatTrimmedFloat(origin), deviation);
            oneLine = true;
        } else {
            text = FormatTrimmedFloat(origin);
        }
        break;
    }
    default: text = FormatTrimmedFloat(origin); break;
    }
    // Deviations already written into the line must not be drawn a second time.
    if (withDeviations) *withDeviations = !oneLine && value->derivedFormatType() != value->format();
    return text;
}

// The caller sets font, pen and brush beforehand and should save the painter, because the smaller
// font stays set on return.
void DrawPropValue(QPainter& canvas, const QRect& rect, TPropValue* value) {
    if (!value) return;
    bool deviations = false;
    const QString text = PropValueCellText(value, &deviations);
    canvas.fillRect(rect, canvas.brush());
    const QFontMetrics metrics(canvas.font(), canvas.device());
    // The main text is centred on this height; the upper deviation ends one pixel above it and the
    // lower one begins one pixel below.
    const int y = rect.top() + rect.height() / 2;
    drawTextAt(canvas, rect.left() + 2, y - textExtent(metrics, text).height() / 2, text);
    if (!deviations) return;
    const int textWidth = metrics.horizontalAdvance(text);
    QFont small = canvas.font();
    // A font sized in pixels reports a point size of -1 and keeps its size.
    if (small.pointSize() > 0) small.setPointSize(StepDownFontSize(small.pointSize()));
    canvas.setFont(small);
    const QFontMetrics smallMetrics(small, canvas.device());
    const double origin = value->du_Origin();
    // Whether a deviation is shown depends on the bu_ values, while the number itself comes from
    // the du_ ones. A limit equal to the origin is left out, so one side may stand alone.
    if (value->bu_Max() != value->bu_Origin()) {
        const QString upper = FormatSignedTrimmedFloat(value->du_Max() - origin);
        drawTextAt(canvas, rect.left() + textWidth + 6, y - textExtent(smallMetrics, upper).height() - 1, upper);
    }
    if (value->bu_Min() != value->bu_Origin())
        drawTextAt(canvas, rect.left() + textWidth + 6, y + 1, FormatSignedTrimmedFloat(value->du_Min() - origin));
}

}  // namespace materials
