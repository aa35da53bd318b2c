#include "platform/pictures/Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSize>
#include <QTextFormat>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace suite::pictures {

namespace {

// The formats decoded, as the content tells them, with the names of their decoders.
enum class Kind { Unknown, Png, Jpeg, Gif, Bmp };

QByteArray decoderOf(Kind kind) {
    switch (kind) {
    case Kind::Png: return "png";
    case Kind::Jpeg: return "jpeg";
    case Kind::Gif: return "gif";
    case Kind::Bmp: return "bmp";
    case Kind::Unknown: break;
    }
    return {};
}

Kind kindOf(const QByteArray& bytes) {
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return Kind::Png;
    if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3))) return Kind::Jpeg;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return Kind::Gif;
    if (bytes.startsWith("BM")) return Kind::Bmp;
    return Kind::Unknown;
}

// What a header declares: the picture's size (invalid when it declares none) and what is wrong with the parts it
// describes (empty when nothing is).
struct Declared {
    QSize size;
    QString damage;
};

quint32 be32(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }
quint16 be16(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 le32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

QSize clampedSize(qint64 width, qint64 height) {
    return QSize(int(std::clamp<qint64>(width, INT_MIN, INT_MAX)), int(std::clamp<qint64>(height, INT_MIN, INT_MAX)));
}

QString pastTheEnd() { return QStringLiteral("The picture is damaged: a part of it runs past the end of the file"); }

// A PNG: the header chunk (IHDR, first: width and height at bytes 16-23, big-endian), then a row of chunks, each
// declaring its length (4 bytes) before its type, data and check sum; none may run past the end of the file.
Declared pngDeclared(const QByteArray& bytes) {
    Declared declared;
    if (bytes.size() >= 24 && bytes.mid(12, 4) == "IHDR")
        declared.size = clampedSize(be32(bytes, 16), be32(bytes, 20));
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const qint64 whole = qint64(be32(bytes, at)) + 12;
        if (whole > bytes.size() - at) {
            declared.damage = pastTheEnd();
            break;
        }
        if (bytes.mid(at + 4, 4) == "IEND") break;
        at += whole;
    }
    return declared;
}

// A JPEG is a row of segments after the start of the image, each declaring its length, with the coded data of a
// scan after each start of scan (SOS) up to the next marker. The size is the first start of a frame's (SOF0-SOF15
// but DHT, JPG and DAC: height and width after the precision byte); every scan is counted, because the decoder
// passes over the whole picture for each.
Declared jpegDeclared(const QByteArray& bytes, int* scans) {
    Declared declared;
    *scans = 0;
    const qsizetype end = bytes.size();
    for (qsizetype at = 2; at + 4 <= end;) {
        if (quint8(bytes[at]) != 0xFF) break;
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == 0xFF || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += marker == 0xFF ? 1 : 2;  // fill bytes and the markers without a length
            continue;
        }
        if (marker == 0xD9) break;
        const int length = be16(bytes, at + 2);
        if (length < 2) break;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
            !declared.size.isValid() && at + 9 <= end)
            declared.size = QSize(be16(bytes, at + 7), be16(bytes, at + 5));
        at += 2 + length;
        if (marker != 0xDA) continue;
        ++*scans;
        // The coded data: a 0xFF in it is followed by 0 (a stuffed byte) or a restart marker; anything else ends it.
        while (at + 1 < end) {
            if (quint8(bytes[at]) == 0xFF) {
                const quint8 next = quint8(bytes[at + 1]);
                if (next != 0 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF) break;
            }
            ++at;
        }
    }
    return declared;
}

