/*
 * Answers the option framework's questions about the user's and the machine's folders, the private
 * temporary folder, free disk space, variables in stored paths and two palette colours. The
 * setters fill one shared HostNames record that ProductFolderPath() and PrivateTempFolder() read
 * later, so the names must be set before those are called. Apart from the fallback temporary
 * folder no result is kept: each call looks at the system afresh.
 */
#include "ornil2/base/options/HostSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ornil2 {

namespace {

struct HostNames {
    std::u16string application;
    std::u16string product;
    std::u16string fallbackTemp;  // a folder of our own made when the usual one is not ours
};

HostNames& names() {
    static HostNames n;
    return n;
}


QString env(const char* name) { return qEnvironmentVariable(name); }

QString homeFolder() {
    const QString home = env("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

// A folder that only this user can enter: made with mode 0700 when missing; an existing one must
// be a real folder (not a link) owned by the user, and loses any access of others.
bool ensurePrivateFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat() looks at the entry itself: a link to a folder fails S_ISDIR, where stat() would
    // follow it and accept its target.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // Mode 0755, for example, leaves 055 under the mask and is cut to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
    return true;
}

} // namespace

void SetApplicationName(const std::u16string& name) { names().application = name; }
const std::u16string& GetApplicationName() { return names().application; }
void SetProductPath(const std::u16string& path) { names().product = path; }
const std::u16string& GetProductPath() { return names().product; }

// Separators at both ends go, so that the result can be appended below another folder: "\A\B\1\"
// gives "A/B/1".
std::u16string ProductFolderPath() {
    std::u16string path = SlashPath(names().product);
    while (!path.empty() && path.back() == u'/') path.pop_back();
    while (!path.empty() && path.front() == u'/') path.erase(0, 1);
    return path;
}

std::vector<std::u16string> SystemConfigFolders() {
    std::vector<std::u16string> folders;
    // Relative entries are skipped; with none left /etc/xdg goes in, so front() in
    // ShellFolderPath() always has an element.
    for (const QString& f : env("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(f)) folders.push_back(QDir::cleanPath(f).toStdU16String());
    if (folders.empty()) folders.push_back(u"/etc/xdg");
    return folders;
}

// Only the documents folder is tested for existence; the two configuration folders are returned
// whether they exist or not.
std::u16string ShellFolderPath(int folder) {
    switch (folder) {
    case kFolderDocuments: {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return !documents.isEmpty() && QFileInfo(documents).isDir() ? QDir::cleanPath(documents).toStdU16String()
                                                                    : std::u16string();
    }
    case kFolderAppData: {
        QString config = env("XDG_CONFIG_HOME");
        if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = homeFolder() + QStringLiteral("/.config");
        return QDir::cleanPath(config).toStdU16String();
    }
    case kFolderCommonAppData:
        return SystemConfigFolders().front();
    default:
        return {};
    }
}

std::u16string PrivateTempFolder() {
    QString base = env("XDG_RUNTIME_DIR");
    QString leaf = ToQString(names().application.empty() ? u"ornil2" : names().application);
    // A '/' in the name would make several folders of the leaf, and mkdir() makes only the last
    // one.
    leaf.replace(u'/', u'_');
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        base = QDir::tempPath();
        // The temporary directory is shared between users, so the user id keeps their folders
        // apart: user 1000 gets "ornil2-1000" when no name is set.
        leaf += u'-' + QString::number(::geteuid());
    }
    const QString folder = QDir::cleanPath(base + u'/' + leaf);
    if (ensurePrivateFolder(folder)) return folder.toStdU16String();
    // Somebody else holds that name: a fresh folder of our own, kept for the run.
    HostNames& n = names();
    // An earlier fallback is checked at each call, and made again under its old name if it has
    // vanished; only when that fails is a new one created.
    if (n.fallbackTemp.empty() || !ensurePrivateFolder(ToQString(n.fallbackTemp))) {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + u'/' + leaf + QStringLiteral("-XXXXXX"));
        if (!::mkdtemp(pattern.data())) return {};
        n.fallbackTemp = QFile::decodeName(pattern).toStdU16String();
    }
    return n.fallbackTemp;
}

// One pass from left to right; inserted values are not expanded again. In "50%%HOME%" the first
// pair of '%' encloses an empty name, so "50%" is copied and the search resumes at the second '%',
// which then opens "%HOME%". A '%' without a partner is copied with the rest of the text.
std::u16string ExpandEnvironmentStrings(const std::u16string& text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find(u'%', i);
        const std::size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
        if (close == std::u16string::npos) {
            out.append(text, i, std::u16string::npos);
            break;
        }
        out.append(text, i, open - i);
        const std::u16string name = text.substr(open + 1, close - open - 1);
        const QByteArray key = ToQString(name).toLocal8Bit();
        if (!name.empty() && qEnvironmentVariableIsSet(key.constData())) {
            out += qEnvironmentVariable(key.constData()).toStdU16String();
            i = close + 1;
        } else {
            // Not a variable: the first '%' stays and the search goes on from the second.
            out += text.substr(open, close - open);
            i = close;
        }
    }
    return out;
}

std::u16string SlashPath(std::u16string path) {
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    return path;
}

bool IsRootedPath(const std::u16string& path) {
    return !path.empty() && (path[0] == u'/' || (path.size() > 1 && path[0] == u'\\' && path[1] == u'\\'));
}

bool DiskFreeBytes(const std::u16string& path, std::uint64_t& bytes) {
    QString probe = QDir::cleanPath(ToQString(SlashPath(path)));
    // A file that does not exist yet: its nearest existing folder tells.
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe) break;
        probe = parent;
    }
    struct statvfs fs {};
    if (probe.isEmpty() || ::statvfs(QFile::encodeName(probe).constData(), &fs) != 0) return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; both are widened
    // first so that the product is taken in 64 bits.
    bytes = std::uint64_t(fs.f_bavail) * std::uint64_t(fs.f_frsize);
    return true;
}

COLORREF GetSysColor(int index) {
    const bool window = index == COLOR_WINDOW;
    QColor colour = window ? QColor(Qt::white) : QColor(Qt::black);
    // A palette needs a QGuiApplication; without one the fixed colour stays. Every index but
    // COLOR_WINDOW counts as button text.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        colour = QGuiApplication::palette().color(window ? QPalette::Base : QPalette::ButtonText);
    // Red is the lowest byte: red 255, green 128, blue 0 give 0x000080FF.
    return COLORREF(colour.red()) | COLORREF(colour.green()) << 8 | COLORREF(colour.blue()) << 16;
}


} // namespace ornil2
