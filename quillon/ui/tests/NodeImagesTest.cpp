#include "quillon/ui/NodeImages.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/Favorites.h"
#include "quillon/component/TreeNodes.h"
#include "platform/testing/DamagedPictures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace quillon {
namespace {

TEST(UiNodeImagesTest, ANodeWithoutPictureGetsTheBuiltInOneOfItsKind) {
    struct Case {
        quint8 type;
        quint8 favoriteTarget;
        int image;
    };
    // Folders 1, a favourite pointing to a folder 4, everything else 0; a missing file counts as none.
    for (const Case& c : {Case{ntPartFolder, 0, 1}, Case{ntKTEFolder, 0, 1}, Case{ntTKRFolder, 0, 1},
                          Case{ntTKRLazyFolder, 0, 1}, Case{ntFavoriteFolder, 0, 1}, Case{ntPartClass, 0, 0},
                          Case{ntTKR, 0, 0}, Case{ntFavorite, ntPartFolder, 4}, Case{ntFavorite, ntTKRLazyFolder, 4},
                          Case{ntFavorite, ntPartClass, 0}, Case{ntFavorite, ntFavoriteFolder, 0}}) {
        FavoriteNode node(QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("P"), c.type);
        node.FavNodeType = c.favoriteTarget;
        node.ImageFile = c.type == ntPartClass ? QStringLiteral("/nonexistent/picture.jpg") : QString();
        LoadNodeImages(node);
        EXPECT_TRUE(node.HasLoadedImage);
        EXPECT_EQ(node.SImage, c.image) << int(c.type) << " " << int(c.favoriteTarget);
        EXPECT_EQ(node.BImage, c.image) << int(c.type);
    }
}

QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    return image;
}

TEST(UiNodeImagesTest, ALoneJpegGivesBothPicturesAndTheBigOneIsFramed) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bolt.jpg"));
    QImage white(200, 120, QImage::Format_RGB888);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(file, "JPEG", 95));
    PartNode node(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("P"), ntPartClass);
    node.ImageFile = file;
    LoadNodeImages(node);
    ASSERT_GE(node.SImage, TreeImages::kBuiltInCount);
    ASSERT_GE(node.BImage, TreeImages::kBuiltInCount);
    const QImage small = TreeImages::Get().Small().Image(node.SImage);
    const QImage big = TreeImages::Get().Big().Image(node.BImage);
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(big.size(), QSize(96, 96));
    // Two black pixels on every side, the inside white.
    for (int i = 0; i < 96; ++i)
        for (int edge : {0, 1, 94, 95}) {
            EXPECT_EQ(big.pixelColor(i, edge), QColor(Qt::black)) << i << "," << edge;
            EXPECT_EQ(big.pixelColor(edge, i), QColor(Qt::black)) << edge << "," << i;
        }
    EXPECT_GT(big.pixelColor(48, 48).lightness(), 240);
    EXPECT_GT(small.pixelColor(8, 8).lightness(), 240);
}

TEST(UiNodeImagesTest, ANonJpegWithItsSmallCompanionGetsNoBigPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(pattern(40, 40).save(dir.filePath(QStringLiteral("nut.png"))));
    QImage red(16, 16, QImage::Format_RGB888);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("nuts16.bmp")), "BMP"));
    PartNode node(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("P"), ntPartClass);
    node.ImageFile = dir.filePath(QStringLiteral("nut.png"));
    LoadNodeImages(node);
    EXPECT_GE(node.SImage, TreeImages::kBuiltInCount);
    EXPECT_EQ(TreeImages::Get().Small().Image(node.SImage).pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(node.BImage, 0);
}

