// The check road of the compression spring: the check form, its report, the drawing with its test point
// and the confirmation that writes the check road's result files.
#include "platform/testing/WindowWaiting.h"
#include "plugins/common/MathRoutines.h"
#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/pressel/VerifyCalcLogic.h"
#include "plugins/pressel/VerifyCalcWindow.h"
#include "plugins/pressel/VisualVerifyLogic.h"
#include "plugins/pressel/VisualVerifyWindow.h"
#include "plugins/pressel/tests/PresselWindowTestSupport.h"
#include "plugins/spring/PickerLogic.h"
#include "plugins/spring/ResultFiles.h"
#include "plugins/spring/SpringDrawing.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace plugins;
using namespace plugins::pressel;
using namespace plugins::spring;
using plugins::pressel::testing::PresselFixture;
using plugins::pressel::testing::ResultFileLines;

namespace {

class CheckFormTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so state changed by one test does not
    // reach the next.
    PresselFixture f;
};

TEST_F(CheckFormTest, FreeLengthShowsFiftyUntilTheFirstAcceptedChange) {
    VerifyCalcLogic logic(f.core, f.plugin);
    EXPECT_EQ(f.plugin.modeText, QStringLiteral("prov"));
    EXPECT_EQ(logic.Text(VerifyField::Dpr), QStringLiteral("2,000"));
    EXPECT_EQ(logic.Text(VerifyField::Ns), QStringLiteral("10,0"));
    EXPECT_EQ(logic.Text(VerifyField::DeltaNs), QStringLiteral("0,0"));
    EXPECT_EQ(logic.Text(VerifyField::L0), QStringLiteral("50,00"));
    // Position 0 holds the existing spring's wire and coils for the pickers. It is not counted as
    // a candidate, which is why the count stays 0 while d[0] and n[0] are filled.
    EXPECT_EQ(f.core.candidates.count, 0);
    EXPECT_DOUBLE_EQ(f.core.candidates.d[0], 2);
    EXPECT_DOUBLE_EQ(f.core.candidates.n[0], 10);

    // A refused change leaves it; an accepted one derives it from the allowable stress of the wire.
    EXPECT_FALSE(logic.FieldChanged(ProjectField::Diam, QStringLiteral("1")));
    // An outside diameter of 1 cannot hold a wire of 2, so the change is refused and the initial
    // 50 remains on show.
    EXPECT_EQ(logic.Text(VerifyField::L0), QStringLiteral("50,00"));
    EXPECT_TRUE(logic.FieldChanged(ProjectField::Diam, QStringLiteral("20")));
    const SpringState& s = f.core.state;
    const double D = 18;
    const double c = D / 2;
    // Curvature correction of the shear stress. At c = 9 it is 35 / 32 + 0.615 / 9 = 1.162, which
    // brings F3 to about 123.91.
    const double k = (4 * c - 1) / (4 * c - 4) + 0.615 / c;
    const double F3 = std::numbers::pi * 8 * s.rTau / (8 * k * D);
    // Solid length plus the deflection of ten coils under F3: 22 + 46.03 = 68.03. The state holds
    // the value rounded to hundredths, so the expectation is rounded as well.
    const double L0 = RoundToStep(0.01, 22 + 8 * D * D * D * 10 * F3 / 16 / 78500);
    EXPECT_DOUBLE_EQ(s.rTau, 825) << "category 2 of Б-2 at d 2 in the fixture";
    EXPECT_NEAR(s.L0, L0, 1e-9);
    EXPECT_EQ(logic.Text(VerifyField::L0), FieldText(2, L0));
}

