// The coil-number, coil-increment and wire-diameter pickers.
#include "platform/testing/WindowWaiting.h"
#include "plugins/spring/GroundForm.h"
#include "plugins/spring/PickerLogic.h"
#include "plugins/spring/PickerWindows.h"
#include "plugins/spring/tests/SpringWindowTestSupport.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::spring;
using plugins::spring::testing::LookupFixture;

namespace {

// The cells come padded to a fixed width, as " 20,0" in the window test shows, so trimming lets a
// whole row be compared as one string joined by single blanks.
QStringList coilCells(const CoilPickerLogic& picker) {
    QStringList cells;
    for (int c = 0; c < CoilPickerLogic::Cells; ++c) {
        cells.push_back(picker.Cell(c).trimmed());
    }
    return cells;
}

class PickerTest : public ::testing::Test {
protected:
    // The exchange row is the own-variant row, position 2.
    void SetUp() override {
        f.core.SetDesignDefaults(QStringLiteral("Проволока Б-2"), QStringLiteral("Другой материал"));
        // The count and the index 2 in exchange() belong together: two candidates take 0 and 1,
        // and the own variant follows them at 2. Changing one without the other makes the pickers
        // work on another row than the tests check.
        f.core.candidates.count = 2;
    }
    void exchange(double d, double n) {
        f.core.candidates.d[2] = d;
        f.core.candidates.n[2] = n;
    }
    LookupFixture f;
};

// The scale runs in half coils up to 20 and in whole coils above, so around 21 the two steps down
// are 20.0 and 19.5 while the two steps up are 22.0 and 23.0. A centre off the scale moves onto it
// first: 7.3 becomes 7.5. An arrow goes dead when the centre reaches its end of the range, 2 on
// the left and 298 on the right.
TEST_F(PickerTest, CoilScaleAroundTheCentre) {
    const struct {
        double centre;
        const char* cells;
        bool left;
        bool right;
    } cases[] = {
        {20, "19.0 19.5 20.0 21.0 22.0", true, true},
        {21, "19.5 20.0 21.0 22.0 23.0", true, true},
        {2, "1.0 1.5 2.0 2.5 3.0", false, true},
        {7.3, "6.5 7.0 7.5 8.0 8.5", true, true},
        {30, "28.0 29.0 30.0 31.0 32.0", true, true},
        {298, "296.0 297.0 298.0 299.0 300.0", true, false},
    };
    for (const auto& c : cases) {
        exchange(2, c.centre);
        // The picker takes its centre from the exchange row when it is built, so exchange() has to
        // come first. The false selects plain coil numbers rather than increments.
        CoilPickerLogic picker(f.core, false);
        EXPECT_EQ(coilCells(picker).join(u' '), QString::fromLatin1(c.cells)) << c.centre;
        EXPECT_EQ(picker.LeftEnabled(), c.left) << c.centre;
        EXPECT_EQ(picker.RightEnabled(), c.right) << c.centre;
    }
}

// One press moves five steps of the scale, not a fixed number of coils. From 18 to the right these
// are 18.5, 19, 19.5, 20 and 21, and from 21 to the left the same way back to 18. Near an end the
// move is cut short: 3 stops at 2 and 296 stops at 298.
TEST_F(PickerTest, ArrowsMoveFiveScaleSteps) {
    const struct {
        double centre;
        bool right;
        double moved;
    } cases[] = {{18, true, 21}, {21, false, 18}, {10, true, 12.5}, {3, false, 2}, {22, false, 18.5},
                 {19.5, true, 24}, {296, true, 298}, {40, false, 35}};
    for (const auto& c : cases) {
        exchange(2, c.centre);
        CoilPickerLogic picker(f.core, false);
        c.right ? picker.PressRight() : picker.PressLeft();
        EXPECT_DOUBLE_EQ(picker.Centre(), c.moved) << c.centre;
    }
    exchange(2, 296);
    CoilPickerLogic picker(f.core, false);
    // The first press already reaches 298; the other two must leave it there.
    for (int i = 0; i < 3; ++i) {
        picker.PressRight();
    }
    EXPECT_DOUBLE_EQ(picker.Centre(), 298);
    EXPECT_FALSE(picker.RightEnabled());
    // Around 298 the cells are 296 to 300, so column 3 is 299, and Pick writes it to the exchange
    // row.
    picker.Pick(3);
    EXPECT_DOUBLE_EQ(f.core.candidates.n[2], 299);
}

// The exchange row holds an increment here, but scale and limits apply to state.n plus that
// increment. From 10 coils a press to the right leads to 12.5, shown as 2.5.
TEST_F(PickerTest, IncrementPickerWorksOnTheAbsoluteCoilNumber) {
    f.core.state.n = 10;
    exchange(2, 0);
    CoilPickerLogic picker(f.core, true);
    EXPECT_EQ(coilCells(picker).join(u' '), QStringLiteral("-1.0 -0.5 0.0 0.5 1.0"));
    picker.PressRight();
    EXPECT_DOUBLE_EQ(picker.Centre(), 2.5);
    exchange(2, -8);  // 2 coils in all
    // With 2 coils in all the window starts at that number instead of centring on it: 2, 2.5, 3,
    // 3.5 and 4 coils, less 10, give -8.0 to -6.0.
    CoilPickerLogic low(f.core, true);
    EXPECT_FALSE(low.LeftEnabled());
    EXPECT_EQ(coilCells(low).join(u' '), QStringLiteral("-8.0 -7.5 -7.0 -6.5 -6.0"));
    exchange(2, 11);  // 21 coils in all
    // The coils 19.5, 20, 21, 22 and 23 less 10 give the cells, so the change from half to whole
    // steps falls at an increment of 10.
    CoilPickerLogic high(f.core, true);
    EXPECT_EQ(coilCells(high).join(u' '), QStringLiteral("9.5 10.0 11.0 12.0 13.0"));
}

TEST_F(PickerTest, DiametersThatFitTheOuterDiameter) {
    f.core.state.D1 = 10;
    exchange(2.5, 10);
    DiameterPickerLogic picker(f.core);
    QStringList offered;
    for (int r = 0; r < picker.RowCount(); ++r) {
        for (int c = 0; c < DiameterPickerLogic::Columns; ++c) {
            if (!picker.Cell(c, r).isEmpty()) {
                offered.push_back(picker.Cell(c, r).trimmed());
            }
        }
    }
    EXPECT_EQ(offered.join(u' '), QStringLiteral("0.500 0.750 1.00 1.20 1.40 1.60 1.80 2.00 2.50 3.00 3.50 4.00"));
    EXPECT_EQ(picker.RowCount(), 2);
    // The columns count from 0, and 2.50 is the ninth diameter offered.
    EXPECT_EQ(picker.SelectedColumn(), 8) << "2.5 is in the catalogue";
    EXPECT_EQ(picker.Cell(0, 0), QStringLiteral(" 0.500"));
    // An empty cell of the last row gives nothing back.
    EXPECT_FALSE(picker.Pick(5, 1));
    EXPECT_DOUBLE_EQ(f.core.candidates.d[2], 2.5);
    // Column comes before row here. The first row ends with 3.00, so the second holds 3.50 and
    // 4.00, and column 1 gives 4.0.
    EXPECT_TRUE(picker.Pick(1, 1));
    EXPECT_DOUBLE_EQ(f.core.candidates.d[2], 4.0);

    // Off the catalogue: the exchange diameter moves to the nearest one first.
    exchange(1.25, 10);
    // Building the picker is enough to change the exchange row: 1.25 lies 0.05 from 1.2 and 0.15
    // from 1.4, so 1.2 is written before anything is picked.
    DiameterPickerLogic off(f.core);
    EXPECT_DOUBLE_EQ(f.core.candidates.d[2], 1.2);
    EXPECT_EQ(off.SelectedColumn(), 3);
}

TEST_F(PickerTest, DiameterPickerWithoutItsTableOffersNothing) {
    // The table has to go before the picker is built, as the rows are already read by then.
    ASSERT_TRUE(QFile::remove(f.TablePath(0)));
    exchange(2, 10);
    DiameterPickerLogic picker(f.core);
    EXPECT_EQ(picker.RowCount(), 0);
    EXPECT_FALSE(picker.Pick(0, 0));
    EXPECT_DOUBLE_EQ(f.core.candidates.d[2], 2);
    EXPECT_TRUE(f.prompter.messages.contains(QStringLiteral("Spring | База spces000.DBF не доступна")));
}

TEST_F(PickerTest, PickerWindowsTakeAClickAndRefuseEmptyCells) {
    f.core.state.D1 = 10;
    exchange(2, 20);
    DiameterPickerWindow diameters(f.core, nullptr);
    diameters.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(diameters.windowHandle()));
    // The window takes row before column, the reverse of the logic's Pick. Row 1 has only two
    // filled cells, so column 7 is empty and the dialogue stays open.
    diameters.CellClicked(1, 7);
    EXPECT_TRUE(diameters.isVisible());
    diameters.CellClicked(1, 0);
    EXPECT_EQ(diameters.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(f.core.candidates.d[2], 3.5);

    CoilPickerWindow coils(f.core, false, nullptr);
    coils.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(coils.windowHandle()));
    EXPECT_EQ(coils.Grid()->item(0, 2)->text(), QStringLiteral(" 20,0")) << "the reports' comma";
    QTest::mouseClick(coils.RightButton(), Qt::LeftButton);
    EXPECT_EQ(coils.Grid()->item(0, 2)->text(), QStringLiteral(" 25,0"));
    // An item view receives its mouse events through the viewport, and visualRect is in the
    // viewport's coordinates. After the arrow the cells are 23 to 27, so column 4 gives 27.
    QTest::mouseClick(coils.Grid()->viewport(), Qt::LeftButton, {}, coils.Grid()->visualRect(coils.Grid()->model()->index(0, 4)).center());
    EXPECT_EQ(coils.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(f.core.candidates.n[2], 27);
}

// Ground disables the buttons and actions under the form and keeps the state each one had.
// UnGround restores those states instead of enabling everything, so a button that was disabled
// before stays so.
TEST(GroundFormTest, ButtonsAndCommandsGetTheirOwnStatesBack) {
    plugins::spring::testing::SpringTestApplication();
    QWidget form;
    auto* on = new QPushButton(&form);
    auto* off = new QPushButton(&form);
    off->setEnabled(false);
    auto* command = new QAction(&form);
    GroundForm ground;
    ground.Ground(&form);
    EXPECT_FALSE(on->isEnabled());
    EXPECT_FALSE(command->isEnabled());
    ground.UnGround();
    EXPECT_TRUE(on->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    EXPECT_TRUE(command->isEnabled());
}

}  // namespace
