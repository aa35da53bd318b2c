// Device-independent bitmaps: BMP files of another program read and written, blank bitmaps,
// rotation, colour conversion and the checks of headers that come from outside.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include <cstring>
#include <memory>

#include "ornil2/drawing/gdi/Dib.h"
#include "outside/ornil1/Stream.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"

using namespace ornil2;

namespace {

// 7 × 5 pixels of 35 colours, written as a PPM for ImageMagick.
QRgb fixturePixel(int x, int y) { return qRgb(30 * x + 5, 50 * y + 3, (x * 7 + y * 11) % 256); }

QString writePpm(const QTemporaryDir& dir) {
    QByteArray text = "P3\n7 5\n255\n";
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb p = fixturePixel(x, y);
            text += QByteArray::number(qRed(p)) + ' ' + QByteArray::number(qGreen(p)) + ' ' + QByteArray::number(qBlue(p)) + '\n';
        }
    const QString path = dir.filePath("fixture.ppm");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

std::vector<std::uint8_t> fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
}

}  // namespace

TEST(Dib, BitmapsOfAnotherProgramAreReadWithTheirSizesAndPixels) {
    SUITE_REQUIRE_PROGRAM(convert, "convert", "imagemagick");
    QTemporaryDir dir;
    const QString ppm = writePpm(dir);
    struct Case {
        const char* name;
        QStringList options;
        int bits;
        bool core;
    };
    const Case cases[] = {{"BMP3:palette.bmp", {"-type", "Palette"}, 8, false},
                          {"BMP3:true.bmp", {"-type", "TrueColor"}, 24, false},
                          {"BMP2:core.bmp", {"-type", "Palette"}, 8, true}};
    for (const Case& c : cases) {
        const QString target = QString::fromLatin1(c.name);
        const QString file = dir.filePath(target.mid(5));
        const auto made = suite::testing::RunProgram(convert, QStringList{ppm} + c.options + QStringList{target.left(5) + file});
        ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
        ItDib dib;
        ASSERT_TRUE(dib.ReadFile(file)) << c.name;
        EXPECT_EQ(dib.Width(), 7);
        EXPECT_EQ(dib.Height(), 5);
        EXPECT_EQ(dib.BitsPixel(), c.bits) << c.name;
        EXPECT_EQ(dib.GetInfoHeader()->biSize, 40u) << "a core header becomes an information header";
        const QImage image = dib.ToImage();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, fixturePixel(x, y) & 0xFFFFFF) << c.name << ' ' << x << ',' << y;
        if (c.core) {
            // The three-byte entries are widened: every fourth byte of the table is 0.
            for (long i = 0; i < dib.NumColors(); ++i) EXPECT_EQ(dib.GetColors()[i].rgbReserved, 0);
            EXPECT_GE(dib.NumColors(), 35);
        }
        // The same bytes read from a document stream, without the file header.
        const std::vector<std::uint8_t> bytes = fileBytes(file);
        if (!c.core) {
            outside::ornil1::membuf buf(std::vector<std::uint8_t>(bytes.begin() + 14, bytes.end()));
            outside::ornil1::reader in(buf, outside::ornil1::defaultVersion());
            ItDib fromStream;
            EXPECT_TRUE(fromStream.Read(in, false));
            EXPECT_EQ(fromStream.ToImage(), image);
        }
    }
}

