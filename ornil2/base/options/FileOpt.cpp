// The file options' hand-written part: a read starts the file observer and the autosaver with the
// periods read, fills in an empty autosave folder, and after a strict read resizes the recent-file
// list; the custom colours of FsOpt stay out of strict passes.
#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/FileServices.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/HostApplication.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/IniOpt.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

// Passes the file options on to the services that act on them, and lets those services query the
// options through one settings object. A successful read starts the observer and the autosaver; a
// failed one returns false before reaching either. A strict pass calls the tuning methods twice:
// before it, chosen items are barred from direct reading and writing, and after it the windows and
// the recent-file list are brought into line. The settings object is registered at start-up and
// withdrawn at the end, and it looks the options up at each query.
bool FileOpt::ReadOptions(outside::ornil1::Catalog* catalog, bool strict, SSArray<int>* changed) {
    if (!ItOptionContainer::ReadOptions(catalog, strict, changed)) return false;
    // An observer that is switched off is still called, with -1 in place of the period, so a
    // reread that turns the option off reaches it too.
    GetSyFileObserver().StartChecking(int(fileObserverYes) ? int(fileObserverTimeout) : -1);
    const char16_t* folder = autosaveDir;
    if (!folder || !*folder) {
        char16_t current[outside::ornil1::IOS_MAX_PATH];
        if (outside::ornil1::IOSGetCurrentDirectory(current) == outside::ornil1::IOS_OK) {
            // Filled in, not chosen: not written back by itself.
            const bool modified = autosaveDir.IsModified();
            autosaveDir.SetValueText(current);
            // AutosaveLocationChanged looks at this same flag, so a flag left raised by the fill
            // would report a folder change nobody made.
            autosaveDir.SetModified(modified);
        }
    }
    // Comes after the folder is filled in, because the settings object below hands autosaveDir to
    // the file services. If the current directory could not be had, the folder stays empty and
    // this call is made all the same.
    GetFileAutosaveService().StartAutosave(int(autosaveYes) ? int(autosaveTimeout) : -1);
    return true;
}

void FileOpt::ReadWriteOptionsTuning(bool after) {
    // The base runs first, so the switches set to false below stand whatever it does with them.
    ItOptionContainer::ReadWriteOptionsTuning(after);
    if (!after) {
        // The list's type is written out so that each address converts to ItOptionItem*; a bare
        // brace list would need addresses of one single type.
        for (ItOptionItem* item : std::initializer_list<ItOptionItem*>{&sL1, &sL2, &sAddPropLib1, &sAddPropLib2,
                                                                       &sAddPropStyleLib1, &sAddPropStyleLib2})
            item->SetEnableDirectRW(false);
        return;
    }
    SendMessageToDescendants(GetMainWindow(), kFileOptionsChangedMessage, 0, 0, false);
    SetRecentFilesCount(countRecentFiles);
}

void FsOpt::ReadWriteOptionsTuning(bool after) {
    ItOptionContainer::ReadWriteOptionsTuning(after);
    if (after) return;
    for (ItColorRefCfg* colour : {&chColorCustom00, &chColorCustom01, &chColorCustom02, &chColorCustom03,
                                  &chColorCustom04, &chColorCustom05, &chColorCustom06, &chColorCustom07,
                                  &chColorCustom08, &chColorCustom09, &chColorCustom10, &chColorCustom11,
                                  &chColorCustom12, &chColorCustom13, &chColorCustom14, &chColorCustom15})
        colour->SetEnableDirectRW(false);
}

// Stores the count before looking for the application, so the option is kept even when there is
// none. With a list of 9 and a count of 4, the loop removes items 8 down to 4 and the size is then
// set to 4; from 4 to 9 the loop would start at 3 and does not run.
void SetRecentFilesCount(int count) {
    FileOpt& options = GetFileOpt();
    options.countRecentFiles = count;
    RecentFilesHost* application = GetRecentFilesHost();
    if (!application) return;
    // Without a list there is no size to compare, so the count goes straight to the profile load.
    if (!application->GetRecentFileList()) {
        application->LoadStdProfileSettings(count);
        return;
    }
    const int size = application->ListSize();
    if (size == count) return;
    if (count == 0) {
        application->DeleteRecentFileList();
        return;
    }
    // Shrinking takes the names out from the last down; growing keeps them at the front.
    for (int i = size - 1; i >= count; --i) application->RemoveRecentFile(i);
    application->SetListSize(count);
}

namespace {

// Building a string from a null pointer is undefined, so null becomes an empty text here.
std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// What the file services read of the options: the file options' items and the system folders.
class OptionFileServiceSettings final : public FileServiceSettings {
public:
    // The getters keep no copy of a value, so a changed option shows at the next query without
    // registering the object again.
    bool FileObserverYes() const override { return int(GetFileOpt().fileObserverYes) != 0; }
    int FileObserverTimeout() const override { return GetFileOpt().fileObserverTimeout; }
    bool AutosaveYes() const override { return int(GetFileOpt().autosaveYes) != 0; }
    int AutosaveTimeout() const override { return GetFileOpt().autosaveTimeout; }
    bool AutosaveToTMP() const override { return int(GetFileOpt().autosaveToTMP) != 0; }
    std::u16string AutosaveDir() const override { return textOf(GetFileOpt().autosaveDir); }
    // True while either item carries its modified flag; it compares no paths.
    bool AutosaveLocationChanged() const override {
        const FileOpt& f = GetFileOpt();
        return f.autosaveToTMP.IsModified() || f.autosaveDir.IsModified();
    }
    bool OriginalYes() const override { return int(GetFileOpt().originalYes) != 0; }
    bool BackupYes() const override { return int(GetFileOpt().backupYes) != 0; }
    bool MirrorYes() const override { return int(GetFileOpt().mirrorYes) != 0; }
    std::u16string BackupOriginalDir() const override { return textOf(GetFileOpt().backupOriginalDir); }
    std::u16string BackupBackupDir() const override { return textOf(GetFileOpt().backupBackupDir); }
    std::u16string BackupMirrorDir() const override { return textOf(GetFileOpt().backupMirrorDir); }
    int SubFileAccessType() const override { return GetFileOpt().subFileAccessType; }
    bool AutoConvertToUNC() const override { return int(GetFileOpt().autoConvertToUNC) != 0; }
    bool VisRO() const override { return int(GetFileOpt().visRO) != 0; }
    std::u16string SystemTempPath() const override { return textOf(GetSystemTempPath()); }
    std::u16string ApplPath() const override { return textOf(GetApplPath()); }
    std::u16string SystemSysPath() const override { return textOf(GetSystemSysPath()); }
    std::u16string SystemLibsPath() const override { return textOf(GetSystemLibsPath()); }
    std::u16string SystemNorvexPath() const override { return textOf(GetSystemNorvexPath()); }
};

// Registered by address, so it has static storage and outlives the registration that
// removeSettings ends.
OptionFileServiceSettings optionSettings;

void installSettings() { SetFileServiceSettings(&optionSettings); }
void removeSettings() { SetFileServiceSettings(nullptr); }

// The file services read the options from start-up on; the containers are built when first asked.
const StartupPart kFileServiceSettings(StartupStep::OptionContainers, 0, "file service settings", installSettings,
                                       removeSettings);

} // namespace

} // namespace ornil2
