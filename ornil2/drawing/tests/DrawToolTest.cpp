// The abstract drawing tool: device context, matrix and rectangle stacks, z, scales, outlines,
// polylines, the direction of the annotation axes, snapping, straight lines and rays, the filter
// queries.
#include <QWidget>

#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/drawing/DeviceContext.h"
#include "ornil2/drawing/tests/DrawFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;
using Move = RecordingDraw::Move;

// Drives the abstract drawing tool through RecordingDraw, which keeps the pen moves and counts
// matrix notifications, so drawing can be checked without a real device. Outline and line tests
// compare the recorded moves through sameMoves(), with the pen state exact and coordinates within
// 1e-9; they clear the moves between steps because the tool goes on appending. The small contexts
// and the drawer below implement just enough of their interfaces to show who owns what and when it
// is released. Within a test, scales, matrices and the device context carry over from one step to
// the next.
bool sameMoves(const std::vector<Move>& got, const std::vector<Move>& want) {
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i].down != want[i].down || std::fabs(got[i].x - want[i].x) > 1e-9 || std::fabs(got[i].y - want[i].y) > 1e-9)
            return false;
    return true;
}

// The tool asks its context only what DeviceContext declares: a context of device pixels equal to logical
// units, as a back end's context is before its device is given (the tool depends on no back end).
struct PlainDC : DeviceContext {
    // The conversions leave their argument untouched, so in the line tests the recorded
    // coordinates can be read directly against the rectangle.
    void DPtoLP(Point_<long>&) const override {}
    void DPtoLP(Point_<double>&) const override {}
    void DPtoLP(Rect_<long>&) const override {}
    void DPtoLP(Size_<long>&) const override {}
    void DPtoLP(TRect&) const override {}
    void LPtoDP(Point_<long>&) const override {}
    void LPtoDP(TRect&) const override {}
    // The line test draws with this context all the same: Line() and Ray() need a context to be
    // set, not a valid one.
    bool IsValidDC() const override { return false; }
    bool IsMetafileDC() const override { return false; }
};

// A context that counts its own deletion.
struct CountedDC : PlainDC {
    // The counter is held by reference and must outlive the context, so the test declares it
    // outside the block in which its contexts die.
    explicit CountedDC(int& deleted) : deleted_(deleted) {}
    ~CountedDC() override { ++deleted_; }
    bool IsMetafileDC() const override { return metafile; }
    bool IsValidDC() const override { return valid; }
    bool metafile = false;
    bool valid = true;
    int& deleted_;
};

class DrawToolTest : public DrawTest {};

