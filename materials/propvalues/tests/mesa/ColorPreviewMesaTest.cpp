// The colour editor's preview drawn by Mesa: runs under xvfb-run on the xcb platform (Qt makes no GL context without
// a display).
#include <gtest/gtest.h>

#include "materials/propvalues/ColorPreview.h"
#include "materials/propvalues/PropValueEditors.h"
#include "materials/controls/TrackBar.h"

#include "platform/objectmodel/System.h"
#include "platform/testing/Waiting.h"
#include "materials/model/BusinessModel.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTabWidget>

namespace materials {
namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(ColorPreviewMesa, TheSphereTakesTheColourAndNothingIsDrawnWhileNothingChanges) {
    ASSERT_TRUE(ColorPreviewAvailable()) << "an X display with OpenGL (xvfb-run, Mesa)";
    om::System system(BusinessTypeSystem());
    auto editor = CreatePropValueEditor(pvecColor, system);
    auto& color = dynamic_cast<TfrmColorPropValueEditor&>(*editor);
    ASSERT_NE(color.Preview(), nullptr);
    color.resize(480, 260);
    color.Pages()->setCurrentIndex(1);
    TColorPreview& preview = *color.Preview();
    // A frame ends with its swap: the first after the window is shown, then the one the colour asks for.
    const auto drawnSince = [&preview](int count) {
        return suite::testing::WaitForSignal(&preview, &QOpenGLWidget::frameSwapped,
                                             [&preview, count] { return preview.PaintCount() > count; });
    };
    color.show();
    ASSERT_TRUE(drawnSince(0));
    settle();
    TColorOptics red;
    red.Red = 255;
    red.Green = 0;
    red.Blue = 0;
    const int shown = preview.PaintCount();
    preview.SetColor(red);
    ASSERT_TRUE(drawnSince(shown));
    settle();
    const QImage picture = color.Preview()->grabFramebuffer();
    ASSERT_FALSE(picture.isNull());
    picture.save(QDir(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR)).filePath(QStringLiteral("ColorPreviewMesa.png")));
    // The middle of the sphere is lit red; a corner shows the white background or a black square.
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(middle.red(), 100);
    EXPECT_LT(middle.green(), middle.red());
    const QColor corner = picture.pixelColor(1, 1);
    EXPECT_TRUE(corner == QColor(Qt::white) || corner.value() < 40) << corner.name().toStdString();
    // Idle moments draw nothing; a slider draws once more.
    const int drawn = color.Preview()->PaintCount();
    settle();
    EXPECT_EQ(color.Preview()->PaintCount(), drawn);
    color.Slider(4)->Logic().SetPosition(70);
    settle();
    EXPECT_GT(color.Preview()->PaintCount(), drawn);
    EXPECT_EQ(color.Preview()->Color().Optics[4], 70);
    color.grab().save(QDir(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR)).filePath(QStringLiteral("ColorEditorOptics.png")));
}

}  // namespace
}  // namespace materials

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
