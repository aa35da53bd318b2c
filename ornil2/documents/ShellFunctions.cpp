/*
 * Answers shell-style questions about files, links, icons, recent documents, the user and windows
 * by means of POSIX, Qt and D-Bus calls. A place is a ShellFolder plus an ItemIdList of path
 * components; PathOf joins the two, and the folder methods then ask the disk about the resulting
 * path. Many of the free functions wrap these methods, take a null folder as the shared desktop at
 * "/", and copy text into the caller's buffer. The recent list is parsed once and kept under a
 * lock, and the numbers SHGetMRURecentDocs hands out are positions in it for SHGetRecentDoc. The
 * icon list and the workgroup enumerator are process-wide too, but have no lock.
 */
#include "ornil2/documents/ShellFunctions.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamReader>

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "ornil2/base/HostApplication.h"
#include "ornil2/documents/NativeNames.h"

namespace ornil2 {

namespace {

using documents::NativeName;

QString shellText(const std::u16string& s) { return QString::fromStdU16String(s); }

// Copies the text into the buffer of `length` characters, cut and terminated as wcsncpy leaves it
// when it fits; the rest of the buffer is zeroed.
void copyOut(const std::u16string& text, char16_t* buffer, unsigned length) {
    // With length 5, "abc" becomes a, b, c and two zeros; with length 3 it fills the buffer and no
    // terminator is left. Callers that need one for long texts cut to length - 1 first.
    if (!buffer || length == 0) return;
    const std::size_t n = std::min<std::size_t>(text.size(), length);
    std::copy_n(text.data(), n, buffer);
    std::fill(buffer + n, buffer + length, u'\0');
}

void zero(char16_t* buffer, unsigned length) {
    if (buffer) std::fill(buffer, buffer + length, u'\0');
}

// Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
std::int64_t ns(const struct statx_timestamp& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The find data of a name (the link itself, not its target); false when it is not there.
bool findData(const std::u16string& path, FindData& data) {
    // On failure data stays as the caller had it; SHGetFileDataFromIDList relies on this to hand
    // back a default FindData.
    struct statx sx {};
    if (path.empty() ||
        ::statx(AT_FDCWD, NativeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    data = {};
    if (S_ISDIR(sx.stx_mode)) data.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(sx.stx_mode)) data.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    // Read-only needs both that this process may not write and that no write bit is set at all. A
    // file its owner can write but we cannot is therefore not marked here, unlike in
    // shellAttributes, which asks access alone.
    if (::access(NativeName(path).constData(), W_OK) != 0 && (sx.stx_mode & 0222) == 0)
        data.attributes |= FILE_ATTRIBUTE_READONLY;
    // "/home/a.txt" gives "a.txt"; the root is a single character and keeps its slash, since
    // cutting after it would leave an empty name.
    const std::size_t slash = path.find_last_of(u'/');
    data.fileName = slash == std::u16string::npos || path.size() == 1 ? path : path.substr(slash + 1);
    if (!data.fileName.empty() && data.fileName[0] == u'.') data.attributes |= FILE_ATTRIBUTE_HIDDEN;
    // The normal attribute stands alone: it is set only when no other one applies.
    if (data.attributes == 0) data.attributes = FILE_ATTRIBUTE_NORMAL;
    data.lastWriteTime = ns(sx.stx_mtime);
    data.lastAccessTime = ns(sx.stx_atime);
    // Not every file system records a birth time; the mask tells whether it was delivered, and the
    // status change time takes its place when it was not.
    data.creationTime = (sx.stx_mask & STATX_BTIME) ? ns(sx.stx_btime) : ns(sx.stx_ctime);
    data.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    return true;
}

// Hidden folders count as well, so a folder holding nothing but ".git" has a subfolder.
bool hasSubFolder(const std::u16string& path) {
    QDir dir(shellText(path));
    return !dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

// Zero means that the path is empty or not there. An existing path has at least SFGAO_FILESYSTEM,
// which is what lets GetAttributesOf take zero for "not found".
std::uint32_t shellAttributes(const std::u16string& path) {
    struct stat st {};
    const QByteArray native = NativeName(path);
    if (path.empty() || ::lstat(native.constData(), &st) != 0) return 0;
    std::uint32_t a = SFGAO_FILESYSTEM;
    if (S_ISLNK(st.st_mode)) {
        a |= SFGAO_LINK;
        struct stat target {};
        // From here on the target's type decides, so a link to a folder is both link and folder. A
        // link whose target is gone keeps its own mode and ends up as a stream.
        if (::stat(native.constData(), &target) == 0) st = target;
    }
    if (S_ISDIR(st.st_mode)) {
        a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        if (hasSubFolder(path)) a |= SFGAO_HASSUBFOLDER;
    } else {
        a |= SFGAO_STREAM;
    }
    if (::access(native.constData(), W_OK) != 0) a |= SFGAO_READONLY;
    const std::size_t slash = path.find_last_of(u'/');
    // For the root nothing follows the slash, so the length test comes before the look at the next
    // character.
    if (slash != std::u16string::npos && slash + 1 < path.size() && path[slash + 1] == u'.') a |= SFGAO_HIDDEN;
    return a;
}

// A path without "." and ".." components and repeated slashes; empty when it climbs above the root.
std::u16string cleaned(const std::u16string& path) {
    // The cleaning works on the text alone and resolves no links: "/a/./b//../c" becomes "/a/c"
    // even when b is a link to somewhere else.
    const QString c = QDir::cleanPath(shellText(path));
    if (c.startsWith(QLatin1String("/..")) || c == QLatin1String("..") || c.startsWith(QLatin1String("../"))) return {};
    return c.toStdU16String();
}

// shared_from_this needs a folder already owned by a shared_ptr; one on the stack would make it
// throw.
std::shared_ptr<ShellFolder> folderOrDesktop(ShellFolder* folder) {
    return folder ? folder->shared_from_this() : ShellFolder::Desktop();
}

} // namespace

// ---- folders and links --------------------------------------------------------------------------------

ShellFolder::ShellFolder(std::u16string path) : path_(path.empty() ? u"/" : cleaned(path)) {
    // Keeps path_ non-empty: a path that cleaned refuses turns into the root.
    if (path_.empty()) path_ = u"/";
}

// One instance for the process. SHGetFolderLocation recognises the desktop by comparing pointers,
// so another ShellFolder made for "/" does not count as the desktop there.
std::shared_ptr<ShellFolder> ShellFolder::Desktop() {
    static const std::shared_ptr<ShellFolder> desktop = std::make_shared<ShellFolder>(u"/");
    return desktop;
}

// "/home" with the items "u" and "a.txt" gives "/home/u/a.txt"; an empty list gives the folder
// itself. The test for a trailing slash keeps the root from producing "//home". The disk is not
// asked, so the path may not exist.
std::u16string ShellFolder::PathOf(const ItemIdList& list) const {
    std::u16string path = path_;
    for (const std::u16string& item : list.items) {
        if (path.empty() || path.back() != u'/') path += u'/';
        path += item;
    }
    return path;
}

// Turns a name into a list relative to this folder. The list is assigned only after all checks
// have passed, so a failure leaves the caller's one as it was.
HRESULT ShellFolder::ParseDisplayName(const char16_t* name, ItemIdList& list, std::uint32_t* attributes) const {
    if (!name || !*name) return E_INVALIDARG;
    std::u16string text = name;
    if (text.find(u'\0') != std::u16string::npos) return E_INVALIDARG;
    // A relative name is taken from this folder, an absolute one as it stands. In "/home/u" the
    // name "../v" cleans to "/home/v" and is refused below, as lying outside.
    const std::u16string full = cleaned(text[0] == u'/' ? text : path_ + u"/" + text);
    if (full.empty()) return E_INVALIDARG;
    // The closing slash makes the prefix test compare whole components: without it "/home/user2"
    // would pass as lying inside "/home/user".
    const std::u16string base = path_ == u"/" ? u"/" : path_ + u"/";
    if (full != path_ && full.compare(0, base.size(), base) != 0) return E_INVALIDARG;
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is missing can still be parsed.
    if (::lstat(NativeName(full).constData(), &st) != 0) return E_FILE_NOT_FOUND;
    ItemIdList result;
    // The folder's own path leaves the list empty, which PathOf turns back into the same path.
    if (full != path_) {
        const QStringList parts = shellText(full.substr(base.size())).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : parts) result.items.push_back(part.toStdU16String());
    }
    list = std::move(result);
    // The caller passes in the bits it wants to know about and gets back those that hold; a zero
    // passed in stays zero.
    if (attributes) *attributes &= shellAttributes(full);
    return S_OK;
}

// Only the kind Link yields a ShellLink; other kinds are handled as a folder. out is set on
// success only.
HRESULT ShellFolder::BindToObject(const ItemIdList& list, ShellInterface kind, std::shared_ptr<ShellObject>& out) const {
    const std::u16string path = PathOf(list);
    struct stat st {};
    if (::lstat(NativeName(path).constData(), &st) != 0) return E_FILE_NOT_FOUND;
    if (kind == ShellInterface::Link) {
        if (!S_ISLNK(st.st_mode)) return E_NOINTERFACE;
        out = std::make_shared<ShellLink>(path);
        return S_OK;
    }
    // stat follows links, so a link to a folder binds as a folder. It keeps the link's path, and
    // PathOf goes on building names through the link.
    struct stat target {};
    if (::stat(NativeName(path).constData(), &target) != 0 || !S_ISDIR(target.st_mode)) return E_NOINTERFACE;
    out = std::make_shared<ShellFolder>(path);
    return S_OK;
}

// The order is in the low 16 bits: 0 equal, 1 greater, 0xFFFF less, which is -1 as a signed 16-bit
// number. All three are still successes for Succeeded, so callers must look at the low bits.
HRESULT ShellFolder::CompareIDs(const ItemIdList& a, const ItemIdList& b) const {
    const int c = shellText(PathOf(a)).compare(shellText(PathOf(b)));
    return c == 0 ? S_OK : c > 0 ? 1 : 0xFFFF;
}

// SHGDN_FORPARSING gives the full path, other flags the last component; the root is "/" either
// way. The item must exist.
HRESULT ShellFolder::GetDisplayNameOf(const ItemIdList& list, unsigned flags, std::u16string& name) const {
    const std::u16string path = PathOf(list);
    struct stat st {};
    if (::lstat(NativeName(path).constData(), &st) != 0) return E_FILE_NOT_FOUND;
    if (flags & SHGDN_FORPARSING) {
        name = path;
    } else {
        const std::size_t slash = path.find_last_of(u'/');
        name = path.size() == 1 ? path : path.substr(slash + 1);
    }
    return S_OK;
}

HRESULT ShellFolder::GetAttributesOf(const ItemIdList& list, std::uint32_t& attributes) const {
    // Zero cannot be a real answer here, since an existing item has at least one attribute.
    const std::uint32_t have = shellAttributes(PathOf(list));
    if (have == 0) return E_FILE_NOT_FOUND;
    attributes &= have;
    return S_OK;
}

HRESULT ShellLink::GetPath(std::u16string& target, FindData* data) const {
    // One step only: the link's own text, made absolute against its folder.
    target.clear();
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the text is built from the returned length and not by
    // searching for a zero.
    const ssize_t n = ::readlink(NativeName(path_).constData(), buffer, sizeof buffer - 1);
    if (n <= 0) return E_FAIL;
    const QString text = QFile::decodeName(QByteArray(buffer, int(n)));
    // A relative text counts from the folder the link lies in: "../c" in the link "/a/b/l" leads
    // to "/a/c".
    const QString absolute = QDir::isAbsolutePath(text) ? QDir::cleanPath(text)
                                                          : QDir::cleanPath(QFileInfo(shellText(path_)).path() + '/' + text);
    target = absolute.toStdU16String();
    // A missing target is no failure: the path is still returned, with empty find data.
    if (data && !findData(target, *data)) *data = FindData{};
    return S_OK;
}

// ---- file information -----------------------------------------------------------------------------------

namespace {

// Icons are only appended, never moved or removed, so an index given out stays valid for the life
// of the process.
struct IconList {
    std::vector<QIcon> icons;
    std::map<QString, int> byKey;
    // The first icon stored for a key wins; later calls with that key get its index and their icon
    // is dropped.
    int add(const QString& key, const QIcon& icon) {
        auto it = byKey.find(key);
        if (it != byKey.end()) return it->second;
        icons.push_back(icon);
        return byKey[key] = int(icons.size() - 1);
    }
};

IconList& iconList() {
    static IconList list;
    return list;
}

// Tests for QApplication itself, as the icon and widget functions need it; with a console
// application, or none yet, the answer is false.
bool guiThere() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

} // namespace

int ShellImageList::Count() const { return int(iconList().icons.size()); }
QIcon ShellImageList::Icon(int index) const {
    const IconList& l = iconList();
    return index >= 0 && index < int(l.icons.size()) ? l.icons[std::size_t(index)] : QIcon();
}

ShellImageList* SHGetFileImageList(unsigned) {
    // The object carries nothing of its own; its methods read the shared icon list.
    static ShellImageList list;
    return guiThere() ? &list : nullptr;
}

// The kind comes from fileAttributes and the name's extension, not from the disk, so the file need
// not exist. -1 means no path or no QApplication.
int SHGetFileImageIndex(const char16_t* path, unsigned, std::uint32_t fileAttributes) {
    if (!path || !*path || !guiThere()) return -1;
    QFileIconProvider provider;
    if (fileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return iconList().add(QStringLiteral("inode/directory"), provider.icon(QAbstractFileIconProvider::Folder));
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QString::fromUtf16(path), QMimeDatabase::MatchExtension);
    const QIcon generic = provider.icon(QAbstractFileIconProvider::File);
    // Tries the type's own theme icon, then its generic one, then the provider's plain file icon.
    // The key is the type's name, so files of one type share an index.
    return iconList().add(mime.name(), QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), generic)));
}

