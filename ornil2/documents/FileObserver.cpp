/*
 * Watches registered files and tells their receivers when a file changes, vanishes, comes back or
 * becomes writable. Items lie in files_ sorted by name key, each with its last known stamp, its
 * receivers and perhaps a lock. A timer or a file system notice starts checkPass, which compares
 * stamps, marks the changed items, fills the message queue and dispatches it as Qt events. The
 * program's own writes are reported through UpdateFileStamp, which renews the stamp so that the
 * next pass finds no difference. The counter suspension_ governs all this: 0 lets passes run, a
 * positive value counts nested suspensions, and -1 marks a pass in progress.
 */
#include "ornil2/documents/FileObserver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/Resources.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/documents/NativeNames.h"
#include "ornil2/documents/FileAutosaver.h"
#include "ornil2/documents/FileSearchCache.h"
#include "outside/ornil1/Hash.h"

namespace ornil2 {

namespace {

constexpr std::uint32_t kStampSeed = 31415926u;

// Receivers of these kinds hear of content changes only when the changed-files handler agrees.
bool contentKind(unsigned kind) {
    switch (kind) {
    case 0: case 6: case 7: case 10: case 11: case 16: case 17: case 19: case 21: return true;
    default: return false;
    }
}

// The seconds are widened before the multiplication, so the product is formed in 64 bits: 2 s and
// 5 ns give 2000000005.
std::int64_t nanoseconds(const struct statx_timestamp& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The file's stamp; false when it is not there.
bool readStamp(const std::u16string& name, FileStamp& stamp) {
    struct statx sx {};
    if (::statx(AT_FDCWD, documents::NativeName(name).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    // Bit 0 is the read-only mark, set when neither owner, group nor others may write: mode 0444
    // gives 1, mode 0644 gives 0.
    stamp.attributes = (sx.stx_mode & 0222) == 0 ? 1u : 0u;
    stamp.written = nanoseconds(sx.stx_mtime);
    stamp.accessed = nanoseconds(sx.stx_atime);
    // Not every file system records a creation time. The last write stands in for it then, so that
    // both fields move together and the comparison still works.
    stamp.created = (sx.stx_mask & STATX_BTIME) ? nanoseconds(sx.stx_btime) : stamp.written;
    stamp.size = sx.stx_size;
    return true;
}

// Asks the system whether this process may write, which the mode bits alone do not tell: a file of
// another user can have a write bit set and still refuse.
bool writable(const std::u16string& name) { return ::access(documents::NativeName(name).constData(), W_OK) == 0; }

// Equal stamps: creation, last write and size; a read-only mark cleared on a file that can be written
// counts as a change when it is watched for. Access times and the other marks do not count.
bool sameStamp(const FileStamp& before, const FileStamp& now, bool watchWritable, const std::u16string& name) {
    // The XOR is 1 when the mark differs in either direction; writable() must then agree before
    // the difference counts.
    if (watchWritable && ((before.attributes ^ now.attributes) & 1u) && writable(name)) return false;
    return before.created == now.created && before.written == now.written && before.size == now.size;
}

int openPidfd(ObservedProcess process) {
#ifdef SYS_pidfd_open
    // A process descriptor stays tied to this one process, even if its number is given to another
    // later. The call fails with -1 for a process that is already gone.
    return process > 0 ? int(::syscall(SYS_pidfd_open, pid_t(process), 0)) : -1;
#else
    (void)process;
    return -1;
#endif
}

bool processEnded(int pidfd) {
    if (pidfd < 0) return true;  // already gone when it was registered
    // A process descriptor becomes readable when its process ends. The timeout of 0 makes this a
    // mere look that does not hold up the pass.
    pollfd p{pidfd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

struct SyFileObserverImp::Receiver {
    const QObject* id = nullptr;  // who registered, kept to find the registration after the owner went
    QPointer<QObject> owner;      // null: no window (or one that is gone)
    unsigned char kind = 0;
    bool post = false;
    // Registering the same owner and kind again leaves the count at 1, so a single UnregisterFile
    // removes the receiver.
    int count = 1;
    bool singleNotify = false;
    // 0 wishes the file to be held. applyHold and UnregisterFile look for this value among the
    // receivers.
    int accessWish = 1;
    bool hasWindow() const { return !owner.isNull(); }
};

// One watched file with all that is known of it. It owns two descriptors, the hold and the process
// descriptor, and closes both when destroyed, so an item must not be copied. Behind unique_ptr an
// item keeps its address while files_ shifts its entries.
struct SyFileObserverImp::Item {
    int hold = -1;
    // 0 holds the file, 1 holds it only if some receiver wishes so, 2 and above do not hold it.
    int accessMode = 1;
    std::u16string name;
    std::uint32_t key = 0;
    FileStamp stamp;
    ObservedProcess process = 0;
    int pidfd = -1;
    bool deleteOnSignal = false;
    bool missing = false;
    // Set when a changed file has a receiver without a window, which cannot be told. ConfirmWrite
    // then asks before the file is overwritten, and UpdateFileStamp clears the mark.
    bool pendingChange = false;
    // An update made without notice, kept for NotifyDeferredUpdates to report later.
    bool deferredUpdate = false;
    // Has the file checked even while general checking is switched off.
    bool alwaysCheck = false;
    bool holdDirect = false;
    bool watchWritable = false;
    SyFileObserverRecord record;
    std::vector<Receiver> receivers;
    bool changedInLastPass = false;

    ~Item() {
        closeHold();
        setProcess(0);
    }
    void closeHold() {
        if (hold >= 0) ::close(hold);
        hold = -1;
    }
    void setProcess(ObservedProcess p) {
        if (pidfd >= 0) ::close(pidfd);
        process = p;
        pidfd = p ? openPidfd(p) : -1;
    }
};

// One queued notice. It carries its own copy of the record and a guarded pointer to the owner, so
// it stays valid when the item is removed or the owner is destroyed before delivery.
struct SyFileObserverImp::Message {
    SyFileObserverRecord record;
    QPointer<QObject> owner;
    unsigned message = 0;
    bool post = false;
};

SyFileObserverImp::SyFileObserverImp() = default;

SyFileObserverImp::~SyFileObserverImp() { Clear(); }

void SyFileObserverImp::Clear() {
    for (const auto& item : files_) unwatch(*item);
    // Destroying the items also closes their locks and process descriptors.
    files_.clear();
    queue_.clear();
}

// ---- lookup ----

std::size_t SyFileObserverImp::place(std::uint32_t key) const {
    // The index of the first item whose key is not smaller, which is also where a new key is
    // inserted. With keys 10, 20 and 30, key 20 gives 1, 25 gives 2 and 40 gives 3, the end.
    return std::size_t(std::lower_bound(files_.begin(), files_.end(), key,
                                        [](const std::unique_ptr<Item>& item, std::uint32_t k) { return item->key < k; }) -
                       files_.begin());
}

SyFileObserverImp::Item* SyFileObserverImp::find(const char16_t* name) const {
    if (!name || !*name) return nullptr;
    // Names are compared by their key alone, so two spellings with the same key lead to the same
    // item.
    const std::uint32_t key = SimpleMakeName(name);
    const std::size_t at = place(key);
    return at < files_.size() && files_[at]->key == key ? files_[at].get() : nullptr;
}

// ---- registration ----

void SyFileObserverImp::RegisterFile(QObject* owner, unsigned char kind, bool alwaysCheck, const char16_t* name,
                                     ObservedProcess process, bool deleteOnSignal, int accessMode, bool holdDirect,
                                     bool watchWritable, bool post, bool singleNotify) {
    if (!name || !*name) return;
    Receiver receiver;
    receiver.id = owner;
    receiver.owner = owner;
    receiver.kind = kind;
    receiver.post = post;
    receiver.singleNotify = singleNotify;
    receiver.accessWish = accessMode;
    if (Item* item = find(name)) {
        auto same = std::find_if(item->receivers.begin(), item->receivers.end(),
                                 [&](const Receiver& r) { return r.id == owner && r.kind == kind; });
        if (same != item->receivers.end()) {
            same->post = post;
        } else if (kind == 0) {
            // Kind 0 goes to the front because contentNotification looks only at the first
            // receiver when it prefers kind 0 for a single notice.
            item->receivers.insert(item->receivers.begin(), receiver);
        } else {
            item->receivers.push_back(receiver);
        }
        // holdDirect and the new receiver must be in place before applyAccessMode, since applyHold
        // reads both. The values of the latest registration apply to the whole item, not just to
        // this receiver.
        item->holdDirect = holdDirect;
        item->watchWritable = watchWritable;
        applyAccessMode(*item, accessMode);
        item->alwaysCheck = alwaysCheck;
        item->setProcess(process);
        item->deleteOnSignal = deleteOnSignal;
        return;
    }
    auto item = std::make_unique<Item>();
    item->name = name;
    item->receivers.push_back(receiver);
    item->alwaysCheck = alwaysCheck;
    item->holdDirect = holdDirect;
    item->watchWritable = watchWritable;
    item->setProcess(process);
    item->deleteOnSignal = deleteOnSignal;
    // This stamp is the baseline for the first pass. A missing file is registered too, but stays
    // in mode 1; when a pass sees it appear, it is held if a receiver wishes so.
    item->missing = !readStamp(item->name, item->stamp);
    if (!item->missing) applyAccessMode(*item, accessMode);
    item->key = SimpleMakeName(name);
    const std::size_t at = place(item->key);
    if (at < files_.size() && files_[at]->key == item->key) return;  // a name of that key is watched
    watch(*item);
    files_.insert(files_.begin() + long(at), std::move(item));
}

// A null name means every file. The kind is ignored: all registrations of this owner on the file
// count down. Owners are compared by id, which still matches after the object itself has been
// destroyed.
void SyFileObserverImp::UnregisterFile(QObject* owner, unsigned char, const char16_t* name) {
    std::vector<Item*> targets;
    if (name) {
        if (Item* item = find(name)) targets.push_back(item);
    } else {
        // The items are collected first, because the loop below erases from files_ and would
        // invalidate an iterator over it.
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) targets.push_back(it->get());
    }
    for (Item* item : targets) {
        auto& receivers = item->receivers;
        // Counting down keeps the indexes still to be visited valid after an erase.
        for (std::size_t i = receivers.size(); i-- > 0;)
            if (receivers[i].id == owner && --receivers[i].count == 0) receivers.erase(receivers.begin() + long(i));
        if (!receivers.empty()) {
            const bool wantsHold =
                std::any_of(receivers.begin(), receivers.end(), [](const Receiver& r) { return r.accessWish == 0; });
            applyAccessMode(*item, wantsHold ? 0 : 1);
            continue;
        }
        // The item leaves the watcher while its name can still be read; the erase below destroys
        // it.
        unwatch(*item);
        files_.erase(std::find_if(files_.begin(), files_.end(), [&](const auto& p) { return p.get() == item; }));
    }
}

void SyFileObserverImp::ReplaceOwner(QObject* oldOwner, QObject* newOwner) {
    for (const auto& item : files_)
        for (Receiver& r : item->receivers)
            if (r.id == oldOwner) {
                // The id changes along with the pointer, so that a later UnregisterFile by the new
                // owner finds the registration.
                r.id = newOwner;
                r.owner = newOwner;
            }
}

// ---- holds ----

void SyFileObserverImp::applyAccessMode(Item& item, int mode) {
    if (mode == item.accessMode) return;
    // The mode counts as 1 until a hold is really taken. If mode 0 is refused, a later request for
    // 0 therefore does not stop at the comparison above but tries again.
    item.accessMode = 1;
    applyHold(item, mode, true);
    if (item.hold >= 0) item.accessMode = mode;
}

// A hold is the file kept open with a shared lock on it (an open file description lock, released
// when the observer closes it); the test open before it asks for write access and an exclusive lock,
// which another program's lock or a file that cannot be written refuses.
void SyFileObserverImp::applyHold(Item& item, int mode, bool message) {
    // The old hold goes first: locks of this type conflict between two opens even within one
    // process, so the observer's own shared lock would refuse the exclusive test.
    item.closeHold();
    if (mode >= 2) return;
    if (mode == 1 && std::none_of(item.receivers.begin(), item.receivers.end(),
                                  [](const Receiver& r) { return r.accessWish == 0; }))
        return;
    // A file that is not there is no failure and gives no message.
    if (!IsFileExist(item.name.c_str())) return;
    const QByteArray path = documents::NativeName(item.name);
    // With holdDirect the test is left out, so a file that cannot be written can be held as well.
    bool tested = item.holdDirect;
    if (!tested) {
        const int probe = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (probe >= 0) {
            // Zero start and length cover the whole file, and these locks require a process id of
            // 0. Closing the probe drops the exclusive lock, which would otherwise conflict with
            // the shared one taken next.
            struct flock exclusive {};
            exclusive.l_type = F_WRLCK;
            tested = ::fcntl(probe, F_OFD_SETLK, &exclusive) == 0;
            ::close(probe);
        }
    }
    if (tested) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct flock shared {};
        shared.l_type = F_RDLCK;
        if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &shared) == 0) {
            item.hold = fd;
            return;
        }
        if (fd >= 0) ::close(fd);
    }
    if (message) SysMessageBoxStr(item.name.c_str(), 1042, LibraryModule(), MB_ICONWARNING);
    item.closeHold();
}

void SyFileObserverImp::SetAccessModeAll(int mode) {
    for (const auto& item : files_) applyAccessMode(*item, mode);
}

void SyFileObserverImp::SetAccessMode(const char16_t* name, int mode) {
    if (Item* item = find(name)) applyAccessMode(*item, mode);
}

// Only the lock is given up. The access mode stays, and RestoreFileAccess uses it to take the lock
// again.
void SyFileObserverImp::ReleaseFileAccess(const char16_t* name) {
    if (Item* item = find(name)) item->closeHold();
}

void SyFileObserverImp::RestoreFileAccess(const char16_t* name, bool message) {
    if (Item* item = find(name)) applyHold(*item, item->accessMode, message);
}

bool SyFileObserverImp::IsHeld(const char16_t* name) const {
    const Item* item = find(name);
    return item && item->hold >= 0;
}

void SyFileObserverImp::ReserveFiles(int count) {
    if (count > 0) files_.reserve(files_.size() + std::size_t(count));
}

void SyFileObserverImp::CompactFiles() { files_.shrink_to_fit(); }

// ---- check passes ----

void SyFileObserverImp::checkPass() {
    // While this is -1, timer events, file system notices and calls to suspend, resume or start
    // checking do nothing, so a handler called from dispatch cannot start a second pass inside
    // this one.
    suspension_ = -1;
    bool changed = false;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        Item& item = **it;
        item.changedInLastPass = false;
        if (!checking_ && !item.alwaysCheck) continue;
        FileStamp now;
        const bool exists = readStamp(item.name, now);
        const bool existed = !item.missing;
        const bool same = exists && existed && sameStamp(item.stamp, now, item.watchWritable, item.name);
        // Nothing to report: the file is still missing, or it is there with an equal stamp.
        if ((!exists && !existed) || (exists && existed && same)) continue;
        // Gone, or back with the very stamp it had: no new data. Back with another stamp, or changed.
        const bool sameAsBefore = exists && sameStamp(item.stamp, now, item.watchWritable, item.name);
        item.record.name = item.name;
        item.record.reserved = 0;
        // A deleted file gives noNewData 1 and appeared 0. If it returns with another size, the
        // later pass gives noNewData 0 and appeared 1; with its old stamp, both are 1.
        item.record.noNewData = (!exists || sameAsBefore) ? 1 : 0;
        item.record.appeared = (exists && !existed) ? 1 : 0;
        // Times and size are equal although sameStamp found a difference, so only the read-only
        // mark can have caused it.
        item.record.becameWritable = (exists && existed && item.stamp.created == now.created &&
                                      item.stamp.written == now.written && item.stamp.size == now.size)
                                         ? 1
                                         : 0;
        if (exists) item.stamp = now;  // a file that vanished keeps the stamp it had
        item.missing = !exists;
        item.changedInLastPass = true;
        // A file made anew is a different file to the system. An old lock or watch does not carry
        // over to it, so both are set up again.
        if (item.record.appeared) {
            applyHold(item, item.accessMode, true);
            watch(item);
        }
        changed = true;
    }
    if (changed) {
        // The queue is built afresh for this pass: content notices come first, the direct ones
        // after them, and dispatch keeps that order.
        clearQueue();
        contentNotification();
        directNotification();
        dispatch();
    }
    // Ended processes are looked for in each pass, whether or not a file changed.
    processHandles();
    suspension_ = 0;
}

void SyFileObserverImp::contentNotification() {
    // Content changes are put to the handler once for all files together, and nothing is queued
    // here before it has agreed.
    if (!handler_) return;
    PArray<outside::ornil1::string> names;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        const Item& item = **it;
        // A file that vanished, returned with its old stamp or merely became writable has no new
        // content to ask about.
        if (!item.changedInLastPass || item.record.noNewData || item.record.becameWritable) continue;
        if (std::any_of(item.receivers.begin(), item.receivers.end(),
                        [](const Receiver& r) { return r.hasWindow() && contentKind(r.kind); }))
            names.Add(new outside::ornil1::string(item.name));
    }
    // The handler's consent covers the whole pass: the loop below also serves changed files that
    // were not among the names.
    if (names.Count() == 0 || !handler_(names)) return;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        Item& item = **it;
        if (!item.changedInLastPass || item.receivers.empty()) continue;
        // Of the receivers marked singleNotify, one per file is told: a kind 0 receiver at the
        // front, or else the first content kind with a window. Receivers without the mark are all
        // served by the loop after it.
        const Receiver& first = item.receivers.front();
        if (first.hasWindow() && first.singleNotify && first.kind == 0) {
            queue(item, first, kFileChangedMessage);
        } else {
            for (const Receiver& r : item.receivers)
                if (r.hasWindow() && r.singleNotify && contentKind(r.kind)) {
                    queue(item, r, kFileChangedMessage);
                    break;
                }
        }
        for (const Receiver& r : item.receivers) {
            if (!r.hasWindow())
                item.pendingChange = true;
            else if (!r.singleNotify && contentKind(r.kind))
                queue(item, r, kFileChangedMessage);
        }
    }
}

