/*
 * Hands out four process-wide file services and packs dates and times into 16 bits. Each service
 * getter returns the installed object, or a default kept in the same static record, so callers get
 * a usable reference either way. The free functions and the two scope classes look the service up
 * again on each use, so a newly installed one takes effect at once. A scope therefore ends on
 * whichever service is installed at that moment, not necessarily the one it began with.
 */
#include "ornil2/base/FileServices.h"

#include <ctime>

#include "ornil2/base/FileNames.h"

namespace ornil2 {

namespace {

using outside::ornil1::string;

class NoAutosave final : public FileAutosaveService {
public:
    void StartAutosave(int) override {}
    const char16_t* GetAutosaveNameTemplate(const char16_t*, bool) override { return nullptr; }
};

class NoUniqueNames final : public UniqueFileNameService {
public:
    const char16_t* GetUniqueFileName(const char16_t*, const char16_t*, bool) override { return nullptr; }
    void ReleaseUniqueFileName(const char16_t*) override {}
};

// A name is found only where it stands; the stream record carries the full name twice.
class PlainSmartFileNames final : public SmartFileNameService {
public:
    // The search order is ignored. The name is copied out even when no file is found, so the
    // caller keeps it; null counts as empty and gives false.
    bool Resolve(const char16_t* name, const char16_t*, std::u16string& resolved) override {
        resolved = name ? name : u"";
        return !resolved.empty() && IsFileExist(resolved.c_str());
    }
    void Write(outside::ornil1::writer& out, const char16_t* name) override {
        outside::ornil1::WriteTCHAR(out, name);
        out << string(name ? name : u"");
    }
    bool Read(outside::ornil1::reader& in, std::u16string& name) override {
        string relative, absolute;
        in >> relative >> absolute;
        // Both strings are read before this check, so a record cut short fails and leaves the
        // caller's name untouched.
        if (!in.good()) return false;
        relative.strip(string::Both);
        absolute.strip(string::Both);
        // The first string wins unless it is blank after stripping.
        name = relative.empty() ? absolute.u16() : relative.u16();
        return true;
    }
};

struct Services {
    NullFileObserver noObserver;
    NoAutosave noAutosave;
    NoUniqueNames noNames;
    PlainSmartFileNames plainNames;
    SyFileObserver* observer = nullptr;
    FileAutosaveService* autosave = nullptr;
    UniqueFileNameService* names = nullptr;
    SmartFileNameService* smartNames = nullptr;
};

// Built on first use, so the getters also work while other static objects are being constructed.
Services& services() {
    static Services s;
    return s;
}

} // namespace

SyFileObserver& GetSyFileObserver() {
    return services().observer ? *services().observer : services().noObserver;
}
void SetSyFileObserver(SyFileObserver* observer) { services().observer = observer; }

FileAutosaveService& GetFileAutosaveService() {
    return services().autosave ? *services().autosave : services().noAutosave;
}
void SetFileAutosaveService(FileAutosaveService* service) { services().autosave = service; }

UniqueFileNameService& GetUniqueFileNameService() {
    return services().names ? *services().names : services().noNames;
}
void SetUniqueFileNameService(UniqueFileNameService* service) { services().names = service; }

const char16_t* GetUniqueFileName(const char16_t* folder, bool deleteAtUnload) {
    return GetUniqueFileNameService().GetUniqueFileName(folder, nullptr, deleteAtUnload);
}
const char16_t* GetUniqueFileName(const char16_t* folder, const char16_t* nameTemplate, bool deleteAtUnload) {
    return GetUniqueFileNameService().GetUniqueFileName(folder, nameTemplate, deleteAtUnload);
}
void ReleaseUniqueFileName(const char16_t* name) {
    // Null is what the default service hands out as a name, so such a result may be passed
    // straight back here.
    if (name && *name) GetUniqueFileNameService().ReleaseUniqueFileName(name);
}

SmartFileNameService& GetSmartFileNameService() {
    return services().smartNames ? *services().smartNames : services().plainNames;
}
void SetSmartFileNameService(SmartFileNameService* service) { services().smartNames = service; }

// The previous name is saved before the new one is set. Nested scopes must end in reverse order,
// or an outer name is lost.
MainFileNameScope::MainFileNameScope(const std::u16string& name)
    : previous_(GetSmartFileNameService().GetMainFileName()) {
    GetSmartFileNameService().SetMainFileName(name);
}

MainFileNameScope::~MainFileNameScope() { GetSmartFileNameService().SetMainFileName(previous_); }

// Gives an empty string when the stream fails. The result of Resolve is dropped on purpose of the
// return value: a file that isn't found still yields the best name known.
std::u16string ReadSmartFileName(outside::ornil1::reader& in, const char16_t* searchOrder, bool old) {
    std::u16string stored;
    if (old) {
        string text;
        in >> text;
        stored = text.u16();
    } else if (!GetSmartFileNameService().Read(in, stored)) {
        return {};
    }
    // For the old one-string record this is the sole stream check.
    if (!in.good()) return {};
    std::u16string resolved;
    GetSmartFileNameService().Resolve(stored.c_str(), searchOrder, resolved);
    return resolved;
}

void WriteSmartFileName(outside::ornil1::writer& out, const char16_t* name) {
    GetSmartFileNameService().Write(out, name ? name : u"");
}

VantrelAccessServer::VantrelAccessServer(const char16_t* name) {
    if (!name) return;
    name_ = name;
    // Set for an empty name too, so the destructor's restore pairs with the release below whenever
    // a name was given.
    held_ = true;
    GetSyFileObserver().ReleaseFileAccess(name_.c_str());
}

VantrelAccessServer::~VantrelAccessServer() {
    if (held_) GetSyFileObserver().RestoreFileAccess(name_.c_str(), false);
}

// Adding 0x6000 and keeping 16 bits takes 80 off the year field, moving its base from 1900 to
// 1980. For 15 March 2024 (124, 3, 15) the fields pack to 0xF86F, the sum is 0x1586F and the
// result 0x586F, whose year field is 44. The field holds 1980 to 2107.
std::uint16_t GetPackDate(int yearSince1900, int month, int day) {
    const unsigned packed = ((unsigned(month) << 5) & 0x1FF) | (unsigned(day) & 0x1F) | (unsigned(yearSince1900) << 9);
    return std::uint16_t(packed + 0x6000);
}

// 13:45:30 gives 0x6800 | 0x5A0 | 0x1E = 0x6DBE.
std::uint16_t GetPackTime(int hour, int minute, int second) {
    return std::uint16_t((unsigned(hour) << 11) | ((unsigned(minute) << 5) & 0x7FF) | (unsigned(second) & 0x1F));
}

namespace {
std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}
} // namespace

std::uint16_t GetPackDate() {
    const std::tm t = localNow();
    // tm_year already counts from 1900, but tm_mon starts at 0 and needs the 1.
    return GetPackDate(t.tm_year, t.tm_mon + 1, t.tm_mday);
}

std::uint16_t GetPackTime() {
    const std::tm t = localNow();
    return GetPackTime(t.tm_hour, t.tm_min, t.tm_sec);
}

} // namespace ornil2
