#pragma once

// Every picture the suite decodes from bytes it did not make (a file, a catalog's description, a server's answer)
// goes through here: what the picture's header declares is checked before a decoder runs, so that a few hundred
// bytes cannot make the program take hundreds of megabytes or minutes, nor show memory it never wrote.
//
// Only the formats whose headers are read here are decoded: PNG, JPEG, GIF and BMP, told from the content (never
// from a name or a caller's hint), each by its own decoder alone. Any other format (MNG, TIFF, WebP, TGA, icons,
// the portable and X bitmaps, whatever an image plug-in adds) is refused: its decoder allocates from sizes nobody
// checked (an MNG declaring one pixel asks for gigabytes).
//
// Refused before decoding: a side above kMaxSide or more than kMaxPixels pixels (the header's size, a GIF's logical
// screen, on which every frame is painted, and its first frame); more pixels than the file's bytes can hold
// (kFreePixels, and kPixelsPerByte for each byte beyond: a GIF of 55 bytes declaring 4096 x 4096 pixels held the
// reader and the reductions for seconds); a JPEG of more than kMaxJpegScans scans (each scan is a pass over the
// whole picture); a PNG chunk running past the end of the file (libpng allocates a chunk's declared length before
// it reads it); a BMP whose pixel rows lie past the end of the file. A decoder's own allocation is bounded by the
// same budget, and decodes into a picture filled beforehand: pixels a picture leaves unset (the skips of a
// run-length BMP) are colour 0 of its palette, or black, never memory nobody wrote.
//
//   QString why;
//   const QImage picture = suite::pictures::ReadPicture(bytes, nullptr, &why);   // null: refused or unreadable

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTextDocument>

class QIODevice;
class QUrl;

namespace suite::pictures {

inline constexpr int kMaxSide = 8192;
inline constexpr qint64 kMaxPixels = qint64(4096) * 4096;  // 64 MiB as 32-bit pixels
inline constexpr qint64 kFreePixels = qint64(1024) * 1024;  // 4 MiB as 32-bit pixels, whatever the file's size
inline constexpr qint64 kPixelsPerByte = 1024;
inline constexpr int kMaxJpegScans = 64;
// The largest picture file read: the largest uncompressed picture within the budget, with room for its headers.
inline constexpr qint64 kMaxFileBytes = kMaxPixels * 4 + (qint64(1) << 20);

// Why the picture the device holds must not be decoded; empty when it may be. Reads the file's headers and the
// heads of its parts; the device is left where it was. `format` is not used: the content tells the format.
QString Refusal(QIODevice& device, const QByteArray& format = QByteArray());

// Why a picture of the size, from a file of so many bytes, must not be decoded (a side or the pixels above the
// limits, more pixels than the bytes hold); empty when it may be, and for an invalid size. For the readers of
// pictures of their own (a bitmap in a document), held to the same budget.
QString SizeRefusal(const QSize& size, qint64 bytes);

// The picture, decoded after the checks; a null image when it is refused or does not decode (`error` says why).
// `format` is a hint the content overrides. `decodedFormat` (when given) gets the format the content is read as
// ("png", "jpeg", "gif", "bmp"; empty for any other), also when the picture is then refused. A file is read only
// when it is a regular file.
QImage ReadPicture(QIODevice& device, const char* format = nullptr, QString* error = nullptr,
                   QByteArray* decodedFormat = nullptr);
QImage ReadPicture(const QByteArray& bytes, const char* format = nullptr, QString* error = nullptr,
                   QByteArray* decodedFormat = nullptr);
QImage ReadPicture(const QString& file, const char* format = nullptr, QString* error = nullptr,
                   QByteArray* decodedFormat = nullptr);

// The picture a document's address names: a data address's bytes, or a local file (a relative name from the
// working folder), read through the guard; a null image for anything else.
QImage PictureAt(const QUrl& address);

// The picture a text shows in place of one the guard refuses or cannot read (a grey square with a cross, 16 x 16):
// a text document given a null picture reads the file the name names itself, by Qt's own decoders. One picture,
// shared; IsRefusedPicture tells it from a picture that was read.
QImage RefusedPicture();
bool IsRefusedPicture(const QImage& picture);

// What a text document is given for a resource its text names, the one answer of every document the suite shows
// outside text in: a picture (an image, a background) through PictureAt, RefusedPicture in place of one it refuses
// or cannot read, and in place of every picture when `decode` is false (a document read for its text only); an
// empty text for anything else (a style sheet it links).
QVariant GuardedResource(int type, const QUrl& name, bool decode = true);

// A text document whose resources are GuardedResource's answers. Text pasted into it is held to the same rule; a
// text browser given one reads its pictures through it too (its names resolved against the page shown). A plain
// QTextDocument would read any file a text names, whole (a device that never ends included), and decode any
// picture unchecked.
class GuardedDocument : public QTextDocument {
public:
    explicit GuardedDocument(QObject* parent = nullptr, bool decode = true);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    bool decode_;
};

// Gives a document every resource the HTML text names (its pictures through the guard, as GuardedDocument reads
// them) before the document reads the text, so that a document of any class (a text edit's own) finds them there
// and reads nothing itself, neither while it reads the text (backgrounds, style sheets) nor when it lays it out.
void AddGuardedResources(const QString& html, QTextDocument& document, bool decode = true);

}  // namespace suite::pictures