void SyFileObserverImp::directNotification() {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        Item& item = **it;
        if (!item.changedInLastPass) continue;
        for (auto r = item.receivers.rbegin(); r != item.receivers.rend(); ++r) {
            if (!r->hasWindow()) {
                item.pendingChange = true;
            } else if (r->kind == 0) {
                // Kind 0 hears here only that a file became writable, which contentNotification
                // does not put to the handler. Its content changes need the handler's consent.
                if (item.record.becameWritable == 1) queue(item, *r, kFileChangedMessage);
            } else if (!contentKind(r->kind)) {
                // The remaining kinds hear of every change, a vanished file included, without the
                // handler being asked.
                queue(item, *r, kFileChangedMessage);
            }
        }
    }
}

void SyFileObserverImp::processHandles() {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        Item& item = **it;
        if (!item.process || !processEnded(item.pidfd)) continue;
        // The file is removed before the notices are posted, so a receiver finds it already gone.
        if (item.deleteOnSignal) ::unlink(documents::NativeName(item.name).constData());
        for (auto r = item.receivers.rbegin(); r != item.receivers.rend(); ++r) {
            if (!r->hasWindow()) continue;
            // The record is a fresh one and marks the end of the process by kind 255 alone. Being
            // posted, the event reaches its owner after the pass, and Qt deletes it.
            SyFileObserverRecord ended;
            ended.kind = 255;
            QCoreApplication::postEvent(r->owner.data(), new SyFileObserverEvent(kFileUpdatedMessage, ended));
        }
    }
}

