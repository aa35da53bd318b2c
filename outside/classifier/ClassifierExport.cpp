// The twelve entry points of the stand-in classification library. Each catches everything: no exception leaves
// the library. The data is read on the first call from the data file (see README.md) and written back after each
// change.

#include "materials/space/ClassificationLibraryApi.h"
#include "outside/classifier/ClassifierData.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

using outside::classifier::TClassifierData;
using outside::classifier::TProp;

namespace {

std::recursive_mutex g_lock;
TClassifierData g_data;
std::string g_loadedFrom;  // the file the data was read from
std::string g_writeTo;     // the file changes go to
std::string g_constraints;  // the text dllValidate hands out, kept until the next call

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The library's own file, and its name without folder and suffix.
std::string OwnPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || !info.dli_fname) return std::string();
    return info.dli_fname;
}

// CLASSIFIER_DATA names the file to read and write; otherwise the user's copy
// ($XDG_DATA_HOME/Zorvan/Classifier/<library>.xml) when there is one, else the shipped file beside the library,
// whose changes go to the user's copy.
void ResolveFiles(std::string& read, std::string& write) {
    if (const char* named = std::getenv("CLASSIFIER_DATA"); named && *named) {
        read = write = named;
        return;
    }
    const std::string own = OwnPath();
    const size_t slash = own.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : own.substr(0, slash);
    std::string base = slash == std::string::npos ? own : own.substr(slash + 1);
    if (const size_t dot = base.rfind(".so"); dot != std::string::npos && dot + 3 == base.size()) base.erase(dot);
    const std::string shipped = folder + "/" + base + ".xml";
    std::string dataHome;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) dataHome = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) dataHome = std::string(home) + "/.local/share";
    std::string user;
    if (!dataHome.empty()) user = dataHome + "/Zorvan/Classifier/" + base + ".xml";
    write = user.empty() ? shipped : user;
    read = FileExists(user) ? user : shipped;
}

void MakeFolders(const std::string& file) {
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1))
        ::mkdir(file.substr(0, at).c_str(), 0700);
}

// What the files were resolved from: the variables that name them. The files are resolved again only when one of
// them changes (a host that points CLASSIFIER_DATA elsewhere), not on every call.
std::string g_resolvedFor;
bool g_resolved = false;

