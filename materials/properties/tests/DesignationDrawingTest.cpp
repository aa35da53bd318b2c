/*
 * Checks how designations and property values are measured and drawn, from arithmetic on made-up
 * text sizes to the pixels of a bitmap. Two units carry the layout: d, the advance of a hyphen,
 * and q, a quarter of the font height. A designation has a left part, an optional fraction of top
 * and bottom text around a line, and a right part; the layout tests work out positions from given
 * extents, and the picture tests repeat the sums with a real font. The rest covers special-symbol
 * markers, number texts and the deviations shown in value cells.
 */
#include "materials/properties/tests/DesignationFixture.h"

#include "materials/properties/DesignationDrawing.h"
#include "materials/properties/Designations.h"

#include <QFontMetrics>
#include <QPainter>

namespace materials::propertiestest {
namespace {

// ---- the arithmetic, on extents ----

TDesignationExtents Extents(QSize left, QSize top, QSize bottom, QSize right, bool italic = false) {
    TDesignationExtents e;
    e.d = 5;
    e.q = 4;
    e.Italic = italic;
    // An empty text has the extent 0 x 0.
    const auto extent = [](QSize size) { return size.isValid() ? size : QSize(0, 0); };
    // A "{}" argument is a default QSize of -1 by -1; passed on unchanged, it would take a pixel
    // off the sums.
    e.Left = extent(left);
    e.Top = extent(top);
    e.Bottom = extent(bottom);
    e.Right = extent(right);
    return e;
}

TEST(DesignationLayoutTest, WithoutAFractionTheDrawingIsSixQHigh) {
    const TDesignationExtents e = Extents({40, 16}, {}, {}, {});
    EXPECT_EQ(MeasureDesignation(e), QSize(2 * 5 + 40, 6 * 4));
    // The last argument places the drawing: 0 starts it 4d from the left edge, here at 20, and 2
    // centres it, as in the next test. Vertically it is centred: (100 - 24) / 2 = 38, and the
    // 16-high text sits 4 lower, at 42.
    const TDesignationLayout layout = LayoutDesignation(e, {200, 100}, 0);
    EXPECT_FALSE(layout.HasLine);
    EXPECT_EQ(layout.Origin, QPoint(4 * 5, (100 - 24) / 2));
    EXPECT_EQ(layout.LeftAt, QPoint(20 + 5, 38 + (24 - 16) / 2));
}

TEST(DesignationLayoutTest, ABottomTextAloneMakesTheDrawingTwelveQHighWithTheLineAsWideAsIt) {
    const TDesignationExtents e = Extents({40, 16}, {}, {30, 16}, {});
    const TDesignationLayout layout = LayoutDesignation(e, {200, 100}, 2);
    EXPECT_EQ(layout.Size, QSize(2 * 5 + 40 + 5 + 30, 12 * 4));
    // The width is 10 + 40 + 5 + 30 = 85, so x0 is 57 after integer division and y0 is 26. The
    // line runs from 107 to 137 at y = 50, and the bottom text starts one q below it, at 54.
    const int x0 = (200 - layout.Size.width()) / 2;
    const int y0 = (100 - 48) / 2;
    ASSERT_TRUE(layout.HasLine);
    EXPECT_EQ(layout.Line, QLine(x0 + 5 + 40 + 5, y0 + 24, x0 + 5 + 40 + 5 + 30, y0 + 24));
    EXPECT_FALSE(layout.HasTop);
    EXPECT_EQ(layout.BottomAt, QPoint(x0 + 50, y0 + 24 + 4));
}

TEST(DesignationLayoutTest, ARectangleNarrowerThanTheDrawingDrawsFromTheOrigin) {
    const TDesignationExtents e = Extents({40, 16}, {20, 16}, {30, 16}, {10, 16});
    // The parts need at least 95 against a width of 60, so the origin falls back to zero in both
    // directions, although the height would fit. The shorter top text starts where the line starts
    // and is not centred over it.
    const TDesignationLayout layout = LayoutDesignation(e, {60, 100}, 1);
    EXPECT_EQ(layout.Origin, QPoint(0, 0));
    EXPECT_EQ(layout.LeftAt, QPoint(5, (48 - 16) / 2));
    // Right part after the line and one d.
    EXPECT_EQ(layout.RightAt, QPoint(5 + 40 + 5 + 30 + 5, (48 - 16) / 2));
    EXPECT_EQ(layout.TopAt, QPoint(50, 24 - 16 - 4));
}

TEST(DesignationLayoutTest, AnEmptyLeftPartStartsTheFractionOneDFromTheOrigin) {
    const TDesignationExtents e = Extents({}, {20, 16}, {30, 16}, {});
    const TDesignationLayout layout = LayoutDesignation(e, {10, 10}, 0);
    // Without a left text the line starts at 5, not 10, but the width still counts the gap before
    // the fraction, giving 45.
    EXPECT_EQ(layout.Line.p1(), QPoint(5, 24));
    EXPECT_EQ(layout.Size.width(), 2 * 5 + 5 + 30);
}

TEST(DesignationLayoutTest, ItalicAddsRoomBeforeTheFractionAndAtTheEnd) {
    const TDesignationExtents e = Extents({40, 16}, {20, 16}, {}, {}, true);
    const TDesignationLayout layout = LayoutDesignation(e, {10, 10}, 0);
    // Upright, the width would be 75 and the line would start at 50. Italic adds 3d, 90 in all; 2d
    // of it lie before the fraction, so the line starts at 60.
    EXPECT_EQ(layout.Size.width(), 2 * 5 + 40 + 5 + 20 + 3 * 5);
    EXPECT_EQ(layout.Line.p1().x(), 5 + 40 + 2 * 5 + 5);
}

// ---- measured on a real font ----

class DesignationPictureTest : public DesignationFixture {
protected:
    TSortamentEx* FractionInstance() {
        // Gives "Круг" on the left, "20" above the line and the material name set by Instance,
        // "Сталь 20", below it. The tests measure these same texts, so both must change together.
        TGOST_TU* document = Document(QStringLiteral("ГОСТ 535-2005"));
        Layout(document->designationPattern(), {Text(QStringLiteral("Круг"))},
               {Attribute(QStringLiteral("typoSizeValue.itemValue"))},
               {Attribute(QStringLiteral("sortamentMaterial.material.name"))});
        TSortament* sortament = Sortament(QStringLiteral("Круг"));
        return Instance(document, sortament, TypoSize(sortament, QStringLiteral("20")));
    }
    static QFont FixedFont() {
        QFont font(QStringLiteral("DejaVu Sans"));
        // Pixels rather than points, so the size does not depend on the device's resolution.
        font.setPixelSize(20);
        return font;
    }
};

TEST_F(DesignationPictureTest, MeasuredSizeFollowsTheFontUnits) {
    TSortamentEx* instance = FractionInstance();
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(FixedFont());
    const QFontMetrics m(FixedFont(), &image);
    const int d = m.horizontalAdvance(QStringLiteral("-"));
    const int q = m.height() / 4;
    const int wL = m.horizontalAdvance(QStringLiteral("Круг"));
    const int wFraction = std::max(m.horizontalAdvance(QStringLiteral("20")), m.horizontalAdvance(QStringLiteral("Сталь 20")));
    EXPECT_EQ(MeasureDesignation(instance, DesignationPatternOf(instance), painter), QSize(2 * d + wL + d + wFraction, 12 * q));
}

TEST_F(DesignationPictureTest, TheBitmapIsAsLargeAsTheDrawingAndShowsTheLine) {
    TSortamentEx* instance = FractionInstance();
    // The pixel check beside the line relies on this white.
    instance->BackGround = RGBColor(255, 255, 255);
    SetDesignationFont(instance, FixedFont(), Qt::black);
    const QImage picture = GetDesignationBitmap(instance);
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    painter.setFont(FixedFont());
    EXPECT_EQ(picture.size(), MeasureDesignation(instance, DesignationPatternOf(instance), painter));
    EXPECT_EQ(GetDesignationBitmapSize(instance), picture.size()) << "the grid's row size without drawing";
    // The fraction line runs across the middle row under the fraction's texts.
    const QFontMetrics m(FixedFont(), &probe);
    const int d = m.horizontalAdvance(QStringLiteral("-"));
    const int lineStart = d + m.horizontalAdvance(QStringLiteral("Круг")) + d;
    const int y = picture.height() / 2;
    EXPECT_EQ(QColor(picture.pixel(lineStart + 2, y)), QColor(Qt::black));
    EXPECT_EQ(QColor(picture.pixel(lineStart + 2, y - 2)), QColor(Qt::white));
    picture.save(QStringLiteral(SUITE_PROPERTIES_SHOT_DIR "/designation-bitmap.png"));
}

TEST_F(DesignationPictureTest, AnObjectWithoutAPatternGivesTheEmptySize) {
    TSortament* sortament = Sortament(QStringLiteral("Круг"));
    SetDesignationFont(sortament, FixedFont(), Qt::black);
    const QImage picture = GetDesignationBitmap(sortament);
    const QFontMetrics m(FixedFont(), &picture);
    // Without a pattern there is no text and no fraction: 2d of margin and the plain height of 6q
    // remain.
    EXPECT_EQ(picture.size(), QSize(2 * m.horizontalAdvance(QStringLiteral("-")), 6 * (m.height() / 4)));
    EXPECT_EQ(GetDesignationBitmapSize(sortament), picture.size());
}

// ---- special symbols ----

TEST(SpecialSymbolTest, MarkersGiveFontAndCodeAndANonNumberGivesAQuestionMark) {
    QString font;
    quint8 code = 0;
    ParseSpecialSymbolMarker(QStringLiteral("#(Symbol)177~"), font, code);
    EXPECT_EQ(font, QStringLiteral("Symbol"));
    EXPECT_EQ(code, 177);
    // The last closing bracket ends the font name, so a bracket inside the name is kept.
    ParseSpecialSymbolMarker(QStringLiteral("#(Sym)bol)65~"), font, code);
    EXPECT_EQ(font, QStringLiteral("Sym)bol"));
    EXPECT_EQ(code, 65);
    ParseSpecialSymbolMarker(QStringLiteral("#(Symbol)x~"), font, code);
    // 63 is the question mark, so a marker with an unreadable code still gives a visible
    // character.
    EXPECT_EQ(code, 63);
}

TEST(SpecialSymbolTest, TheSymbolFontGoesThroughItsEncoding) {
    EXPECT_EQ(SpecialSymbolCharacter(QStringLiteral("Symbol"), 0xB1), QChar(0x00B1));  // plus-minus
    EXPECT_EQ(SpecialSymbolCharacter(QStringLiteral("symbol"), 0x66), QChar(0x03C6));  // phi
    EXPECT_EQ(SpecialSymbolCharacter(QStringLiteral("Symbol"), 0xC6), QChar(0x2205));  // empty set, diameter sign
    EXPECT_EQ(SpecialSymbolCharacter(QStringLiteral("Symbol"), 0xB0), QChar(0x00B0));  // degree
    // A code without a character in the Symbol encoding shows as a question mark; with another
    // font, as below, the code is the character itself.
    EXPECT_EQ(SpecialSymbolCharacter(QStringLiteral("Symbol"), 0x80), QChar(u'?'));
    EXPECT_EQ(SpecialSymbolCharacter(QStringLiteral("Arial"), 0xB1), QChar(0x00B1));
}

TEST(SpecialSymbolTest, MarkedTextIsAsWideAsItsPartsInTheirFonts) {
    EnsureApplication();
    QImage image(400, 60, QImage::Format_RGB32);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    painter.setFont(font);
    // Code 66 is "B" and the marker names the painter's own font, so the width is that of "aBb":
    // the characters of the marker itself take no room. The painter must get its font back
    // afterwards.
    const int width = DrawSpecialSymbolText(painter, 0, 0, QStringLiteral("a#(DejaVu Sans)66~b"));
    const QFontMetrics m(font, &image);
    EXPECT_EQ(width, m.horizontalAdvance(QStringLiteral("aBb")));
    EXPECT_EQ(painter.font(), font);
}

// ---- property values in cells ----

TEST(NumberTextTest, TrimmedAndSignedTexts) {
    EXPECT_EQ(FormatTrimmedFloat(12.500), QStringLiteral("12,5"));
    EXPECT_EQ(FormatTrimmedFloat(3.0), QStringLiteral("3"));
    // This difference is not exactly 0.1 in binary floating point; the formatting has to round
    // that away.
    EXPECT_EQ(FormatTrimmedFloat(10.1 - 10.0), QStringLiteral("0,1"));
    EXPECT_EQ(FormatTrimmedFloat(-0.25), QStringLiteral("-0,25"));
    EXPECT_EQ(FormatSignedTrimmedFloat(0.2), QStringLiteral("+0,2"));
    EXPECT_EQ(FormatSignedTrimmedFloat(-0.1), QStringLiteral("-0,1"));
    EXPECT_EQ(FormatSignedTrimmedFloat(0), QStringLiteral("0"));
}

TEST(NumberTextTest, FontSizesStepDown) {
    // A size may step down to itself, as 9 does. The step from 12 to 10 is the one the deviations
    // use further down.
    const std::vector<std::pair<int, int>> table = {{8, 7}, {10, 8}, {12, 10}, {14, 13}, {18, 14}, {24, 18}, {9, 9}};
    for (const auto& [size, smaller] : table) EXPECT_EQ(StepDownFontSize(size), smaller) << size;
}

class PropValueCellTest : public DesignationFixture {};

TEST_F(PropValueCellTest, SymmetricToleranceIsOneLineOthersShowTheirDeviations) {
    TPropDef* d = NumberProp(QStringLiteral("d"));
    auto* material = system->create<TMaterial>();
    TPropValue* symmetric = Number(material, d, 10);
    symmetric->setFormatType(3);
    symmetric->setBu_Min(9.9);
    symmetric->setBu_Max(10.1);
    // Starts as true so that the symmetric case has to clear it. The flag says whether deviations
    // remain to be drawn: 9.9 and 10.1 around 10 fit into the text as ±0,1, while 9.9 and 10.2 do
    // not.
    bool deviations = true;
    EXPECT_EQ(PropValueCellText(symmetric, &deviations), QStringLiteral("10 ±0,1"));
    EXPECT_FALSE(deviations);
    TPropValue* asymmetric = Number(material, d, 10);
    asymmetric->setFormatType(3);
    asymmetric->setBu_Min(9.9);
    asymmetric->setBu_Max(10.2);
    EXPECT_EQ(PropValueCellText(asymmetric, &deviations), QStringLiteral("10"));
    EXPECT_TRUE(deviations);
    TPropValue* plain = Number(material, d, 12.5);
    EXPECT_EQ(PropValueCellText(plain, &deviations), QStringLiteral("12,5"));
    EXPECT_FALSE(deviations);

    // The deviations are drawn in the smaller size right of the value, above and below the middle.
    QImage image(160, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    painter.setFont(font);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::black);
    DrawPropValue(painter, image.rect(), asymmetric);
    // The painter keeps the smaller font after the call, so a caller that goes on drawing must set
    // its own again.
    EXPECT_EQ(painter.font().pointSize(), 10);
    painter.end();
    // Columns from here on lie right of the value "10", so a pixel that is not white belongs to a
    // deviation; y = 20, half the image height, separates upper from lower.
    const int right = 2 + QFontMetrics(font, &image).horizontalAdvance(QStringLiteral("10")) + 6;
    bool above = false, below = false;
    for (int x = right; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (QColor(image.pixel(x, y)) != QColor(Qt::white)) (y < 20 ? above : below) = true;
    EXPECT_TRUE(above);
    EXPECT_TRUE(below);
}

}  // namespace
}  // namespace materials::propertiestest