// ---- the message queue ----

void SyFileObserverImp::clearQueue() {
    queue_.clear();
    restarted_ = true;
}

void SyFileObserverImp::queue(const Item& item, const Receiver& receiver, unsigned message) {
    Message m;
    m.record = item.record;
    // The record is copied for each receiver, because the kind in it is the receiver's own.
    m.record.kind = receiver.kind;
    m.owner = receiver.owner;
    m.message = message;
    m.post = receiver.post;
    queue_.push_back(std::move(m));
    restarted_ = true;
}

// Sends or posts the queued messages in order. A handler that clears or fills the queue (updating a
// file's stamp) ends this dispatch. Each posted message owns a copy of its record.
void SyFileObserverImp::dispatch() {
    dispatching_ = true;
    restarted_ = false;
    const std::size_t count = queue_.size();
    for (std::size_t i = 0; i < count && i < queue_.size() && !restarted_; ++i) {
        // A copy is needed: sendEvent runs the handler at once, and the handler may clear or
        // refill queue_.
        const Message m = queue_[i];
        if (m.owner.isNull()) continue;
        if (m.post) {
            // Qt takes ownership of a posted event, so this one is on the heap, while the sent one
            // may live on the stack.
            QCoreApplication::postEvent(m.owner.data(), new SyFileObserverEvent(m.message, m.record));
        } else {
            SyFileObserverEvent event(m.message, m.record);
            QCoreApplication::sendEvent(m.owner.data(), &event);
        }
    }
    dispatching_ = false;
    restarted_ = false;
}