std::string ResolutionKey() {
    std::string key;
    for (const char* name : {"CLASSIFIER_DATA", "XDG_DATA_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        key += value ? value : "";
        key += '\0';
    }
    return key;
}

// The data, read again when the file to read is another one than last time.
TClassifierData& Data() {
    std::string key = ResolutionKey();
    if (!g_resolved || key != g_resolvedFor) {
        std::string read, write;
        ResolveFiles(read, write);
        g_resolvedFor = std::move(key);
        g_resolved = true;
        g_writeTo = write;
        if (read != g_loadedFrom) {
            std::string error;
            if (!g_data.Load(read, error)) g_data.Clear();
            g_loadedFrom = read;
        }
    }
    return g_data;
}

// Changes go to the file to write, which is the file to read from then on.
void Persist() {
    MakeFolders(g_writeTo);
    if (g_data.Save(g_writeTo)) g_loadedFrom = g_writeTo;
}

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// Copies a text into a 256-byte field, cut before a character that would not fit whole.
void Put(char* field, const std::string& text) {
    size_t length = std::min<size_t>(text.size(), 255);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

void Deliver(const std::vector<std::string>& keys, TClassificationKeyRecord* record) {
    if (!record || !record->Deliver) return;
    for (const std::string& key : keys) {
        Put(record->Key, key);
        record->Deliver();
    }
}

template <class F> auto Guarded(F f, decltype(f()) failed) noexcept -> decltype(f()) {
    try {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        return f();
    } catch (...) {
        return failed;
    }
}

template <class F> void Guarded(F f) noexcept {
    try {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        f();
    } catch (...) {
    }
}

}  // namespace

#define CLASSIFIER_EXPORT extern "C" __attribute__((visibility("default")))

CLASSIFIER_EXPORT void dllGetKeyList(const char* className, TClassificationKeyRecord* keys) {
    Guarded([&] {
        // The list is taken before the first key goes out: the caller may call back in while it is delivered.
        const std::vector<std::string> list = Data().KeyList(Text(className));
        Deliver(list, keys);
    });
}

CLASSIFIER_EXPORT void dllCreateObject(const char* className, const char* parentKey, char* newKey) {
    Guarded([&] {
        if (!newKey) return;
        newKey[0] = '\0';
        const std::string key = Data().Create(Text(className), Text(parentKey));
        if (key.empty()) return;
        Persist();
        Put(newKey, key);
    });
}

CLASSIFIER_EXPORT uint16_t dllCanCreateObject(const char* expression, const char* key) {
    return Guarded([&] { return uint16_t(Data().CanCreate(Text(expression), Text(key)) ? 1 : 0); }, uint16_t(0));
}

CLASSIFIER_EXPORT void dllDeleteObject(const char* className, const char* key) {
    Guarded([&] {
        if (Data().Delete(Text(className), Text(key))) Persist();
    });
}

CLASSIFIER_EXPORT uint16_t dllExistsObject(const char* /*className*/, const char* key) {
    return Guarded([&] { return uint16_t(Data().Exists(Text(key)) ? 1 : 0); }, uint16_t(0));
}

CLASSIFIER_EXPORT void dllReadObject(const char* className, const char* key, void* record) {
    Guarded([&] {
        if (!record) return;
        TClassifierData& data = Data();
        const std::string name = Text(className);
        const std::string k = Text(key);
        if (name == "ClassificationLeaf") {
            auto* r = static_cast<TClassificationLeafRecord*>(record);
            if (const auto* leaf = data.FindLeaf(k)) {
                Put(r->Code, leaf->Code);
                Put(r->Designation, data.Designation(*leaf));
                Put(r->ParentKey, leaf->Parent);
                Put(r->ClassId, leaf->ClassId);
            }
        } else if (name == "ClassificationNode") {
            auto* r = static_cast<TClassificationNodeRecord*>(record);
            if (const auto* node = data.FindNode(k)) {
                Put(r->Name, node->Name);
                Put(r->ParentKey, node->Parent);
            }
        } else if (name == "ExternalEnum") {
            if (const auto* e = data.FindEnum(k)) Put(static_cast<TClassificationEnumRecord*>(record)->Value, e->Value);
        } else if (name == "ExternalPropDefCategory") {
            auto* r = static_cast<TClassificationCategoryRecord*>(record);
            if (const auto* c = data.FindCategory(k)) {
                Put(r->Name, c->Name);
                r->Priority = c->Priority;
            }
        } else if (name == "ExternalPropDef") {
            auto* r = static_cast<TClassificationPropDefRecord*>(record);
            if (const auto* d = data.FindPropDef(k)) {
                Put(r->Name, d->Name);
                r->Options = d->Options;
                r->PropType = d->Type;
                Put(r->Code, d->Code);
                r->Priority = d->Priority;
                Put(r->CategoryKey, d->Category);
            }
        } else if (name == "ExternalProp") {
            auto* r = static_cast<TClassificationPropRecord*>(record);
            TProp scratch;
            if (const TProp* p = data.FindProp(k, scratch)) {
                const size_t at = p->Key.find('@');
                Put(r->Value, p->Value);
                Put(r->PropDefKey, p->PropDef);
                Put(r->LeafKey, at == std::string::npos ? p->Owner : p->Key.substr(at + 1));
                Put(r->InheritedFromKey, data.InheritedFrom(*p));
                Put(r->EnumValueKey, p->Enum);
            }
        }
    });
}

CLASSIFIER_EXPORT void dllSetValue(const char* className, const char* key, const char* value) {
    Guarded([&] {
        if (Data().SetValue(Text(className), Text(key), Text(value))) Persist();
    });
}

CLASSIFIER_EXPORT void dllReadMember(const char* className, const char* key, const char* role,
                                     TClassificationKeyRecord* keys) {
    Guarded([&] {
        const std::vector<std::string> list = Data().Member(Text(className), Text(key), Text(role));
        Deliver(list, keys);
    });
}

CLASSIFIER_EXPORT uint16_t dllExecuteCommand(const char* command, const char* value, void* /*data*/) {
    return Guarded(
        [&] {
            TClassifierData& data = Data();
            const std::string c = Text(command);
            if (c == "SetCurrentRoutine") data.SetRoutine(Text(value));
            else if (c == "SetFilterOn") data.SetFilter(Text(value), true);
            else if (c == "SetFilterOff") data.SetFilter(Text(value), false);
            else return uint16_t(0);
            return uint16_t(1);
        },
        uint16_t(0));
}

CLASSIFIER_EXPORT uint16_t dllValidate(const char* /*expression*/, const char* key, const char* data,
                                       const char** constraints) {
    return Guarded(
        [&] {
            std::string text;
            const bool valid = Data().Validate(Text(key), Text(data), text);
            if (!valid && constraints) {
                g_constraints = text;
                *constraints = g_constraints.c_str();
            }
            return uint16_t(valid ? 1 : 0);
        },
        uint16_t(1));
}

CLASSIFIER_EXPORT void dllGetDesignationAndClassID(const char* key, TClassificationLeafRecord* record) {
    Guarded([&] {
        if (!record) return;
        TClassifierData& data = Data();
        if (const auto* leaf = data.FindLeaf(Text(key))) {
            Put(record->Code, leaf->Code);
            Put(record->Designation, data.Designation(*leaf));
            Put(record->ClassId, leaf->ClassId);
        }
    });
}

CLASSIFIER_EXPORT void dllGetLibraryInfo(char* info) {
    Guarded([&] {
        if (info) Put(info, Data().Name);
    });
}
