#include "ornil2/base/FileServices.h"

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
        if (!in.good()) return false;
        relative.strip(string::Both);
        absolute.strip(string::Both);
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
    if (name && *name) GetUniqueFileNameService().ReleaseUniqueFileName(name);
}

SmartFileNameService& GetSmartFileNameService() {
    return services().smartNames ? *services().smartNames : services().plainNames;
}
void SetSmartFileNameService(SmartFileNameService* service) { services().smartNames = service; }

} // namespace ornil2