TEST_F(CheckFormTest, AddedCoilsLengthenByTheirPitchesAndCountInDeflectionsRateAndLength) {
    VerifyCalcLogic logic(f.core, f.plugin);
    // An accepted increment also derives the free length, so the check below works with that
    // length and not with the initial 50.
    ASSERT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("2")));
    ASSERT_EQ(logic.ClickOk(), CheckClick::Checked);
    const SpringState& s = f.core.state;
    const double D = s.D1 - s.d;
    // The solid length ignores the two added coils: 11 * 2 = 22, where 13.5 coils in all would
    // give 26.
    EXPECT_DOUBLE_EQ(s.L3, (11.5 + 1 - 1.5) * 2) << "the existing spring's coils";
    EXPECT_NEAR(s.L1, s.L0 + 2 * s.t, 1e-9);
    // The pitch comes from the existing spring too: the free space L0 - L3 is shared by its ten
    // working coils, and the wire's thickness is added. With L0 68.03 that is 4.603 + 2 = 6.603,
    // so two more coils lengthen the spring by 13.21.
    EXPECT_NEAR(s.t, (s.L0 - s.L3) / 10 + 2, 1e-9);
    // Deflections and rate use 10 + 2 = 12 working coils, while the forces do not depend on the
    // number of coils. The added coils therefore make the spring softer without changing F3.
    EXPECT_NEAR(s.f3, 8 * D * D * D * 12 * s.F3 / 16 / 78500, 1e-9);
    EXPECT_NEAR(s.f2, 8 * D * D * D * 12 * s.F2 / 16 / 78500, 1e-9);
    EXPECT_NEAR(s.C, 16 * 78500 / 8.0 / (D * D * D) / 12, 1e-9);
    EXPECT_NEAR(s.F2, 0.9 * s.F3, 1e-9);
    EXPECT_NEAR(s.targetH, s.f2, 1e-9) << "the stroke of the check is f2";
    EXPECT_NEAR(s.targetL2, s.L1 - s.f2, 1e-9);
    const double alpha = std::atan(2 / (std::numbers::pi * D));
    // The wire covers all 13.5 coils, the 11.5 of the existing spring and the two added. Dividing
    // by the cosine turns the flat circumference into the length along the slope of the coil.
    EXPECT_DOUBLE_EQ(s.Lr, RoundLength(std::numbers::pi * D * 13.5 / std::cos(alpha)));
    EXPECT_TRUE(f.plugin.calculationRunFlag);
    EXPECT_TRUE(f.prompter.messages.isEmpty());
}

TEST_F(CheckFormTest, CoilRulesOfTheExistingSpringAndItsIncrement) {
    VerifyCalcLogic logic(f.core, f.plugin);
    // The coil field accepts 1.5, but the sum with the increment is then below 2, so the increment
    // is set again to min(2 - 1.5, 0) = 0. It is never raised above zero to make up the missing
    // half coil.
    EXPECT_TRUE(logic.FieldChanged(VerifyField::Ns, QStringLiteral("1.5")));
    EXPECT_DOUBLE_EQ(f.core.state.n, 1.5);
    EXPECT_DOUBLE_EQ(f.core.state.deltaN, 0) << "the smaller of 0.5 and 0";
    EXPECT_FALSE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("0"))) << "1.5 + 0 coils are too few";
    EXPECT_TRUE(logic.FieldChanged(VerifyField::Ns, QStringLiteral("10")));
    // 10 - 8 = 2 is the smallest sum accepted; the next line goes half a coil lower and is
    // refused.
    EXPECT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-8")));
    EXPECT_FALSE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-8.5")));
    // False here only means that the focus stays. Unlike a text that is no number, a value off the
    // scale still reaches the state, so callers must not read false as "nothing changed".
    EXPECT_FALSE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("2.3"))) << "off the coil scale: the focus stays";
    EXPECT_DOUBLE_EQ(f.core.state.deltaN, 2.3) << "and the value is kept";
    EXPECT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-5")));
    // 3 - 5 = -2 is below 2, so the increment becomes min(2 - 3, 0) = -1 and the sum is exactly 2.
    EXPECT_TRUE(logic.FieldChanged(VerifyField::Ns, QStringLiteral("3")));
    EXPECT_DOUBLE_EQ(f.core.state.deltaN, -1) << "n + ΔN below 2 again: ΔN becomes the smaller of 2 − n and 0";
    EXPECT_EQ(logic.Text(VerifyField::DeltaNs), QStringLiteral("-1,0"));

    // "-" goes in front once; other keys as in the number fields.
    const auto minus = VerifyCalcLogic::FilterDeltaKey(QStringLiteral("2"), u'-');
    // The typed key is dropped although the text changes, because the filter has already placed
    // the sign in front itself.
    EXPECT_TRUE(minus.drop);
    EXPECT_EQ(minus.text, QStringLiteral("-2"));
    const auto second = VerifyCalcLogic::FilterDeltaKey(QStringLiteral("-2"), u'-');
    EXPECT_TRUE(second.drop);
    EXPECT_FALSE(second.text);
    EXPECT_FALSE(VerifyCalcLogic::FilterDeltaKey(QStringLiteral("-2"), u'5').drop);
    // A typed point is written as the decimal comma, so the filter returns the complete new text
    // here as well.
    EXPECT_EQ(VerifyCalcLogic::FilterDeltaKey(QStringLiteral("2"), u'.').text, QStringLiteral("2,"));
    EXPECT_FALSE(VerifyCalcLogic::FilterDeltaKey(QStringLiteral("2"), u',').drop);
    // The text already has six characters, counting the sign and the comma, so one more digit is
    // refused.
    EXPECT_TRUE(VerifyCalcLogic::FilterDeltaKey(QStringLiteral("-2,500"), u'5').drop) << "six characters at most";
}

