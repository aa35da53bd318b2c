// Curve styles: dash patterns, the painters' stretch, centre lines, equality and the stream forms.
#include <gtest/gtest.h>

#include <memory>

#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/drawing/styles/tests/StylesFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;
namespace qt = outside::quetra;

// Tests the geometry of dash patterns, the ownership and equality of pens, and the stored form of
// curve styles. Patterns are pairs of a dash and a gap; they can be stretched for drawing and
// restored, and centre lines recompute theirs to fit a given line length. The stream tests write a
// style in a chosen version, read it back and compare both the objects and the bytes. Damaged or
// too new streams must fail without giving an object.
class CurveStyleTest : public StylesTest {};

TEST_F(CurveStyleTest, LengthsMakeOnePatternAPairAndAnOddLastValueIsIgnored) {
    GrCurveStyle style(u"s", nullptr, false);
    // The values are taken two at a time: 3 and 1 make dash and gap, and 0.5 has no gap to go with
    // it and is dropped.
    style.SetDash(true, SArray<float>(std::vector<float>{3, 1, 0.5f}));
    ASSERT_NE(style.GetDash(), nullptr);
    EXPECT_EQ(style.GetDash()->GetPatternsCount(), 1u);
    EXPECT_EQ(style.GetDash()->GetPatternLength(0, true), 3);
    EXPECT_EQ(style.GetDash()->GetPatternLength(0, false), 1);
    EXPECT_EQ(style.GetDash()->GetPatternLength(5, true), 0) << "out of range";
    EXPECT_TRUE(style.GetDash()->IsSmart());

    GrDashCurveData tiny;
    tiny.AddPattern(0.2f, 0.2f);
    EXPECT_TRUE(tiny.IsDegenerateDash());
    // Lengthening the dash alone, with the gap still at 0.2, is enough to end the degenerate
    // state.
    tiny.SetPatternLength(0, 0.3f, true);
    EXPECT_FALSE(tiny.IsDegenerateDash());
}

TEST_F(CurveStyleTest, TheStretchMovesPicturesWithTheirDashAndIsUndoneExactly) {
    GrDashCurveData dash;
    dash.AddPattern(10, 2);
    dash.SetPicture(0, new GrCurveFontPicture(11, 0));
    // A factor of 2 with no pattern kept. The picture at 11 lies 1 past the end of the dash of 10;
    // the dash grows to 20 and the picture shifts by the same 10 to 21, rather than doubling to
    // 22.
    dash.ScaleVisibleDash(2, -1);
    EXPECT_EQ(dash.GetPatternLength(0, true), 20);
    EXPECT_EQ(dash.GetPatternLength(0, false), 2) << "gaps are not stretched";
    EXPECT_EQ(dash.GetPicture(0)->GetPosition(), 21);
    dash.RestoreAfterScale();
    EXPECT_EQ(dash.GetPatternLength(0, true), 10);
    EXPECT_EQ(dash.GetPicture(0)->GetPosition(), 11);

    dash.AddPattern(5, 1);
    // The second argument is the index of a pattern to leave alone: pattern 0 goes from 10 to 30
    // while pattern 1 stays 5.
    dash.ScaleVisibleDash(3, 1);
    EXPECT_EQ(dash.GetPatternLength(1, true), 5) << "the kept pattern";
    // A pattern added between the stretch and the undo makes the saved lengths no longer fit, so
    // the undo leaves the stretched 30 as it is.
    dash.AddPattern(1, 1);
    dash.RestoreAfterScale();
    EXPECT_EQ(dash.GetPatternLength(0, true), 30) << "patterns changed since: nothing comes back";
}

TEST_F(CurveStyleTest, ACentreLineWithoutAutoDetectionHoldsWholePeriodsAndAHalfDash) {
    GrAxialCurveStyle axial(u"ось");
    // Five periods and a half dash have dashes of 5 * (15 + 1.5) + 7.5 = 90 and ten gaps of 1.5,
    // 15 in all. The line of 100 leaves 85 for dashes, so these shrink by 85/90, the long one to
    // about 14.17, and the gaps keep their length.
    axial.SetAxialDash(100, AxialHalfDashes, 1, 0, 15, 1.5f, 1.5f, 0);
    EXPECT_EQ(axial.GetCount(), 5);
    const GrDashCurveData* dash = axial.GetDash();
    ASSERT_NE(dash, nullptr);
    EXPECT_NEAR(dash->GetPatternLength(0, true), 15 * 85.0 / 90.0, 1e-4);
    EXPECT_NEAR(dash->GetPatternLength(1, true), 1.5 * 85.0 / 90.0, 1e-4);
    EXPECT_NEAR(dash->GetPatternLength(0, false), 1.5, 1e-6);
    EXPECT_FALSE(dash->IsSmart());

    // One period alone takes 15 + 1.5 + 1.5 + 1.5 = 19.5, more than the line's 10.
    axial.SetAxialDash(10, AxialHalfDashes, 1, 0, 15, 1.5f, 1.5f, 0);
    EXPECT_EQ(axial.GetDash(), nullptr) << "no room for a period: solid";
}

