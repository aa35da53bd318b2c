/*
 * Gathers the process-wide services that the host and library share, from locating the program
 * folder and loading libraries to placing windows, filling recent-file menus and making numbers
 * from the clock. Settings, buffers and counters live in one SysState reached through sys(), so a
 * setter changes what later calls from anywhere in the process see. Library loading builds its
 * paths on the installation folder, and registry reads go through a reader that has to be
 * installed first. The clock functions take their time from utcNow, and RandNumber also advances
 * the time stamp that DateAndTimeToDouble keeps.
 */
#include "ornil2/base/SysUtils.h"

#include <dlfcn.h>

#include <QString>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Resources.h"
#include "outside/ornil1/Hash.h"

namespace ornil2 {

namespace {

struct SysState {
    std::u16string installationFolder;
    // Windows 7 SP1 (6.1, build 7601), the system the host was last certified on.
    std::uint32_t version = 0x1DB10106u;
    bool readWriteNormal = true;
    RegistryReader* registry = nullptr;
    std::uint8_t registryBuffer[1024] = {};
    unsigned lastLibraryError = 0;
    TPoint cascade;
    TRect screen{0, 0, 1920, 1080};
    std::int32_t cascadeStep = 22;
    double lastClock = 0;
    std::uint32_t randState = 1;
};

// The function-local static is built on first use, so the state is ready even when another file's
// static initializer calls in here.
SysState& sys() {
    static SysState s;
    return s;
}

// The host's generator: 15-bit values from a linear congruential sequence.
int hostRand() {
    // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. Bits 16 to 30 form the
    // result: a state of 1 becomes 2745024, which gives 41.
    std::uint32_t& s = sys().randState;
    s = s * 214013u + 2531011u;
    return int((s >> 16) & 0x7FFF);
}

// Compares whole path components, split at either slash, so "a/../b" matches while "a..b" does
// not. The last component has no separator after it; taking the text's size as its end lets it be
// checked too and then ends the loop.
bool hasParentStep(const std::u16string& name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(u"/\\", start);
        if (end == std::u16string::npos) end = name.size();
        if (name.compare(start, end - start, u"..") == 0) return true;
        start = end + 1;
    }
    return false;
}

struct UtcNow {
    std::tm tm{};
    int milliseconds = 0;
};

// UTC keeps the derived numbers independent of the time zone and of daylight saving changes.
UtcNow utcNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    UtcNow now;
    const time_t seconds = ts.tv_sec;
    gmtime_r(&seconds, &now.tm);
    now.milliseconds = int(ts.tv_nsec / 1000000);
    return now;
}

} // namespace

std::u16string InstallationFolder() {
    // Filled on demand. If the executable's path cannot be obtained the folder stays empty and the
    // next call tries again; setting an empty folder likewise brings back the executable's.
    if (sys().installationFolder.empty()) {
        char16_t folder[IOS_PATH_CHARS];
        if (GetExePath(folder, IOS_PATH_CHARS)) sys().installationFolder = folder;
    }
    return sys().installationFolder;
}

void SetInstallationFolder(const std::u16string& folder) {
    std::u16string f = folder;
    // SysLoadLibrary appends a file name directly to this folder, so a separator has to end it. An
    // empty folder stays empty, since a lone "/" would mean the root.
    if (!f.empty() && f.back() != u'/' && f.back() != u'\\') f += u'/';
    sys().installationFolder = f;
}

std::uint32_t GetWinVersion() { return sys().version; }
void SetWinVersion(std::uint32_t version) { sys().version = version; }
bool IsWinNT() { return (GetWinVersion() & 0x80000000u) == 0; }
// Looks at the major number alone, so the default version 6.1 passes here as well as in IsWin7.
bool IsWinVista() { return (GetWinVersion() & 0xFF) == 6; }
bool IsWinXP() { return (GetWinVersion() & 0xFF) == 5 && ((GetWinVersion() >> 8) & 0xFF) == 1; }
bool IsWin7() { return (GetWinVersion() & 0xFF) == 6 && ((GetWinVersion() >> 8) & 0xFF) == 1; }

bool IsReadWriteModeNormal() { return sys().readWriteNormal; }
bool SetNormalReadWriteMode(bool normal) {
    const bool previous = sys().readWriteNormal;
    sys().readWriteNormal = normal;
    return previous;
}

int TuneHeap(void*) { return 0; }

void SetRegistryReader(RegistryReader* reader) { sys().registry = reader; }

// The type is written only on success; on failure the caller's variable and the previous buffer
// contents stay as they were. A value larger than the buffer is refused, not cut.
const std::uint8_t* GetRegValue(const char16_t* key, const char16_t* subKey, const char16_t* valueName, unsigned& type) {
    RegistryReader* reader = sys().registry;
    if (!reader || !subKey) return nullptr;
    std::vector<std::uint8_t> data;
    unsigned t = 0;
    if (!reader->Read(key ? key : u"", subKey, valueName ? valueName : u"", data, t)) return nullptr;
    if (data.empty() || data.size() > sizeof sys().registryBuffer) return nullptr;
    // Clearing the whole buffer removes the tail of a longer earlier value and gives RegValueText
    // its terminator even when the stored text has none.
    std::memset(sys().registryBuffer, 0, sizeof sys().registryBuffer);
    std::memcpy(sys().registryBuffer, data.data(), data.size());
    type = t;
    return sys().registryBuffer;
}