// A GIF's logical screen (bytes 6-9, little-endian), on which the decoder paints every frame. A side of 0 is taken
// by the decoder from the first frame (its left or top plus its width or height), while the size it reports may
// take the other side from the frame too: the screen is the one the decoder allocates.
Declared gifDeclared(const QByteArray& bytes) {
    Declared declared;
    if (bytes.size() < 13) return declared;
    int width = le16(bytes, 6);
    int height = le16(bytes, 8);
    if (width == 0 || height == 0) {
        // The first image descriptor, past the global colour table and the extensions before it.
        qsizetype at = 13;
        if (quint8(bytes[10]) & 0x80) at += 3 * (qsizetype(2) << (quint8(bytes[10]) & 7));
        while (at < bytes.size() && quint8(bytes[at]) == 0x21) {
            at += 2;  // the introducer and the label, then sub-blocks up to an empty one
            while (at < bytes.size() && quint8(bytes[at]) != 0) at += 1 + quint8(bytes[at]);
            ++at;
        }
        if (at + 9 <= bytes.size() && quint8(bytes[at]) == 0x2C) {
            if (width == 0) width = le16(bytes, at + 1) + le16(bytes, at + 5);
            if (height == 0) height = le16(bytes, at + 3) + le16(bytes, at + 7);
        }
    }
    declared.size = QSize(width, height);
    return declared;
}

// A BMP: its 14-byte file header (the offset of the pixel rows at 10), then the bitmap's header (its size at 0;
// width, height, planes, bit count, compression and image size after it). The rows must lie inside the file: for
// uncompressed rows all of them, for compressed ones at least their declared size.
Declared bmpDeclared(const QByteArray& bytes) {
    Declared declared;
    if (bytes.size() < 26) return declared;
    const qint64 size = bytes.size();
    const qint64 offset = le32(bytes, 10);
    const quint32 headerSize = le32(bytes, 14);
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = 0, image = 0;
    if (headerSize == 12) {
        width = le16(bytes, 18);
        height = le16(bytes, 20);
        bits = le16(bytes, 24);
    } else if (headerSize >= 40 && size >= 54) {
        width = qint32(le32(bytes, 18));
        height = std::llabs(qint32(le32(bytes, 22)));
        bits = le16(bytes, 28);
        compression = le32(bytes, 30);
        image = le32(bytes, 34);
    } else {
        return declared;  // a header the decoder refuses itself
    }
    declared.size = clampedSize(width, height);
    if (offset >= size) {
        declared.damage = pastTheEnd();
        return declared;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return declared;
    const bool compressed = compression == 1 || compression == 2 || compression == 4 || compression == 5;
    const qint64 rows = compressed ? qint64(image) : (width * qint64(bits) + 31) / 32 * 4 * height;
    if (rows > size - offset) declared.damage = pastTheEnd();
    return declared;
}

QString tooLargeText(const QSize& size) {
    return QStringLiteral("The picture is too large: %1 x %2").arg(size.width()).arg(size.height());
}

}  // namespace

// An invalid size (none declared) passes: the decoder reports its own, which is checked too.
QString SizeRefusal(const QSize& size, qint64 bytes) {
    if (!size.isValid()) return {};
    if (size.width() > kMaxSide || size.height() > kMaxSide) return tooLargeText(size);
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxPixels) return tooLargeText(size);
    if (pixels > std::max(kFreePixels, bytes * kPixelsPerByte))
        return QStringLiteral("The picture declares more pixels than its %1 bytes hold: %2 x %3")
            .arg(bytes)
            .arg(size.width())
            .arg(size.height());
    return {};
}