TEST_F(DrawToolTest, MatrixStacksKeepTheirIdentityAndNotify) {
    RecordingDraw tool;
    // Out of contract, before InitTool: the identity, nothing read from freed memory.
    EXPECT_EQ(tool.AnnMatr(), qt::QgMatrix());
    tool.PopMatrix();
    EXPECT_EQ(tool.annChanges, 0) << "a pop without its push does nothing";
    tool.InitTool();
    EXPECT_EQ(tool.AnnMatrCount(), 1u);
    // Notifications are compared with a count taken here, so those sent by earlier calls do not
    // matter.
    const int ann = tool.annChanges;
    tool.DelAnnMatr();
    EXPECT_EQ(tool.AnnMatrCount(), 1u) << "the stack of one keeps the identity";
    EXPECT_EQ(tool.AnnMatr(), qt::QgMatrix());
    EXPECT_EQ(tool.annChanges, ann + 1) << "and still notifies";

    qt::QgMatrix move;
    move.Move(10, 0);
    qt::QgMatrix twice;
    twice.ScaleX(2);
    tool.AddAnnMatr(move);
    tool.AddAnnMatr(twice);  // twice × move: scale first, then move
    double x, y;
    tool.APtoDPCoords(1, 0, x, y);
    // 1 * 2 + 10 = 12; the other order, checked below, gives (1 + 10) * 2 = 22.
    EXPECT_DOUBLE_EQ(x, 12);
    // Only the combined matrix on top goes, so the plain move is current again for the inverse
    // order.
    tool.DelAnnMatr();
    tool.AddAnnMatrInverse(twice);  // move × twice: move first, then scale
    tool.APtoDPCoords(1, 0, x, y);
    EXPECT_DOUBLE_EQ(x, 22);

    const int geo = tool.geoChanges;
    tool.PushMatrix();
    tool.SetGeoMatr(move);
    tool.AddGeoMatr(twice);
    EXPECT_EQ(tool.GeoMatrCount(), 3u);
    // One pop goes back to the depth before PushMatrix(), from 3 to 1, and drops the matrix added
    // since as well. The annotation stack keeps its three.
    tool.PopMatrix();
    EXPECT_EQ(tool.GeoMatrCount(), 1u);
    EXPECT_EQ(tool.AnnMatrCount(), 3u);
    // Four calls touched the geometry stack since the count was taken, but only three
    // notifications are expected.
    EXPECT_EQ(tool.geoChanges, geo + 3);

    tool.AddGeoScale(4);
    tool.SetOriginMatrixNull();
    EXPECT_EQ(tool.AnnMatr(), qt::QgMatrix());
    // The origin is cleared but the geometry scale is not: it returns as the diagonal of the new
    // matrix.
    EXPECT_DOUBLE_EQ(tool.GeoMatr()(0, 0), 4);
    EXPECT_DOUBLE_EQ(tool.GeoMatr()(1, 1), 4);
    tool.DelGeoScale(0);
    EXPECT_DOUBLE_EQ(tool.GeoScale(), 4) << "a divisor not above the double epsilon changes nothing";
    tool.DelGeoScale(2);
    EXPECT_DOUBLE_EQ(tool.GeoScale(), 2);
    tool.SetScale(3);
    // The common scale multiplies both sums: 3 * 2 = 6 for geometry and, after SetAnnScale(5), 3 *
    // 5 = 15 for annotation.
    EXPECT_DOUBLE_EQ(tool.SumGeoScale(), 6);
    // The return value is the annotation scale in force before the call.
    EXPECT_DOUBLE_EQ(tool.SetAnnScale(5), 1);
    EXPECT_DOUBLE_EQ(tool.SumAnnScale(), 15);
    // The answer is false although the scale does change, from 3 to 3 * 2 = 6, so it must not be
    // read as a failure.
    EXPECT_FALSE(tool.ModifyScale(2));
    EXPECT_DOUBLE_EQ(tool.GetScale(), 6);
}

TEST_F(DrawToolTest, BeginDrawPushesTheOrderedAreaAndReturnsTheViewMountedBefore) {
    RecordingDraw tool;
    // Only the address matters: the test needs a recognisable pointer to get back, not a working
    // view.
    const auto* view = reinterpret_cast<const MdViewVisualEditor*>(&tool);
    tool.SetMountedView(view);
    tool.AddGeoScale(3);
    // The area is ordered as xmax, ymax, xmin, ymin, while QgRect takes the minimums first, hence
    // (0, 1, 10, 5) below.
    EXPECT_EQ(tool.BeginDraw(10, 5, 0, 1, false), view);
    EXPECT_EQ(tool.GetMountedView(), nullptr);
    ASSERT_NE(tool.AnnRect(), nullptr);
    EXPECT_EQ(*tool.AnnRect(), qt::QgRect(0, 1, 10, 5));
    EXPECT_DOUBLE_EQ(tool.GeoScale(), 1);
    tool.SetGeoRect(new qt::QgRect(0, 0, 1, 1));
    // This goes on top of the ordered area instead of replacing it, which is why deleting it
    // uncovers that area again. The test never deletes the rectangles it allocates; they are left
    // to the tool.
    tool.SetAnnRect(new qt::QgRect(0, 0, 2, 2));
    tool.DelAnnRect();
    EXPECT_EQ(*tool.AnnRect(), qt::QgRect(0, 1, 10, 5));
    // Both stacks are emptied, including the geometry rectangle that the test did not remove
    // itself.
    tool.EndDraw();
    EXPECT_EQ(tool.AnnRect(), nullptr);
    EXPECT_EQ(tool.GeoRect(), nullptr);
    tool.DelGeoRect();  // nothing on an empty stack
}

