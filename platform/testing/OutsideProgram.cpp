/*
 * Starts a child process, waits for its end under a time limit and gathers exit code, output and
 * duration into one ProgramRun. RunProgram blocks the caller, while RunProgramServingEvents waits
 * in a nested event loop. Both kill a program that outlasts its limit before they read what it
 * wrote. WaitForLine works on a process its caller has started.
 */
#include "platform/testing/OutsideProgram.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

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
    // A failed start returns the defaults: not finished, exit code -1, zero seconds. The wait
    // below gets the full timeoutMs again.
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

ProgramRun RunProgramServingEvents(const QString& program, const QStringList& arguments, int timeoutMs) {
    // Without an application object there are no events to serve.
    if (!QCoreApplication::instance()) return RunProgram(program, arguments, QString(), timeoutMs);
    ProgramRun run;
    QProcess process;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that fails to start never emits finished; without this the loop would run until
    // the limit.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    limit.start(timeoutMs);
    // "finished" comes only from the event loop, so it cannot pass before the loop runs.
    if (process.state() != QProcess::NotRunning) loop.exec();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    // After a failed start the state is NotRunning too and the exit status still reads NormalExit,
    // so the error is checked as well.
    run.finished = process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart &&
                   process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = run.finished ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

QByteArray WaitForLine(QProcess& process, int timeoutMs) {
    process.setReadChannel(QProcess::StandardOutput);
    // One deadline spans all the waits: of 60000 ms, a partial line after 20000 leaves the next
    // wait at most 40000.
    const QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired() ||
            !process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    // A last piece of output without a line end counts as no line.
    if (!process.canReadLine()) return {};
    QByteArray line = process.readLine();
    if (line.endsWith('\n')) line.chop(1);
    return line;
}

}  // namespace suite::testing