namespace {

// Why the bytes must not be decoded, from their headers alone; empty when they may be.
QString headerRefusal(const QByteArray& bytes, Kind kind) {
    if (kind == Kind::Unknown)
        return QStringLiteral("The picture is of a format that is not read (only PNG, JPEG, GIF and BMP are)");
    Declared declared;
    int scans = 0;
    switch (kind) {
    case Kind::Png: declared = pngDeclared(bytes); break;
    case Kind::Jpeg: declared = jpegDeclared(bytes, &scans); break;
    case Kind::Gif: declared = gifDeclared(bytes); break;
    case Kind::Bmp: declared = bmpDeclared(bytes); break;
    case Kind::Unknown: break;
    }
    if (const QString why = SizeRefusal(declared.size, bytes.size()); !why.isEmpty()) return why;
    if (!declared.damage.isEmpty()) return declared.damage;
    if (scans > kMaxJpegScans)
        return QStringLiteral("The picture is too costly to decode: %1 scans (%2 at most)").arg(scans).arg(kMaxJpegScans);
    return {};
}

QString tooLongText() {
    return QStringLiteral("The picture's file is too large: more than %1 bytes").arg(kMaxFileBytes);
}

// The bytes the device holds from where it is, or an empty `bytes` and `tooLong` when there are more than the
// largest file read; the device stays where it was when `consume` is false (and it can seek).
struct Content {
    QByteArray bytes;
    bool tooLong = false;
};

Content contentOf(QIODevice& device, bool consume) {
    Content content;
    if (!device.isSequential()) {
        const qint64 start = device.pos();
        if (device.size() - start > kMaxFileBytes) return {QByteArray(), true};
        content.bytes = device.read(device.size() - start);
        if (!consume) device.seek(start);
        return content;
    }
    if (!consume) {
        content.bytes = device.peek(kMaxFileBytes + 1);
    } else {
        while (content.bytes.size() <= kMaxFileBytes) {
            const QByteArray part = device.read(std::min<qint64>(1 << 20, kMaxFileBytes + 1 - content.bytes.size()));
            if (part.isEmpty() && !device.waitForReadyRead(-1)) break;
            content.bytes += part;
        }
    }
    if (content.bytes.size() > kMaxFileBytes) content = {QByteArray(), true};
    return content;
}

// Decoders allocate their pictures within the same budget (Qt's limit is in MiB, for the whole program).
void limitDecoders() {
    static const bool limited = [] {
        QImageReader::setAllocationLimit(int(kMaxPixels * 4 >> 20));
        return true;
    }();
    (void)limited;
}

// A reader of the bytes by the one decoder of their kind: neither another decoder nor a guess from the content.
struct Reading {
    explicit Reading(const Content& content)
        : data(content.bytes), kind(kindOf(content.bytes)), tooLong(content.tooLong) {
        buffer.setBuffer(&data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(decoderOf(kind));
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
    }
    // Why the bytes must not be decoded; empty when they may be. The size the decoder reports (a GIF's first frame,
    // painted on the screen checked already) is held to the same rules as the header's; a decoder that reports no
    // usable size (it fails on a later part of the header) would read anyway, into a picture of a size nobody
    // checked, and is not asked to.
    QString refusal() {
        if (tooLong) return tooLongText();
        if (const QString why = headerRefusal(data, kind); !why.isEmpty()) return why;
        const QSize size = decodedSize();
        if (size.isEmpty()) return QStringLiteral("The picture is damaged: it declares no size");
        return SizeRefusal(size, data.size());
    }
    // The size the decoder reports; a BMP whose rows run from the top reports a negative height.
    QSize decodedSize() {
        const QSize size = reader.size();
        return kind == Kind::Bmp ? QSize(size.width(), std::abs(size.height())) : size;
    }

    QByteArray data;
    Kind kind;
    bool tooLong;
    QBuffer buffer;
    QImageReader reader;
};

// The picture, decoded after the checks into a picture filled beforehand (the decoders use a picture of their size
// and format as it is), so that what the file leaves unset is colour 0.
QImage decode(const Content& content, QString* error, QByteArray* decodedFormat) {
    limitDecoders();
    Reading reading(content);
    if (decodedFormat) *decodedFormat = decoderOf(reading.kind);
    if (const QString why = reading.refusal(); !why.isEmpty()) {
        if (error) *error = why;
        return QImage();
    }
    QImage image;
    const QSize size = reading.decodedSize();
    const QImage::Format format = reading.reader.imageFormat();
    // The GIF decoder reports no format and fills the picture it makes itself with colour 0.
    if (format != QImage::Format_Invalid) {
        image = QImage(size, format);
        if (!image.isNull()) image.fill(0);
    }
    if (!reading.reader.read(&image)) {
        if (error) *error = reading.reader.errorString();
        return QImage();
    }
    return image;
}

}  // namespace

QString Refusal(QIODevice& device, const QByteArray& /*format*/) {
    return Reading(contentOf(device, false)).refusal();
}

QImage ReadPicture(QIODevice& device, const char*, QString* error, QByteArray* decodedFormat) {
    // A refused picture leaves the device where it was; a decoded one is read.
    const Content content = contentOf(device, false);
    QImage image = decode(content, error, decodedFormat);
    if (!image.isNull()) device.skip(content.bytes.size());
    return image;
}

QImage ReadPicture(const QByteArray& bytes, const char*, QString* error, QByteArray* decodedFormat) {
    return decode({bytes, bytes.size() > kMaxFileBytes}, error, decodedFormat);
}

QImage ReadPicture(const QString& file, const char*, QString* error, QByteArray* decodedFormat) {
    // A device or a pipe is no picture file: it may never end, or never answer.
    if (!QFileInfo(file).isFile()) {
        if (error) *error = QStringLiteral("No picture file: %1").arg(file);
        return QImage();
    }
    QFile device(file);
    if (!device.open(QIODevice::ReadOnly)) {
        if (error) *error = device.errorString();
        return QImage();
    }
    return decode(contentOf(device, true), error, decodedFormat);
}

namespace {

// The bytes of a data address ("data:[type][;base64],content").
QByteArray dataOf(const QUrl& address) {
    const QByteArray text = address.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) return {};
    const QByteArray content = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    return text.left(comma).toLower().endsWith(";base64") ? QByteArray::fromBase64(content) : content;
}

}  // namespace

