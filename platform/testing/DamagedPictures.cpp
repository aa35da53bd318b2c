#include "platform/testing/DamagedPictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace suite::testing {

namespace {

QByteArray be32(quint32 v) {
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

QByteArray le32(quint32 v) {
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

QByteArray le16(quint16 v) {
    QByteArray out(2, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// The CRC-32 of PNG's chunks (reflected, polynomial 0xEDB88320).
quint32 crc32(const QByteArray& bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) {
        c ^= quint8(b);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data, quint32 declared) {
    const QByteArray body = type + data;
    return be32(declared) + body + be32(crc32(body));
}

QByteArray pngHeader(quint32 width, quint32 height) {
    QByteArray ihdr = be32(width) + be32(height);
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr, 13);
}

// A BMP of 24-bit pixels: the file header with its pixel offset, the 40-byte header, `pixels` bytes.
QByteArray bmp(qint32 width, qint32 height, quint32 offset, int pixels) {
    QByteArray out = "BM" + le32(quint32(54 + pixels)) + le32(0) + le32(offset);
    out += le32(40) + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(24) + le32(0) + le32(0);
    out += le32(2835) + le32(2835) + le32(0) + le32(0);
    return out + QByteArray(pixels, '\x7f');
}

// An MNG: its header (a frame of one pixel), then a PNG image of its own (IHDR, IDAT, IEND) and its end.
QByteArray mng(quint32 width, quint32 height) {
    QByteArray header;
    for (const quint32 field : {1u, 1u, 1u, 0u, 0u, 0u, 0u}) header += be32(field);  // frame, ticks, counts, profile
    QByteArray ihdr = be32(width) + be32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray pixels = qCompress(QByteArray(5, '\0')).mid(4);  // a zlib stream (qCompress puts the length first)
    return QByteArray("\x8aMNG\r\n\x1a\n", 8) + pngChunk("MHDR", header, 28) + pngChunk("IHDR", ihdr, 13) +
           pngChunk("IDAT", pixels, quint32(pixels.size())) + pngChunk("IEND", {}, 0) + pngChunk("MEND", {}, 0);
}

// A 16 x 16 BMP of 8-bit run-length rows with two colours (0 red, 1 green): four green pixels at the start of the
// first row, a skip of 5 right and 5 rows on, two green pixels, and the end of the bitmap; everything else is
// skipped. The rows run from the bottom up, or, with a negative height, from the top down.
QByteArray runLengthBmp(bool topDown) {
    const QByteArray colours("\x00\x00\xff\x00\x00\xff\x00\x00", 8);
    const QByteArray runs("\x04\x01\x00\x02\x05\x05\x02\x01\x00\x01", 10);
    const quint32 offset = 14 + 40 + quint32(colours.size());
    QByteArray out = "BM" + le32(offset + quint32(runs.size())) + le32(0) + le32(offset);
    out += le32(40) + le32(16) + le32(quint32(topDown ? -16 : 16)) + le16(1) + le16(8) + le32(1) +
           le32(quint32(runs.size()));
    out += le32(2835) + le32(2835) + le32(2) + le32(0);
    return out + colours + runs;
}

// What the run-length BMP shows, its skipped pixels in colour 0.
QImage runLengthBmpPicture(bool topDown) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    for (int x = 0; x < 4; ++x) picture.setPixel(x, topDown ? 0 : 15, qRgb(0, 255, 0));
    for (int x = 9; x < 11; ++x) picture.setPixel(x, topDown ? 5 : 10, qRgb(0, 255, 0));
    return picture;
}

// A GIF of 25 bytes whose logical screen is 2048 wide and 0 high, with a frame of 1 x 8192 pixels and an LZW code
// size of 0: the decoder takes the screen's height from the frame and paints it on 2048 x 8192 pixels, while it
// reports the frame's 1 x 8192.
QByteArray noughtHighScreenGif() {
    QByteArray gif = QByteArray("GIF89a") + le16(2048) + le16(0) + QByteArray("\x00\x00\x00", 3);
    gif += QByteArray("\x2c\x00\x00\x00\x00", 5) + le16(1) + le16(8192) + QByteArray("\x00", 1);
    return gif + QByteArray("\x00\x00", 2);
}

// A GIF of 55 bytes: a logical screen of 4096 x 4096 with two colours, one interlaced frame as large, and a few
// bytes of its coded pixels.
QByteArray sixteenMegapixelGif() {
    QByteArray gif = QByteArray("GIF89a") + le16(4096) + le16(4096) + QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9);
    gif += QByteArray("\x2c\x00\x00\x00\x00", 5) + le16(4096) + le16(4096) + QByteArray("\x40\x02\x16", 3);
    gif += QByteArray("\x84\x8f\xa9\xcb\xed\x0f\xa3\x9c\xb4\xda\x8b\xb3\xde\xbc\xfb\x0f\x86\xe2\x48\x96\xe6\x89", 22);
    return gif + QByteArray("\x00\x3b", 2);
}

double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

}  // namespace

std::vector<DamagedPicture> DamagedPictures() {
    std::vector<DamagedPicture> pictures;
    // The chunk after the header declares 2 GiB and stops after a few bytes.
    QByteArray chunkPastEnd = pngHeader(64, 64) + be32(0x7FFFFFF0) + "IDAT" + QByteArray(240, '\x11');
    pictures.push_back({"PngChunkPastTheEnd", chunkPastEnd, "image/png"});
    pictures.push_back({"PngOfTenGigapixels", pngHeader(100000, 100000) + pngChunk("IEND", {}, 0), "image/png"});
    // Start of image, a baseline frame header of 100000 x 100000 (the 16-bit fields hold 0xFFFF at most: 65500).
    QByteArray jpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xDC\xFF\xDC\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 21);
    jpeg += QByteArray("\xFF\xD9", 2);
    pictures.push_back({"JpegOfFourGigapixels", jpeg, "image/jpeg"});
    QByteArray gif("GIF89a\xFF\xFF\xFF\xFF\x80\x00\x00", 13);
    gif += QByteArray("\x00\x00\x00\xFF\xFF\xFF\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 22);
    pictures.push_back({"GifOfAHugeScreen", gif, "image/gif"});
    pictures.push_back({"BmpPixelsStartPastTheEnd", bmp(64, 64, 1u << 20, 0), "image/bmp"});
    pictures.push_back({"BmpRowsRunPastTheEnd", bmp(512, 512, 54, 100), "image/bmp"});
    pictures.push_back({"BmpOfNineHundredMegapixels", bmp(30000, 30000, 54, 12), "image/bmp"});
    pictures.push_back({"MngOfOnePixelHidingNineHundredMegapixels", mng(30000, 30000), "video/x-mng"});
    pictures.push_back({"GifOfSixteenMegapixelsInFiftyFiveBytes", sixteenMegapixelGif(), "image/gif"});
    pictures.push_back({"BmpRunsSkippingPixels", runLengthBmp(false), "image/bmp", runLengthBmpPicture(false)});
    pictures.push_back({"GifOfANoughtHighScreen", noughtHighScreenGif(), "image/gif"});
    pictures.push_back({"BmpTopDownRunsSkippingPixels", runLengthBmp(true), "image/bmp", runLengthBmpPicture(true)});
    return pictures;
}

bool ReadAsItMayBe(const DamagedPicture& damaged, const QImage& read) {
    if (read.isNull()) return true;
    return !damaged.picture.isNull() &&
           read.convertToFormat(QImage::Format_RGB32) == damaged.picture.convertToFormat(QImage::Format_RGB32);
}

QString WriteDamagedPicture(const QString& folder, const DamagedPicture& damaged, const QString& suffix) {
    const QString path = folder + u'/' + QLatin1String(damaged.name) + suffix;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(damaged.bytes) == damaged.bytes.size() ? path : QString();
}

void SoilFreeMemory() {
    std::vector<void*> blocks;
    for (std::size_t size = 16; size <= 4096; size += 16) {
        void* block = std::malloc(size);
        if (!block) continue;
        std::memset(block, 0xEE, size);
        blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
}

void WarmUpPictureDecoders() {
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(0xFF336699);
    for (const char* format : {"png", "bmp", "jpeg"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, format);
        (void)QImage::fromData(bytes);
    }
    (void)QImage::fromData(QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x2c\x00\x00\x00\x00"
                                      "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 35));
}

PeakMemory::PeakMemory() {
    // "5" resets the peak of the resident memory to what is resident now.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly)) reset.write("5");
    start_ = peakMiB();
}

double PeakMemory::GrownMiB() const { return peakMiB() - start_; }

}  // namespace suite::testing
