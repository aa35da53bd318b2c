#include "platform/files/WriteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/files/ReplacingFile.h"

namespace suite::files {

namespace {

std::atomic<long long>& waitLimitMs() {
    static std::atomic<long long> limit{10000};
    return limit;
}

// The lock files this process holds, with the thread holding each: a thread asking again for a lock it holds
// would wait for itself. A child process inherits the record, not the locks (each holder is known by its process
// too).
struct Holder {
    pid_t process;
    std::thread::id thread;
    bool operator==(const Holder&) const = default;
};

Holder self() { return {::getpid(), std::this_thread::get_id()}; }

struct Holders {
    std::mutex mutex;
    std::map<std::string, Holder> byFile;
};

Holders& holders() {
    static Holders h;
    return h;
}

bool heldByThisThread(const std::string& lockFile) {
    Holders& h = holders();
    const std::lock_guard guard(h.mutex);
    const auto it = h.byFile.find(lockFile);
    return it != h.byFile.end() && it->second == self();
}

void noteHeld(const std::string& lockFile, bool held) {
    Holders& h = holders();
    const std::lock_guard guard(h.mutex);
    if (held)
        h.byFile[lockFile] = self();
    else
        h.byFile.erase(lockFile);
}

// Which holder's turn a lock file stands for: every turn locks a file made for it (the last holder removed the one
// before), so a new inode or a new change time is a turn that another writer took.
struct Turn {
    dev_t device = 0;
    ino_t inode = 0;
    long long changedSec = 0;
    long changedNsec = 0;
    bool operator==(const Turn&) const = default;
};

Turn turnOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return {st.st_dev, st.st_ino, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec};
}

// The lock file as it stands now is the one locked through fd: a holder that let go may have removed it, and a
// lock on a removed file keeps nobody out.
bool stillNamed(int fd, const std::string& lockFile) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

std::string WriteLock::LockFileName(const std::string& path) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::absolute(ReplacedPath(path), error);
    if (error) target = ReplacedPath(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    return (folder / ("." + target.filename().string() + ".lock")).lexically_normal().string();
}

WriteLock::WriteLock(const QString& path) : WriteLock(std::string(QFile::encodeName(path).constData())) {}

WriteLock::WriteLock(const std::string& path) : lockFile_(LockFileName(path)) {
    if (heldByThisThread(lockFile_)) {
        error_ = EDEADLK;
        return;
    }
    // The limit bounds one holder's turn, not the whole wait: while the lock changes hands the writers ahead of this
    // one are at work, and on a loaded machine many turns may come before this one's.
    auto deadline = std::chrono::steady_clock::now() + WaitLimit();
    Turn seen;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int fd = ::open(lockFile_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (stillNamed(fd, lockFile_)) {
                fd_ = fd;
                error_ = 0;
                noteHeld(lockFile_, true);
                return;
            }
            ::close(fd);
            continue;
        }
        error_ = errno;
        const Turn turn = turnOf(fd);
        ::close(fd);
        if (error_ != EWOULDBLOCK && error_ != EINTR) return;
        if (turn != seen) {
            seen = turn;
            deadline = std::chrono::steady_clock::now() + WaitLimit();
        } else if (std::chrono::steady_clock::now() >= deadline) {
            error_ = EWOULDBLOCK;
            return;
        }
        // Another writer has its turn; turns are short, so the wait starts short and grows.
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(32));
    }
}

WriteLock::WriteLock(WriteLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), lockFile_(std::move(other.lockFile_)) {}

WriteLock& WriteLock::operator=(WriteLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        lockFile_ = std::move(other.lockFile_);
    }
    return *this;
}

WriteLock::~WriteLock() { release(); }

void WriteLock::release() {
    if (fd_ < 0) return;
    noteHeld(lockFile_, false);
    // Removed while still locked: a writer waiting on this file finds it gone and makes a new one.
    ::unlink(lockFile_.c_str());
    ::close(fd_);
    fd_ = -1;
}

QString WriteLock::refusal() const {
    if (error_ == EWOULDBLOCK)
        return QStringLiteral("another writer has kept it locked for %1 s").arg(double(WaitLimit().count()) / 1000.0);
    return ErrorText(error_);
}

std::chrono::milliseconds WriteLock::WaitLimit() { return std::chrono::milliseconds(waitLimitMs().load()); }

void WriteLock::SetWaitLimit(std::chrono::milliseconds limit) { waitLimitMs() = limit.count(); }

}  // namespace suite::files
