/*
 * Gathers the helpers that the component's other code builds on: locating its folders and library,
 * copying folder trees, cleaning texts for use in names, and reading method answers from the
 * server. Most report failure through an empty text or false instead of raising. The copy runs
 * from CopyFolder, which refuses unsuitable targets, into a recursion that shares one set of
 * visited folders. The method helpers share a single reader of the answer's first "Method" object,
 * so path and folder check look at the same object.
 */
#include "quillon/core/ClientFunctions.h"

#include "quillon/core/SystemLog.h"
#include "quillon/core/SettingsStore.h"

#include "outside/bosimple/ResponseXml.h"
#include "platform/files/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <dlfcn.h>
#include <sys/stat.h>

#include <system_error>

namespace quillon {

QString GetInstallPath() {
    QString path = SettingsStore::Machine().ReadString(QLatin1String(kNorvexKey), QStringLiteral("path"), QString());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString GetAppDataPath() {
    try {
        return SystemLog::GetPath(DestinationDir::ddAppData);
    } catch (...) {
        // The failing folder can't hold its own complaint: it goes to the all-users folder.
        SystemLogFatal(QStringLiteral("TSystemLog.GetPath(ddAppData) Failed!"), QLatin1String(kLogFileName),
                       DestinationDir::ddNearDll);
        return {};
    }
}

QString GetOwnModuleFileName() {
    // dladdr finds the loaded library that contains this function's own address, so the result
    // names the component even inside a foreign host process. The name it gives may be relative,
    // hence the absolute path.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&GetOwnModuleFileName), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

namespace {

// A file overwritten keeps what it held until its copy is whole; the copy takes the source's permissions.
bool copyOneFile(const QString& source, const QString& dest, bool overwrite) {
    if (!overwrite && QFileInfo::exists(dest))
        return true;
    struct stat info {};
    // stat follows links, so the permissions are those of the file the link points to. The mask
    // keeps the nine read, write and execute bits and drops the file type and set-id bits.
    if (::stat(QFile::encodeName(source).constData(), &info) != 0)
        return false;
    return suite::files::CopyFileWhole(source, dest, nullptr, info.st_mode & 0777);
}

bool copyFolderInto(const QString& source, const QString& dest, bool stopOnError, bool overwrite,
                    QSet<QString>& visited) {
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir() || !QDir().mkpath(dest))
        return false;
    // A folder reached twice (through a link) is copied once, which also ends link cycles.
    const QString canonical = sourceInfo.canonicalFilePath();
    if (visited.contains(canonical))
        return true;
    visited.insert(canonical);

    bool allCopied = true;
    // Without NoDotAndDotDot the recursion would follow ".." up into the parent folder. Sorting by
    // name makes a copy that stops on an error stop at a predictable entry.
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(dest).filePath(entry.fileName());
        const bool copied = entry.isDir()
                                ? copyFolderInto(entry.filePath(), target, stopOnError, overwrite, visited)
                                : copyOneFile(entry.filePath(), target, overwrite);
        allCopied = allCopied && copied;
        if (!copied && stopOnError)
            break;
    }
    return allCopied;
}

}  // namespace

bool CopyFolder(const QString& source, const QString& dest, bool stopOnError, bool overwrite) {
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir())
        return false;
    // Both paths get a closing slash so that only whole folder names match: from "/data/a/", the
    // target "/data/a/sub/" is refused while "/data/ab/" is accepted. The canonical comparison
    // below also catches a target that is a link to the source itself.
    const QString from = sourceInfo.canonicalFilePath() + QLatin1Char('/');
    const QString to = QFileInfo(dest).absoluteFilePath() + QLatin1Char('/');
    // A copy into the folder itself would keep finding what it has just written.
    if (to.startsWith(from) || QFileInfo(to).canonicalFilePath() + QLatin1Char('/') == from)
        return false;
    QSet<QString> visited;
    return copyFolderInto(source, dest, stopOnError, overwrite, visited);
}

