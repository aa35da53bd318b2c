/*
 * Runs a file observer over real files in a temporary folder and checks what their owner is told
 * and when writing is allowed. A test registers an owner, starts checking, changes the file and
 * calls pass(), which makes one check at once. Notices arrive as Qt events and are collected in
 * the owner's list, either during the pass or, when posted, once the event loop runs.
 * ConfirmWrite() is the other outcome: it says whether the file may be overwritten and may put a
 * question through the fake message service.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "ornil2/base/tests/FakeMessageService.h"
#include "ornil2/documents/FileObserver.h"
#include "platform/testing/Waiting.h"

namespace ornil2 {
namespace {

// An owner window: records the observer's messages it receives.
class Owner : public QObject {
public:
    // Holds the record by value, so an entry outlives the event that brought it.
    struct Got {
        unsigned message;
        SyFileObserverRecord record;
    };
    std::vector<Got> got;
    std::function<void()> onGot;
    bool event(QEvent* e) override {
        if (auto* m = dynamic_cast<SyFileObserverEvent*>(e)) {
            got.push_back({m->message(), m->record()});
            // Runs after the entry is stored, so a loop that it ends finds the message in the
            // list.
            if (onGot) onGot();
            return true;
        }
        return QObject::event(e);
    }
};

int handlerCalls = 0;
// A plain function cannot carry state, so the calls are counted in a global that SetUp() clears.
bool countingHandler(PArray<outside::ornil1::string>&) {
    ++handlerCalls;
    return true;
}

void writeObservedFile(const QString& name, const QByteArray& bytes) {
    // WriteOnly truncates an existing file, so a call replaces the content in place.
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class FileObserverTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing::MessageFixtureScope messages;
    // Declared after the folder and the message fixture, so it is destroyed while both still
    // exist.
    SyFileObserverImp observer;
    Owner owner;
    QString file;
    std::u16string name;

    void SetUp() override {
        file = dir.filePath(QStringLiteral("style.lib"));
        name = file.toStdU16String();
        writeObservedFile(file, "one");
        handlerCalls = 0;
        // The observer becomes the source of answers to message boxes, which lets its answer mode
        // settle a question without a box. TearDown() gives that role back before the observer is
        // destroyed.
        SetMessageAnswerSource(&observer);
    }
    void TearDown() override { SetMessageAnswerSource(&messages.answers); }
    // A process of 0 means that no editing process is watched, and an access of 0 makes the
    // observer hold the file open.
    void registerOwner(QObject* who, unsigned char kind, bool post = false, ObservedProcess process = 0,
                       int access = 1) {
        observer.RegisterFile(who, kind, false, name.c_str(), process, false, access, false, false, post, false);
    }
    // The observer running with a one-minute period; passes are made by hand.
    void run() { observer.StartChecking(1); }
    void pass() { observer.OnTimer(); }
    // Runs the event loop until the owner has received a message.
    bool waitForMessage() {
        // A message that came before the wait would not call onGot again, and the loop would run
        // to its deadline for nothing.
        if (!owner.got.empty()) return true;
        QEventLoop loop;
        owner.onGot = [&loop] { loop.quit(); };
        // Ends the loop when no message comes; the list is then still empty and the result is
        // false. The loop is also the timer's context, so a timer left over does not fire after
        // the loop is gone.
        QTimer::singleShot(suite::testing::kDeadlineMs, &loop, &QEventLoop::quit);
        loop.exec();
        // The function refers to the local loop and must not stay behind when that loop is
        // destroyed.
        owner.onGot = nullptr;
        return !owner.got.empty();
    }
};

TEST_F(FileObserverTest, RegisteringTwiceKeepsOneReceiver) {
    registerOwner(&owner, 1);
    registerOwner(&owner, 1);
    registerOwner(&owner, 2);
    EXPECT_EQ(observer.FileCount(), 1u);
    observer.UnregisterFile(&owner, 1, name.c_str());
    EXPECT_EQ(observer.FileCount(), 0u) << "one unregistration removes one registration of each kind";
    registerOwner(nullptr, 0);
    registerOwner(&owner, 0);
    // A null name is not tied to one file. The file stays observed because the registration
    // without an owner still holds it.
    observer.UnregisterFile(&owner, 0, nullptr);
    EXPECT_EQ(observer.FileCount(), 1u);
}

TEST_F(FileObserverTest, ADeletedFileIsReportedOnceAndThenWritesFreely) {
    registerOwner(&owner, 1);
    run();
    QFile::remove(file);
    pass();
    pass();
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].message, kFileChangedMessage);
    EXPECT_EQ(owner.got[0].record.noNewData, 1);
    EXPECT_EQ(owner.got[0].record.appeared, 0);
    EXPECT_EQ(owner.got[0].record.kind, 1);
    EXPECT_EQ(owner.got[0].record.name, name);
    // With the file gone there is nothing to overwrite, so no question is put.
    EXPECT_TRUE(observer.ConfirmWrite(name.c_str()));
    EXPECT_TRUE(messages.service.boxes.empty());
    EXPECT_EQ(observer.GetFileStamp(name.c_str()), 0u);
}

// A file moved away and back is the same file with the same stamp; made anew it has a new one.
TEST_F(FileObserverTest, AReturningFileIsNewDataOnlyWithANewStamp) {
    registerOwner(&owner, 1);
    registerOwner(&owner, 0);
    observer.SetChangedFilesHandler(countingHandler);
    run();
    const QString away = dir.filePath(QStringLiteral("away"));
    // Renaming leaves the modification time alone, so the file comes back with the stamp it had.
    ASSERT_TRUE(QFile::rename(file, away));
    pass();
    owner.got.clear();
    ASSERT_TRUE(QFile::rename(away, file));
    pass();
    // The owner is registered under kinds 1 and 0, yet a return without new data brings a single
    // message.
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].record.appeared, 1);
    EXPECT_EQ(owner.got[0].record.noNewData, 1);
    EXPECT_EQ(handlerCalls, 0);

    ASSERT_TRUE(QFile::remove(file));
    // This pass lets the observer see that the file is gone; without it, removal and rewriting
    // would look like one change and not like a return.
    pass();
    owner.got.clear();
    writeObservedFile(file, "something else");
    pass();
    EXPECT_EQ(handlerCalls, 1) << "new data: the content handler is asked";
    ASSERT_GE(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].record.appeared, 1);
    EXPECT_EQ(owner.got[0].record.noNewData, 0);
}

TEST_F(FileObserverTest, ReadingAFileIsNoChange) {
    registerOwner(&owner, 1);
    run();
    // Sets only the access time, as reading would; UTIME_OMIT keeps the modification time.
    const struct timespec times[2] = {{12345, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    pass();
    EXPECT_TRUE(owner.got.empty());
    EXPECT_TRUE(observer.ConfirmWrite(name.c_str()));
}

TEST_F(FileObserverTest, AChangeNobodyWasToldOfIsAskedAboutUntilTheStampIsUpdated) {
    // Registered without an owner, so a pass that finds a change has nobody to tell.
    registerOwner(nullptr, 3);
    run();
    writeObservedFile(file, "changed behind our back");
    pass();
    // The answers are used in order: No refuses the write, and because that settles nothing, the
    // next call asks again and gets Yes.
    messages.service.answers = {IDNO, IDYES};
    EXPECT_FALSE(observer.ConfirmWrite(name.c_str()));
    EXPECT_TRUE(observer.ConfirmWrite(name.c_str()));
    ASSERT_EQ(messages.service.boxes.size(), 2u);
    EXPECT_EQ(messages.service.boxes[0].text,
              u"Файл \"" + name + u"\"\nизменен другой программой.\nЗаписывать?");
    observer.UpdateFileStamp(name.c_str(), true);
    EXPECT_TRUE(observer.ConfirmWrite(name.c_str()));
    EXPECT_EQ(messages.service.boxes.size(), 2u) << "no question once the stamp is known";
    observer.SetAnswerMode(1);
    // A new change after the stamp update brings the question back, so the answer mode is what
    // decides the next calls.
    writeObservedFile(file, "again");
    EXPECT_TRUE(observer.ConfirmWrite(name.c_str())) << "answer mode 1 answers yes without a box";
    // Mode 3 is not accepted and leaves mode 1 in force.
    observer.SetAnswerMode(3);
    EXPECT_EQ(observer.GetAnswerMode(), 1);
    observer.SetAnswerMode(2);
    EXPECT_FALSE(observer.ConfirmWrite(name.c_str()));
    EXPECT_EQ(messages.service.boxes.size(), 2u);
}

TEST_F(FileObserverTest, AnEndedEditingProcessIsPostedAtEveryPass) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit() keeps the child from running the exit handlers it inherited from the test program.
    if (child == 0) ::_exit(0);
    registerOwner(&owner, 4, false, child);
    run();
    // The child's end, waited for without reaping it (the observer sees it through a handle of its own); each pass
    // after that posts.
    siginfo_t ended{};
    // A child not yet reaped keeps its process number, so no other process can get that number
    // during the passes.
    ASSERT_EQ(::waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT), 0);
    for (int i = 0; i < 2; ++i) {
        pass();
        QCoreApplication::processEvents();
    }
    ASSERT_GE(owner.got.size(), 2u);
    for (const auto& got : owner.got) {
        EXPECT_EQ(got.message, kFileUpdatedMessage);
        // The notice concerns the process and not a file: it has kind 255 in place of the
        // registered 4, no name, and all three marks at zero.
        EXPECT_EQ(got.record.kind, 255);
        EXPECT_TRUE(got.record.name.empty());
        EXPECT_EQ(got.record.noNewData + got.record.appeared + got.record.becameWritable, 0);
    }
    ::waitpid(child, nullptr, 0);
}

TEST_F(FileObserverTest, PostedMessagesCarryTheirOwnNames) {
    const QString second = dir.filePath(QStringLiteral("second.lib"));
    writeObservedFile(second, "two");
    const std::u16string secondName = second.toStdU16String();
    registerOwner(&owner, 2, true);
    observer.RegisterFile(&owner, 2, false, secondName.c_str(), 0, false, 1, false, false, true, false);
    run();
    writeObservedFile(file, "one changed");
    writeObservedFile(second, "two changed");
    pass();
    EXPECT_TRUE(owner.got.empty()) << "posted, not sent";
    QCoreApplication::processEvents();
    ASSERT_GE(owner.got.size(), 2u);
    // Each message must own its name; with a shared buffer both would show the name written last.
    EXPECT_NE(owner.got[0].record.name, owner.got[1].record.name);
    for (const auto& got : owner.got) EXPECT_TRUE(got.record.name == name || got.record.name == secondName);
}

// Another process changes the file; its notice reaches the owner long before the next pass (here ten hours away, so
// any notice the wait sees is the file system's).
TEST_F(FileObserverTest, AChangeByAnotherProcessArrivesLongBeforeTheNextPass) {
    registerOwner(&owner, 1);
    observer.StartChecking(600);
    QCoreApplication::processEvents();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND);
        const bool ok = fd >= 0 && ::write(fd, "more", 4) == 4;
        ::_exit(ok ? 0 : 1);
    }
    // Once the child is reaped its write is complete, so the wait that follows is for the notice
    // alone.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(waitForMessage());
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].record.noNewData, 0);
    EXPECT_TRUE(observer.IsTimerRunning());
}

TEST_F(FileObserverTest, SuspensionsNestAndTheFirstStartRunsTheTimer) {
    EXPECT_FALSE(observer.IsTimerRunning());
    observer.StartChecking(0);
    EXPECT_TRUE(observer.IsTimerRunning());
    EXPECT_EQ(observer.Interval(), 60000) << "checking off still ticks every minute";
    observer.StartChecking(5);
    // Five minutes would be 300000 milliseconds; the period of the first start stays.
    EXPECT_EQ(observer.Interval(), 60000) << "a running observer ignores later starts";
    EXPECT_EQ(observer.SuspendChecking(), 1);
    EXPECT_EQ(observer.SuspendChecking(), 2);
    // The depth goes 1, 2, 1, 0: a resume lowers it by one with either argument.
    observer.ResumeChecking(false);
    observer.ResumeChecking(true);
    EXPECT_EQ(observer.SuspensionCount(), 0);
}

TEST_F(FileObserverTest, AHoldKeepsTheFileOpenAndAFileInUseIsNamed) {
    registerOwner(&owner, 1, false, 0, 0);
    EXPECT_TRUE(observer.IsHeld(name.c_str()));
    // The observer gives up its hold first, so that the lock taken below meets no other.
    observer.ReleaseFileAccess(name.c_str());
    EXPECT_FALSE(observer.IsHeld(name.c_str()));
    // Another program holds the file with an exclusive lock.
    const int other = ::open(QFile::encodeName(file).constData(), O_RDWR);
    // Zeros for start and length cover the whole file, and this kind of lock requires l_pid to be
    // 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // An F_OFD_SETLK lock belongs to the open file and not to the process, so it conflicts with
    // the observer's even though both are in this process. An ordinary F_SETLK lock would not, and
    // the test could not play another program.
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    observer.RestoreFileAccess(name.c_str(), true);
    EXPECT_FALSE(observer.IsHeld(name.c_str()));
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    EXPECT_EQ(messages.service.boxes[0].text, u"Файл \"" + name + u"\"\nуже используется или недоступен для записи.");
    ::close(other);
    // Closing the descriptor dropped the lock, so the same call now gets the hold.
    observer.RestoreFileAccess(name.c_str(), true);
    EXPECT_TRUE(observer.IsHeld(name.c_str()));
}

} // namespace
} // namespace ornil2