std::uint32_t SHGetFileAttributes(const char16_t* path, unsigned) { return path ? shellAttributes(path) : 0; }

std::uint32_t SHGetFileExeType(const char16_t*, unsigned) { return 0; }

// The result is 1 with the name written and 0 with the buffer zeroed; an error code comes back
// only for a missing buffer.
HRESULT SHGetFileDisplayName(const char16_t* path, char16_t* buffer, unsigned length, unsigned) {
    if (!buffer) return E_INVALIDARG;
    std::u16string name;
    if (!path || ShellFolder::Desktop()->GetDisplayNameOf(ItemIdList{}, 0, name) != S_OK) {
        zero(buffer, length);
        return 0;
    }
    ItemIdList list;
    if (ShellFolder::Desktop()->ParseDisplayName(path, list, nullptr) != S_OK ||
        ShellFolder::Desktop()->GetDisplayNameOf(list, SHGDN_NORMAL, name) != S_OK) {
        zero(buffer, length);
        return 0;
    }
    copyOut(name, buffer, length);
    return 1;
}

// ---- item-ID lists ------------------------------------------------------------------------------------------

HRESULT SHBindToObject(ShellFolder* folder, const ItemIdList* list, void*, ShellInterface kind,
                       std::shared_ptr<ShellObject>* out) {
    if (!out) return E_POINTER;
    if (!folder || !list) return E_INVALIDARG;
    // An empty list names the folder itself, which is handed back directly; it can be had as a
    // folder only.
    if (list->IsEmpty()) {
        if (kind != ShellInterface::Folder) return E_NOINTERFACE;
        *out = folder->shared_from_this();
        return S_OK;
    }
    return folder->BindToObject(*list, kind, *out);
}

