// The data file the plug-in writes (an INI of the calculation's input and results): a write the disk refuses or a
// folder the user may not change raises the plug-in's error and leaves the old file and its folder as they were.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "plugins/common/PluginError.h"
#include "plugins/drivax/IniFile.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"

namespace plugins::drivax {
namespace {

namespace st = suite::testing;

class DataFileWritesTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(QStringLiteral("привод.ini")); }
    bool written(int keys) {
        IniFile ini;
        for (int i = 0; i < keys; ++i)
            ini.SetValue(QStringLiteral("Result"), QStringLiteral("Key%1").arg(i), QStringLiteral("значение %1").arg(i));
        try {
            ini.Save(file());
            return true;
        } catch (const PluginError&) {
            return false;
        }
    }
    QTemporaryDir dir;
};

TEST_F(DataFileWritesTest, AWriteTheDiskRefusesRaisesAndKeepsTheOldFile) {
    ASSERT_TRUE(written(300));
    st::ExpectRefusedUnderFileSizeLimit(dir.path(), [&] { return written(301); }, 2048);
}

TEST_F(DataFileWritesTest, AWriteIntoAReadOnlyFolderRaisesAndKeepsTheOldFile) {
    SUITE_RUN_UNPRIVILEGED();
    ASSERT_TRUE(written(3));
    st::ExpectRefusedInReadOnlyFolder(dir.path(), [&] { return written(4); });
}

}  // namespace
}  // namespace plugins::drivax
