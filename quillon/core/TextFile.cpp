/*
 * Converts text to and from two byte encodings, UTF-16 little-endian and Windows-1251, and reads
 * and writes whole files as lists of lines. Reading goes from raw bytes through a decoder to
 * SplitLines; writing gathers the lines in one byte array and hands it over in a single call. No
 * state is kept between calls. A file that can't be opened or written raises Error with its name.
 */
#include "quillon/core/TextFile.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "platform/files/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace quillon {

// The low byte goes first whatever the host's byte order: U+0411 becomes 11 04. No mark is added
// here, since WriteUtf16Lines puts it once at the start of the file.
QByteArray EncodeUtf16Le(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString DecodeUtf16Le(const QByteArray& bytes) {
    qsizetype start = bytes.startsWith(QByteArray("\xFF\xFE", 2)) ? 2 : 0;
    QString text;
    text.reserve((bytes.size() - start) / 2);
    // The casts to unsigned char stop a byte such as 0xCF from being sign-extended, which would
    // spoil the high half of the unit.
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                                | (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    return text;
}

QString DecodeWindows1251(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        throw Error(QStringLiteral("The Windows-1251 code page is not available"));
    return decoder.decode(bytes);
}

QByteArray EncodeWindows1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    if (!encoder.isValid())
        throw Error(QStringLiteral("The Windows-1251 code page is not available"));
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    // The encoder writes its substitute for what it lacks; the code page's own default character is "?".
    bytes.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        // A new encoder for each character keeps an error or a pending surrogate from carrying
        // over to the next one.
        QStringEncoder one("windows-1251");
        const QByteArray encoded = one.encode(QStringView(text).mid(i, length));
        bytes += one.hasError() ? QByteArray("?") : encoded;
        // The loop's own ++i covers one unit; this adds the second unit of a surrogate pair.
        i += length - 1;
    }
    return bytes;
}

QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break, so "a\r\nb" gives two lines and no empty one between them.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

namespace {

QByteArray readWholeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Can't open file \"%1\": %2").arg(fileName, file.errorString()));
    return file.readAll();
}

}  // namespace

QStringList ReadUtf16Lines(const QString& fileName) {
    return SplitLines(DecodeUtf16Le(readWholeFile(fileName)));
}

QStringList ReadUnicodeOrAnsiLines(const QString& fileName) {
    // Reading comes first, so a missing file raises Error here and is not taken for Windows-1251
    // text.
    const QByteArray bytes = readWholeFile(fileName);
    return SplitLines(IsNotUnicodeFile(fileName) ? DecodeWindows1251(bytes) : DecodeUtf16Le(bytes));
}

void WriteUtf16Lines(const QString& fileName, const QStringList& lines) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines)
        bytes += EncodeUtf16Le(line + QStringLiteral("\r\n"));
    QString error;
    if (!suite::files::WriteFileWhole(fileName, bytes, &error))
        throw Error(QStringLiteral("Can't write file \"%1\": %2").arg(fileName, error));
}

}  // namespace quillon
