#include "platform/files/KeepAside.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace suite::files {

namespace {

bool NameIsFree(const QString& name) {
    struct stat info {};
    return ::lstat(QFile::encodeName(name).constData(), &info) != 0 && errno == ENOENT;
}

// Renames without ever replacing what stands under the new name.
bool RenameKeepingTarget(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return true;
    // A file system that cannot rename so: the name is checked just before.
    return errno == EINVAL && NameIsFree(to) && std::rename(source.constData(), target.constData()) == 0;
}

}  // namespace

QString AsideName(const QString& path) {
    const QString first = path + QStringLiteral(".bak");
    if (NameIsFree(first)) return first;
    for (int n = 1;; ++n) {
        const QString next = first + QLatin1Char('.') + QString::number(n);
        if (NameIsFree(next)) return next;
    }
}

QString KeepAside(const QString& path, const QString& aside) {
    const QString target = aside.isEmpty() ? AsideName(path) : aside;
    return RenameKeepingTarget(path, target) ? target : QString();
}

}  // namespace suite::files
