/*
 * Checks how paths are split, joined and related, which codes file operations return, and how a
 * word-reading file class, per-module release functions and a block sort behave. The path
 * functions write into a buffer of the caller and return a code, so most checks look at the code
 * first and the text after it. Tests that touch the disk share a fixture whose folder is made
 * before each test and removed after it, so a file left by one test is not met by the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outside/ornil1/IosFiles.h"
#include "outside/ornil1/QuickSort.h"
#include "outside/ornil1/ReleaseFunctionArray.h"
#include "outside/ornil1/XFile.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/WriteFaults.h"

using namespace outside::ornil1;
namespace fs = std::filesystem;

// One input path with the four parts expected from it. Expected folders and roots use forward
// slashes even where the input has backslashes, and `file` also supplies the name of the test
// case.
struct PathCase {
    const char16_t* path;
    const char16_t* dir;
    const char16_t* file;
    const char16_t* pure;
    const char16_t* root;
};

class Ornil1PathPartsTest : public ::testing::TestWithParam<PathCase> {};

// fn must end its text with a zero, because the array becomes a string up to the first one.
static std::u16string call(IOS_ERROR_CODE (*fn)(const char16_t*, char16_t*, unsigned), const char16_t* in) {
    char16_t out[IOS_MAX_PATH];
    EXPECT_EQ(fn(in, out, IOS_MAX_PATH), IOS_OK);
    return out;
}

struct Ornil1FilesTest : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("ornil1-files-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::u16string at(const char* name) const { return (dir / name).u16string(); }
};

// The registered lambdas capture nothing, so they record their runs in a list with static storage.
static std::vector<int> releaseOrder;

TEST_P(Ornil1PathPartsTest, SplitsFoldersNamesAndRoots) {
    const PathCase& c = GetParam();
    EXPECT_EQ(call(IOSDirExtract, c.path), c.dir);
    EXPECT_EQ(call(IOSFileExtract, c.path), c.file);
    EXPECT_EQ(call(IOSPureFileExtract, c.path), c.pure);
    EXPECT_EQ(call(IOSRootDirExtract, c.path), c.root);
}

// The pure name loses just the last extension (x.tar.gz gives x.tar), and a leading dot starts no
// extension, so .hidden stays whole. The root of a network path includes the share, and a bare
// name has an empty folder and root.
INSTANTIATE_TEST_SUITE_P(Table, Ornil1PathPartsTest, ::testing::Values(
    PathCase{u"/a/b/c.txt", u"/a/b/", u"c.txt", u"c", u"/"},
    PathCase{u"C:\\Work\\Part.m3d", u"C:/Work/", u"Part.m3d", u"Part", u"C:/"},
    PathCase{u"\\\\server\\share\\d\\x.tar.gz", u"//server/share/d/", u"x.tar.gz", u"x.tar", u"//server/share/"},
    PathCase{u"name", u"", u"name", u"name", u""},
    PathCase{u"/a/.hidden", u"/a/", u".hidden", u".hidden", u"/"}),
    suite::testing::NameOfRow<&PathCase::file>());

TEST(Ornil1PathFunctions, JoinResolveAndRelate) {
    char16_t out[IOS_MAX_PATH];
    ASSERT_EQ(IOSConcatPath(u"/a/b", u"c.txt", out), IOS_OK);
    EXPECT_EQ(std::u16string(out), u"/a/b/c.txt");
    ASSERT_EQ(IOSMakeFullPath(u"/opt/host/bin", u"../", out), IOS_OK);
    EXPECT_EQ(std::u16string(out), u"/opt/host/");
    // The second argument names a file here: a.a is dropped, `..` takes off bin, and lib/s.lyt is
    // added to /opt/host/.
    ASSERT_EQ(IOSFullPathFromRelativePath(u"..\\lib\\s.lyt", u"/opt/host/bin/a.a", out), IOS_OK);
    EXPECT_EQ(std::u16string(out), u"/opt/host/lib/s.lyt");
    ASSERT_EQ(IOSRelativePathFromFullPath(u"/opt/host/lib/s.lyt", u"/opt/host/bin/doc.cdw", out), IOS_OK);
    EXPECT_EQ(std::u16string(out), u"../lib/s.lyt");
    ASSERT_EQ(IOSFullPathToBased(u"/srv/base/lib/s.lyt", u"/srv/base/", u"$(BASE)", out), IOS_OK);
    EXPECT_EQ(std::u16string(out), u"$(BASE)/lib/s.lyt");
    // `out` is both input and output, so the function has to cope with a result that overwrites
    // its source. The base may come with or without a closing slash, as these two calls show.
    ASSERT_EQ(IOSBasedPathToFull(out, u"/srv/base", u"$(BASE)", out), IOS_OK);
    EXPECT_EQ(std::u16string(out), u"/srv/base/lib/s.lyt");
    EXPECT_EQ(std::u16string(IOSFindFileExtention(u"/a.b/c.txt")), u".txt");
    // The dot belongs to the folder a.b, so it starts no extension.
    EXPECT_EQ(IOSFindFileExtention(u"/a.b/c"), nullptr);
    EXPECT_EQ(IOSDirExtract(nullptr, out), IOS_BAD_ARGUMENT);
    char16_t small[4];
    // The name needs ten units with its closing zero; a result that does not fit is refused and
    // the buffer left empty, not filled with a cut name.
    EXPECT_EQ(IOSFileExtract(u"/long-name", small, 4), IOS_BUFFER_TOO_SMALL);
    EXPECT_EQ(small[0], 0);
}

// The steps build on each other: b.txt has to exist for the two refusals and be gone again for the
// later checks.
TEST_F(Ornil1FilesTest, FileOperationsReportCodes) {
    const std::u16string a = at("a.txt"), b = at("b.txt"), sub = at("x/y");
    EXPECT_EQ(IOSFileExists(a.c_str()), IOS_FILE_NOT_FOUND);
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call.
    std::ofstream(dir / "a.txt") << "data";
    EXPECT_EQ(IOSFileExists(a.c_str()), IOS_OK);
    EXPECT_EQ(IOSCopyFile(a.c_str(), b.c_str(), false), IOS_OK);
    EXPECT_EQ(IOSCopyFile(a.c_str(), b.c_str(), false), IOS_ALREADY_EXISTS);
    EXPECT_EQ(IOSRenameFile(a.c_str(), b.c_str()), IOS_ALREADY_EXISTS);
    EXPECT_EQ(IOSDeleteFile(b.c_str()), IOS_OK);
    EXPECT_EQ(IOSDeleteFile(b.c_str()), IOS_FILE_NOT_FOUND);
    EXPECT_EQ(IOSGetLastError(), IOS_FILE_NOT_FOUND);
    // The parent x does not exist yet, so both levels have to be made.
    EXPECT_EQ(IOSCreateDirectory(sub.c_str()), IOS_OK);
    bool isDir = false;
    EXPECT_EQ(IOSGetIsDirectory(sub.c_str(), isDir), IOS_OK);
    EXPECT_TRUE(isDir);
    EXPECT_EQ(IOSCheckWritableDir(sub.c_str()), IOS_OK);
    EXPECT_EQ(IOSCheckWritableFile(a.c_str(), true, true), IOS_OK);
    EXPECT_EQ(IOSCheckWritableFile(b.c_str(), true, false), IOS_FILE_NOT_FOUND);
    EXPECT_EQ(IOSCheckWritableFile(b.c_str(), false, true), IOS_OK);
    EXPECT_FALSE(fs::exists(dir / "b.txt")) << "the test file is removed again";
    char16_t found[IOS_MAX_PATH];
    // With b.txt deleted, a.txt is the one file that fits the pattern.
    EXPECT_EQ(IOSFindFile(at("?.t*").c_str(), found), IOS_OK);
    EXPECT_EQ(std::u16string(found), a);
    EXPECT_EQ(IOSFileNameCompare(a.c_str(), at("x/../a.txt").c_str()), IOS_OK);
    EXPECT_EQ(IOSFileNameCompare(a.c_str(), b.c_str()), IOS_FAILURE);
}

TEST_F(Ornil1FilesTest, XFileReadsWordsAndSeeks) {
    std::ofstream(dir / "w.bin", std::ios::binary).write("\x01\x02\x03", 3);
    XFile f(at("w.bin").c_str(), 0);
    ASSERT_TRUE(f.good());
    EXPECT_EQ(f.length(), 3);
    EXPECT_EQ(f.XReadWord(), 0x0201);
    // One byte is left, too few for a word. A stored word could also be 0xFFFF, so good() is what
    // tells the failure apart.
    EXPECT_EQ(f.XReadWord(), 0xFFFF);
    EXPECT_FALSE(f.good());
    EXPECT_TRUE(f.seek(1));
    char buf[5] = {};
    // From offset 1 two of the five bytes asked for remain, so the short count is returned and buf
    // holds 2 and 3.
    EXPECT_EQ(f.read(buf, 5), 2u);
    EXPECT_EQ(buf[1], 3);
    EXPECT_FALSE(XFile(at("missing").c_str(), 0).good());
}

TEST(Ornil1ReleaseFunctions, RunForTheirModuleOnlyLastFirst) {
    // Modules are told apart by address; both values are 0 and play no part.
    static const char moduleA = 0, moduleB = 0;
    releaseOrder.clear();
    ReleaseFunctionArray& fns = GetReleaseFunctionArray();
    fns.AddFn([] { releaseOrder.push_back(1); }, &moduleA);
    fns.AddFn([] { releaseOrder.push_back(2); }, &moduleA);
    fns.AddFn([] { releaseOrder.push_back(3); }, &moduleB);
    fns.Release(&moduleA);
    EXPECT_EQ(releaseOrder, (std::vector<int>{2, 1}));
    EXPECT_EQ(fns.Count(&moduleA), 0u);
    fns.Release(&moduleB);
    EXPECT_EQ(releaseOrder.back(), 3);
}

TEST(Ornil1QuickSortFunction, SortsBlocksWithTheComparison) {
    std::vector<int> v{5, -1, 3, 3, 0};
    // The result follows the qsort convention: negative, zero or positive. Subtraction is enough
    // for values this small.
    QuickSort(v.data(), v.size(), sizeof(int), [](const void* a, const void* b) {
        return *static_cast<const int*>(a) - *static_cast<const int*>(b);
    });
    EXPECT_EQ(v, (std::vector<int>{-1, 0, 3, 3, 5}));
}

// Damaged texts (a lone half of a surrogate pair) are names no file has, never an exception.
TEST(Ornil1Files, PathsWithBrokenSurrogatesAreNamesLikeAnyOther) {
    // 0xD800 needs a low half after it but is followed by a slash, so it turns into U+FFFD in the
    // resolved path.
    const char16_t broken[] = {u'a', char16_t(0xD800), u'/', u'b', 0};
    char16_t out[IOS_MAX_PATH];
    EXPECT_EQ(IOSFullPathFromRelativePath(broken, u"/work/doc.x", out), IOS_OK);
    EXPECT_EQ(std::u16string(out), u"/work/a\uFFFD/b");
    EXPECT_EQ(IOSRelativePathFromFullPath(u"/work/a\uFFFD/b", broken, out), IOS_OK);
    EXPECT_NE(IOSFileExists(broken), IOS_OK);
}

// A copy over a file that the disk takes only in part reports the failure and leaves the file as it was.
TEST_F(Ornil1FilesTest, ACopyCutShortLeavesTheTargetAsItWas) {
    // The source stays outside the folder handed to the check, which holds just the target.
    const fs::path copies = dir / "copies";
    fs::create_directories(copies);
    std::ofstream(dir / "big.bin") << std::string(20000, 'n');
    std::ofstream(copies / "old.bin") << "old content";
    const std::u16string big = at("big.bin"), old = (copies / "old.bin").u16string();
    // The source has 20000 bytes and the limit is 4096, so the copy cannot complete; the lambda
    // returns true for a reported success, which here would be the wrong answer.
    suite::testing::ExpectRefusedUnderFileSizeLimit(
        QString::fromStdString(copies.string()), [&] { return IOSCopyFile(big.c_str(), old.c_str(), true) == IOS_OK; },
        4096);
}