bool IsNotUnicodeFile(const QString& fileName) {
    QFile file(fileName);
    // Tested before opening, because a missing file would also fail to open and would then give
    // false instead of true.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) != QByteArray("\xFF\xFE", 2);
}

QString SanitizeFileName(const QString& s) {
    // Characters are replaced one for one, so the length stays: "M8:20*1.5" becomes "M8_20_1.5".
    // Different texts can end up with the same name.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|[]") + QChar(1);
    QString result = s;
    for (QChar& c : result)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    return result;
}

QString SanitizeText(const QString& s) {
    static const QString forbidden = QStringLiteral("\":[]{}|");
    QString result = s;
    for (QChar& c : result)
        if ((c.unicode() >= 1 && c.unicode() <= 31) || forbidden.contains(c))
            c = QLatin1Char('_');
    return result;
}

QString GetFileVersionText(const QString& fileName) {
    static const QRegularExpression versioned(QStringLiteral("\\.so\\.(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch match = versioned.match(QFileInfo(fileName).fileName());
    if (!match.hasMatch())
        return QStringLiteral("4.1");
    QStringList parts;
    for (int i = 1; i <= 4; ++i)
        parts.append(match.captured(i).isEmpty() ? QStringLiteral("0") : QString::number(match.captured(i).toUInt()));
    return parts.join(QLatin1Char('.'));
}

QString CreateGuidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString SysErrorText(int code) {
    return QString::fromStdString(std::generic_category().message(code));
}

namespace {

// An attribute of the response's first "Method" object, with '/' between the parts of a path; empty without one.
QString methodAttribute(const outside::bosimple::Response& response, QLatin1String name) {
    for (const outside::bosimple::ObjectPtr& object : response.Objects()->items()) {
        if (object->ClassID() != QLatin1String("Method"))
            continue;
        QString value;
        // No break here, so that the last attribute of this name wins. The return after the loop
        // ends the search at the first "Method" object even when it lacks the attribute.
        for (const outside::bosimple::AttributePtr& attribute : object->Attributes()->items())
            if (attribute->Name() == name)
                value = attribute->AsString();
        return value;
    }
    return {};
}

}  // namespace

QString ExtractMethodPath(const outside::bosimple::Response& response) {
    // The two parts are joined without a separator, so the slash between them has to come from the
    // attributes: "methods\bolt\" and "head.txt" give "methods/bolt/head.txt".
    QString path = methodAttribute(response, QLatin1String("URL")) + methodAttribute(response, QLatin1String("MethodBody"));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool MethodFileInServerFolder(const outside::bosimple::Response& response, const QString& path) {
    QString serverFolder = methodAttribute(response, QLatin1String("URL"));
    serverFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Canonical paths have links and ".." resolved, so the path is judged by where it really
    // leads. They are empty for something that does not exist.
    const QString folder = serverFolder.isEmpty() ? QString() : QFileInfo(serverFolder).canonicalFilePath();
    const QString inside = QFileInfo(path).canonicalFilePath();
    // An empty folder must not reach the prefix test below: with the slash added, it would match
    // every absolute path.
    if (folder.isEmpty() || inside.isEmpty())
        return false;
    return inside == folder || inside.startsWith(folder + QLatin1Char('/'));
}

void CopyAttributes(const outside::bosimple::AttributeCollection& source, outside::bosimple::AttributeCollection& dest) {
    // Adding to the collection being copied would double its attributes.
    if (&source == &dest)
        return;
    // The nested values go into the attribute just added, so a target that already held attributes gets
    // each copy's sub-attributes in the right place.
    const std::vector<outside::bosimple::AttributePtr> items = source.items();
    for (const outside::bosimple::AttributePtr& attribute : items) {
        const outside::bosimple::AttributePtr copy = dest.Add(attribute->Name(), attribute->Value());
        CopyAttributes(*attribute->Attributes(), *copy->Attributes());
    }
}

void CloneResponse(const outside::bosimple::Response& source, outside::bosimple::Response& dest) {
    // Going through the text means that only what the XML carries reaches dest.
    outside::bosimple::ReadResponseXml(source.XmlText(), dest);
}

}  // namespace quillon
