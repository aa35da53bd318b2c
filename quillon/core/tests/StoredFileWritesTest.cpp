/*
 * Runs every writer of the table twice on one file in a temporary folder. Round 0 has to succeed
 * and provides the old file; round 1 is tried under a file size limit or in a read-only folder and
 * has to fail. written() turns the client's Error into false, and the shared ExpectRefused helpers
 * get it as a callback together with the folder to watch.
 */
#include "TestEnvironment.h"

#include "quillon/core/Errors.h"
#include "quillon/core/PLanguage.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/TextFile.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace quillon;
namespace st = suite::testing;

namespace {

// The files the client stores: the settings store (its fastener sets among the values), a list of lines and a
// language file. A write the disk refuses or a folder the user may not change raises the client's error and leaves
// the old file and its folder as they were.
struct StoredWriteCase {
    const char* name;
    // The round changes the content, so an old file that was replaced can be told from one that
    // was kept.
    void (*write)(const QString& file, int round);
};

void writeSettings(const QString& file, int round) {
    SettingsStore store(file);
    // Round 0 stores set0 to set59 to make the file large; round 1 adds the single value set100, a
    // name round 0 has not used.
    for (int i = 0; i < (round == 0 ? 60 : 1); ++i)
        store.WriteString(QStringLiteral("Software\\Zorvan\\Norvex\\TKR"), QStringLiteral("set%1").arg(i + round * 100),
                          QStringLiteral("TKR:болт М%1 гайка шайба").arg(i));
}

void writeLines(const QString& file, int round) {
    QStringList lines;
    for (int i = 0; i < 200 + round; ++i) lines << QStringLiteral("строка %1").arg(i);
    WriteUtf16Lines(file, lines);
}

void writeLanguage(const QString& file, int round) {
    PLanguage language(QStringLiteral("Русский"));
    for (int i = 0; i < 200 + round; ++i) language.AddToken(PSection::psData, QStringLiteral("Текст %1").arg(i));
    language.SaveToFile(file);
}

std::string NameOfStoredWrite(const ::testing::TestParamInfo<StoredWriteCase>& info) { return info.param.name; }

class StoredFileWritesTest : public ::testing::TestWithParam<StoredWriteCase> {
protected:
    QString file() const { return dir.filePath(QStringLiteral("stored.file")); }
    bool written(int round) {
        try {
            GetParam().write(file(), round);
            return true;
        } catch (const Error&) {
            // An exception of another type is not caught here and fails the test, so a refusal has
            // to arrive as Error.
            return false;
        }
    }
    QTemporaryDir dir;
};

TEST_P(StoredFileWritesTest, AWriteTheDiskRefusesRaisesAndKeepsTheOldFile) {
    ASSERT_TRUE(written(0));
    // The limit below is 1024 bytes. An old file of more than twice that size leaves no doubt that
    // the write of round 1 runs into it.
    ASSERT_GT(QFileInfo(file()).size(), 2048);
    st::ExpectRefusedUnderFileSizeLimit(dir.path(), [&] { return written(1); }, 1024);
}

TEST_P(StoredFileWritesTest, AWriteIntoAReadOnlyFolderRaisesAndKeepsTheOldFile) {
    // A privileged user may write into a read-only folder, and then nothing would be refused.
    SUITE_RUN_UNPRIVILEGED();
    ASSERT_TRUE(written(0));
    st::ExpectRefusedInReadOnlyFolder(dir.path(), [&] { return written(1); });
}

INSTANTIATE_TEST_SUITE_P(Files, StoredFileWritesTest,
                         ::testing::Values(StoredWriteCase{"SettingsStore", &writeSettings},
                                           StoredWriteCase{"Lines", &writeLines},
                                           StoredWriteCase{"Language", &writeLanguage}),
                         NameOfStoredWrite);

}  // namespace
