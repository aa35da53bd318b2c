/*
 * Checks matrices, points, rectangles, polygons, curves, contours and regions against values small
 * enough to work out by hand. Coordinates that come out of turns or divisions are compared with a
 * small tolerance, stored ones exactly. The sag suite works differently: it samples a contour
 * densely and measures how far each sample lies from the polygon made of it. Ownership matters
 * throughout, as some results belong to the test while shared curves go with their last holder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "outside/quetra/Geom.h"
#include "outside/quetra/Region.h"

using namespace outside::quetra;
namespace ornil1 = outside::ornil1;

namespace {

void expectNear(const QgCartPoint& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// The distance from a point to the nearest chord of a polygon.
double distanceToPolygon(const QgCartPoint& p, const QgPolygon& poly) {
    // Stays the result when the polygon has fewer than two points, so a polygon without chords
    // fails a sag check instead of passing it.
    double best = 1e300;
    for (std::size_t i = 1; i < poly.Count(); ++i) {
        const QgCartPoint a = poly.Points()[i - 1], b = poly.Points()[i];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // The projection onto the chord, held to its ends; a chord of zero length counts as its
        // start point, which avoids a division by zero.
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
        best = std::min(best, p.DistanceToPoint(QgCartPoint(a.x + t * dx, a.y + t * dy)));
    }
    return best;
}

} // namespace

TEST(QuetraMatrix, MapsPointsAsRowsAndComposesLeftToRight) {
    QgMatrix m(2, 3, 5, 7, 11, 13);
    QgCartPoint p(1, 10);
    p.Transform(m);
    // Unequal numbers expose swapped rows and columns: the result is (63, 86).
    expectNear(p, 1 * 2 + 10 * 5 + 11, 1 * 3 + 10 * 7 + 13);

    QgMatrix moveThenTurn;
    // The order shows in the result: (1, 0) moves to (2, 0) and then turns to (0, 2), whereas
    // turning first would give (1, 1).
    moveThenTurn.Move(1, 0).Rotate(Geom::PI / 2);
    QgCartPoint q(1, 0);
    q.Transform(moveThenTurn);
    expectNear(q, 0, 2);

    QgMatrix inv;
    ASSERT_TRUE(m.Div(inv));
    EXPECT_TRUE((m * inv).IsSingle());
    EXPECT_FALSE(m.IsSingle());
    EXPECT_FALSE(QgMatrix(1, 2, 2, 4, 0, 0).Div(inv)) << "a singular matrix has no inverse";

    QgMatrix mirror;
    mirror.ScaleX(-1);
    EXPECT_TRUE(mirror.IsLeft());
    EXPECT_FALSE(moveThenTurn.IsLeft());

    QgMatrix3D m3;
    // The flat matrix leaves z alone, so z = 2 is scaled to 6 and then moved to 7.
    m3.Init(moveThenTurn).ScaleZ(3).Move(0, 0, 1);
    const QgCartPoint3D r = m3.Map(QgCartPoint3D(1, 0, 2));
    EXPECT_NEAR(r.x, 0, 1e-9);
    EXPECT_NEAR(r.y, 2, 1e-9);
    EXPECT_NEAR(r.z, 7, 1e-9);
}

TEST(QuetraPoints, DirectionsMovesAndPlacements) {
    QgDirection d;
    ASSERT_TRUE(d.Calculate(QgCartPoint(1, 1), QgCartPoint(1, 3)));
    EXPECT_NEAR(d.DirectionAngle(), Geom::PI / 2, 1e-12);
    EXPECT_FALSE(d.Calculate(QgCartPoint(1, 1), QgCartPoint(1, 1)));
    // Angles run upwards from 0, so straight down is three quarters of a turn and not a negative
    // quarter.
    EXPECT_NEAR(QgVector(0, -1).DirectionAngle(), 3 * Geom::PI / 2, 1e-12);

    QgCartPoint p(0, 0);
    // The target is 5 away, so a move of 2.5 stops halfway.
    p.MoveAlongLine(QgCartPoint(3, 4), 2.5);
    expectNear(p, 1.5, 2);

    QgPlacement place(10, 5, Geom::PI / 2);
    QgCartPoint local(1, 0);
    // The turn takes (1, 0) to (0, 1), and adding the origin (10, 5) gives (10, 6); the second
    // matrix must lead back.
    local.Transform(place.GetMatrixFrom());
    expectNear(local, 10, 6);
    local.Transform(place.GetMatrixInto());
    expectNear(local, 1, 0);
}

TEST(QuetraPoints, CircleCentreOfThreePoints) {
    QgCartPoint c;
    ASSERT_TRUE(CircleCentre3Points(QgCartPoint(1, 0), QgCartPoint(0, 1), QgCartPoint(-1, 0), c));
    expectNear(c, 0, 0);
    EXPECT_FALSE(CircleCentre3Points(QgCartPoint(0, 0), QgCartPoint(1, 1), QgCartPoint(5, 5), c)) << "collinear";
    EXPECT_FALSE(CircleCentre3Points(QgCartPoint(0, 0), QgCartPoint(0, 0), QgCartPoint(5, 1), c)) << "coinciding";
}

TEST(QuetraRect, EmptyGrowsAndStreams) {
    QgRect r;
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(r, QgRect(1e300, 1e300, -1e300, -1e300));
    QgRect empty = r;
    empty.Transform(QgMatrix().Move(5, 5));
    EXPECT_EQ(empty, r) << "an empty rectangle stays empty";
    r.Include(1, 2);
    r |= QgRect(-1, 0, 0, 5);
    EXPECT_EQ(r, QgRect(-1, 0, 1, 5));
    // Half a turn maps y from 0..5 to -5..0, so the new top is the old bottom negated.
    r.Transform(QgMatrix().Rotate(Geom::PI));
    EXPECT_NEAR(r.xmin, -1, 1e-9);
    EXPECT_NEAR(r.ymax, 0, 1e-9);

    ornil1::membuf buf;
    ornil1::writer out(buf, ornil1::defaultVersion());
    out << QgRect(1, 2, 3, 4);
    QgPolygon poly(0.5);
    poly.AddPoint(1, 1);
    poly.AddPoint(2, 3);
    out << &poly << static_cast<const QgPolygon*>(nullptr);
    buf.seek(0);
    ornil1::reader in(buf, ornil1::defaultVersion());
    QgRect back;
    QgPolygon* polyBack = nullptr;
    // Starts out non-null so that the last check proves the reader stored a null, not that it left
    // the pointer alone.
    QgPolygon* none = &poly;
    in >> back >> polyBack >> none;
    ASSERT_TRUE(in.good());
    // The reader created this polygon, so the test has to delete it.
    std::unique_ptr<QgPolygon> owned(polyBack);
    EXPECT_EQ(back, QgRect(1, 2, 3, 4));
    ASSERT_NE(polyBack, nullptr);
    EXPECT_EQ(polyBack->Points(), poly.Points());
    EXPECT_EQ(polyBack->GetTolerance(), 0.5);
    EXPECT_EQ(none, nullptr);
}

TEST(QuetraPolygon, LengthIsCachedUntilAPointChangesAndConvexityIsTested) {
    QgPolygon p;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 3.0}, {0.0, 3.0}}) p.AddPoint(x, y);
    // A negative cached length means it has not been calculated yet.
    EXPECT_LT(p.CachedLength(), 0);
    // Three sides, 4 + 3 + 4; the side from the last point back to the first is not counted.
    EXPECT_DOUBLE_EQ(p.CalculateLength(), 11);
    EXPECT_TRUE(p.IsConvex());
    // The point (2, 1) dents the outline, so the turn there goes the other way, while the bounds
    // still reach (4, 3) through the third point.
    p.SetPoint(3, QgCartPoint(2, 1));
    EXPECT_LT(p.CachedLength(), 0);
    EXPECT_FALSE(p.IsConvex());
    EXPECT_EQ(p.GetRect(), QgRect(0, 0, 4, 3));
    std::unique_ptr<QgPolyline> line(p.ConvertToPolyline());
    EXPECT_EQ(line->Points(), p.Points());
}

struct SagCase {
    const char* what;
    double sag;
};
class QuetraSagTest : public ::testing::TestWithParam<SagCase> {};

// Every point of the curve lies within the sag of the polygon made at that sag.
TEST_P(QuetraSagTest, CurvedPolyCurveStaysWithinTheSag) {
    const double sag = GetParam().sag;
    QgContour contour(new QgPolyCurve({{0, 0}, {10, 8}, {20, -5}, {35, 12}, {40, 0}}, false));
    // The arc runs from the end of the curve back to its start, which is what closes the contour.
    contour.AddSegment(QgArc::From3Points(QgCartPoint(40, 0), QgCartPoint(30, -20), QgCartPoint(0, 0)));
    ASSERT_EQ(contour.SegmentsCount(), 2u);
    QgPolygon poly;
    contour.CalculatePolygon(sag, poly);
    EXPECT_EQ(poly.GetTolerance(), sag);
    ASSERT_GT(poly.Count(), 4u);
    // The step is a power of two, so the sum is exact and the loop reaches the end parameter 2
    // itself.
    for (double t = 0; t <= contour.GetTMax(); t += 1.0 / 4096)
        ASSERT_LE(distanceToPolygon(contour.PointOn(t), poly), sag * (1 + 1e-9)) << "t " << t;
    EXPECT_TRUE(contour.IsClosed());

    // Made with new because the region's reference is the sole one, and its release deletes the
    // contour.
    QgContour* owned = new QgContour(contour);
    QgRegion region({owned});
    EXPECT_TRUE(region.IsAnyCurvilinear());
    std::vector<QgPolygon*> polys;
    region.CalculatePolygons(sag, polys);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->Points(), poly.Points());
    delete polys[0];
}
INSTANTIATE_TEST_SUITE_P(Sags, QuetraSagTest,
                         ::testing::Values(SagCase{"coarse", 1.0}, SagCase{"fine", 0.01}, SagCase{"tiny", 1e-4}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(QuetraCurve, KindsLimitsAndStepwiseApproximation) {
    QgLineSegment seg(QgCartPoint(0, 0), QgCartPoint(2, 2));
    EXPECT_EQ(seg.IsA(), 3);
    EXPECT_EQ(QgLine(QgCartPoint(), QgDirection()).IsA(), 2);
    EXPECT_FALSE(QgLine(QgCartPoint(), QgDirection()).HasLength());
    QgCartPoint end;
    ASSERT_TRUE(seg.GetLimitPoint(2, end));
    expectNear(end, 2, 2);
    seg.Transform(QgMatrix().Move(1, 0));
    seg.BeginApprox(0.1);
    std::vector<QgCartPoint> pts;
    for (QgCartPoint p; seg.GetNextPoint(p);) pts.push_back(p);
    ASSERT_EQ(pts.size(), 2u);
    expectNear(pts[1], 3, 2);

    QgPolyline closed({{0, 0}, {1, 0}, {1, 1}}, true);
    EXPECT_TRUE(closed.IsClosed());
    // The third segment is the closing one from (1, 1) to (0, 0), and 2.5 is its middle.
    expectNear(closed.PointOn(2.5), 0.5, 0.5);

    auto* shared = new QgArc(QgCartPoint(), 1, 0, Geom::PI);
    {
        QgContour a(shared);
        QgContour b(shared);
        // The test takes no reference of its own, so the count is that of the two contours.
        EXPECT_EQ(shared->RefCount(), 2);
        EXPECT_FALSE(a.IsStraight());
    }
    // Both contours released it; it is gone (a sanitizer build would report otherwise).
}
