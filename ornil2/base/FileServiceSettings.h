#pragma once
// The settings the file services read: the file options (observer, autosave, backup copies, access),
// and the folders of the system paths options. The option containers fill this interface from their
// items once they are read; until then (and in programs without options) the defaults below, the
// file options' own defaults, are in force.
#include <string>

namespace ornil2 {

class FileServiceSettings {
public:
    virtual ~FileServiceSettings() = default;

    // The file observer: "fileObserverYes", "fileObserverTimeout" (minutes).
    virtual bool FileObserverYes() const { return true; }
    virtual int FileObserverTimeout() const { return 1; }
    // Autosave: "autosaveYes", "autosaveTimeout" (minutes), "autosaveToTMP", "autosaveDir" (empty: the
    // current folder), and whether "autosaveToTMP" or "autosaveDir" changed since they were read.
    virtual bool AutosaveYes() const { return true; }
    virtual int AutosaveTimeout() const { return 1; }
    virtual bool AutosaveToTMP() const { return true; }
    virtual std::u16string AutosaveDir() const { return {}; }
    virtual bool AutosaveLocationChanged() const { return false; }
    // Backup copies: "originalYes", "backupYes", "mirrorYes" and their folders.
    virtual bool OriginalYes() const { return false; }
    virtual bool BackupYes() const { return true; }
    virtual bool MirrorYes() const { return false; }
    virtual std::u16string BackupOriginalDir() const { return {}; }
    virtual std::u16string BackupBackupDir() const { return {}; }
    virtual std::u16string BackupMirrorDir() const { return {}; }
    // "subFileAccessType", "autoConvertToUNC".
    virtual int SubFileAccessType() const { return 1; }
    virtual bool AutoConvertToUNC() const { return false; }
    // "visRO": a document read from a file is writable exactly when the file is.
    virtual bool VisRO() const { return false; }
    // The folders of the system paths options; empty: not known (the services then ask IniOpt).
    virtual std::u16string SystemTempPath() const { return {}; }
    virtual std::u16string ApplPath() const { return {}; }
    virtual std::u16string SystemSysPath() const { return {}; }
    virtual std::u16string SystemLibsPath() const { return {}; }
    virtual std::u16string SystemNorvexPath() const { return {}; }
};

// The installed settings, else the defaults.
FileServiceSettings& GetFileServiceSettings();
// Installs settings (the caller keeps them alive until it installs null).
void SetFileServiceSettings(FileServiceSettings* settings);

} // namespace ornil2
