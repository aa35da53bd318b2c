/*
 * Checks the autosave cycle and the backup copies with real files in temporary folders. A
 * TestDocument takes part simply by existing: ProcessAutosave() asks it whether it needs saving
 * and has it write its copy through SaveAutosaveCopy(). The settings and the autosave timer are
 * global, so each autosave test installs its own settings and afterwards stops autosaving before
 * it removes them. The backup tests call MakeBackupCopy() directly, then compare file contents,
 * modes and the message boxes that a fake service recorded.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/tests/FakeMessageService.h"
#include "ornil2/documents/FileAutosaver.h"
#include "platform/testing/CaseName.h"

namespace ornil2 {
namespace {

// A file that cannot be opened reads as "<missing>", so a comparison does not mistake it for an
// empty file.
QByteArray readSavedFile(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE needs a function that returns void and leaves only this helper; the calling test
// goes on with the failure recorded.
void writeSavedFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An open document: its content, whether it changed since its last autosave, and how often it saved.
class TestDocument : public SyAutoSaveObject {
public:
    QByteArray content = "first";
    bool changed = true;
    int saves = 0;
    // Called in the middle of writing a copy (a test kills the process there).
    void (*midway)() = nullptr;

    bool NeedsAutosave() override { return changed; }
    void SetNeedsAutosave(bool needs) override { changed = needs; }
    bool SaveAutosaveCopy(const char16_t* fileName) override {
        QFile file(QString::fromStdU16String(fileName));
        if (!file.open(QIODevice::WriteOnly)) return false;
        // Both halves use the same rounded-down division, so an odd size loses nothing: "first"
        // goes out as "fi" and "rst".
        file.write(content.left(content.size() / 2));
        // Puts the first half into the file before midway runs. Left in QFile's buffer it would
        // vanish with a killed process, and the test would not meet a half-written file.
        file.flush();
        if (midway) midway();
        file.write(content.mid(content.size() / 2));
        ++saves;
        return file.error() == QFile::NoError;
    }
    const char16_t* GetAutosaveExtension() override { return u".vnt"; }
    QString autosaveName() { return QString::fromStdU16String(GetAutosaveName(*this, GetAutosaveExtension())); }
};

// Autosave files go to a folder of the test.
struct AutosaveSettings : FileServiceSettings {
    std::u16string folder;
    bool AutosaveToTMP() const override { return false; }
    std::u16string AutosaveDir() const override { return folder; }
};

class AutosaveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AutosaveSettings settings;
    testing::MessageFixtureScope messages;
    void SetUp() override {
        settings.folder = dir.path().toStdU16String();
        // Only the address is handed over, so the settings are a member of the fixture and live
        // until TearDown() passes null.
        SetFileServiceSettings(&settings);
    }
    void TearDown() override {
        // -1 stops autosaving and deletes the autosave files. It comes first, while the settings
        // still name the folder.
        SyFileAutosaver::StartAutosave(-1);
        SetFileServiceSettings(nullptr);
    }
    // The six question marks match the characters that replace XXXXXX in the name template; the
    // extension is left open.
    QStringList autosaveFiles() const { return QDir(dir.path()).entryList({QStringLiteral("vd??????.*")}, QDir::Files); }
};

struct AutosaveTemplateCase {
    const char16_t* extension;
    bool wildcard;
    const char16_t* expected;
};
class AutosaveTemplateTest : public ::testing::TestWithParam<AutosaveTemplateCase> {};

TEST_P(AutosaveTemplateTest, ExtensionsAndWildcards) {
    EXPECT_EQ(std::u16string(SyFileAutosaver::GetAutosaveNameTemplate(GetParam().extension, GetParam().wildcard)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AutosaveTemplateTest, ::testing::Values(
    AutosaveTemplateCase{u".x", false, u"vdXXXXXX.x"}, AutosaveTemplateCase{u"x", false, u"vdXXXXXX.x"},
    AutosaveTemplateCase{nullptr, false, u"vdXXXXXX.asd"}, AutosaveTemplateCase{nullptr, true, u"vd??????.asd"},
    AutosaveTemplateCase{u"Xv", true, u"vd??????.?v"}, AutosaveTemplateCase{u"V", false, u"vdXXXXXX.V"}),
    [](const auto& info) {
        // gtest wants unique test names, and extensions such as ".x" and "x" are nearly the same,
        // so the index is passed too.
        return suite::testing::CaseName(info.index, info.param.extension ? info.param.extension : u"none",
                                        info.param.wildcard ? "wildcard" : "");
    });

TEST_F(AutosaveTest, AnUnchangedDocumentIsNotWrittenAgainAndKeepsItsName) {
    TestDocument doc;
    SyFileAutosaver::ProcessAutosave();
    // The document has not changed since the pass before, so this one must write nothing.
    SyFileAutosaver::ProcessAutosave();
    EXPECT_EQ(doc.saves, 1);
    const QString name = doc.autosaveName();
    EXPECT_EQ(QFileInfo(name).path(), dir.path());
    EXPECT_TRUE(name.endsWith(QStringLiteral(".vnt")));
    EXPECT_EQ(readSavedFile(name), "first");
    doc.content = "second";
    doc.changed = true;
    SyFileAutosaver::ProcessAutosave();
    EXPECT_EQ(doc.autosaveName(), name);
    EXPECT_EQ(readSavedFile(name), "second");
    // Checked after the second save, so rewriting the file must also leave it unreadable for group
    // and others.
    EXPECT_EQ(QFile(name).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(AutosaveTest, StopsNestAndRestartingWithSaveNowSavesAtOnce) {
    SyFileAutosaver::StartAutosave(5);
    EXPECT_TRUE(SyFileAutosaver::IsTimerRunning());
    SyFileAutosaver::StopAutosave();
    SyFileAutosaver::StopAutosave();
    // Two stops are outstanding: this restart takes the depth from 2 to 1 and the timer stays off;
    // the next takes it to 0 and the timer runs.
    SyFileAutosaver::RestartAutosave(false);
    EXPECT_FALSE(SyFileAutosaver::IsTimerRunning());
    SyFileAutosaver::RestartAutosave(false);
    EXPECT_TRUE(SyFileAutosaver::IsTimerRunning());

    TestDocument doc;
    SyFileAutosaver::StopAutosave();
    // Balances the stop like the restarts above, but with true it saves the documents and does not
    // start the timer.
    SyFileAutosaver::RestartAutosave(true);
    EXPECT_EQ(doc.saves, 1) << "saved at once";
    EXPECT_FALSE(SyFileAutosaver::IsTimerRunning()) << "and left off";
}

TEST_F(AutosaveTest, TheTimerSavesAndStartsAgain) {
    TestDocument doc;
    SyFileAutosaver::StartAutosave(1);
    // Called by hand in place of waiting for the timer to expire.
    SyFileAutosaver::OnTimer();
    EXPECT_EQ(doc.saves, 1);
    EXPECT_TRUE(SyFileAutosaver::IsTimerRunning());
}

TEST_F(AutosaveTest, StoppingAutosaveDeletesEveryAutosaveFile) {
    TestDocument a, b;
    SyFileAutosaver::ProcessAutosave();
    EXPECT_EQ(autosaveFiles().size(), 2);
    // Both documents are still open here, so the files are deleted by the switch to -1 and not by
    // the documents' end.
    SyFileAutosaver::StartAutosave(-1);
    EXPECT_TRUE(autosaveFiles().isEmpty());
    {
        TestDocument c;
        // Saving by hand works with the timer off. The two older documents are unchanged since
        // their last save and are not written again, so only the new one adds a file.
        SyFileAutosaver::ProcessAutosave();
        EXPECT_EQ(autosaveFiles().size(), 1);
    }
    EXPECT_TRUE(autosaveFiles().isEmpty()) << "a document that goes takes its autosave file with it";
}

// SIGKILL cannot be caught, so no destructor, flush or cleanup runs after it.
void killSelf() { ::kill(::getpid(), SIGKILL); }

TEST_F(AutosaveTest, AKilledAutosaveLeavesThePreviousCopy) {
    TestDocument doc;
    doc.content = QByteArray(100000, 'a');
    SyFileAutosaver::ProcessAutosave();
    const QString name = doc.autosaveName();
    const QByteArray before = readSavedFile(name);
    ASSERT_EQ(before.size(), 100000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // After the fork the child changes its own copy of the document; the parent's stays as it
        // was, but both see the same files on disk.
        doc.content = QByteArray(100000, 'b');
        doc.changed = true;
        doc.midway = killSelf;
        SyFileAutosaver::ProcessAutosave();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that lived through the save would leave by _exit(0) and be stopped here, since the
    // comparison below would then prove nothing about an interrupted save.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The child had flushed 50000 bytes of "b" when it died, yet the name must still hold the
    // 100000 bytes of "a".
    EXPECT_EQ(readSavedFile(name), before);
}

class BackupTest : public ::testing::Test {
protected:
    QTemporaryDir work, backups;
    testing::MessageFixtureScope messages;
    QString source;
    void SetUp() override {
        source = work.filePath(QStringLiteral("a.doc"));
        writeSavedFile(source, "version 1");
    }
    // The temporary string lives until the end of the call it is used in, long enough for the
    // c_str() taken from it.
    std::u16string u(const QString& s) const { return s.toStdU16String(); }
    // The file name is absolute and brings its own leading slash: folder /b and file /w/a.doc give
    // /b/w/a.doc.
    QString underBackups(const QString& file) const { return backups.path() + file; }
};

TEST_F(BackupTest, CopiesRepeatTheWholePathUnderTheBackupFolder) {
    MakeBackupCopy(u(source).c_str(), u(backups.path()).c_str(), kBackupPrevious);
    EXPECT_EQ(readSavedFile(underBackups(source)), "version 1");
    EXPECT_EQ(QFile(underBackups(source)).permissions() & QFileDevice::ReadOther, 0);
    writeSavedFile(source, "version 2");
    // Goes to the same path as the copy above and replaces it.
    MakeBackupCopy(u(source).c_str(), u(backups.path()).c_str(), kBackupMirror);
    EXPECT_EQ(readSavedFile(underBackups(source)), "version 2");
    EXPECT_TRUE(messages.service.boxes.empty());
}

TEST_F(BackupTest, TheOriginalIsCopiedOncePerRun) {
    QTemporaryDir originals;
    MakeBackupCopy(u(source).c_str(), u(originals.path()).c_str(), kBackupOriginal);
    writeSavedFile(source, "version 2");
    // The file has changed by now, but the copy of this kind already exists and must keep the
    // first content.
    MakeBackupCopy(u(source).c_str(), u(originals.path()).c_str(), kBackupOriginal);
    EXPECT_EQ(readSavedFile(originals.path() + source), "version 1");
}

TEST_F(BackupTest, WithoutAFolderOnlyThePreviousCopyIsMadeBesideTheFile) {
    // An empty folder name and a null one both mean "no folder", and these two kinds then write
    // nothing.
    MakeBackupCopy(u(source).c_str(), u"", kBackupMirror);
    MakeBackupCopy(u(source).c_str(), nullptr, kBackupOriginal);
    EXPECT_FALSE(QFile::exists(source + QStringLiteral(".bak")));
    MakeBackupCopy(u(source).c_str(), u"", kBackupPrevious);
    EXPECT_EQ(readSavedFile(source + QStringLiteral(".bak")), "version 1");
}

// The copy beside the file may be read by whoever may read the file, and by no one else: it takes the file's mode
// (a copy into a backup folder stays the owner's alone).
TEST_F(BackupTest, TheCopyBesideTheFileKeepsTheFilesMode) {
    // The modes go from wide to narrow, and the .bak file of one round is still there in the next.
    // An existing copy with mode 0644 therefore has to be tightened to 0640, and then to 0600.
    for (const mode_t mode : {mode_t(0644), mode_t(0640), mode_t(0600)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), mode), 0);
        MakeBackupCopy(u(source).c_str(), u"", kBackupPrevious);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(source + QStringLiteral(".bak")).constData(), &st), 0);
        // The mask removes the file type bits from st_mode and leaves the permission bits to
        // compare.
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(BackupTest, ARelativeNameGetsNoCopyAndNoMessage) {
    // A relative or empty name gives no whole path to repeat under the folder, so the call quietly
    // does nothing.
    MakeBackupCopy(u"a.doc", u(backups.path()).c_str(), kBackupPrevious);
    MakeBackupCopy(u"", u(backups.path()).c_str(), kBackupPrevious);
    EXPECT_TRUE(QDir(backups.path()).isEmpty());
    EXPECT_TRUE(messages.service.boxes.empty());
}

TEST_F(BackupTest, AFolderThatCannotBeMadeIsNamedToTheUser) {
    // A plain file where the folder should be makes creating directories below it fail even for
    // root, whom permissions would not stop.
    const QString blocker = work.filePath(QStringLiteral("file"));
    writeSavedFile(blocker, "x");
    MakeBackupCopy(u(source).c_str(), u(blocker).c_str(), kBackupPrevious);
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    EXPECT_TRUE(QString::fromStdU16String(messages.service.boxes[0].text).startsWith(QStringLiteral("Ошибка создания каталога\n")));
    EXPECT_TRUE(QString::fromStdU16String(messages.service.boxes[0].text).endsWith(QStringLiteral("Предыдущая копия не записана")));
}

} // namespace
} // namespace ornil2
