#include "platform/testing/OutsideProgram.h"

#include <QElapsedTimer>
#include <QProcess>

namespace suite::testing {

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& folder, int timeoutMs,
                      bool keepOutput) {
    ProgramRun run;
    QProcess process;
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    if (!keepOutput) process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) return run;
    run.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = run.finished ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

}  // namespace suite::testing
