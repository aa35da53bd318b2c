#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace materials {

// Turns bytes into text of symbols that carry n bits each (1 to 7; more is taken as 7), most significant
// bits first, and back. Symbols 0 to 63 are the Base64 alphabet; 64 to 127 are Cyrillic letters, "!" and
// "-"; none needs escaping in XML. The last symbol holds the remaining bits right-aligned.
QString EncodeStreamToText(const QByteArray& stream, int bitsPerSymbol);
// Writes the decoded bytes into Stream from its beginning; bytes beyond them keep their values. An empty
// text leaves the stream untouched. Characters outside the alphabet are not checked: they spoil the bytes
// around them.
void DecodeTextToStream(const QString& text, QByteArray& stream, int bitsPerSymbol);

// The bitmap as BMP file bytes encoded with 7 bits a symbol; empty for a null or empty image.
QString BitmapToText(const QImage& bitmap);
// Loads the bitmap from such a text; False (and the bitmap released) for the empty text, False for a text
// that is not a BMP image.
bool TextToBitmap(QImage& bitmap, const QString& text);

}  // namespace materials
