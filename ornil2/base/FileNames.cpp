/*
 * Works out where the program lies, builds and edits path strings, shortens paths for display,
 * hashes names and prepares a file for writing. Path edits are made on a local copy or in a
 * separate buffer, and fixed-size results mostly leave through one helper that checks the length,
 * terminator included. The executable's own path, read from the system, supplies both the
 * program's folder and its name, and the lookup of files beside the program builds on that folder.
 * Shortened paths live in one shared string. The check before writing goes from folder to write
 * access to existing file, and stops at the first refusal or failure.
 */
#include "ornil2/base/FileNames.h"

#include <QFile>
#include <QString>
#include <unistd.h>

#include <string>

#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Resources.h"
#include "outside/ornil1/Hash.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string exeFileName() {
    // readlink writes no terminator, so one byte is held back for the zero set below. A failed
    // call gives an empty name, which both callers turn into false.
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = 0;
    const QString name = QString::fromLocal8Bit(buffer, n);
    return name.toStdU16String();
}

bool copyOut(const std::u16string& text, char16_t* buffer, unsigned size) {
    if (!buffer || size == 0) return false;
    // A text as long as the buffer is refused as well, since the terminator needs a place: 8
    // characters need a size of 9. On refusal the buffer holds an empty text, not a cut one.
    if (text.size() >= size) {
        buffer[0] = 0;
        return false;
    }
    SafeStrCpy(buffer, size, text.c_str());
    return true;
}

bool fitsLength(const char16_t* text, void* data) {
    return FsStrLen(text) <= std::size_t(*static_cast<int*>(data));
}

// Both CompressPath forms return a pointer into this one string and no lock guards it, so calls
// must not overlap between threads, and a fits callback must not call CompressPath itself.
std::u16string& compressBuffer() {
    static std::u16string buffer;
    return buffer;
}

// The index where the first folder after the root starts.
std::size_t firstFolderStart(const std::u16string& s) {
    std::size_t root;
    // The root is kept whole when a path is shortened. "C:/a/b" gives 3, "//srv/share/x" gives 6
    // (the share counts as the first folder) and "/home/u" gives 1.
    const std::size_t colon = s.find(u':');
    if (colon != std::u16string::npos) {
        root = colon + 1;
    } else if (s.size() >= 2 && isSeparator(s[0]) && isSeparator(s[1])) {
        std::size_t i = 2;
        while (i < s.size() && !isSeparator(s[i])) ++i;
        root = std::min(s.size(), i + 1);
    } else {
        root = std::min<std::size_t>(1, s.size());
    }
    if (root < s.size() && isSeparator(s[root])) ++root;
    return root;
}

std::size_t nextSeparator(const std::u16string& s, std::size_t from) {
    while (from < s.size() && !isSeparator(s[from])) ++from;
    return from;
}

} // namespace

bool GetExePath(char16_t* buffer, unsigned size) {
    std::u16string name = exeFileName();
    const std::size_t slash = name.find_last_of(u"/\\");
    if (name.empty() || slash == std::u16string::npos) {
        if (buffer && size) buffer[0] = 0;
        return false;
    }
    // The separator stays, so that IsBinFileExist can append a file name directly.
    name.resize(slash + 1);
    return copyOut(name, buffer, size);
}

bool GetExeLongName(char16_t* buffer) {
    std::u16string name = exeFileName();
    const std::size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
    if (name.empty()) {
        if (buffer) buffer[0] = 0;
        return false;
    }
    return copyOut(name, buffer, IOS_PATH_CHARS);
}

bool IsBinFileExist(const char16_t* name) {
    char16_t folder[o1::IOS_MAX_PATH];
    if (!name || !GetExePath(folder, o1::IOS_MAX_PATH)) return false;
    const std::u16string path = std::u16string(folder) + name;
    return path.size() < o1::IOS_MAX_PATH && IsFileExist(path.c_str());
}

bool IsExistSpell() {
    // The static keeps the first answer for the life of the process; a file installed later is not
    // noticed until a restart.
    static const bool exists = IsBinFileExist(kSpellCheckerFile);
    return exists;
}

bool IsFileExist(const char16_t* name) { return name && *name && o1::IOSFileExists(name) == o1::IOS_OK; }

void CheckPathBackslash(o1::string& path) {
    // An empty path becomes "/" here, so a caller that means "no folder" has to test for that
    // first.
    if (path.empty() || !isSeparator(path[path.length() - 1])) path.append(u"/");
}

void ConcatPathStr(o1::string& path, const char16_t* part) {
    char16_t out[o1::IOS_MAX_PATH];
    if (o1::IOSConcatPath(path.c_str(), part ? part : u"", out, o1::IOS_MAX_PATH) == o1::IOS_OK) path = o1::string(out);
}

