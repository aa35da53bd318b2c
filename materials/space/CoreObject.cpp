#include "materials/space/CoreObject.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/Tracer.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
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
    connect(&firstClientWait_, &QTimer::timeout, this, [this] {
        if (servers_.empty()) serverTimer_.start();
    });
    DatabaseAlive = [] {
        // Without a catalog open there is no connection to lose.
        TObjectSpace* space = GetObjectSpace();
        return !space || !space->IsActive() || CatalogConnectionAlive(space->Database());
    };
    DropPendingChanges = [] {
        TObjectSpace* space = GetObjectSpace();
        if (!space) return QStringList();
        // What a write that failed just now took back, then what is still unsaved.
        QStringList lost = space->UndoManager() ? space->UndoManager()->NotSaved() : QStringList();
        lost += space->PendingChangesText();
        lost.removeDuplicates();
        space->DiscardOnClose();
        return lost;
    };
    Terminate = [] { QCoreApplication::exit(0); };
}

TCoreObject::~TCoreObject() { ReleaseMutex(); }

QString TCoreObject::Translate(const QString& text) { return Tr(text, QStringLiteral("_CoreObject")); }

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

void TCoreObject::SetError(const QString& text, bool fatal) {
    errorText_ = text;
    failed_ = fatal && !text.isEmpty();
    if (text.isEmpty()) return;
    if (!automation_ || ClientVisible())
        GetMessageService().ShowMessageBox(text, Tr(kProgramName), mbOK | mbIconError);
}

bool TCoreObject::ClientVisible() const { return Client && Client->property("visible").toBool(); }

void TCoreObject::AddUpdateWindow(QObject* window) {
    if (!window) return;
    for (const auto& w : updateWindows_)
        if (w == window) return;
    updateWindows_.emplace_back(window);
}

void TCoreObject::RemoveUpdateWindow(QObject* window) {
    updateWindows_.erase(std::remove_if(updateWindows_.begin(), updateWindows_.end(),
                                        [window](const QPointer<QObject>& w) { return w == window; }),
                         updateWindows_.end());
}

void TCoreObject::UpdateWindows() {
    for (const auto& w : updateWindows_)
        if (w) QMetaObject::invokeMethod(w, "repaint");
}

void TCoreObject::ApplicationIdle() {
    UpdateWindows();
    RaisedFailuresLost();
}

void TCoreObject::AddServer(QObject* server) {
    servers_.push_back(server);
    noClients_ = false;
    serverTimer_.stop();
    firstClientWait_.stop();
}

void TCoreObject::RemoveServer(QObject* server) {
    servers_.erase(std::remove(servers_.begin(), servers_.end(), server), servers_.end());
    if (servers_.empty()) serverTimer_.start();
    else serverTimer_.stop();
}

void TCoreObject::ServerTimerFired() {
    noClients_ = servers_.empty();
    if (!servers_.empty()) return;
    serverTimer_.stop();
    if (OnNoClients) OnNoClients();
}

void TCoreObject::WatchClients(int wait) {
    if (servers_.empty()) firstClientWait_.start(wait);
}

void TCoreObject::ApplicationException(QObject* sender, const QString& message) {
    const QString caption = Tr(kProgramName);
    if (!handlerBound_) {
        // An edit's save that cannot begin its transaction on a server that went away is no plain error, whichever
        // exception came first.
        if (RaisedFailuresLost()) TellConnectionLost(message);
        else GetMessageService().ShowMessageBox(message, caption, mbOK | mbIconError);
        return;
    }
    handlerBound_ = false;
    if (ConnectionLostOn(message)) {
        TellConnectionLost(message);
        return;
    }
    if (!ClientVisible()) return;
    // The user reads the command he gave ("Новая группа материалов"), never the class and object names of the
    // code that ran it; a failure of no command of his is the message alone.
    QString text = message;
    if (const auto* action = qobject_cast<const QAction*>(sender)) {
        QString command = action->text();
        command.remove(u'&');
        while (command.endsWith(u'.') || command.endsWith(u'…')) command.chop(1);
        if (!command.trimmed().isEmpty())
            text = Translate(QStringLiteral("Команда \"%1\" не выполнена.")).arg(command.trimmed()) + u'\n' + message;
    }
    GetMessageService().ShowMessageBox(text, caption, mbOK | mbIconError);
}

