#pragma once
// Shell and system functions of the host: file icons and attributes, display names, item-ID lists
// (a path's components, below a shell folder), shortcut targets (symbolic links, followed to the end
// of a chain), the recently used documents (the desktop's recently-used.xbel), the default web
// browser, the current user and domain, the computers of a workgroup, the open-with dialog, a
// process's main window and the system version test. They keep no state but the last reading of the
// recent documents list. Results follow the shell's conventions: HRESULT values for the item-ID-list
// functions, BOOL or plain values for the others; text buffers count characters.
#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/HResult.h"

class QIcon;
class QWidget;

namespace ornil2 {

using BOOL = int;

// File attributes of find data.
enum : std::uint32_t {
    FILE_ATTRIBUTE_READONLY = 0x1,
    FILE_ATTRIBUTE_HIDDEN = 0x2,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
    FILE_ATTRIBUTE_DRIVE_ROOT = 0x100000,  // find data of a root that gave none
};
// Shell attributes of an item.
enum : std::uint32_t {
    SFGAO_LINK = 0x10000,
    SFGAO_READONLY = 0x40000,
    SFGAO_HIDDEN = 0x80000,
    SFGAO_STREAM = 0x400000,
    SFGAO_FILESYSANCESTOR = 0x10000000,
    SFGAO_FOLDER = 0x20000000,
    SFGAO_FILESYSTEM = 0x40000000,
    SFGAO_HASSUBFOLDER = 0x80000000,
};
// Display-name kinds.
enum : unsigned { SHGDN_NORMAL = 0, SHGDN_INFOLDER = 1, SHGDN_FORPARSING = 0x8000 };

// What a directory listing tells of a file.
struct FindData {
    std::uint32_t attributes = 0;
    std::int64_t creationTime = 0;  // ns since the epoch: birth where kept, else the last change
    std::int64_t lastAccessTime = 0;
    std::int64_t lastWriteTime = 0;
    std::uint64_t size = 0;
    std::u16string fileName;
};

// An item-ID list: the names of the path components of an item, relative to the folder that made it
// (the desktop folder is the root "/"). The empty list is the folder itself.
struct ItemIdList {
    std::vector<std::u16string> items;
    bool IsEmpty() const { return items.empty(); }
    friend bool operator==(const ItemIdList&, const ItemIdList&) = default;
};

class ShellObject {
public:
    virtual ~ShellObject() = default;
};

// Interfaces an item binds to.
enum class ShellInterface { Folder, Link };

// A folder of the file system's name space.
class ShellFolder : public ShellObject, public std::enable_shared_from_this<ShellFolder> {
public:
    explicit ShellFolder(std::u16string path);
    // The root of the name space, "/".
    static std::shared_ptr<ShellFolder> Desktop();
    const std::u16string& Path() const { return path_; }
    // The full path of an item below the folder.
    std::u16string PathOf(const ItemIdList& list) const;
    // A name relative to the folder, or absolute below it, as an item of the folder; the item must exist.
    HRESULT ParseDisplayName(const char16_t* name, ItemIdList& list, std::uint32_t* attributes) const;
    // A sub-folder or a link object of an item.
    HRESULT BindToObject(const ItemIdList& list, ShellInterface kind, std::shared_ptr<ShellObject>& out) const;
    // Low word 0 equal, 1 the first after, 0xFFFF the first before.
    HRESULT CompareIDs(const ItemIdList& a, const ItemIdList& b) const;
    HRESULT GetDisplayNameOf(const ItemIdList& list, unsigned flags, std::u16string& name) const;
    // Keeps in `attributes` those of the asked ones the item has.
    HRESULT GetAttributesOf(const ItemIdList& list, std::uint32_t& attributes) const;

private:
    std::u16string path_;
};

// A shortcut: a symbolic link.
class ShellLink : public ShellObject {
public:
    explicit ShellLink(std::u16string path) : path_(std::move(path)) {}
    // The link's own target (one step), absolute; the target's find data when asked.
    HRESULT GetPath(std::u16string& target, FindData* data) const;

private:
    std::u16string path_;
};

// File information.
// The process's icon list of file kinds (null without a GUI application).
class ShellImageList {
public:
    int Count() const;
    QIcon Icon(int index) const;
};
ShellImageList* SHGetFileImageList(unsigned flags);
int SHGetFileImageIndex(const char16_t* path, unsigned flags, std::uint32_t fileAttributes);
std::uint32_t SHGetFileAttributes(const char16_t* path, unsigned flags);
// Linux programs have no executable type of the shell: always 0.
std::uint32_t SHGetFileExeType(const char16_t* path, unsigned flags);
// E_INVALIDARG without a buffer; else non-zero with the display name copied, 0 with the buffer zeroed.
HRESULT SHGetFileDisplayName(const char16_t* path, char16_t* buffer, unsigned length, unsigned flags);

// Item-ID lists and folders; a null folder is the desktop.
HRESULT SHBindToObject(ShellFolder* folder, const ItemIdList* list, void* bindContext, ShellInterface kind,
                       std::shared_ptr<ShellObject>* out);
HRESULT SHGetFolderLocation(QWidget* window, const char16_t* path, ItemIdList* out, std::uint32_t* attributes);
HRESULT SHGetFolderLocation(QWidget* window, const ItemIdList* list, ShellFolder* folder, ItemIdList* out,
                            std::uint32_t* attributes);
// The last item is given as its position in `list` (-1 on failure).
HRESULT SHGetParentIDList(const ItemIdList* list, ItemIdList* parent, int* lastItem);
BOOL SHIDListEquals(const ItemIdList* a, const ItemIdList* b, ShellFolder* folder);
HRESULT SHGetDisplayNameFromIDList(const ItemIdList* list, char16_t* buffer, unsigned length, ShellFolder* folder,
                                   unsigned flags);
HRESULT SHGetShortcutTargetFromIDList(const ItemIdList* list, char16_t* buffer, unsigned length,
                                      ShellFolder* folder, FindData* data);
HRESULT SHGetFileDataFromIDList(const ItemIdList* list, FindData* data, ShellFolder* folder, char16_t* name,
                                unsigned length);
HRESULT SHGetFileNameFromIDList(const ItemIdList* list, char16_t* buffer, unsigned length, ShellFolder* folder,
                                FindData* data);
BOOL SHGetShortcutTarget(const char16_t* shortcut, char16_t* buffer, unsigned count);

// Recently used documents (the desktop's recently-used.xbel in the user's data folder).
struct RecentDocument {
    std::u16string path;
    std::u16string displayName;
    std::int64_t lastUse = 0;  // seconds since the epoch
};
// The documents of an xbel text in file order; nothing when the text is damaged or too large. Only
// local files with a sound absolute name are taken.
std::vector<RecentDocument> ReadRecentDocuments(const QByteArray& xbel);
inline constexpr qsizetype kRecentDocumentsMaxSize = 16 * 1024 * 1024;
inline constexpr std::uint32_t kRecentListEnd = 0xFFFFFFFFu;
// The entry numbers, most recently used first, closed by kRecentListEnd; `size` in bytes.
BOOL SHGetMRURecentDocs(std::vector<std::uint32_t>* list, std::uint32_t* size);
HRESULT SHGetRecentDoc(std::uint32_t number, ItemIdList* out, ShellFolder* folder, std::uint32_t* attributes);

// The default web browser: 3 Opera, 1 any other.
enum BrowserType : int { kBrowserOther = 1, kBrowserOpera = 3 };
BrowserType SHGetDefaultBrowser();
// The browser type of a handler's name ("opera.desktop", "/usr/bin/opera").
BrowserType BrowserTypeOf(const std::u16string& handler);

struct StatUrl {
    std::u16string url;
    std::u16string title;
    std::uint32_t flags = 0;
};
inline constexpr std::uint32_t STATURLFLAG_ISTOPLEVEL = 0x40000;
const char16_t* SHGetURLDisplayName(const StatUrl& record);

// The user's login name and the machine's name as the domain. Lengths in characters, in and out.
BOOL SHGetCurrentUserAndDomain(char16_t* user, std::uint32_t* userLength, char16_t* domain,
                               std::uint32_t* domainLength);
// The computers of a workgroup (or of the user's domain): names, each terminated, closed by an empty
// text; the length needed, 0 when none was found.
std::uint32_t SHGetWorkgroupComputers(char16_t* buffer, std::uint32_t count, const char16_t* workgroup);
// Where the names of a workgroup's computers come from; the default finds none.
using WorkgroupEnumerator = std::function<std::vector<std::u16string>(const std::u16string& workgroup)>;
void SetWorkgroupEnumerator(WorkgroupEnumerator enumerator);

// The desktop's open-with chooser (the portal) for a file.
struct OpenAsInfo {
    std::u16string file;
    std::u16string fileClass;
    unsigned flags = 0;
};
HRESULT SHOpenWithDialog(QWidget* owner, const OpenAsInfo* info);

// The topmost window of the process (only this process's windows are known), or null.
QWidget* GetProcessMainWindow(std::int64_t processId);
QWidget* GetProcessMainWindow(void* instance);

// The system version as the test reads it: this system reports the NT platform, version 10.0.
struct SystemVersion {
    bool nt = true;
    unsigned major = 10;
    unsigned minor = 0;
};
SystemVersion GetSystemVersion();
bool IsWin2000(bool exactly, const SystemVersion& version);
int IsWin2000(bool exactly);

} // namespace ornil2
