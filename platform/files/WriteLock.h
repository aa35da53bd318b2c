#pragma once

// Writers of one file take turns: each holds the file's write lock from the moment it reads what it is going to
// change (or opens the file for writing) to the rename that puts its new version in place. A reader needs no
// lock: a file is only ever replaced whole.
//
// The lock is an advisory lock (flock) on a lock file beside the file, ".<name>.lock", which lives only while the
// lock is held. It is not the file itself, because every write replaces the file by another one, and a file that
// does not exist yet has to be lockable too. Processes that do not take it are not kept out.

#include <QString>

#include <chrono>
#include <string>

namespace suite::files {

class WriteLock {
public:
    WriteLock() = default;
    // Takes the lock of the file at `path` (a native path), waiting for its turn as long as the lock changes hands
    // (other writers are at work, however many come first); a holder that keeps one turn for WaitLimit() (a file
    // open for writing in another program, a stuck writer) makes it give up. held() tells whether it was taken. A
    // lock of a process that ended is let go with it. A thread that holds the lock already does not wait for
    // itself: it is refused at once.
    explicit WriteLock(const std::string& path);
    explicit WriteLock(const QString& path);
    WriteLock(WriteLock&& other) noexcept;
    WriteLock& operator=(WriteLock&& other) noexcept;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock();

    bool held() const { return fd_ >= 0; }
    // Why the lock was not taken, for an error or a log: that another writer kept its turn past the wait limit, or
    // the system's text of the error.
    QString refusal() const;
    // The errno of a lock that was not taken (EWOULDBLOCK when another writer kept its turn past the wait limit).
    int error() const { return error_; }
    void release();

    // How long one holder may keep its turn before a writer waiting for it gives up (10 s unless set).
    static std::chrono::milliseconds WaitLimit();
    static void SetWaitLimit(std::chrono::milliseconds limit);
    // The lock file of the file at `path`.
    static std::string LockFileName(const std::string& path);

private:
    int fd_ = -1;
    int error_ = 0;
    std::string lockFile_;
};

}  // namespace suite::files