TEST_F(DrawToolTest, OutlinesPolylinesAndSegments) {
    RecordingDraw tool;
    tool.InitTool();
    tool.PutAnnRect(qt::QgRect(5, 0, 1, 3));
    EXPECT_TRUE(tool.moves.empty()) << "xmax < xmin draws nothing";
    // Equal limits are still drawn; only xmax below xmin is rejected.
    tool.PutAnnRect(qt::QgRect(2, 0, 2, 3));
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 2, 0}, {true, 2, 3}, {true, 2, 3}, {true, 2, 0}, {true, 2, 0}}))
        << "a degenerate rectangle traces its line twice";
    tool.moves.clear();
    tool.SetScale(2);
    tool.PutPaperRect(qt::QgRect(0, 0, 1, 1));
    // Paper units are multiplied by the scale, so the unit square has side 2. The outline runs
    // along y first and closes at its start.
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 0, 0}, {true, 0, 2}, {true, 2, 2}, {true, 2, 0}, {true, 0, 0}}));
    tool.moves.clear();
    tool.PutPaperSegm({1, 1}, {2, 3});
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 2, 2}, {true, 4, 6}}));
    tool.moves.clear();

    qt::QgPolygon one;
    one.AddPoint(1, 1);
    tool.DrawPolyline(one);
    EXPECT_TRUE(tool.moves.empty()) << "one point draws nothing";
    qt::QgPolygon three;
    three.AddPoint(0.1, 0);
    three.AddPoint(1, 1);
    three.AddPoint(2, 0);
    // The scale is still 2, yet the first point is expected at 0.1: polylines are not scaled as
    // paper rectangles and segments are.
    tool.DrawPolyline(three);
    ASSERT_EQ(tool.moves.size(), 3u);
    EXPECT_FALSE(tool.moves[0].down);
    // 0.1 has no exact binary form, and 0.1f widened to double is about 1.5e-9 away from it, so
    // the exact comparison shows which precision was used.
    EXPECT_EQ(tool.moves[0].x, double(0.1f)) << "points are taken in single precision, as DP";
    EXPECT_TRUE(tool.moves[2].down);
}

TEST_F(DrawToolTest, ZCoordinateHasAFloorAndRisesByOneStep) {
    RecordingDraw tool;
    EXPECT_EQ(tool.GetZCoord(), -0.99999976f);
    tool.SetZCoord(-5);
    EXPECT_EQ(tool.GetZCoord(), -0.99999976f);
    const float before = tool.GetZCoord();
    tool.ShiftZCoord();
    // The step is 2^-22, about 2.4e-7, and the floor lies one such step above -1. The exact
    // comparison holds because these values are multiples of a power of two that a float can
    // represent.
    EXPECT_EQ(tool.GetZCoord() - before, std::ldexp(1.0f, -22));
    tool.SetZCoord(0.5f);
    EXPECT_EQ(tool.GetZCoord(), 0.5f);
}

TEST_F(DrawToolTest, TheAngleOfTheAnnotationAxesLiesInZeroToTwoPi) {
    RecordingDraw tool;
    tool.InitTool();
    EXPECT_EQ(tool.GetCurrentCSAngle(), 0);
    qt::QgMatrix down(0, -1, 1, 0, 0, 0);  // x axis along (0, -1)
    tool.AddAnnMatr(down);
    // The arctangent of the direction (0, -1) is -pi/2; a full turn is added to bring it into the
    // range.
    EXPECT_NEAR(tool.GetCurrentCSAngle(), 3 * M_PI / 2, 1e-12);
    tool.DelAnnMatr();
    // The x axis shrinks to length zero and has no direction, so the expected angle is a plain 0.
    qt::QgMatrix flat(0, 0, 0, 0, 0, 0);
    tool.AddAnnMatr(flat);
    EXPECT_EQ(tool.GetCurrentCSAngle(), 0) << "a degenerate axis";
}

TEST_F(DrawToolTest, TheDeviceContextIsOwnedOnlyWhenSaid) {
    int deleted = 0;
    {
        RecordingDraw tool;
        EXPECT_FALSE(tool.IsValidTool());
        auto* dc = new CountedDC(deleted);
        dc->metafile = true;
        tool.SetDrawDC(dc, true, 0xFFFFFF);
        EXPECT_TRUE(tool.IsMetafileDC());
        EXPECT_TRUE(tool.IsValidTool());
        EXPECT_EQ(tool.GetBkgColor(), 0xFFFFFFu);
        tool.SetDrawDC(dc, true, 0xFFFFFF);
        EXPECT_EQ(deleted, 0) << "its own DC set again is kept";
        // Changed after the context was handed over, so the tool has to ask it each time and not
        // remember its first answer.
        dc->valid = false;
        EXPECT_FALSE(tool.IsValidTool());
        CountedDC borrowed(deleted);
        tool.SetDrawDC(&borrowed, false, 0);
        EXPECT_EQ(deleted, 1) << "the owned one goes when another is set";
        EXPECT_FALSE(tool.IsMetafileDC());
        // Destroy() also forgets the borrowed context, so no pointer to this local object remains
        // in the tool.
        tool.Destroy();
        EXPECT_EQ(deleted, 1) << "a borrowed DC is not deleted";
        EXPECT_EQ(tool.GetDrawDC(), nullptr);
        tool.SetDrawDC(new CountedDC(deleted), true, 0);
    }
    // One deletion came from replacing the first context. At the end of the block the borrowed one
    // dies first, as it was declared after the tool, and then the tool deletes its last one: 1 + 1
    // + 1.
    EXPECT_EQ(deleted, 3) << "the host's tool destroys its owned DC";
}