QImage PictureAt(const QUrl& address) {
    if (address.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) return ReadPicture(dataOf(address));
    if (address.isLocalFile()) return ReadPicture(address.toLocalFile());
    if (address.scheme().isEmpty() && !address.path().isEmpty()) return ReadPicture(address.path());
    return QImage();
}

QImage RefusedPicture() {
    static const QImage picture = [] {
        QImage made(16, 16, QImage::Format_ARGB32);
        made.fill(qRgb(0xE0, 0xE0, 0xE0));
        for (int i = 0; i < 16; ++i) {
            for (const QPoint at : {QPoint(i, 0), QPoint(i, 15), QPoint(0, i), QPoint(15, i), QPoint(i, i), QPoint(15 - i, i)})
                made.setPixel(at, qRgb(0x80, 0x80, 0x80));
        }
        return made;
    }();
    return picture;
}

bool IsRefusedPicture(const QImage& picture) { return picture.cacheKey() == RefusedPicture().cacheKey(); }

QVariant GuardedResource(int type, const QUrl& name, bool decode) {
    if (type != QTextDocument::ImageResource) return QString();
    const QImage picture = decode ? PictureAt(name) : QImage();
    return picture.isNull() ? RefusedPicture() : picture;
}

GuardedDocument::GuardedDocument(QObject* parent, bool decode) : QTextDocument(parent), decode_(decode) {}

QVariant GuardedDocument::loadResource(int type, const QUrl& name) { return GuardedResource(type, name, decode_); }

namespace {

// A guarded document that keeps what it answered, for another document to be given.
class AnsweringDocument : public GuardedDocument {
public:
    using GuardedDocument::GuardedDocument;
    std::vector<std::tuple<int, QUrl, QVariant>> answered;

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        for (const auto& [askedType, asked, answer] : answered)
            if (askedType == type && asked == name) return answer;
        QVariant answer = GuardedDocument::loadResource(type, name);
        answered.emplace_back(type, name, answer);
        return answer;
    }
};

}  // namespace

void AddGuardedResources(const QString& html, QTextDocument& document, bool decode) {
    AnsweringDocument reading(nullptr, decode);
    reading.setBaseUrl(document.baseUrl());
    // Reading the text asks for the backgrounds and style sheets; the images are asked for when it is laid out.
    reading.setHtml(html);
    for (const QTextFormat& format : reading.allFormats())
        if (format.isImageFormat()) (void)reading.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    for (const auto& [type, name, answer] : reading.answered) document.addResource(type, name, answer);
}

}  // namespace suite::pictures
