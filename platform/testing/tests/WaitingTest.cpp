#include "platform/testing/Waiting.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace suite::testing;

namespace {

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "suite_testing_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The writer creates its output, writes part of it, pauses and writes the rest: what is read is all of it, never
// what was there when the file appeared.
TEST(WrittenPipeTest, ReadingWaitsForTheWriterToCloseAndGetsEverything) {
    QTemporaryDir dir;
    WrittenPipe pipe(dir.filePath(QStringLiteral("said")));
    ASSERT_TRUE(pipe.IsValid());
    QProcess writer;
    writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                             QStringLiteral("{ printf 'first\\n'; sleep 0.3; printf 'last\\n'; } > \"$0\""),
                                             pipe.Path()});
    QByteArray text;
    EXPECT_TRUE(pipe.ReadAll(text));
    EXPECT_EQ(text, "first\nlast\n");
    EXPECT_TRUE(writer.waitForFinished(kDeadlineMs));
}

TEST(WrittenPipeTest, NoWriterEndsAtTheDeadlineAsAFailure) {
    QTemporaryDir dir;
    WrittenPipe pipe(dir.filePath(QStringLiteral("said")));
    QByteArray text = "stale";
    EXPECT_FALSE(pipe.ReadAll(text, 100));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(WrittenPipe(dir.filePath(QStringLiteral("no/such/folder/said"))).IsValid());
}

// A writer that was never read from is let go when the pipe goes, instead of waiting for a reader for ever.
TEST(WrittenPipeTest, AWriterLeftUnreadEndsWhenThePipeGoes) {
    QTemporaryDir dir;
    QProcess writer;
    {
        WrittenPipe pipe(dir.filePath(QStringLiteral("said")));
        writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf 'x\\n' > \"$0\""), pipe.Path()});
        ASSERT_TRUE(writer.waitForStarted(kDeadlineMs));
    }
    EXPECT_TRUE(writer.waitForFinished(kDeadlineMs));
}

class Emitter : public QObject {
    Q_OBJECT
public:
    int count = 0;
signals:
    void Changed();
};

// A signal sent from another thread reaches the waiting loop; the wait ends once the condition holds.
TEST(WaitForSignalTest, TheWaitEndsWhenTheConditionHoldsAfterASignal) {
    EnsureApplication();
    Emitter emitter;
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 3; ++i) {
            QMetaObject::invokeMethod(&emitter, [&] {
                ++emitter.count;
                emit emitter.Changed();
            }, Qt::QueuedConnection);
        }
    });
    worker->start();
    EXPECT_TRUE(WaitForSignal(&emitter, &Emitter::Changed, [&] { return emitter.count == 3; }));
    EXPECT_EQ(emitter.count, 3);
    worker->wait();
    delete worker;
    EXPECT_FALSE(WaitForSignal(&emitter, &Emitter::Changed, 50)) << "no signal: the deadline ends the wait";
    EXPECT_TRUE(WaitForSignal(&emitter, &Emitter::Changed, [] { return true; }, 0)) << "a condition that holds at once";
}

// The file comes later and is written in two steps, its end marked by a line written last: the wait sees the
// whole of it.
TEST(WaitForFileTest, TheWaitEndsWhenTheFileHoldsItsLastLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QProcess writer;
    writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                             QStringLiteral("printf 'first\n' > \"$0\"; sleep 0.3; printf 'end\n' >> \"$0\""),
                                             path});
    QByteArray seen;
    EXPECT_TRUE(WaitForFile(path, [&](const QByteArray& text) {
        seen = text;
        return text.endsWith("end\n");
    }));
    EXPECT_EQ(seen, "first\nend\n");
    EXPECT_TRUE(writer.waitForFinished(kDeadlineMs));
    EXPECT_FALSE(WaitForFile(dir.filePath(QStringLiteral("never.txt")), [](const QByteArray&) { return true; }, 50));
}

// A state with no signal of its own is checked after each event of the kind the object receives.
TEST(WaitForEventTest, TheConditionIsCheckedAfterEachEventOfTheKind) {
    EnsureApplication();
    QObject watched;
    int posted = 0;
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(&watched, [&] {
            ++posted;
            QCoreApplication::postEvent(&watched, new QEvent(QEvent::User));
        }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitForEvent(&watched, QEvent::User, [&] { return posted == 3; }));
    EXPECT_FALSE(WaitForEvent(&watched, QEvent::User, [] { return false; }, 50)) << "no event: the deadline";
}

// A state reached through several events with no signal of its own is looked at after each of them.
TEST(WaitUntilTest, TheConditionIsLookedAtAfterTheEventsTheApplicationHandles) {
    EnsureApplication();
    int steps = 0;
    std::function<void()> step = [&] {
        if (++steps < 5) QTimer::singleShot(0, step);
    };
    QTimer::singleShot(0, step);
    EXPECT_TRUE(WaitUntil([&] { return steps == 5; }));
    EXPECT_FALSE(WaitUntil([] { return false; }, 50)) << "nothing holds: the deadline";
}

}  // namespace

#include "WaitingTest.moc"