TEST_F(DrawToolTest, TheCopyTakesPenFilterScaleAndZ) {
    RecordingDraw tool;
    tool.SetScale(2);
    tool.SetZCoord(0.25f);
    tool.WantObjectPen(DCPen(RGB(1, 2, 3), 3, PS_DASH));
    // Filter() returns a reference, through which the tool is given a filter that the test does
    // not delete.
    tool.Filter() = new GrFilter(nullptr, 0x0003);
    tool.SetDrawingRegime(7);
    RecordingDraw copy(tool);
    EXPECT_EQ(copy.GetScale(), 2);
    EXPECT_EQ(copy.GetZCoord(), 0.25f);
    EXPECT_EQ(copy.GetCurrentPen(), DCPen(RGB(1, 2, 3), 3, PS_DASH));
    ASSERT_NE(copy.Filter(), nullptr);
    // The copy has an equal filter of its own; sharing the pointer would tie the two tools to one
    // object.
    EXPECT_NE(copy.Filter(), tool.Filter());
    EXPECT_EQ(*copy.Filter(), *tool.Filter());
    // Regime 7 is not taken over; the copy starts at 1.
    EXPECT_EQ(copy.GetDrawingRegime(), 1);
    EXPECT_EQ(copy.GetBkgColor(), 0xFF000000u);
}

TEST_F(DrawToolTest, BaseAnswersOfTheSlots) {
    RecordingDraw tool;
    XFORM xf;
    // Fields are set away from the identity first, so the checks prove that the tool resets the
    // matrix even though it answers false.
    xf.eM11 = 5;
    xf.eDx = 3;
    EXPECT_FALSE(tool.IsDrawTextWorldTransform(xf, 1));
    EXPECT_EQ(xf.eM11, 1);
    EXPECT_EQ(xf.eDx, 0);
    xf.eM22 = 7;
    EXPECT_FALSE(tool.IsDrawDimTextWorldTransform(xf, 1));
    EXPECT_EQ(xf.eM22, 1);
    EXPECT_EQ(tool.GetLimitValue(true), -1.0);
    EXPECT_TRUE(tool.ApplyPalette());
    EXPECT_EQ(tool.GetCoefPolygon(), 1.0);
    EXPECT_TRUE(tool.NeedBlendColors());
    EXPECT_EQ(tool.GetSymbolCacheImage(sys(0)), nullptr);
    // The base tool cannot switch the special regime on; asking to switch it off succeeds.
    EXPECT_FALSE(tool.SetTextOutSpecRegime(true));
    EXPECT_TRUE(tool.SetTextOutSpecRegime(false));
    SetCurrentDCforPreviewOSDialog(true);
    EXPECT_TRUE(IsCurrentDCforPreviewOSDialog());
    // The flag is set by a free function and not held in this tool, so it is put back before the
    // test ends.
    SetCurrentDCforPreviewOSDialog(false);
}

TEST_F(DrawToolTest, SnapLimitIsHalfTheSnapCursorInPaperMillimetres) {
    RecordingDraw tool(4.0);  // 4 units a millimetre
    SetSnapCursorSize(16);
    // Half of 16 is 8 units, and 8 / 4 units a millimetre = 2 mm. Passing a window gives the same
    // limit.
    EXPECT_DOUBLE_EQ(tool.GetSnapLimit(nullptr), 2.0);
    QWidget window;
    window.resize(200, 100);
    EXPECT_DOUBLE_EQ(tool.GetSnapLimit(&window), 2.0);
}

