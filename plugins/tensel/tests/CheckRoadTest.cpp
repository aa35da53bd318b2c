// The extension spring's check road: the check form's fields and its check, the report and the
// drawing with its test point, and the confirmation writing the check road's files.
#include "plugins/common/MathRoutines.h"
#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/common/tests/PdfText.h"
#include "plugins/spring/SpringDrawing.h"
#include "plugins/tensel/VerifyCalcWindow.h"
#include "plugins/tensel/VisualVerifyWindow.h"
#include "plugins/tensel/tests/TenselWindowTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace plugins::tensel {
namespace {

using spring::testing::ResultFileLines;
using spring::testing::ScreenshotPath;

class CheckRoadTest : public ::testing::Test {
protected:
    // The fixture stands first because members are built in the order of declaration: the logic
    // takes its core and plug-in, and `s` refers into that core. `s` is a live reference, so it
    // shows the new values after every click.
    testing::TenselFixture f;
    VerifyCalcLogic logic{f.core, f.plugin};
    const SpringState& s = f.core.state;
};

// The free length is (n + ΔN + 1) wire diameters and both hooks: (10 + 0 + 1) * 2 + 30 + 30 = 82.
// The check has no wanted stroke or length of its own, so afterwards the targets hold the computed
// H and L2.
TEST_F(CheckRoadTest, DefaultsGiveTheFreeLengthOfBodyAndHooks) {
    EXPECT_EQ(f.plugin.modeText, QStringLiteral("prov"));
    EXPECT_EQ(logic.Text(VerifyField::Dpr), QStringLiteral("2,000"));
    EXPECT_EQ(logic.Text(VerifyField::Ns), QStringLiteral("10,0"));
    ASSERT_EQ(logic.ClickOk(), CheckClick::Checked);
    EXPECT_DOUBLE_EQ(s.L0, 82);
    EXPECT_DOUBLE_EQ(s.L1, 82);
    EXPECT_DOUBLE_EQ(s.rTau, 825);
    EXPECT_DOUBLE_EQ(s.targetL2, s.L2);
    EXPECT_DOUBLE_EQ(s.targetH, s.H);
    EXPECT_NEAR(s.F2, s.F3 * 0.9, 1e-9);
    EXPECT_NEAR(s.safety, 1, 1e-12) << "F3 is the force at the allowable stress";
}

// One coil less takes one wire diameter off the free length: (10 - 1 + 1) * 2 + 60 = 80 instead of
// 82.
TEST_F(CheckRoadTest, CoilCorrectionAndInitialTension) {
    ASSERT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-1")));
    ASSERT_EQ(logic.ClickOk(), CheckClick::Checked);
    EXPECT_DOUBLE_EQ(s.L0, 10 * 2 + 60);

    // The correction goes back to 0 and the spring is checked again, so that F0 is the only
    // difference between the two results compared below.
    ASSERT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("0")));
    ASSERT_EQ(logic.ClickOk(), CheckClick::Checked);
    // These are copies: `s` refers to the live state, which the next click overwrites. Part of the
    // force now goes into overcoming F0 before the coils open, so both extensions shrink while C
    // stays.
    const double f2 = s.f2, f3 = s.f3, C = s.C;
    ASSERT_TRUE(logic.FieldChanged(ProjectField::F0, QStringLiteral("20")));
    ASSERT_EQ(logic.ClickOk(), CheckClick::Checked);
    EXPECT_LT(s.f2, f2);
    EXPECT_LT(s.f3, f3);
    EXPECT_DOUBLE_EQ(s.C, C);
}

TEST_F(CheckRoadTest, FieldsOfTheExistingSpring) {
    EXPECT_FALSE(logic.FieldChanged(VerifyField::Dpr, QStringLiteral("2.1"))) << "off the catalogue";
    // A refused diameter still reaches the state, so the caller must go by the returned flag and
    // not expect the old value to be kept.
    EXPECT_DOUBLE_EQ(s.d, 2.1);
    EXPECT_TRUE(logic.FieldChanged(VerifyField::Dpr, QStringLiteral("2.5")));
    EXPECT_FALSE(logic.FieldChanged(VerifyField::Ns, QStringLiteral("10.3"))) << "off the coil scale";
    // The limit of ΔN depends on n, so a valid 10 is entered again before that limit is tried.
    EXPECT_TRUE(logic.FieldChanged(VerifyField::Ns, QStringLiteral("10")));
    // With n = 10 a correction of -9 would leave one coil and is refused; -8 leaves two and is
    // taken. Lowering n to 3 would then give 3 - 8 = -5, so the logic raises the correction itself
    // and the field shows the new value.
    EXPECT_FALSE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-9")));
    ASSERT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-8")));
    ASSERT_TRUE(logic.FieldChanged(VerifyField::Ns, QStringLiteral("3")));
    EXPECT_DOUBLE_EQ(s.deltaN, -1) << "n + ΔN stays 2";
    EXPECT_EQ(logic.Text(VerifyField::DeltaNs), QStringLiteral("-1,0"));
    // Six characters in the outer diameter, clearance, hooks and F0.
    EXPECT_FALSE(logic.FilterKey(ProjectField::F0, QStringLiteral("123.45"), u'6'));
    // The text already there is what counts: five characters leave room for a sixth, while six
    // leave none for a seventh.
    EXPECT_TRUE(logic.FilterKey(ProjectField::F0, QStringLiteral("123.4"), u'5'));
}

