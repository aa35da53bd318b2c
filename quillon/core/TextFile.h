#pragma once
// Reading and writing the component's text files. Its own files are UTF-16 little-endian text with the mark
// FF FE and CR LF line ends; older files of some stores lack the mark and are Windows-1251 text.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillon {

QByteArray EncodeUtf16Le(const QString& text);
// Decodes UTF-16 little-endian bytes, skipping a leading mark; a trailing odd byte is dropped.
QString DecodeUtf16Le(const QByteArray& bytes);
QString DecodeWindows1251(const QByteArray& bytes);
// Windows-1251 bytes of the text, a character the code page lacks written as "?" (one per character, a
// surrogate pair included).
QByteArray EncodeWindows1251(const QString& text);

// Splits at CR LF, LF or CR; a final line break does not start another line.
QStringList SplitLines(const QString& text);

// All lines of a UTF-16 file. Raises Error when the file can't be read.
QStringList ReadUtf16Lines(const QString& fileName);
// All lines of a file that is UTF-16 when it begins with the mark, else Windows-1251.
QStringList ReadUnicodeOrAnsiLines(const QString& fileName);
// Writes the mark and every line followed by CR LF, through a temporary file renamed into place.
// Raises Error when the file can't be written; the old file then stays as it was.
void WriteUtf16Lines(const QString& fileName, const QStringList& lines);

}  // namespace quillon
