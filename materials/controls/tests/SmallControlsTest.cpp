/*
 * Tests a step indicator, a track bar, a bar of page buttons, an image list transformer and an
 * image picker. The indicator, the track bar and the picker keep their rules in a logic object,
 * which their widgets hand out through Logic(). Results are read back as sizes, pixels and
 * callback counts. GoogleTest builds a fresh fixture for each test, so recorded changes do not
 * carry over.
 */
#include "materials/controls/ImageListTransformer.h"
#include "materials/controls/ImageSelect.h"
#include "materials/controls/Indicator.h"
#include "materials/controls/PageControlOutLook.h"
#include "materials/controls/TrackBar.h"
#include "platform/testing/CaseName.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace materials {
namespace {

using TStepPicture = TlxIndicatorLogic::TStepPicture;

// The expected widths fit 17 pixels a step plus one: 1 * 17 + 1 = 18 and 3 * 17 + 1 = 52. A count
// of 0 is raised to 1.
TEST(ControlsIndicator, SizeFollowsTheStepsAndAtLeastOneStepIsKept) {
    TlxIndicatorLogic indicator;
    EXPECT_EQ(indicator.Count(), 1);
    EXPECT_EQ(indicator.Width(), 18);
    EXPECT_EQ(indicator.Height(), 18);
    indicator.SetCount(0);
    EXPECT_EQ(indicator.Count(), 1);
    indicator.SetCount(3);
    EXPECT_EQ(indicator.Width(), 52);
    EXPECT_EQ(indicator.Height(), 18);
}

TEST(ControlsIndicator, PicturesAndPackingOfVisibleSteps) {
    TlxIndicatorLogic indicator;
    int changes = 0;
    indicator.OnChanged = [&] { ++changes; };
    indicator.SetCount(3);
    indicator.SetStep(1);
    EXPECT_EQ(indicator.Picture(0), TStepPicture::Prior);
    EXPECT_EQ(indicator.Picture(1), TStepPicture::Current);
    EXPECT_EQ(indicator.Picture(2), TStepPicture::Next);
    // Hiding step 0 moves the others left: step 1 takes x = 1 and step 2 takes 1 + 17 = 18, while
    // -1 marks the hidden step. CurrentWidth counts the two visible steps, 2 * 17 + 1 = 35, but
    // Width still counts three.
    indicator.SetStepVisible(0, false);
    EXPECT_EQ(indicator.StepX(0), -1);
    EXPECT_EQ(indicator.StepX(1), 1);
    EXPECT_EQ(indicator.StepX(2), 18);
    EXPECT_EQ(indicator.CurrentWidth(), 35);
    EXPECT_EQ(indicator.Width(), 52);
    EXPECT_EQ(changes, 2);
    indicator.SetStepVisible(0, false);
    EXPECT_EQ(changes, 2) << "an unchanged flag is no change";
}

TEST(ControlsIndicator, StepIsKeptWithinTheSteps) {
    TlxIndicatorLogic indicator;
    indicator.SetCount(3);
    indicator.SetStep(7);
    EXPECT_EQ(indicator.Step(), 2);
    // Lowering the count pulls the current step along: two steps end at index 1, so step 2 becomes
    // 1.
    indicator.SetCount(2);
    EXPECT_EQ(indicator.Step(), 1);
    indicator.SetStep(-4);
    EXPECT_EQ(indicator.Step(), 0);
}

TEST(ControlsIndicator, AnchoredLeftAndRightKeepsOnlyRight) {
    EXPECT_EQ(TlxIndicatorLogic::NormalizeAnchors(akLeft | akRight | akTop), unsigned(akRight | akTop));
    EXPECT_EQ(TlxIndicatorLogic::NormalizeAnchors(akTop), unsigned(akLeft | akTop));
}

TEST(ControlsIndicatorWidget, AWrittenSizeIsReplacedAndTheFrameDoesNotPaint) {
    TlxIndicator indicator;
    indicator.Logic().SetCount(3);
    indicator.resize(200, 50);
    EXPECT_EQ(indicator.size(), QSize(52, 18));
    const QImage current = IndicatorPicture(TStepPicture::Current);
    EXPECT_EQ(qAlpha(current.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(current.pixel(8, 8)), 255);
}

// A track bar 180 pixels wide that records the position at each OnChange call, repeated values
// included.
class ControlsTrackBar : public ::testing::Test {
protected:
    void SetUp() override {
        bar.SetWidth(180);
        bar.OnChange = [this] { changes.append(bar.Position()); };
    }
    TlxTrackBarLogic bar;
    QList<int> changes;
};

TEST_F(ControlsTrackBar, ThumbCentreAndFill) {
    bar.SetPosition(50);
    EXPECT_EQ(bar.ThumbCentre(), 89);
    ASSERT_TRUE(bar.FillRect().has_value());
    // QRect::right() is the last column inside the rectangle, so the fill ends one pixel left of
    // the thumb's centre. At position 0 there is no fill at all.
    EXPECT_EQ(bar.FillRect()->right(), 88);
    bar.SetPosition(0);
    EXPECT_EQ(bar.ThumbCentre(), 5);
    EXPECT_FALSE(bar.FillRect().has_value());
    EXPECT_EQ(bar.ThumbPolygon()->boundingRect(), QRect(QPoint(0, 11), QPoint(10, 21)));
}

TEST_F(ControlsTrackBar, PercentModeClampsAndEveryAssignmentIsAChange) {
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    // The key is taken even at the upper end: the position stays 100, yet OnChange runs again and
    // adds the second 100.
    EXPECT_TRUE(bar.KeyDown(Qt::Key_Right));
    EXPECT_EQ(changes, (QList<int>{100, 100}));
    bar.SetMax(10);
    EXPECT_EQ(bar.Properties().Max, 100) << "percent mode keeps its scale";
}

TEST_F(ControlsTrackBar, ClickBesideTheThumbStepsByOneAndDraggingFollowsThePointer) {
    bar.SetPosition(50);
    // The thumb's centre is at 89, so 170 lies to its right and 20 to its left; each press moves
    // the position by one, not to the pointer.
    bar.MouseDown(170, 15, true);
    EXPECT_EQ(bar.Position(), 51);
    bar.MouseDown(20, 15, true);
    EXPECT_EQ(bar.Position(), 50);
    ASSERT_TRUE(bar.OnThumb(89, 15));
    bar.MouseDown(89, 15, true);
    EXPECT_TRUE(bar.Dragging());
    bar.MouseMove(95, true);
    EXPECT_EQ(bar.Position(), 52);
    bar.MouseUp();
    // After the release the pointer no longer moves the thumb, although the flag passed is still
    // true: dragging has to begin with a press on the thumb.
    bar.MouseMove(150, true);
    EXPECT_EQ(bar.Position(), 52);
}

// A bar no wider than its thumb, or a scale of Max <= 0, would divide by zero: it takes no pointer and draws
// neither fill nor thumb.
TEST_F(ControlsTrackBar, NoScaleMeansNoPointerAndNoThumb) {
    bar.SetWidth(10);
    bar.SetPosition(40);
    changes.clear();
    bar.MouseDown(5, 15, true);
    bar.MouseMove(8, true);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(bar.Position(), 40);
    EXPECT_FALSE(bar.ThumbPolygon().has_value());

    TlxTrackBarLogic unscaled;
    // Percent mode has to be switched off first, because in that mode SetMax leaves the scale at
    // 100.
    unscaled.SetPercent(false);
    unscaled.SetMax(0);
    unscaled.SetPosition(5);
    EXPECT_FALSE(unscaled.FillRect().has_value());
    EXPECT_FALSE(unscaled.ThumbPolygon().has_value());
    EXPECT_EQ(unscaled.ThumbCentre(), unscaled.H());
}

TEST(ControlsTrackBarWidget, PaintsWithoutAScale) {
    TlxTrackBar bar;
    bar.resize(180, 40);
    EXPECT_EQ(bar.height(), 23);
    bar.Logic().SetPercent(false);
    bar.Logic().SetMax(-5);
    bar.Logic().SetPosition(3);
    const QImage shot = bar.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST(ControlsPageBar, ClickingAPageStacksItsButtonLastAtTheTopAndTheRestAtTheBottom) {
    QWidget host;
    host.resize(200, 300);
    auto* pages = new QTabWidget(&host);
    for (const char* caption : {"A", "B", "C", "D"}) pages->addTab(new QLabel(QString::fromLatin1(caption)), caption);
    TlxPageControlOutLook outlook(&host);
    outlook.SetPageControl(pages);
    ASSERT_EQ(outlook.Buttons().size(), 4);
    EXPECT_EQ(outlook.Buttons()[2]->objectName(), QStringLiteral("PageBar_Button2"));
    EXPECT_TRUE(pages->tabBar()->isHidden());
    EXPECT_EQ(pages->currentIndex(), 0);
    outlook.Buttons()[2]->click();
    EXPECT_EQ(pages->currentIndex(), 2);
    // Buttons up to and including the current page go to the top, later ones to the bottom: page 2
    // of 4 gives 0, 1, 2 and then 3.
    const TlxPageBarLayout layout = PageBarLayout(4, 2);
    EXPECT_EQ(layout.Top, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(layout.Bottom, (std::vector<int>{3}));
    QStringList order;
    for (QPushButton* b : outlook.StackedButtons()) order << b->text();
    EXPECT_EQ(order, (QStringList{"A", "B", "C", "D"}));
    // QRect::bottom() is the last row inside, hence the + 1 where two edges touch; in a host 300
    // high the last row is 299.
    EXPECT_EQ(outlook.Buttons()[2]->geometry().bottom() + 1, pages->geometry().top());
    EXPECT_EQ(pages->geometry().bottom() + 1, outlook.Buttons()[3]->geometry().top());
    EXPECT_EQ(outlook.Buttons()[3]->geometry().bottom(), 299);
    pages->setTabVisible(1, false);
    pages->setTabText(0, QStringLiteral("AA"));
    outlook.Refresh();
    EXPECT_TRUE(outlook.Buttons()[1]->isHidden());
    EXPECT_EQ(outlook.Buttons()[0]->text(), QStringLiteral("AA"));
}

// One row of the table. Each pixel becomes the mean of its channels, then red gains twice the
// depth and green once, cut off at 255. For (30, 60, 90) and depth 100 the mean is 60, so red is
// 260, cut to 255, green 160 and blue 60.
struct SepiaCase {
    QRgb in;
    int depth;
    QRgb out;
};
class ControlsTransformBitmap : public ::testing::TestWithParam<SepiaCase> {};

TEST_P(ControlsTransformBitmap, GreyThenTintedSaturating) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.fill(GetParam().in);
    TlxImageListTransformer::TransformBitmap(image, GetParam().depth);
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, GetParam().out & 0xFFFFFF);
}
// The test name is made from the depth alone and GoogleTest wants distinct names, so a further row
// needs a depth not yet used.
INSTANTIATE_TEST_SUITE_P(Table, ControlsTransformBitmap,
                         ::testing::Values(SepiaCase{qRgb(30, 60, 90), 0, qRgb(60, 60, 60)},
                                           SepiaCase{qRgb(30, 60, 90), 100, qRgb(255, 160, 60)},
                                           SepiaCase{qRgb(200, 200, 200), 20, qRgb(240, 220, 200)},
                                           SepiaCase{qRgb(10, 10, 10), 200, qRgb(255, 210, 10)}),
    [](const auto& info) { return suite::testing::CaseName("depth", info.param.depth); });

TEST(ControlsImageListTransformer, FollowsItsSourceAndClearsWhenTheSourceGoes) {
    auto* source = new TImageList;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    TlxImageListTransformer greyed;
    greyed.SetTransformMode(tmGrayScale);
    greyed.SetImageList(source);
    // Adding after SetImageList shows that later changes of the source arrive too. Pure red gives
    // 255 / 3 = 85 in each channel.
    source->Add(red);
    ASSERT_EQ(greyed.Count(), 1);
    EXPECT_EQ(greyed.Image(0).pixel(3, 3) & 0xFFFFFF, qRgb(85, 85, 85) & 0xFFFFFF);
    delete source;
    EXPECT_EQ(greyed.ImageList(), nullptr);
    EXPECT_EQ(greyed.Count(), 0);
}

class ControlsImageSelect : public ::testing::Test {
protected:
    // Writes a green square bitmap into the temporary directory and returns its path. The size is
    // in the name, so a second call with the same size replaces the file.
    QString Bitmap(int size) {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(qRgb(0, 128, 0));
        const QString path = dir.filePath(QStringLiteral("b%1.bmp").arg(size));
        image.save(path, "BMP");
        return path;
    }
    QTemporaryDir dir;
    TlxImageSelect picker;
    // Refers into picker, which must stay declared before it, since members are built in order of
    // declaration.
    TlxImageSelectLogic& logic = picker.Logic();
};

TEST_F(ControlsImageSelect, OnlySixteenSquareBitmapsCloseTheDialogUnlessTheWindowAllows) {
    EXPECT_TRUE(logic.CanCloseOn(Bitmap(16)));
    EXPECT_FALSE(logic.CanCloseOn(Bitmap(32)));
    // The handler gets the verdict by reference and can overturn it: the 32 x 32 bitmap refused
    // above now passes.
    logic.OnCanSelect = [](bool& canClose) { canClose = true; };
    EXPECT_TRUE(logic.CanCloseOn(Bitmap(32)));
    EXPECT_TRUE(logic.CanCloseOn(dir.filePath(QStringLiteral("missing.bmp"))));
}

TEST_F(ControlsImageSelect, ChosenFileIsShownAndClearingEmptiesThePicture) {
    int selects = 0, clears = 0;
    logic.OnSelect = [&] { ++selects; };
    logic.OnClear = [&] { ++clears; };
    EXPECT_TRUE(logic.IsEmpty());
    EXPECT_FALSE(picker.ButtonClear()->isEnabled());
    logic.FileChosen(Bitmap(16));
    EXPECT_FALSE(logic.IsEmpty());
    EXPECT_EQ(picker.Combo()->currentIndex(), 0);
    EXPECT_TRUE(picker.ButtonClear()->isEnabled());
    logic.FileChosen(dir.filePath(QStringLiteral("missing.bmp")));
    EXPECT_FALSE(logic.IsEmpty()) << "a file that cannot be read leaves the picture";
    // OnSelect ran for the unreadable file too, so it reports a choice, not a changed picture.
    EXPECT_EQ(selects, 2);
    picker.ButtonClear()->click();
    EXPECT_TRUE(logic.IsEmpty());
    EXPECT_EQ(picker.Combo()->currentIndex(), -1);
    EXPECT_FALSE(picker.ButtonClear()->isEnabled());
    EXPECT_EQ(clears, 1);
}

TEST_F(ControlsImageSelect, PickingFromTheImageList) {
    TImageList images;
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(qRgb(0, 0, 255));
    images.Add(blue);
    images.Add(blue);
    logic.SetImages(&images);
    EXPECT_FALSE(logic.DropDown()) << "without soComboBox the list never opens";
    logic.SetOptions(soComboBox | soSelect | soClear);
    logic.SetImages(&images);
    logic.SetPicture(QImage());
    ASSERT_TRUE(logic.DropDown());
    EXPECT_EQ(picker.Combo()->count(), 2);
    // Closing the list with index 1 makes that image the picture, and the picker then no longer
    // shows the list.
    logic.CloseUp(1);
    EXPECT_FALSE(logic.IsEmpty());
    EXPECT_FALSE(logic.ShowsImages());
    EXPECT_EQ(logic.Picture().pixel(0, 0) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
}

}  // namespace
}  // namespace materials
