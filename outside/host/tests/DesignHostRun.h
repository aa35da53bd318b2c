#pragma once

// Runs design-host as the host's design library would be run, for the tests of the host and of the plug-ins:
// the per-user data under a data home of the test's own, no screen, error output passed through.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace outside::host::testing {

struct DesignHostRun {
    int exitCode = -1;  // -1 when the host did not end within a minute (it is then killed)
    QString out;
};

// Each run has a runtime folder of its own, where the printer layer and the print utility beside the
// host exchange their files: runs side by side never read each other's.
inline DesignHostRun RunDesignHost(const QString& program, const QString& dataHome, const QStringList& arguments) {
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(program, arguments);
    DesignHostRun r;
    if (!host.waitForFinished(60000)) {
        host.kill();
        host.waitForFinished();
        return r;
    }
    r.exitCode = host.exitCode();
    r.out = QString::fromLocal8Bit(host.readAllStandardOutput());
    return r;
}

}  // namespace outside::host::testing
