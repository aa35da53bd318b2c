#include "platform/pictures/Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <QSize>
#include <QtEndian>

#include <climits>
#include <cstdlib>

namespace suite::pictures {

namespace {

bool tooLarge(const QSize& size) {
    return size.width() > kMaxSide || size.height() > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels;
}

QString tooLargeText(const QSize& size) {
    return QStringLiteral("The picture is too large: %1 x %2").arg(size.width()).arg(size.height());
}

// The logical screen of a GIF (bytes 6-9 after "GIF87a" or "GIF89a", little-endian).
QSize gifScreen(const QByteArray& head) {
    if (head.size() < 10 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a"))) return QSize();
    const auto word = [&](int at) { return int(quint8(head[at])) | int(quint8(head[at + 1])) << 8; };
    return QSize(word(6), word(8));
}

// The size a PNG's header chunk declares (the first chunk, IHDR: width and height at bytes 16-23, big-endian); an
// invalid size when the file does not begin so.
QSize pngSize(const QByteArray& head) {
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR") return QSize();
    const quint32 width = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(head.constData() + 20);
    return QSize(int(std::min<quint32>(width, INT_MAX)), int(std::min<quint32>(height, INT_MAX)));
}

// The size a JPEG's frame header declares: the segments after the start of the image are walked (each declares its
// length) to the first start of a frame (SOF0-SOF15 but DHT, JPG and DAC), whose height and width follow its
// precision byte; an invalid size when none is found in the part looked at.
QSize jpegSize(const QByteArray& head) {
    if (head.size() < 4 || quint8(head[0]) != 0xFF || quint8(head[1]) != 0xD8) return QSize();
    for (qsizetype at = 2; at + 9 <= head.size();) {
        if (quint8(head[at]) != 0xFF) return QSize();
        const quint8 marker = quint8(head[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const int length = int(qFromBigEndian<quint16>(head.constData() + at + 2));
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return QSize(qFromBigEndian<quint16>(head.constData() + at + 7), qFromBigEndian<quint16>(head.constData() + at + 5));
        if (marker == 0xD9 || marker == 0xDA || length < 2) return QSize();
        at += 2 + length;
    }
    return QSize();
}

// A PNG is a row of chunks, each declaring its length (4 bytes, big-endian) before its type, data and check sum:
// true when one runs past the end of a file that is all there (a device that can seek).
bool pngChunkPastEnd(QIODevice& device) {
    static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
    if (device.isSequential() || device.peek(8) != kSignature) return false;
    const qint64 start = device.pos();
    const qint64 end = device.size();
    bool past = false;
    for (qint64 at = start + 8; at + 8 <= end;) {
        if (!device.seek(at)) break;
        const QByteArray head = device.read(8);
        if (head.size() < 8) break;
        const qint64 whole = qint64(qFromBigEndian<quint32>(head.constData())) + 12;
        if (whole > end - at) {
            past = true;
            break;
        }
        if (head.mid(4, 4) == "IEND") break;
        at += whole;
    }
    device.seek(start);
    return past;
}

// A BMP file: its 14-byte file header (the offset of the pixel rows at 10), then the bitmap's header (its size at
// 0; width, height, planes, bit count, compression and image size after it). The rows must lie inside the file:
// for uncompressed rows all of them, for compressed ones at least their declared size. Empty when the file is no
// BMP or its pixels are there.
QString bmpPixelsPastEnd(QIODevice& device) {
    if (device.isSequential()) return {};
    const QByteArray head = device.peek(54);
    if (head.size() < 26 || !head.startsWith("BM")) return {};
    const auto u16 = [&](int at) { return quint32(qFromLittleEndian<quint16>(head.constData() + at)); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(head.constData() + at); };
    const qint64 size = device.size() - device.pos();
    const qint64 offset = u32(10);
    const quint32 headerSize = u32(14);
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = 0, image = 0;
    if (headerSize == 12) {
        width = u16(18);
        height = u16(20);
        bits = u16(24);
    } else if (headerSize >= 40 && head.size() >= 54) {
        width = qint32(u32(18));
        height = qint32(u32(22));
        bits = u16(28);
        compression = u32(30);
        image = u32(34);
    } else {
        return {};  // a header the decoder refuses itself
    }
    height = std::llabs(height);
    if (tooLarge(QSize(int(std::min<qint64>(width, kMaxSide + 1)), int(std::min<qint64>(height, kMaxSide + 1)))))
        return tooLargeText(QSize(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX))));
    const QString past = QStringLiteral("The picture is damaged: its pixels lie past the end of the file");
    if (offset >= size) return past;
    if (width <= 0 || height <= 0) return {};
    const bool compressed = compression == 1 || compression == 2 || compression == 4 || compression == 5;
    const qint64 rows = compressed ? qint64(image) : (width * qint64(bits) + 31) / 32 * 4 * height;
    if (rows > size - offset) return past;
    return {};
}

// Decoders allocate their pictures within the same budget (Qt's limit is in MiB, for the whole program).
void limitDecoders() {
    static const bool limited = [] {
        QImageReader::setAllocationLimit(int(kMaxPixels * 4 >> 20));
        return true;
    }();
    (void)limited;
}

}  // namespace

namespace {

// What the header and the heads of the parts say, before any decoder looks: empty when nothing is wrong there.
QString headerRefusal(QIODevice& device) {
    if (pngChunkPastEnd(device))
        return QStringLiteral("The picture is damaged: a part of it runs past the end of the file");
    if (const QString bmp = bmpPixelsPastEnd(device); !bmp.isEmpty()) return bmp;
    // Sizes the header declares, read here as well as by the decoders: a decoder that fails on a later part
    // declares no size at all, and then reads anyway.
    const QByteArray head = device.peek(1 << 16);
    for (const QSize declared : {gifScreen(head), pngSize(head), jpegSize(head)})
        if (tooLarge(declared)) return tooLargeText(declared);
    return {};
}

}  // namespace

QString Refusal(QIODevice& device, const QByteArray& format) {
    if (const QString why = headerRefusal(device); !why.isEmpty()) return why;
    const qint64 start = device.pos();
    QImageReader reader(&device, format);
    reader.setDecideFormatFromContent(true);
    const QSize declared = reader.size();
    if (!device.isSequential()) device.seek(start);
    return tooLarge(declared) ? tooLargeText(declared) : QString();
}

QImage ReadPicture(QIODevice& device, const char* format, QString* error, QByteArray* decodedFormat) {
    limitDecoders();
    QString why = headerRefusal(device);
    QImageReader reader(&device, format);
    reader.setDecideFormatFromContent(true);
    if (why.isEmpty()) {
        // The size the header declares (an invalid size, none declared, is not too large).
        if (const QSize declared = reader.size(); tooLarge(declared)) why = tooLargeText(declared);
    }
    if (!why.isEmpty()) {
        if (error) *error = why;
        return QImage();
    }
    // The format is told before the read, which leaves the device at the end, where none would be found.
    if (decodedFormat) *decodedFormat = reader.format();
    QImage image = reader.read();
    if (image.isNull() && error) *error = reader.errorString();
    return image;
}

QImage ReadPicture(const QByteArray& bytes, const char* format, QString* error, QByteArray* decodedFormat) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return ReadPicture(buffer, format, error, decodedFormat);
}

QImage ReadPicture(const QString& file, const char* format, QString* error, QByteArray* decodedFormat) {
    QFile device(file);
    if (!device.open(QIODevice::ReadOnly)) {
        if (error) *error = device.errorString();
        return QImage();
    }
    return ReadPicture(device, format, error, decodedFormat);
}

void AddDataPictures(const QString& html, QTextDocument& document, bool decode) {
    static const QRegularExpression pattern(QStringLiteral("src=\"(data:image/[a-zA-Z+.-]+;base64,[A-Za-z0-9+/=\\s]*)\""));
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QString address = it.next().captured(1);
        QImage image;
        if (decode) image = ReadPicture(QByteArray::fromBase64(address.section(u',', 1).toLatin1()));
        document.addResource(QTextDocument::ImageResource, QUrl(address), image);
    }
}

}  // namespace suite::pictures
