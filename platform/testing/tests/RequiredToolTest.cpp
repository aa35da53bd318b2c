#include "platform/testing/RequiredTool.h"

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
