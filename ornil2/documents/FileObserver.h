#pragma once
// The file observer: watches the files the documents, option storages and style libraries depend on,
// tells their owners (objects receiving SyFileObserverEvent) when another program changed, removed or
// re-created one, asks before the program overwrites a file that changed behind its back, keeps files
// open (holds) on request, and notices when an outside process editing a file has ended. One per
// process, on the GUI thread: a single-shot timer polls every few minutes, and the file system's change
// notices (inotify) start a check pass at once while the observer runs.
#include <QEvent>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/FileServices.h"
#include "ornil2/base/MessageBoxes.h"

class QFileSystemWatcher;
class QTimer;

namespace ornil2 {

// Window messages of the observer.
inline constexpr unsigned kFileChangedMessage = 1541;  // another program changed a watched file
inline constexpr unsigned kFileUpdatedMessage = 1542;  // the program updated it, or its editing process ended

// The record an owner receives: five bytes, then the file's name.
struct SyFileObserverRecord {
    std::uint8_t noNewData = 0;
    std::uint8_t appeared = 0;
    std::uint8_t becameWritable = 0;
    std::uint8_t reserved = 0;
    std::uint8_t kind = 0;
    std::u16string name;
};

// Message 1541 or 1542 as an event; a posted event owns its copy of the record.
class SyFileObserverEvent : public QEvent {
public:
    static QEvent::Type TypeOf(unsigned message) { return QEvent::Type(QEvent::User + int(message)); }
    SyFileObserverEvent(unsigned message, SyFileObserverRecord record)
        : QEvent(TypeOf(message)), message_(message), record_(std::move(record)) {}
    unsigned message() const { return message_; }
    const SyFileObserverRecord& record() const { return record_; }

private:
    unsigned message_;
    SyFileObserverRecord record_;
};

// What the observer knows of a file at its last examination.
struct FileStamp {
    std::uint32_t attributes = 0;  // bit 0: read-only (nobody may write it)
    std::int64_t created = 0;      // birth time where the file system keeps it, else the last write (ns)
    std::int64_t accessed = 0;
    std::int64_t written = 0;
    std::uint64_t size = 0;
};

class SyFileObserverImp final : public SyFileObserver, public MessageAnswerSource {
public:
    SyFileObserverImp();
    ~SyFileObserverImp() override;

    void RegisterFile(QObject* owner, unsigned char kind, bool alwaysCheck, const char16_t* name,
                      ObservedProcess process, bool deleteOnSignal, int accessMode, bool holdDirect,
                      bool watchWritable, bool post, bool singleNotify) override;
    void UnregisterFile(QObject* owner, unsigned char kind, const char16_t* name) override;
    void ReplaceOwner(QObject* oldOwner, QObject* newOwner) override;
    void StartChecking(int minutes) override;
    int SuspendChecking() override;
    void ResumeChecking(bool force) override;
    bool ConfirmWrite(const char16_t* name) override;
    void UpdateFileStamp(const char16_t* name, bool notify) override;
    void NotifyDeferredUpdates() override;
    void NotifyAllFiles(bool updated) override;
    void SetAccessModeAll(int mode) override;
    void SetAccessMode(const char16_t* name, int mode) override;
    void ReleaseFileAccess(const char16_t* name) override;
    void RestoreFileAccess(const char16_t* name, bool message) override;
    void ReserveFiles(int count) override;
    void CompactFiles() override;
    std::uint32_t GetFileStamp(const char16_t* name) override;
    void SetChangedFilesHandler(ChangedFilesHandler handler) override;
    int GetAnswerMode() const override { return answerMode_; }
    void SetAnswerMode(int mode) override;
    int FillSearchCache() override;
    bool EnableMessages(bool enable) override;
    bool AreMessagesEnabled() const override { return messagesEnabled_; }

    // The poll timer's tick (the event loop calls it; tests call it to make a pass).
    void OnTimer();
    bool IsTimerRunning() const;
    int Interval() const { return int(interval_); }
    int SuspensionCount() const { return suspension_; }
    std::size_t FileCount() const { return files_.size(); }
    // Whether the observer holds the file open.
    bool IsHeld(const char16_t* name) const;
    // Unregisters everything (the library's unload).
    void Clear();

private:
    struct Receiver;
    struct Item;
    struct Message;

    Item* find(const char16_t* name) const;
    std::size_t place(std::uint32_t key) const;
    void applyAccessMode(Item& item, int mode);
    void applyHold(Item& item, int mode, bool message);
    void checkPass();
    void contentNotification();
    void directNotification();
    void processHandles();
    void clearQueue();
    void queue(const Item& item, const Receiver& receiver, unsigned message);
    void dispatch();
    void prepareUpdate(Item& item, std::uint8_t kind, bool notify, unsigned message);
    void startTimer();
    void killTimer();
    void runPassNow();
    void watch(const Item& item);
    void unwatch(const Item& item);
    void onFileSystemChange();

    std::vector<std::unique_ptr<Item>> files_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    unsigned interval_ = 0;
    bool checking_ = false;
    int suspension_ = 1;
    ChangedFilesHandler handler_ = nullptr;
    int answerMode_ = 0;
    bool messagesEnabled_ = true;
    std::vector<Message> queue_;
    bool dispatching_ = false;
    bool restarted_ = false;
};

// The process's observer (installed as the file observer at start-up).
SyFileObserverImp& GetSyFileObserverImp();

// Starts the file observer and autosave as the file options say (their reading calls it).
void ApplyFileServiceSettings();

} // namespace ornil2
