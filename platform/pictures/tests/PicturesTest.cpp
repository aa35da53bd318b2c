#include "platform/pictures/Pictures.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/DamagedPictures.h"

#include <QBuffer>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The application, and Qt's image plug-ins loaded (what the first read of a program pays once, not a picture).
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "suite_pictures_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    new QGuiApplication(argc, argv);
    suite::testing::WarmUpPictureDecoders();
}

QByteArray SeedFile(const char* name) {
    QFile file(QStringLiteral(SUITE_TEST_DATA_DIR "/fuzz/seeds/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PicturesTest : public ::testing::TestWithParam<suite::testing::DamagedPicture> {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
};

// Each damaged picture is refused by the guard, whatever format it is read as, before a decoder takes memory or
// time for it: within 100 ms and 64 MiB, saying why.
TEST_P(PicturesTest, DamagedPicturesAreRefusedQuicklyAndWithLittleMemory) {
    const suite::testing::DamagedPicture& picture = GetParam();
    for (const char* format : {static_cast<const char*>(nullptr), "png", "bmp", "gif", "jpeg"}) {
        SCOPED_TRACE(format ? format : "from the content");
        const suite::testing::PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        QString why;
        const QImage image = suite::pictures::ReadPicture(picture.bytes, format, &why);
        EXPECT_LT(timer.elapsed(), 100);
        EXPECT_LT(peak.GrownMiB(), 64);
        EXPECT_TRUE(image.isNull()) << image.width() << " x " << image.height();
        EXPECT_FALSE(why.isEmpty());
    }
    QByteArray bytes = picture.bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    EXPECT_FALSE(suite::pictures::Refusal(device).isEmpty());
    EXPECT_EQ(device.pos(), 0);
}

INSTANTIATE_TEST_SUITE_P(Damaged, PicturesTest, ::testing::ValuesIn(suite::testing::DamagedPictures()),
                         suite::testing::NameOf<&suite::testing::DamagedPicture::name>());

// Pictures that are whole are read as before, the format told from the content.
TEST(PicturesGoodTest, WholePicturesOfEveryFormatAreRead) {
    EnsureApplication();
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(qRgb(200, 10, 10));
    for (const char* format : {"png", "bmp", "jpeg", "gif"}) {
        SCOPED_TRACE(format);
        QByteArray bytes;
        QSize size = source.size();
        if (QByteArray(format) == "gif") {
            // Qt writes no GIF: a small one of the fuzz seeds.
            bytes = SeedFile("small.gif");
            size = QSize(1, 1);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(source.save(&buffer, format));
        }
        QString why;
        QByteArray decoded;
        const QImage image = suite::pictures::ReadPicture(bytes, nullptr, &why, &decoded);
        ASSERT_FALSE(image.isNull()) << why.toStdString();
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(decoded, QByteArray(format));
    }
}

}  // namespace