// A hook of 0 is accepted by its field and stops only the click, without a message; the design
// form answers the same value with "Impossible" and a message.
TEST_F(CheckRoadTest, RefusalsSilentOrWithTheMessage) {
    ASSERT_TRUE(logic.FieldChanged(ProjectField::LeftHook, QStringLiteral("0")));
    EXPECT_EQ(logic.ClickOk(), CheckClick::Ignored);
    EXPECT_TRUE(f.prompter.messages.isEmpty());
    ASSERT_TRUE(logic.FieldChanged(ProjectField::LeftHook, QStringLiteral("30")));
    // A material of almost no strength: F3 0.01 or less.
    f.core.state.otherMaterial = true;
    // The stress is put straight into the state, past the field checks, so that the click itself
    // has to meet the hopeless material.
    f.core.state.InpTau = 0.0001;
    EXPECT_EQ(logic.ClickOk(), CheckClick::Impossible);
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_EQ(f.prompter.messages[0], QStringLiteral("Tensel | Невозможно произвести расчет!"));
    // The wire as thick as the spring: the outer diameter is named, red and focused.
    f.core.state.otherMaterial = false;
    ASSERT_TRUE(logic.FieldChanged(VerifyField::Dpr, QStringLiteral("5")));
    // Each 5 is acceptable in its own field; the conflict exists only between the two, so it comes
    // out at the click and not while typing.
    ASSERT_TRUE(logic.FieldChanged(ProjectField::Diam, QStringLiteral("5")));
    EXPECT_EQ(logic.ClickOk(), CheckClick::Refused);
    // The message of the previous refusal is still in the list, so the newest one is looked at.
    EXPECT_TRUE(f.prompter.messages.last().contains(QStringLiteral("D1")));
    EXPECT_TRUE(logic.IsRed(ProjectField::Diam));
    EXPECT_EQ(logic.FocusField(), ProjectField::Diam);
}

TEST_F(CheckRoadTest, LoadingKeepsTheCoilCorrectionAndTypingInCoilFieldsDoesNothing) {
    ASSERT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("2")));
    QStringList lines = {QStringLiteral("Проволока Б-2"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0.100"),
                         QStringLiteral("25.00"), QStringLiteral("30.0"), QStringLiteral("30.0"), QStringLiteral("0.00"),
                         QStringLiteral("0.00"), QStringLiteral("100.00"), QStringLiteral("35.00"),
                         QStringLiteral("125.00"), QStringLiteral("78500"), QStringLiteral("8000"),
                         QStringLiteral("0.00"), QStringLiteral("-3.00"), QStringLiteral("12.00"),
                         QStringLiteral("2.50"), QStringLiteral("90.00")};
    logic.LoadInputData(f.WriteInputFile(QStringLiteral("check.ces"), lines));
    EXPECT_DOUBLE_EQ(s.deltaN, 2);
    EXPECT_EQ(logic.Text(VerifyField::DeltaNs), QStringLiteral("2,0"));
    EXPECT_EQ(logic.Text(VerifyField::Ns), QStringLiteral("12,0"));
    EXPECT_EQ(logic.Text(VerifyField::Dpr), QStringLiteral("2,500"));
    EXPECT_DOUBLE_EQ(s.D1, 25);

    VerifyCalcWindow window(f.core, f.plugin, nullptr);
    window.show();
    // The three keys are a digit, a point and a minus, the characters a number is made of. None of
    // them may change the text of the two coil fields.
    for (VerifyField field : {VerifyField::Ns, VerifyField::DeltaNs}) {
        QLineEdit* edit = window.Edit(field);
        const QString before = edit->text();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("5.-"));
        EXPECT_EQ(edit->text(), before) << int(field);
    }
    // The file had brought 12 coils; opening the window put the default 10 back into the shared
    // state, and the keys left it alone.
    EXPECT_DOUBLE_EQ(f.core.state.n, 10);
}