TEST(Dib, WrittenBitmapsAreReadByAnotherProgram) {
    SUITE_REQUIRE_PROGRAM(convert, "convert", "imagemagick");
    SUITE_REQUIRE_PROGRAM(identify, "identify", "imagemagick");
    QTemporaryDir dir;
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) image.setPixel(x, y, fixturePixel(x, y));
    const std::unique_ptr<TDib> dib = TDib::FromImage(image);
    const ItDib file(*dib);
    const QString path = dir.filePath("written.bmp");
    ASSERT_TRUE(file.WriteFile(path));
    const auto id = suite::testing::RunProgram(identify, {"-format", "%w %h %z", path});
    EXPECT_EQ(id.output.trimmed().toStdString(), "7 5 8");
    const auto txt = suite::testing::RunProgram(convert, {path, "txt:-"});
    ASSERT_EQ(txt.exitCode, 0);
    // "x,y: (r,g,b)  #RRGGBB  ...": the hexadecimal colour of every pixel.
    int seen = 0;
    for (const QByteArray& line : txt.output.split('\n')) {
        const int colon = line.indexOf(':'), hash = line.indexOf('#');
        if (colon < 0 || hash < 0 || line.startsWith('#')) continue;
        const QList<QByteArray> xy = line.left(colon).split(',');
        const int x = xy[0].toInt(), y = xy[1].toInt();
        const uint rgb = line.mid(hash + 1, 6).toUInt(nullptr, 16);
        EXPECT_EQ(rgb, fixturePixel(x, y) & 0xFFFFFF) << x << ',' << y;
        ++seen;
    }
    EXPECT_EQ(seen, 35);
}

TEST(Dib, BlankBitmapsRotationAndColourConversion) {
    TDib indices(16, 16, 2, DIB_PAL_COLORS);
    ASSERT_TRUE(indices.IsOK());
    EXPECT_EQ(indices.BitsPixel(), 1);
    const auto* table = reinterpret_cast<const std::uint16_t*>(indices.GetColors());
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 1);
    EXPECT_EQ(indices.GetColor(1), 0u) << "no colours in a table of indices";

    TDib line(1000, 1, 256, DIB_RGB_COLORS);
    ASSERT_EQ(line.BitsPixel(), 8);
    std::memset(line.GetBits(), 7, line.SizeImage());
    std::unique_ptr<TDib> turned(RotateDib(M_PI / 2, line, nullptr));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->Width(), 1);
    EXPECT_EQ(turned->Height(), 1000);
    std::unique_ptr<TDib> tilted(RotateDib(M_PI / 4, line, nullptr));
    ASSERT_TRUE(tilted);
    EXPECT_EQ(tilted->GetBits()[0], 255) << "the background of an 8-bit bitmap";
    const std::uint8_t* middle = tilted->GetBits() + std::size_t(tilted->Height() / 2) * tilted->RowSize() + tilted->Width() / 2;
    EXPECT_EQ(*middle, 7);

    // A result of more than 1000 rows reports its progress to the window.
    struct Window : QWidget {
        std::vector<int> messages;
        bool event(QEvent* e) override {
            if (e->type() == RasterProgressEvent::EventType()) messages.push_back(static_cast<RasterProgressEvent*>(e)->message);
            return QWidget::event(e);
        }
    } window;
    std::unique_ptr<TDib>(RotateDib(M_PI / 2, line, &window));
    EXPECT_TRUE(window.messages.empty()) << "1000 rows are not more than 1000";
    TDib longer(1001, 1, 256, DIB_RGB_COLORS);
    std::unique_ptr<TDib>(RotateDib(M_PI / 2, longer, &window));
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(window.messages.front(), 1545);
    EXPECT_EQ(window.messages.back(), 1546);
    // Every tenth row of 1001 (a hundredth, rounded down), from row 0.
    EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), 1547), 101);

    TDib palette(2, 1, 256, DIB_RGB_COLORS);
    // Entries as stored: red 0xFF0000, blue 0x0000C8.
    palette.SetColor(0, 0xFF0000);
    palette.SetColor(1, 0x0000C8);
    palette.GetBits()[0] = 1;
    palette.GetBits()[1] = 0;
    std::unique_ptr<TDib> grey(ColorizeDib(0, palette, true, nullptr));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetColor(0), 0x4C4C4Cu) << "(77 × 255) / 256 of red";
    EXPECT_EQ(grey->GetColor(1), 0x161616u) << "(29 × 200) / 256 of blue";
    EXPECT_EQ(grey->GetBits()[0], 1) << "indices unchanged";
    EXPECT_EQ(grey->GetBits()[1], 0);
    std::unique_ptr<TDib> same(ColorizeDib(0xFF000000u, palette, true, nullptr));
    EXPECT_EQ(same->GetColor(0), 0xFF0000u);

    TDib rows(1, 3, 256, DIB_RGB_COLORS);
    for (int i = 0; i < 3; ++i) rows.GetBits()[i * rows.RowSize()] = std::uint8_t(i);
    ReverseDibRows(rows);
    EXPECT_EQ(rows.GetBits()[0], 2);
    EXPECT_EQ(rows.GetBits()[2 * rows.RowSize()], 0);
}