// For types other than 4 the scan may run through the full size of the registry buffer, so data
// must be GetRegValue's result or a block at least as large. Characters are assembled low byte
// first; text filling all 1024 bytes stops at 512 characters.
std::u16string RegValueText(const std::uint8_t* data, unsigned type) {
    if (!data) return {};
    if (type == 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, data, 4);
        return QString::number(v).toStdU16String();
    }
    std::u16string text;
    // The buffer is zero after the value.
    for (std::size_t i = 0; i + 1 < sizeof sys().registryBuffer; i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (!c) break;
        text += c;
    }
    return text;
}

LibraryHandle SysLoadLibrary(const char16_t* name, bool showError) {
    if (!name || !*name) return nullptr;
    std::u16string path(name);
    // Only the installation folder is searched: a library found through the search path or the
    // current folder could be anybody's.
    if (path[0] != u'/') path = hasParentStep(path) ? std::u16string() : InstallationFolder() + path;
    LibraryHandle module = nullptr;
    unsigned error = kErrorModNotFound;
    if (!path.empty() && IsFileExist(path.c_str())) {
        fenv_t environment;
        std::fegetenv(&environment);
        // RTLD_NOW resolves the library's functions during loading, so a missing one fails here
        // and not at a later call. RTLD_LOCAL keeps its symbols from resolving references in
        // libraries loaded afterwards.
        module = dlopen(QString::fromStdU16String(path).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        // A library's start-up may change the floating-point mode; the host's is kept.
        std::fesetenv(&environment);
        // Matters only if dlopen returned null: the file exists, so whatever the cause, the
        // failure is reported as 193 instead of 126.
        error = kErrorBadExeFormat;
    }
    if (module) return module;
    sys().lastLibraryError = error;
    SetLastErrorCode(error);
    if (showError) {
        const std::u16string text = std::u16string(name) + u" (error " + QString::number(error).toStdU16String() + u")";
        SysMessageBox(text.c_str(), nullptr, MB_ICONERROR, 0);
    }
    return nullptr;
}

bool SysFreeLibrary(LibraryHandle module) { return module && dlclose(module) == 0; }

unsigned LastLibraryError() { return sys().lastLibraryError; }

SysLibLoader::SysLibLoader(const char16_t* name, bool showError)
    : module_(SysLoadLibrary(name, showError)), name_(name ? name : u"") {}

SysLibLoader::~SysLibLoader() { SysFreeLibrary(module_); }

SysLibLoader::SysLibLoader(SysLibLoader&& other) noexcept : module_(other.module_), name_(std::move(other.name_)) {
    other.module_ = nullptr;
}

SysLibLoader& SysLibLoader::operator=(SysLibLoader&& other) noexcept {
    // Without this test a self-move would free the library and then keep its dead handle.
    if (this != &other) {
        SysFreeLibrary(module_);
        module_ = other.module_;
        name_ = std::move(other.name_);
        other.module_ = nullptr;
    }
    return *this;
}

void SysLibLoader::Reload(const char16_t* name, bool showError) {
    const std::u16string newName = name ? name : u"";
    // The same name is a no-op even if its earlier load failed. For a different name the old
    // library is released first, so a failed load leaves a null handle together with the new name.
    if (newName == name_) return;
    SysFreeLibrary(module_);
    module_ = SysLoadLibrary(name, showError);
    name_ = newName;
}

void ForbidHideWindow(WindowPosChange& change) {
    const unsigned all = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
    // Applies only if all three flags are set and insertAfter is not null. For example, flags 0x83
    // become 0x43: hide is swapped for show, and the no-size and no-move bits stay.
    if ((change.flags & all) == all && change.insertAfter)
        change.flags = (change.flags & ~SWP_HIDEWINDOW) | SWP_SHOWWINDOW;
}

bool IsTaskbarWindow(bool visible, bool hasParentOrOwner, bool toolWindow, bool appWindow) {
    if (!visible) return false;
    return hasParentOrOwner ? appWindow : !toolWindow;
}

void SetCascadeScreen(std::int32_t width, std::int32_t height, std::int32_t step) {
    sys().screen = TRect(0, 0, width, height);
    sys().cascadeStep = step;
    sys().cascade = TPoint{};
}

// Each call moves one step down and right, and starts over at one step when the window would cross
// the screen's edge. With the default screen and step, 800 by 600 windows go from (22, 22) to
// (462, 462); the next, at 484, would end at 1084, below 1080, and returns to (22, 22). A window
// larger than the screen always gets the first position.
TPoint GetWindowStartPos(TSize size) {
    SysState& s = sys();
    s.cascade.x += s.cascadeStep;
    s.cascade.y += s.cascadeStep;
    if (!s.screen.Contains(TRect(s.cascade, size))) s.cascade = TPoint{s.cascadeStep, s.cascadeStep};
    return s.cascade;
}

const char16_t* GetStringNoName() { return LoadResString(1053, LibraryModule()); }

int OpenRecentFile(unsigned command, unsigned firstCommand, const RecentFileList& list,
                   const std::function<void(const std::u16string&)>& open) {
    // A command outside the list is refused with 0 rather than thrown at the host.
    if (command < firstCommand || command - firstCommand >= list.entries.size()) return 0;
    const std::u16string& name = list.entries[command - firstCommand];
    if (open && IsFileExist(name.c_str())) open(name);
    else FileErrorStrMessage(2053, name.c_str());
    return 1;
}

// Replaces the menu's recent-file items with the current list; true means that it went through the
// insertion. commandId and menuIndex are the caller's running positions: afterwards commandId is
// one past the last inserted command and menuIndex stands on the last inserted item.
bool UpdateRecentFiles(RecentFileMenu* menu, RecentFileList* list, unsigned& commandId, int& menuIndex,
                       bool removeItems, RecentFileCmdUI* cmdUI, const std::function<bool()>& hide) {
    auto noEntries = [&] {
        if (cmdUI) cmdUI->enabled = false;
        if (removeItems && menu) {
            menu->DeleteCommand(commandId);
            menu->DeleteCommand(commandId - 1);
        }
        return false;
    };
    if (!list) return noEntries();
    // The text has to be read before the item is first deleted or replaced, and only once, because
    // later the same command carries a file name.
    if (!list->placeholderRemembered && menu) {
        list->placeholder = menu->CommandText(commandId);
        list->placeholderRemembered = true;
    }
    if (list->entries.empty() || list->entries.front().empty()) {
        if (cmdUI && !list->placeholder.empty()) cmdUI->text = list->placeholder;
        return noEntries();
    }
    if (!menu) return false;
    // Old items go before hide is asked, so a true answer from it leaves the menu without them.
    for (unsigned i = 0; i < list->entries.size(); ++i) menu->DeleteCommand(commandId + i);
    if (hide && hide()) return false;
    for (std::size_t i = 0; i < list->entries.size(); ++i) {
        const std::u16string& entry = list->entries[i];
        if (entry.empty()) continue;
        std::u16string name = CompressPath(entry.c_str(), list->maxDisplayLength, false);
        // A single '&' marks the access key in a menu text, so those in file names are doubled:
        // "A&B" becomes "A&&B". Stepping by two passes over the pair just made; a smaller step
        // would find it again endlessly.
        for (std::size_t at = 0; (at = name.find(u'&', at)) != std::u16string::npos; at += 2) name.insert(at, 1, u'&');
        // The access digit follows the entry's place in the list and wraps after nine: with
        // startNumber 0 the tenth entry gets 0.
        const int number = (list->startNumber + int(i) + 1) % 10;
        const std::u16string text = u"&" + QString::number(number).toStdU16String() + u" " + name;
        menu->InsertItem(menuIndex, commandId, text);
        ++menuIndex;
        ++commandId;
    }
    --menuIndex;
    if (cmdUI) {
        cmdUI->lastIndex = menu->ItemCount();
        cmdUI->enableChanged = true;
    }
    return true;
}

double DateAndTimeToDouble() {
    const UtcNow now = utcNow();
    const std::tm& t = now.tm;
    double v = ((((((double(t.tm_year) * 12 + t.tm_mon) * 31 + t.tm_mday) * 24 + t.tm_hour) * 60 + t.tm_min) * 60 +
                 t.tm_sec) * 100) + now.milliseconds;
    v = std::fabs(v);
    double& last = sys().lastClock;
    // Keeps the stamps strictly increasing when calls come close together or the clock is set
    // back: after 5000, a reading of 4990 yields 5100.
    if (v <= last) v = last + 100;
    last = v;
    return v;
}

double RandNumber() {
    // The seed has a resolution of one second, so calls within the same second draw the same
    // sequence; their results still differ through DateAndTimeToDouble, which moves on at each
    // call.
    sys().randState = std::uint32_t(std::time(nullptr));
    // Scales a draw to 0 through m - 1: the largest, 32767, gives 74 for m = 75. Each use advances
    // the generator, so the order of the draws below affects the result.
    auto s = [](long long m) { return (hostRand() * m) / 32768; };
    long long v = s(75) * 12;
    v = (v + s(12)) * 31;
    v = v + s(31);
    v = (v * 24 + s(24)) * 60;
    v = (v + s(60)) * 60;
    double t = DateAndTimeToDouble();
    t = t - double((v + s(60)) * 100);
    return double(s(100)) + t;
}

std::uint32_t DateAndTimeToHash() {
    const UtcNow now = utcNow();
    // The nine fields of the broken-down time, 36 bytes, after the seed.
    const std::int32_t fields[10] = {31415926,       now.tm.tm_sec,  now.tm.tm_min,  now.tm.tm_hour, now.tm.tm_mday,
                                     now.tm.tm_mon,  now.tm.tm_year, now.tm.tm_wday, now.tm.tm_yday, now.tm.tm_isdst};
    return outside::ornil1::Hash32(fields, sizeof fields);
}

} // namespace ornil2