// ---- the program's own writes ----

bool SyFileObserverImp::ConfirmWrite(const char16_t* name) {
    Item* item = find(name);
    if (!item) return true;
    FileStamp now;
    const bool exists = readStamp(item->name, now);
    // Asks after an earlier change that could not be told, for a file that has appeared, or for
    // one whose stamp differs. A file that has vanished raises no question, as nothing would be
    // overwritten.
    const bool ask = item->pendingChange || (exists && item->missing) ||
                     (exists && !item->missing && !sameStamp(item->stamp, now, item->watchWritable, item->name));
    if (!ask) return true;
    // The question runs an event loop in which the timer could fire; suspending keeps a pass from
    // running beneath it.
    SuspendChecking();
    const int answer = SysMessageBoxStr(item->name.c_str(), 1040, LibraryModule(), MB_ICONQUESTION | MB_YESNO);
    ResumeChecking(false);
    return answer == IDYES;
}

void SyFileObserverImp::prepareUpdate(Item& item, std::uint8_t kind, bool notify, unsigned message) {
    if (notify) {
        item.record.name = item.name;
        item.record.noNewData = item.record.appeared = item.record.reserved = 0;
        for (auto r = item.receivers.rbegin(); r != item.receivers.rend(); ++r) {
            if (!r->hasWindow()) continue;
            Receiver as = *r;
            // Kind 255 replaces the receiver's own kind; with other values the receiver keeps its
            // own.
            if (kind == 255) as.kind = 255;
            queue(item, as, message);
        }
    }
}