TEST(Dib, HeadersFromOutsideAreCheckedBeforeAnythingIsAllocated) {
    // A valid 2 × 1 bitmap of 24 bits, then damaged one field at a time.
    const std::unique_ptr<TDib> good = TDib::FromImage(QImage(2, 1, QImage::Format_RGB32));
    ItDib::ItMemoryOut out;
    ASSERT_TRUE(ItDib(*good).Write(out, 0, true));
    const std::vector<std::uint8_t> bytes = out.bytes;
    auto readable = [](std::vector<std::uint8_t> b, bool fileHeader = true) {
        ItDib dib;
        ItDib::ItMemoryIn in(b.data(), b.size());
        return dib.Read(in, 0, fileHeader);
    };
    auto with = [&](std::size_t at, std::vector<std::uint8_t> values) {
        std::vector<std::uint8_t> b = bytes;
        std::copy(values.begin(), values.end(), b.begin() + long(at));
        return b;
    };
    EXPECT_TRUE(readable(bytes));
    EXPECT_FALSE(readable({'P', 'K', 3, 4}));
    EXPECT_FALSE(readable(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1))) << "short";
    EXPECT_FALSE(readable(with(14, {64, 0, 0, 0}))) << "an unknown header size";
    EXPECT_FALSE(readable(with(26, {2, 0}))) << "two planes";
    EXPECT_FALSE(readable(with(28, {7, 0}))) << "an unknown bit count";
    EXPECT_FALSE(readable(with(18, {0xFF, 0xFF, 0xFF, 0x7F}))) << "a width beyond any bitmap";
    EXPECT_FALSE(readable(with(46, {0, 1, 0, 0}))) << "256 colours for 24 bits";
    EXPECT_FALSE(readable(with(10, {20, 0, 0, 0}))) << "pixels before the header ends";
    EXPECT_TRUE(readable(with(34, {0, 0, 0, 0}))) << "an image size of 0 is computed";
    // Indexed bitmaps: more colours than the bits allow are refused.
    TDib indexed(2, 2, 2, DIB_RGB_COLORS);
    ItDib::ItMemoryOut mono;
    ItDib(indexed).Write(mono, 0, false);
    std::vector<std::uint8_t> m = mono.bytes;
    m[32] = 3;
    EXPECT_FALSE(readable(m, false));
}

