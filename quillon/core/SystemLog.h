#pragma once
// The component's session log: the file its failures, warnings and events are written to, so that what went
// wrong at a user's desk can be read afterwards.
//
//   SystemLogWarning(QStringLiteral("Error in initTranslator: ") + message);

#include <QString>

namespace quillon {

// Where the session log lies: the user's data folder or the all-users one, each followed by
// "Zorvan/Norvex/".
enum class DestinationDir { ddAppData = 0, ddNearDll = 1 };

inline constexpr char kLogFileName[] = "Quillon.log";
inline constexpr char kLogPrefix[] = "L";
// A log file larger than this is started again.
inline constexpr qint64 kLogSizeLimit = 10485760;

// The session log: one UTF-16 little-endian file with the mark FF FE and CR LF line ends. Its first line is
// "<prefix>|<date time>|---Log created---|", every further line "<prefix>|<date time>|<LEVEL>|<subject>
// [<id>]|" (the id part only when an id is given; an empty prefix is written as one blank). Several processes
// may append to the same file; their lines interleave.
//
// Process-wide state, used from the host's calling thread only.
class SystemLog {
public:
    // Opens (creating when needed) the file; a new file is started when aNewLog is true, when the file is
    // missing, shorter than 2 bytes, larger than the limit or lacks the mark. Raises SilentAbort when the
    // folder can't be made or the file can't be opened.
    static void Init(const QString& aLogFileName, const QString& aPrefix, bool aNewLog);
    static void NoErrors();
    // Raises SilentAbort with the message when the condition is false; writes nothing.
    static void Truth(bool aCondition, const QString& aExceptionMessage);
    static void Fatal(const QString& subject, int errId);
    // Raises SilentAbort carrying the subject; writes nothing.
    [[noreturn]] static void Fatal(const QString& subject);
    static void Error(const QString& subject, int errId, bool aRaise);
    static void Event(const QString& subject);
    static void Warning(const QString& subject, int warnId);
    // The folder of the destination with a trailing "/"; the data folder itself is created when missing.
    // The all-users folder is "/var/lib" unless the environment variable QUILLON_SHARED_DATA_DIR names
    // another. Raises Error when the folder can't be had.
    static QString GetPath(DestinationDir aDest);

    // The file now written to (empty until Init or a free routine succeeded).
    static QString CurrentFileName();
    // Closes the file and forgets the state, as unloading the component does.
    static void Shutdown();
};

// The common entry points: switch the log to GetPath(dest) + logFileName and write the line. They never
// raise: a failure of the log itself is swallowed.
void SystemLogEvent(const QString& subject, const QString& logFileName = QLatin1String(kLogFileName),
                    DestinationDir dest = DestinationDir::ddAppData);
void SystemLogWarning(const QString& subject, const QString& logFileName = QLatin1String(kLogFileName),
                      DestinationDir dest = DestinationDir::ddAppData);
void SystemLogFatal(const QString& subject, const QString& logFileName = QLatin1String(kLogFileName),
                    DestinationDir dest = DestinationDir::ddAppData);
void SystemLogTruth(bool aCondition, const QString& aExceptionMessage);

}  // namespace quillon
