// Curve painters on the recording tool: dashes and gaps, phase, smart fitting, hide pairs, pictures,
// small zoom, the draw cache and auxiliary lines, the system styles of the bank.
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/drawing/tests/DrawFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;
using Dashes = std::vector<std::pair<double, double>>;

// Pen-down runs as lengths along the drawn path (up moves advance the path too).
Dashes dashesAlongPath(const std::vector<RecordingDraw::Move>& moves) {
    // The walked length always stands at the previous point. The first move only gives the
    // starting place and adds no length, whether its pen is up or down.
    Dashes out;
    double walked = 0;
    qt::QgCartPoint at;
    bool first = true;
    for (const auto& m : moves) {
        const qt::QgCartPoint p(m.x, m.y);
        const double step = first ? 0 : at.DistanceToPoint(p);
        if (m.down && !first) {
            // A dash that passes a vertex or follows the chords of a curve arrives as several
            // pen-down moves. A piece that starts where the last run ended, within 1e-9, is joined
            // to it, so the dash counts once.
            if (!out.empty() && std::fabs(out.back().second - walked) < 1e-9)
                out.back().second = walked + step;
            else
                out.emplace_back(walked, walked + step);
        }
        walked += step;
        at = p;
        first = false;
    }
    return out;
}

std::unique_ptr<GrDashCurveData> pattern(bool smart, std::initializer_list<float> lengths) {
    auto dash = std::make_unique<GrDashCurveData>(smart, 1);
    // The lengths come in pairs, a dash and then its gap. Their number must be even, because the
    // loop stops only on meeting the end exactly.
    for (auto it = lengths.begin(); it != lengths.end(); it += 2) dash->AddPattern(*it, *(it + 1));
    return dash;
}

// A picture at a position in its pattern: one stroke from (0, 0) to (1, 1).
GrCurveFontPicture* stroke(float position) {
    // The position is measured along the pattern, and the second argument is the offset from the
    // line, here none.
    auto* picture = new GrCurveFontPicture(position, 0);
    auto* line = new qt::QgPolygon;
    line->AddPoint(0, 0);
    line->AddPoint(1, 1);
    picture->AddLine(*line, true, nullptr);
    return picture;
}

class CurvePaintersTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        tool.InitTool();
    }
    // The tool has to be declared before the painter, which binds to it when the fixture is built.
    RecordingDraw tool;
    GrGeoCurvePainter geo{tool};
    // At a length of 10 a fraction of the segment turns easily into millimetres: 0.1 is 1 mm.
    const qt::QgLineSegment tenMm{{0, 0}, {10, 0}};
};

TEST_F(CurvePaintersTest, APatternFromItsAnchorOnASegment) {
    auto dash = pattern(false, {3, 2});
    // The last argument is the place where a period begins, as a fraction of the segment. The
    // period is 3 + 2 = 5 mm, so the dashes start at 0 and 5, and the last gap runs from 8 to 10.
    geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, 0);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{0, 3}, {5, 8}}));
    ASSERT_FALSE(tool.moves.empty());
    EXPECT_FALSE(tool.moves.back().down) << "the line ends in a gap";
    EXPECT_DOUBLE_EQ(tool.moves.back().x, 10);

    // The tool only adds to its list of moves, so it is emptied before every new drawing.
    tool.moves.clear();
    geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, 0.1);  // a period begins at 1 mm
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{1, 4}, {6, 9}}));

    tool.moves.clear();
    // The dash of the period from -2 to 3 covers -2 to 1, and only 0 to 1 lies on the line. The
    // dash begun at 8 would reach 11 and is cut at 10.
    geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, -0.2);  // the period began 2 mm before
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{0, 1}, {3, 6}, {8, 10}}));
}

TEST_F(CurvePaintersTest, ASmartPatternHoldsWholePeriodsAndEndsWithADash) {
    // A smart pattern changes the dash and keeps the gap. Two whole periods and a closing dash
    // need 3 dashes and 2 gaps, so 10 - 2 x 2 = 6 leaves 2 mm for a dash instead of 3.
    auto dash = pattern(true, {3, 2});
    geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, 0);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{0, 2}, {4, 6}, {8, 10}}));
    EXPECT_EQ(dash->GetPatternLength(0, true), 3) << "the stretch lasts one line";
    // Without the direct pen the drawing takes another way, which must place the dashes alike.
    dash->SetDirectPenForFrg(false);
    tool.moves.clear();
    geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, 0);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{0, 2}, {4, 6}, {8, 10}})) << "the same without the direct pen";
}