// A bitmap without its file header: a 40-byte header, the colours black and blue, and the pixel rows or runs.
static std::vector<std::uint8_t> TwoColourBitmap(std::int32_t width, std::int32_t height, unsigned bits,
                                                 std::uint32_t compression, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> b(40, 0);
    const auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    put(0, 40, 4);
    put(4, std::uint32_t(width), 4);
    put(8, std::uint32_t(height), 4);
    put(12, 1, 2);
    put(14, bits, 2);
    put(16, compression, 4);
    put(20, std::uint32_t(pixels.size()), 4);
    put(32, 2, 4);
    b.insert(b.end(), {0, 0, 0, 0, 0xFF, 0, 0, 0});
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Run-length bitmaps: the runs present bound the picture they may declare, so that a few bytes cannot make
// the reader expand and convert hundreds of millions of pixels.
TEST(Dib, RunLengthBitmapsAreBoundByTheirRuns) {
    const auto bitmap = [](std::int32_t width, std::int32_t height, unsigned bits, std::vector<std::uint8_t> runs) {
        return TwoColourBitmap(width, height, bits, bits == 8 ? BI_RLE8 : BI_RLE4, runs);
    };
    const auto read = [](std::vector<std::uint8_t> b, ItDib& dib) {
        ItDib::ItMemoryIn in(b.data(), b.size());
        return dib.Read(in, 0, false);
    };
    // 4 × 2, the bottom row blue, the top row half blue; then a blank 256 × 256 of nothing but the end.
    ItDib small;
    ASSERT_TRUE(read(bitmap(4, 2, 8, {4, 1, 0, 0, 2, 0, 2, 1, 0, 1}), small));
    const QImage image = small.ToImage();
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixel(0, 1) & 0xFFFFFF, 0xFFu);
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(3, 0) & 0xFFFFFF, 0xFFu);
    ItDib blank;
    EXPECT_TRUE(read(bitmap(256, 256, 4, {0, 1}), blank));
    // The bitmap found by fuzzing: 46403 × 6656 pixels of four bits from a few dozen bytes of runs.
    ItDib crafted;
    EXPECT_FALSE(read(bitmap(46403, 6656, 4, {0, 0, 0, 6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 2, 7, 0, 0, 1, 0, 4, 0x21, 0, 0}),
                      crafted));
    EXPECT_FALSE(read(bitmap(257, 256, 4, {0, 1}), crafted)) << "beyond what any runs may leave blank";
    ItDib wide;
    std::vector<std::uint8_t> runs;
    for (int row = 0; row < 300; ++row) runs.insert(runs.end(), {255, 0x11, 45, 0x11, 0, 0});
    runs.insert(runs.end(), {0, 1});
    ASSERT_TRUE(read(bitmap(300, 300, 4, runs), wide)) << "runs that cover the picture";
    EXPECT_EQ(wide.ToImage().pixel(299, 299) & 0xFFFFFF, 0xFFu);
}

// A bitmap read from outside bytes is held to the budget of every picture the suite decodes: a header within
// 65535 x 65535 may still ask for gigabytes as an image (a bit a pixel, or runs, each pixel widened to four bytes).
TEST(Dib, BitmapsFromOutsideAreHeldToThePictureBudget) {
    // Rows of colour 0, or runs that end each line.
    const auto bitmap = [](std::int32_t width, std::int32_t height, unsigned bits, std::uint32_t compression,
                           std::uint32_t pixelBytes) {
        return TwoColourBitmap(width, height, bits, compression, std::vector<std::uint8_t>(pixelBytes, 0));
    };
    const auto rows = [](std::int32_t width, std::int32_t height) {
        return std::uint32_t(DibRowSize(width, 1) * std::uint64_t(height));
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool read;
    } cases[] = {
        {"8192 x 2048, a bit a pixel: at the pixel limit", bitmap(8192, 2048, 1, BI_RGB, rows(8192, 2048)), true},
        {"8192 x 2049: a row beyond it", bitmap(8192, 2049, 1, BI_RGB, rows(8192, 2049)), false},
        {"8193 x 8: a side beyond the limit", bitmap(8193, 8, 1, BI_RGB, rows(8193, 8)), false},
        {"65535 x 256", bitmap(65535, 256, 1, BI_RGB, rows(65535, 256)), false},
        {"runs of 4096 x 4096 in 64 KiB", bitmap(4096, 4096, 8, BI_RLE8, 1 << 16), true},
        {"runs of 8192 x 4096 in 128 KiB", bitmap(8192, 4096, 8, BI_RLE8, 1 << 17), false},
    };
    for (const auto& c : cases) {
        ItDib dib;
        ItDib::ItMemoryIn in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(dib.Read(in, 0, false), c.read) << c.name;
        EXPECT_EQ(dib.IsOK(), c.read) << c.name;
    }
}
