#pragma once
// System utilities shared by the host and the library: the system version, the read/write mode,
// registry reads, libraries, window cascading, recent-file menus, clock-based numbers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ornil2/base/Runtime.h"

namespace ornil2 {

// The folder the program is installed in, with its trailing separator: resources, dictionaries
// and libraries are taken from there only. The executable's folder unless the host sets another.
std::u16string InstallationFolder();
void SetInstallationFolder(const std::u16string& folder);

// The system version as the host knew it: major in the low byte, minor in the next, the top bit
// set for systems outside the NT family. The host installation configures it (tests too);
// answers are cached until it is set again.
std::uint32_t GetWinVersion();
void SetWinVersion(std::uint32_t version);
bool IsWinNT();
bool IsWinVista();
bool IsWinXP();
bool IsWin7();

bool IsReadWriteModeNormal();
// Sets the mode; the previous one.
bool SetNormalReadWriteMode(bool normal);

// There is no heap tuning here: 0, as on systems without heap information.
int TuneHeap(void* heap);

// Registry values come from the host's profile store, where one is installed.
class RegistryReader {
public:
    virtual ~RegistryReader() = default;
    // False when the key or value is missing.
    virtual bool Read(const std::u16string& key, const std::u16string& subKey, const std::u16string& valueName,
                      std::vector<std::uint8_t>& data, unsigned& type) = 0;
};
void SetRegistryReader(RegistryReader* reader);
// The value's bytes in a buffer of 1024 bytes that the next call overwrites; null on any failure
// or for an empty value.
const std::uint8_t* GetRegValue(const char16_t* key, const char16_t* subKey, const char16_t* valueName, unsigned& type);
// GetRegValue's bytes as text: a number (type 4) in decimal, any other value up to its terminator;
// empty for null.
std::u16string RegValueText(const std::uint8_t* data, unsigned type);

// Libraries. A bare or relative name is taken from the installation folder, an absolute one as it
// stands; the search path and the current folder are never used. The floating-point environment
// is restored after the library's start-up. A failure shows "<name> (error <n>)" when asked to.
using LibraryHandle = void*;
inline constexpr unsigned kErrorModNotFound = 126;
inline constexpr unsigned kErrorBadExeFormat = 193;
LibraryHandle SysLoadLibrary(const char16_t* name, bool showError);
bool SysFreeLibrary(LibraryHandle module);
unsigned LastLibraryError();

// Owns one loaded library; moving hands the ownership over, so one library is freed once.
class SysLibLoader {
public:
    SysLibLoader(const char16_t* name, bool showError);
    ~SysLibLoader();
    SysLibLoader(const SysLibLoader&) = delete;
    SysLibLoader& operator=(const SysLibLoader&) = delete;
    SysLibLoader(SysLibLoader&& other) noexcept;
    SysLibLoader& operator=(SysLibLoader&& other) noexcept;
    LibraryHandle GetInstance() const { return module_; }
    // Loads another library when the name differs (exactly) from the one kept.
    void Reload(const char16_t* name, bool showError);
private:
    LibraryHandle module_ = nullptr;
    std::u16string name_;
};

// Window placement flags of a z-order change, as the host's windows report them.
inline constexpr unsigned SWP_NOSIZE = 0x0001;
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr unsigned SWP_SHOWWINDOW = 0x0040;
inline constexpr unsigned SWP_HIDEWINDOW = 0x0080;
struct WindowPosChange {
    unsigned flags = 0;
    const void* insertAfter = nullptr;
};
// A pure z-order change must not hide the window: its hide becomes a show.
void ForbidHideWindow(WindowPosChange& change);
// Whether a window has a button on the task bar: an invisible one never; one without parent and
// owner unless it is a tool window; one with a parent or owner only as an application window.
bool IsTaskbarWindow(bool visible, bool hasParentOrOwner, bool toolWindow, bool appWindow);

// Cascading of new windows over the screen.
struct TPoint {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
struct TSize {
    std::int32_t cx = 0, cy = 0;
};
struct TRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    TRect() = default;
    TRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) : left(l), top(t), right(r), bottom(b) {}
    TRect(TPoint p, TSize s) : left(p.x), top(p.y), right(p.x + s.cx), bottom(p.y + s.cy) {}
    bool Contains(const TRect& o) const { return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom; }
};
// The screen and the cascade step (caption + frame - border height) as the host's screen gives
// them; the cascade starts again at (0, 0).
void SetCascadeScreen(std::int32_t width, std::int32_t height, std::int32_t step);
TPoint GetWindowStartPos(TSize size);

// The name shown for a document without one ("Без имени"), from the string ring.
const char16_t* GetStringNoName();

// Recent files. The host's menu and its command state stand behind these small interfaces.
struct RecentFileList {
    std::vector<std::u16string> entries;  // most recent first
    int startNumber = 0;
    int maxDisplayLength = 30;
    std::u16string placeholder;  // the menu's text when the list is empty
    bool placeholderRemembered = false;
};
class RecentFileMenu {
public:
    virtual ~RecentFileMenu() = default;
    virtual void DeleteCommand(unsigned command) = 0;
    virtual std::u16string CommandText(unsigned command) const = 0;
    virtual void InsertItem(int position, unsigned command, const std::u16string& text) = 0;
    virtual int ItemCount() const = 0;
};
struct RecentFileCmdUI {
    bool enabled = true;
    std::u16string text;
    int lastIndex = 0;
    bool enableChanged = false;
};
// 1 after opening the entry (or reporting it missing); 0 for a command outside the list.
int OpenRecentFile(unsigned command, unsigned firstCommand, const RecentFileList& list,
                   const std::function<void(const std::u16string&)>& open);
bool UpdateRecentFiles(RecentFileMenu* menu, RecentFileList* list, unsigned& commandId, int& menuIndex,
                       bool removeItems, RecentFileCmdUI* cmdUI, const std::function<bool()>& hide);

// Clock numbers: a strictly increasing time stamp, a random number and a hash of the time.
double DateAndTimeToDouble();
double RandNumber();
std::uint32_t DateAndTimeToHash();

} // namespace ornil2
