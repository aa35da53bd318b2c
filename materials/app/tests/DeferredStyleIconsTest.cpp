#include "materials/app/DeferredStyleIcons.h"

#include "materials/app/tests/AppTestApplication.h"

#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QStyleFactory>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

using namespace materials;

namespace {

// Whether an image format plugin of Qt is mapped into this process.
bool ImagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("/imageformats/");
}

TEST(DeferredStyleIcons, MakesTheIconAtItsFirstUseOnly) {
    AppTestApplication();
    int made = 0;
    const QIcon icon = DeferredIcon([&] {
        ++made;
        QPixmap picture(8, 8);
        picture.fill(Qt::red);
        return QIcon(picture);
    });
    QIcon copy = icon;
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(copy.pixmap(8, 8).toImage().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(made, 1);
    // A copy changed keeps what it was given and leaves the first as it was.
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    copy.addPixmap(blue);
    EXPECT_EQ(copy.availableSizes().size(), 2);
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(8, 8)});
}

// Every standard icon of the deferring style is the style's own: the same pictures at every size, the same sizes,
// the same null icons.
TEST(DeferredStyleIcons, AnswersAsTheStyleItDefers) {
    AppTestApplication();
    const QString name = QApplication::style()->name();
    TDeferredIconsStyle deferring(name);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
    for (int sp = QStyle::SP_TitleBarMenuButton; sp <= int(QStyle::SP_LineEditClearButton); ++sp) {
        const auto standard = QStyle::StandardPixmap(sp);
        SCOPED_TRACE(sp);
        const QIcon deferred = deferring.standardIcon(standard);
        const QIcon own = plain->standardIcon(standard);
        ASSERT_EQ(deferred.isNull(), own.isNull());
        EXPECT_EQ(deferred.availableSizes(), own.availableSizes());
        EXPECT_EQ(deferred.name(), own.name());
        for (const int size : {12, 16, 24, 32, 48}) {
            EXPECT_EQ(deferred.actualSize(QSize(size, size)), own.actualSize(QSize(size, size)));
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                EXPECT_EQ(deferred.pixmap(size, mode).toImage(), own.pixmap(size, mode).toImage()) << size << " " << mode;
        }
    }
}

// A menu bar and a tool bar made (each asks for its extension button's picture) load no image format plugin; the
// picture drawn loads them, as Qt's image reader does for any picture.
TEST(DeferredStyleIcons, BarsMadeLoadNoImagePlugin) {
    AppTestApplication();
    ASSERT_FALSE(ImagePluginLoaded());
    DeferStyleIcons();
    QMenuBar menuBar;
    QToolBar toolBar;
    menuBar.addMenu(QStringLiteral("Файл"));
    toolBar.addAction(QStringLiteral("Открыть"));
    EXPECT_FALSE(ImagePluginLoaded());
    const QIcon extension = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_FALSE(extension.pixmap(16, 16).isNull());
    EXPECT_TRUE(ImagePluginLoaded());
}

}  // namespace
