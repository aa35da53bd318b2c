#include "platform/pictures/Pictures.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/DamagedPictures.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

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

QString SeedFolder() { return QStringLiteral(SUITE_TEST_DATA_DIR "/fuzz/seeds/"); }

QByteArray SeedFile(const QString& name) {
    QFile file(SeedFolder() + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PicturesTest : public ::testing::TestWithParam<suite::testing::DamagedPicture> {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
};

// Each damaged picture is refused by the guard, whatever format it is read as, before a decoder takes memory or
// time for it, saying why; or, when it is also a harmless picture, read as that picture, whatever the memory it
// is decoded into held before: within 64 MiB of memory.
TEST_P(PicturesTest, DamagedPicturesAreRefusedOrReadAsTheyMayBeQuicklyAndWithLittleMemory) {
    const suite::testing::DamagedPicture& picture = GetParam();
    for (const char* format : {static_cast<const char*>(nullptr), "png", "bmp", "gif", "jpeg", "mng", "tiff"}) {
        SCOPED_TRACE(format ? format : "from the content");
        suite::testing::SoilFreeMemory();
        const suite::testing::PeakMemory peak;
        QString why;
        const QImage image = suite::pictures::ReadPicture(picture.bytes, format, &why);
        EXPECT_LT(peak.GrownMiB(), 64);
        EXPECT_TRUE(suite::testing::ReadAsItMayBe(picture, image)) << image.width() << " x " << image.height();
        EXPECT_EQ(image.isNull(), picture.picture.isNull()) << why.toStdString();
        if (image.isNull()) {
            EXPECT_FALSE(why.isEmpty());
        }
    }
    QByteArray bytes = picture.bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    EXPECT_EQ(suite::pictures::Refusal(device).isEmpty(), !picture.picture.isNull());
    EXPECT_EQ(device.pos(), 0);
}

// The pictures an HTML text names, wherever it names them (an image's address in either quotes, the background of
// the text, a table, a paragraph) and however (the picture's bytes in a data address, its file's name, its file's
// address), come to a document through the guard while it reads the text, lays it out and paints it: a damaged one
// shows as the refused picture (never as nothing, which would let Qt read the file by its name itself), within
// 64 MiB of memory, and a harmless one as itself.
TEST_P(PicturesTest, PicturesAnHtmlTextNamesAnywhereComeThroughTheGuard) {
    const suite::testing::DamagedPicture& picture = GetParam();
    QTemporaryDir folder;
    const QString file = suite::testing::WriteDamagedPicture(folder.path(), picture, QStringLiteral(".mng"));
    ASSERT_FALSE(file.isEmpty());
    const QString addresses[] = {
        QStringLiteral("data:%1;base64,%2").arg(QLatin1String(picture.mime), QString::fromLatin1(picture.bytes.toBase64())),
        file, QUrl::fromLocalFile(file).toString()};
    const QString texts[] = {
        QStringLiteral("<p>Сталь<img src='%1'></p>"),
        QStringLiteral("<body background=\"%1\"><p>Сталь</p></body>"),
        QStringLiteral("<table style=\"background-image: url(%1)\"><tr><td>Сталь</td></tr></table>"),
        QStringLiteral("<p style=\"background-image: url('%1')\">Сталь</p>"),
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.left(80).toStdString());
        for (const QString& text : texts) {
            const QString html = QStringLiteral("<html>") + text.arg(address) + QStringLiteral("</html>");
            SCOPED_TRACE(text.toStdString());
            for (const bool guarded : {false, true}) {
                SCOPED_TRACE(guarded ? "a guarded document" : "a plain document given the resources");
                suite::testing::SoilFreeMemory();
                const suite::testing::PeakMemory peak;
                std::unique_ptr<QTextDocument> document(guarded ? new suite::pictures::GuardedDocument : new QTextDocument);
                if (!guarded) suite::pictures::AddGuardedResources(html, *document);
                document->setHtml(html);
                EXPECT_LT(document->size().width(), 500) << "the picture shows as the refused one or as itself";
                QImage canvas(600, 400, QImage::Format_ARGB32);
                QPainter painter(&canvas);
                document->drawContents(&painter);
                painter.end();
                const QImage shown = document->resource(QTextDocument::ImageResource, QUrl(address)).value<QImage>();
                EXPECT_LT(peak.GrownMiB(), 64);
                EXPECT_TRUE(picture.picture.isNull() ? suite::pictures::IsRefusedPicture(shown)
                                                     : suite::testing::ReadAsItMayBe(picture, shown));
            }
        }
    }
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
            bytes = SeedFile(QStringLiteral("small.gif"));
            size = QSize(1, 1);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(source.save(&buffer, format));
        }
        QString why;
        QByteArray decoded;
        const QImage image = suite::pictures::ReadPicture(bytes, "tiff", &why, &decoded);
        ASSERT_FALSE(image.isNull()) << why.toStdString();
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(decoded, QByteArray(format));
    }
}

