#pragma once
// What the file services of this folder share: a name in the file system's encoding, and a minute.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace ornil2::documents {

// ASCII names (most names) are copied as they are; others go through the file system's encoding.
inline QByteArray NativeName(const std::u16string& name) {
    QByteArray bytes(qsizetype(name.size()), Qt::Uninitialized);
    char* out = bytes.data();
    for (char16_t c : name) {
        if (c >= 0x80 || c == 0) return QFile::encodeName(QString::fromStdU16String(name));
        *out++ = char(c);
    }
    return bytes;
}

inline constexpr int kMinuteMs = 60000;

} // namespace ornil2::documents