TEST_F(CurvePaintersTest, ThePatternRunsOnOverTheVerticesOfAPolyline) {
    auto dash = pattern(false, {3, 2});
    // The path is 4 + 6 = 10 mm long and its corner falls in the gap from 3 to 5. If the pattern
    // began anew at the corner, the second dash would start at 4 and not at 5.
    qt::QgPolyline corner({{0, 0}, {4, 0}, {4, 6}}, false);
    geo.JustPutNoncontCurve(GetNullId(), *dash, corner, nullptr, true);
    EXPECT_TRUE(sameDashes(dashesAlongPath(tool.moves), {{0, 3}, {5, 8}}));
    tool.moves.clear();
    // An empty polygon passed by the caller receives the points of the curve, and the drawing must
    // be the same as without one.
    qt::QgPolygon polygon;
    geo.JustPutNoncontCurve(GetNullId(), *dash, corner, &polygon, true);
    EXPECT_EQ(polygon.Count(), 3u) << "the given polygon is refreshed";
    EXPECT_TRUE(sameDashes(dashesAlongPath(tool.moves), {{0, 3}, {5, 8}}));
}

TEST_F(CurvePaintersTest, HidePairsSkipTheirStretchAndKeepThePhase) {
    auto dash = pattern(false, {3, 2});
    SArray<MdHidePair> hide;
    // The pair is given in fractions, so it hides 2 to 4 mm. The dash from 0 to 3 is cut at 2, and
    // the next one still begins at 5, as if nothing were hidden. A solid line goes on at 4.
    hide.Add({0.2, 0.4});
    geo.JustPutNoncontLineSegHidePairs(GetNullId(), *dash, tenMm, hide);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{0, 2}, {5, 8}}));
    tool.moves.clear();
    geo.JustPutContLineSegHidePairs(tenMm, hide);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{0, 2}, {4, 10}}));
}

TEST_F(CurvePaintersTest, APictureIsDrawnOnlyWhenItEndsWithinTheLine) {
    auto countPictureMoves = [&] {
        int n = 0;
        // The line lies on y = 0 and only the far end of the stroke has y = 1, so each picture
        // drawn counts once.
        for (const auto& m : tool.moves) n += std::fabs(m.y - 1) < 1e-9;
        return n;
    };
    {
        auto dash = pattern(false, {10, 2});
        // The stroke is 1 mm long, so from 9.5 it would end at 10.5, beyond the line.
        dash->SetPicture(0, stroke(9.5f));
        geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, 0);
        EXPECT_EQ(countPictureMoves(), 0) << "reaching past the end";
    }
    tool.moves.clear();
    {
        auto dash = pattern(false, {10, 2});
        // This one ends at 10.00005, which is past the end by less than the allowed 0.0001.
        dash->SetPicture(0, stroke(9.00005f));
        geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, 0);
        EXPECT_EQ(countPictureMoves(), 1) << "ending at the end within 0.0001";
        // The picture comes before the dash it belongs to: after its stroke the pen returns to 0
        // and only then draws the line.
        ASSERT_EQ(tool.moves.size(), 5u);
        EXPECT_FALSE(tool.moves[3].down) << "pen up back on the line after the picture";
        EXPECT_DOUBLE_EQ(tool.moves[3].x, 0);
        EXPECT_TRUE(tool.moves[4].down);
    }
}

TEST_F(CurvePaintersTest, PictureLinesWithTheirOwnPen) {
    auto dash = pattern(false, {10, 2});
    // With an offset of 1 the picture's line, from 0 to 1 in its own coordinates, reaches from y =
    // 1 to y = 2 at x = 5.
    auto* picture = new GrCurveFontPicture(5, 1);
    auto* line = new qt::QgPolygon;
    line->AddPoint(0, 0);
    line->AddPoint(0, 1);
    const GrPen red(RGB(255, 0, 0), 3, PS_SOLID);
    picture->AddLine(*line, true, &red);
    dash->SetPicture(0, picture);
    // The tool needs a current pen that can come back after the red one. The record is cleared
    // afterwards, so this choice of a pen is not counted with those of the painter.
    tool.WantObjectPen(DCPen(RGB(0, 0, 255), 1, PS_SOLID));
    tool.pens.clear();
    geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, 0);
    EXPECT_TRUE(tool.pens.empty()) << "the direct pen draws pictures with the current pen";
    bool offset = false;
    for (const auto& m : tool.moves) offset |= std::fabs(m.y - 2) < 1e-9 && std::fabs(m.x - 5) < 1e-9;
    EXPECT_TRUE(offset) << "the picture at its offset to the left of the line";
    dash->SetDirectPenForFrg(false);
    geo.JustPutNoncontLineSeg(GetNullId(), *dash, tenMm, 0);
    ASSERT_EQ(tool.pens.size(), 2u);
    EXPECT_EQ(tool.pens[0].pen.color, RGB(255, 0, 0));
    EXPECT_EQ(tool.pens[1].pen, DCPen(RGB(0, 0, 255), 1, PS_SOLID)) << "the pen before comes back";
}

