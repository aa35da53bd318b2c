/*
 * Forks children or starts programs whose writes are made to fail or to collide, and hands back
 * how each ended. The fork-based helpers pass results through exit codes, which waitFor turns into
 * a number or -1. RunProgramsAtOnce builds on RunConcurrentChildren, whose Gate holds the children
 * until the parent opens it. The two Expect checks take a FolderContent snapshot, let the write
 * fail, and compare with a second snapshot.
 */
#include "platform/testing/WriteFaults.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace suite::testing {

namespace {

// Gives -1 both for a child ended by a signal and for a failed wait; a wait broken off by a signal
// to the parent is taken up again.
int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs in the child, since limit and signal setting last for the rest of the process. Both survive
// an exec, so a started program gets EFBIG from a write past the limit instead of dying of
// SIGXFSZ.
void limitFileSize(rlim_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit bytes {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &bytes) != 0) ::_exit(125);
}

// A pipe the children block on until the parent closes its end.
struct Gate {
    int fds[2] = {-1, -1};
    Gate() {
        if (::pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
    }
    // Nothing is ever written: read returns 0 once every copy of the write end is closed. Each
    // child inherits a copy and closes it here first, so no child gets through before the last one
    // forked has arrived.
    void waitInChild() {
        ::close(fds[1]);
        char byte = 0;
        while (::read(fds[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(fds[0]);
    }
    void open() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

}  // namespace

ChildWrite WriteInChildUnderFileSizeLimit(const std::function<bool()>& write, rlim_t limit) {
    // Text still buffered would be copied into the child and could come out twice. The child
    // leaves by _exit, which skips the parent's exit handlers and static destructors.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        limitFileSize(limit);
        ::_exit(write() ? 0 : 1);
    }
    const int code = waitFor(pid);
    // Only 0 and 1 come from `write`; 125 (the limit could not be set) or -1 (a signal) says
    // nothing about the write.
    if (code != 0 && code != 1) return std::nullopt;
    return code == 0;
}

LimitedRun RunProgramUnderFileSizeLimit(const QString& program, const QStringList& arguments, rlim_t limit,
                                        const QString& folder) {
    LimitedRun run;
    QProcess process;
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.setChildProcessModifier([limit] { limitFileSize(limit); });
    process.start(program, arguments);
    if (!process.waitForStarted(60000)) return run;
    const bool ended = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    // After two minutes the program is killed and waited for, so that what it printed until then
    // can still be read below.
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = ended ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// Folders get a marker as content, so an added empty folder shows up too; what cannot be opened or
// is no regular file is listed with empty bytes.
QMap<QString, QByteArray> FolderContent(const QString& folder) {
    QMap<QString, QByteArray> content;
    const QDir top(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QFileInfo info = it.fileInfo();
        QByteArray bytes = info.isDir() ? QByteArray("<folder>") : QByteArray();
        if (info.isFile() && file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        content.insert(top.relativeFilePath(path), bytes);
    }
    return content;
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : path_(QFile::encodeName(folder)) {
    struct stat st {};
    // The mask keeps the permission, set-id and sticky bits and drops the file type. Mode 0555
    // still lets the folder be listed and read, but no entry be added, renamed or removed.
    if (::stat(path_.constData(), &st) == 0) mode_ = st.st_mode & 07777;
    ::chmod(path_.constData(), 0555);
}

ReadOnlyFolder::~ReadOnlyFolder() { ::chmod(path_.constData(), mode_); }

std::vector<int> RunConcurrentChildren(int count, const std::function<int(int)>& work) {
    Gate gate;
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            gate.waitInChild();
            ::_exit(work(i));
        }
        children.push_back(pid);
    }
    // Has to come before the waiting below, or parent and children would wait for each other.
    gate.open();
    std::vector<int> codes;
    // Waited for in starting order, so codes[i] belongs to work(i) whichever child ends first; a
    // failed fork counts as -1.
    for (const pid_t pid : children) codes.push_back(pid > 0 ? waitFor(pid) : -1);
    return codes;
}

std::vector<ConcurrentRun> RunProgramsAtOnce(const QString& program, int count,
                                             const std::function<QStringList(int)>& arguments, const QString& folder) {
    // Each run writes to files of its own here, run 1 to out1 and err1; the folder is removed on
    // return, after they were read.
    QTemporaryDir outputs;
    const std::string exe = QFile::encodeName(program).toStdString();
    const std::string workFolder = QFile::encodeName(folder).toStdString();
    // Everything a child needs is made before the fork: after it, only system calls and the exec.
    std::vector<std::vector<std::string>> argvs;
    std::vector<std::string> outNames, errNames;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> argv{exe};
        for (const QString& a : arguments(i)) argv.push_back(a.toStdString());
        argvs.push_back(std::move(argv));
        outNames.push_back(QFile::encodeName(outputs.filePath(QStringLiteral("out%1").arg(i))).toStdString());
        errNames.push_back(QFile::encodeName(outputs.filePath(QStringLiteral("err%1").arg(i))).toStdString());
    }
    // These point into the strings of argvs, which must stay unchanged until the children have
    // called execve; the null pointer ends each list.
    std::vector<std::vector<char*>> pointers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        for (std::string& a : argvs[std::size_t(i)]) pointers[std::size_t(i)].push_back(a.data());
        pointers[std::size_t(i)].push_back(nullptr);
    }
    const std::vector<int> codes = RunConcurrentChildren(count, [&](int i) {
        const int out = ::open(outNames[std::size_t(i)].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errNames[std::size_t(i)].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) return 126;
        if (!workFolder.empty() && ::chdir(workFolder.c_str()) != 0) return 126;
        ::execve(exe.c_str(), pointers[std::size_t(i)].data(), environ);
        // Reached only when execve failed. It does not search PATH, and a relative program path is
        // resolved after the chdir. 126 stands for output files or a folder that could not be set
        // up.
        return 127;
    });
    std::vector<ConcurrentRun> runs;
    for (int i = 0; i < count; ++i) {
        ConcurrentRun run;
        run.exitCode = codes[std::size_t(i)];
        QFile out(outputs.filePath(QStringLiteral("out%1").arg(i))), err(outputs.filePath(QStringLiteral("err%1").arg(i)));
        if (out.open(QIODevice::ReadOnly)) run.output = out.readAll();
        if (err.open(QIODevice::ReadOnly)) run.errors = err.readAll();
        runs.push_back(std::move(run));
    }
    return runs;
}

void ExpectRefusedUnderFileSizeLimit(const QString& folder, const std::function<bool()>& write, rlim_t limit) {
    const QMap<QString, QByteArray> before = FolderContent(folder);
    const ChildWrite reported = WriteInChildUnderFileSizeLimit(write, limit);
    // ASSERT_TRUE returns from the function on failure, so the empty result is not dereferenced
    // below.
    ASSERT_TRUE(reported.has_value()) << "the writer did not end by itself";
    EXPECT_FALSE(*reported) << "a write the disk refused was reported as done";
    EXPECT_EQ(FolderContent(folder), before) << "the folder changed";
}

void ExpectRefusedInReadOnlyFolder(const QString& folder, const std::function<bool()>& write) {
    const QMap<QString, QByteArray> before = FolderContent(folder);
    {
        const ReadOnlyFolder readOnly(folder);
        EXPECT_FALSE(write()) << "a write into a read-only folder was reported as done";
    }
    EXPECT_EQ(FolderContent(folder), before) << "the folder changed";
}

}  // namespace suite::testing
