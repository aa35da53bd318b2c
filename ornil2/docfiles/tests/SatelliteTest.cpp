// Satellite lock files: their names, their contents, and two runs opening one document.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestDocument.h"
#include "ornil2/docfiles/Satellite.h"

namespace ornil2::testing {
namespace {

namespace o1 = outside::ornil1;

// A base name of up to six characters is kept whole after "~$". At seven the prefix takes the
// place of the first character, and at eight of the first two, so "abcdefgh" becomes "~$cdefgh".
// The last letter of the extension turns into "~". A path with no folder, a path with no file name
// and a null path all give an empty name.
TEST(Satellite, NamesFollowTheLengthOfTheDocumentName) {
    struct Case {
        const char16_t* path;
        const char16_t* satellite;
    } cases[] = {{u"/w/a.vdw", u"/w/~$a.vd~"},
                 {u"/w/abcdefg.vdw", u"/w/~$bcdefg.vd~"},
                 {u"/w/abcdefgh.vdw", u"/w/~$cdefgh.vd~"},
                 {u"/w/abcdef.vdw", u"/w/~$abcdef.vd~"},
                 {u"/a.vdw", u"/~$a.vd~"},
                 {u"a.vdw", u""},
                 {u"/w/", u""},
                 {nullptr, u""}};
    for (const Case& c : cases) {
        // Starts non-empty, so the cases expecting "" also prove that the output is cleared when
        // no name can be made.
        o1::string name(u"stale");
        GetFileSatelliteName(c.path, name);
        EXPECT_EQ(name.u16(), c.satellite) << QString::fromStdU16String(c.path ? c.path : u"(null)").toStdString();
    }
}

TEST(Satellite, ContentsOfOtherRunsAndOfOlderVersionsReadBack) {
    SatelliteData other;
    other.user = o1::string(u"Пользователь");
    other.runId = o1::string(u"{00000000-0000-0000-0000-000000000001}");
    other.path = o1::string(u"/w/Деталь.vdw");
    // The version is the first byte of the stored form, which lets the checks below turn the same
    // bytes into another version by changing bytes[0].
    std::vector<std::uint8_t> bytes = other.Bytes();
    SatelliteData back;
    ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(back.user.u16(), u"Пользователь");
    EXPECT_EQ(back.path.u16(), u"/w/Деталь.vdw");

    // Version 49 holds narrow lines only; the wide ones after them are not read.
    bytes[0] = 49;
    ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(back.version, 49);
    // Only the narrow forms are compared, because the wide text is not restored from a version 49
    // file.
    EXPECT_EQ(back.user.get_str(), other.user.get_str());
    // Cut inside the wide lines.
    bytes[0] = 50;
    // Data that ends early must make Read fail instead of giving back shortened names.
    EXPECT_FALSE(back.Read(bytes.data(), bytes.size() - 3));

    QTemporaryDir dir;
    const std::u16string doc = u16(dir.filePath("a.vdw"));
    o1::string satellite;
    GetFileSatelliteName(doc.c_str(), satellite);
    QFile f(QString::fromStdU16String(satellite.u16()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The stored path has to be that of the document being checked, otherwise `same` could not
    // come back true. The bytes are built again after this change.
    other.path = o1::string(doc);
    const std::vector<std::uint8_t> written = other.Bytes();
    f.write(reinterpret_cast<const char*>(written.data()), qint64(written.size()));
    f.close();
    o1::string name, user;
    // Both flags start opposite to the expected answers, so the checks fail if the call leaves
    // them untouched.
    bool mine = true, same = false;
    ASSERT_TRUE(CheckFileSatellite(doc.c_str(), name, user, mine, same));
    EXPECT_EQ(user.u16(), u"Пользователь");
    EXPECT_FALSE(mine);
    EXPECT_TRUE(same);
    EXPECT_FALSE(IsSatelliteHeld(name)) << "nobody holds a satellite written by hand";
}

TEST(Satellite, ADocumentOpenForEditingHoldsItsSatelliteUntilItGoes) {
    QTemporaryDir dir;
    const std::u16string path = u16(dir.filePath("деталь.vdw"));
    o1::string satellite;
    GetFileSatelliteName(path.c_str(), satellite);
    const QString file = QString::fromStdU16String(satellite.u16());
    auto* doc = new TestDocument();
    // Giving the document its file name is what creates the satellite. No document file exists in
    // the folder at this point.
    doc->SimpleChangeFileName(o1::string(path));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(IsSatelliteHeld(satellite));
    struct stat st {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
    // The mask keeps the permission bits only: the satellite is readable by everyone and writable
    // by nobody.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    o1::string name, user;
    bool mine = false, same = false;
    ASSERT_TRUE(CheckFileSatellite(path.c_str(), name, user, mine, same));
    EXPECT_TRUE(mine);
    EXPECT_EQ(user.u16(), LoggedOnUserName().u16());

    // A second document of this run finds the satellite held and makes none of its own.
    auto* second = new TestDocument();
    second->SimpleChangeFileName(o1::string(path));
    EXPECT_EQ(second->GetSatellite(), nullptr);
    // Releasing a document that holds no satellite must not remove the one belonging to the first
    // document.
    second->Release();
    EXPECT_TRUE(QFile::exists(file));

    doc->SetDocumentFileOpenType(1, true);
    EXPECT_FALSE(QFile::exists(file)) << "a document opened read-only holds no satellite";
    // Returning to open type 0 takes the satellite again, so the last release below has a file to
    // remove.
    doc->SetDocumentFileOpenType(0, true);
    EXPECT_TRUE(QFile::exists(file));
    doc->Release();
    EXPECT_FALSE(QFile::exists(file));
}

TEST(Satellite, TwoProcessesOpeningOneDocumentTogetherLeaveOneSatellite) {
    QTemporaryDir dir;
    const std::u16string path = u16(dir.filePath("общий.vdw"));
    // `start` lets both children go at once, `hold` keeps them alive after their attempt, and
    // `tried` tells the parent that an attempt was made.
    int start[2], hold[2], tried[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(tried), 0);
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            ::close(hold[1]);
            char go;
            // Blocks until the parent writes. Each child takes one of the two bytes, so neither
            // tries before both have been forked. Exit code 3 marks a pipe failure, apart from 0
            // for made and 1 for not made.
            if (::read(start[0], &go, 1) != 1) ::_exit(3);
            FileSatellite satellite(path.c_str());
            const bool made = satellite.Write();
            if (::write(tried[1], made ? "1" : "0", 1) != 1) ::_exit(3);
            // Holds it until both have tried.
            while (::read(hold[0], &go, 1) > 0) {
            }
            ::_exit(made ? 0 : 1);
        }
    }
    ::close(start[0]);
    ::close(hold[0]);
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    ::close(start[1]);
    ::close(tried[1]);
    char answers[2];
    // Both answers must be in before hold[1] is closed. Otherwise the winner could exit and let go
    // of the satellite before the other child had tried, and both might succeed.
    ASSERT_EQ(::read(tried[0], answers, 1) + ::read(tried[0], answers + 1, 1), 2);
    ::close(tried[0]);
    o1::string satellite;
    GetFileSatelliteName(path.c_str(), satellite);
    ::close(hold[1]);
    int made = 0;
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The children leave through _exit, which runs no destructors, so the winner's satellite
        // file stays on disk for the checks below.
        ASSERT_TRUE(WIFEXITED(status));
        made += WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    EXPECT_EQ(made, 1);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, so a leftover dot file would also fail the comparison. The last
    // section of the satellite's path is its bare file name.
    EXPECT_EQ(left, QStringList{QString::fromStdU16String(satellite.u16()).section('/', -1)});

    // Its creator has gone: the next run that opens the document replaces it.
    EXPECT_FALSE(IsSatelliteHeld(satellite));
    FileSatellite next(path.c_str());
    EXPECT_TRUE(next.Write());
    EXPECT_TRUE(next.IsFileSatelliteCreateMyApp());
    next.DeleteFileW(true);
}

} // namespace
} // namespace ornil2::testing