TEST_F(CurveStyleTest, AutoDetectionFitsLongDashesAndDrawsShortLinesSolid) {
    GrAxialCurveStyle axial(u"ось");
    ASSERT_NE(axial.GetDash(), nullptr) << "the system centre line starts as 15, 1.5, 1.5, 1.5";
    EXPECT_EQ(axial.GetDash()->GetPatternLength(0, true), 15);
    axial.SetAxialDash(100, AxialLongEnds, 0, 1, 0, 0, 0, 0);
    ASSERT_NE(axial.GetDash(), nullptr);
    const double n = axial.GetCount();
    EXPECT_GE(axial.GetDash()->GetPatternLength(0, true), 7);
    // A line with n long dashes has n - 1 stretches of gap, short dash and gap between them, 4.5
    // each. From n * L + (n - 1) * 4.5 = 100 follows L = (100 + 4.5) / n - 4.5; with n = 5 that
    // would be 16.4.
    EXPECT_NEAR((100 + 4.5) / n - 4.5, axial.GetDash()->GetPatternLength(0, true), 1e-4) << "the line is n periods";
    axial.SetAxialDash(12, AxialHalfDashes, 1, 1, 15, 1.5f, 1.5f, 1);
    EXPECT_EQ(axial.GetDash(), nullptr) << "a long dash below 7 mm draws solid";
}

TEST_F(CurveStyleTest, OwningAndBorrowingTheSamePenAreDifferentStyles) {
    const GrPen& systemPen = GetOptSystemPen(0);
    GrCurveStyle borrowing(u"a", systemPen, nullptr, false);
    // The copy still borrows the same pen and so is equal. SetOwnsPen then gives it a pen of its
    // own with the same values, and the styles differ by ownership alone.
    GrCurveStyle owning(borrowing);
    EXPECT_TRUE(owning == borrowing);
    owning.SetOwnsPen();
    EXPECT_FALSE(owning == borrowing);
    EXPECT_EQ(owning.GetPen(), borrowing.GetPen());
    EXPECT_NE(&owning.GetPen(), &systemPen);
    EXPECT_EQ(&borrowing.GetPen(), &systemPen);
}

TEST_F(CurveStyleTest, AStandardPenKindTakesItsWidthsFromTheOptions) {
    std::unique_ptr<GrUserCurveStyle> style(newCurveStyle(u"тонкая", 1));
    style->SetPenKind(GrCurveStyle::ThinLine);
    // Setting the kind comes first; this call then brings the pen's widths in line with the
    // options for that kind.
    style->CompareAndEditPen();
    EXPECT_EQ(style->GetPen().GetScreenWidth(), int(GetObjsOpt().thinLineWidth));
    EXPECT_EQ(style->GetPen().GetPaperWidth(), 180);
}

// A picture with two lines, a fill and a pen of its own on the first line.
GrUserCurveStyle* pictureStyle() {
    // The style is returned to the caller, who owns it; the tests put it into a unique_ptr.
    GrUserCurveStyle* style = newCurveStyle(u"со знаком", 4, {6, 3});
    auto* picture = new GrCurveFontPicture(1.5f, 0.25f);
    auto* line = new qt::QgPolygon(0.01);
    line->AddPoint(0, 0);
    line->AddPoint(1, 1);
    picture->AddLine(*line, false, new GrPen(RGB(200, 0, 0), 3, 0.5f, PS_SOLID));
    auto* second = new qt::QgPolygon(0.01);
    second->AddPoint(1, 1);
    second->AddPoint(2, 0);
    // No pen of its own: the null entry is kept in the pens' list beside the first line's pen and
    // has to survive storage as null.
    picture->AddLine(*second, false, nullptr);
    auto* fill = new qt::QgPolygon(0.01);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, -1.0}, {2.0, 0.0}}) fill->AddPoint(x, y);
    picture->AddFill(*fill, true);
    style->GetDash()->SetPicture(0, picture);
    return style;
}

