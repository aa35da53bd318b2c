/*
 * Gives the tests of this program their shared temporary folder. A static initialiser registers an
 * environment and a listener with Google Test: the environment creates the folder and points the
 * variables into it before the first test, and the listener calls ResetTestFolders() as each test
 * starts. TestRoot() dereferences the folder, so it may be called only between SetUp and TearDown
 * of the environment.
 */
#include "TestEnvironment.h"

#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillon::testing {

namespace {

std::unique_ptr<QTemporaryDir>& testDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

class QuillonFoldersEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        testDir() = std::make_unique<QTemporaryDir>();
        const QString root = testDir()->path();
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
        qputenv("QUILLON_SHARED_DATA_DIR", (root + QStringLiteral("/shared")).toLocal8Bit());
        qputenv("QUILLON_MACHINE_SETTINGS", (root + QStringLiteral("/machine/settings.json")).toLocal8Bit());
    }
    void TearDown() override {
        // The log file lies inside the folder, so it is closed before the folder is deleted.
        SystemLog::Shutdown();
        testDir().reset();
    }
};

// Resets the folders before every test so that no test sees another's files.
class QuillonFoldersListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetTestFolders(); }
};

// Runs before main, hence before the tests start. Google Test takes ownership of both objects and
// deletes them.
const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new QuillonFoldersEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new QuillonFoldersListener);
    return true;
}();

}  // namespace

QString TestRoot() {
    return testDir()->path();
}

void ResetTestFolders() {
    // Without this the log would keep its old file open, and the next test's lines would go to a
    // deleted file.
    SystemLog::Shutdown();
    QDir root(TestRoot());
    for (const QString& entry : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QDir sub(root.filePath(entry));
        if (!sub.removeRecursively())
            root.remove(entry);
    }
}

void WriteUtf16File(const QString& fileName, const QStringList& lines) {
    WriteUtf16Lines(fileName, lines);
}

}  // namespace quillon::testing