TEST_F(DrawToolTest, StraightLinesAndRaysCrossTheRectangle) {
    RecordingDraw tool;
    PlainDC dc;
    tool.SetDrawDC(&dc, false, 0);
    TRect r(0, 0, 100, 50);
    // The last two arguments are dy and then dx, the reverse of the usual order.
    tool.Line(r, 10, 10, 0, 1);  // horizontal: dy 0, dx 1
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 0, 10}, {true, 100, 10}}));
    tool.moves.clear();
    // A dx as small as 1e-9 counts as zero and the line is drawn exactly vertical; dividing by it
    // would give a huge slope.
    tool.Line(r, 10, 10, 1, 1e-9);  // vertical
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 10, 0}, {true, 10, 50}}));
    tool.moves.clear();
    tool.Line(r, 200, 10, 1, 1e-9);
    EXPECT_TRUE(tool.moves.empty()) << "outside the rectangle";
    tool.Line(r, 0, 0, 1, 1);  // the diagonal y = x
    // The line leaves through y = 50 long before x reaches 100, so it ends at (50, 50).
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 0, 0}, {true, 50, 50}}));
    tool.moves.clear();
    tool.Ray(r, 20, 10, 0, 1);  // from x 20 to the right
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 20, 10}, {true, 100, 10}}));
    tool.moves.clear();
    tool.Ray(r, 20, 10, 0, -1);  // to the left
    // The segment is still recorded from left to right, so the ray's origin is the second point
    // here.
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 0, 10}, {true, 20, 10}}));
    tool.moves.clear();
    // It starts at x = -20 and x only decreases, so it cannot reach the left side at x = 0.
    tool.Ray(r, -20, 10, 1, -1);
    EXPECT_TRUE(tool.moves.empty()) << "a slanted ray running away from the rectangle";
    tool.Ray(r, 10, 10, 1, 1);  // up the diagonal from (10, 10)
    EXPECT_TRUE(sameMoves(tool.moves, {{false, 10, 10}, {true, 50, 50}}));
    tool.moves.clear();
    RecordingDraw bare;
    bare.Line(r, 10, 10, 0, 1);
    EXPECT_TRUE(bare.moves.empty()) << "nothing without a DC";
    // The context is declared after the tool and dies before it, so it is taken away first and no
    // stale pointer is left.
    tool.SetDrawDC(nullptr, false, 0);
}

TEST_F(DrawToolTest, FilterQueriesWithoutAFilter) {
    // Without a filter everything is drawn except the raster frame, which has to be asked for.
    EXPECT_FALSE(IsEnableDrawRasterFrame(nullptr));
    EXPECT_TRUE(IsEnableDrawOutsideFrame(nullptr));
    EXPECT_TRUE(IsEnableDrawInsideFrame(nullptr));
    EXPECT_TRUE(IsEnableDrawStamp(nullptr));
    EXPECT_TRUE(IsEnableDrawRaster(nullptr));
    GrFilter filter(nullptr, 0x0007);
    filter.EnableRasterFrame(true);
    filter.EnableType(kRasterObjectType, false);
    EXPECT_FALSE(IsEnableDrawOutsideFrame(&filter));
    EXPECT_FALSE(IsEnableDrawStamp(&filter));
    EXPECT_TRUE(IsEnableDrawRasterFrame(&filter));
    filter.Disable();
    EXPECT_TRUE(IsEnableDrawInsideFrame(&filter));
    EXPECT_FALSE(IsEnableDrawRaster(&filter)) << "rasters are filtered even while the filter is off";
}

// A drawer that holds context data and tells its tool to release it.
struct Drawer : BitmapDrawer {
    struct Tool : RecordingDraw {
        // Counts the calls made by the drawers, so the test can tell which deletions went through
        // the tool.
        int released = 0;
        void ReleaseContextData(ContextData&) override { ++released; }
    };
    explicit Drawer(Tool* owner, bool holds) : owner_(owner), holds_(holds) {}
    bool IsContextData() const override { return holds_; }
    void FlushContextData() override {}
    void UpdateBitmap(const RasterOutput&, COLORREF) override {}
    void RenderBitmap(float, float, float, float, float, COLORREF, const qt::QgRegion*, bool) const override {}
    bool IsNeedPrepare() const override { return false; }
    bool IsNeedUpdate() const override { return true; }
    GrDraw* GetOwnerTool() const override { return owner_; }
    Tool* owner_;
    bool holds_;
};

TEST_F(DrawToolTest, BitmapDrawersAreReleasedThroughTheirTool) {
    Drawer::Tool tool;
    GrDraw::DeleteBitmapDrawer(new Drawer(&tool, true));
    GrDraw::DeleteBitmapDrawer(new Drawer(&tool, false));
    GrDraw::DeleteBitmapDrawer(new Drawer(nullptr, true));
    GrDraw::DeleteBitmapDrawer(nullptr);
    // Only the first drawer has both context data and an owner. One without data or without a tool
    // goes without a release, and a null pointer is accepted.
    EXPECT_EQ(tool.released, 1);
}

} // namespace
} // namespace ornil2