HRESULT SHGetFolderLocation(QWidget*, const char16_t* path, ItemIdList* out, std::uint32_t* attributes) {
    if (!out) return E_POINTER;
    if (!path) return E_INVALIDARG;
    return ShellFolder::Desktop()->ParseDisplayName(path, *out, attributes);
}

// Rebases a list from the given folder to the desktop by way of its full path: "u" in "/home"
// becomes the items "home" and "u".
HRESULT SHGetFolderLocation(QWidget* window, const ItemIdList* list, ShellFolder* folder, ItemIdList* out,
                            std::uint32_t* attributes) {
    if (!out) return E_POINTER;
    if (!list || !folder) return E_INVALIDARG;
    // The list is already relative to the desktop, so it is copied without asking the disk, and
    // attributes keeps the caller's value.
    if (folder == ShellFolder::Desktop().get()) {
        *out = *list;
        return S_OK;
    }
    char16_t name[4096];
    const HRESULT hr = SHGetDisplayNameFromIDList(list, name, 4096, folder, SHGDN_FORPARSING);
    if (!Succeeded(hr)) return hr;
    return SHGetFolderLocation(window, name, out, attributes);
}

// "home", "u" gives the parent "home" and lastItem 1, the position of the item taken off. An empty
// list has no parent: S_FALSE, an empty list and -1.
HRESULT SHGetParentIDList(const ItemIdList* list, ItemIdList* parent, int* lastItem) {
    if (!parent) return E_POINTER;
    if (!list) return E_INVALIDARG;
    if (lastItem) *lastItem = -1;
    if (list->IsEmpty()) {
        *parent = {};
        return S_FALSE;
    }
    ItemIdList result;
    result.items.assign(list->items.begin(), list->items.end() - 1);
    *parent = std::move(result);
    if (lastItem) *lastItem = int(list->items.size() - 1);
    return S_OK;
}

