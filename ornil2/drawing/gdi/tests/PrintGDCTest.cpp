// The printer and metafile contexts, driven by the host's raster tool through its sheet of styles: a sheet
// printed to PDF reads back (through poppler's pdftocairo and pdftoppm) as the picture the raster tool draws, and a
// metafile plays back the very pixels of the drawing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainterPath>
#include <QTemporaryDir>

#include "ornil2/drawing/gdi/PrintGDC.h"
#include "outside/vantrel/RasterDraw.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/DamagedPictures.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"

using namespace ornil2;
namespace vantrel = outside::vantrel;

namespace {

TEST(Ornil2PrintGDC, APrinterContextPrintsPagesAtThePrintersResolutionAndTakesAnyCoordinate) {
    QTemporaryDir dir;
    PrinterGDC printer(dir.filePath("page.pdf"), QPageSize(QPageSize::A5), 150);
    EXPECT_EQ(printer.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(printer.GetDPI_X(), 150);
    EXPECT_EQ(printer.GetDeviceCaps(HORZSIZE), 148);
    EXPECT_EQ(printer.GetDeviceCaps(VERTSIZE), 210);
    EXPECT_TRUE(printer.IsBigCoordinates());
    EXPECT_FALSE(printer.IsMetafileDC());
    EXPECT_TRUE(printer.EndPage());
    EXPECT_TRUE(printer.EndDoc());
    EXPECT_EQ(printer.PagesPrinted(), 2);
    EXPECT_FALSE(printer.EndPage()) << "an ended document takes no page";
    EXPECT_GT(QFileInfo(dir.filePath("page.pdf")).size(), 0);
}

TEST(Ornil2PrintGDC, ASheetPrintedToPdfReadsBackAsTheRasterToolsPicture) {
    SUITE_REQUIRE_PROGRAM(pdftoppm, "pdftoppm", "poppler-utils");
    SUITE_REQUIRE_PROGRAM(pdftocairo, "pdftocairo", "poppler-utils");
    QTemporaryDir dir;
    // At 72 dpi a pixel of the sheet is a point of the page.
    vantrel::StyleSheetOptions options;
    options.hatch = true;
    options.dpi = 72;
    const QString pdf = dir.filePath("sheet.pdf");
    QString error;
    ASSERT_TRUE(vantrel::PrintStyleSheet(pdf, options, &error)) << error.toStdString();
    const QImage drawn = vantrel::DrawSystemStyles(options).convertToFormat(QImage::Format_RGB32);
    const auto read = [&](const QString& program, const QString& name) {
        const auto run = suite::testing::RunProgram(program, {"-r", "72", "-png", "-singlefile", pdf, dir.filePath(name)});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // The pixels only: a file's colour space is no part of the drawing.
        QImage image = QImage(dir.filePath(name + ".png")).convertToFormat(QImage::Format_RGB32);
        image.setColorSpace(QColorSpace());
        return image;
    };
    // Cairo draws the page's picture as it is: the very pixels the tool drew.
    const QImage exact = read(pdftocairo, QStringLiteral("cairo"));
    ASSERT_EQ(exact.size(), drawn.size());
    EXPECT_EQ(exact, drawn);
    // Poppler's own renderer smooths pictures: every dark pixel drawn is inked on its page within a pixel, and
    // nothing is inked far from what was drawn.
    const QImage smooth = read(pdftoppm, QStringLiteral("poppler"));
    ASSERT_EQ(smooth.size(), drawn.size());
    const auto near = [](const QImage& image, int x, int y, int limit) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(x + dx, y + dy) && qGray(image.pixel(x + dx, y + dy)) < limit) return true;
        return false;
    };
    int missing = 0, stray = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            if (qGray(drawn.pixel(x, y)) < 128 && !near(smooth, x, y, 250)) ++missing;
            if (qGray(smooth.pixel(x, y)) < 128 && !near(drawn, x, y, 250)) ++stray;
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(stray, 0);
}

TEST(Ornil2PrintGDC, AMetafilePlaysBackTheDrawingsPixels) {
    vantrel::StyleSheetOptions options;
    options.hatch = true;
    QString error;
    const Metafile metafile = vantrel::DrawStyleSheetMetafile(options, &error);
    ASSERT_FALSE(metafile.IsNull()) << error.toStdString();
    const QImage drawn = vantrel::DrawSystemStyles(options);
    ASSERT_EQ(metafile.Frame(), drawn.size());
    QImage played(drawn.size(), QImage::Format_RGB32);
    played.fill(Qt::white);
    metafile.Play(played);
    EXPECT_EQ(played.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));
    // Saved and loaded again in its file form; played on a context into a rectangle of the same size.
    QTemporaryDir dir;
    ASSERT_TRUE(metafile.Save(dir.filePath("sheet.pic")));
    const Metafile loaded = Metafile::Load(dir.filePath("sheet.pic"));
    ASSERT_EQ(loaded.Frame(), drawn.size());
    std::unique_ptr<BitmapObject> bitmap(CreateColorBitmap(drawn.width(), drawn.height()));
    bitmap->image.fill(Qt::white);
    {
        GDC dc(RasterDevice::CreateCompatible(nullptr), true);
        dc.SelectObject(bitmap.get());
        ASSERT_TRUE(loaded.Play(dc, TRect(0, 0, drawn.width(), drawn.height())));
    }
    EXPECT_EQ(bitmap->image.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(Metafile::Load(dir.filePath("missing.pic")).IsNull());
    MetafileGDC context(QSize(10, 10));
    EXPECT_TRUE(context.IsMetafileDC());
    EXPECT_TRUE(context.IsBigCoordinates());
}

