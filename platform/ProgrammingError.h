#pragma once
// Programming errors a program meets at run time and survives (work queued for a follow-up nobody keeps): they are
// reported, never raised, since the user's action that met one is not at fault. A program says where its reports go
// (the catalog program: a warning in its trace log); every test program makes one a failure of the running test
// (platform/testing/ProgrammingErrors.cpp); without either they go to Qt's warnings.

#include <QString>
#include <QtGlobal>

#include <utility>

namespace suite {

using ProgrammingErrorReport = void (*)(const QString& where, const QString& text);

inline ProgrammingErrorReport& programmingErrorReportSlot() {
    static ProgrammingErrorReport report = nullptr;
    return report;
}

// The report of this process; none gives Qt's warnings back.
inline void setProgrammingErrorReport(ProgrammingErrorReport report) { programmingErrorReportSlot() = report; }

inline void reportProgrammingError(const QString& where, const QString& text) {
    if (const ProgrammingErrorReport report = programmingErrorReportSlot()) report(where, text);
    else qWarning("%s: %s", qUtf8Printable(where), qUtf8Printable(text));
}

}  // namespace suite
