/*
 * Finds the machine-wide settings file and reads from it where the catalog database lies. The file
 * is parsed whole into sections of key and value pairs, then the section named by CurrentVersion,
 * or failing that the top of the file, supplies the database path. The record is written only
 * after the file has been opened, so a failed read changes nothing in it.
 */
#include "materials/foundation/InstallSettings.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTextStream>

namespace materials {

namespace {

// Sections by name, the top of the file under the empty name; keys of a section by name.
using InstallSections = QHash<QString, QHash<QString, QString>>;

bool ReadInstallSections(const QString& fileName, InstallSections& sections) {
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without "=" or with nothing before it is skipped. Only the first "=" divides, so
        // "DBFullName=/data/a=b.db" gives the value "/data/a=b.db"; a key repeated within a
        // section keeps its last value.
        if (equals > 0) {
            sections[section].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    return true;
}

}  // namespace

QString InstallSettingsFileName() {
    const QString writable = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& folder : folders) {
        // The user's own configuration folder is no machine-wide setting.
        if (folder == writable) {
            continue;
        }
        const QString candidate = folder + QStringLiteral("/Zorvan/MaterialsLib.conf");
        if (QFile::exists(candidate)) {
            return candidate;
        }
    }
    return QString();
}

void ReadInstallParams(TInstallParams& params, const QString& fileName) {
    InstallSections sections;
    if (!ReadInstallSections(fileName, sections)) {
        return;
    }
    const QHash<QString, QString> top = sections.value(QString());
    const QString version = top.value(QStringLiteral("CurrentVersion"));
    // A section exists here only if it held at least one key, so a bare "[2]" header counts as
    // missing and the top is used. A section that exists but has no DBFullName does not fall back:
    // DatabaseFile becomes empty.
    const auto versionSection = sections.constFind(version);
    const QHash<QString, QString>& values =
        !version.isEmpty() && versionSection != sections.constEnd() ? *versionSection : top;
    params.ProviderKind = pkSQLite;
    params.DatabaseFile = values.value(QStringLiteral("DBFullName"));
    params.ConnectionString.clear();
}

void ReadInstallParams(TInstallParams& params) {
    ReadInstallParams(params, InstallSettingsFileName());
}

}  // namespace materials
