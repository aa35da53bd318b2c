/*
 * Writes to the session log through the free routines and through the SystemLog class, then reads
 * the file back to check its lines. The free routines work without a call of Init and then use the
 * path given by userLogFile(). The log is static state; the listener in TestEnvironment.cpp closes
 * it before each test, which is why tests that need an existing file create it themselves.
 */
#include "platform/testing/RequiredTool.h"
#include "TestEnvironment.h"

#include "quillon/core/Errors.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace quillon;

namespace {

QString userLogFile() {
    // GetPath returns the folder with a trailing separator, so the file name can be appended
    // directly.
    return SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName);
}

QByteArray readBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(QuillonSystemLogTest, FirstWriteCreatesFolderMarkFirstLineAndEventLine) {
    const QString fileName = userLogFile();
    // The folder must be missing at first, or the test would not show that the log creates it.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(fileName).absolutePath()));
    SystemLog::Init(fileName, QStringLiteral("L"), false);
    SystemLogEvent(QStringLiteral("Session started"));

    const QByteArray bytes = readBytes(fileName);
    ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE", 2)));
    const QStringList lines = ReadUtf16Lines(fileName);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("L|")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("|---Log created---|")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("L|")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("|EVENT|Session started|")));
    // The length is given because the literal contains zero bytes; without it QByteArray would
    // stop after the "\r".
    EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
}

TEST(QuillonSystemLogTest, FileReadsBackWithIconv) {
    // The macro provides the variable iconv used below. An outside decoder checks the encoding
    // independently of ReadUtf16Lines.
    SUITE_REQUIRE_PROGRAM(iconv, "iconv", "libc-bin");
    SystemLogWarning(QStringLiteral("Ошибка соединения"));
    QProcess process;
    // Plain "UTF-16" names no byte order, so iconv takes it from the mark at the start of the
    // file.
    process.start(iconv, {QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"), QStringLiteral("UTF-8"),
                          userLogFile()});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0);
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("|WARNG|Ошибка соединения|\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("|---Log created---|\r\n")));
}

TEST(QuillonSystemLogTest, ShortFileWithoutMarkIsStartedAgain) {
    const QString fileName = userLogFile();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }
    // The two lines expected below show that "abc" is discarded. The free routine returns
    // normally, whereas SystemLog::Fatal throws.
    SystemLogFatal(QStringLiteral("ERROR IN Connect: refused"));
    const QStringList lines = ReadUtf16Lines(fileName);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("|---Log created---|")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("|FATAL|ERROR IN Connect: refused|")));
}

TEST(QuillonSystemLogTest, FileOverTheLimitIsStartedAgainAtTheNextLine) {
    const QString fileName = userLogFile();
    SystemLogEvent(QStringLiteral("first"));
    // Closes the file, so that the next line has to open it again and meets the new size.
    SystemLog::Shutdown();
    {
        QFile file(fileName);
        // ReadWrite keeps the mark at the start. WriteOnly would empty the file, and it could then
        // be started again for the missing mark instead of its size.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(kLogSizeLimit + 2));
    }
    SystemLogEvent(QStringLiteral("after the limit"));
    EXPECT_LT(QFileInfo(fileName).size(), 1000);
    const QStringList lines = ReadUtf16Lines(fileName);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("|EVENT|after the limit|")));
}

TEST(QuillonSystemLogTest, IdsAndEmptyPrefix) {
    const QString fileName = userLogFile();
    // An empty prefix is written as one blank, so the lines begin with " |".
    SystemLog::Init(fileName, QString(), true);
    SystemLog::Warning(QStringLiteral("slow answer"), 7);
    SystemLog::Event(QStringLiteral("no id"));
    // The ERROR line is written although the call throws.
    EXPECT_THROW(SystemLog::Error(QStringLiteral("raised"), 3, true), SilentAbort);
    EXPECT_THROW(SystemLog::Fatal(QStringLiteral("silent")), SilentAbort);
    EXPECT_THROW(SystemLogTruth(false, QStringLiteral("must hold")), SilentAbort);
    EXPECT_NO_THROW(SystemLogTruth(true, QStringLiteral("must hold")));

    const QStringList lines = ReadUtf16Lines(fileName);
    // The created line plus warning, event and error make four; Fatal and the failed
    // SystemLogTruth threw without adding a line.
    ASSERT_EQ(lines.size(), 4);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral(" |"))) << line.toStdString();
    // An ID is appended to the text in brackets; the event without one gets no brackets.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("|WARNG|slow answer [7]|")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("|EVENT|no id|")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("|ERROR|raised [3]|")));
}

TEST(QuillonSystemLogTest, FreeRoutinesSwallowFailuresOfTheLog) {
    // A file where the folder should be: the log can't be made, and the caller must not notice.
    const QString blocker = SystemLog::GetPath(DestinationDir::ddAppData);
    QDir().mkpath(QFileInfo(blocker.chopped(1)).absolutePath());
    // Cutting off the trailing separator gives the folder's own name, which is now taken by a
    // file.
    QFile file(blocker.chopped(1));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_NO_THROW(SystemLogEvent(QStringLiteral("lost")));
    // The same obstacle is reported when Init is called directly.
    EXPECT_THROW(SystemLog::Init(blocker + QLatin1String(kLogFileName), QStringLiteral("L"), false), SilentAbort);
}
