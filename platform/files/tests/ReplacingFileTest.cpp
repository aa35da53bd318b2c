/*
 * Checks that replacing a file whole either puts all the new bytes in place or leaves the old file
 * as it was. Each test seeds a temporary folder of its own with an old file, writes through
 * WriteFileWhole or a ReplacingFile, then looks at bytes, folder content or mode bits. Failures
 * are provoked by a file-size limit and by a folder that refuses writing.
 */
#include "platform/files/ReplacingFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"

namespace {

using suite::files::ReplacingFile;
using suite::files::WriteFileWhole;
namespace st = suite::testing;

class ReplacingFileTest : public ::testing::Test {
protected:
    QString at(const QString& name) const { return dir_.filePath(name); }
    static QByteArray read(const QString& path) {
        QFile file(path);
        // The marker keeps a missing file from passing for an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // Seeds through plain QFile, so the starting state does not depend on the code under test. A
    // failed ASSERT leaves only this function; the test goes on.
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QTemporaryDir dir_;
};

TEST_F(ReplacingFileTest, AWholeWriteReplacesTheFileAndLeavesNoTemporary) {
    put(at("a.txt"), "old");
    ASSERT_TRUE(WriteFileWhole(at("a.txt"), QByteArray("new content")));
    EXPECT_EQ(read(at("a.txt")), "new content");
    EXPECT_EQ(st::FolderContent(dir_.path()).keys(), QStringList{"a.txt"});
}

// The disk takes fewer bytes than the write has (the file-size limit of the process): the write says so, the file
// keeps every old byte and the temporary goes.
TEST_F(ReplacingFileTest, AWriteTheDiskRefusesInPartKeepsTheOldFile) {
    // 9 bytes times 100 make 900, which fit under the limit of 4096; the 100000 new bytes do not.
    const QByteArray old = QByteArray("old line\n").repeated(100);
    put(at("a.txt"), old);
    st::ExpectRefusedUnderFileSizeLimit(dir_.path(), [&] { return WriteFileWhole(at("a.txt"), QByteArray(100000, 'x')); },
                                        4096);
}

TEST_F(ReplacingFileTest, AWriteIntoAReadOnlyFolderFailsAndChangesNothing) {
    put(at("a.txt"), "old");
    // Root is not bound by folder permissions, so the write would succeed for it.
    SUITE_RUN_UNPRIVILEGED();
    st::ExpectRefusedInReadOnlyFolder(dir_.path(), [&] {
        ReplacingFile file(at("a.txt"));
        EXPECT_EQ(file.error(), EACCES);
        // True if either step succeeds; commit is tried even after a refused write.
        return file.write(QByteArray("new")) || file.commit();
    });
}

// Dropped before its commit, a replacement changes nothing.
TEST_F(ReplacingFileTest, AnUncommittedReplacementChangesNothing) {
    put(at("a.txt"), "old");
    {
        // The inner scope ends the replacement before the folder is compared.
        ReplacingFile file(at("a.txt"));
        ASSERT_TRUE(file.write(QByteArray("new")));
        EXPECT_EQ(st::FolderContent(dir_.path()).size(), 2) << "the temporary lies beside the file while written";
    }
    EXPECT_EQ(st::FolderContent(dir_.path()), (QMap<QString, QByteArray>{{"a.txt", "old"}}));
}

// The new file keeps the permissions of the one it replaces; a given mode wins; a link keeps pointing at its file,
// which gets the new bytes.
TEST_F(ReplacingFileTest, TheReplacementKeepsModeAndLinks) {
    put(at("a.txt"), "old");
    // Owner read and write plus group read make 0640, the mode expected below.
    ASSERT_TRUE(QFile::setPermissions(at("a.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup));
    ASSERT_TRUE(WriteFileWhole(at("a.txt"), QByteArray("new")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(at("a.txt")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_TRUE(WriteFileWhole(at("a.txt"), QByteArray("newer"), nullptr, 0600));
    ASSERT_EQ(::stat(QFile::encodeName(at("a.txt")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(QDir().mkpath(at("real")));
    put(at("real/b.txt"), "old");
    ASSERT_TRUE(QFile::link(at("real/b.txt"), at("b.txt")));
    ASSERT_TRUE(WriteFileWhole(at("b.txt"), QByteArray("through the link")));
    // A rename over the link's own path would leave a plain file here and the old bytes in
    // real/b.txt.
    EXPECT_TRUE(QFileInfo(at("b.txt")).isSymLink());
    EXPECT_EQ(read(at("real/b.txt")), "through the link");
}

}  // namespace
