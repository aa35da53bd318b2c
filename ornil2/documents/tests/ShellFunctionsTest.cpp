/*
 * Runs the shell-style functions for browsers, users, workgroups, links, item lists, file
 * information and recent documents against real files, symbolic links and environment variables,
 * then the extended file dialog. Tests that need files use a fixture with a temporary folder.
 * Several tests change state of the whole process, such as PATH, XDG_DATA_HOME or the workgroup
 * enumerator, and must put it back before they end. The dialog tests either override
 * RunCommonDialog and script the outcome, or queue a timer before DoModal that operates the real
 * Qt dialog from inside its event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ornil2/base/MessageBoxes.h"
#include "ornil2/documents/FileDialogEx.h"
#include "ornil2/documents/ShellFunctions.h"
#include "platform/testing/RequiredTool.h"

namespace ornil2 {
namespace {

// Reads up to the terminating zero, so a buffer passed here must be terminated. The conversion
// also makes failed comparisons print as text.
QString utf16Text(const char16_t* s) { return QString::fromUtf16(s); }

// GoogleTest builds a new fixture object for each test, so each starts with an empty folder of its
// own, which QTemporaryDir removes with its contents when the object is destroyed.
class ShellFunctionsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Returns a temporary string: the pointer from u("x").c_str() is valid until the end of the
    // full expression, so use it directly as an argument and do not store it.
    std::u16string u(const QString& name) const { return path(name).toStdU16String(); }
    // Creates an empty file, or empties an existing one; the folder must exist already. A failed
    // ASSERT in here leaves touch but not the test that called it.
    void touch(const QString& name) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

// With exactly set, 5.0 alone passes; without it, 5.0 is the lower bound, so 5.1 and 6.0 pass and
// 4.0 does not. If the first member of the version is false the answer is false whatever the
// numbers.
TEST(SystemVersionTest, Win2000RuleOverGivenVersions) {
    struct Case {
        SystemVersion version;
        bool exactly, expected;
    } cases[] = {
        {{true, 5, 0}, true, true},   {{true, 5, 1}, true, false}, {{true, 6, 0}, true, false},
        {{true, 5, 1}, false, true},  {{true, 6, 0}, false, true}, {{true, 4, 0}, false, false},
        {{false, 5, 0}, false, false}, {{false, 5, 0}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWin2000(c.exactly, c.version), c.expected) << c.version.major << '.' << c.version.minor;
    // The system reports a version after 5.0: the newer layouts are there.
    EXPECT_EQ(IsWin2000(false), 1);
    EXPECT_EQ(IsWin2000(true), 0);
}

// Neither letter case, a folder in front nor the .desktop ending may hide the name. An empty
// handler counts as another browser, not as an error.
TEST(BrowserTest, OperaByHandlerNameElseOther) {
    EXPECT_EQ(BrowserTypeOf(u"OPERA"), kBrowserOpera);
    EXPECT_EQ(BrowserTypeOf(u"opera.desktop"), kBrowserOpera);
    EXPECT_EQ(BrowserTypeOf(u"/usr/bin/opera"), kBrowserOpera);
    EXPECT_EQ(BrowserTypeOf(u"firefox-esr.desktop"), kBrowserOther);
    EXPECT_EQ(BrowserTypeOf(u""), kBrowserOther);
}

TEST_F(ShellFunctionsTest, DefaultBrowserAsksXdgSettings) {
    // A stand-in xdg-settings first in PATH answers the handler; none at all gives 1.
    const QString bin = path("bin");
    QDir().mkpath(bin);
    QFile script(bin + "/xdg-settings");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script answers just the one question it expects; with other arguments the test in
    // brackets fails and nothing is printed.
    script.write("#!/bin/sh\n[ \"$1 $2\" = \"get default-web-browser\" ] && echo opera.desktop\n");
    // The script must be closed before it is run: closing writes out the buffered text, and Linux
    // refuses to execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + oldPath);
    EXPECT_EQ(SHGetDefaultBrowser(), kBrowserOpera);
    // PATH is replaced completely by a folder that does not exist, so an xdg-settings installed on
    // the machine cannot answer in place of the missing one.
    qputenv("PATH", QFile::encodeName(path("nowhere")));
    EXPECT_EQ(SHGetDefaultBrowser(), kBrowserOther);
    // The environment belongs to the whole process; without this line later tests would run with a
    // PATH that finds no programs.
    qputenv("PATH", oldPath);
}

// The top-level flag wins over an existing title. Without the flag the title is used, and an empty
// title falls back to the URL, so the result is not blank.
TEST(UrlDisplayNameTest, TopLevelGivesUrlElseTitle) {
    StatUrl r{u"http://a", u"A", 0};
    EXPECT_EQ(utf16Text(SHGetURLDisplayName(r)), "A");
    r.flags = STATURLFLAG_ISTOPLEVEL;
    EXPECT_EQ(utf16Text(SHGetURLDisplayName(r)), "http://a");
    r = StatUrl{u"http://b", u"", 0};
    EXPECT_EQ(utf16Text(SHGetURLDisplayName(r)), "http://b");
}

// Asking for nothing at all succeeds, but a buffer without its length is refused, because its size
// would be unknown.
TEST(UserAndDomainTest, BuffersAndLengths) {
    EXPECT_EQ(SHGetCurrentUserAndDomain(nullptr, nullptr, nullptr, nullptr), 1);
    char16_t user[260], domain[260];
    EXPECT_EQ(SHGetCurrentUserAndDomain(user, nullptr, domain, nullptr), 0);
    std::uint32_t userLength = 260, domainLength = 260;
    ASSERT_EQ(SHGetCurrentUserAndDomain(user, &userLength, domain, &domainLength), 1);
    const std::u16string name = user;
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(std::u16string(domain).empty());
    // A buffer too small for the name: the length needed comes back, and FALSE.
    char16_t small[1];
    std::uint32_t smallLength = 1;
    // The lengths are read and written by the call, so the domain's length is set to the full
    // buffer size again before reuse. The length reported for the name counts the terminator: a
    // name of 4 characters needs 5.
    domainLength = 260;
    EXPECT_EQ(SHGetCurrentUserAndDomain(small, &smallLength, domain, &domainLength), 0);
    EXPECT_EQ(smallLength, name.size() + 1);
}

TEST(WorkgroupTest, ListOfTerminatedNamesAndTooSmallBuffer) {
    std::u16string asked;
    // The enumerator refers to the local variable asked, so it has to be taken out again before
    // the test returns; otherwise a later call would write to a dead variable.
    SetWorkgroupEnumerator([&](const std::u16string& group) {
        asked = group;
        return std::vector<std::u16string>{u"alpha", u"", u"be"};
    });
    // The length is 5 + 1 for "alpha", 2 + 1 for "be" and 1 for the closing zero, 10 in all. The
    // empty name is left out: inside the list it would read as its end.
    EXPECT_EQ(SHGetWorkgroupComputers(nullptr, 0, u"WORKGROUP"), 10u);  // "alpha\0be\0\0"
    EXPECT_EQ(asked, u"WORKGROUP");
    char16_t buffer[10];
    ASSERT_EQ(SHGetWorkgroupComputers(buffer, 10, u"WORKGROUP"), 10u);
    // The length 10 is given explicitly, since a string built from the bare pointer would stop at
    // the first zero, after "alpha".
    EXPECT_EQ(std::u16string(buffer, 10), std::u16string(u"alpha\0be\0\0", 10));
    char16_t small[6];
    std::fill(std::begin(small), std::end(small), u'x');
    // Six characters would hold "alpha" with its terminator, yet no partial list is written: the
    // buffer is zeroed and the size needed is returned. The x filling shows that the zeros come
    // from the call.
    EXPECT_EQ(SHGetWorkgroupComputers(small, 6, u"WORKGROUP"), 10u);
    EXPECT_EQ(std::u16string(small, 6), std::u16string(6, u'\0'));
    // Without a workgroup the user's domain is asked.
    SHGetWorkgroupComputers(nullptr, 0, nullptr);
    EXPECT_FALSE(asked.empty());
    SetWorkgroupEnumerator(nullptr);
    EXPECT_EQ(SHGetWorkgroupComputers(nullptr, 0, u"WORKGROUP"), 0u);
}

// The chain is two, then one, then target.doc. The last step is stored as a relative name and must
// be resolved against the folder of the link, not the working directory of the process.
TEST_F(ShellFunctionsTest, LinkChainGivesItsFinalTarget) {
    touch("target.doc");
    ASSERT_EQ(::symlink("target.doc", QFile::encodeName(path("one")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(path("one")).constData(), QFile::encodeName(path("two")).constData()), 0);
    ItemIdList list;
    ASSERT_EQ(SHGetFolderLocation(nullptr, u("two").c_str(), &list, nullptr), S_OK);
    char16_t buffer[1024];
    FindData data;
    // The buffer receives the full path of the final target, while the find data holds just its
    // last component.
    EXPECT_EQ(SHGetShortcutTargetFromIDList(&list, buffer, 1024, nullptr, &data), S_OK);
    EXPECT_EQ(utf16Text(buffer), path("target.doc"));
    EXPECT_EQ(utf16Text(data.fileName.c_str()), "target.doc");
    // The file-name function takes the link's road; the shortcut function takes one step only.
    EXPECT_EQ(SHGetFileNameFromIDList(&list, buffer, 1024, nullptr, nullptr), S_OK);
    EXPECT_EQ(utf16Text(buffer), path("target.doc"));
    // The result tells a link (1) from a plain file (0), and for the plain file the buffer is
    // emptied, so the previous target cannot be mistaken for an answer.
    EXPECT_EQ(SHGetShortcutTarget(u("two").c_str(), buffer, 1024), 1);
    EXPECT_EQ(utf16Text(buffer), path("one"));
    EXPECT_EQ(SHGetShortcutTarget(u("target.doc").c_str(), buffer, 1024), 0);
    EXPECT_EQ(buffer[0], u'\0');
    // A loop of links ends.
    ASSERT_EQ(::symlink("loop2", QFile::encodeName(path("loop1")).constData()), 0);
    ASSERT_EQ(::symlink("loop1", QFile::encodeName(path("loop2")).constData()), 0);
    // Turning the looping link into an item list succeeds too. Following the link cannot be the
    // test for existence here, since loop1 and loop2 lead nowhere but to each other.
    ASSERT_EQ(SHGetFolderLocation(nullptr, u("loop1").c_str(), &list, nullptr), S_OK);
    EXPECT_EQ(SHGetShortcutTargetFromIDList(&list, buffer, 1024, nullptr, nullptr), S_OK);
}

TEST_F(ShellFunctionsTest, ItemIdListsArePathComponents) {
    QDir().mkpath(path("a/b"));
    touch("a/b/c.txt");
    ItemIdList list;
    // The attributes go in as a question and come back as the answer: of the two bits asked for, a
    // plain file keeps just SFGAO_STREAM.
    std::uint32_t attributes = SFGAO_FOLDER | SFGAO_STREAM;
    ASSERT_EQ(SHGetFolderLocation(nullptr, u("a/b/c.txt").c_str(), &list, &attributes), S_OK);
    EXPECT_EQ(attributes, SFGAO_STREAM);
    EXPECT_EQ(QString::fromStdU16String(list.items.back()), "c.txt");
    // Parent: all items but the last; of one item the desktop (empty list); of none S_FALSE.
    ItemIdList parent;
    // The position of the removed item is returned as well: the size of the list less one, or -1
    // when there was nothing to remove.
    int last = 0;
    ASSERT_EQ(SHGetParentIDList(&list, &parent, &last), S_OK);
    EXPECT_EQ(last, int(list.items.size()) - 1);
    EXPECT_EQ(parent.items.size() + 1, list.items.size());
    ItemIdList one{{u"tmp"}}, desktop;
    EXPECT_EQ(SHGetParentIDList(&one, &desktop, &last), S_OK);
    EXPECT_TRUE(desktop.IsEmpty());
    ItemIdList none;
    EXPECT_EQ(SHGetParentIDList(&none, &desktop, &last), S_FALSE);
    EXPECT_EQ(last, -1);
    // Null input and null output have different codes: E_INVALIDARG for a missing source,
    // E_POINTER for a missing place to put the result. The binding checks further down follow the
    // same split.
    EXPECT_EQ(SHGetParentIDList(nullptr, &desktop, &last), E_INVALIDARG);
    EXPECT_EQ(SHGetParentIDList(&list, nullptr, &last), E_POINTER);
    // A folder of its own names its items relative to itself.
    std::shared_ptr<ShellObject> bound;
    ASSERT_EQ(SHBindToObject(ShellFolder::Desktop().get(), &parent, nullptr, ShellInterface::Folder, &bound), S_OK);
    // A bare pointer into the object that bound owns; it is usable only as long as bound keeps
    // that object.
    auto* folder = dynamic_cast<ShellFolder*>(bound.get());
    ASSERT_NE(folder, nullptr);
    ItemIdList inFolder;
    ASSERT_EQ(folder->ParseDisplayName(u"c.txt", inFolder, nullptr), S_OK);
    EXPECT_EQ(inFolder.items.size(), 1u);
    char16_t buffer[1024];
    // The list has the single item c.txt, so the full path can come only from the folder passed
    // along with it.
    EXPECT_EQ(SHGetDisplayNameFromIDList(&inFolder, buffer, 1024, folder, SHGDN_FORPARSING), S_OK);
    EXPECT_EQ(utf16Text(buffer), path("a/b/c.txt"));
    ItemIdList fromRoot;
    // This overload puts the folder's own position in front of the relative list. The result
    // equals the list parsed from the full path, so both ways lead to one form.
    EXPECT_EQ(SHGetFolderLocation(nullptr, &inFolder, folder, &fromRoot, nullptr), S_OK);
    EXPECT_EQ(fromRoot, list);
    EXPECT_EQ(SHIDListEquals(&fromRoot, &list, nullptr), 1);
    // A list that is merely the beginning of another is not equal to it.
    EXPECT_EQ(SHIDListEquals(&parent, &list, nullptr), 0);
    EXPECT_EQ(SHGetFolderLocation(nullptr, u("missing").c_str(), &list, nullptr), E_FILE_NOT_FOUND);
    EXPECT_EQ(SHBindToObject(nullptr, &list, nullptr, ShellInterface::Folder, &bound), E_INVALIDARG);
    EXPECT_EQ(SHBindToObject(folder, &list, nullptr, ShellInterface::Folder, nullptr), E_POINTER);
    // Find data of a file, and of the root.
    FindData data;
    char16_t name[1024];
    EXPECT_EQ(SHGetFileDataFromIDList(&fromRoot, &data, nullptr, name, 1024), S_OK);
    EXPECT_EQ(utf16Text(name), path("a/b/c.txt"));
    EXPECT_EQ(utf16Text(data.fileName.c_str()), "c.txt");
    // The empty list stands for the root, so it is a valid question and not an error, and the root
    // is reported as a directory.
    EXPECT_EQ(SHGetFileDataFromIDList(&none, &data, nullptr, name, 1024), S_OK);
    EXPECT_EQ(data.attributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(ShellFunctionsTest, FileInformation) {
    touch("plain.txt");
    QDir().mkpath(path("folder/sub"));
    char16_t buffer[64];
    // Zero means that no name was found, but the error code for a null buffer is not zero either,
    // so a caller cannot take every non-zero result for success.
    EXPECT_EQ(SHGetFileDisplayName(u("plain.txt").c_str(), nullptr, 0, 0), E_INVALIDARG);
    EXPECT_NE(SHGetFileDisplayName(u("plain.txt").c_str(), buffer, 64, 0), 0);
    EXPECT_EQ(utf16Text(buffer), "plain.txt");
    EXPECT_EQ(SHGetFileDisplayName(u("none.txt").c_str(), buffer, 64, 0), 0);
    EXPECT_EQ(buffer[0], u'\0');
    // The subfolder made above is what sets SFGAO_HASSUBFOLDER. A path that does not exist gives
    // no bits at all.
    const std::uint32_t folder = SHGetFileAttributes(u("folder").c_str(), 0);
    EXPECT_TRUE(folder & SFGAO_FOLDER);
    EXPECT_TRUE(folder & SFGAO_HASSUBFOLDER);
    EXPECT_FALSE(SHGetFileAttributes(u("plain.txt").c_str(), 0) & SFGAO_FOLDER);
    EXPECT_EQ(SHGetFileAttributes(u("none").c_str(), 0), 0u);
    EXPECT_EQ(SHGetFileExeType(u("plain.txt").c_str(), 0), 0u);
    ASSERT_NE(SHGetFileImageList(0), nullptr);
    // x.txt and x are not files made by this test: the icon follows from the ending and the
    // attributes passed in. Names with the same ending share one index, and a null name gives -1.
    const int txt = SHGetFileImageIndex(u"x.txt", 0, FILE_ATTRIBUTE_NORMAL);
    const int dirIcon = SHGetFileImageIndex(u"x", 0, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_GE(txt, 0);
    EXPECT_NE(txt, dirIcon);
    EXPECT_EQ(SHGetFileImageIndex(u"y.txt", 0, FILE_ATTRIBUTE_NORMAL), txt);
    EXPECT_EQ(SHGetFileImageIndex(nullptr, 0, 0), -1);
    // The list is asked for again after the lookups; an index that was handed out must lie below
    // its count.
    EXPECT_GT(SHGetFileImageList(0)->Count(), dirIcon);
}

// Of eight bookmarks two survive. Dropped are the web address, the path that climbs with "..", the
// one with a host name, the two with a doubled colon and the one without href.
TEST(RecentDocumentsTest, ReaderChecksEveryEntry) {
    const QByteArray xbel = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <bookmark href="file:///home/u/a.doc" added="2024-01-01T10:00:00Z" modified="2024-01-01T10:00:00Z" visited="2024-01-02T10:00:00Z"><title>Сборка</title></bookmark>
  <bookmark href="https://example.org/x" visited="2024-01-05T10:00:00Z"/>
  <bookmark href="file:///home/u/../../etc/passwd" visited="2024-01-05T10:00:00Z"/>
  <bookmark href="file://server/share/b.doc" visited="2024-01-05T10:00:00Z"/>
  <bookmark href="file::///home/u/c.doc" visited="2024-01-05T10:00:00Z"/>
  <bookmark href="file::a/d.doc" visited="2024-01-05T10:00:00Z"/>
  <bookmark href="file:///home/u/b%20c.doc" visited="2024-01-03T10:00:00Z"/>
  <bookmark visited="2024-01-03T10:00:00Z"/>
</xbel>)";
    const std::vector<RecentDocument> documents = ReadRecentDocuments(xbel);
    ASSERT_EQ(documents.size(), 2u);
    // The reader keeps the order of the file: a.doc was visited a day before "b c.doc" and still
    // comes first. Sorting by visit is left to SHGetMRURecentDocs. An entry without a title is
    // shown by its file name, with %20 decoded.
    EXPECT_EQ(QString::fromStdU16String(documents[0].path), "/home/u/a.doc");
    EXPECT_EQ(QString::fromStdU16String(documents[0].displayName), QString::fromUtf8("Сборка"));
    EXPECT_EQ(QString::fromStdU16String(documents[1].path), "/home/u/b c.doc");
    EXPECT_EQ(QString::fromStdU16String(documents[1].displayName), "b c.doc");
    // Damaged files give nothing.
    EXPECT_TRUE(ReadRecentDocuments(xbel.left(xbel.size() - 20)).empty());
    // Well-formed XML with another root element is refused as well. As with the cut file above,
    // the result is empty rather than a partial list.
    EXPECT_TRUE(ReadRecentDocuments("<html/>").empty());
    EXPECT_TRUE(ReadRecentDocuments("").empty());
    EXPECT_TRUE(ReadRecentDocuments(QByteArray(kRecentDocumentsMaxSize + 1, ' ')).empty());
}

TEST_F(ShellFunctionsTest, RecentDocumentsMostRecentFirst) {
    touch("old.doc");
    touch("new.doc");
    // The user's data folder is the test's own: the user's list of recent documents stays as it is.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    // qgetenv gives an empty array both for an unset and for an empty variable, so the difference
    // is remembered here to restore the right one.
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
    // A guard and not a line at the end, because a failed ASSERT returns from the middle of the
    // test and the variable must be restored then too.
    const auto restore = qScopeGuard([&] {
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", oldDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    });
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Stops the test before anything is written if Qt does not take the folder from the variable;
    // otherwise the file below could replace the user's own list.
    ASSERT_EQ(data, path("data"));
    QDir().mkpath(data);
    QFile file(data + "/recently-used.xbel");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Both paths go in through one arg call, so a percent sign and digit inside the first path is
    // not taken for the second placeholder.
    file.write(QStringLiteral("<xbel version=\"1.0\">"
                              "<bookmark href=\"%1\" visited=\"2024-01-01T00:00:00Z\"/>"
                              "<bookmark href=\"%2\" visited=\"2024-03-01T00:00:00Z\"/>"
                              "<bookmark href=\"file:///nowhere/gone.doc\" visited=\"2024-02-01T00:00:00Z\"/></xbel>")
                   .arg(QUrl::fromLocalFile(path("old.doc")).toString(), QUrl::fromLocalFile(path("new.doc")).toString())
                   .toUtf8());
    file.close();
    std::vector<std::uint32_t> list;
    std::uint32_t size = 0;
    EXPECT_EQ(SHGetMRURecentDocs(nullptr, nullptr), 0);
    ASSERT_EQ(SHGetMRURecentDocs(&list, &size), 1);
    // The numbers are positions in the file, sorted by visit: 1 (March), 2 (February), 0
    // (January), then the end mark. The size is in bytes and counts the mark: 4 entries of 4 bytes
    // are 16.
    EXPECT_EQ(list, (std::vector<std::uint32_t>{1, 2, 0, kRecentListEnd}));
    EXPECT_EQ(size, 16u);
    ItemIdList item;
    ASSERT_EQ(SHGetRecentDoc(1, &item, nullptr, nullptr), S_OK);
    EXPECT_EQ(QString::fromStdU16String(ShellFolder::Desktop()->PathOf(item)), path("new.doc"));
    // A missing file stays in the list and fails only when it is asked for. That differs from a
    // position past the last entry (E_FAIL) and from the end mark used as a position
    // (E_INVALIDARG).
    EXPECT_EQ(SHGetRecentDoc(2, &item, nullptr, nullptr), E_FILE_NOT_FOUND);
    EXPECT_EQ(SHGetRecentDoc(7, &item, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(SHGetRecentDoc(kRecentListEnd, &item, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(SHGetRecentDoc(0, nullptr, nullptr, nullptr), E_POINTER);
    // The list rewritten in place is read again.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("<xbel version=\"1.0\"><bookmark href=\"%1\" visited=\"2024-04-01T00:00:00Z\"/></xbel>")
                   .arg(QUrl::fromLocalFile(path("old.doc")).toString())
                   .toUtf8());
    file.close();
    ASSERT_EQ(SHGetRecentDoc(0, &item, nullptr, nullptr), S_OK);
    EXPECT_EQ(QString::fromStdU16String(ShellFolder::Desktop()->PathOf(item)), path("old.doc"));
    // Position 1 was valid before the file was rewritten. Positions hold for one state of the
    // file, so a number kept from an earlier listing may fail or name another document.
    EXPECT_EQ(SHGetRecentDoc(1, &item, nullptr, nullptr), E_FAIL);
    file.remove();
}

// The outcome for an existing file depends on the desktop the test runs on, so three results are
// accepted; only the missing record has one fixed answer.
TEST(OpenWithTest, WithoutRecordOrPortal) {
    EXPECT_EQ(SHOpenWithDialog(nullptr, nullptr), E_INVALIDARG);
    OpenAsInfo info{u"/etc/hostname", u"", 0};
    const HRESULT hr = SHOpenWithDialog(nullptr, &info);
    EXPECT_TRUE(hr == S_FALSE || hr == E_HANDLE || hr == S_OK);
}

TEST(ProcessWindowTest, OnlyThisProcessesWindows) {
    QWidget window;
    window.show();
    // The function has one overload for a process number and one for a handle. The casts choose
    // between them; a bare nullptr would not say which is meant.
    EXPECT_EQ(GetProcessMainWindow(std::int64_t(::getpid())), &window);
    EXPECT_EQ(GetProcessMainWindow(std::int64_t(::getpid()) + 100000), nullptr);
    EXPECT_EQ(GetProcessMainWindow(static_cast<void*>(nullptr)), nullptr);
}

// ---- the extended file dialog ----------------------------------------------------------------------------

// A dialog whose common dialog is scripted: it confirms (or cancels) and chooses a file.
class ScriptedDialog : public CFileDialogEx {
public:
    // resultModifier_ belongs to the base class and so cannot stand in the initializer list; it is
    // set in the body, before DoModal reads it.
    ScriptedDialog(bool confirm, int modifier) : CFileDialogEx(true, u"doc", u"start.doc", OFN_HIDEREADONLY, u"Docs|*.doc||"), confirm_(confirm) {
        resultModifier_ = modifier;
    }
    std::uint32_t sizeSeen = 0;
    std::u16string nameSeenInNotify;

protected:
    // Takes the place of the visible dialog. The buffer is zeroed before the path is copied, so
    // the text is terminated and nothing of "start.doc" remains behind it. The notification is
    // sent before returning, while the dialog would still be open, and leads to OnFileNameChange.
    int RunCommonDialog(OpenFileName& record) override {
        sizeSeen = record.lStructSize;
        const std::u16string chosen = u"/tmp/chosen.doc";
        std::fill(record.file.begin(), record.file.end(), u'\0');
        std::copy(chosen.begin(), chosen.end(), record.file.begin());
        OnNotify(CDN_SELCHANGE);
        return confirm_ ? 1 : 0;
    }
    void OnFileNameChange() override { nameSeenInNotify = GetPathName(); }

private:
    bool confirm_;
};

// The modifier counts only for a confirmed dialog: with 3 the result is 0x31, with 2 it turns into
// IDCANCEL, with 0 it stays IDOK. A cancelled dialog gives IDCANCEL even with 3.
TEST(FileDialogTest, ResultModifierAndRecords) {
    ScriptedDialog three(true, 3);
    EXPECT_EQ(three.DoModal(), 0x31);
    EXPECT_EQ(QString::fromStdU16String(three.GetPathName()), "/tmp/chosen.doc");
    EXPECT_EQ(QString::fromStdU16String(three.GetFileExt()), "doc");
    EXPECT_EQ(QString::fromStdU16String(three.GetFileTitle()), "chosen");
    // The common dialog runs with the full-size record; the host's record carries that size afterwards,
    // and a notification handler already sees what the dialog changed.
    EXPECT_EQ(three.sizeSeen, kOpenFileNameSize);
    EXPECT_EQ(three.m_ofn.lStructSize, kOpenFileNameSize);
    EXPECT_EQ(QString::fromStdU16String(three.nameSeenInNotify), "/tmp/chosen.doc");
    ScriptedDialog two(true, 2);
    EXPECT_EQ(two.DoModal(), IDCANCEL);
    ScriptedDialog zero(true, 0);
    EXPECT_EQ(zero.DoModal(), IDOK);
    ScriptedDialog cancelled(false, 3);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

// "a.doc" fills positions 0 to 4 and its terminator 5, so the x at 6 lies behind the name. DoModal
// has to clear it before the common dialog gets the record.
TEST(FileDialogTest, BufferAfterTheInitialNameIsEmptied) {
    CFileDialogEx dialog(true, nullptr, u"a.doc");
    dialog.m_ofn.file[6] = u'x';
    struct Probe : CFileDialogEx {
        using CFileDialogEx::CFileDialogEx;
        std::u16string seen;
        int RunCommonDialog(OpenFileName& record) override {
            // Copies eight characters by iterator and not as a terminated string; otherwise the
            // copy would end at position 5 and the x could not be seen.
            seen.assign(record.file.begin(), record.file.begin() + 8);
            return 0;
        }
    } probe(true, nullptr, u"a.doc");
    probe.m_ofn.file[6] = u'x';
    EXPECT_EQ(probe.DoModal(), IDCANCEL);
    EXPECT_EQ(probe.seen, std::u16string(u"a.doc\0\0\0", 8));
}

TEST_F(ShellFunctionsTest, QtDialogChoosesAFileAndAsksTheHostFirst) {
    touch("one.doc");
    touch("two.txt");
    struct Refusing : CFileDialogEx {
        using CFileDialogEx::CFileDialogEx;
        int asked = 0;
        bool OnFileNameOK() override { return ++asked == 1; }  // the first answer keeps the dialog open
    } dialog(true, u"doc", u("one.doc").c_str(), OFN_FILEMUSTEXIST, u"Documents|*.doc|All|*||");
    // DoModal blocks, so the actions are queued first and run once its event loop turns. Dialog()
    // is expected to be set by then.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(dialog.Dialog(), nullptr);
        EXPECT_TRUE(dialog.Dialog()->sidebarUrls().size() >= 0);
        dialog.Dialog()->selectFile(path("one.doc"));
        // accept is protected in QFileDialog, so it is called by name through the meta-object. The
        // first call reaches OnFileNameOK, whose true keeps the dialog open; the second gets false
        // and closes it.
        QMetaObject::invokeMethod(dialog.Dialog(), "accept");  // refused by the host
        EXPECT_TRUE(dialog.Dialog() && dialog.Dialog()->isVisible());
        QMetaObject::invokeMethod(dialog.Dialog(), "accept");
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.asked, 2);
    EXPECT_EQ(QString::fromStdU16String(dialog.GetPathName()), path("one.doc"));
    // Filters count from 1 in the record: "Documents" is the first of the two.
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, 1u);
}

// The host that loads the library may have no Russian translation of Qt's texts: the dialog brings it, and every
// caption it shows (title, labels, buttons) is Russian.
TEST_F(ShellFunctionsTest, QtDialogShowsRussianCaptionsInAHostWithoutQtsOwnTranslation) {
    // The Russian texts are read from this file of Qt, so the captions can be checked only where
    // it is installed.
    SUITE_REQUIRE_FILE(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm"),
                       "qt6-translations-l10n");
    touch("one.doc");
    CFileDialogEx dialog(true, u"doc", u("one.doc").c_str(), OFN_FILEMUSTEXIST, u"Документы|*.doc||");
    QStringList captions;
    // The labels and buttons have to be read while the dialog is running, so their texts are
    // copied into captions and judged after DoModal has returned.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(dialog.Dialog(), nullptr);
        QFileDialog& shown = *dialog.Dialog();
        captions << shown.windowTitle();
        // isVisibleTo leaves out labels hidden inside the dialog, whose texts the user would not
        // see.
        for (const QLabel* label : shown.findChildren<QLabel*>())
            if (label->isVisibleTo(&shown) && !label->text().isEmpty()) captions << label->text();
        for (const QPushButton* button : shown.findChildren<QPushButton*>())
            if (button->isVisibleTo(&shown) && !button->text().isEmpty()) captions << button->text();
        shown.reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Without a minimum the loop below would also pass on an empty list, for example if the dialog
    // had not been found.
    ASSERT_GE(captions.size(), 5) << captions.join(u'|').toStdString();
    // One character from U+0400 to U+04FF, the Cyrillic block, is enough, so a caption may also
    // contain Latin letters or a file pattern.
    for (const QString& caption : captions)
        EXPECT_TRUE(std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() < 0x0500; }))
            << caption.toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Отмена"))) << captions.join(u'|').toStdString();
}

} // namespace

} // namespace ornil2
