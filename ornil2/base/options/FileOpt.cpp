// The file options' hand-written part: a read starts the file observer and the autosaver with the
// periods read, fills in an empty autosave folder, and after a strict read resizes the recent-file
// list; the custom colours of FsOpt stay out of strict passes.
#include "ornil2/base/FileServices.h"
#include "ornil2/base/HostApplication.h"
#include "ornil2/base/options/HostFunctions.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

bool FileOpt::ReadOptions(outside::ornil1::Catalog* catalog, bool strict, SSArray<int>* changed) {
    if (!ItOptionContainer::ReadOptions(catalog, strict, changed)) return false;
    GetSyFileObserver().StartChecking(int(fileObserverYes) ? int(fileObserverTimeout) : -1);
    const char16_t* folder = autosaveDir;
    if (!folder || !*folder) {
        char16_t current[outside::ornil1::IOS_MAX_PATH];
        if (outside::ornil1::IOSGetCurrentDirectory(current) == outside::ornil1::IOS_OK) {
            // Filled in, not chosen: not written back by itself.
            const bool modified = autosaveDir.IsModified();
            autosaveDir.SetValueText(current);
            autosaveDir.SetModified(modified);
        }
    }
    GetFileAutosaveService().StartAutosave(int(autosaveYes) ? int(autosaveTimeout) : -1);
    return true;
}

void FileOpt::ReadWriteOptionsTuning(bool after) {
    ItOptionContainer::ReadWriteOptionsTuning(after);
    if (!after) {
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

void SetRecentFilesCount(int count) {
    FileOpt& options = GetFileOpt();
    options.countRecentFiles = count;
    RecentFilesHost* application = GetRecentFilesHost();
    if (!application) return;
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

} // namespace ornil2
