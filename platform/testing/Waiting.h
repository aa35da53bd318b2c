#pragma once

// How a test waits for another process or thread: on the event it needs (the process's end, a signal, the whole of
// what a writer wrote and closed), never by sleeping or by polling on a fixed step, which ends too early on a loaded
// machine. The deadline is only a failure bound, generous enough that nothing on its way ever reaches it.
// tools/check-test-sources refuses the other forms in test sources.

#include <QByteArray>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace suite::testing {

// The failure bound of a wait: a minute, far beyond anything a loaded machine takes for what a test waits on.
inline constexpr int kDeadlineMs = 60000;

// Runs the event loop until `done()` holds. `done` is checked at once and again after every emission of `signal`
// by `sender` (connected queued or direct, as the sender emits it). False when the deadline passed first.
template <typename Sender, typename Signal, typename Done>
bool WaitForSignal(const Sender* sender, Signal signal, Done done, int deadlineMs = kDeadlineMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, [&] {
        if (done()) loop.quit();
    });
    deadline.start(deadlineMs);
    loop.exec();
    return done();
}

// Runs the event loop until `signal` of `sender` is emitted once. False when the deadline passed first.
template <typename Sender, typename Signal>
bool WaitForSignal(const Sender* sender, Signal signal, int deadlineMs = kDeadlineMs) {
    bool seen = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, [&] {
        seen = true;
        loop.quit();
    });
    deadline.start(deadlineMs);
    loop.exec();
    return seen;
}

// Runs the event loop until `done()` holds, checking it at once and again after every event of `type` that
// `object` has received (a widget's QEvent::EnabledChange, a window's QEvent::Expose): for a state that changes with
// no signal of its own. False when the deadline passed first.
bool WaitForEvent(QObject* object, QEvent::Type type, const std::function<bool()>& done, int deadlineMs = kDeadlineMs);

// Runs the event loop until `done()` holds, looking again after the events the application handles: for a state
// reached through several events with no one signal of its own (a bus call answered and an object freed after it).
// False when the deadline passed first.
bool WaitUntil(const std::function<bool()>& done, int deadlineMs = kDeadlineMs);

// Until the file at `path` holds what `complete` accepts (the whole content, read at once; a writer marks its end
// with a line written last). The file's folder is watched (inotify), so the file may come later; the folder must
// exist. Every change in it is a new look. False when the deadline passed first.
bool WaitForFile(const QString& path, const std::function<bool(const QByteArray&)>& complete,
                 int deadlineMs = kDeadlineMs);

// A named pipe another process writes to, in place of a file the test would otherwise watch for: reading it waits
// on the writer itself, so a file that exists but is not yet written is never read half. The writer opens the
// path once, writes everything and closes it (a shell: `{ ...; } > "$pipe"`).
class WrittenPipe {
public:
    // Makes the pipe at `path` (in a folder of the test's own); IsValid() says whether that worked.
    explicit WrittenPipe(const QString& path);
    ~WrittenPipe();
    WrittenPipe(const WrittenPipe&) = delete;
    WrittenPipe& operator=(const WrittenPipe&) = delete;

    bool IsValid() const { return made_; }
    const QString& Path() const { return path_; }
    // Everything written from the first writer's open to its close. False, with what came so far, when no writer
    // closed it before the deadline.
    bool ReadAll(QByteArray& text, int deadlineMs = kDeadlineMs);

private:
    QString path_;
    bool made_ = false;
};

}  // namespace suite::testing
