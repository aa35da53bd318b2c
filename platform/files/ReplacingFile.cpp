/*
 * Replaces files by way of a locked temporary in the same folder. The constructor resolves links,
 * clears stale temporaries and sets owner and permissions; write() appends bytes; commit() syncs
 * and renames. The first failure is kept in error_, which makes later writes and the commit
 * refuse, and the destructor removes a temporary that was not committed. The whole-file helpers
 * run that sequence and pass the error on.
 */
#include "platform/files/ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace suite::files {

namespace fs = std::filesystem;

namespace {

// A bare name such as "notes.txt" has no parent, so "." stands in and the folder can still be
// listed and opened.
std::string folderOf(const std::string& path) {
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

mode_t newFileMode() {
    // umask() tells the old mask only by setting a new one, so the old one is put back at once. A
    // mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Temporaries of this file that saves killed before their rename left behind: named as a ReplacingFile names
// them, regular, the user's own, held by no live save (each keeps its temporary locked) and untouched for a
// minute. Others are left alone.
void removeStaleTemporaries(const std::string& folder, const std::string& fileName) {
    const std::string prefix = "." + fileName + ".";
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return;
    const auto isTemplateChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return;
        const std::string name = it->path().filename().string();
        // For "a.txt" the prefix ".a.txt." has 7 characters, so only names of 13 go on; the last
        // six are those mkostemp fills in.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + long(prefix.size()), name.end(), isTemplateChar)) continue;
        const std::string full = it->path().string();
        // O_NOFOLLOW refuses a link and O_NONBLOCK keeps a named pipe from blocking the open. The
        // checks below then look at the opened file itself.
        const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                               ::time(nullptr) - st.st_mtime > 60;
        // The lock attempt fails at once when a live save holds the file, which then stays.
        if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(full.c_str());
        ::close(fd);
    }
}

}  // namespace

std::string ReplacedPath(const std::string& path) {
    struct stat st {};
    // Renaming onto a link would replace the link and leave the file behind it unchanged, so links
    // are resolved first. A missing path comes back as given.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : target.string();
}

ReplacingFile::ReplacingFile(const QString& path, std::optional<mode_t> mode)
    : ReplacingFile(std::string(QFile::encodeName(path).constData()), mode) {}

ReplacingFile::ReplacingFile(const std::string& path, std::optional<mode_t> mode) : target_(ReplacedPath(path)) {
    const std::string folder = folderOf(target_);
    const std::string name = fs::path(target_).filename().string();
    // A path ending in a slash has no file name. fd_ stays -1, so later writes and the commit
    // fail.
    if (name.empty()) {
        error_ = EISDIR;
        return;
    }
    removeStaleTemporaries(folder, name);
    // The temporary shares the target's folder because a rename cannot cross file systems.
    temporary_ = folder + "/." + name + ".XXXXXX";
    // mkostemp writes the chosen name into the string, which the commit and the destructor use
    // later.
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        temporary_.clear();
        return;
    }
    // Held until the temporary is closed: a later save tells a live temporary from one a killed save left.
    ::flock(fd_, LOCK_EX);
    struct stat old {};
    const bool replaces = ::stat(target_.c_str(), &old) == 0;
    if (replaces && old.st_uid != ::geteuid()) {
        // Only root gets here for a file of another user's; the file stays theirs.
        [[maybe_unused]] const int kept = ::fchown(fd_, old.st_uid, old.st_gid);
    }
    // This follows fchown, which can clear the set-user-ID and set-group-ID bits. The mask drops
    // the file type, so 0100640 becomes 0640; without this step the file would keep mkostemp's
    // 0600.
    if (::fchmod(fd_, mode ? *mode : replaces ? (old.st_mode & 07777) : newFileMode()) != 0) fail(errno);
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacingFile::fail(int error) {
    // The first error is the cause, so later ones do not replace it. A zero becomes EIO, since
    // zero in error_ means no failure.
    if (error_ == 0) error_ = error ? error : EIO;
}

bool ReplacingFile::write(const void* data, std::size_t size) {
    if (!good()) return false;
    const auto* p = static_cast<const char*>(data);
    while (size) {
        const ssize_t done = ::write(fd_, p, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        // Retrying after a write that took nothing could loop forever, so it is treated as a full
        // disk.
        if (done == 0) {
            fail(ENOSPC);
            return false;
        }
        // A write may take only part: of 10 bytes with 4 taken, the next round offers the
        // remaining 6.
        p += done;
        size -= std::size_t(done);
        written_ += std::uint64_t(done);
    }
    return true;
}

bool ReplacingFile::commit() {
    if (!good() || committed_) return false;
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(fd_) != 0) fail(errno);
    if (::close(fd_) != 0) fail(errno);
    // Cleared even when close failed, so the destructor does not close a number that may by then
    // belong to another file.
    fd_ = -1;
    if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    if (error_ != 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    committed_ = true;
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here does not change the result, because the target has already been replaced.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode) {
    ReplacingFile file(path, mode);
    return file.write(bytes) && file.commit();
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error, std::optional<mode_t> mode) {
    ReplacingFile file(path, mode);
    if (file.write(bytes) && file.commit()) return true;
    if (error) *error = ErrorText(file.error());
    return false;
}

bool CopyFileWhole(const std::string& source, const std::string& target, int* error, std::optional<mode_t> mode) {
    // The source is opened first, so a missing one fails before any temporary is made.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error) *error = errno;
        return false;
    }
    ReplacingFile file(target, mode);
    std::vector<char> piece(1 << 20);
    int readError = 0;
    for (;;) {
        const ssize_t got = ::read(in, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) readError = errno;
        // End of input, a read error and a failed write all end the loop; readError and the file's
        // own error tell them apart below.
        if (got <= 0 || !file.write(piece.data(), std::size_t(got))) break;
    }
    ::close(in);
    // After a read error the commit is skipped, so a partial copy never replaces the target.
    if (readError == 0 && file.commit()) return true;
    if (error) *error = readError ? readError : file.error();
    return false;
}

bool CopyFileWhole(const QString& source, const QString& target, QString* error, std::optional<mode_t> mode) {
    int code = 0;
    if (CopyFileWhole(std::string(QFile::encodeName(source).constData()),
                      std::string(QFile::encodeName(target).constData()), &code, mode))
        return true;
    if (error) *error = ErrorText(code);
    return false;
}

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace suite::files