TEST(UiNodeImagesTest, ShrinkingAveragesOverlappingWindowsOfTheSource) {
    // 4 x 4 to 2 x 2: each window runs over rows/columns round(start) .. round(end), the end clamped to the
    // last one, the next window starting where the last ended.
    QImage image = pattern(4, 4);
    const QImage source = image;
    ShrinkBitmap(image, 2, 2);
    ASSERT_EQ(image.size(), QSize(2, 2));
    const auto average = [&](int x0, int x1, int y0, int y1) {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const QColor c = source.pixelColor(x, y);
                r += c.red();
                g += c.green();
                b += c.blue();
                ++n;
            }
        return QColor(RoundHalfUp(double(r) / n), RoundHalfUp(double(g) / n), RoundHalfUp(double(b) / n));
    };
    EXPECT_EQ(image.pixelColor(0, 0), average(0, 2, 0, 2));
    EXPECT_EQ(image.pixelColor(1, 0), average(2, 3, 0, 2));
    EXPECT_EQ(image.pixelColor(0, 1), average(0, 2, 2, 3));
    EXPECT_EQ(image.pixelColor(1, 1), average(2, 3, 2, 3));
}

// Pictures of a few bytes that declare millions of pixels (a GIF screen of 1273 x 15872, bitmaps of 3276805 x 1 and
// 5 x 2359297, GIF frames of 7 x 4 on logical screens of 8455 x 1273, 55551 x 255 and 63239 x 253, which the decoder
// paints on and does not report) are refused from their headers, at once; a picture at the limit still reads.
TEST(UiNodeImagesTest, APictureDeclaringMorePixelsThanTheLimitIsRefusedAtOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"regression-huge-gif-screen", "1273 x 15872"},     {"regression-wide-bmp", "3276805 x 1"},
        {"regression-tall-bmp", "5 x 2359297"},             {"regression-gif-screen-8455x1273", "8455 x 1273"},
        {"regression-gif-screen-55551x255", "55551 x 255"}, {"regression-gif-screen-63239x253", "63239 x 253"},
    };
    for (const auto& [name, size] : cases) {
        QString error;
        const QImage picture =
            ReadPicture(QStringLiteral(SUITE_SOURCE_DIR "/quillon/ui/fuzz/seeds-pictures/") + QLatin1String(name), nullptr, &error);
        EXPECT_TRUE(picture.isNull()) << name;
        EXPECT_EQ(error, QStringLiteral("The picture is too large: ") + QLatin1String(size)) << name;
    }

    // Pixels whose bytes the file holds: a picture of that many pixels in a few bytes is refused too.
    QImage large(kMaxPictureSide, int(kMaxPicturePixels / kMaxPictureSide), QImage::Format_Mono);
    quint32 state = 1;
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.bytesPerLine(); ++x) large.scanLine(y)[x] = uchar((state = state * 1103515245u + 12345u) >> 24);
    QByteArray bytes;
    QBuffer out(&bytes);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.save(&out, "PNG"));
    QBuffer in(&bytes);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadPicture(in).size(), large.size());
}

// The damaged pictures, as the picture of a node (the file beside it named as its JPEG, the trees' icons reduced
// and stretched from it) and as a class picture or preview: each refused (the node keeps its built-in picture) or
// read as the harmless picture it also is, within 64 MiB of memory.
TEST(UiNodeImagesTest, DamagedPicturesAreRefusedOrReadAsTheyMayBeQuicklyAndWithLittleMemory) {
    suite::testing::WarmUpPictureDecoders();
    QTemporaryDir dir;
    for (const suite::testing::DamagedPicture& damaged : suite::testing::DamagedPictures()) {
        SCOPED_TRACE(damaged.name);
        const QString file = suite::testing::WriteDamagedPicture(dir.path(), damaged, QStringLiteral(".jpg"));
        ASSERT_FALSE(file.isEmpty());
        suite::testing::SoilFreeMemory();
        const suite::testing::PeakMemory peak;
        PartNode node(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("P"), ntPartClass);
        node.ImageFile = file;
        LoadNodeImages(node);
        const QImage picture = ReadPicture(file);
        EXPECT_LT(peak.GrownMiB(), 64);
        EXPECT_TRUE(suite::testing::ReadAsItMayBe(damaged, picture));
        if (damaged.picture.isNull()) {
            EXPECT_EQ(node.SImage, TreeImages::kItemImage);
            EXPECT_EQ(node.BImage, TreeImages::kItemImage);
        }
    }
}

