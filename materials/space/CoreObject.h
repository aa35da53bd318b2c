#pragma once
// The application-state object of the catalog program: automation start, start-up health with its status code,
// the running interactive selection, attached automation clients (NoClients goes true 100 ms after the last
// server object left), the single-instance lock, start-up error boxes, windows repainted when idle, and the
// one-shot handler of unhandled exceptions that tells a lost database connection from other errors.
//
//   TCoreObject& core = GetCoreObject();
//   if (!core.CheckSingleInstance()) return;      // "Приложение уже запущено."
//   core.SetError(text, true);                     // fatal: Failed, box unless hidden under automation

#include "materials/foundation/Exception.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QLockFile;

namespace materials {

// Status codes of a failed start-up (read by the automation server).
enum TCoreErrorCode : int { ceNone = 0, ceConnection = 1, ceActivation = 8 };

class TCoreObject : public QObject {
    Q_OBJECT

public:
    TCoreObject();
    ~TCoreObject() override;

    bool Automation() const { return automation_; }
    bool Busy() const { return busy_; }
    int ErrorCode() const { return errorCode_; }
    bool Failed() const { return failed_; }
    bool IsOK() const { return !failed_; }
    bool NoClients() const { return noClients_; }
    const QString& ErrorText() const { return errorText_; }
    void SetAutomation(bool value) { automation_ = value; }
    void SetBusy(bool value) { busy_ = value; }
    void SetErrorCode(int code) { errorCode_ = code; }

    // The single-instance lock "MaterialsMutexName" in the user's runtime folder; a second instance gets the
    // fatal "Приложение уже запущено." and answers False.
    bool CheckSingleInstance();
    void ReleaseMutex();

    // Keeps the text; Failed := fatal and text not empty. A box (error icon, the program's name as caption)
    // unless the text is empty or the program runs under automation with the main window hidden.
    void SetError(const QString& text, bool fatal);

    // The main window (set and cleared by it) and whether it is visible. The object space knows no widgets: a
    // window is an object whose "visible" property it reads and whose slots close() and repaint() it calls.
    QPointer<QObject> Client;
    bool ClientVisible() const;

    void AddUpdateWindow(QObject* window);
    void RemoveUpdateWindow(QObject* window);
    void UpdateWindows();  // on idle: repaint every listed window now
    // The program's idle moment (the event loop about to wait): the listed windows repainted, then the database
    // failures raised since the last look looked at (RaisedFailuresLost).
    void ApplicationIdle();
    int UpdateWindowCount() const { return int(updateWindows_.size()); }

    // Automation server objects.
    void AddServer(QObject* server);
    void RemoveServer(QObject* server);
    int ServerCount() const { return int(servers_.size()); }
    QTimer& ServerTimer() { return serverTimer_; }
    // A program started for automation: the 100 ms rule starts when the last server object has gone, as always,
    // and not before the first one came, however slowly the program reaches its event loop; when no server object
    // comes within `wait` milliseconds, the program learns then that no client is left. The default is the bus's
    // reply timeout: a client that started the program by a call has given up by then.
    static constexpr int kFirstClientWait = 25000;
    void WatchClients(int wait = kFirstClientWait);
    // Told each time NoClients becomes true (the main window's last-release handler).
    std::function<void()> OnNoClients;

    // The handler of unhandled exceptions, active until its first use: probes the database (a statement on the
    // first object space's connection); a lost connection goes to ConnectionLost whether a window is in view or not;
    // otherwise, with the main window visible, a box shows the sender and the message. Later exceptions get a plain
    // error box, unless a database failure raised with them is the lost connection (looked at as RaisedFailuresLost
    // does), which takes that road. The program's QApplication::notify calls it.
    void ApplicationException(QObject* sender, const QString& message);
    bool ExceptionHandlerBound() const { return handlerBound_; }
    // A change the catalog refused because another program deleted what it touched, changed it since it was read
    // or linked rows to what it deletes (EObjectsGone, EObjectsChanged, EObjectsLinked): no fault of the program, so
    // the handler above stays as it is. With the main window in view (or outside automation) a box says so in the
    // words given, the program's name as its caption.
    void ChangeRefused(const QString& text);
    // Probe of the database: True while a statement can run (the default asks the first object space's connection,
    // CatalogConnectionAlive; with no catalog open, nothing is lost).
    std::function<bool()> DatabaseAlive;
    // The catalog is lost: the names of the changes that cannot be saved any more (the object space drops them at
    // the close instead of trying to write them).
    std::function<QStringList()> DropPendingChanges;
    // Ends the program (the default quits the application's event loop).
    std::function<void()> Terminate;

    // A database failure met while serving the user or a client: True when the catalog's connection is gone, as the
    // kind of a failure raised since the last look says (IsConnectionLoss) or else the probe (DatabaseAlive) finds
    // (the status becomes ceConnection at once, and ConnectionLost's telling follows once the event loop runs
    // again); False for anything else, a catalog locked by another writer included ("database is locked": the
    // catalog is there, only busy). The failures raised until now count as looked at.
    bool ConnectionLostOn(const QString& failure);
    // The database failures raised on this thread since the last look, looked at once: ConnectionLostOn with the
    // last one's words (none raised: false, no probe). The idle moment, the boxes that only tell (DialogTools' gate)
    // and later unhandled exceptions look, so that a failure a window swallowed (a tree that cannot be read shows
    // nothing), or would tell in words of its own, takes the lost connection's one road all the same.
    bool RaisedFailuresLost();
    // The catalog's connection is gone (told once a run): the trace log gets the failure. Under automation with no
    // window in view the status becomes ceConnection, so that every later request answers it, and the program
    // ends once the event loop runs again (the call that met the failure answered first), so that the bus starts a
    // fresh program for the next call. Otherwise one box says "Потеряно соединение с базой данных!\nПриложение
    // будет закрыто." naming the changes that were not saved, and the program ends after it.
    void ConnectionLost(const QString& failure);
    bool Lost() const { return lost_; }
    // A process that goes on after its catalog was lost (a test program, whose cases share the core object) forgets
    // the loss: the status, the failure, the database failures raised until now and the telling go, and the next
    // failure is probed and told anew.
    void ForgetLostConnection();
    // The text a client or the user is given for a lost connection.
    static QString LostConnectionText();

    static QString Translate(const QString& text);

private:
    void ServerTimerFired();
    void TellConnectionLost(const QString& failure);
    // Whether the failure comes from a lost connection (the probe fails), without telling anyone.
    bool ProbeLost(const QString& failure) const;

    bool automation_ = false;
    bool busy_ = false;
    int errorCode_ = ceNone;
    bool failed_ = false;
    bool noClients_ = true;
    bool handlerBound_ = true;
    bool lost_ = false;
    bool lostTold_ = false;
    QString errorText_;
    std::unique_ptr<QLockFile> lock_;
    std::vector<QPointer<QObject>> updateWindows_;
    std::vector<QObject*> servers_;
    QTimer serverTimer_;
    QTimer firstClientWait_;
    // The database failures looked at end here.
    TDatabaseErrorWatch failures_;
};

// The process's core object, made on first use; it gates the boxes of DialogTools that only tell: none shows once
// the catalog's connection is lost (its own box says so).
TCoreObject& GetCoreObject();

}  // namespace materials
