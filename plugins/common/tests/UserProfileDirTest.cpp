/*
 * Checks where GetUserProfileDir puts the user's folder and what it answers when no folder can be
 * made. Both variables it is steered by belong to the whole process, so the fixture keeps their
 * values before a test and puts them back after it. Each test points them into a temporary folder
 * of its own, so the real home folder stays out of it.
 */
#include "plugins/common/UserProfileDir.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace plugins;

namespace {

class UserProfileDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedData = qgetenv("XDG_DATA_HOME");
        savedHome = qgetenv("HOME");
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("HOME", savedHome);
    }
    QByteArray savedData;
    QByteArray savedHome;
    QTemporaryDir dir;
};

TEST_F(UserProfileDirTest, CreatesTheFolderUnderTheDataHome) {
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    const QString expected = dir.path() + QStringLiteral("/Zorvan/Vantrel-3D/HELVO/");
    EXPECT_EQ(GetUserProfileDir(QString()), expected);
    EXPECT_TRUE(FolderExists(expected));
    EXPECT_EQ(GetUserProfileDir(QStringLiteral("spces000.DBF")), expected + QStringLiteral("spces000.DBF"));
    EXPECT_EQ(GetUserProfileDir(QString(), QStringLiteral("KESTRUM")),
              dir.path() + QStringLiteral("/Zorvan/Vantrel-3D/KESTRUM/"));
}

TEST_F(UserProfileDirTest, FallsBackToHomeAndGivesEmptyWhenNothingWorks) {
    // A relative data home does not count, so the folder is looked for under HOME, in
    // ".local/share".
    qputenv("XDG_DATA_HOME", "relative/path");
    qputenv("HOME", dir.path().toLocal8Bit());
    EXPECT_EQ(GetUserProfileDir(QString()), dir.path() + QStringLiteral("/.local/share/Zorvan/Vantrel-3D/HELVO/"));

    // A data home that is a file cannot hold the folder.
    const QString file = dir.filePath(QStringLiteral("file"));
    // Opening for writing creates the file; its content does not matter.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_DATA_HOME", file.toLocal8Bit());
    EXPECT_TRUE(GetUserProfileDir(QStringLiteral("x")).isEmpty());
    EXPECT_EQ(GetEnvText(QStringLiteral("PLUGINS_SURELY_UNSET_VARIABLE")), QString());
}

}  // namespace
