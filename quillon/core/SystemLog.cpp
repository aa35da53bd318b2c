/*
 * Appends lines to a log file through one process-wide state that holds the current name, the
 * prefix and the open stream. The SystemLog methods write to whatever file is current, while the
 * free event, warning and fatal functions first make their own file current and swallow failures.
 * Both end in writeLine, which opens the file on demand through openLog and has it started again
 * once it has grown too large. Without a current name no line is written.
 */
#include "quillon/core/SystemLog.h"

#include "quillon/core/Errors.h"
#include "quillon/core/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <memory>

namespace quillon {

namespace {

enum class LogLevel { Fatal, Error, Event, Warning };

// A name without a stream is a normal state, left by Init and switchTo; the next line written
// opens the file.
struct LogState {
    QString fileName;
    QString prefix;
    std::unique_ptr<QFile> stream;
    bool hadError = false;
};

LogState& logState() {
    static LogState state;
    return state;
}

QString levelWord(LogLevel level) {
    switch (level) {
    case LogLevel::Fatal: return QStringLiteral("FATAL");
    case LogLevel::Error: return QStringLiteral("ERROR");
    case LogLevel::Event: return QStringLiteral("EVENT");
    case LogLevel::Warning: return QStringLiteral("WARNG");
    }
    return {};
}

QString linePrefix() {
    return logState().prefix.isEmpty() ? QStringLiteral(" ") : logState().prefix;
}

// Date and time as the user's locale writes them: short date, long time.
QString timeStamp() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(now.time(), QLocale::LongFormat);
}

QByteArray utf16Bytes(const QString& line) {
    return EncodeUtf16Le(line + QStringLiteral("\r\n"));
}

bool isNewFileNeeded(const QString& fileName) {
    QFile file(fileName);
    if (!file.exists())
        return true;
    // A file that exists but can't be read is not replaced; openLog then tries to append to it and
    // raises when that fails too.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < 2 || size > kLogSizeLimit)
        return true;
    return file.read(2) != QByteArray("\xFF\xFE", 2);
}

void closeStream() {
    logState().stream.reset();
}

// Opens the file for appending; a new file gets the mark and the first line. False when nothing was opened.
bool openLog(const QString& fileName, bool newFile) {
    if (fileName.isEmpty())
        return false;
    const QFileInfo info(fileName);
    if (!info.exists() && !QDir().mkpath(info.absolutePath()))
        throw SilentAbort(QStringLiteral("Can't force directory \"%1\"").arg(info.absolutePath()));
    // The old stream must be closed before its file is deleted or rebuilt. The new one is stored
    // only after a successful open, so a raise from here on leaves no stream and the next line
    // tries again.
    closeStream();

    auto file = std::make_unique<QFile>(fileName);
    bool create = newFile || !file->exists();
    // An old file that can't be deleted is written on rather than lost.
    if (newFile && file->exists() && !file->remove())
        create = false;
    if (create) {
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw SilentAbort(QStringLiteral("Can't create log file \"%1\": %2").arg(fileName, file->errorString()));
        const QByteArray first = QByteArray("\xFF\xFE", 2)
                                 + utf16Bytes(linePrefix() + QLatin1Char('|') + timeStamp()
                                              + QStringLiteral("|---Log created---|"));
        const bool written = file->write(first) == first.size();
        file->close();
        if (!written)
            throw SilentAbort(QStringLiteral("Can't write log file \"%1\"").arg(fileName));
    }
    // Appending writes every line at the end even when another process wrote in between.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append))
        throw SilentAbort(QStringLiteral("Can't open log file \"%1\": %2").arg(fileName, file->errorString()));
    logState().stream = std::move(file);
    return true;
}

void writeLine(LogLevel level, const QString& subject, const QString& id) {
    LogState& state = logState();
    QString line = linePrefix() + QLatin1Char('|') + timeStamp() + QLatin1Char('|') + levelWord(level)
                   + QLatin1Char('|') + subject;
    if (!id.isEmpty())
        line += QStringLiteral(" [") + id + QLatin1Char(']');
    line += QLatin1Char('|');

    // The size is checked before the line is added, so a line may carry the file past the limit.
    // Closing the stream sends the next step through isNewFileNeeded, which finds the file too
    // large and has it started again.
    if (state.stream && state.stream->size() > kLogSizeLimit)
        closeStream();
    if (!state.stream && !openLog(state.fileName, isNewFileNeeded(state.fileName)))
        return;
    const QByteArray bytes = utf16Bytes(line);
    if (state.stream->write(bytes) != bytes.size())
        state.hadError = true;
    // Flushing hands each line to the system at once, so it does not stay in the buffer of a
    // process that then dies.
    state.stream->flush();
}

// Makes the file current, closing the open one when it is another.
void switchTo(const QString& fileName) {
    LogState& state = logState();
    if (state.fileName == fileName)
        return;
    closeStream();
    state.fileName = fileName;
}

}  // namespace