// To be called after the program has written a file itself. The notices are queued first but sent
// only after the new stamp is stored, so a handler meets the renewed state. The item is not used
// after dispatch, since a handler may unregister it.
void SyFileObserverImp::UpdateFileStamp(const char16_t* name, bool notify) {
    if (!name || !*name) return;
    clearQueue();
    if (Item* item = find(name)) {
        prepareUpdate(*item, 0, notify, kFileUpdatedMessage);
        item->missing = !readStamp(item->name, item->stamp);
        item->pendingChange = false;
        item->deferredUpdate = !notify;
    }
    dispatch();
}

void SyFileObserverImp::NotifyDeferredUpdates() {
    SuspendChecking();
    clearQueue();
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        if (!(*it)->deferredUpdate) continue;
        // The mark is cleared after queueing, so each deferred update is reported once.
        prepareUpdate(**it, 0, true, kFileUpdatedMessage);
        (*it)->deferredUpdate = false;
    }
    dispatch();
    ResumeChecking(false);
}

void SyFileObserverImp::NotifyAllFiles(bool updated) {
    SuspendChecking();
    clearQueue();
    for (auto it = files_.rbegin(); it != files_.rend(); ++it)
        prepareUpdate(**it, 255, true, updated ? kFileUpdatedMessage : kFileChangedMessage);
    dispatch();
    ResumeChecking(false);
}