TEST_F(CurvePaintersTest, UndefinedDegenerateAndSmallZoomDrawSolid) {
    CurvePainters::PutGeoLineSeg(tool, GetNullId(), tenMm, 0);
    // Two moves mean a solid line: pen up to the start and pen down to the end.
    EXPECT_EQ(tool.moves.size(), 2u);
    tool.moves.clear();
    // The period is 0.2 + 0.2 = 0.4 mm, below the 0.5 mm from which a pattern is drawn.
    auto tiny = pattern(false, {0.2f, 0.2f});
    geo.JustPutNoncontLineSeg(GetNullId(), *tiny, tenMm, 0);
    EXPECT_EQ(tool.moves.size(), 2u) << "a pattern shorter than 0.5 mm";
    tool.moves.clear();
    CurvePainters::PutGeoLineSeg(tool, sys(1), tenMm, 0);
    EXPECT_EQ(tool.moves.size(), 2u) << "system style 1 has no dash";
    tool.moves.clear();

    ASSERT_EQ(SyVars::mode, 0);
    const double limit = GetObjsOpt().minScaleDraw;
    tool.SetScale(limit);
    // The length is divided by the scale, so the line is still 100 long when drawn at that scale.
    // A solid result therefore comes from the scale and not from a line too short for the pattern.
    const qt::QgLineSegment far({0, 0}, {100 / limit, 0});
    CurvePainters::PutGeoLineSeg(tool, sys(10), far, 0);
    EXPECT_EQ(tool.moves.size(), 2u) << "at minScaleDraw every style is solid";
    tool.moves.clear();
    tool.SetScale(limit * 1.5);
    CurvePainters::PutGeoLineSeg(tool, sys(10), far, 0);
    EXPECT_GT(tool.moves.size(), 2u);
    tool.moves.clear();
    // Any mode but the screen's 0 would do as a contrast; with 1 the same line at the same scale
    // keeps its dashes.
    SyVars::mode = 1;
    tool.SetScale(limit);
    CurvePainters::PutGeoLineSeg(tool, sys(10), far, 0);
    EXPECT_GT(tool.moves.size(), 2u) << "only on the screen";
}

// The stretched dashes are single precision: the seventh ends a few micrometres short of the end,
// where a gap of that length begins.
TEST_F(CurvePaintersTest, ISO02OnAHundredMillimetres) {
    const qt::QgLineSegment line({0, 0}, {100, 0});
    CurvePainters::PutGeoLineSeg(tool, sys(10), line, 0);
    Dashes want;
    // Seven dashes have six gaps of 3 mm between them, so each dash gets (100 - 18) / 7, about
    // 11.71 mm, and the last one closes the line.
    const double dash = 82.0 / 7;
    for (int i = 0; i < 7; ++i) want.emplace_back(i * (dash + 3), i * (dash + 3) + dash);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), want, 1e-5));
    tool.moves.clear();
    CurvePainters::PutAnnLineSeg(tool, sys(10), line, nullptr, 0);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), want, 1e-5)) << "the annotation painter alike";
}

TEST_F(CurvePaintersTest, AnnotationPointsTakeTheSpecialConversionInItsRegime) {
    tool.SetTextOutSpecRegime(true);
    // The shift of 5 moves the annotation line from 0..10 to 5..15, while the geometry line drawn
    // afterwards stays where it was.
    tool.SetShiftTextOutSpecRegime(5, 0);
    CurvePainters::PutContAnnLineSeg(tool, tenMm);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{5, 15}}));
    tool.moves.clear();
    CurvePainters::PutContGeoLineSeg(tool, tenMm);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{0, 10}})) << "geometry points never";
    Point_<long> p;
    GrAnnCurvePainter(tool).XYtoLP(2.5, -1.5, p);
    // The shift is still set, but it does not enter here: with it x would be 7.5 and not 2.5.
    EXPECT_EQ(p, Point_<long>(3, -2)) << "XYtoLP takes the plain conversion, halves away from zero";
}

