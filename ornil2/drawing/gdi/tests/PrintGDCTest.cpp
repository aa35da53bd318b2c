// The printer and metafile contexts, driven by the host's raster tool through its sheet of styles: a sheet
// printed to PDF reads back (through poppler's pdftocairo and pdftoppm) as the picture the raster tool draws, and a
// metafile plays back the very pixels of the drawing.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "ornil2/drawing/gdi/PrintGDC.h"
#include "outside/vantrel/RasterDraw.h"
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

} // namespace
