/*
 * Tests the helpers for words in delimited text, picture drawing, the edit state panel, the About
 * command, grid selection and editable controls. Tests that create widgets, pixmaps or icons call
 * formstest::EnsureApplication first, because Qt needs an application object for them. Widgets,
 * models and canvases are local to the test that uses them.
 */
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/tests/FormsTestApp.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

using namespace materials;

namespace {

struct NthWordCase {
    int n;
    const char* text;
    const char* word;
    // Counted from 1 in characters; 0 means that the text has no such word.
    int start;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failing row would be printed as raw bytes.
void PrintTo(const NthWordCase& c, std::ostream* os) { *os << "word " << c.n << " of " << c.text; }
class FormsNthWordTest : public ::testing::TestWithParam<NthWordCase> {};

TEST_P(FormsNthWordTest, RunsOfDelimitersAreOneGap) {
    const QSet<QChar> dots{QLatin1Char('.')};
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(ExtractNthWord(GetParam().n, text, dots), QString::fromUtf8(GetParam().word));
    EXPECT_EQ(WordStartPosition(GetParam().n, text, dots), GetParam().start);
}
// In "сталь.20." the five letters and the dot take positions 1 to 6, so "20" starts at 7. Counted
// in UTF-8 bytes it would be 12, so the row also proves that characters are counted.
INSTANTIATE_TEST_SUITE_P(Table, FormsNthWordTest, ::testing::Values(
    NthWordCase{2, "a..b", "b", 4}, NthWordCase{1, "..a..b", "a", 3}, NthWordCase{3, "a..b", "", 0},
    NthWordCase{0, "a", "", 0}, NthWordCase{2, "сталь.20.", "20", 7}, NthWordCase{1, "", "", 0}),
    suite::testing::NameOfRow<&NthWordCase::text>());

TEST(FormsWords, CountIgnoresLeadingTrailingAndDoubledDelimiters) {
    const QSet<QChar> delimiters{QLatin1Char(' '), QLatin1Char(',')};
    EXPECT_EQ(CountWords(QStringLiteral(" a, b ,,c "), delimiters), 3);
    EXPECT_EQ(CountWords(QStringLiteral(",,"), delimiters), 0);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
    EXPECT_EQ(IfThenStr(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
}

TEST(FormsDrawing, PictureCentredAndNeverOutsideTheRectangle) {
    // The spare width 21 - 16 = 5 halves to 2, giving x = 10 + 2 = 12; the spare height of 1
    // halves to 0, giving y = 20.
    EXPECT_EQ(CenteredImageOrigin(QRect(10, 20, 21, 17), QSize(16, 16)), QPoint(12, 20));
    // Plain centring would give (8 - 16) / 2 = -4 on both axes; the origin is held at the
    // rectangle's corner instead.
    EXPECT_EQ(CenteredImageOrigin(QRect(0, 0, 8, 8), QSize(16, 16)), QPoint(0, 0));
}

TEST(FormsDrawing, NegativeIndexOnlyFillsTheBackground) {
    formstest::EnsureApplication();
    TdmCommonUtils utils;
    QImage canvas(20, 20, QImage::Format_ARGB32);
    // Black at the start, so that white at the centre can only come from the painter's brush.
    canvas.fill(Qt::black);
    {
        // The block ends this painter before the pixel is read, and before the second one begins:
        // an image takes one active painter at a time.
        QPainter painter(&canvas);
        painter.setBrush(Qt::white);
        DrawImageCentered(painter, canvas.rect(), -1, utils.ImageList);
    }
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white));
    {
        QPainter painter(&canvas);
        painter.setBrush(Qt::white);
        DrawImageCentered(painter, canvas.rect(), 5, utils.ImageList);
    }
    // This proves that something was drawn only as long as picture 5 is not white at the canvas
    // centre; choose another index with that in mind.
    EXPECT_NE(canvas.pixelColor(10, 10), QColor(Qt::white));
}

TEST(FormsDrawing, DisabledCommandsShowTheirPictureGreyed) {
    formstest::EnsureApplication();
    TdmCommonUtils utils;
    // One index has to find the same command's picture in both lists, so neither may be longer.
    ASSERT_EQ(utils.ImageListDisabled.Count(), utils.ImageList.Count());
    const QIcon icon = CommonIcon(5);
    const QImage normal = icon.pixmap(16, 16, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(16, 16, QIcon::Disabled).toImage();
    int coloured = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QColor n = normal.pixelColor(x, y), d = disabled.pixelColor(x, y);
            // A fully transparent pixel shows no colour, so its channels are not compared.
            if (n.alpha() == 0) continue;
            // Each visible pixel is the grey of its colour's mean, (r + g + b) div 3, within the rounding of the
            // icon's own conversions of partly transparent pixels.
            const int grey = (n.red() + n.green() + n.blue()) / 3;
            for (const int channel : {d.red(), d.green(), d.blue()}) EXPECT_NEAR(channel, grey, 1) << x << ',' << y;
            EXPECT_EQ(d.alpha(), n.alpha()) << x << ',' << y;
            if (n.red() != n.green() || n.green() != n.blue()) ++coloured;
        }
    // A picture that is grey already would pass the loop without proving any conversion, so at
    // least one coloured pixel is required.
    EXPECT_GT(coloured, 0) << "the picture tested has colours";
}

TEST(FormsEditState, PanelTellsReadingOrEditing) {
    formstest::EnsureApplication();
    QLabel panel;
    ShowEditState(&panel, true);
    EXPECT_EQ(panel.text(), QStringLiteral("Редактирование"));
    // The picture is read back from a dynamic property of the label; if it were not set, toInt
    // would give 0 and the check would fail.
    EXPECT_EQ(panel.property("imageIndex").toInt(), 78);
    ShowEditState(&panel, false);
    EXPECT_EQ(panel.text(), QStringLiteral("Чтение"));
    EXPECT_EQ(panel.property("imageIndex").toInt(), 77);
}

TEST(FormsEditState, ClickOnThePanelRunsTheActionOnlyWhileEnabled) {
    formstest::EnsureApplication();
    QLabel panel;
    QAction editMode;
    editMode.setCheckable(true);
    TriggerOnClick(&panel, &editMode);
    // Sends only the release, with no press before it, so the release by itself has to run the
    // action. sendEvent delivers it before returning, and the result can be checked at once.
    auto click = [&] {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &release);
    };
    click();
    EXPECT_TRUE(editMode.isChecked());
    click();
    EXPECT_FALSE(editMode.isChecked());
    editMode.setEnabled(false);
    click();
    // The action was unchecked before it was disabled, so a click that still got through would
    // show here as checked.
    EXPECT_FALSE(editMode.isChecked());
}

// No Extensions library beside the program (none is beside this test program): the About command opens no window
// and says nothing. (The box itself: the program's tests, beside which the library is.)
TEST(FormsAboutBox, MissingLibraryDoesNothing) {
    formstest::EnsureApplication();
    QStringList opened;
    // Should a modal box open, its own event loop runs this, which notes the title and closes the
    // box, so that the test fails instead of hanging.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened << modal->windowTitle();
            modal->close();
        }
    });
    ShowAboutBox(nullptr);
    // With no box opened the timer is still waiting. It has to fire here, while the captured list
    // exists, and not in the event loop of a later test.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
}

}  // namespace

