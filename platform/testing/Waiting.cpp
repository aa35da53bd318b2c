#include "platform/testing/Waiting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite::testing {

namespace {

// Checks the condition once the watched object has handled an event of the type, and ends the loop when it holds.
class EventWatch : public QObject {
public:
    EventWatch(QObject* object, QEvent::Type type, const std::function<bool()>& done, QEventLoop& loop)
        : object_(object), type_(type), done_(done), loop_(loop) {
        object_->installEventFilter(this);
    }
    ~EventWatch() override {
        if (object_) object_->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == object_ && event->type() == type_)
            QMetaObject::invokeMethod(this, [this] {
                if (done_()) loop_.quit();
            }, Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QObject> object_;
    QEvent::Type type_;
    const std::function<bool()>& done_;
    QEventLoop& loop_;
};

// Looks at the condition after the events the application handles: one look posted at a time, after the event that
// may have changed it (its own look is no event to look after).
class ApplicationWatch : public QObject {
public:
    ApplicationWatch(const std::function<bool()>& done, QEventLoop& loop) : done_(done), loop_(loop) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ApplicationWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((watched != this || event->type() != QEvent::MetaCall) && !posted_) {
            posted_ = true;
            QMetaObject::invokeMethod(this, [this] {
                posted_ = false;
                if (done_()) loop_.quit();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    const std::function<bool()>& done_;
    QEventLoop& loop_;
    bool posted_ = false;
};

// Runs `loop` until it quits or the deadline passes.
void RunLoop(QEventLoop& loop, int deadlineMs) {
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(deadlineMs);
    loop.exec();
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, int deadlineMs) {
    if (done()) return true;
    if (!QCoreApplication::instance()) return false;
    QEventLoop loop;
    ApplicationWatch watch(done, loop);
    RunLoop(loop, deadlineMs);
    return done();
}

bool WaitForEvent(QObject* object, QEvent::Type type, const std::function<bool()>& done, int deadlineMs) {
    if (done()) return true;
    if (!object) return false;
    QEventLoop loop;
    EventWatch watch(object, type, done, loop);
    RunLoop(loop, deadlineMs);
    return done();
}

bool WaitForFile(const QString& path, const std::function<bool(const QByteArray&)>& complete, int deadlineMs) {
    const auto holds = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && complete(file.readAll());
    };
    // The folder's inotify notices (a file made, written, closed or moved in), read without an event loop, so that
    // a test program without an application object waits the same way.
    const int notices = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notices < 0) return holds();
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::inotify_add_watch(notices, folder.constData(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        ::close(notices);
        return holds();
    }
    const QDeadlineTimer deadline(deadlineMs);
    bool held = holds();
    while (!held) {
        pollfd watched{notices, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char read[4096];
        while (::read(notices, read, sizeof read) > 0) {
        }
        held = holds();
    }
    ::close(notices);
    return held;
}

WrittenPipe::WrittenPipe(const QString& path) : path_(path) {
    made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

WrittenPipe::~WrittenPipe() {
    if (!made_) return;
    // A writer still waiting for a reader (the test ended before reading) is let through and then finds no
    // reader, so it ends instead of waiting for ever. The name goes while this reader holds the pipe: a writer that
    // comes later makes a plain file, and one that found the pipe by its name before opens it while a reader is
    // there. Closing first and removing the name after left a moment in which a writer could find the pipe with no
    // reader to come, and wait for ever.
    const QByteArray name = QFile::encodeName(path_);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ::unlink(name.constData());
    if (fd >= 0) ::close(fd);
}

bool WrittenPipe::ReadAll(QByteArray& text, int deadlineMs) {
    text.clear();
    if (!made_) return false;
    // Opened without blocking, the pipe reports its end only once a writer has come and gone (Linux counts the
    // writers since this open), and data as it arrives.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const QDeadlineTimer deadline(deadlineMs);
    bool ended = false;
    while (!ended) {
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) text.append(chunk, got);
        else if (got == 0) ended = true;
        else if (errno != EAGAIN && errno != EINTR) break;
    }
    ::close(fd);
    return ended;
}

}  // namespace suite::testing
