#pragma once

// Runs design-host as the host's design library would be run, for the tests of the host and of the plug-ins:
// the per-user data under a data home of the test's own, no screen, error output passed through.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace outside::host::testing {

struct DesignHostRun {
    int exitCode = -1;  // -1 when the host did not end within a minute (it is then killed)
    QString out;
};

inline DesignHostRun RunDesignHost(const QString& program, const QString& dataHome, const QStringList& arguments) {
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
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
