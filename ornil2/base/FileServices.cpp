#include "ornil2/base/FileServices.h"

#include "ornil2/base/FileNames.h"

namespace ornil2 {

namespace {

using outside::ornil1::string;

// Watches nothing and lets every write go.
class NoFileObserver final : public SyFileObserver {
public:
    void RegisterFile(QObject*, unsigned char, bool, const char16_t*, ObservedProcess, bool, int, bool, bool, bool,
                      bool) override {}
    void UnregisterFile(QObject*, unsigned char, const char16_t*) override {}
    void ReplaceOwner(QObject*, QObject*) override {}
    void StartChecking(int) override {}
    int SuspendChecking() override { return 1; }
    void ResumeChecking(bool) override {}
    bool ConfirmWrite(const char16_t*) override { return true; }
    void UpdateFileStamp(const char16_t*, bool) override {}
    void NotifyDeferredUpdates() override {}
    void NotifyAllFiles(bool) override {}
    void SetAccessModeAll(int) override {}
    void SetAccessMode(const char16_t*, int) override {}
    void ReleaseFileAccess(const char16_t*) override {}
    void RestoreFileAccess(const char16_t*, bool) override {}
    void ReserveFiles(int) override {}
    void CompactFiles() override {}
    std::uint32_t GetFileStamp(const char16_t*) override { return 0; }
    void SetChangedFilesHandler(ChangedFilesHandler) override {}
    int GetAnswerMode() const override { return 0; }
    void SetAnswerMode(int) override {}
    int FillSearchCache() override { return 0; }
    bool EnableMessages(bool) override { return true; }
    bool AreMessagesEnabled() const override { return true; }
};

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
    NoFileObserver noObserver;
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