std::uint32_t SyFileObserverImp::GetFileStamp(const char16_t* name) {
    const Item* item = find(name);
    // 0 stands for a file that is not watched or not there.
    if (!item || item->missing) return 0;
    // The last write as the host's files count time: 100 ns units since 1601.
    const std::uint64_t written = std::uint64_t(item->stamp.written / 100) + 116444736000000000ull;
    std::uint32_t h = kStampSeed;
    // Only the low 32 bits of the size enter, so the time has to tell apart sizes that differ by a
    // multiple of 4 GiB. Creation and access times are left out.
    for (std::uint32_t v : {std::uint32_t(item->stamp.size), item->stamp.attributes, std::uint32_t(written),
                            std::uint32_t(written >> 32)})
        h = outside::ornil1::Hash32SN(h, v);
    return h;
}

void SyFileObserverImp::SetChangedFilesHandler(ChangedFilesHandler handler) { handler_ = handler; }

void SyFileObserverImp::SetAnswerMode(int mode) {
    // A mode outside 0 to 2 is ignored and the former one stays.
    if (mode >= 0 && mode <= 2) answerMode_ = mode;
}

// The watched files are known to be where they are: each goes into the file search cache as found,
// under the kinds a smart name tries for it.
int SyFileObserverImp::FillSearchCache() {
    FileSearchContainer& cache = GetFileSearchContainer();
    const int active = cache.IsActive();
    // The cache is filled only in state 1; any other state is returned to the caller with nothing
    // added.
    if (active != 1) return active;
    // Eight kinds are added per file, so 5 watched files reserve 40 entries.
    cache.ReserveFound(8 * files_.size());
    for (const auto& item : files_) {
        std::unique_ptr<FileSearchData> data = CreateFSData('1', item->name.c_str(), nullptr);
        data->path = item->name;
        for (char kind : {'1', '7', '5', '6', '2', '3', '4', '9'}) {
            data->kind = kind;
            cache.AppendFound(*data);
        }
    }
    return active;
}

