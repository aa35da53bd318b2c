#pragma once

// Runs another program the way tests and benchmarks compare against one: with its arguments as a list (no
// shell), in a folder of the caller's choosing, timed from its start to its end.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

namespace suite::testing {

struct ProgramRun {
    bool finished = false;  // it started and ended by itself within the time allowed
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
    double seconds = 0;     // from the start of the process to its end
};

// Without keepOutput the program's standard output goes to /dev/null (for programs that write much).
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& folder = QString(),
                      int timeoutMs = 600000, bool keepOutput = true);

// Runs a program while this process keeps serving its own events (a bus service of the test that the program
// calls): waits on the program's end, not by polling it, so an end seen by the event loop is never missed.
ProgramRun RunProgramServingEvents(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

// The next whole line a started program writes to its standard output (without the line end): waits for the data
// of the line, never for a time. Empty when the program ended or the deadline passed first.
QByteArray WaitForLine(QProcess& process, int timeoutMs = 60000);

}  // namespace suite::testing