BOOL SHIDListEquals(const ItemIdList* a, const ItemIdList* b, ShellFolder* folder) {
    if (!a || !b) return 0;
    // CompareIDs succeeds for unequal lists too, so equality shows only in the low 16 bits being
    // zero.
    const HRESULT hr = folderOrDesktop(folder)->CompareIDs(*a, *b);
    return Succeeded(hr) && (hr & 0xFFFF) == 0 ? 1 : 0;
}

HRESULT SHGetDisplayNameFromIDList(const ItemIdList* list, char16_t* buffer, unsigned length, ShellFolder* folder,
                                   unsigned flags) {
    if (!list || !buffer) return E_INVALIDARG;
    zero(buffer, length);
    std::u16string name;
    const HRESULT hr = folderOrDesktop(folder)->GetDisplayNameOf(*list, flags, name);
    // Cutting to length - 1 leaves room for the terminator: "/home" in a buffer of 4 becomes
    // "/ho". The result stays S_OK, so a caller is not told of the cut.
    if (Succeeded(hr)) copyOut(name.substr(0, length ? length - 1 : 0), buffer, length);
    return hr;
}

// Needs a list that names a link; for anything else the error of the first step is returned with
// the buffer zeroed.
HRESULT SHGetShortcutTargetFromIDList(const ItemIdList* list, char16_t* buffer, unsigned length,
                                      ShellFolder* folder, FindData* data) {
    if (!list || !buffer) return E_INVALIDARG;
    zero(buffer, length);
    if (data) *data = FindData{};
    const std::shared_ptr<ShellFolder> base = folderOrDesktop(folder);
    // For l1 -> l2 -> file, step 0 writes l2, step 1 writes file, and step 2 fails because file is
    // no link. The buffer then holds the end of the chain.
    ItemIdList current = *list;
    HRESULT first = S_OK;
    // A chain of links is followed to its end; a loop ends after as many steps as the system allows.
    for (int step = 0; step < 40; ++step) {
        std::shared_ptr<ShellObject> object;
        HRESULT hr = base->BindToObject(current, ShellInterface::Link, object);
        std::u16string target;
        FindData found;
        // The cast holds because BindToObject makes a ShellLink whenever it succeeds for the kind
        // Link.
        if (Succeeded(hr)) hr = static_cast<ShellLink&>(*object).GetPath(target, &found);
        // Only the first step decides the result. Later failures are the normal end of the chain
        // and must not turn a found target into an error.
        if (step == 0) first = hr;
        if (!Succeeded(hr)) break;
        copyOut(target.substr(0, length ? length - 1 : 0), buffer, length);
        if (data) *data = found;
        ItemIdList next;
        // The next step needs a list relative to base. A target that is missing or lies outside
        // base cannot be parsed, so the chain stops there with that target already written.
        if (!Succeeded(base->ParseDisplayName(target.c_str(), next, nullptr))) break;
        current = std::move(next);
    }
    return first;
}