TEST_F(CurvePaintersTest, MatricesCarryModelPointsToThePaper) {
    qt::QgMatrix twice;
    twice.ScaleX(2);
    twice.ScaleY(2);
    tool.SetGeoMatr(twice);
    auto dash = pattern(false, {3, 2});
    // The matrix turns 5 model units into 10 mm of paper. The dashes keep their 3 mm; had the
    // pattern been scaled too, the first dash would reach 6.
    geo.JustPutNoncontLineSeg(GetNullId(), *dash, {{0, 0}, {5, 0}}, 0);
    EXPECT_TRUE(sameDashes(tool.DashesAlongX(), {{0, 3}, {5, 8}})) << "pattern lengths are paper lengths";
}

TEST_F(CurvePaintersTest, TheCacheTakesCurvesWhileItIsComputed) {
    // Both flags are needed to compute the cache. While they are set, a curve is handed to the
    // cache and leaves no pen moves.
    tool.cacheDrawing = true;
    tool.calcCache = true;
    qt::QgArc arc({0, 0}, 5, 0, 1);
    CurvePainters::PutGeoCurve(tool, sys(0), arc, nullptr);
    EXPECT_EQ(tool.curvesToCache, 1);
    EXPECT_TRUE(tool.moves.empty());
    CurvePainters::PutContGeoLineSeg(tool, tenMm);
    EXPECT_EQ(tool.moves.size(), 2u) << "straight segments are drawn";
    const qt::QgLine line({1, 2}, qt::QgDirection(1, 0));
    CurvePainters::PutAuxLine(tool, line, false);
    EXPECT_EQ(tool.auxLinesToCache, 1);
    EXPECT_TRUE(tool.auxLines.empty()) << "only added to the cache";
    // Drawing from the cache stays on and only its computation ends, so the next auxiliary line
    // reaches the tool itself.
    tool.calcCache = false;
    CurvePainters::PutAuxLine(tool, qt::QgLine({1.5, 2.4}, qt::QgDirection(0, 1)), true);
    // The base point is rounded to whole pixels, 1.5 to 2 and 2.4 to 2, while the direction keeps
    // its fractions. The last argument of the call comes out as the ray flag.
    ASSERT_EQ(tool.auxLines.size(), 1u);
    EXPECT_EQ(tool.auxLines[0].x, 2);
    EXPECT_EQ(tool.auxLines[0].y, 2);
    EXPECT_NEAR(tool.auxLines[0].dy, 1, 1e-12);
    EXPECT_NEAR(tool.auxLines[0].dx, 0, 1e-12);
    EXPECT_TRUE(tool.auxLines[0].ray);
}

TEST_F(CurvePaintersTest, CurvesAndPartsOfSplines) {
    qt::QgArc arc({0, 0}, 10, 0, M_PI / 2);
    CurvePainters::PutContGeoCurve(tool, arc, nullptr);
    // The quarter circle is drawn as chords from (10, 0) to (0, 10), hence more moves than the two
    // of a straight line.
    ASSERT_GT(tool.moves.size(), 2u);
    EXPECT_FALSE(tool.moves.front().down);
    EXPECT_NEAR(tool.moves.front().x, 10, 1e-9);
    EXPECT_NEAR(tool.moves.back().y, 10, 1e-9);
    tool.moves.clear();
    qt::QgPolyCurve spline({{0, 0}, {5, 5}, {10, 0}}, false);
    CurvePainters::PutPartOfSpline(tool, spline, 0.5, 1.5);
    ASSERT_GE(tool.moves.size(), 2u);
    // The limits are curve parameters and not lengths, so the expected ends are taken from the
    // spline at the same two values.
    const qt::QgCartPoint start = spline.PointOn(0.5), end = spline.PointOn(1.5);
    EXPECT_NEAR(tool.moves.front().x, start.x, 1e-9);
    EXPECT_NEAR(tool.moves.back().x, end.x, 1e-9);
    tool.moves.clear();
    RPArray<qt::QgCurve> curves;
    curves.Add(&arc);
    curves.Add(&spline);
    CurvePainters::PutGeoCurves(tool, sys(10), curves);
    const Dashes dashes = dashesAlongPath(tool.moves);
    EXPECT_GT(dashes.size(), 1u) << "the ISO 02 pattern on the curves";

    // A closed smart curve ends where it began, with whole periods.
    tool.moves.clear();
    // Lengths are counted from the first point, so a first run at 0 means that the pattern starts
    // with a dash where the circle closes.
    qt::QgArc circle({0, 0}, 10, 0, 2 * M_PI);
    CurvePainters::PutGeoCurve(tool, sys(10), circle, nullptr);
    const Dashes round = dashesAlongPath(tool.moves);
    ASSERT_FALSE(round.empty());
    EXPECT_NEAR(round.front().first, 0, 1e-6);
}

