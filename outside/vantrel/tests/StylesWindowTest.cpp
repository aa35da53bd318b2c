// The host's styles window: every system style listed with a sample the library's line painter drew;
// a picture of the window is kept with the test run's artifacts.
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "ornil2/base/options/tests/ProgramWorld.h"
#include "outside/vantrel/StylesWindow.h"

using outside::vantrel::StylesWindow;

TEST(StylesWindow, ListsTheSystemStylesWithTheirSamplesAndClosesOnEscape) {
    int argc = 1;
    char name[] = "outside_vantrel_styles_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ornil2::testing::ProgramWorld world(u"vantrel");
    {
        StylesWindow window;
        window.show();
        ASSERT_EQ(window.List()->count(), 24);
        EXPECT_TRUE(window.List()->item(10)->text().startsWith("10  ISO 02")) << window.List()->item(10)->text().toStdString();
        // A dashed sample has ink and gaps across its middle row; a solid one only ink between its margins.
        auto inked = [](const QImage& sample) {
            int n = 0;
            for (int x = 0; x < sample.width(); ++x) n += (sample.pixel(x, sample.height() / 2) & 0xFFFFFF) != 0xFFFFFF;
            return n;
        };
        const QImage solid = outside::vantrel::PaintStyleSample(1, StylesWindow::kSampleSize);
        const QImage dashed = outside::vantrel::PaintStyleSample(10, StylesWindow::kSampleSize);
        EXPECT_GT(inked(solid), 150);
        EXPECT_GT(inked(dashed), 60);
        EXPECT_LT(inked(dashed), inked(solid));
        const QImage shot = window.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QStringLiteral(VANTREL_ARTIFACT_DIR "/vantrel-styles.png")));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &escape);
        EXPECT_FALSE(window.isVisible());
    }
    ornil2::shutdown();
}