// Coils taken away that leave the changed spring's free length no longer than the solid length the report prints
// beside it: the check says it cannot be made, and prints no report with L0 shorter than L3.
TEST_F(CheckFormTest, ChangedSpringNoLongerThanItsSolidLengthIsImpossible) {
    VerifyCalcLogic logic(f.core, f.plugin);
    const SpringState& s = f.core.state;
    // One coil less still leaves a usable spring: with the derived L0 of 68.03 and a pitch of
    // 6.603 the changed length is 61.43, well over the solid length of 22.
    ASSERT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-1")));
    ASSERT_EQ(logic.ClickOk(), CheckClick::Checked);
    EXPECT_GT(s.L0 + s.deltaN * s.t, s.L3);
    EXPECT_TRUE(f.prompter.messages.isEmpty());

    // The field accepts -8, since two coils remain, so only the check can find the fault in the
    // lengths: 68.03 - 8 * 6.603 = 15.21 is shorter than 22.
    ASSERT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-8")));
    EXPECT_EQ(logic.ClickOk(), CheckClick::Impossible);
    EXPECT_EQ(f.prompter.messages, QStringList{QStringLiteral("Pressel | Невозможно произвести расчет!")});
}

TEST_F(CheckFormTest, InvalidTextsKeepTheFocusSilentlyAndImpossibleLengthsDoNothing) {
    VerifyCalcLogic logic(f.core, f.plugin);
    // Neither a text that is no number nor a zero reaches the state, so the wire stays at 2. The
    // diameter off the catalogue below is refused as well, yet it is stored in the state and in
    // position 0.
    EXPECT_FALSE(logic.FieldChanged(VerifyField::Dpr, QStringLiteral("abc")));
    EXPECT_FALSE(logic.FieldChanged(VerifyField::Dpr, QStringLiteral("0")));
    EXPECT_DOUBLE_EQ(f.core.state.d, 2);
    EXPECT_FALSE(logic.FieldChanged(VerifyField::Dpr, QStringLiteral("1.63"))) << "off the catalogue";
    EXPECT_DOUBLE_EQ(f.core.state.d, 1.63);
    EXPECT_DOUBLE_EQ(f.core.candidates.d[0], 1.63);
    // A number with its decimal point but no digits after it is accepted, so a half-typed value
    // does not count as an error.
    EXPECT_TRUE(logic.FieldChanged(VerifyField::Dpr, QStringLiteral("2.")));
    EXPECT_TRUE(f.prompter.messages.isEmpty());

    // A wire as thick as the coil: no free length, and d·(n − 1) passes the shown L0: OK does nothing.
    VerifyCalcLogic fresh(f.core, f.plugin);
    fresh.FieldChanged(VerifyField::Dpr, QStringLiteral("20"));
    EXPECT_EQ(fresh.Text(VerifyField::L0), QStringLiteral("50,00"));
    // 20 * (10 - 1) = 180 exceeds the free length of 50. Ignored differs from Impossible in that
    // the user gets no message, and the run flag stays down.
    EXPECT_EQ(fresh.ClickOk(), CheckClick::Ignored);
    EXPECT_TRUE(f.prompter.messages.isEmpty());
    EXPECT_FALSE(f.plugin.calculationRunFlag);
}