// A PNG of 296 bytes whose text chunk after the picture declares 922 MB: refused before the decoder allocates and
// clears that much; the same picture with its chunks whole still reads.
TEST(UiNodeImagesTest, APngWhoseChunkRunsPastTheEndIsRefusedAtOnce) {
    QFile file(QStringLiteral(SUITE_SOURCE_DIR "/quillon/ui/fuzz/seeds-pictures/regression-png-chunk-past-end"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QBuffer damaged(&bytes);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    QString error;
    EXPECT_TRUE(ReadPicture(damaged, nullptr, &error).isNull());
    EXPECT_EQ(error, QStringLiteral("The picture is damaged: a part of it runs past the end of the file"));
    EXPECT_EQ(damaged.pos(), 0);

    // The picture's chunks up to its data, then its end: the text chunks go.
    const qsizetype text = bytes.indexOf("tEXt") - 4;
    const qsizetype end = bytes.lastIndexOf("IEND") - 4;
    ASSERT_GT(text, 8);
    ASSERT_GT(end, text);
    QByteArray whole = bytes.left(text) + bytes.mid(end);
    QBuffer sound(&whole);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadPicture(sound, nullptr, &error).size(), QSize(3, 3)) << error.toStdString();
}

TEST(UiNodeImagesTest, SmallRoutines) {
    EXPECT_TRUE(IsJpgFile(QStringLiteral("a.JPG")));
    EXPECT_TRUE(IsJpgFile(QStringLiteral("ajpg")));
    EXPECT_FALSE(IsJpgFile(QStringLiteral("a.jpeg")));
    EXPECT_EQ(StripExtension(QStringLiteral("a.b.jpg")), "a.b");
    EXPECT_EQ(StripExtension(QStringLiteral("noext")), "");
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(2.49), 2);
    EXPECT_EQ(RoundHalfUp(0), 0);
    for (int code = 0; code < 20; ++code) {
        const bool known = code == 1 || code == 2 || code == 3 || code == 4 || code == 5 || code == 6 || code == 8 ||
                           code == 11 || code == 12;
        EXPECT_EQ(ToNodeType(code), known ? code : 0) << code;
    }
    QImage image = pattern(10, 10);
    EXPECT_TRUE(StretchBitmap(image, 30, 20));
    EXPECT_EQ(image.size(), QSize(30, 20));
    QImage none;
    EXPECT_FALSE(StretchBitmap(none, 30, 20));
}

TEST(UiNodeImagesTest, WaitIndicatorOrbitsAndSteps) {
    WaitIndicator small;
    small.Start(15, 15);
    EXPECT_EQ(small.Orbit(), 10);
    small.Stop();
    WaitIndicator indicator;
    indicator.Start(20, 20);
    EXPECT_EQ(indicator.Orbit(), 16);
    // The first step of the first cycle: angle 45, a black dot of 5 and a button-face dot of 4 there.
    EXPECT_EQ(indicator.Angle(), 45);
    EXPECT_EQ(indicator.Step(), 1);
    auto dots = indicator.Dots();
    ASSERT_EQ(dots.size(), 2u);
    // cos 45 x 16 = 11.31 -> 11.
    EXPECT_EQ(dots[0].centre, QPoint(20 - 11, 20 - 11));
    EXPECT_EQ(dots[0].radius, 5);
    EXPECT_EQ(dots[0].colour, WaitIndicator::Dot::Black);
    EXPECT_EQ(dots[1].radius, 4);
    EXPECT_EQ(dots[1].colour, WaitIndicator::Dot::ButtonFace);
    // Steps 2-4 go back 45 degrees each; then the angle moves on by 45.
    indicator.Advance();
    EXPECT_EQ(indicator.Dots()[0].centre, QPoint(20 - 16, 20));
    indicator.Advance();
    indicator.Advance();
    EXPECT_EQ(indicator.Step(), 4);
    EXPECT_EQ(indicator.Dots()[0].colour, WaitIndicator::Dot::Gray);
    indicator.Advance();
    EXPECT_EQ(indicator.Angle(), 90);
    EXPECT_EQ(indicator.Step(), 1);
    // A stop is seen at the end of the cycle.
    indicator.Stop();
    EXPECT_TRUE(indicator.IsRunning());
    indicator.Advance();
    indicator.Advance();
    indicator.Advance();
    indicator.Advance();
    EXPECT_FALSE(indicator.IsRunning());
    EXPECT_EQ(indicator.Angle(), 90);
}

}  // namespace
}  // namespace quillon
