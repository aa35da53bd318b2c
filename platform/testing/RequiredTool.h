#pragma once

// Tests that start another program, read a file another package installs or import a Python module say which
// Debian package brings it. When it is missing, the test fails with a message naming the program and its
// package: never a silent skip, never a wait that ends in a timeout. ./dev installs every package named here;
// a new one goes into its package list too.

#include <QString>

#include <gtest/gtest.h>

namespace suite::testing {

// The full path of the program found on PATH, or empty with `failure` set to the message to report.
QString FindRequiredProgram(const QString& program, const QString& package, QString& failure);
// Empty when the file exists, else the message to report.
QString CheckRequiredFile(const QString& path, const QString& package);
// Empty when /usr/bin/python3 imports the module, else the message to report.
QString CheckRequiredPythonModule(const QString& module, const QString& package);
// The launcher that runs a command on an X server of its own (platform/testing/x-server-run: xvfb-run's arguments,
// the server choosing its display itself), or empty with `failure` set when the server or xauth is missing.
QString FindXServerRun(QString& failure);
// Empty when Qt runs on an X display (the platform named is "xcb"), else the message to report.
QString CheckDisplay(const QString& platformName);

}  // namespace suite::testing

// const QString gdbus = ...: the program's path; the test stops with a failure when it is missing.
#define SUITE_REQUIRE_PROGRAM(variable, program, package)                                                    \
    QString variable##RequireFailure_;                                                                       \
    const QString variable = ::suite::testing::FindRequiredProgram(QStringLiteral(program),                  \
                                                                   QStringLiteral(package),                  \
                                                                   variable##RequireFailure_);               \
    ASSERT_FALSE(variable.isEmpty()) << variable##RequireFailure_.toStdString()

// const QString xvfbRun = ...: the launcher of a command on an X server of its own; the test stops when the X
// server or xauth is missing.
#define SUITE_REQUIRE_X_SERVER(variable)                                                                     \
    QString variable##RequireFailure_;                                                                       \
    const QString variable = ::suite::testing::FindXServerRun(variable##RequireFailure_);                    \
    ASSERT_FALSE(variable.isEmpty()) << variable##RequireFailure_.toStdString()

#define SUITE_REQUIRE_FILE(path, package)                                                                    \
    do {                                                                                                     \
        const QString failure_ = ::suite::testing::CheckRequiredFile(path, QStringLiteral(package));          \
        ASSERT_TRUE(failure_.isEmpty()) << failure_.toStdString();                                           \
    } while (false)

#define SUITE_REQUIRE_PYTHON_MODULE(module, package)                                                         \
    do {                                                                                                     \
        const QString failure_ = ::suite::testing::CheckRequiredPythonModule(QStringLiteral(module),          \
                                                                             QStringLiteral(package));        \
        ASSERT_TRUE(failure_.isEmpty()) << failure_.toStdString();                                           \
    } while (false)

// A test that needs an X display (windows of other programs, the focus, a GL context) is in a suite named
// ...OnDisplay, which CTest runs on an X server of its own; anywhere else it stops with a failure naming the package.
// The test program includes <QGuiApplication>.
#define SUITE_REQUIRE_DISPLAY()                                                                               \
    do {                                                                                                     \
        const QString failure_ = ::suite::testing::CheckDisplay(QGuiApplication::platformName());             \
        ASSERT_TRUE(failure_.isEmpty()) << failure_.toStdString();                                           \
    } while (false)