// Tries the joined path, then the parsing name, then the drive root, and last a folder known only
// by its having subfolders. That last case gives S_FALSE, with nothing but the directory attribute
// filled in.
HRESULT SHGetFileDataFromIDList(const ItemIdList* list, FindData* data, ShellFolder* folder, char16_t* name,
                                unsigned length) {
    if (!list) return E_INVALIDARG;
    const std::shared_ptr<ShellFolder> base = folderOrDesktop(folder);
    const std::u16string path = base->PathOf(*list);
    FindData found;
    const bool direct = findData(path, found);
    HRESULT result = direct ? S_OK : E_FAIL;
    std::u16string parsing;
    bool haveName = false;
    // The parsing name is fetched only when the caller wants it or the direct look-up failed.
    if (!direct || name) haveName = Succeeded(base->GetDisplayNameOf(*list, SHGDN_FORPARSING, parsing));
    if (!direct) {
        if (haveName && findData(parsing, found)) {
            result = S_OK;
        } else if (!parsing.empty() && parsing.size() <= 3 && parsing == u"/") {
            found = FindData{};
            found.attributes = FILE_ATTRIBUTE_DRIVE_ROOT;
            found.fileName = parsing;
            result = S_OK;
        } else {
            std::uint32_t asked = SFGAO_HASSUBFOLDER;
            if (Succeeded(base->GetAttributesOf(*list, asked)) && (asked & SFGAO_HASSUBFOLDER)) {
                found = FindData{};
                found.attributes = FILE_ATTRIBUTE_DIRECTORY;
                result = S_FALSE;
            }
        }
    }
    // Written on failure as well: found is then still a default FindData, so the caller does not
    // keep old values.
    if (data) *data = found;
    if (name) {
        if (haveName)
            copyOut(parsing.substr(0, length ? length - 1 : 0), name, length);
        else
            zero(name, length);
    }
    return result;
}

HRESULT SHGetFileNameFromIDList(const ItemIdList* list, char16_t* buffer, unsigned length, ShellFolder* folder,
                                FindData* data) {
    if (!list || !buffer) return E_INVALIDARG;
    zero(buffer, length);
    if (data) *data = FindData{};
    const std::shared_ptr<ShellFolder> base = folderOrDesktop(folder);
    // GetAttributesOf only clears bits of this mask, so the link test below can see just what is
    // asked for here.
    std::uint32_t attributes = 0xC0010000u;
    const HRESULT hr = base->GetAttributesOf(*list, attributes);
    if (!Succeeded(hr)) return hr;
    // A link answers with the end of its chain, any other item with its own full path.
    if (attributes & SFGAO_LINK) return SHGetShortcutTargetFromIDList(list, buffer, length, base.get(), data);
    const HRESULT named = SHGetDisplayNameFromIDList(list, buffer, length, base.get(), SHGDN_FORPARSING);
    if (Succeeded(named) && data) SHGetFileDataFromIDList(list, data, base.get(), nullptr, 0);
    return named;
}

