#pragma once

// A file is written whole or not at all: its new bytes go to a temporary file beside it, every write is checked
// for its whole count, and only a complete, synced temporary is renamed over the file. A write that fails at any
// step (a full disk, the file-size limit, a read-only folder) leaves the file as it was and no temporary behind,
// and says so.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace suite::files {

class ReplacingFile {
public:
    // Starts the temporary ".<name>.XXXXXX" in the folder of `path` (a native path; for a symbolic link, the file
    // it points to). The new file gets `mode` when given, else the permissions of the file it replaces (or those a
    // new file gets under the umask). Temporaries that saves killed half-way left of this file go first.
    explicit ReplacingFile(const std::string& path, std::optional<mode_t> mode = std::nullopt);
    explicit ReplacingFile(const QString& path, std::optional<mode_t> mode = std::nullopt);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Without a commit the temporary goes and the file stays as it was.
    ~ReplacingFile();

    // True while nothing has failed.
    bool good() const { return fd_ >= 0 && error_ == 0; }
    // Every byte or false; after a failure every later call fails too.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    bool write(const QByteArray& bytes) { return write(bytes.constData(), std::size_t(bytes.size())); }
    // Syncs the temporary, renames it over the file and syncs the folder; false (the file as it was, the
    // temporary gone) when anything failed.
    bool commit();
    // The errno of the step that failed, 0 while none has.
    int error() const { return error_; }
    std::uint64_t written() const { return written_; }
    // The temporary's descriptor, for bytes placed there by other means (written() does not count them); -1
    // when it could not be made and after the commit.
    int descriptor() const { return fd_; }
    // The file that a commit replaces.
    const std::string& target() const { return target_; }

private:
    void fail(int error);

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
    std::uint64_t written_ = 0;
    bool committed_ = false;
};

// The whole of `bytes` as the new content of the file, through a ReplacingFile; `error` (when given) gets the
// reason of a failure.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    std::optional<mode_t> mode = std::nullopt);

// The bytes of `source` as the new content of `target`, copied in pieces through a ReplacingFile.
bool CopyFileWhole(const QString& source, const QString& target, QString* error = nullptr,
                   std::optional<mode_t> mode = std::nullopt);
// The same with native paths; `error` (when given) gets the errno of a failure.
bool CopyFileWhole(const std::string& source, const std::string& target, int* error = nullptr,
                   std::optional<mode_t> mode = std::nullopt);

// The reason of a failed write (an errno value) in the system's words.
QString ErrorText(int error);

// The file a write of `path` replaces: the file a symbolic link points to (followed to its end), else `path`.
std::string ReplacedPath(const std::string& path);

}  // namespace suite::files
