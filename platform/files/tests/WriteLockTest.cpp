#include "platform/files/WriteLock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/files/ReplacingFile.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WriteFaults.h"

namespace {

using suite::files::WriteFileWhole;
using suite::files::WriteLock;
namespace st = suite::testing;

class WriteLockTest : public ::testing::Test {
protected:
    void TearDown() override { WriteLock::SetWaitLimit(std::chrono::seconds(10)); }
    QString at(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sixteen processes each add one line to one file, reading it under the lock and replacing it before they let go:
// every line is kept.
TEST_F(WriteLockTest, ConcurrentReadModifyWritesKeepEveryChange) {
    const QString path = at("counter.txt");
    ASSERT_TRUE(WriteFileWhole(path, QByteArray()));
    const std::vector<int> codes = st::RunConcurrentChildren(16, [&](int i) {
        const WriteLock lock(path);
        if (!lock.held()) return 2;
        QByteArray text = readAll(path);
        std::this_thread::yield();
        text += QByteArray::number(i) + '\n';
        return WriteFileWhole(path, text) ? 0 : 1;
    });
    EXPECT_EQ(codes, std::vector<int>(16, 0));
    EXPECT_EQ(readAll(path).count('\n'), 16);
    EXPECT_EQ(st::FolderContent(dir_.path()).keys(), QStringList{"counter.txt"}) << "the lock file goes with the lock";
}

// A writer that does not get its turn within the wait limit is refused, and gets it once the holder lets go; the
// thread holding a lock is refused at once instead of waiting for itself.
TEST_F(WriteLockTest, AWriterThatDoesNotGetItsTurnIsRefused) {
    const QString path = at("a.txt");
    WriteLock first(path);
    ASSERT_TRUE(first.held());
    const auto started = std::chrono::steady_clock::now();
    const WriteLock again(path);
    EXPECT_FALSE(again.held());
    EXPECT_EQ(again.error(), EDEADLK);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));

    WriteLock::SetWaitLimit(std::chrono::milliseconds(50));
    const std::vector<int> busy = st::RunConcurrentChildren(1, [&](int) {
        const WriteLock other(path);
        return other.held() ? 0 : other.error() == EWOULDBLOCK ? 1 : 2;
    });
    EXPECT_EQ(busy, std::vector<int>{1});
    first.release();
    const std::vector<int> free = st::RunConcurrentChildren(1, [&](int) { return WriteLock(path).held() ? 0 : 1; });
    EXPECT_EQ(free, std::vector<int>{0});
}

// Another program's writers take turn after turn, each new turn in place before the last one ends (a locked file
// renamed over the lock file), so that the lock is never free; a turn ends once the waiting writer has looked at it
// (opened the lock file). Together they keep the waiter far longer than its wait limit, each turn much shorter: it
// waits on, and takes the lock when they are done. A loaded machine stretches every writer's turn and the number
// of turns ahead of a writer is not its own: only a holder that keeps one turn past the limit refuses it.
TEST_F(WriteLockTest, AWriterWaitsAsLongAsTheLockChangesHands) {
    const QString path = at("shared.txt");
    const std::string lockFile = WriteLock::LockFileName(path.toStdString());
    const std::string lockName = std::filesystem::path(lockFile).filename().string();
    int turns = 0;
    // A new turn: a file locked and put in the lock file's place; the last turn's file ends with it.
    int held = -1;
    const auto nextTurn = [&] {
        const std::string made = at(QStringLiteral("turn-%1").arg(turns++)).toStdString();
        const int fd = ::open(made.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::rename(made.c_str(), lockFile.c_str()) == 0;
        if (held >= 0) ::close(held);
        held = fd;
        return ok;
    };
    ASSERT_TRUE(nextTurn());
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.path().toLocal8Bit().constData(), IN_OPEN), 0);
    // The waiter's end closes the pipe's only writing end.
    int ended[2];
    ASSERT_EQ(::pipe2(ended, O_CLOEXEC), 0);
    // Its limit for one turn is far more than a turn takes; it looks again at most every 32 ms, so 200 looks keep it
    // waiting over 6 s together.
    constexpr int kLooks = 200;
    WriteLock::SetWaitLimit(std::chrono::seconds(2));
    std::fflush(nullptr);
    const pid_t waiter = ::fork();
    ASSERT_GE(waiter, 0);
    if (waiter == 0) {
        ::close(ended[0]);
        const WriteLock lock(path);
        ::_exit(lock.held() ? 0 : lock.error() == EWOULDBLOCK ? 1 : 2);
    }
    ::close(ended[1]);
    int looks = 0;
    bool waiterEnded = false;
    while (looks < kLooks && !waiterEnded) {
        pollfd events[2] = {{watch, POLLIN, 0}, {ended[0], POLLIN, 0}};
        ASSERT_GT(::poll(events, 2, st::kDeadlineMs), 0) << "the waiter neither looked at the lock nor ended";
        waiterEnded = events[1].revents != 0;
        if (!(events[0].revents & POLLIN)) continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && lockName == event->name) {
                ++looks;
                ASSERT_TRUE(nextTurn());
            }
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    // The last holder lets go as the lock does.
    ::unlink(lockFile.c_str());
    ::close(held);
    int status = -1;
    ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
    ::close(ended[0]);
    EXPECT_EQ(looks, kLooks) << "the waiter gave up after " << looks << " turns of others";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused while the lock changed hands";
}

}  // namespace