// Follows one step only, unlike SHGetShortcutTargetFromIDList, and does not shorten: a target that
// does not fit with its terminator gives 0 and a zeroed buffer.
BOOL SHGetShortcutTarget(const char16_t* shortcut, char16_t* buffer, unsigned count) {
    std::u16string target;
    if (shortcut && *shortcut && Succeeded(ShellLink(shortcut).GetPath(target, nullptr)) && target.size() < count) {
        copyOut(target, buffer, count);
        return 1;
    }
    zero(buffer, count);
    return 0;
}

// ---- recent documents ---------------------------------------------------------------------------------------

namespace {

// An entry's href: a local file URL with a sound absolute path.
bool localPathOf(const QString& href, QString& path) {
    // Bounds the work before the URL is parsed at all.
    if (href.size() > 16384) return false;
    const QUrl url(href, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) return false;
    path = url.toLocalFile();
    // Absolute in the file system: QDir takes a name starting with ":" (a Qt resource) for absolute too.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)) || path.size() > 4096) return false;
    // Runs on the decoded path, so dots written as %2E are caught as well.
    for (const QString& part : path.split('/'))
        if (part == QLatin1String("..") || part == QLatin1String(".")) return false;
    return true;
}

// A missing or unreadable stamp becomes 0, which puts the entry among the oldest.
std::int64_t secondsOf(const QString& stamp) {
    const QDateTime t = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

// The user's list, parsed again only when its file is another one or changed (its inode, size or change
// time differ), so that going through the entries one number at a time reads the file once.
std::vector<RecentDocument> readRecentFile() {
    struct Parsed {
        QByteArray file;
        struct stat stamp {};
        std::vector<RecentDocument> documents;
    };
    // Guards parsed, which is tested, replaced and copied under it. Callers get a copy, so they
    // can use it after the lock is released.
    static std::mutex lock;
    static std::optional<Parsed> parsed;
    const QString name =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/recently-used.xbel");
    const QByteArray native = QFile::encodeName(name);
    struct stat stamp {};
    // Taken before the file is read, and that order matters: a stamp taken afterwards could cover
    // a change that the parsed entries do not contain.
    if (::stat(native.constData(), &stamp) != 0) return {};
    const std::lock_guard<std::mutex> guard(lock);
    const auto same = [&](const struct stat& a) {
        return a.st_dev == stamp.st_dev && a.st_ino == stamp.st_ino && a.st_size == stamp.st_size &&
               a.st_ctim.tv_sec == stamp.st_ctim.tv_sec && a.st_ctim.tv_nsec == stamp.st_ctim.tv_nsec &&
               a.st_mtim.tv_sec == stamp.st_mtim.tv_sec && a.st_mtim.tv_nsec == stamp.st_mtim.tv_nsec;
    };
    if (parsed && parsed->file == native && same(parsed->stamp)) return parsed->documents;
    QFile file(name);
    // One byte more than the limit is read below, so a file that grew after this test is refused
    // by ReadRecentDocuments instead of being parsed cut short.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kRecentDocumentsMaxSize) return {};
    // A change between the stamp and the reading leaves an older stamp: the next call reads again.
    parsed = Parsed{native, stamp, ReadRecentDocuments(file.read(kRecentDocumentsMaxSize + 1))};
    return parsed->documents;
}

} // namespace

// Returns the usable entries in the order of the file; their positions are the document numbers
// used elsewhere. Broken XML met while reading drops the whole list, not just the entry.
std::vector<RecentDocument> ReadRecentDocuments(const QByteArray& xbel) {
    if (xbel.size() > kRecentDocumentsMaxSize) return {};
    std::vector<RecentDocument> documents;
    QXmlStreamReader xml(xbel);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("xbel")) return {};
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("bookmark")) {
            xml.skipCurrentElement();
            continue;
        }
        // The attributes belong to the current start element, so they are taken before the
        // children are read.
        const QXmlStreamAttributes a = xml.attributes();
        RecentDocument document;
        QString path;
        const bool sound = localPathOf(a.value(QLatin1String("href")).toString(), path);
        std::int64_t visited = secondsOf(a.value(QLatin1String("visited")).toString());
        std::int64_t modified = secondsOf(a.value(QLatin1String("modified")).toString());
        QString title;
        // The children are read even for an entry that will be dropped, because the reader must
        // stand at the end of this bookmark before the outer loop can find the next one. The first
        // title that is not empty wins, cut to 1024 characters.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("title") && title.isEmpty())
                title = xml.readElementText(QXmlStreamReader::SkipChildElements).left(1024);
            else
                xml.skipCurrentElement();
        }
        if (xml.hasError()) return {};
        // A dropped entry takes no number, so numbers count kept entries and not bookmarks in the
        // file.
        if (!sound) continue;
        document.path = path.toStdU16String();
        document.displayName = (title.isEmpty() ? QFileInfo(path).fileName() : title).toStdU16String();
        // The later of the two stamps counts: an entry changed after its last visit sorts by the
        // change.
        document.lastUse = std::max(visited, modified);
        documents.push_back(std::move(document));
        if (documents.size() >= 100000) break;
    }
    if (xml.hasError() && xml.error() != QXmlStreamReader::NoError) return {};
    return documents;
}

