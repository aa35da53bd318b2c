/*
 * Saves copies of registered objects on a timer and makes backup copies of files. One heap
 * registry holds the shared state: the objects, their autosave names, the timer with its period,
 * and the files whose original copy is done. StartAutosave arms a single-shot timer; a tick runs
 * ProcessAutosave, which calls AutoSave on the objects, and then arms the timer again. AutoSave
 * has the object write a temporary file and renames it over the autosave name. MakeBackupCopy
 * takes its own path through CopyFileSafely and uses only the registry's list of originals.
 */
#include "ornil2/documents/FileAutosaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Resources.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/documents/NativeNames.h"
#include "platform/files/ReplacingFile.h"

namespace ornil2 {

namespace {

constexpr int kTemplateSize = 260;

// One autosave name: its owner and the file, released (deleted) with the item.
struct AutosaveItem {
    // Not owned; it is the key by which GetAutosaveName and ReleaseAutosaveName find the item.
    SyAutoSaveObject* owner;
    std::u16string name;
    ~AutosaveItem() { ReleaseUniqueFileName(name.c_str()); }
};

struct AutosaveRegistry {
    // Minutes between saves; -1 while autosave is off.
    int period = -1;
    // A tick saves only when it finds 0 here; OnTimer puts it back to 0 after each use.
    unsigned nextInterval = 0;
    // The number of StopAutosave calls not yet matched by RestartAutosave.
    int stopCounter = 0;
    std::unique_ptr<QTimer> timer;
    std::vector<SyAutoSaveObject*> objects;
    // Held by pointer, so the name that GetAutosaveName returns, which points into an item, stays
    // valid while the vector grows.
    std::vector<std::unique_ptr<AutosaveItem>> items;
    // Files that got their original copy in this run.
    std::vector<std::u16string> originals;
    char16_t nameTemplate[kTemplateSize] = {};
};

// Gives the pointer without creating the registry, for code that must work before the registry
// exists or after unload.
AutosaveRegistry*& registryPointer() {
    static AutosaveRegistry* registry = nullptr;
    return registry;
}

AutosaveRegistry& registry() {
    AutosaveRegistry*& r = registryPointer();
    if (!r) r = new AutosaveRegistry;
    return *r;
}

void startTimer(unsigned ms) {
    AutosaveRegistry& r = registry();
    if (!r.timer) {
        r.timer = std::make_unique<QTimer>();
        r.timer->setSingleShot(true);
        // The timer is its own receiver, so the connection ends with it.
        QObject::connect(r.timer.get(), &QTimer::timeout, r.timer.get(), [] { SyFileAutosaver::OnTimer(); });
    }
    // QTimer takes an int, so longer delays are cut to the largest one.
    r.timer->start(int(std::min<unsigned>(ms, unsigned(INT32_MAX))));
}

void killTimer() {
    // The timer object is kept for the next startTimer.
    if (registryPointer() && registry().timer) registry().timer->stop();
}

unsigned periodMs(int minutes) { return unsigned(minutes) * unsigned(documents::kMinuteMs); }

class AutosaveService final : public FileAutosaveService {
public:
    void StartAutosave(int minutes) override { SyFileAutosaver::StartAutosave(minutes); }
    const char16_t* GetAutosaveNameTemplate(const char16_t* extension, bool wildcard) override {
        return SyFileAutosaver::GetAutosaveNameTemplate(extension, wildcard);
    }
};

AutosaveService autosaveService;

void makeAutosaveList() {
    registry();
    SetFileAutosaveService(&autosaveService);
}

// At unload every autosave file still named goes.
void destroyAutosaveList() {
    // The service is withdrawn first, so that no call through it can create or use the registry
    // during the deletion.
    SetFileAutosaveService(nullptr);
    delete registryPointer();
    // Null tells the destructors of objects that outlive the registry to leave it alone;
    // registry() would otherwise make a new one.
    registryPointer() = nullptr;
}

const StartupPart autosavePart(StartupStep::DocumentLists, 1, "autosave list", makeAutosaveList, destroyAutosaveList);

std::u16string currentFolder() { return QDir::currentPath().toStdU16String(); }

std::u16string systemTempPath() {
    const char16_t* configured = GetSystemTempPath();
    return configured && *configured ? configured : QDir::tempPath().toStdU16String();
}

void warn(const std::u16string& name, unsigned id) {
    SysMessageBoxStr(name.c_str(), id, LibraryModule(), MB_ICONWARNING);
}

// A hidden temporary file beside the target, mode 0600; its name in `path`, -1 on failure.
int temporaryBeside(const std::u16string& target, QByteArray& path) {
    const QFileInfo info(QString::fromStdU16String(target));
    // The same folder keeps the later rename within one file system, where it replaces the target
    // in one step. "/d/a.asd" gives "/d/.a.asd.XXXXXX", and mkstemp writes the letters it chose
    // into path itself.
    path = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(path.data());
    if (fd >= 0) ::fchmod(fd, 0600);
    return fd;
}

// Makes sure the backup folder exists and is writable, telling the user when not.
bool ensureFolder(const std::u16string& folder, int kind) {
    const unsigned makeError = kind == kBackupPrevious ? 815 : kind == kBackupMirror ? 816 : 814;
    if (!QDir().mkpath(QString::fromStdU16String(folder))) {
        warn(folder, makeError);
        return false;
    }
    // mkpath also succeeds for a folder that already exists, so write permission needs its own
    // check.
    if (::access(documents::NativeName(folder).constData(), W_OK) != 0) {
        warn(folder, 810);
        return false;
    }
    return true;
}

void copyWithMessage(const std::u16string& source, const std::u16string& target, int kind,
                     std::optional<mode_t> mode = std::nullopt) {
    // A missing source is no error, as with a document that has not been saved before; the user
    // gets no message.
    if (!IsFileExist(source.c_str())) return;
    if (!CopyFileSafely(source, target, mode))
        warn(target, kind == kBackupPrevious ? 812 : kind == kBackupMirror ? 813 : 811);
}

// The copy under the backup folder repeats the source's whole path: a root "/" or a share's "//" goes,
// the rest stays. A relative source gets no copy. True when a copy was attempted.
bool copyIntoFolder(const std::u16string& source, const std::u16string& folder, int kind) {
    // The length test also guards the look at source[1] below.
    if (source.size() < 2 || source[0] != u'/') return false;
    const std::u16string reduced = source.substr(source[1] == u'/' ? 2 : 1);
    outside::ornil1::string target(folder);
    ConcatPathStr(target, reduced.c_str());
    const QFileInfo info(QString::fromStdU16String(target.u16()));
    // A source that ends in "/" names no file.
    if (info.fileName().isEmpty()) return false;
    // The folder made here is the target's whole parent path, not just the backup folder.
    if (!ensureFolder(info.path().toStdU16String(), kind)) return false;
    copyWithMessage(source, target.u16(), kind);
    return true;
}

} // namespace

bool CopyFileSafely(const std::u16string& source, const std::u16string& target, std::optional<mode_t> mode) {
    return suite::files::CopyFileWhole(QString::fromStdU16String(source), QString::fromStdU16String(target), nullptr,
                                       mode.value_or(0600));
}

// ---- autosave objects ----

SyAutoSaveObject::SyAutoSaveObject() {
    auto& objects = registry().objects;
    if (std::find(objects.begin(), objects.end(), this) == objects.end()) objects.push_back(this);
}

// An object made by copying was never registered; both removals then simply find nothing.
SyAutoSaveObject::~SyAutoSaveObject() {
    if (!registryPointer()) return;
    ReleaseAutosaveName();
    auto& objects = registry().objects;
    objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

void SyAutoSaveObject::ReleaseAutosaveName() {
    auto& items = registry().items;
    items.erase(std::remove_if(items.begin(), items.end(), [&](const auto& item) { return item->owner == this; }),
                items.end());
}

void SyAutoSaveObject::AutoSave() {
    if (!NeedsAutosave()) return;
    const char16_t* name = GetAutosaveName(*this, GetAutosaveExtension());
    if (!name) return;
    // A copy of its own, because the pointer leads into a registry item that could be released
    // while the object saves.
    const std::u16string target(name);
    QByteArray temporary;
    const int fd = temporaryBeside(target, temporary);
    // The object still counts as unsaved, so the next round tries again.
    if (fd < 0) return;
    ::close(fd);
    const std::u16string temporaryName = QFile::decodeName(temporary).toStdU16String();
    // The flag is cleared only after both the save and the rename succeed. On failure the
    // temporary file goes and the flag stays set for the next round.
    if (SaveAutosaveCopy(temporaryName.c_str()) && ::rename(temporary.constData(), documents::NativeName(target).constData()) == 0)
        SetNeedsAutosave(false);
    else
        ::unlink(temporary.constData());
}

const char16_t* GetAutosaveName(SyAutoSaveObject& object, const char16_t* extension) {
    AutosaveRegistry& r = registry();
    // An object that already has a name keeps it, and the extension passed is then ignored.
    for (const auto& item : r.items)
        if (item->owner == &object) return item->name.c_str();
    // Copied at once, since the buffer behind the template is shared by all callers.
    const std::u16string nameTemplate = SyFileAutosaver::GetAutosaveNameTemplate(extension, false);
    const FileServiceSettings& settings = GetFileServiceSettings();
    const char16_t* name = nullptr;
    if (settings.AutosaveToTMP()) {
        name = GetUniqueSystemFileName(nameTemplate.c_str(), false);
    } else {
        // Made absolute now, so that a later change of the current folder does not move the
        // autosave file.
        const std::u16string configured = settings.AutosaveDir();
        const std::u16string folder =
            QFileInfo(QString::fromStdU16String(configured.empty() ? currentFolder() : configured))
                .absoluteFilePath()
                .toStdU16String();
        name = GetUniqueFileName(folder.c_str(), nameTemplate.c_str(), false);
    }
    if (!name) return nullptr;
    r.items.push_back(std::make_unique<AutosaveItem>(AutosaveItem{&object, name}));
    return r.items.back()->name.c_str();
}

// ---- the autosaver ----

const char16_t* SyFileAutosaver::GetAutosaveNameTemplate(const char16_t* extension, bool wildcard) {
    char16_t* buffer = registry().nameTemplate;
    std::u16string text = LoadResString(844, LibraryModule());
    if (extension) {
        if (*extension == u'.') ++extension;
        text += extension;
    } else {
        text += LoadResString(845, LibraryModule());
    }
    const std::size_t v = text.find(u'V');
    if (v != std::u16string::npos) text[v] = u'd';  // 13 in base 16
    if (wildcard) std::replace(text.begin(), text.end(), u'X', u'?');
    // Leaves room for the closing zero in the buffer.
    text.resize(std::min<std::size_t>(text.size(), kTemplateSize - 1));
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return buffer;
}

// Follows the same settings as GetAutosaveName, but returns a configured folder as written,
// without making it absolute.
std::u16string SyFileAutosaver::GetAutosaveDirectory() {
    const FileServiceSettings& settings = GetFileServiceSettings();
    if (settings.AutosaveToTMP()) return systemTempPath();
    const std::u16string configured = settings.AutosaveDir();
    return configured.empty() ? currentFolder() : configured;
}

void SyFileAutosaver::StartAutosave(int minutes) {
    AutosaveRegistry& r = registry();
    killTimer();
    r.period = minutes;
    if (minutes == -1) {
        r.items.clear();
        // Stops made earlier are forgotten, so a RestartAutosave that belongs to one of them does
        // nothing.
        r.stopCounter = 0;
        return;
    }
    // New names are made in the new place.
    if (GetFileServiceSettings().AutosaveLocationChanged()) r.items.clear();
    startTimer(periodMs(minutes));
    r.stopCounter = 0;
}

void SyFileAutosaver::StopAutosave() {
    killTimer();
    ++registry().stopCounter;
}

// Stops nest: after Stop, Stop, Restart, Restart the counter has gone 1, 2, 1, 0, and only the
// last call gets past the second check. A restart without a stop returns at the first, so the
// counter never falls below 0.
void SyFileAutosaver::RestartAutosave(bool saveNow) {
    AutosaveRegistry& r = registry();
    if (r.stopCounter == 0) return;
    if (--r.stopCounter != 0) return;
    killTimer();
    if (r.period == -1) return;
    if (saveNow)
        ProcessAutosave();
    else
        startTimer(periodMs(r.period));
}

void SyFileAutosaver::ProcessAutosave() {
    // A snapshot: an object's save may make or destroy objects.
    const std::vector<SyAutoSaveObject*> objects = registry().objects;
    for (SyAutoSaveObject* object : objects) {
        const auto& now = registry().objects;
        // Looked up in the live list before each call, so an object destroyed by an earlier save
        // is skipped; one created meanwhile waits for the next round.
        if (std::find(now.begin(), now.end(), object) != now.end()) object->AutoSave();
    }
}

void SyFileAutosaver::OnTimer() {
    AutosaveRegistry& r = registry();
    killTimer();
    if (r.nextInterval == 0) {
        ProcessAutosave();
        // Read after the save, so the pause runs from the end of one save to the next, and a slow
        // save does not meet another tick.
        r.nextInterval = periodMs(r.period);
    }
    startTimer(r.nextInterval);
    r.nextInterval = 0;
}

bool SyFileAutosaver::IsTimerRunning() { return registryPointer() && registry().timer && registry().timer->isActive(); }

int SyFileAutosaver::Period() { return registry().period; }

// ---- backup copies ----

void MakeBackupCopy(const char16_t* fileName, const char16_t* folder, int kind) {
    if (!fileName || !*fileName) return;
    const std::u16string file(fileName);
    auto& originals = registry().originals;
    // A later call for the same file returns before copying, so the first original copy of the run
    // is not overwritten.
    if (kind == kBackupOriginal && std::any_of(originals.begin(), originals.end(), [&](const std::u16string& done) {
            return FileNameCompare(done.c_str(), fileName);
        }))
        return;
    // Without a folder only the previous copy is made; the other kinds do nothing.
    if (!folder || !*folder) {
        // The copy beside the file is read by whoever may read the file, as the file is: it takes the file's mode.
        struct stat st {};
        std::optional<mode_t> mode;
        // The mask drops the file type bits: 0100644 becomes 0644. If stat fails, the mode stays
        // empty and CopyFileSafely uses 0600.
        if (::stat(QFile::encodeName(QString::fromStdU16String(file)).constData(), &st) == 0) mode = st.st_mode & 07777;
        if (kind == kBackupPrevious) copyWithMessage(file, file + u".bak", kind, mode);
        return;
    }
    // When the folder cannot be made, the file is not recorded, and the next call tries again.
    if (copyIntoFolder(file, folder, kind) && kind == kBackupOriginal) originals.push_back(file);
}

} // namespace ornil2