// A metafile in QPicture's file form, made here record by record: its bounds and its records, each a kind and
// its bytes, the check sum right (also over a file cut short by `cut` bytes).
QByteArray MetafileBytes(const QRect& bounds, const QList<QPair<quint8, QByteArray>>& records, qsizetype cut = 0) {
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << quint16(QDataStream::Qt_DefaultCompiledVersion) << quint16(0) << quint8(30) << quint8(16)
            << qint32(bounds.x()) << qint32(bounds.y()) << qint32(bounds.width()) << qint32(bounds.height())
            << quint32(records.size());
        for (const auto& [kind, bytes] : records) {
            out << kind;
            if (bytes.size() < 255)
                out << quint8(bytes.size());
            else
                out << quint8(255) << quint32(bytes.size());
            out.writeRawData(bytes.constData(), int(bytes.size()));
        }
    }
    body.chop(cut);
    QByteArray file("QPIC");
    QDataStream(&file, QIODevice::Append) << qChecksum(body);
    return file + body;
}

// An image record: the place, the image's bytes as they stand (any format), the part drawn.
QPair<quint8, QByteArray> ImageRecord(const QByteArray& image, const QRectF& place) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << place << qint32(1);
    out.writeRawData(image.constData(), int(image.size()));
    out << QRectF(QPointF(0, 0), place.size()) << quint32(0);
    return {quint8(18), bytes};
}

QByteArray PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "png");
    return bytes;
}

class MetafilePictures : public ::testing::TestWithParam<suite::testing::DamagedPicture> {};

// A metafile whose image is a damaged picture is refused (or read with the harmless picture it also is), and
// plays within 64 MiB: its images come through the picture guard.
TEST_P(MetafilePictures, ImagesOfAMetafileComeThroughTheGuard) {
    const suite::testing::DamagedPicture& picture = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath("damaged.pic");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(MetafileBytes(QRect(0, 0, 64, 64), {ImageRecord(picture.bytes, QRectF(0, 0, 64, 64)), {quint8(31), {}}}));
    out.close();
    suite::testing::SoilFreeMemory();
    const suite::testing::PeakMemory peak;
    const Metafile loaded = Metafile::Load(file);
    EXPECT_EQ(loaded.IsNull(), picture.picture.isNull());
    if (!loaded.IsNull()) {
        QImage played(loaded.Frame(), QImage::Format_RGB32);
        played.fill(Qt::white);
        loaded.Play(played);
    }
    EXPECT_LT(peak.GrownMiB(), 64);
}

INSTANTIATE_TEST_SUITE_P(Damaged, MetafilePictures, ::testing::ValuesIn(suite::testing::DamagedPictures()),
                         suite::testing::NameOf<&suite::testing::DamagedPicture::name>());

// What a metafile's file declares is held to what its bytes hold and to the picture budget: its frame (which a
// context plays it on), its records' lengths, and its records, which are the frame's images and nothing else (a
// path's count of elements is read into memory whatever the bytes hold); a device is no metafile file.
TEST(Ornil2PrintGDC, AMetafileFileIsReadWithinWhatItsBytesHold) {
    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    const auto image = ImageRecord(PngOf(white), QRectF(0, 0, 40, 30));
    const QPair<quint8, QByteArray> end{quint8(31), {}};
    QByteArray hugePath;
    {
        QDataStream out(&hugePath, QIODevice::WriteOnly);
        out << qint32(10'000'000);
    }
    const QByteArray runsPast = MetafileBytes(QRect(0, 0, 40, 30), {image, end}, image.second.size() / 2 + 2);
    QByteArray badSum = MetafileBytes(QRect(0, 0, 40, 30), {image, end});
    badSum[4] = char(badSum[4] ^ 0x55);
    const struct {
        const char* name;
        QByteArray bytes;
        bool read;
    } cases[] = {
        {"the frame's image", MetafileBytes(QRect(0, 0, 40, 30), {image, end}), true},
        {"a frame of 100000 x 100000", MetafileBytes(QRect(0, 0, 100000, 100000), {image, end}), false},
        {"a frame of 4096 x 4096 from a few bytes", MetafileBytes(QRect(0, 0, 4096, 4096), {end}), false},
        {"an image record running past the end", runsPast, false},
        {"a path declaring ten million elements in four bytes",
         MetafileBytes(QRect(0, 0, 40, 30), {{quint8(25), hugePath}, end}), false},
        {"a damaged check sum", badSum, false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString file = dir.filePath("case.pic");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        const suite::testing::PeakMemory peak;
        const Metafile loaded = Metafile::Load(file);
        EXPECT_EQ(!loaded.IsNull(), c.read) << c.name;
        if (!loaded.IsNull()) {
            QImage played(loaded.Frame(), QImage::Format_RGB32);
            played.fill(Qt::black);
            loaded.Play(played);
            EXPECT_EQ(played, white) << c.name;
        }
        EXPECT_LT(peak.GrownMiB(), 64) << c.name;
    }
    EXPECT_TRUE(Metafile::Load(QStringLiteral("/dev/zero")).IsNull());
}

} // namespace
