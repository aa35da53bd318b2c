/*
 * Builds the path of a per-user data file from environment variables, creating its folder on the
 * way. A standard exception ends in the same empty result as a missing folder.
 */
#include "plugins/common/UserProfileDir.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace plugins {

QString GetEnvText(const QString& name) {
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

bool FolderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString GetUserProfileDir(const QString& fileName, const QString& family) {
    try {
        QString home = GetEnvText(QStringLiteral("XDG_DATA_HOME"));
        // An unset, empty or relative value fails this one test, so all three fall back to HOME.
        if (!QDir::isAbsolutePath(home)) {
            const QString userHome = GetEnvText(QStringLiteral("HOME"));
            if (!QDir::isAbsolutePath(userHome)) {
                return {};
            }
            home = userHome + QStringLiteral("/.local/share");
        }
        const QString folder = QDir::cleanPath(home + QStringLiteral("/Zorvan/Vantrel-3D/") + family);
        QDir().mkpath(folder);
        // This check decides, not mkpath's result, and it also rejects a plain file of that name.
        if (!FolderExists(folder)) {
            return {};
        }
        return folder + u'/' + fileName;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace plugins
