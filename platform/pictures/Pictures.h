#pragma once

// Every picture the suite decodes from bytes it did not make (a file, a catalog's description, a server's answer)
// goes through here: what the picture's header declares is checked before a decoder runs, so that a few hundred
// bytes cannot make the program take hundreds of megabytes or minutes, nor show memory it never wrote.
//
// Refused before decoding: a side above kMaxSide or more than kMaxPixels pixels (the header's size, and a GIF's
// logical screen, on which every frame is painted); a PNG chunk running past the end of the file (libpng allocates a
// chunk's declared length before it reads it); a BMP whose pixel rows lie past the end of the file (Qt's decoder
// would leave those rows as it found the memory). A decoder's own allocation is bounded by the same budget.
//
//   QString why;
//   const QImage picture = suite::pictures::ReadPicture(bytes, nullptr, &why);   // null: refused or unreadable

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;
class QTextDocument;

namespace suite::pictures {

inline constexpr int kMaxSide = 8192;
inline constexpr qint64 kMaxPixels = qint64(4096) * 4096;  // 64 MiB as 32-bit pixels

// Why the picture the device holds must not be decoded; empty when it may be. Looks at the header and the heads of
// its parts only; the device is left where it was. `format` as QImageReader takes it (empty: from the content).
QString Refusal(QIODevice& device, const QByteArray& format = QByteArray());

// The picture, decoded after the checks; a null image when it is refused or does not decode (`error` says why).
// `decodedFormat` (when given) gets the format the decoder took it for.
QImage ReadPicture(QIODevice& device, const char* format = nullptr, QString* error = nullptr,
                   QByteArray* decodedFormat = nullptr);
QImage ReadPicture(const QByteArray& bytes, const char* format = nullptr, QString* error = nullptr,
                   QByteArray* decodedFormat = nullptr);
QImage ReadPicture(const QString& file, const char* format = nullptr, QString* error = nullptr,
                   QByteArray* decodedFormat = nullptr);

// The pictures an HTML text holds as data addresses (src="data:image/...;base64,..."), read through the guard and
// given to the document before it lays the text out: Qt would otherwise decode them itself, unguarded. A refused
// or unreadable picture, and with `decode` false every picture (a document read for its text only), is given as an
// empty picture, which the document shows as nothing.
void AddDataPictures(const QString& html, QTextDocument& document, bool decode = true);

}  // namespace suite::pictures
