#include "materials/foundation/Tracer.h"

#include "materials/foundation/Exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QtDebug>

namespace materials {

namespace {

// The program's own name decides the folder, so that each program of the suite keeps its own log.
QString TracerProgramName() {
    QString name = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (name.isEmpty()) return QStringLiteral("materials");
    return QFileInfo(name).completeBaseName();
}

}  // namespace

QString GetAppDataFolder(const QString& subFolder) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) return {};
    return QDir::cleanPath(folder) + QLatin1Char('/') + subFolder;
}

TTracer::TTracer()
    : TTracer(GetAppDataFolder(QStringLiteral("Zorvan")) + QLatin1Char('/') + TracerProgramName() +
              QStringLiteral("/Tracer")) {}

TTracer::TTracer(const QString& folder) : folder_(folder), fileName_(folder + QStringLiteral("/Log.txt")) {}

TTracer::~TTracer() { file_.close(); }

void TTracer::Open() {
    if (!QDir().mkpath(folder_))
        throw EMaterialsError(QStringLiteral("Не удалось создать папку журнала \"%1\"").arg(folder_));
    // The first write of a run replaces the log of the previous run.
    // The log may name files, users and catalogs: it is readable by its owner alone. A log left by an earlier
    // version with wider rights is removed, so that the new one is made with these.
    file_.setFileName(fileName_);
    QFile::remove(fileName_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EMaterialsError(QStringLiteral("Не удалось открыть журнал \"%1\": %2").arg(fileName_, file_.errorString()));
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    const QString header = QStringLiteral("[%1 %2]\n\n")
                               .arg(locale.toString(now.date(), QLocale::ShortFormat),
                                    locale.toString(now.time(), QLocale::LongFormat));
    const QByteArray headerBytes = header.toUtf8();
    if (file_.write(headerBytes) != headerBytes.size()) {
        file_.close();
        throw EMaterialsError(QStringLiteral("Не удалось записать журнал \"%1\"").arg(fileName_));
    }
}

void TTracer::Write(const QString& text, bool counted) {
    if (!file_.isOpen()) Open();
    QString line;
    if (counted) line = QStringLiteral("[Tracer_%1] ").arg(++counter_);
    line += text;
    line += QLatin1Char('\n');
    // Flushed at once: the log matters most when the program is about to fail.
    // A line longer than the file's buffer is written at once: a write cut short shows only in its count.
    const QByteArray bytes = line.toUtf8();
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        throw EMaterialsError(QStringLiteral("Не удалось записать журнал \"%1\"").arg(fileName_));
}

void TTracer::WriteFailure(const QString& where, const QString& message) {
    Write(where, true);
    WriteFmt(QStringLiteral("OriginalMessage: \"%1\""), false, message);
    Write(QString(), false);
}

void TTracer::WriteFailureOrWarn(const QString& where, const QString& message) noexcept {
    try {
        WriteFailure(where, message);
    } catch (const std::exception& traceError) {
        qWarning().noquote() << where << message << ErrorMessageOf(traceError);
    }
}

TTracer& GetTracer() {
    static TTracer tracer;
    return tracer;
}

}  // namespace materials
