#include "platform/testing/DamagedPictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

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
    return pictures;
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