// Returns the former setting, so that a caller can put it back afterwards.
bool SyFileObserverImp::EnableMessages(bool enable) {
    const bool before = messagesEnabled_;
    messagesEnabled_ = enable;
    return before;
}

// ---- timing ----

void SyFileObserverImp::startTimer() {
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        // The timer is its own context object, so the connection ends together with it.
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { OnTimer(); });
    }
    timer_->start(int(interval_));
}

void SyFileObserverImp::killTimer() {
    if (timer_) timer_->stop();
}

bool SyFileObserverImp::IsTimerRunning() const { return timer_ && timer_->isActive(); }

// Works only while suspended and takes one suspension off. With 5 minutes the interval is five
// times kMinuteMs. With 0 or less general checking is off, but the timer still runs at one
// kMinuteMs for files marked alwaysCheck and for ended processes.
void SyFileObserverImp::StartChecking(int minutes) {
    if (suspension_ <= 0) return;
    --suspension_;
    killTimer();
    checking_ = minutes > 0;
    interval_ = minutes > 0 ? unsigned(minutes) * documents::kMinuteMs : documents::kMinuteMs;
    startTimer();
}

// Calls nest: two suspensions need two resumptions. During a pass nothing is counted and -1 is
// returned.
int SyFileObserverImp::SuspendChecking() {
    if (suspension_ >= 0) ++suspension_;
    return suspension_;
}

void SyFileObserverImp::ResumeChecking(bool force) {
    if (suspension_ <= 0) return;
    // Only the last resumption can start a pass. A stopped timer means that it ran out during the
    // suspension, so the missed pass is made up for now.
    if (--suspension_ == 0 && (force || !IsTimerRunning())) runPassNow();
}

