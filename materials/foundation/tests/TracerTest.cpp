/*
 * Checks the run log against real files in a temporary folder, with each TTracer object standing
 * for one run of the program. A case makes a tracer, writes, and compares the lines that
 * TracerLogLines reads back. The first write opens the file, not the constructor, so the old log
 * is replaced only once there is something to put in its place. A failed open or a line written
 * only in part must surface as EMaterialsError.
 */
#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"
#include "platform/testing/WriteFaults.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FoundationTestPrinters.h"

using namespace materials;

namespace {
// A file that cannot be opened gives an empty list, so a missing log shows up as a wrong size. The
// line end after the last line makes split() return one extra empty string, and only that one is
// dropped: "a\n\n" gives "a" and "", so blank lines in the log stay visible.
QStringList TracerLogLines(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}
}  // namespace

class TracerTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // These nested folders do not exist when a case starts, so a first write also has to create
    // them.
    QString Folder() const { return dir_.filePath(QStringLiteral("Zorvan/materials/Tracer")); }
};

TEST_F(TracerTest, EachRunReplacesTheLogOfTheRunBefore) {
    {
        TTracer first(Folder());
        first.Write(QStringLiteral("Application.Initialize"), true);
        first.WriteFmt(QStringLiteral("OriginalMessage: \"%1\""), false, QStringLiteral("сбой"));
        first.Write(QString(), false);
        first.Write(QStringLiteral("второй"), true);
    }
    const QStringList firstRun = TracerLogLines(Folder() + QStringLiteral("/Log.txt"));
    // One header, one blank line and one line for each of the four writes. Only writes passing
    // true take a number, so the fourth write is number 2, and a null string still makes a blank
    // line.
    ASSERT_EQ(firstRun.size(), 6);
    static const QRegularExpression header(QStringLiteral(R"(^\[.+\]$)"));
    EXPECT_TRUE(header.match(firstRun[0]).hasMatch()) << firstRun[0].toStdString();
    EXPECT_EQ(firstRun.mid(1), (QStringList{QString(), QStringLiteral("[Tracer_1] Application.Initialize"),
                                            QStringLiteral("OriginalMessage: \"сбой\""), QString(),
                                            QStringLiteral("[Tracer_2] второй")}));
    {
        TTracer second(Folder());
        second.Write(QStringLiteral("Server.initialization. Не удалось создать фабрику класса"), true);
        // The count belongs to the tracer object and starts again with each run.
        EXPECT_EQ(second.Counter(), 1);
    }
    const QStringList secondRun = TracerLogLines(Folder() + QStringLiteral("/Log.txt"));
    ASSERT_EQ(secondRun.size(), 3);
    EXPECT_EQ(secondRun[2], QStringLiteral("[Tracer_1] Server.initialization. Не удалось создать фабрику класса"));
}

TEST_F(TracerTest, RunThatWritesNothingKeepsTheOldLog) {
    { TTracer(Folder()).Write(QStringLiteral("прошлый запуск"), true); }
    // The whole old content is kept for comparison, so emptying the file at construction would
    // fail here.
    const QStringList before = TracerLogLines(Folder() + QStringLiteral("/Log.txt"));
    { TTracer silent(Folder()); EXPECT_FALSE(silent.Opened()); }
    EXPECT_EQ(TracerLogLines(Folder() + QStringLiteral("/Log.txt")), before);
}

TEST_F(TracerTest, FailedOpenIsRaisedAndRetriedAtTheNextWrite) {
    const QString blocked = dir_.filePath(QStringLiteral("blocked"));
    {
        QFile blocker(blocked);  // a file where the folder must go
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    TTracer tracer(blocked + QStringLiteral("/Tracer"));
    EXPECT_THROW(tracer.Write(QStringLiteral("a"), true), EMaterialsError);
    EXPECT_FALSE(tracer.Opened());
    // With the blocking file gone the folder can be created, and the same tracer must recover
    // without being made anew.
    ASSERT_TRUE(QFile::remove(blocked));
    tracer.Write(QStringLiteral("b"), true);
    // The failed write used up no number, so "b" is number 1. value(2) gives an empty string when
    // the log is shorter than three lines, where an index would be out of range.
    EXPECT_EQ(TracerLogLines(tracer.FileName()).value(2), QStringLiteral("[Tracer_1] b"));
}

TEST_F(TracerTest, ProgramLogLivesInTheUserDataFolder) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    TTracer tracer;
    EXPECT_EQ(GetAppDataFolder(QStringLiteral("Zorvan")), dir_.path() + QStringLiteral("/Zorvan"));
    EXPECT_EQ(tracer.FileName(),
              dir_.path() + QStringLiteral("/Zorvan/materials_foundation_tests/Tracer/Log.txt"));
    tracer.Write(QStringLiteral("x"), false);
    EXPECT_TRUE(QFile::exists(tracer.FileName()));
    // A null array means the variable was not set at all, which differs from set but empty. The
    // checks above do not leave the function on failure, so later cases get their environment back
    // either way.
    if (saved.isNull()) qunsetenv("XDG_DATA_HOME"); else qputenv("XDG_DATA_HOME", saved);
}

// The log is its owner's alone, also when an earlier run left one readable by everybody.
TEST_F(TracerTest, LogIsReadableByItsOwnerAlone) {
    const QString log = Folder() + QStringLiteral("/Log.txt");
    ASSERT_TRUE(QDir().mkpath(Folder()));
    {
        QFile old(log);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther);
    }
    // The first run meets the file left readable above, the second meets the log the first run
    // wrote.
    for (int run = 0; run < 2; ++run) {
        TTracer tracer(Folder());
        tracer.Write(QStringLiteral("x"), true);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFile::permissions(log) & others, QFileDevice::Permissions()) << run;
        EXPECT_TRUE(QFile::permissions(log) & QFileDevice::ReadOwner) << run;
    }
}

// A line the disk takes only in part (the file-size limit of the process) is raised, also one longer than the
// file's buffer, which is written past it.
TEST_F(TracerTest, ALineTheDiskTakesOnlyInPartIsRaised) {
    // Both lengths exceed the 4096 given as the limit below, so neither line can fit.
    for (const int length : {10000, 40000}) {
        SCOPED_TRACE(length);
        QTemporaryDir folder;
        const suite::testing::ChildWrite wrote = suite::testing::WriteInChildUnderFileSizeLimit(
            [&] {
                try {
                    TTracer tracer(folder.path());
                    tracer.Write(QString(length, QLatin1Char('x')), true);
                    // Reached only when the write raised nothing, which is the outcome the case
                    // must not see.
                    return true;
                } catch (const EMaterialsError&) {
                    return false;
                }
            },
            4096);
        EXPECT_EQ(wrote, std::optional<bool>(false));
    }
}