TEST_F(CheckFormTest, TooSmallResultsAreImpossibleAndAClearanceOutOfRangeIsRed) {
    VerifyCalcLogic logic(f.core, f.plugin);
    // A material of the user's own without an allowable stress carries no force.
    f.core.state.otherMaterial = true;
    f.core.state.InpTau = 0;
    EXPECT_EQ(logic.ClickOk(), CheckClick::Impossible);
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_EQ(f.prompter.messages[0], QStringLiteral("Pressel | Невозможно произвести расчет!"));
    EXPECT_EQ(f.prompter.icons[0], MessageIcon::Error);

    // The earlier cause is taken away first, so the refusal can come from the clearance alone.
    // Refused marks the field red and moves the focus to it, where Impossible showed a message.
    f.core.state.otherMaterial = false;
    f.core.state.Clearance = 0.3;
    EXPECT_EQ(logic.ClickOk(), CheckClick::Refused);
    EXPECT_TRUE(logic.IsRed(ProjectField::Clearance));
    EXPECT_EQ(logic.FocusField(), ProjectField::Clearance);
}

TEST_F(CheckFormTest, PickersTradeThroughPositionZero) {
    VerifyCalcLogic logic(f.core, f.plugin);
    logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("2"));
    // The coil picker reads its starting value from n[0], the place normally held by the existing
    // spring's coils. The increment has to be put there before the picker is built.
    logic.Existing().BeforeIncrementPicker();
    EXPECT_EQ(f.core.candidates.count, 0);
    EXPECT_DOUBLE_EQ(f.core.candidates.n[0], 2) << "the increment takes the coils' place";
    CoilPickerLogic increment(f.core, true);
    EXPECT_DOUBLE_EQ(increment.Centre(), 2);
    increment.Pick(4);
    // Closing takes the picked value out of n[0] into deltaN and then puts the 10 coils back.
    // Without the second step the next reader of position 0 would take the increment for the coil
    // number.
    logic.Existing().IncrementPickerClosed(true);
    EXPECT_DOUBLE_EQ(f.core.state.deltaN, increment.Value(4));
    EXPECT_EQ(logic.Text(VerifyField::DeltaNs), FieldText(2, increment.Value(4)));
    EXPECT_DOUBLE_EQ(f.core.candidates.n[0], 10) << "the coils come back";

    // Written straight into the state to start from a diameter off the catalogue. Once the picker
    // is built, position 0 holds the catalogue's 1.6.
    f.core.state.d = 1.63;
    logic.Existing().BeforeDiameterPicker();
    DiameterPickerLogic diameters(f.core);
    EXPECT_DOUBLE_EQ(f.core.candidates.d[0], 1.6);
    ASSERT_TRUE(diameters.Pick(0, 1));
    logic.Existing().DiameterPicked();
    // Compared with position 0 and not with a fixed number, so the test does not depend on which
    // diameter the table has in the picked cell.
    EXPECT_DOUBLE_EQ(f.core.state.d, f.core.candidates.d[0]);
    EXPECT_EQ(logic.Text(VerifyField::Dpr), FieldText(3, f.core.candidates.d[0]));
}