#include "materials/model/BusinessModel.h"

#include <QStandardItemModel>
#include <QTableView>

namespace {

TEST(FormsGrids, SelectedRecordsInSelectionOrderElseTheFocusedOneEachOnce) {
    formstest::EnsureApplication();
    auto system = CreateBusinessSystem();
    om::Object* steel = system->create(u"Material");
    om::Object* copper = system->create(u"Material");
    QStandardItemModel model(3, 2);
    const auto put = [&](int row, om::Object* object) {
        // The object travels as an integer holding its address, in column 0 only; the model does
        // not own it.
        model.setData(model.index(row, 0), QVariant::fromValue(reinterpret_cast<quintptr>(object)), kTreeNodeObjectRole);
    };
    put(0, steel);
    put(1, copper);
    // Steel stands in two rows, so that a repeated object can be seen to be dropped.
    put(2, steel);
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::MultiSelection);

    std::vector<om::Object*> objects;
    CollectSelectedGridObjects(&view, objects);
    EXPECT_TRUE(objects.empty());
    // NoUpdate moves the focus without selecting anything, which leaves the focused record as the
    // only source. The index is in column 1 while the object is in column 0, so the lookup has to
    // go by row.
    view.selectionModel()->setCurrentIndex(model.index(1, 1), QItemSelectionModel::NoUpdate);
    CollectSelectedGridObjects(&view, objects);
    EXPECT_EQ(objects, std::vector<om::Object*>{copper});

    objects.clear();
    // Under MultiSelection each call adds its row to the selection. The rows give steel, copper
    // and steel again, and the repeat is left out.
    view.selectRow(2);
    view.selectRow(1);
    view.selectRow(0);
    CollectSelectedGridObjects(&view, objects);
    EXPECT_EQ(objects, (std::vector<om::Object*>{steel, copper}));
    EXPECT_EQ(GetGridRecordObject(model.index(1, 1), 0), copper);
    // The second argument is the column searched for the object; column 1 holds none, so the
    // result is null.
    EXPECT_EQ(GetGridRecordObject(model.index(1, 0), 1), nullptr);
}

}  // namespace

#include "materials/forms/CommonStyles.h"
#include "platform/testing/CaseName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

TEST(FormsCommonStyles, ControlsSwitchBetweenEditingAndShowing) {
    formstest::EnsureApplication();
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    auto* check = new QCheckBox(&window);
    // The casts give the braced list one element type; three different pointer types could not be
    // deduced.
    for (QWidget* control : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(check)}) {
        TcxCommonStyles::SetControlEditable(control, false);
    }
    // A line edit turns read-only but stays enabled, so its text can still be selected and copied.
    // The combo box and the check box are disabled instead.
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    TcxCommonStyles::SetControlEditable(edit, true);
    TcxCommonStyles::SetControlEditable(check, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(check->isEnabled());
    // A null control is accepted; the check is that the call returns.
    TcxCommonStyles::SetControlEditable(nullptr, true);
}

}  // namespace
