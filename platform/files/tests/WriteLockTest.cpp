#include "platform/files/WriteLock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <thread>

#include "platform/files/ReplacingFile.h"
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

}  // namespace
