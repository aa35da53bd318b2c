/*
 * Checks that looking up a needed program, file or Python module reports a missing one together
 * with its package, and that X servers started together do not share a display.
 * FindRequiredProgram returns the path and leaves its message in an out argument, while the
 * CheckRequired functions return the message itself, empty when nothing is missing. The display
 * test starts all its processes before it waits for the first, so that their startups can overlap.
 */
#include "platform/testing/RequiredTool.h"

#include "platform/testing/Waiting.h"

#include <QProcess>
#include <QSet>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace suite::testing;

TEST(RequiredToolTest, MissingProgramIsNamedWithItsPackage) {
    QString failure;
    EXPECT_TRUE(FindRequiredProgram(QStringLiteral("suite-no-such-program"), QStringLiteral("suite-tools"), failure)
                    .isEmpty());
    EXPECT_TRUE(failure.contains(QStringLiteral("suite-no-such-program"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("suite-tools"))) << failure.toStdString();
}

TEST(RequiredToolTest, ProgramOnThePathIsFoundWithItsFullPath) {
    SUITE_REQUIRE_PROGRAM(shell, "sh", "dash");
    EXPECT_TRUE(shell.startsWith(u'/'));
}

TEST(RequiredToolTest, MissingFileAndPythonModuleAreNamedWithTheirPackages) {
    const QString file = CheckRequiredFile(QStringLiteral("/nonexistent/file"), QStringLiteral("suite-data"));
    EXPECT_TRUE(file.contains(QStringLiteral("/nonexistent/file")) && file.contains(QStringLiteral("suite-data")))
        << file.toStdString();
    EXPECT_TRUE(CheckRequiredFile(QStringLiteral("/bin/sh"), QStringLiteral("dash")).isEmpty());
    const QString module =
        CheckRequiredPythonModule(QStringLiteral("suite_no_such_module"), QStringLiteral("python3-suite"));
    EXPECT_TRUE(module.contains(QStringLiteral("suite_no_such_module")) && module.contains(QStringLiteral("python3-suite")))
        << module.toStdString();
}

// Tests that need a display start their X servers at the same moment under a loaded ctest: each run gets a display
// of its own (the server chooses it), answers with the command's code.
TEST(RequiredToolTest, RunsOnXServersStartedAtOnceEachGetADisplayOfTheirOwn) {
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 6; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        // QProcess passes the arguments without a shell, so $DISPLAY is expanded by the inner sh,
        // with the value xvfb-run set for it. The code 7 tells the command's own end from a plain
        // success or a common failure code.
        runs.back()->start(xvfbRun, {QStringLiteral("-s"), QStringLiteral("-screen 0 320x240x24"), QStringLiteral("sh"),
                                     QStringLiteral("-c"), QStringLiteral("printf %s \"$DISPLAY\"; exit 7")});
    }
    QSet<QString> displays;
    for (const auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(kDeadlineMs)) << "a run on an X server of its own did not end";
        EXPECT_EQ(run->exitCode(), 7) << run->readAllStandardError().toStdString();
        const QString display = QString::fromUtf8(run->readAllStandardOutput());
        EXPECT_TRUE(display.startsWith(u':')) << display.toStdString();
        // The set drops duplicates, so its size is 6 only if all six displays differ.
        displays.insert(display);
    }
    EXPECT_EQ(displays.size(), 6) << "two runs shared a display";
}
