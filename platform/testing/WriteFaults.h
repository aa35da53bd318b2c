#pragma once

// The faults a write must survive, made on purpose: a disk that takes only so many bytes (the file-size limit of
// a child process, with SIGXFSZ ignored so that the write fails instead of the process), a folder the writer may
// not change, and many writers of one file at once. A test then checks that the write said it failed and left the
// folder as it was.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>

namespace suite::testing {

// What a write reported in a child process: nullopt when the child did not end by itself (a crash, a signal).
using ChildWrite = std::optional<bool>;

// Runs `write` in a child process whose files may grow to `limit` bytes at most; its result as the child saw it.
ChildWrite WriteInChildUnderFileSizeLimit(const std::function<bool()>& write, rlim_t limit);

// Runs a program the same way; its exit code, -1 when it did not end by itself.
struct LimitedRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};
LimitedRun RunProgramUnderFileSizeLimit(const QString& program, const QStringList& arguments, rlim_t limit,
                                        const QString& folder = QString());

// Every file of a folder (names relative to it, hidden ones too) with its bytes: a write that failed leaves it equal.
QMap<QString, QByteArray> FolderContent(const QString& folder);

// A folder made read-only for as long as the object lives (the mode it had comes back).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QByteArray path_;
    mode_t mode_ = 0755;
};

// The two checks of a writer: run under a file-size limit of `limit` bytes in a child, or with `folder` read-only,
// `write` (true when it reports success) reports failure and leaves every file of `folder` as it was, with
// nothing added (a temporary) or taken away. A read-only folder holds only for a process subject to permissions:
// the test calling it begins with SUITE_RUN_UNPRIVILEGED().
void ExpectRefusedUnderFileSizeLimit(const QString& folder, const std::function<bool()>& write, rlim_t limit);
void ExpectRefusedInReadOnlyFolder(const QString& folder, const std::function<bool()>& write);

// Starts `count` child processes that each run `work(i)` at the same moment (they wait on one pipe that the
// parent closes when all are ready); the exit code of each child, in order (-1 for one that did not end by
// itself). `work` returns the child's exit code.
std::vector<int> RunConcurrentChildren(int count, const std::function<int(int)>& work);

// The same with programs: `count` runs of one program, the i-th with `arguments(i)`, started together; each
// run's result in order.
struct ConcurrentRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};
std::vector<ConcurrentRun> RunProgramsAtOnce(const QString& program, int count,
                                             const std::function<QStringList(int)>& arguments,
                                             const QString& folder = QString());

}  // namespace suite::testing
