/*
 * Holds the process-wide state of the application: the single-instance lock, the last error, the
 * windows to repaint and the servers that stand for its clients. Two timers follow the server
 * list: one waits for a first client, the other reports through OnNoClients once the list has
 * stayed empty. An unhandled exception ends in ApplicationException, which tells a lost database
 * from an ordinary error and, when it is lost, names the unsaved changes, frees the lock and
 * closes. The probe, the dropping of changes and the exit are function members that can be
 * replaced.
 */
#include "materials/model/space/CoreObject.h"

#include "materials/foundation/Localizer.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/space/ObjectSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QSqlQuery>
#include <QStandardPaths>

#include <algorithm>

namespace materials {

namespace {
const TResourceString kProgramName{"Велмира"};
const TResourceStringRegistration kCoreObjectTexts("_CoreObject", {&kProgramName});
}  // namespace

TCoreObject::TCoreObject() {
    serverTimer_.setInterval(100);
    serverTimer_.setSingleShot(false);
    connect(&serverTimer_, &QTimer::timeout, this, &TCoreObject::ServerTimerFired);
    firstClientWait_.setSingleShot(true);
    // The wait only hands over to the server timer, which makes the report; a server added
    // meanwhile stops both.
    connect(&firstClientWait_, &QTimer::timeout, this, [this] {
        if (servers_.empty()) serverTimer_.start();
    });
    // A real query is run because isOpen() does not notice a connection that dropped after it was
    // opened.
    DatabaseAlive = [] {
        TObjectSpace* space = GetObjectSpace();
        if (!space || !space->Database().isOpen()) return false;
        QSqlQuery probe(space->Database());
        return probe.exec(QStringLiteral("SELECT * FROM VERSION"));
    };
    DropPendingChanges = [] {
        TObjectSpace* space = GetObjectSpace();
        if (!space) return QStringList();
        // The texts are taken while the changes are still pending, before the space is told to
        // discard them.
        const QStringList lost = space->PendingChangesText();
        space->DiscardOnClose();
        return lost;
    };
    Terminate = [] { QCoreApplication::exit(0); };
}

TCoreObject::~TCoreObject() { ReleaseMutex(); }

QString TCoreObject::Translate(const QString& text) { return Tr(text, QStringLiteral("_CoreObject")); }

// lock_ is set only while this process holds the lock. A stale time of 0 turns off expiry by age;
// with Qt's default of 30 seconds a second start could take over the lock of a first one still
// running. A lock file left by a dead process is still recognised by its process id.
bool TCoreObject::CheckSingleInstance() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("MaterialsMutexName.lock")));
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    lock_.reset();
    SetError(Translate(QStringLiteral("Приложение уже запущено.")), true);
    return false;
}

void TCoreObject::ReleaseMutex() {
    if (lock_) lock_->unlock();
    lock_.reset();
}

// An empty text clears the error. failed_ follows the latest call, so a non-fatal text after a
// fatal one sets it back to false. Under automation without a visible client the text is stored
// but no box is shown, as nobody could close it.
void TCoreObject::SetError(const QString& text, bool fatal) {
    errorText_ = text;
    failed_ = fatal && !text.isEmpty();
    if (text.isEmpty()) return;
    if (!automation_ || ClientVisible())
        GetMessageService().ShowMessageBox(text, Tr(kProgramName), mbOK | mbIconError);
}

void TCoreObject::AddUpdateWindow(QWidget* window) {
    if (!window) return;
    for (const auto& w : updateWindows_)
        if (w == window) return;
    updateWindows_.emplace_back(window);
}

// Null removes the entries of windows destroyed meanwhile, as their QPointers have become null.
void TCoreObject::RemoveUpdateWindow(QWidget* window) {
    updateWindows_.erase(std::remove_if(updateWindows_.begin(), updateWindows_.end(),
                                        [window](const QPointer<QWidget>& w) { return w == window; }),
                         updateWindows_.end());
}

void TCoreObject::UpdateWindows() {
    // repaint() draws at once, so the windows are refreshed even while a long operation keeps the
    // event loop from running.
    for (const auto& w : updateWindows_)
        if (w) w->repaint();
}

void TCoreObject::AddServer(QObject* server) {
    servers_.push_back(server);
    noClients_ = false;
    serverTimer_.stop();
    firstClientWait_.stop();
}

void TCoreObject::RemoveServer(QObject* server) {
    servers_.erase(std::remove(servers_.begin(), servers_.end(), server), servers_.end());
    // The last server gone does not count as no clients yet: a new one within the 100 ms interval
    // stops the timer in AddServer.
    if (servers_.empty()) serverTimer_.start();
    else serverTimer_.stop();
}

void TCoreObject::ServerTimerFired() {
    noClients_ = servers_.empty();
    if (!servers_.empty()) return;
    // Stopped before the callback, so that an event loop run inside it does not bring a second
    // report.
    serverTimer_.stop();
    if (OnNoClients) OnNoClients();
}

void TCoreObject::WatchClients(int wait) {
    if (servers_.empty()) firstClientWait_.start(wait);
}

void TCoreObject::ApplicationException(QObject* sender, const QString& message) {
    const QString caption = Tr(kProgramName);
    if (!handlerBound_) {
        GetMessageService().ShowMessageBox(message, caption, mbOK | mbIconError);
        return;
    }
    // Cleared before anything else runs, so an exception raised during the probe or a box takes
    // the short path above instead of starting this handling again.
    handlerBound_ = false;
    bool lost = false;
    try {
        lost = DatabaseAlive && !DatabaseAlive();
    } catch (...) {
        // A probe that throws counts as a lost connection; with no probe set the database counts
        // as alive.
        lost = true;
    }
    if (!ClientVisible()) return;
    if (lost) {
        // One box says what is lost with the connection; the close that follows tries no save.
        QString text = Translate(QStringLiteral("Потеряно соединение с базой данных!\nПриложение будет закрыто."));
        QStringList lostChanges;
        // A failure here only leaves the list out; the box and the close still follow.
        try {
            if (DropPendingChanges) lostChanges = DropPendingChanges();
        } catch (...) {
        }
        if (!lostChanges.isEmpty())
            text += QStringLiteral("\n\n") + Translate(QStringLiteral("Не сохранены изменения:")) + u'\n' +
                    lostChanges.join(u'\n');
        SetError(text, true);
        try {
            ReleaseMutex();
            if (Client) Client->close();
        } catch (...) {
        }
        // Outside the try block, so the process is told to exit even when closing the client
        // throws.
        if (Terminate) Terminate();
        return;
    }
    QString text;
    if (sender) {
        // Gives a first line such as "QPushButton: okButton", or the class alone for an unnamed
        // sender.
        text = QString::fromLatin1(sender->metaObject()->className());
        if (!sender->objectName().isEmpty()) text += QStringLiteral(": ") + sender->objectName();
    }
    GetMessageService().ShowMessageBox(text + u'\n' + message, caption, mbOK | mbIconError);
}

TCoreObject& GetCoreObject() {
    static TCoreObject* core = new TCoreObject;  // lives as long as the process
    return *core;
}

}  // namespace materials
