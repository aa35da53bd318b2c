// The print utility's stand-in as the printer layer starts it: "kestrin Open" with the user's runtime
// folder, where it leaves the three capability files that the plug-ins read.
#include "plugins/spring/PrinterCapabilities.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace plugins::spring;

// Returns the program's exit code, or -1 when it has not finished within 30 seconds, a value apart
// from the 0, 1 and 2 that its `main` returns.
int runKestrin(const QString& runtimeFolder, const QStringList& arguments = {QStringLiteral("Open")}) {
    QProcess kestrin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Replaces just this one variable, so the child works in the test's temporary folder and not
    // in the real runtime folder of whoever runs the tests.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    kestrin.setProcessEnvironment(env);
    kestrin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kestrin.start(QStringLiteral(KESTRIN_PATH), arguments);
    if (!kestrin.waitForFinished(30000)) {
        kestrin.kill();
        return -1;
    }
    return kestrin.exitCode();
}

class KestrinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        folder = PrivateFolder(runtime.path());
        ASSERT_FALSE(folder.isEmpty());
    }
    QTemporaryDir runtime;
    QString folder;
};

TEST_F(KestrinTest, WritesTheThreeFilesThatThePluginsRead) {
    // Put there before the run, so that its absence afterwards shows that the run removed it.
    QFile mark(folder + UtilityMarkFile);
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    ASSERT_EQ(runKestrin(runtime.path()), 0);
    EXPECT_FALSE(QFile::exists(folder + UtilityMarkFile)) << "the utility's own mark goes";
    for (const QString& name : {CapabilityIdFile, PaperNamesFile, BinNamesFile}) {
        EXPECT_TRUE(QFile::exists(folder + name)) << name.toStdString();
    }
    // Masks the group and other read bits: a file with mode 0600 gives 0 here, one with 0644 does
    // not.
    EXPECT_EQ(QFile::permissions(folder + CapabilityIdFile) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    PrinterCapabilities read;
    // Reading also deletes the files, so the checks on existence and permissions must come before
    // this call.
    ASSERT_EQ(ReadCapabilityFiles(folder, read), CapabilityRead::Read);
    EXPECT_GT(read.paperWidth, 0);
    EXPECT_GT(read.paperHeight, 0);
    EXPECT_GT(read.paperCount, 0);
    EXPECT_EQ(read.paperNames.size(), read.paperCount) << "one name per paper size";
    ASSERT_FALSE(read.binNames.isEmpty());
    EXPECT_EQ(read.binNames.first(), QStringLiteral("По умолчанию"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0) << "read files are deleted";
}

TEST_F(KestrinTest, LeavesAnExistingCapabilityFileAlone) {
    QFile id(folder + CapabilityIdFile);
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    id.write("1000\r\n2000\r\n");
    id.close();
    // The run still counts as a success: finding a capability file already there is no error.
    ASSERT_EQ(runKestrin(runtime.path()), 0);
    ASSERT_TRUE(id.open(QIODevice::ReadOnly));
    EXPECT_EQ(id.readAll(), QByteArray("1000\r\n2000\r\n"));
}

TEST_F(KestrinTest, RefusesAnUnknownCommandAndAFolderOthersMayEnter) {
    // The argument check ends this run before the layer is made, while the folder is still
    // private.
    EXPECT_EQ(runKestrin(runtime.path(), {QStringLiteral("Close")}), 2);
    // Adds to the present bits, so the owner keeps full access and the refusal can come just from
    // what others may do.
    QFile::setPermissions(runtime.path(), QFile::permissions(runtime.path()) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    EXPECT_EQ(runKestrin(runtime.path()), 1);
    EXPECT_FALSE(QFile::exists(folder + CapabilityIdFile));
}

}  // namespace
