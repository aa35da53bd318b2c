/*
 * Looks up what a test needs from the machine and turns each absence into a message for the test
 * to report. An empty message means the thing was found; the two functions that return a path hand
 * the message back through `failure` instead. The Python check builds on the program lookup and
 * then runs the interpreter through RunProgram.
 */
#include "platform/testing/RequiredTool.h"

#include "platform/testing/OutsideProgram.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace suite::testing {

namespace {

QString missing(const QString& what, const QString& package) {
    return QStringLiteral("%1 is not installed; it comes with the Debian package %2 (./dev test installs it: "
                          "apt-get install %2)")
        .arg(what, package);
}

}  // namespace

QString FindRequiredProgram(const QString& program, const QString& package, QString& failure) {
    // The system's own programs first: a per-user copy (a Python of a version manager, say) may lack the
    // modules the package installs for the system's.
    QString path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (path.isEmpty()) path = QStandardPaths::findExecutable(program);
    // Success clears `failure`, so a caller can pass the same string to several lookups in a row.
    failure = path.isEmpty() ? missing(QStringLiteral("The program ") + program, package) : QString();
    return path;
}

QString CheckRequiredFile(const QString& path, const QString& package) {
    return QFileInfo::exists(path) ? QString() : missing(QStringLiteral("The file ") + path, package);
}

QString CheckRequiredPythonModule(const QString& module, const QString& package) {
    QString failure;
    const QString python = FindRequiredProgram(QStringLiteral("python3"), QStringLiteral("python3"), failure);
    if (python.isEmpty()) return failure;
    const ProgramRun probe = RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import ") + module}, {}, 60000);
    // A probe that timed out, crashed or did not start says nothing about the module, so the
    // message names no package.
    if (!probe.finished) return QStringLiteral("python3 did not answer whether it has ") + module;
    if (probe.exitCode == 0) return QString();
    // Python's own error text follows, since an import can also fail inside a module that is
    // installed.
    return missing(QStringLiteral("The Python module ") + module, package) + QStringLiteral(": ") +
           QString::fromLocal8Bit(probe.errors).trimmed();
}

QString FindXServerRun(QString& failure) {
    if (FindRequiredProgram(QStringLiteral("Xvfb"), QStringLiteral("xvfb"), failure).isEmpty()) return {};
    // Reached only when Xvfb was found, so `failure` names the first of the two that is missing.
    if (FindRequiredProgram(QStringLiteral("xauth"), QStringLiteral("xauth"), failure).isEmpty()) return {};
    // SUITE_SOURCE_DIR must be a string literal, as it is joined to the path at compile time.
    return QStringLiteral(SUITE_SOURCE_DIR "/platform/testing/x-server-run");
}

QString CheckDisplay(const QString& platformName) {
    if (platformName == QLatin1String("xcb")) return QString();
    return QStringLiteral("This test needs an X display, and Qt runs on \"%1\": a test of a suite named ...OnDisplay "
                          "runs on an X server of its own, which comes with the Debian package xvfb (./dev test installs it: "
                          "apt-get install xvfb); alone: platform/testing/x-server-run env QT_QPA_PLATFORM=xcb "
                          "<test program>")
        .arg(platformName);
}

}  // namespace suite::testing