// Either pointer may be null, so the size can be asked for alone. It is in bytes and includes the
// end mark.
BOOL SHGetMRURecentDocs(std::vector<std::uint32_t>* list, std::uint32_t* size) {
    if (!list && !size) return 0;
    if (list) list->clear();
    if (size) *size = 0;
    const std::vector<RecentDocument> documents = readRecentFile();
    std::vector<std::uint32_t> order(documents.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Last uses 10, 30, 20 give 1, 2, 0 and the end mark, 16 bytes in all. The sort is stable, so
    // entries of equal age keep the order of the file.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return documents[a].lastUse > documents[b].lastUse; });
    order.push_back(kRecentListEnd);
    if (size) *size = std::uint32_t(order.size() * sizeof(std::uint32_t));
    if (list) *list = std::move(order);
    return 1;
}

// number is a position in the file's order, as listed by SHGetMRURecentDocs, not a rank by age. It
// holds only as long as the list does not change between the two calls.
HRESULT SHGetRecentDoc(std::uint32_t number, ItemIdList* out, ShellFolder* folder, std::uint32_t* attributes) {
    if (!out) return E_POINTER;
    if (number == kRecentListEnd) return E_INVALIDARG;
    const std::vector<RecentDocument> documents = readRecentFile();
    if (number >= documents.size()) return E_FAIL;
    const RecentDocument& document = documents[number];
    if (document.path.empty()) return S_FALSE;
    // Parsing looks at the disk: a document deleted since gives E_FILE_NOT_FOUND, and one outside
    // the folder E_INVALIDARG.
    return folderOrDesktop(folder)->ParseDisplayName(document.path.c_str(), *out, attributes);
}

// ---- browser, user, workgroup, open-with, windows, version ----------------------------------------------------

BrowserType BrowserTypeOf(const std::u16string& handler) {
    // Reduces a path or desktop entry to the file name before its first dot and compares that
    // whole, without regard to case. "/x/name-beta.desktop" is thus tested as "name-beta", not as
    // "name".
    QString name = QFileInfo(shellText(handler).trimmed()).fileName();
    const int dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    return name.toUpper() == QLatin1String("OPERA") ? kBrowserOpera : kBrowserOther;
}

BrowserType SHGetDefaultBrowser() {
    QProcess process;
    process.setProgram(QStringLiteral("xdg-settings"));
    process.setArguments({QStringLiteral("get"), QStringLiteral("default-web-browser")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Also false when the program could not be started. The kill and the second wait make sure
    // that no running child is left when process is destroyed.
    if (!process.waitForFinished(3000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return kBrowserOther;
    }
    // Only the first line of the answer counts, and no more than 4096 bytes of it are looked at.
    const QString answer = QString::fromUtf8(process.readAllStandardOutput().left(4096)).section('\n', 0, 0);
    return answer.isEmpty() ? kBrowserOther : BrowserTypeOf(answer.toStdU16String());
}

// The pointer goes into the record, so it is valid only while the record lives and its strings are
// unchanged.
const char16_t* SHGetURLDisplayName(const StatUrl& record) {
    if (record.flags & STATURLFLAG_ISTOPLEVEL) return record.url.c_str();
    return record.title.empty() ? record.url.c_str() : record.title.c_str();
}

// Lengths are in characters and include the terminator. If one buffer is too small neither is
// written, and each given length receives the size needed; on success the lengths are left alone.
// The domain is the host name.
BOOL SHGetCurrentUserAndDomain(char16_t* user, std::uint32_t* userLength, char16_t* domain,
                               std::uint32_t* domainLength) {
    if (!user && !domain) return 1;
    if ((user && !userLength) || (domain && !domainLength)) return 0;
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r puts the strings of entry here, so work must live until pw_name has been copied.
    std::vector<char> work(16384);
    if (::getpwuid_r(::geteuid(), &entry, work.data(), work.size(), &found) != 0 || !found) return 0;
    const std::u16string name = QString::fromLocal8Bit(found->pw_name).toStdU16String();
    // Zeroed and filled to one byte less than its size, so the name is terminated even when
    // gethostname cuts it.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return 0;
    const std::u16string machine = QString::fromLocal8Bit(host).toStdU16String();
    // A side without a buffer is measured against 260 characters, so an overlong name there still
    // makes the call fail.
    const std::uint32_t userRoom = user ? *userLength : 260, domainRoom = domain ? *domainLength : 260;
    if (name.size() + 1 > userRoom || machine.size() + 1 > domainRoom) {
        if (userLength) *userLength = std::uint32_t(name.size() + 1);
        if (domainLength) *domainLength = std::uint32_t(machine.size() + 1);
        return 0;
    }
    if (user) copyOut(name, user, *userLength);
    if (domain) copyOut(machine, domain, *domainLength);
    return 1;
}

namespace {
// Holds an empty enumerator until SetWorkgroupEnumerator is called; SHGetWorkgroupComputers then
// answers 0.
WorkgroupEnumerator& workgroupEnumerator() {
    static WorkgroupEnumerator e;
    return e;
}
} // namespace

void SetWorkgroupEnumerator(WorkgroupEnumerator enumerator) { workgroupEnumerator() = std::move(enumerator); }

// Writes the names one after another, each ended by a zero, with one more zero at the end: "A" and
// "BC" need 6 characters. The size needed is returned even when buffer is null or too small, so a
// caller can ask first and allocate then.
std::uint32_t SHGetWorkgroupComputers(char16_t* buffer, std::uint32_t count, const char16_t* workgroup) {
    std::u16string group;
    if (workgroup) {
        group = workgroup;
    } else {
        char16_t user[260], domain[260];
        std::uint32_t userLength = 260, domainLength = 260;
        if (!SHGetCurrentUserAndDomain(user, &userLength, domain, &domainLength)) return 0;
        // With no workgroup given, the group is the domain from SHGetCurrentUserAndDomain.
        group = domain;
    }
    if (!workgroupEnumerator()) return 0;
    std::u16string list;
    for (const std::u16string& computer : workgroupEnumerator()(group)) {
        // An empty name or one with a zero inside would look like the end of the list to the
        // reader, so it is left out.
        if (computer.empty() || computer.find(u'\0') != std::u16string::npos) continue;
        list += computer;
        list += u'\0';
    }
    if (list.empty()) return 0;
    list += u'\0';
    const std::uint32_t needed = std::uint32_t(list.size());
    if (buffer) {
        if (count >= needed)
            std::copy(list.begin(), list.end(), buffer);
        else
            zero(buffer, count);
    }
    return needed;
}

// Asks the desktop portal to open the file with its chooser. A missing session bus is an error; a
// missing portal, a file that cannot be opened or a refused call gives S_FALSE.
HRESULT SHOpenWithDialog(QWidget* owner, const OpenAsInfo* info) {
    if (!info) return E_INVALIDARG;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return E_HANDLE;
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    if (!bus.interface() || !bus.interface()->isServiceRegistered(service).value()) return S_FALSE;
    const int fd = ::open(NativeName(info->file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return S_FALSE;
    // The descriptor object keeps its own duplicate of fd, so ours can be closed at once and does
    // not leak on the returns below.
    QDBusUnixFileDescriptor descriptor(fd);
    ::close(fd);
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.OpenURI"),
                                                       QStringLiteral("OpenFile"));
    QWidget* window = owner ? owner->window() : GetMainWindow();
    // The portal wants the parent as "x11:" and the window number in hexadecimal: 58 becomes
    // "x11:3a". An empty text means no parent.
    const QString parent = window && window->winId() ? QStringLiteral("x11:%1").arg(window->winId(), 0, 16) : QString();
    call << parent << QVariant::fromValue(descriptor) << QVariantMap{{QStringLiteral("ask"), true}};
    // Blocks for up to 5 seconds. A reply means that the portal took the request, not that the
    // user has chosen a program.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? S_OK : S_FALSE;
}

QWidget* GetProcessMainWindow(std::int64_t processId) {
    // Widgets are known for this process only, so any other id gives null.
    if (processId != ::getpid() || !guiThere()) return nullptr;
    if (QWidget* main = GetMainWindow()) return main->window();
    // Without a main window, the first visible top-level widget stands in.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return w->window();
    return nullptr;
}

QWidget* GetProcessMainWindow(void* instance) {
    // A null name yields the handle of the main program, and opening it again yields the same
    // handle, so comparing pointers is enough. The dlclose gives back only the reference taken
    // here.
    void* program = ::dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    const bool own = instance && instance == program;
    if (program) ::dlclose(program);
    return own ? GetProcessMainWindow(std::int64_t(::getpid())) : nullptr;
}

// The version is the type's default values; the system is not asked.
SystemVersion GetSystemVersion() { return SystemVersion{}; }

// Version 5.1 is true for "at least" and false for exactly, which wants 5.0. A version without nt
// is false both ways.
bool IsWin2000(bool exactly, const SystemVersion& v) {
    if (!v.nt) return false;
    return exactly ? v.major == 5 && v.minor == 0 : v.major >= 5;
}

int IsWin2000(bool exactly) { return IsWin2000(exactly, GetSystemVersion()) ? 1 : 0; }

} // namespace ornil2
