/*
 * Builds, writes and removes the D-Bus activation file of the current user. Registering and
 * unregistering both take the path from ActivationFileName, so the one removes what the other
 * wrote. Failures come out as exceptions with a text for the user.
 */
#include "materials/app/BusActivation.h"

#include "materials/foundation/Exception.h"
#include "platform/files/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace materials {

namespace {

// The bus splits the command line into words the way a shell would: a path with blanks or quotes is quoted.
QString QuoteExecWord(const QString& word) {
    static const QString special = QStringLiteral(" \t\"'\\$`");
    if (std::none_of(word.begin(), word.end(), [](QChar c) { return special.contains(c); })) return word;
    QString quoted = word;
    // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: /opt/it's becomes '/opt/it'\''s'.
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

QString ActivationFileName() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("dbus-1/services/%1.service").arg(QLatin1String(kAutomationServiceName)));
}

QString ActivationFileText(const QString& programPath) {
    // Both values go in through one arg call, so a "%1" within the program path is not taken for a
    // placeholder.
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 --automation\n")
        .arg(QLatin1String(kAutomationServiceName), QuoteExecWord(programPath));
}

void RegisterAutomationServer(const QString& programPath) {
    if (!QFileInfo(programPath).isAbsolute()) {
        throw EMaterialsError(QStringLiteral("Путь к программе должен быть полным: %1").arg(programPath));
    }
    const QString fileName = ActivationFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QString error;
    if (!suite::files::WriteFileWhole(fileName, ActivationFileText(programPath).toUtf8(), &error)) {
        throw EMaterialsError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, error));
    }
}

void UnregisterAutomationServer() {
    QFile file(ActivationFileName());
    if (file.exists() && !file.remove()) {
        throw EMaterialsError(QStringLiteral("Не удалось удалить файл %1: %2").arg(file.fileName(), file.errorString()));
    }
}

}  // namespace materials
