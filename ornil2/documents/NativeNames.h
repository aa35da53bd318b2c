#pragma once
// What the file services of this folder share: a name in the file system's encoding, and a minute.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace ornil2::documents {

inline QByteArray NativeName(const std::u16string& name) { return QFile::encodeName(QString::fromStdU16String(name)); }

inline constexpr int kMinuteMs = 60000;

} // namespace ornil2::documents