// The whole road in the windows: the check report (the given stroke and length saved with it), the
// drawing, its confirmation writing the spring file first and then "spr_pro.tas".
TEST_F(CheckRoadTest, ReportDrawingAndConfirmationInTheWindows) {
    // The templates must be in place before the click, since the check goes through the report
    // preview.
    f.InstallReportTemplates();
    QTemporaryDir out;
    VerifyCalcWindow window(f.core, f.plugin, nullptr);
    window.setWindowTitle(f.plugin.FormCaption(spring::SpringRoad::Verify));
    window.show();
    EXPECT_TRUE(window.grab().save(ScreenshotPath(QStringLiteral("tensel-check-form.png"))));
    // The click does not return while the preview is open, so the work is queued with a zero timer
    // and runs in the preview's own event loop. The final reject() closes the preview; without it
    // the click would wait for ever.
    window.previewShown = [&](ReportPreviewWindow& preview) {
        QTimer::singleShot(0, &preview, [&] {
            preview.PrintToPdf(out.filePath(QStringLiteral("check.pdf")));
            preview.SaveInputData(out.filePath(QStringLiteral("check.ces")));
            preview.reject();
        });
    };
    // "spr_pro.tas" cannot be written: the spring file, written first, is there all the same.
    ASSERT_TRUE(QDir().mkpath(f.DataFolder() + QStringLiteral("spr_pro.tas")));
    int attempts = 0;
    window.drawingShown = [&](spring::SpringDrawingWindow& drawing) {
        QTimer::singleShot(0, &drawing, [&] {
            EXPECT_TRUE(drawing.grab().save(ScreenshotPath(QStringLiteral("tensel-drawing.png"))));
            // The first confirmation meets a directory where the mode file should go and fails.
            // Once the directory is removed, the second one on the same open drawing succeeds and
            // ends the road.
            drawing.Confirm();
            ++attempts;
            EXPECT_TRUE(drawing.isVisible()) << "a failed write keeps the drawing";
            QDir().rmdir(f.DataFolder() + QStringLiteral("spr_pro.tas"));
            drawing.Confirm();
        });
    };
    window.ClickOk();
    // The counter proves that the handler ran, and ran once; had the drawing never opened, the
    // checks inside it would have been skipped silently.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const QString text = plugins::testing::PdfText(out.filePath(QStringLiteral("check.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Проверочный расчет пружины растяжения"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("82,00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Материал и диаметр проволоки: Проволока Б-2-2"))) << text.toStdString();
    const QStringList ces = ResultFileLines(out.filePath(QStringLiteral("check.ces")));
    ASSERT_EQ(ces.size(), 19);
    EXPECT_EQ(ces[11], TrimPrintable(FormatFixed(8, 2, s.targetL2)));
    EXPECT_EQ(ResultFileLines(f.DataFolder() + QStringLiteral("spr_pro.tas")), QStringList{QStringLiteral("prov")});
    const QStringList spring = ResultFileLines(f.DataFolder() + QStringLiteral("Tensel.tas"));
    ASSERT_EQ(spring.size(), 26);
    EXPECT_EQ(spring[6], QStringLiteral("    10.0"));
    EXPECT_EQ(spring[12], FormatFixed(8, 2, s.targetL2));
    EXPECT_TRUE(f.prompter.questions.contains(QStringLiteral("Закончить проверочный расчет?")));
}

// The drawing takes its lengths and forces from the state, so each of these tests needs a finished
// check first. A failed ASSERT in SetUp makes gtest skip the test body, which would otherwise work
// on an uncalculated spring.
class DrawingTest : public CheckRoadTest {
protected:
    void SetUp() override { ASSERT_EQ(logic.ClickOk(), CheckClick::Checked); }
};

// Activate starts the test point from the calculated f3 and L3, so the marker lies on the L3 line.
// Nothing has been typed yet, hence nothing can be applied.
TEST_F(DrawingTest, OpensAtTheLargestForceWithTheMarkerAtL3) {
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    EXPECT_DOUBLE_EQ(drawing.Value(TestField::Sp), s.f3);
    EXPECT_DOUBLE_EQ(drawing.Value(TestField::Lp), s.L3);
    EXPECT_EQ(drawing.MarkerPixels(), drawing.Layout().pL3());
    EXPECT_FALSE(drawing.FpLabelShown());
    EXPECT_EQ(drawing.ViewText(CalculatedValue::L0), QStringLiteral("82,00"));
    EXPECT_FALSE(drawing.ApplyEnabled());
}