TEST_F(CheckFormTest, CancelInTheDrawingKeepsTheFormAndASecondOkChecksAgain) {
    VerifyCalcWindow window(f.core, f.plugin, nullptr);
    window.setWindowTitle(f.plugin.FormCaption(SpringRoad::Verify));
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    window.grab().save(plugins::pressel::testing::ScreenshotPath(QStringLiteral("check-form.png")));
    int previews = 0;
    int drawings = 0;
    // The callbacks stand in for the user. The zero timer closes a dialog only once its event loop
    // runs, and having the dialog as context drops the call if the dialog is gone by then.
    window.previewShown = [&previews](ReportPreviewWindow& preview) {
        ++previews;
        QTimer::singleShot(0, &preview, [&preview] { preview.reject(); });
    };
    window.drawingShown = [&drawings](SpringDrawingWindow& drawing) {
        ++drawings;
        // The first drawing is cancelled and the second confirmed, so one window goes through both
        // endings.
        const bool confirm = drawings == 2;
        QTimer::singleShot(0, &drawing, [&drawing, confirm] { confirm ? drawing.accept() : drawing.reject(); });
    };
    window.ClickOk();
    // The preview was rejected, yet the drawing was shown: closing the report does not stop the
    // road. Only the drawing's answer decides whether the form stays open.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(drawings, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(f.plugin.resultCancelFlag);
    window.ClickOk();
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(drawings, 2);
    // The confirmed drawing closes the form as accepted; after the cancelled one it was still
    // visible.
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(CheckFormTest, TypingIntoTheFieldsOfTheWindow) {
    VerifyCalcWindow window(f.core, f.plugin, nullptr);
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    QLineEdit* delta = window.Edit(VerifyField::DeltaNs);
    delta->setFocus();
    delta->setText(QStringLiteral("2"));
    // A real key event goes through checkKey, which must both rewrite the text and report it. The
    // state is therefore read right away, without the focus leaving the field.
    QTest::keyClick(delta, Qt::Key_Minus);
    EXPECT_EQ(delta->text(), QStringLiteral("-2"));
    EXPECT_DOUBLE_EQ(f.core.state.deltaN, -2);
    // A second minus changes nothing, since the text already starts with one.
    QTest::keyClick(delta, Qt::Key_Minus);
    EXPECT_EQ(delta->text(), QStringLiteral("-2"));
    EXPECT_FALSE(window.Edit(VerifyField::L0)->isEnabled());
    EXPECT_FALSE(window.Edit(ProjectField::F2)->isVisible());
    EXPECT_NE(window.Edit(VerifyField::L0)->text(), QStringLiteral("50.00")) << "recomputed after the accepted change";
}

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form's logic ends with SetUp, but its results stay in the fixture's core, from which
        // the drawing takes forces, deflections and lengths. ASSERT stops a test whose check
        // failed before it draws from unfilled values.
        VerifyCalcLogic check(f.core, f.plugin);
        ASSERT_EQ(check.ClickOk(), CheckClick::Checked);
    }
    PresselFixture f;
};

