/*
 * Checks the path helpers: shortening for display, extensions, network forms, full paths and name
 * hashes, and the questions CheckFileBox asks before a file is written. Many helpers fill a
 * caller's buffer of a given size, so both the return value and the text are compared. The
 * CheckFileBox tests work in a temporary folder and take their answers from the queue in
 * MessageFixtureScope, which makes their results depend on the order of calls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FakeMessageService.h"
#include "ornil2/base/FileNames.h"
#include "outside/ornil1/Hash.h"
#include "platform/testing/CaseName.h"

using namespace ornil2;
using ornil2::testing::MessageFixtureScope;
namespace o1 = outside::ornil1;

namespace {

struct CompressCase {
    const char16_t* path;
    int maxLength;
    bool cutEnd;
    const char16_t* result;
};
class Ornil2CompressPathTest : public ::testing::TestWithParam<CompressCase> {};

TEST_P(Ornil2CompressPathTest, ShortensToFit) {
    // Wrapping the result in a string compares the characters; two bare pointers would be compared
    // by address.
    EXPECT_EQ(std::u16string(CompressPath(GetParam().path, GetParam().maxLength, GetParam().cutEnd)), GetParam().result);
}
// A result may be exactly as long as the limit: C:\...\Plant\Unit\Drawing.vdw has 29 characters
// and passes at 29. At 20 adding Unit would give 23, so only the 18 characters with the file name
// remain. Without cutEnd the file name is kept even past the limit, as at 10; with it the name is
// cut too, giving C:\...\... of exactly 10. One character and the dots are the least that remains,
// so limit 1 still gives D....
INSTANTIATE_TEST_SUITE_P(Table, Ornil2CompressPathTest, ::testing::Values(
    CompressCase{u"C:\\Projects\\Plant\\Unit\\Drawing.vdw", 20, false, u"C:\\...\\Drawing.vdw"},
    CompressCase{u"C:\\ab\\c\\file.txt", 15, false, u"C:\\...\\file.txt"},
    CompressCase{u"C:\\Projects\\Plant\\Unit\\Drawing.vdw", 40, false, u"C:\\Projects\\Plant\\Unit\\Drawing.vdw"},
    CompressCase{u"C:\\Projects\\Plant\\Unit\\Drawing.vdw", 29, false, u"C:\\...\\Plant\\Unit\\Drawing.vdw"},
    CompressCase{u"C:\\Projects\\Plant\\Drawing.vdw", 24, false, u"C:\\...\\Plant\\Drawing.vdw"},
    CompressCase{u"/home/projects/plant/unit/Drawing.vdw", 20, false, u"/.../Drawing.vdw"},
    CompressCase{u"/home/projects/plant/unit/Drawing.vdw", 27, false, u"/.../plant/unit/Drawing.vdw"},
    CompressCase{u"/ab/c/file.txt", 13, false, u"/.../file.txt"},
    CompressCase{u"\\\\server\\share\\plant\\Drawing.vdw", 24, false, u"\\\\server\\...\\Drawing.vdw"},
    CompressCase{u"C:\\Projects\\Plant\\Unit\\Drawing.vdw", 10, false, u"C:\\...\\Drawing.vdw"},
    CompressCase{u"C:\\Projects\\Plant\\Unit\\Drawing.vdw", 10, true, u"C:\\...\\..."},
    CompressCase{u"Drawing.vdw", 6, true, u"Dra..."},
    CompressCase{u"Drawing.vdw", 1, true, u"D..."}),
    suite::testing::NameOfRow<&CompressCase::result>());

TEST(Ornil2FileNamesTest, ExtensionsAndTitles) {
    char16_t name[32];
    SafeStrCpy(name, 32, u"report.TXT");
    // The last argument is the extension the name must have now, compared without regard to case:
    // TXT passes for txt.
    EXPECT_TRUE(ChangeExt(name, 32, u"doc", u"txt"));
    EXPECT_EQ(std::u16string(name), u"report.doc");
    EXPECT_FALSE(ChangeExt(name, 32, u"txt", u"dwg"));
    EXPECT_EQ(std::u16string(name), u"report.doc");
    // A null new extension removes the old one with its dot, and a null last argument accepts any
    // present extension.
    EXPECT_TRUE(ChangeExt(name, 32, nullptr, nullptr));
    EXPECT_EQ(std::u16string(name), u"report");
    EXPECT_FALSE(ChangeExt(name, 32, u"doc", nullptr)) << "no dot";
    SafeStrCpy(name, 32, u"a.b");
    // a.long needs six characters and the terminator, one more than the buffer has. The name must
    // stay whole after the refusal.
    EXPECT_FALSE(ChangeExt(name, 6, u"long", nullptr)) << "does not fit";
    EXPECT_EQ(std::u16string(name), u"a.b");

    o1::string file(u"plan");
    // Unlike ChangeExt, this one adds the extension when there is none; only an empty name stays
    // empty.
    ChangeExtention(file, u"vdw");
    EXPECT_EQ(file.u16(), u"plan.vdw");
    ChangeExtention(file, u"bak");
    EXPECT_EQ(file.u16(), u"plan.bak");
    o1::string empty;
    ChangeExtention(empty, u"bak");
    EXPECT_TRUE(empty.empty());

    char16_t title[16];
    EXPECT_EQ(IOSGetFileTitle(u"/data/plan.vdw", title, 16), 0);
    EXPECT_EQ(std::u16string(title), u"plan.vdw");
    // plan.vdw does not fit in 4 characters. This function answers 7 both for that and for a null
    // path, while IOSLocalPathToUNC below tells them apart with 9 and 7.
    EXPECT_EQ(IOSGetFileTitle(u"/data/plan.vdw", title, 4), 7);
    EXPECT_EQ(IOSGetFileTitle(nullptr, title, 4), 7);
    char16_t unc[32];
    EXPECT_EQ(IOSLocalPathToUNC(u"/mnt/share/a.vdw", unc, 32), 0);
    EXPECT_EQ(std::u16string(unc), u"/mnt/share/a.vdw");
    EXPECT_EQ(IOSLocalPathToUNC(u"/mnt/share/a.vdw", unc, 8), 9);
    EXPECT_EQ(IOSLocalPathToUNC(nullptr, unc, 16), 7);
}

TEST(Ornil2FileNamesTest, PathsOnMountedSharesGetTheirNetworkForm) {
    // The text has the layout of /proc/mounts, where a space in a path is written as the octal
    // escape \040.
    const QByteArray mounts = "/dev/sda1 / ext4 rw 0 0\n"
                              "//filer/projects /mnt/projects cifs rw,vers=3.0 0 0\n"
                              "//filer/plant\\040data /mnt/projects/plant\\040data cifs rw 0 0\n"
                              "filer:/export /mnt/nfs nfs4 rw 0 0\n";
    EXPECT_EQ(NetworkFormOfPath(u"/mnt/projects/a/plan.vdw", mounts), u"//filer/projects/a/plan.vdw");
    EXPECT_EQ(NetworkFormOfPath(u"/mnt/projects", mounts), u"//filer/projects");
    // The path lies under two mount points; the longer one wins, and its \040 is compared as a
    // space.
    EXPECT_EQ(NetworkFormOfPath(u"/mnt/projects/plant data/p.vdw", mounts), u"//filer/plant data/p.vdw");
    // A mount point matches whole folder names only, so /mnt/projectsX is not under /mnt/projects.
    // The NFS mount below is left alone as well: only the cifs entries are turned into network
    // form.
    EXPECT_EQ(NetworkFormOfPath(u"/mnt/projectsX/p.vdw", mounts), u"/mnt/projectsX/p.vdw");
    EXPECT_EQ(NetworkFormOfPath(u"/mnt/nfs/p.vdw", mounts), u"/mnt/nfs/p.vdw");
    EXPECT_EQ(NetworkFormOfPath(u"/home/p.vdw", mounts), u"/home/p.vdw");
    char16_t unc[64];
    EXPECT_EQ(IOSLocalPathToUNC(u"//filer/projects/a.vdw", unc, 64), 0);
    EXPECT_EQ(std::u16string(unc), u"//filer/projects/a.vdw");
}

TEST(Ornil2FileNamesTest, FoldersAndFullPaths) {
    char16_t exe[IOS_PATH_CHARS];
    ASSERT_TRUE(GetExePath(exe, IOS_PATH_CHARS));
    EXPECT_EQ(exe[FsStrLen(exe) - 1], u'/');
    // On failure the buffer is made an empty string, so the path from the call before does not
    // remain.
    EXPECT_FALSE(GetExePath(exe, 3));
    EXPECT_EQ(exe[0], 0);
    char16_t name[IOS_PATH_CHARS];
    ASSERT_TRUE(GetExeLongName(name));
    // This has to match the name of the test program, so renaming the build target means changing
    // it here and below.
    EXPECT_EQ(std::u16string(name), u"ornil2_base_tests");
    EXPECT_TRUE(IsBinFileExist(u"ornil2_base_tests"));
    EXPECT_FALSE(IsBinFileExist(u"no-such-file"));

    const Text full = MakeFullPath(u"/data/projects", u"../lib/styles.vlb");
    ASSERT_TRUE(full);
    EXPECT_EQ(std::u16string(full.get()), u"/data/lib/styles.vlb");
    o1::string path(u"/data");
    // The separator is added only when missing, so the second call changes nothing.
    CheckPathBackslash(path);
    EXPECT_EQ(path.u16(), u"/data/");
    CheckPathBackslash(path);
    EXPECT_EQ(path.u16(), u"/data/");
    ConcatPathStr(path, u"plan.vdw");
    EXPECT_EQ(path.u16(), u"/data/plan.vdw");
}

TEST(Ornil2FileNamesTest, NameHashesIgnoreCase) {
    EXPECT_EQ(SimpleMakeName(nullptr), 0u);
    EXPECT_EQ(SimpleMakeName(u""), 0u);
    EXPECT_EQ(SimpleMakeName(u"план.vdw"), SimpleMakeName(u"ПЛАН.VDW"));
    // The value equals the hash of the upper-case text, so both functions must keep folding case
    // the same way.
    EXPECT_EQ(SimpleMakeName(u"plan.vdw"), o1::HashStr(u"PLAN.VDW"));
    // The paths are compared after ./ is dropped, and null counts as an empty path.
    EXPECT_TRUE(FileNameCompare(u"/data/./plan.vdw", u"/data/plan.vdw"));
    EXPECT_FALSE(FileNameCompare(u"/data/Plan.vdw", u"/data/plan.vdw")) << "Linux names are case-sensitive";
    EXPECT_TRUE(FileNameCompare(u"", nullptr));
    EXPECT_FALSE(FileNameCompare(u"", u"a"));
}

class Ornil2CheckFileBoxTest : public ::testing::Test {
protected:
    std::u16string path(const QString& relative) { return dir.filePath(relative).toStdU16String(); }
    QTemporaryDir dir;
    MessageFixtureScope scope;
};

TEST_F(Ornil2CheckFileBoxTest, AMissingFolderIsMadeWhenTheUserAgrees) {
    // The first call gets No and must create nothing; the second, for the same path, gets Yes and
    // makes both missing levels.
    scope.service.answers = {IDNO, IDYES};
    const std::u16string file = path("new/sub/plan.vdw");
    EXPECT_FALSE(CheckFileBox(file.c_str()));
    EXPECT_FALSE(QDir(dir.filePath("new")).exists());
    EXPECT_TRUE(CheckFileBox(file.c_str()));
    EXPECT_TRUE(QDir(dir.filePath("new/sub")).exists());
    ASSERT_EQ(scope.service.boxes.size(), 2u);
    // Only the fixed start is compared, seven letters, a line break and a quote, since the
    // temporary path differs from run to run.
    EXPECT_EQ(scope.service.boxes[0].text.substr(0, 9), u"Каталог\n\"");
}

TEST_F(Ornil2CheckFileBoxTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    const QString existing = dir.filePath("plan.vdw");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
    f.close();
    const QString before = QDir::currentPath();
    scope.service.answers = {IDNO, IDYES};
    EXPECT_FALSE(CheckFileBox(existing.toStdU16String().c_str()));
    EXPECT_TRUE(QFile::exists(existing));
    // The current folder of the process must be the same after the check as before it.
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_TRUE(CheckFileBox(existing.toStdU16String().c_str()));
    // Agreeing deletes the old file at once; nothing is written in its place by the check itself.
    EXPECT_FALSE(QFile::exists(existing));
    EXPECT_EQ(scope.service.boxes[0].text, u"\"" + existing.toStdU16String() + u"\"\nуже существует.\nХотите заменить его?");
    EXPECT_TRUE(CheckFileBox(path("other.vdw").c_str())) << "a new file in a writable folder";
    // Still two boxes: the new name in an existing folder raised no question.
    EXPECT_EQ(scope.service.boxes.size(), 2u);
}

} // namespace