TEST_F(CurvePaintersTest, DistancesInPixelsAndSolidGaps) {
    RecordingDraw fine(4.0);
    fine.InitTool();
    // One millimetre is 4 pixels on this tool. The comparison is strict: 4 is more than 3.5 but
    // not more than 4.
    EXPECT_TRUE(CurvePainters::IsAnnDistanceMorePixels(fine, 1, 3.5, nullptr, nullptr));
    EXPECT_FALSE(CurvePainters::IsAnnDistanceMorePixels(fine, 1, 4, nullptr, nullptr));
    const double x = 4, y = 4;
    EXPECT_FALSE(CurvePainters::IsAnnDistanceMorePixels(fine, 1, 0.5, &x, &y)) << "from a given point";
}

TEST_F(CurvePaintersTest, MeasuringExtendsTheRectangleByThePictures) {
    auto dash = pattern(false, {10, 2});
    dash->SetPicture(0, stroke(4));
    MdCalcGabData data;
    const qt::QgLineSegment seg({0, 0}, {10, 0});
    // The constructor does all the measuring and leaves the result in the data passed to it, so
    // the object itself is not kept.
    GrCurveGabCalculator(data, *dash, seg, true);
    EXPECT_DOUBLE_EQ(data.rect.xmin, 0);
    EXPECT_DOUBLE_EQ(data.rect.xmax, 10);
    EXPECT_DOUBLE_EQ(data.rect.ymax, 1) << "the picture reaches 1 mm to the left";
    MdCalcGabData scaled;
    scaled.mode = 2;
    scaled.scale = 2;
    // The segment is measured in model units and stays 10 long. The picture has a size on paper,
    // so at scale 2 its 1 mm covers only 0.5 of a model unit.
    GrCurveGabCalculator(scaled, *dash, seg, true);
    EXPECT_DOUBLE_EQ(scaled.rect.xmax, 10) << "model units again";
    EXPECT_DOUBLE_EQ(scaled.rect.ymax, 0.5) << "the picture is paper-sized";
    MdCalcGabData none;
    // Only pictures are added here, not the segment, so a style without any leaves the rectangle
    // empty.
    AddStylePicturesGabarit(sys(10), seg, none, true);
    EXPECT_TRUE(none.rect.IsEmpty()) << "system styles have no pictures to measure";
}

TEST(Ornil2CurvePolygonTest, APolygonIsRecomputedOnlyForAnotherTolerance) {
    qt::QgArc arc({0, 0}, 10, 0, 1);
    qt::QgPolygon polygon;
    EXPECT_TRUE(RefreshCurvePolygon(polygon, arc, 0.1));
    const std::size_t coarse = polygon.Count();
    // The polygon remembers the tolerance it was made with, and 0.1005 is close enough to 0.1 to
    // keep its points.
    EXPECT_FALSE(RefreshCurvePolygon(polygon, arc, 0.1005));
    EXPECT_TRUE(RefreshCurvePolygon(polygon, arc, 0.001));
    EXPECT_GT(polygon.Count(), coarse);
    EXPECT_FALSE(RefreshCurvePolygon(polygon, arc, 0.01, true, 1)) << "not coarser than asked";
    // The last argument divides the tolerance when the polygon is made anew: 0.0001 / 2 = 0.00005.
    // In the call before, the points made for 0.001 were already finer than the 0.01 asked for.
    EXPECT_TRUE(RefreshCurvePolygon(polygon, arc, 0.0001, true, 2));
    EXPECT_DOUBLE_EQ(polygon.GetTolerance(), 0.00005);
}

} // namespace
} // namespace ornil2