bool isColour(const QImage& image, int x, int y, QRgb colour) {
    // The mask drops the alpha byte, so only red, green and blue are compared.
    return (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
}

TEST_F(DrawingTest, OpensAtTheMaximalForceWithApplyOff) {
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    const SpringState& s = f.core.state;
    EXPECT_EQ(drawing.Text(TestField::Fp), FieldText(2, s.F3));
    EXPECT_EQ(drawing.Text(TestField::Sp), FieldText(2, s.f3));
    EXPECT_EQ(drawing.Text(TestField::Lp), FieldText(2, s.L3));
    // No coils are added in this fixture, so the changed free length equals L0.
    EXPECT_EQ(drawing.ViewText(CalculatedValue::L0), FormatFixed(8, 2, s.L0));
    EXPECT_FALSE(drawing.ApplyEnabled());
    EXPECT_EQ(drawing.TestPixels(), drawing.L3Pixels());
    // No "Fp" beside the bar's top while the test point is F3.
    const CompressionLayout& l = drawing.Layout();
    // Counts silver in a box 20 pixels wide and 18 high to the right of the bar's top, where the
    // label would stand. The box starts two pixels off the bar so that the bar's own line is not
    // counted.
    const auto silverRightOfBar = [&](const QImage& band) {
        const int bar = l.x0 + drawing.TestPixels();
        const int top = l.ZeroForceLevel() - drawing.BarPixels();
        int n = 0;
        for (int x = bar + 2; x < bar + 22 && x < band.width(); ++x) {
            for (int y = std::max(0, top - 8); y < top + 10; ++y) {
                n += isColour(band, x, y, spring::PictureSilver) ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_EQ(silverRightOfBar(drawing.Band()), 0);

    // Fp = F3 is taken, F3 + 0.01 turns red; typed values derive the others.
    EXPECT_TRUE(drawing.FieldChanged(TestField::Fp, TrimPrintable(FormatFixed(8, 2, s.F3)), true));
    EXPECT_FALSE(drawing.FieldChanged(TestField::Fp, TrimPrintable(FormatFixed(8, 2, RoundToStep(0.01, s.F3) + 0.01)), true));
    EXPECT_TRUE(drawing.IsRed(TestField::Fp));
    EXPECT_TRUE(drawing.FieldChanged(TestField::Fp, QStringLiteral("50"), true));
    EXPECT_FALSE(drawing.IsRed(TestField::Fp));
    // With D 18 and ten coils, a force of 50 gives 18.57. The length is taken from this rounded
    // deflection, so the two texts add up to the free length.
    const double sp = RoundToStep(0.01, 8 * std::pow(s.D, 3) * 10 * 50 / (16 * 78500));
    EXPECT_EQ(drawing.Text(TestField::Sp), FieldText(2, sp));
    EXPECT_EQ(drawing.Text(TestField::Lp), FieldText(2, RoundToStep(0.01, s.L0 - sp)));
    EXPECT_TRUE(drawing.ApplyEnabled());
    drawing.Apply();
    EXPECT_FALSE(drawing.ApplyEnabled());
    EXPECT_GT(silverRightOfBar(drawing.Band()), 0) << "now the bar carries its label";
}

TEST_F(DrawingTest, DraggingStopsAtTheSolidLengthAndShortOfTheFreeEnd) {
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    const CompressionLayout& l = drawing.Layout();
    // Far left of the picture, so the position is clamped to the solid-length end. Turning that
    // pixel back into a deflection may round past S3, and the two checks of the red marks prove
    // that the value is capped.
    drawing.DragTo(0);
    EXPECT_EQ(drawing.TestPixels(), drawing.L3Pixels());
    EXPECT_FALSE(drawing.IsRed(TestField::Sp)) << "the solid-length end never passes S3";
    EXPECT_FALSE(drawing.IsRed(TestField::Fp));
    drawing.DragTo(10000);
    // The right limit is one pixel short of the free end, which leaves a small deflection and
    // force.
    EXPECT_EQ(drawing.TestPixels(), l.length - 1);
    EXPECT_GT(drawing.Value(TestField::Sp), 0) << "Sp never reaches 0 by dragging";
    const int middle = l.x0 + (drawing.L3Pixels() + l.length) / 2;
    drawing.DragTo(middle);
    EXPECT_TRUE(drawing.OverMovingEnd(QPoint(l.x0 + drawing.TestPixels(), l.ZeroForceLevel())));
    // The pointer may be one pixel off the moving end, not two; the lower edge of the band is
    // excluded as well.
    EXPECT_FALSE(drawing.OverMovingEnd(QPoint(l.x0 + drawing.TestPixels() + 2, l.ZeroForceLevel())));
    EXPECT_FALSE(drawing.OverMovingEnd(QPoint(l.x0 + drawing.TestPixels(), l.LpLevel())));
}

TEST_F(DrawingTest, ApplyRepairsRedEntries) {
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    const SpringState& s = f.core.state;
    // One character over the limit: it goes.
    const QString overF3 = TrimPrintable(FormatFixed(8, 2, RoundToStep(0.01, s.F3))) + u'9';
    // The last argument is false, so an entry does not derive the other two. That is what lets all
    // three be red at the same time.
    EXPECT_FALSE(drawing.FieldChanged(TestField::Fp, overF3, false));
    EXPECT_FALSE(drawing.FieldChanged(TestField::Sp, QStringLiteral("9999"), false));
    // A negative length is red without being over its limit, so nothing is cut and the fallback is
    // used at once.
    EXPECT_FALSE(drawing.FieldChanged(TestField::Lp, QStringLiteral("-1"), false));
    drawing.Apply();
    EXPECT_EQ(drawing.Text(TestField::Fp), overF3.chopped(1));
    EXPECT_FALSE(drawing.IsRed(TestField::Fp));
    // Still red after the cut, or red for another reason: the fallbacks.
    EXPECT_EQ(drawing.Text(TestField::Sp), QStringLiteral("0,2"));
    EXPECT_EQ(drawing.Text(TestField::Lp), ShownNumbers(TrimPrintable(drawing.ViewText(CalculatedValue::L3))));
    for (TestField field : {TestField::Fp, TestField::Sp, TestField::Lp}) {
        EXPECT_FALSE(drawing.IsRed(field));
    }
    const QString fpTooMuch = QStringLiteral("99999");
    drawing.FieldChanged(TestField::Fp, fpTooMuch, false);
    drawing.Apply();
    // 99999 becomes 9999 after the single cut, still over F3, so the force falls back to 0,4.
    EXPECT_EQ(drawing.Text(TestField::Fp), QStringLiteral("0,4"));
}

TEST_F(DrawingTest, PictureAtScaleOne) {
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    const QImage p = drawing.Picture();
    const CompressionLayout& l = drawing.Layout();
    // The rows and columns below are absolute pixels of scale one, so a different layout must stop
    // the test here.
    ASSERT_EQ(l.axis, 280);
    const int right = 355;
    const int l3 = l.x0 + drawing.L3Pixels();
    // Both ends of the range are counted, hence the + 1 in the expected numbers.
    const auto countRow = [&p](int y, int from, int to, QRgb colour) {
        int n = 0;
        for (int x = from; x <= to; ++x) {
            n += isColour(p, x, y, colour) ? 1 : 0;
        }
        return n;
    };
    // The gaps of the dash-dotted line leave part of the row uncoloured, so only a lower bound is
    // asked for.
    EXPECT_GT(countRow(280, 24, 367, spring::PictureDarkRed), 150) << "the axis, dash-dotted";
    // (The witness lines meet the end faces at the top, y 235.)
    for (int y = 240; y <= 325; y += 5) {
        EXPECT_TRUE(isColour(p, 30, y, spring::PictureAqua)) << "left end face at " << y;
        EXPECT_TRUE(isColour(p, right, y, spring::PictureAqua)) << "right end face at " << y;
        // No aqua may lie left of 30 or right of 355: the spring's drawing ends at its two end
        // faces.
        EXPECT_EQ(countRow(y, 0, 29, spring::PictureAqua) + countRow(y, right + 1, p.width() - 1, spring::PictureAqua), 0) << y;
    }
    // Starting 15 pixels inside each end skips the arrowheads, which are 10 long. From 45 to 340
    // all 296 pixels must be dark red, so the line has no gap.
    EXPECT_EQ(countRow(205, 45, right - 15, spring::PictureDarkRed), right - 15 - 45 + 1) << "L0 at 205";
    EXPECT_EQ(countRow(175, 45, l3 - 15, spring::PictureDarkRed), l3 - 15 - 45 + 1) << "L3 at 175";
    EXPECT_EQ(countRow(175, l3 + 15, right - 15, spring::PictureDarkRed), right - 15 - l3 - 15 + 1) << "S3 at 175";
    EXPECT_GT(countRow(145, 45, l3 - 15, spring::PictureSilver), l3 - 15 - 45) << "Lp at 145";
    EXPECT_GT(countRow(115, l3 + 3, right - 3, spring::PictureDarkRed), right - l3 - 10) << "zero force at 115";
    // The bar's edge may lie one or two columns from the end's position, so either is accepted;
    // the row is exact, and 34 must be empty.
    EXPECT_TRUE(isColour(p, l3 + 1, 35, spring::PictureAqua) || isColour(p, l3 + 2, 35, spring::PictureAqua)) << "F3 at 35";
    EXPECT_FALSE(isColour(p, l3 + 1, 34, spring::PictureAqua));
    // Arrowheads: 10 pixels back along the line and 2 aside.
    EXPECT_TRUE(isColour(p, 40, 203, spring::PictureDarkRed));
    EXPECT_TRUE(isColour(p, 40, 207, spring::PictureDarkRed));
    EXPECT_TRUE(isColour(p, right - 10, 203, spring::PictureDarkRed));
    EXPECT_TRUE(isColour(p, right - 10, 207, spring::PictureDarkRed));
    EXPECT_FALSE(isColour(p, 41, 202, spring::PictureDarkRed));
    // The hatch lies only inside the wire sections' outlines, and every section has it.
    const QList<QPoint> sections = CompressionWireSections(l);
    QList<int> hatched(sections.size(), 0);
    for (int y = 230; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            if (!isColour(p, x, y, spring::PictureRed)) {
                continue;
            }
            int inside = -1;
            for (int i = 0; i < sections.size(); ++i) {
                // Half the wire's thickness plus 0.6 of a pixel, which allows for coordinates
                // rounded to whole pixels.
                if (std::hypot(x - sections[i].x(), y - sections[i].y()) < l.wire / 2.0 + 0.6) {
                    inside = i;
                }
            }
            // ASSERT and not EXPECT, because a pixel outside all sections leaves inside at -1, and
            // the next line would use that as an index.
            ASSERT_GE(inside, 0) << "red at " << x << "," << y;
            ++hatched[inside];
        }
    }
    for (int i = 0; i < sections.size(); ++i) {
        EXPECT_GT(hatched[i], 5) << "section " << i;
    }
}

TEST_F(DrawingTest, ConfirmationWritesTheCheckWhateverTheTestPointShows) {
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    // Moves the test point away from F3, so that a file written from the test values would differ
    // from one written from the check.
    drawing.DragTo(drawing.Layout().x0 + 200);
    const SpringState& s = f.core.state;
    f.prompter.answerYes = false;
    // Answering no must leave no trace: Confirm returns false and the mode file has no lines.
    EXPECT_FALSE(drawing.Confirm(nullptr));
    EXPECT_TRUE(ResultFileLines(f.DataFolder() + ModeFileName).isEmpty());
    f.prompter.answerYes = true;
    // Raised by hand, as a cancelled drawing would leave it, to show that a confirmation lowers it
    // again.
    f.plugin.resultCancelFlag = true;
    ASSERT_TRUE(drawing.Confirm(nullptr));
    EXPECT_EQ(f.prompter.questions.last(), QStringLiteral("Закончить проверочный расчет?"));
    EXPECT_FALSE(f.plugin.resultCancelFlag);
    EXPECT_EQ(ResultFileLines(f.DataFolder() + ModeFileName), QStringList{QStringLiteral("prov")});
    const QStringList lines = ResultFileLines(f.DataFolder() + CompressionSpringFileName);
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines[0], QStringLiteral("Проволока Б-2-2"));
    EXPECT_EQ(lines[3], QStringLiteral("    0.10"));
    EXPECT_EQ(lines[5], QStringLiteral("    2.00"));
    EXPECT_EQ(lines[10], FormatFixed(8, 2, s.targetH));
    // The file holds the length of the changed spring, the same sum the drawing uses as its free
    // length, and not the L0 of the existing one.
    EXPECT_EQ(lines[11], FormatFixed(8, 2, s.L0 + s.deltaN * s.t));
    EXPECT_EQ(lines[13], FormatFixed(8, 2, s.targetL2));
    EXPECT_EQ(lines[17], FormatFixed(8, 2, s.F3)) << "not the test force";
    EXPECT_EQ(lines[19], FormatFixed(8, 2, s.Mass));
    EXPECT_EQ(lines[19], QStringLiteral("    0.02"));
}

TEST_F(DrawingTest, WindowIsPicturedAndTypedValuesTurnRed) {
    VisualVerifyWindow window(f.core, f.plugin, nullptr);
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    window.grab().save(plugins::pressel::testing::ScreenshotPath(QStringLiteral("drawing.png")));
    EXPECT_FALSE(window.ApplyButton()->isEnabled());
    QLineEdit* fp = window.Edit(TestField::Fp);
    fp->setFocus();
    // The field opens at F3, its limit, where another digit could only raise the value, so the key
    // is swallowed and the text stays as it was.
    QTest::keyClicks(fp, QStringLiteral("5"));
    EXPECT_EQ(fp->text(), window.Logic().Text(TestField::Fp)) << "at its limit only backspace passes";
    // Backspace takes the value below its limit; then digits pass again.
    for (int i = 0; i < 8; ++i) {
        // Eight presses are more than the text should need; backspace in an empty field does
        // nothing.
        QTest::keyClick(fp, Qt::Key_Backspace);
    }
    QTest::keyClicks(fp, QStringLiteral("30.5"));
    // The typed point appears as a comma, as in the check form's fields.
    EXPECT_EQ(fp->text(), QStringLiteral("30,5"));
    EXPECT_TRUE(window.ApplyButton()->isEnabled());
    // Typing a force must also refresh the neighbouring field, so the widget is compared with the
    // logic's derived text.
    EXPECT_EQ(window.Edit(TestField::Sp)->text(), window.Logic().Text(TestField::Sp));
    window.ApplyClicked();
    EXPECT_FALSE(window.ApplyButton()->isEnabled());
}

}  // namespace
