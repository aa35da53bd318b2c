#pragma once

#include <QFile>
#include <QString>

namespace materials {

// The user's data folder (XDG data home) with a trailing "/" and SubFolder appended; empty when the system
// gives no such folder.
QString GetAppDataFolder(const QString& subFolder);

// The trace log: a text file into which start-up and the automation server write failures that happen
// before or outside any window. The first write of a run replaces the previous log; a run that writes
// nothing leaves it as it was. Lines: a header "[date time]", an empty line, then the written lines; a
// counted line starts with "[Tracer_N] ", N counting from 1 in each run.
class TTracer {
public:
    // The log of this program: <data folder>/Zorvan/<program name>/Tracer/Log.txt.
    TTracer();
    // A log in the given folder (for tests and tools).
    explicit TTracer(const QString& folder);
    ~TTracer();
    TTracer(const TTracer&) = delete;
    TTracer& operator=(const TTracer&) = delete;

    // Writes one line and flushes it to disk. Raises EMaterialsError when the file cannot be created or
    // written; the next write then tries to create it again.
    void Write(const QString& text, bool counted);
    // Writes a text built with QString::arg from Fmt and the arguments.
    template <typename... Args>
    void WriteFmt(const QString& fmt, bool counted, Args&&... args) {
        Write(fmt.arg(std::forward<Args>(args)...), counted);
    }

    // A failure as the program's writers tell one: the place counted, "OriginalMessage: \"<message>\"" and an
    // empty line. Raises as Write does.
    void WriteFailure(const QString& where, const QString& message);
    // The same, for a writer that has nowhere else to go: a log that cannot be written leaves both texts on the
    // error output.
    void WriteFailureOrWarn(const QString& where, const QString& message) noexcept;

    const QString& Folder() const { return folder_; }
    const QString& FileName() const { return fileName_; }
    int Counter() const { return counter_; }
    bool Opened() const { return file_.isOpen(); }

private:
    void Open();

    QFile file_;
    QString folder_;
    QString fileName_;
    int counter_ = 0;
};

// The process-wide trace log of this program, made on first use.
TTracer& GetTracer();

}  // namespace materials