void SystemLog::Init(const QString& aLogFileName, const QString& aPrefix, bool aNewLog) {
    LogState& state = logState();
    // The name is cleared first and set only after openLog succeeds, so a failed Init leaves no
    // current file.
    state.fileName.clear();
    NoErrors();
    // The prefix must be set before openLog, which writes it into the first line of a new file.
    state.prefix = aPrefix;
    closeStream();
    if (openLog(aLogFileName, aNewLog || isNewFileNeeded(aLogFileName)))
        state.fileName = aLogFileName;
    // The next line written reopens the file by the test of isNewFileNeeded alone, so aNewLog does
    // not start it a second time.
    closeStream();
}

void SystemLog::NoErrors() {
    logState().hadError = false;
}

void SystemLog::Truth(bool aCondition, const QString& aExceptionMessage) {
    if (!aCondition)
        throw SilentAbort(aExceptionMessage);
}

void SystemLog::Fatal(const QString& subject, int errId) {
    writeLine(LogLevel::Fatal, subject, QString::number(errId));
}

void SystemLog::Fatal(const QString& subject) {
    throw SilentAbort(subject);
}

void SystemLog::Error(const QString& subject, int errId, bool aRaise) {
    // The line is written before the raise, so the log already holds it when the caller unwinds.
    writeLine(LogLevel::Error, subject, QString::number(errId));
    if (aRaise)
        throw SilentAbort(subject);
}

void SystemLog::Event(const QString& subject) {
    writeLine(LogLevel::Event, subject, QString());
}

void SystemLog::Warning(const QString& subject, int warnId) {
    writeLine(LogLevel::Warning, subject, QString::number(warnId));
}

QString SystemLog::GetPath(DestinationDir aDest) {
    QString base;
    switch (aDest) {
    case DestinationDir::ddAppData:
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case DestinationDir::ddNearDll:
        // The fallback serves only when the variable is unset; a variable set to nothing gives an
        // empty base, which raises below.
        base = qEnvironmentVariable("QUILLON_SHARED_DATA_DIR", QStringLiteral("/var/lib"));
        break;
    default:
        return {};
    }
    // Only the base folder is made here; the subfolders appended on return are made by openLog.
    // The qualified name is needed because Error alone means the SystemLog method in this scope.
    if (base.isEmpty() || !QDir().mkpath(base))
        throw quillon::Error(QStringLiteral("Can't find the data folder \"%1\"").arg(base));
    return QDir(base).absolutePath() + QStringLiteral("/Zorvan/Norvex/");
}

QString SystemLog::CurrentFileName() {
    return logState().fileName;
}

void SystemLog::Shutdown() {
    closeStream();
    logState() = LogState();
}

namespace {

template <typename Write>
void logTo(const QString& logFileName, DestinationDir dest, Write write) {
    try {
        // GetPath stands inside the try because it can raise. The file stays current after the
        // call, so later SystemLog methods write to it as well.
        switchTo(SystemLog::GetPath(dest) + logFileName);
        write();
    } catch (...) {
        // The log must never be the reason an operation fails.
    }
}

}  // namespace

void SystemLogEvent(const QString& subject, const QString& logFileName, DestinationDir dest) {
    logTo(logFileName, dest, [&] { SystemLog::Event(subject); });
}

void SystemLogWarning(const QString& subject, const QString& logFileName, DestinationDir dest) {
    // Calls writeLine directly, because SystemLog::Warning would add an ID to the line.
    logTo(logFileName, dest, [&] { writeLine(LogLevel::Warning, subject, QString()); });
}

void SystemLogFatal(const QString& subject, const QString& logFileName, DestinationDir dest) {
    logTo(logFileName, dest, [&] { writeLine(LogLevel::Fatal, subject, QString()); });
}

void SystemLogTruth(bool aCondition, const QString& aExceptionMessage) {
    // Bypasses logTo, which would swallow the exception meant for the caller.
    SystemLog::Truth(aCondition, aExceptionMessage);
}

}  // namespace quillon