TEST_F(DrawingTest, TypedLengthsAndForces) {
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    // Lp = 82 is exactly L0: the limit itself is allowed, the extension is 82 - 82 = 0 and the
    // force falls to F0, which is 0 by default. A step of 0.01 past either end is refused.
    ASSERT_TRUE(drawing.FieldChanged(TestField::Lp, QStringLiteral("82"), true));
    EXPECT_DOUBLE_EQ(drawing.Value(TestField::Sp), 0);
    EXPECT_DOUBLE_EQ(drawing.Value(TestField::Fp), 0) << "F0";
    EXPECT_TRUE(drawing.ApplyEnabled());
    EXPECT_FALSE(drawing.FieldChanged(TestField::Lp, QString::number(s.L3 + 0.01, 'f', 2), true));
    EXPECT_TRUE(drawing.IsRed(TestField::Lp));
    EXPECT_FALSE(drawing.FieldChanged(TestField::Lp, QStringLiteral("81.99"), true)) << "below L0";
}

TEST_F(DrawingTest, ForceBelowTheInitialTensionPutsTheMarkerLeftOfTheBodyEnd) {
    // F0 is changed after the check, so L0 stays as calculated. A force of 10 under an initial
    // tension of 20 then gives a negative extension and a length below L0, one that could not be
    // typed into Lp directly.
    f.core.state.F0 = 20;
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    ASSERT_TRUE(drawing.FieldChanged(TestField::Fp, QStringLiteral("10"), true));
    EXPECT_LT(drawing.Value(TestField::Sp), 0);
    EXPECT_LT(drawing.Value(TestField::Lp), s.L0);
    drawing.Apply();
    // The marker is pL0 plus the extension in pixels, so a negative extension carries it left of
    // the body end. A typed force may do that; a drag stops there.
    EXPECT_LT(drawing.MarkerPixels(), drawing.Layout().pL0());
    ASSERT_TRUE(drawing.FieldChanged(TestField::Lp, QStringLiteral("82"), true));
    EXPECT_DOUBLE_EQ(drawing.Value(TestField::Fp), 20) << "at the body end the force is F0";
}

TEST_F(DrawingTest, DraggingStaysBetweenTheBodyEndAndL3) {
    VisualVerifyLogic drawing(f.core, f.plugin);
    drawing.Activate();
    const ExtensionLayout& l = drawing.Layout();
    // The mouse position counts from the picture's edge while pL3 counts from the left margin, so
    // x0 is added.
    EXPECT_TRUE(drawing.OverMovingEnd({l.x0 + l.pL3(), l.LpLevel() - 5}));
    drawing.DragTo(1000);
    EXPECT_EQ(drawing.MarkerPixels(), l.pL3());
    // Dragging rounds the extension to 0.01, so f3 is rounded here too; on opening the unrounded
    // f3 is shown.
    EXPECT_DOUBLE_EQ(drawing.Value(TestField::Sp), RoundToStep(0.01, s.f3));
    drawing.DragTo(-50);
    EXPECT_EQ(drawing.MarkerPixels(), l.pL0());
    EXPECT_DOUBLE_EQ(drawing.Value(TestField::Lp), s.L0);
    // Pixels and extension are proportional, so half of pS3 stands for half of f3, within the
    // rounding step.
    drawing.DragTo(l.x0 + l.pL0() + l.pS3() / 2);
    EXPECT_NEAR(drawing.Value(TestField::Sp), s.f3 / 2, 0.01);
    EXPECT_TRUE(drawing.FpLabelShown());
}

// The F0 label stands left of the body end's witness line, above the zero-force line.
TEST_F(DrawingTest, InitialTensionLabelOnlyWhenThereIsOne) {
    // Counts the red pixels in a strip of 39 columns that ends just before the witness line, so
    // the line itself is left out. The state is set before the drawing is made, because the
    // picture is drawn from it.
    const auto redLeftOfTheBodyEnd = [this](double F0) {
        f.core.state.F0 = F0;
        VisualVerifyLogic drawing(f.core, f.plugin);
        drawing.Activate();
        const ExtensionLayout& l = drawing.Layout();
        const QImage picture = drawing.StaticPicture();
        int red = 0;
        for (int x = l.x0 + l.pL0() - 40; x < l.x0 + l.pL0() - 1; ++x) {
            for (int y = l.F3Level(); y < l.ZeroForceLevel(); ++y) {
                red += picture.pixel(x, y) == spring::PictureRed;
            }
        }
        return red;
    };
    // The zero count shows that nothing else in the strip is red, so the red found with F0 = 40
    // can only come from the label.
    EXPECT_EQ(redLeftOfTheBodyEnd(0), 0);
    EXPECT_GT(redLeftOfTheBodyEnd(40), 0);
}