void SyFileObserverImp::runPassNow() {
    // Stopping the timer first makes the full interval count anew from the end of this pass.
    killTimer();
    checkPass();
    startTimer();
}

void SyFileObserverImp::OnTimer() {
    killTimer();
    // The timer is left stopped here, and ResumeChecking takes that as the sign of a missed pass.
    if (suspension_ != 0) return;
    checkPass();
    startTimer();
}

// ---- change notices of the file system ----

// A file and its folder are watched, so that a file deleted and made anew is seen too.
void SyFileObserverImp::watch(const Item& item) {
    if (!watcher_) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, watcher_.get(), [this] { onFileSystemChange(); });
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
                         [this] { onFileSystemChange(); });
    }
    const QString path = QString::fromStdU16String(item.name);
    QStringList paths{QFileInfo(path).absolutePath()};
    // A path that does not exist cannot be added to the watcher. The folder's notice covers the
    // file until checkPass sees it appear and calls watch again.
    if (QFileInfo::exists(path)) paths << path;
    for (const QString& p : paths)
        if (!watcher_->files().contains(p) && !watcher_->directories().contains(p)) watcher_->addPath(p);
}

void SyFileObserverImp::unwatch(const Item& item) {
    if (!watcher_) return;
    const QString path = QString::fromStdU16String(item.name);
    watcher_->removePath(path);
    const QString folder = QFileInfo(path).absolutePath();
    // The folder stays watched as long as another item lies in it. The item being removed is still
    // in files_ and must not count.
    const bool folderInUse = std::any_of(files_.begin(), files_.end(), [&](const auto& other) {
        return other.get() != &item && QFileInfo(QString::fromStdU16String(other->name)).absolutePath() == folder;
    });
    if (!folderInUse) watcher_->removePath(folder);
}

// A change the file system reports makes a pass at once while the observer runs (the next turn of the
// event loop, so that a burst of notices gives one pass).
void SyFileObserverImp::onFileSystemChange() {
    // A notice that comes during a pass or a suspension is dropped. The stamp still differs, so a
    // later pass finds the change.
    if (suspension_ != 0) return;
    QTimer::singleShot(0, watcher_.get(), [this] {
        // Tested again, because checking may have been suspended between the notice and this turn
        // of the event loop.
        if (suspension_ == 0) runPassNow();
    });
}

// ---- the process's observer ----

namespace {

SyFileObserverImp*& installedObserver() {
    // A static inside the function is ready at the first call, whatever the order in which static
    // objects of the program are set up.
    static SyFileObserverImp* observer = nullptr;
    return observer;
}

void makeObserver() {
    // The startup step and GetSyFileObserverImp both come here; whichever is second keeps the
    // existing observer.
    if (installedObserver()) return;
    installedObserver() = new SyFileObserverImp;
    SetSyFileObserver(installedObserver());
    SetMessageAnswerSource(installedObserver());
}

void destroyObserver() {
    // Both registrations are withdrawn before the delete, so that neither is left pointing to a
    // destroyed observer.
    SetSyFileObserver(nullptr);
    SetMessageAnswerSource(nullptr);
    delete installedObserver();
    installedObserver() = nullptr;
}

const StartupPart observerPart(StartupStep::DocumentLists, 0, "file observer", makeObserver, destroyObserver);

} // namespace

// Creates the observer if it is asked for before the startup step has run, so the reference is
// valid.
SyFileObserverImp& GetSyFileObserverImp() {
    makeObserver();
    return *installedObserver();
}

void ApplyFileServiceSettings() {
    const FileServiceSettings& settings = GetFileServiceSettings();
    // -1 switches general checking off. StartChecking has an effect only while the observer is
    // suspended, so new settings for a running observer need SuspendChecking first.
    GetSyFileObserverImp().StartChecking(settings.FileObserverYes() ? settings.FileObserverTimeout() : -1);
    SyFileAutosaver::StartAutosave(settings.AutosaveYes() ? settings.AutosaveTimeout() : -1);
}

} // namespace ornil2