// The fuzz seeds hold a picture of every format Qt's image plug-ins read here (named small.<format>), each one
// Qt's own decoder reads; the guard reads the PNG, JPEG, GIF and BMP ones and refuses every other, naming why.
TEST(PicturesGoodTest, OnlyTheFormatsWhoseHeadersTheGuardReadsAreDecoded) {
    EnsureApplication();
    const QSet<QByteArray> read = {"png", "jpeg", "gif", "bmp"};
    QSet<QByteArray> formats;
    for (QByteArray format : QImageReader::supportedImageFormats()) {
        if (format == "jpg") format = "jpeg";
        if (format == "tif") format = "tiff";
        formats.insert(format);
    }
    EXPECT_TRUE(formats.contains("mng") && formats.contains("tiff") && formats.contains("webp"))
        << "the image plug-ins of qt6-image-formats-plugins";
    for (const QByteArray& format : formats) {
        SCOPED_TRACE(format.toStdString());
        const QString name = QStringLiteral("small.") + QLatin1String(format);
        const QByteArray bytes = SeedFile(name);
        ASSERT_FALSE(bytes.isEmpty()) << "no seed " << name.toStdString();
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader plain(&buffer, format);
        EXPECT_FALSE(plain.read().isNull()) << "the seed is no picture of its format";
        QString why;
        const QImage image = suite::pictures::ReadPicture(bytes, format.constData(), &why);
        EXPECT_EQ(image.isNull(), !read.contains(format)) << why.toStdString();
        if (!read.contains(format)) {
            EXPECT_EQ(why, QStringLiteral("The picture is of a format that is not read (only PNG, JPEG, GIF and BMP are)"));
        }
    }
}

// What a picture may cost follows its bytes: beyond 1024 x 1024 pixels, 1024 pixels a byte; a picture whose
// bytes hold its pixels reads at the pixel limit itself.
TEST(PicturesGoodTest, PicturesBeyondAMegapixelNeedTheBytesToHoldThem) {
    EnsureApplication();
    struct Case {
        QSize size;
        bool noise;
        bool read;
    };
    for (const Case& c : {Case{{1024, 1024}, false, true}, Case{{2048, 2048}, false, false},
                          Case{{2048, 2048}, true, true}, Case{{4096, 4096}, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height() << (c.noise ? " noise" : ""));
        QImage source(c.size, QImage::Format_Mono);
        source.fill(1);
        quint32 state = 12345;
        if (c.noise)
            for (int y = 0; y < source.height(); ++y) {
                uchar* line = source.scanLine(y);
                for (int x = 0; x < source.bytesPerLine(); ++x) line[x] = uchar((state = state * 1103515245u + 12345u) >> 24);
            }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, "png"));
        QString why;
        const QImage image = suite::pictures::ReadPicture(bytes, nullptr, &why);
        EXPECT_EQ(image.isNull(), !c.read) << why.toStdString();
        if (!c.read) {
            EXPECT_TRUE(why.startsWith(QStringLiteral("The picture declares more pixels than its "))) << why.toStdString();
        }
    }
}

// The decoder passes over the whole picture for each scan of a JPEG: more than 64 (encoders write about ten) are
// refused before it runs.
TEST(PicturesGoodTest, AJpegOfMoreThanSixtyFourScansIsRefused) {
    EnsureApplication();
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(qRgb(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "jpeg"));
    const qsizetype scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = bytes.lastIndexOf(QByteArray("\xFF\xD9", 2));
    ASSERT_GT(scan, 0);
    ASSERT_GT(end, scan);
    for (const int scans : {64, 65}) {
        const QByteArray many = bytes.left(scan) + bytes.mid(scan, end - scan).repeated(scans) + bytes.mid(end);
        QString why;
        (void)suite::pictures::ReadPicture(many, nullptr, &why);
        EXPECT_EQ(why == QStringLiteral("The picture is too costly to decode: 65 scans (64 at most)"), scans == 65)
            << scans << ": " << why.toStdString();
    }
}

// A device or a pipe named as a picture file is not read: it may never end, or never answer.
TEST(PicturesGoodTest, OnlyRegularFilesAreReadAsPictures) {
    EnsureApplication();
    QString why;
    EXPECT_TRUE(suite::pictures::ReadPicture(QStringLiteral("/dev/zero"), nullptr, &why).isNull());
    EXPECT_EQ(why, QStringLiteral("No picture file: /dev/zero"));
    QTextDocument document;
    const QString html = QStringLiteral("<body background=\"/dev/zero\"><img src=\"file:///dev/zero\"></body>");
    suite::pictures::AddGuardedResources(html, document);
    document.setHtml(html);
    EXPECT_GT(document.size().width(), 0);
}

}  // namespace
