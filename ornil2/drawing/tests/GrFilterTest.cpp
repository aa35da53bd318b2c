// The drawing filter and its sorted set of style ids.
#include <gtest/gtest.h>

#include "ornil2/drawing/GrFilter.h"

namespace ornil2 {
namespace {

// Checks what GrFilter lets through by object type, by style and by sheet region, and how its
// disable counter overrides those answers. Styles that are switched off are kept in an IDArray,
// sorted and without duplicates, which is also tested on its own. While the counter is above zero
// most restrictions are lifted, but rasters and text frames keep obeying their own settings. sys()
// builds the system style ids used throughout.
WsStyleId sys(unsigned short n) { return WsStyleId(n, WsStyleId::SystemStyle); }

TEST(Ornil2GrFilterTest, TheDefaultFilterPassesEverything) {
    GrFilter f;
    EXPECT_EQ(f.GetFilterValue(), 0x9FFF);
    for (int t = 0; t < 64; ++t) EXPECT_TRUE(f.IsType(t)) << t;
    for (unsigned short n = 0; n < 24; ++n) EXPECT_TRUE(f(sys(n)));
    EXPECT_TRUE(f(WsStyleId(3, WsStyleId::HiddenStyle)));
    EXPECT_TRUE(f(WsStyleId(1, WsStyleId::LocalStyle)));
    EXPECT_TRUE(f(WsStyleId(1, WsStyleId::UserHiddenStyle)));
    EXPECT_TRUE(f.PaintInsideFrame() && f.PaintOutsideFrame() && f.PaintTitleBlock() && f.PaintTDemand() &&
                f.PaintSheetSpc() && f.IsTextFrame() && f.PaintHideViews() && f.PaintHideLayers() && f.PaintRough());
    EXPECT_FALSE(f.UseLayerPrint());
    EXPECT_FALSE(f.PaintUnprintLayer());
    EXPECT_FALSE(f.IsEnableDrawSelected());
}

TEST(Ornil2GrFilterTest, TheDisableCounterForcesRegionsButNotFrames) {
    // Bits given to the constructor switch things off, so this filter starts with regions, text
    // frames and user styles blocked.
    GrFilter f(nullptr, 0x0003 | GrFilter::kTextFrame | GrFilter::kUserStyles);
    EXPECT_FALSE(f.PaintInsideFrame());
    EXPECT_FALSE(f.PaintOutsideFrame());
    EXPECT_FALSE(f(WsStyleId(1, WsStyleId::LocalStyle))) << "user styles off";
    f.Disable();
    EXPECT_TRUE(f.PaintInsideFrame());
    EXPECT_TRUE(f.PaintOutsideFrame());
    EXPECT_FALSE(f.IsTextFrame()) << "frames read their bit";
    EXPECT_TRUE(f(WsStyleId(1, WsStyleId::LocalStyle)));
    f.Enable();
    EXPECT_FALSE(f.PaintInsideFrame());
    EXPECT_FALSE(f.PaintOutsideFrame());
    for (int i = 0; i < 300; ++i) f.Disable();
    // The counter stops at 255; wrapping round in eight bits would give 300 - 256 = 44.
    EXPECT_EQ(f.IsDisabled(), 255);
    f.SetDisableCount(0);
    // An Enable() too many leaves the counter at 0 and does not wrap round to 255.
    f.Enable();
    EXPECT_EQ(f.IsDisabled(), 0);
}

TEST(Ornil2GrFilterTest, RastersStayFilteredWhileTheCounterIsSet) {
    GrFilter f;
    f.EnableType(39, false);
    f.EnableType(29, false);
    f.EnableType(5, false);
    f.Disable();
    EXPECT_FALSE(f.IsType(39));
    EXPECT_FALSE(f(29));
    // Type 5 was switched off like 39 and 29, but the counter lifts only its block.
    EXPECT_TRUE(f.IsType(5));
    f.Enable();
    EXPECT_FALSE(f.IsType(5));
    f.EnableType(5, true);
    EXPECT_TRUE(f(5, sys(0)));
    f.EnableStyle(sys(0), false);
    // Type and style must both pass: type 5 is allowed again, yet the disabled style blocks it.
    EXPECT_FALSE(f(5, sys(0)));
}

TEST(Ornil2GrFilterTest, DisabledStylesAreSortedAndHeldOnce) {
    GrFilter f;
    for (unsigned short n : {9, 3, 7, 9}) f.EnableStyle(sys(n), false);
    // A default id is ignored: with 9 given twice, the count below stays at 3.
    f.EnableStyle(WsStyleId(), false);
    ASSERT_EQ(f.GetDisableStylesCount(), 3u);
    EXPECT_EQ(f.GetDisableStyles()[0], sys(3));
    EXPECT_EQ(f.GetDisableStyles()[1], sys(7));
    EXPECT_EQ(f.GetDisableStyles()[2], sys(9));
    EXPECT_FALSE(f(sys(7)));
    f.EnableStyle(sys(7), true);
    EXPECT_TRUE(f(sys(7)));
    EXPECT_EQ(f.GetDisableStylesCount(), 2u);

    IDArray ids;
    EXPECT_EQ(ids.Find(sys(1)), -1);
    for (unsigned short n = 0; n < 40; n += 2) ASSERT_NE(ids.Add(sys(n)), nullptr);
    ASSERT_NE(ids.Add(sys(21)), nullptr);
    // Add() answers null for an id already held; the middle, first and last places are tried in
    // turn.
    EXPECT_EQ(ids.Add(sys(21)), nullptr);
    EXPECT_EQ(ids.Add(sys(0)), nullptr);
    EXPECT_EQ(ids.Add(sys(38)), nullptr);
    // Strictly rising values prove both the order and the absence of duplicates.
    for (unsigned i = 1; i < ids.Count(); ++i) EXPECT_LT(ids[i - 1].GetUint16Value(), ids[i].GetUint16Value());
    // The even ids 0 to 20 take places 0 to 10, so 21 comes at 11.
    EXPECT_EQ(ids.Find(sys(21)), 11);
    EXPECT_EQ(ids.Find(sys(0)), 0);
    EXPECT_EQ(ids.Find(sys(38)), int(ids.Count()) - 1);
    // 19 falls in the gap between 18 and 20, inside the range of the array.
    EXPECT_EQ(ids.Find(sys(19)), -1);
    EXPECT_EQ(ids.Find(WsStyleId(1, WsStyleId::LocalStyle)), -1) << "above the last";
}

TEST(Ornil2GrFilterTest, EqualityCopiesAndAssignment) {
    GrFilter a, b;
    a.Disable();
    for (int i = 0; i < 5; ++i) b.Disable();
    // Equality asks only whether the counter is zero, not how high it stands.
    EXPECT_EQ(a, b) << "counters 1 and 5 compare equal";
    b.SetDisableCount(0);
    EXPECT_NE(a, b);

    GrFilter layered;
    layered.EnableUseLayerPrint(true);
    layered.EnableDrawSelected();
    GrFilter twin(layered);
    // The copy constructor drops the layer print setting, while the assignment below keeps it.
    EXPECT_FALSE(twin.UseLayerPrint());
    EXPECT_NE(twin, layered);
    GrFilter assigned;
    assigned = layered;
    EXPECT_EQ(assigned, layered);

    IDArray styles;
    styles.Add(sys(4));
    GrFilter withStyles(&styles, 0);
    EXPECT_FALSE(withStyles(sys(4)));
    EXPECT_NE(withStyles, GrFilter());
    GrFilter other(&styles, 0);
    EXPECT_EQ(withStyles, other);
}

TEST(Ornil2GrFilterTest, PackedTypeWords) {
    GrFilter f;
    f.TypeUnPack(0x80000001ul, 0x1ul);
    // A set bit switches a type off: bits 0 and 31 of the low word are types 0 and 31, and bit 0
    // of the high word is type 32.
    for (int t = 0; t < 64; ++t) EXPECT_EQ(f.IsType(t), t != 0 && t != 31 && t != 32) << t;
    unsigned long low = 0, high = 0;
    f.TypePack(low, high);
    EXPECT_EQ(low, 0x80000001ul);
    EXPECT_EQ(high, 0x1ul);
    f.SetFilterValue(0xFFFF);
    EXPECT_EQ(f.GetFilterValue(), 0xFFFF) << "bit 15 is kept";
}

} // namespace
} // namespace ornil2