TEST_F(CurveStyleTest, PicturePensTakeTheShortFormInVersionsOfTheTenthSeries) {
    std::unique_ptr<GrUserCurveStyle> style(pictureStyle());
    EXPECT_TRUE(style->GetDash()->ExistFilling());
    // The lines cover 0 to 2 across and 0 to 1 up; the fill's lowest point pulls the box down to
    // -1.
    EXPECT_EQ(style->GetDash()->GetPicture(0)->GetGabarit(), qt::QgRect(0, -1, 2, 1));
    const auto current = written(style.get());
    const auto tenth = written(style.get(), 0x0A000008);
    // The short form: colour and one width (5 bytes) instead of colour, paper and screen width (7),
    // and no direct-pen bit.
    EXPECT_EQ(current.size() - tenth.size(), 2u);
    // The last byte is the hatch flag, and the one before it holds the dash flags. Bit 2 there is
    // the direct-pen bit, set in the current form and absent from the older one.
    EXPECT_EQ(current[current.size() - 2] & 2, 2);
    EXPECT_EQ(tenth[tenth.size() - 2] & 2, 0);
    auto back = readBack<GrUserCurveStyle>(tenth, 0x0A000008);
    ASSERT_NE(back, nullptr);
    const GrPen* pen = back->GetDash()->GetPicture(0)->GetPens()[0];
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->color, RGB(200, 0, 0));
    // The single width in the short form is the 3 given to the pen as its second argument; the 0.5
    // is not stored.
    EXPECT_EQ(pen->width, 3);
    EXPECT_EQ(back->GetDash()->GetPicture(0)->GetPens()[1], nullptr);
    EXPECT_TRUE(back->GetDash()->IsDirectPenForFrg()) << "not stored: stays as constructed";
}

TEST_F(CurveStyleTest, AUserStyleWithAPictureIsReadBackEqual) {
    std::unique_ptr<GrUserCurveStyle> style(pictureStyle());
    style->SetPossibleForHatchBoundary(true);
    // A dash is constructed with this flag true, so false proves that the value comes from the
    // stream.
    style->GetDash()->SetDirectPenForFrg(false);
    const auto bytes = written(style.get());
    auto back = readBack<GrUserCurveStyle>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back == *style);
    EXPECT_EQ(written(back.get()), bytes);
    std::unique_ptr<WsStyle> duplicate(style->Duplicate());
    EXPECT_TRUE(*duplicate == *style);
    // The bytes are compared as well as the objects, which would also catch a stored field that
    // the comparison passes over.
    EXPECT_EQ(written(duplicate.get()), bytes);
}

TEST_F(CurveStyleTest, OldStreamsGivePatternsWithoutPictures) {
    // Four lengths make two patterns, 5 with 1 and 2 with 1, so the dash of pattern 1 is 2.
    std::unique_ptr<GrUserCurveStyle> style(newCurveStyle(u"старый", 2, {5, 1, 2, 1}));
    const std::int32_t old = 0x05600000;
    const auto bytes = written(style.get(), old);
    auto back = readBack<GrUserCurveStyle>(bytes, old);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetDash()->GetPatternsCount(), 2u);
    EXPECT_EQ(back->GetDash()->GetPatternLength(1, true), 2);
    EXPECT_EQ(written(back.get(), old), bytes);
}

TEST_F(CurveStyleTest, APictureCountBeyondTheStreamFailsWithoutAllocating) {
    std::unique_ptr<GrUserCurveStyle> style(pictureStyle());
    auto bytes = written(style.get());
    // From the end: the hatch byte, the dash flags, the null pen (1), the pen (8), then the picture's
    // pen count; make it huge.
    const std::size_t penCount = bytes.size() - 1 - 1 - 1 - 8 - 4;
    // Sets the highest byte of the four-byte count, making it more than two billion while still
    // positive as a signed number.
    bytes[penCount + 3] = 0x7F;
    bool good = true;
    auto back = readBack<GrUserCurveStyle>(bytes, o1::defaultVersion(), &good);
    EXPECT_FALSE(good);
    EXPECT_EQ(back, nullptr);
}

TEST_F(CurveStyleTest, AStreamNewerThanTheStylesKnowIsRefused) {
    WsStyle style(u"новее");
    // One above the newest known version is the smallest that must be refused. Writing does not
    // object to it, so the test can make such a stream.
    const std::int32_t newer = kStyleStreamVersion + 1;
    bool good = true;
    auto back = readBack<WsStyle>(written(&style, newer), newer, &good);
    EXPECT_FALSE(good);
    EXPECT_EQ(back, nullptr);

    WsStyle target(u"как было");
    o1::membuf buf;
    // A name and a number as a style would store them, so the refusal comes from the version and
    // not from missing data.
    o1::writer(buf, newer) << o1::string(u"x") << 2.0;
    buf.seek(0);
    o1::reader in(buf, newer);
    WsStyle::Read(in, &target);
    EXPECT_EQ(in.rdstate() & o1::kStateFailed, o1::kStateFailed);
    // A refused reading leaves the target as it was, with no half-read name.
    EXPECT_EQ(str(target.GetName()), u"как было");
}

} // namespace
} // namespace ornil2