void TCoreObject::ChangeRefused(const QString& text) {
    if (automation_ && !ClientVisible()) return;
    GetMessageService().ShowMessageBox(text, Tr(kProgramName), mbOK | mbIconError);
}

QString TCoreObject::LostConnectionText() {
    return Translate(QStringLiteral("Потеряно соединение с базой данных!\nПриложение будет закрыто."));
}

bool TCoreObject::ProbeLost(const QString& failure) const {
    if (lost_) return true;
    // Another writer holding the catalog makes it busy, not gone.
    if (failure.contains(u"database is locked", Qt::CaseInsensitive)) return false;
    try {
        return DatabaseAlive && !DatabaseAlive();
    } catch (...) {
        return true;
    }
}

bool TCoreObject::ConnectionLostOn(const QString& failure) {
    if (lost_) return true;
    const bool loss = failures_.ConnectionLossRaised();
    failures_ = TDatabaseErrorWatch();
    if (!loss && !ProbeLost(failure)) return false;
    // From now on every failure is this one; it is told once the reading or painting that met it has ended.
    lost_ = true;
    errorCode_ = ceConnection;
    QMetaObject::invokeMethod(this, [this, failure] { TellConnectionLost(failure); }, Qt::QueuedConnection);
    return true;
}

bool TCoreObject::RaisedFailuresLost() {
    if (lost_) return true;
    const QString failure = failures_.Raised();
    return !failure.isEmpty() && ConnectionLostOn(failure);
}

void TCoreObject::ConnectionLost(const QString& failure) {
    lost_ = true;
    errorCode_ = ceConnection;
    TellConnectionLost(failure);
}

void TCoreObject::ForgetLostConnection() {
    // What the lost catalog raised, looked at or not, goes with it: the next catalog's failures are its own.
    failures_ = TDatabaseErrorWatch();
    if (!lost_) return;
    lost_ = false;
    lostTold_ = false;
    if (errorCode_ == ceConnection) errorCode_ = ceNone;
    errorText_.clear();
    failed_ = false;
}

void TCoreObject::TellConnectionLost(const QString& failure) {
    if (lostTold_) return;
    lostTold_ = true;
    QString text = LostConnectionText();
    QStringList notSaved;
    try {
        if (DropPendingChanges) notSaved = DropPendingChanges();
    } catch (...) {
    }
    if (!notSaved.isEmpty())
        text += QStringLiteral("\n\n") + Translate(QStringLiteral("Не сохранены изменения:")) + u'\n' + notSaved.join(u'\n');
    GetTracer().WriteFailureOrWarn(QStringLiteral("TCoreObject.ConnectionLost"),
                                   failure.trimmed().isEmpty() ? text : failure + u'\n' + text);
    if (automation_ && !ClientVisible()) {
        // Every later request answers the status; the program ends once the call that met the loss is answered.
        errorText_ = text;
        failed_ = true;
        QMetaObject::invokeMethod(this, [this] {
            if (Terminate) Terminate();
        }, Qt::QueuedConnection);
        return;
    }
    // One box says what is lost with the connection; the close that follows tries no save.
    SetError(text, true);
    try {
        ReleaseMutex();
        if (Client) QMetaObject::invokeMethod(Client, "close");
    } catch (...) {
    }
    if (Terminate) Terminate();
}

TCoreObject& GetCoreObject() {
    static TCoreObject* core = [] {
        auto* made = new TCoreObject;  // lives as long as the process
        // A box telling a failure that the lost connection caused would name a wrong cause, and one saying that a
        // search found nothing would be a wrong answer: the lost connection's one box says what happened.
        SetDialogBoxGate([made] { return !made->RaisedFailuresLost(); });
        return made;
    }();
    return *core;
}

}  // namespace materials
