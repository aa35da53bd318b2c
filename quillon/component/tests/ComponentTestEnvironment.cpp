/*
 * Points the data, configuration, shared and machine settings paths at a temporary folder for the
 * whole test program, and reads back the session log written there. A static initializer registers
 * the environment and the listener, so linking the file is enough. The folder exists from SetUp to
 * TearDown, and ComponentTestRoot may be called only in between. The log is shut down before its
 * file or folder is removed.
 */
#include "quillon/component/tests/ComponentTestEnvironment.h"

#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillon::testing {

namespace {

// A static inside a function is built on first use, whatever the order of initialization across
// files. The pointer is null before SetUp and after TearDown.
std::unique_ptr<QTemporaryDir>& componentTestDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

class ComponentEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        componentTestDir() = std::make_unique<QTemporaryDir>();
        const QString root = componentTestDir()->path();
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
        qputenv("QUILLON_SHARED_DATA_DIR", (root + QStringLiteral("/shared")).toLocal8Bit());
        qputenv("QUILLON_MACHINE_SETTINGS", (root + QStringLiteral("/machine/settings.json")).toLocal8Bit());
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does.
        static int argc = 1;
        static char name[] = "quillon_component_tests";
        static char* argv[] = {name, nullptr};
        // Left alive to the end of the process: Qt's own globals go after it.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void TearDown() override {
        SystemLog::Shutdown();
        componentTestDir().reset();
    }
};

// Each test starts with no session log.
class ComponentLogListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        SystemLog::Shutdown();
        if (componentTestDir())
            QFile::remove(SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName));
    }
};

// GoogleTest takes ownership of both objects, so nothing here deletes them.
const bool componentEnvironmentRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new ComponentEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ComponentLogListener);
    return true;
}();

}  // namespace

QString ComponentTestRoot() {
    return componentTestDir()->path();
}

QStringList SessionLogLines() {
    const QString file = SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName);
    return QFile::exists(file) ? ReadUtf16Lines(file) : QStringList();
}

QStringList SessionLogLinesWith(const QString& text) {
    return SessionLogLines().filter(text);
}

}  // namespace quillon::testing