Text MakeFullPath(const char16_t* base, const char16_t* relative) {
    if (!base || !relative) return nullptr;
    // The base is a folder: a placeholder file in it gives the folder to resolve from.
    std::u16string baseFile(base);
    if (!baseFile.empty() && !isSeparator(baseFile.back())) baseFile += u'/';
    baseFile += u"a.a";
    char16_t out[IOS_PATH_CHARS];
    if (o1::IOSFullPathFromRelativePath(relative, baseFile.c_str(), out, IOS_PATH_CHARS) != o1::IOS_OK) return nullptr;
    return FsStrDup(out);
}

Text MakeFullPath(const char16_t* base, unsigned id, ModuleHandle module) {
    return MakeFullPath(base, LoadResString(id, module));
}

void ChangeExtention(o1::string& name, const char16_t* extension) {
    if (name.empty()) return;
    const std::size_t dot = name.rfind(u'.');
    if (dot != o1::string::npos) name.remove(dot);
    name.append(u".");
    name.append(extension ? extension : u"");
}

bool ChangeExt(char16_t* name, unsigned size, const char16_t* newExtension, const char16_t* oldExtension) {
    if (!name || !*name) return false;
    // The work is done on a copy, so each false return leaves the caller's name as it was.
    std::u16string text(name);
    const std::size_t dot = text.rfind(u'.');
    if (dot == std::u16string::npos) return false;
    if (oldExtension) {
        o1::string current(text.substr(dot + 1)), old(oldExtension);
        // The old extension is compared without its dot: "bmp" matches "a.BMP", ".bmp" does not.
        if (!AreStringsEq(current, old, false)) return false;
    }
    text.resize(newExtension ? dot + 1 : dot);
    if (newExtension) text += newExtension;
    if (text.size() >= size) return false;
    SafeStrCpy(name, size, text.c_str());
    return true;
}

int IOSGetFileTitle(const char16_t* path, char16_t* buffer, unsigned size) {
    if (!path || !buffer || size == 0) return o1::IOS_BAD_ARGUMENT;
    char16_t title[IOS_PATH_CHARS];
    if (o1::IOSFileExtract(path, title, IOS_PATH_CHARS) != o1::IOS_OK || !*title) return o1::IOS_BAD_ARGUMENT;
    return copyOut(title, buffer, size) ? o1::IOS_OK : o1::IOS_BAD_ARGUMENT;
}

namespace {
// Fields of the mount table write blanks and backslashes as octal escapes (\040).
QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three digits must follow the backslash: "\040" is octal for 32, a blank. The index moves
        // over the digits and the loop steps past the last one. Anything that does not parse as
        // octal is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}
} // namespace

std::u16string NetworkFormOfPath(const std::u16string& path, const QByteArray& mountTable) {
    const QString p = QString::fromStdU16String(path);
    QString best, share;
    for (const QByteArray& line : mountTable.split('\n')) {
        // Splitting comes before unescaping; the other way round, a blank inside a folder name
        // would break the field in two.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3) continue;
        const QByteArray type = fields[2];
        if (type != "cifs" && type != "smb3" && type != "smbfs") continue;
        const QString device = unescapeMountField(fields[0]);
        QString folder = unescapeMountField(fields[1]);
        if (!device.startsWith("//")) continue;
        // The closing separator keeps "/mnt/d" from claiming "/mnt/d2/x". The one added to the
        // path in the test below lets the mount folder itself match.
        if (!folder.endsWith('/')) folder += '/';
        // The deepest mount that holds the path decides.
        if ((p + '/').startsWith(folder) && folder.size() > best.size()) {
            best = folder;
            share = device;
        }
    }
    if (best.isEmpty()) return path;
    // With "//srv/docs" mounted on "/mnt/d", best is "/mnt/d/" and "/mnt/d/a.txt" leaves "a.txt",
    // giving "//srv/docs/a.txt". For "/mnt/d" itself nothing is left and the share alone is
    // returned.
    QString rest = p.mid(best.size());
    QString unc = share;
    if (!rest.isEmpty()) {
        if (!unc.endsWith('/')) unc += '/';
        unc += rest;
    }
    return unc.toStdU16String();
}

int IOSLocalPathToUNC(const char16_t* path, char16_t* buffer, unsigned size) {
    if (!path || !buffer || size == 0) return o1::IOS_BAD_ARGUMENT;
    std::u16string unc(path);
    // A network path already is one.
    if (!(unc.size() >= 2 && isSeparator(unc[0]) && isSeparator(unc[1]))) {
        QFile mounts("/proc/self/mounts");
        // If the mount table cannot be opened, the path goes out unchanged and the call still
        // succeeds.
        if (mounts.open(QIODevice::ReadOnly)) unc = NetworkFormOfPath(unc, mounts.readAll());
    }
    return copyOut(unc, buffer, size) ? o1::IOS_OK : o1::IOS_BUFFER_TOO_SMALL;
}

