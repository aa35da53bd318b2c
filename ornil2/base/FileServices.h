#pragma once
// The file services as the option framework, the system paths and the styles call them: the file
// observer, the autosaver's start and name template, unique temporary names and smart file names.
// The documents unit builds the real services and installs them at start-up; until one is
// installed (and in programs that link only the base) the defaults below stand in: every write is
// confirmed, nothing is watched, autosave never starts, no unique name is handed out, and a smart
// file name is found only where it is stored.
#include <cstdint>
#include <string>

#include "ornil2/base/PArray.h"
#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"

class QObject;

namespace ornil2 {

// An outside process that edits a watched file (its process id); 0 for none.
using ObservedProcess = std::intptr_t;
// Told the names of watched files whose content changed; true lets their owners be told.
using ChangedFilesHandler = bool (*)(PArray<outside::ornil1::string>& names);

// The file observer. Owner windows are objects that receive the observer's messages 1541 and 1542
// as events. The operations keep the observer's slot order.
class SyFileObserver {
public:
    virtual ~SyFileObserver() = default;
    virtual void RegisterFile(QObject* owner, unsigned char kind, bool alwaysCheck, const char16_t* name,
                              ObservedProcess process, bool deleteOnSignal, int accessMode, bool holdDirect,
                              bool watchWritable, bool post, bool singleNotify) = 0;
    // A null name: the owner's registrations of every file.
    virtual void UnregisterFile(QObject* owner, unsigned char kind, const char16_t* name) = 0;
    virtual void ReplaceOwner(QObject* oldOwner, QObject* newOwner) = 0;
    // Ends one suspension and polls every `minutes` (0 or less: checking off).
    virtual void StartChecking(int minutes) = 0;
    virtual int SuspendChecking() = 0;
    virtual void ResumeChecking(bool force) = 0;
    // Asked before the program overwrites a file; false: nothing may be written.
    virtual bool ConfirmWrite(const char16_t* name) = 0;
    // After the program wrote and closed a file: its new stamp counts as known.
    virtual void UpdateFileStamp(const char16_t* name, bool notify) = 0;
    virtual void NotifyDeferredUpdates() = 0;
    virtual void NotifyAllFiles(bool updated) = 0;
    virtual void SetAccessModeAll(int mode) = 0;
    virtual void SetAccessMode(const char16_t* name, int mode) = 0;
    virtual void ReleaseFileAccess(const char16_t* name) = 0;
    virtual void RestoreFileAccess(const char16_t* name, bool message) = 0;
    virtual void ReserveFiles(int count) = 0;
    virtual void CompactFiles() = 0;
    virtual std::uint32_t GetFileStamp(const char16_t* name) = 0;
    virtual void SetChangedFilesHandler(ChangedFilesHandler handler) = 0;
    // 0 ask, 1 answer positively, 2 answer negatively (the message boxes read it).
    virtual int GetAnswerMode() const = 0;
    virtual void SetAnswerMode(int mode) = 0;
    virtual int FillSearchCache() = 0;
    // The previous value.
    virtual bool EnableMessages(bool enable) = 0;
    virtual bool AreMessagesEnabled() const = 0;
};

// An observer that watches nothing and lets every write go (answer mode 0, messages enabled): the
// default, and a base for observers that need only a few of the operations.
class NullFileObserver : public SyFileObserver {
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

// The process's observer: the installed one, else a NullFileObserver.
SyFileObserver& GetSyFileObserver();
// Installs an observer (the caller keeps it alive until it installs null, which brings the
// default back). The message boxes' answers are the installer's to set (SetMessageAnswerSource).
void SetSyFileObserver(SyFileObserver* observer);

// The autosaver's two operations the option code calls.
class FileAutosaveService {
public:
    virtual ~FileAutosaveService() = default;
    // Autosave every `minutes`; -1 stops it.
    virtual void StartAutosave(int minutes) = 0;
    // The autosave file-name template for an extension (a run of 'X', or of '?' with wildcard) in a
    // buffer that the next call overwrites; null when there is none.
    virtual const char16_t* GetAutosaveNameTemplate(const char16_t* extension, bool wildcard) = 0;
};
FileAutosaveService& GetFileAutosaveService();
void SetFileAutosaveService(FileAutosaveService* service);

// Unique file names in a folder from a template with a run of 'X'.
class UniqueFileNameService {
public:
    virtual ~UniqueFileNameService() = default;
    // A new name that no file and no earlier name has, kept in the process's list (the caller must
    // not free it); null when none can be made. A null template is the library's (string 1049).
    virtual const char16_t* GetUniqueFileName(const char16_t* folder, const char16_t* nameTemplate,
                                              bool deleteAtUnload) = 0;
    // Deletes the file and forgets the name.
    virtual void ReleaseUniqueFileName(const char16_t* name) = 0;
};
UniqueFileNameService& GetUniqueFileNameService();
void SetUniqueFileNameService(UniqueFileNameService* service);
// Through the installed service; the default hands out none.
const char16_t* GetUniqueFileName(const char16_t* folder, bool deleteAtUnload);
const char16_t* GetUniqueFileName(const char16_t* folder, const char16_t* nameTemplate, bool deleteAtUnload);
void ReleaseUniqueFileName(const char16_t* name);

// Smart file names as option items keep them: a name resolved along a search order, and its stream
// record (the name relative to the main file or the base alias, then the absolute name).
class SmartFileNameService {
public:
    virtual ~SmartFileNameService() = default;
    // A smart file name of that search order (e.g. "1253469") given `name` unchecked, then
    // checked: true when the file was found, `resolved` its full name; `resolved` is the best name
    // known otherwise.
    virtual bool Resolve(const char16_t* name, const char16_t* searchOrder, std::u16string& resolved) = 0;
    // The stream record of the name.
    virtual void Write(outside::ornil1::writer& out, const char16_t* name) = 0;
    // Reads a stream record; the full name it stands for (not yet checked). False when the stream
    // failed.
    virtual bool Read(outside::ornil1::reader& in, std::u16string& name) = 0;
    // The main file: the document or style library being read or written, whose folder relative
    // names are taken from. Empty for none.
    virtual std::u16string GetMainFileName() const { return mainFileName_; }
    virtual void SetMainFileName(const std::u16string& name) { mainFileName_ = name; }

private:
    std::u16string mainFileName_;
};
SmartFileNameService& GetSmartFileNameService();
void SetSmartFileNameService(SmartFileNameService* service);

// Sets the main file name for its lifetime and puts the previous one back.
class MainFileNameScope {
public:
    explicit MainFileNameScope(const std::u16string& name);
    ~MainFileNameScope();
    MainFileNameScope(const MainFileNameScope&) = delete;
    MainFileNameScope& operator=(const MainFileNameScope&) = delete;

private:
    std::u16string previous_;
};

// A smart file name read from a stream and resolved along the search order; `old` reads the record
// of older streams, one plain text.
std::u16string ReadSmartFileName(outside::ornil1::reader& in, const char16_t* searchOrder, bool old);
void WriteSmartFileName(outside::ornil1::writer& out, const char16_t* name);

// While it lives, the file observer lets go of its hold on the file, so that the program itself can
// open it; the hold comes back when it goes. A null name does nothing.
class VantrelAccessServer {
public:
    explicit VantrelAccessServer(const char16_t* name);
    ~VantrelAccessServer();
    VantrelAccessServer(const VantrelAccessServer&) = delete;
    VantrelAccessServer& operator=(const VantrelAccessServer&) = delete;

private:
    std::u16string name_;
    bool held_ = false;
};

// Dates and times packed as the host's files keep them, from the local clock: the date with years
// since 1980 in bits 9-15, the month in bits 5-8 and the day in bits 0-4; the time with hours in
// bits 11-15, minutes in bits 5-10 and the low five bits of the seconds in bits 0-4.
std::uint16_t GetPackDate(int yearSince1900, int month, int day);
std::uint16_t GetPackTime(int hour, int minute, int second);
std::uint16_t GetPackDate();
std::uint16_t GetPackTime();

} // namespace ornil2
