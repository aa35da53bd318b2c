#pragma once

// Autosave and backup copies. Objects that can save a copy of themselves (the open documents) derive
// from SyAutoSaveObject and are called by a timer every few minutes; one with unsaved changes writes
// itself into an autosave file named once per object and kept until the object goes. MakeBackupCopy
// copies a file into a backup folder before (previous and original copies) or after (mirror copy) the
// document writer saves it. Everything runs on the GUI thread.
#include <sys/types.h>

#include <optional>
#include <string>

#include "ornil2/base/FileServices.h"

namespace ornil2 {

class SyAutoSaveObject {
public:
    // Registers the object with the autosaver (once).
    SyAutoSaveObject();
    // Releases the object's autosave name (deleting its file) and unregisters it.
    virtual ~SyAutoSaveObject();
    // A copy is a new object that nothing autosaves; assignment copies nothing.
    SyAutoSaveObject(const SyAutoSaveObject&) {}
    SyAutoSaveObject& operator=(const SyAutoSaveObject&) { return *this; }

    virtual bool NeedsAutosave() = 0;
    virtual void SetNeedsAutosave(bool needs) = 0;
    // Writes the object into the file; true on success.
    virtual bool SaveAutosaveCopy(const char16_t* fileName) = 0;
    // The autosave file's extension (with or without its dot); null: "asd".
    virtual const char16_t* GetAutosaveExtension() = 0;

    // Saves the object when it has unsaved changes. The copy is written to a temporary file beside the
    // autosave file and renamed over it, so a save that fails or is killed leaves the previous copy.
    void AutoSave();
    // Deletes the autosave file; the next autosave makes a new name.
    void ReleaseAutosaveName();
};

// The object's autosave file name, made on first use; null when none can be made.
const char16_t* GetAutosaveName(SyAutoSaveObject& object, const char16_t* extension);

class SyFileAutosaver {
public:
    // Every `minutes`; -1 stops autosave and deletes every autosave file.
    static void StartAutosave(int minutes);
    static void StopAutosave();
    static void RestartAutosave(bool saveNow);
    static void ProcessAutosave();
    // "v", "d", six 'X' (or '?' with wildcard), ".", then the extension without its dot or "asd"; in a
    // buffer that the next call overwrites.
    static const char16_t* GetAutosaveNameTemplate(const char16_t* extension, bool wildcard);
    static std::u16string GetAutosaveDirectory();

    // The timer: whether it runs, and its tick (the host's event loop calls it; tests call it directly).
    static bool IsTimerRunning();
    static void OnTimer();
    static int Period();
};

// Backup kinds: 1 previous copy, 2 mirror copy, 3 original copy (once per file and run).
enum BackupKind : int { kBackupPrevious = 1, kBackupMirror = 2, kBackupOriginal = 3 };
// Copies the file into the folder under its whole path ("/x/y/a.doc" to "<folder>/x/y/a.doc",
// "//server/share/a.doc" to "<folder>/server/share/a.doc"); kind 1 with no folder copies it to
// "a.doc.bak" beside itself. Failures are shown to the user and never stop the save.
void MakeBackupCopy(const char16_t* fileName, const char16_t* folder, int kind);

// Copies a file to a temporary file in the target's folder (mode 0600 unless another is given) and renames it over
// the target. The copy "a.doc.bak" beside a file takes the file's mode; copies into backup folders stay 0600.
bool CopyFileSafely(const std::u16string& source, const std::u16string& target,
                    std::optional<mode_t> mode = std::nullopt);

} // namespace ornil2