// Shortens in stages, asking fits after each. With a limit of 15, "/home/user/docs/a.txt" (21
// characters) first becomes "/.../user/docs/a.txt" (20), then loses "user/" and ends as
// "/.../docs/a.txt" (15). Without cutEnd the file name is never cut, so the result may still not
// fit.
const char16_t* CompressPath(const char16_t* path, PathFits fits, void* data, bool cutEnd) {
    std::u16string& s = compressBuffer();
    s = path ? path : u"";
    auto fitsNow = [&] { return fits(s.c_str(), data); };
    if (fitsNow()) return s.c_str();

    const std::size_t start = firstFolderStart(s);
    const std::size_t end = nextSeparator(s, start);
    if (end < s.size()) {
        // A short first folder is widened so that "..." can take its place.
        if (end - start < 3) s.insert(start, 3 - (end - start), u'.');
        // After widening, the folder ends three characters past its start: "/a/b.txt" becomes
        // "/..a/b.txt" and then "/.../b.txt".
        const std::size_t folderEnd = std::max(end, start + 3);
        s.replace(start, 3, u"...");
        if (!fitsNow()) {
            s.erase(start + 3, folderEnd - (start + 3));
            // "..." is now followed by the separator of the next remaining part.
            const std::size_t sep = start + 3;
            while (!fitsNow()) {
                const std::size_t next = nextSeparator(s, sep + 1);
                if (next >= s.size()) break;  // only the file name is left
                // Removes one folder together with the separator after it, so the one at sep stays
                // and the next part moves up behind it.
                s.erase(sep + 1, next - sep);
            }
        }
    }
    if (cutEnd && !fitsNow()) {
        // The last three characters turn into dots, then the character before them goes, one at a
        // time. With a limit of 8, "/.../a.txt" ends as "/.../...". The loop stops at four
        // characters, whether they fit or not.
        if (s.size() > 3) s.replace(s.size() - 3, 3, u"...");
        while (!fitsNow() && s.size() > 4) s.erase(s.size() - 4, 1);
    }
    return s.c_str();
}

const char16_t* CompressPath(const char16_t* path, int maxLength, bool cutEnd) {
    return CompressPath(path, fitsLength, &maxLength, cutEnd);
}

std::uint32_t SimpleMakeName(const char16_t* name) {
    if (!name || !*name) return 0;
    // Short names are upper-cased on the stack, without an allocation.
    char16_t small[512];
    std::u16string large;
    std::size_t length = 0;
    while (name[length]) ++length;
    char16_t* upper = small;
    // A name of 511 characters is the longest that fits the stack buffer with its terminator.
    if (length >= std::size(small)) {
        large.assign(name, length);
        upper = large.data();
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = name[i];
        // ASCII letters are converted in place and only other characters go through ToUpper.
        // "a.Bmp" and "A.BMP" thus get the same hash, although FileNameCompare may tell them
        // apart.
        upper[i] = c < 0x80 ? (c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c) : ToUpper(c);
    }
    upper[length] = u'\0';
    return o1::HashStr(upper);
}

bool FileNameCompare(const char16_t* a, const char16_t* b) {
    const bool emptyA = !a || !*a, emptyB = !b || !*b;
    // Two missing names count as equal, a missing and a given one do not; null and empty are
    // treated alike.
    if (emptyA || emptyB) return emptyA && emptyB;
    return o1::IOSFileNameCompare(a, b) == o1::IOS_OK;
}

bool CheckFileBox(const char16_t* name) {
    if (!name || !*name) return true;
    char16_t folder[o1::IOS_MAX_PATH];
    if (o1::IOSDirExtract(name, folder, o1::IOS_MAX_PATH) != o1::IOS_OK) return true;
    // The folder is looked at where it is: the process's current folder is never changed.
    bool isDirectory = false;
    // A name without a folder part refers to the current folder, which is taken as existing and is
    // not tested for writing.
    const bool folderExists = !*folder || (o1::IOSGetIsDirectory(folder, isDirectory) == o1::IOS_OK && isDirectory);
    if (!folderExists) {
        if (SysMessageBoxStr(folder, 1047, LibraryModule(), MB_ICONQUESTION | MB_YESNO) != IDYES) return false;
        // A folder just created holds no file to replace, so the remaining checks are skipped.
        if (o1::IOSCreateDirectory(folder) == o1::IOS_OK) return true;
        SysMessageBoxStr(folder, 1048, LibraryModule(), MB_OK);
        return false;
    }
    if (*folder && o1::IOSCheckWritableDir(folder) != o1::IOS_OK) {
        SysMessageBoxStr(folder, 1046, LibraryModule(), MB_OK);
        return false;
    }
    if (!IsFileExist(name)) return true;
    if (SysMessageBoxStr(name, 1044, LibraryModule(), MB_ICONWARNING | MB_YESNO) != IDYES) return false;
    // Agreeing to the replacement deletes the old file at once, so after true it is gone even if
    // the caller then writes nothing.
    if (o1::IOSDeleteFile(name) == o1::IOS_OK) return true;
    SysMessageBoxStr(name, 1045, LibraryModule(), MB_OK);
    return false;
}

} // namespace ornil2