TEST(ExtensionPicture, HookPrimitivesAtScaleOne) {
    spring::testing::SpringTestApplication();  // the labels' fonts
    const ExtensionLayout l;
    const QList<Primitive> left = LeftEndPrimitives(l);
    // The later checks go by index, so the number and the order of the primitives both matter; the
    // ASSERT keeps a shorter list from being read past its end.
    ASSERT_EQ(left.size(), 14);
    EXPECT_EQ(left[0], (Primitive{Primitive::Arc, {30, 260}, {100, 330}, {100, 283}, {79, 330}, {}}));
    // The outer arc's box is the inner one widened by 12 pixels on every side, the thickness of
    // the drawn wire: 30 - 12 = 18 and 100 + 12 = 112.
    EXPECT_EQ(left[1].a, QPoint(18, 248));
    EXPECT_EQ(left[1].b, QPoint(112, 342));
    EXPECT_EQ(left[2], (Primitive{Primitive::Line, {77, 328}, {82, 340}, {}, {}, {}}));
    EXPECT_EQ(left[3], (Primitive{Primitive::Line, {97, 283}, {100, 295}, {}, {}, {}}));
    EXPECT_EQ(left[4], (Primitive{Primitive::Line, {109, 281}, {112, 295}, {}, {}, {}}));
    EXPECT_EQ(left[5], (Primitive{Primitive::Line, {100, 295}, {106, 334}, {}, {}, {}}));
    EXPECT_EQ(left[6], (Primitive{Primitive::Line, {112, 295}, {118, 334}, {}, {}, {}}));
    EXPECT_EQ(left[7].a, QPoint(106, 328));
    EXPECT_EQ(left[7].b, QPoint(118, 340));
    EXPECT_EQ(left[8].a, QPoint(106, 262));
    EXPECT_EQ(left[8].b, QPoint(118, 250));
    EXPECT_EQ(left[9].a, QPoint(118, 328));
    EXPECT_EQ(left[9].b, QPoint(130, 340));
    EXPECT_EQ(left[10], (Primitive{Primitive::Line, {106, 256}, {118, 334}, {}, {}, {}}));
    EXPECT_EQ(left[11], (Primitive{Primitive::Line, {118, 256}, {130, 334}, {}, {}, {}}));
    EXPECT_EQ(left[12].kind, Primitive::Ellipse);
    EXPECT_EQ(left[12].a, QPoint(118, 262));
    EXPECT_EQ(left[12].b, QPoint(130, 250));
    // The seed is the middle of the ellipse's box, (118 + 130) / 2 = 124 and (262 + 250) / 2 =
    // 256, so it lies inside the outline that is to be filled.
    EXPECT_EQ(left[12].seed, QPoint(124, 256));
    EXPECT_EQ(left[13], (Primitive{Primitive::Line, {130, 256}, {130, 334}, {}, {}, {}}));
    const QList<Primitive> right = RightEndPrimitives(l);
    // The right end is the left one turned by half a circle: matching points add up to (285, 590),
    // as 30 + 255 and 260 + 330 do.
    EXPECT_EQ(right[0], (Primitive{Primitive::Arc, {255, 330}, {185, 260}, {185, 307}, {206, 260}, {}}));
    // The hatched sections are filled: red pixels inside both cut wire sections.
    QImage picture(ExtensionLayout::Width, ExtensionLayout::Height, QImage::Format_RGB32);
    PaintExtensionPicture(picture, l, 0, false);
    int red = 0;
    for (const Primitive& p : {left[12], right[12]}) {
        // The box of left[12] runs from y 262 up to 250; without normalized() its top would lie
        // below its bottom and the inner loop would never run.
        const QRect box = QRect(p.a, p.b).normalized();
        for (int x = box.left(); x <= box.right(); ++x) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                red += picture.pixel(x, y) == spring::PictureRed;
            }
        }
    }
    EXPECT_GT(red, 6);
}

}  // namespace
}  // namespace plugins::tensel
