#pragma once
// The automation server on the session bus (name com.zorvan.Materials):
//
//   /com/zorvan/Materials   com.zorvan.Materials.Server.CreateProvider() -> o
//       one provider (a TMaterialsServer) per call, held by the caller; it goes with Release() or when its callers
//       have all left the bus (after a grace that lets one-shot tools such as gdbus use a provider an earlier run
//       made).
//   <provider>              com.zorvan.Materials.Provider
//       ExecuteQuery(s name, a(isv) attributes) -> (i code, s message, a(isssa(isv)) objects, a(isv) attributes,
//                                                   a(isv) request)
//       Request() -> (s, a(isv)), SetRequest(s, a(isv)), Execute(), Response() -> (a(isssa(isv)), a(isv)),
//       GetObject(s classID, s location, i options) -> (b, a(isssa(isv))), GetObjectInto (the same),
//       GetObjects(i, i) -> a(isssa(isv)), GetObjectsInto (the same), Select(b show, s location, x owner) -> (b, s),
//       SelectWithText(b show, x owner, s start) -> (b, s), GetObjectInfo(s) -> (s, s), ParseLocation(s) -> (s, s),
//       Connect(s), Disconnect(), ClientID() -> i, Status() -> i, GetSourceID() -> s, NoOperation(), Release()
//
// Providers freed give their memory back to the system a second after the last of them; the server then says so
// on its error output under the logging category "materials.automation" when its info is turned on (a tool or a
// test that waits for the memory to come back).
//
// Attributes and objects travel flat (FlatObjects.h). A failure of an operation is the error
// com.zorvan.Materials.Error.Failed with its text; bad arguments org.freedesktop.DBus.Error.InvalidArgs. Only
// callers of the same Unix user are served.
//
// A provider that goes (Release, its callers gone) while one of its calls runs (a window open for its client) is
// unreachable at once, but lives until that call has returned: the windows shown for the call are closed as by
// the user's cancel, and the call answers com.zorvan.Materials.Error.Cancelled. The windows are those the windows'
// layer tells of (ClientWindows.h), installed before the service is made.
//
// A session bus that is lost (its daemon ended or was killed) takes every client with it: each provider goes as
// when its callers left (a running call's windows cancelled), and OnBusLost is told.
//
// Requests run one at a time: a request that comes while another runs (in the nested event loop of a window, or
// of a step that lets events through) does not start inside it. While a window of the running request waits for
// its user the request is answered busy, error 1007 (the Select operations: False; GetObject: not found; the
// error on the provider's own response where the operation answers there); otherwise it waits and runs when the
// running request has ended.
//
// A request waits for a catalog another program holds at most the busy timeout (30 s) however many of its
// statements meet the lock, and then answers the locked catalog (1000, "database is locked"). While it waits the
// calls that need no catalog (a new provider, the provider's own request and response, Release, ClientID, ...)
// are answered; other requests wait for it as above. Under automation the work of no request (a hidden window
// catching up with the catalog) gives up its wait for a lock when a request comes, and the request runs.

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace bus {
class ObjectService;
struct Call;
}

namespace materials {

class TMaterialsServer;

inline constexpr char kAutomationRootPath[] = "/com/zorvan/Materials";
inline constexpr char kAutomationServerInterface[] = "com.zorvan.Materials.Server";
inline constexpr char kAutomationProviderInterface[] = "com.zorvan.Materials.Provider";
inline constexpr char kAutomationFailedError[] = "com.zorvan.Materials.Error.Failed";
inline constexpr char kAutomationCancelledError[] = "com.zorvan.Materials.Error.Cancelled";
// The live providers one client process may have made (however many bus connections it opens; the bus tells a
// caller's process), and all clients together; CreateProvider beyond either is refused with
// org.freedesktop.DBus.Error.LimitsExceeded. A provider goes when every connection that used it has left the bus.
inline constexpr int kMaxProvidersPerClient = 10000;
inline constexpr int kMaxProviders = 20000;

class TAutomationService {
public:
    explicit TAutomationService(QDBusConnection connection);
    ~TAutomationService();
    TAutomationService(const TAutomationService&) = delete;
    TAutomationService& operator=(const TAutomationService&) = delete;

    // Serves the root object (before the name is taken, so that a started program answers at once).
    bool Register();
    int ProviderCount() const { return int(providers_.size()); }
    // Requests waiting for the running one to end.
    int WaitingCalls() const;
    // How long a provider whose callers left waits for another caller (milliseconds).
    void SetGraceTime(int milliseconds);
    TMaterialsServer* Provider(const QString& path) const;
    // A program that could not start: every CreateProvider is refused with com.zorvan.Materials.Error.Failed and
    // the reason; `refused` is told after each refusal has been sent.
    void RefuseClients(const QString& reason, std::function<void()> refused);
    // The program is about to end for want of clients: it lets its bus name go, so that a client calling from now
    // on has the bus start a fresh program, and answers the calls the bus had already brought it (a client's
    // CreateProvider may be on its way while the last provider goes, longer than the no-clients rule waits on a
    // busy machine). True when none of them made a provider: the program may end and leaves no caller
    // unanswered. Otherwise the name is taken back and the program serves on.
    bool LeaveWhenNoClients(const QString& serviceName);
    // Told once when the session bus is lost, after the providers have gone.
    std::function<void()> OnBusLost;
    bool BusLost() const;
    // Says on the error output why the program ends (category "materials.automation": info for the end its last
    // client brings, a warning for any other), so that the end of a program the bus started leaves its reason.
    static void SayEnding(const QString& reason, bool failure);

private:
    struct TProviderEntry {
        std::unique_ptr<TMaterialsServer> server;
        QString creator;       // the client process that made it (its id, or its bus name when the bus did not tell)
        int running = 0;       // its calls on the stack
        bool dropped = false;  // gone for its clients; freed when the last running call returns
    };
    // Requests use the catalog and may open windows; the own request and response are the provider's state;
    // the other operations touch neither.
    enum class TCallKind { Request, OwnState, AtOnce };
    using THandler = std::function<QVariantList(const bus::Call&)>;
    struct TMethodRun {
        TCallKind kind;
        THandler handler;
        THandler busy;  // the answer while another client's window waits for its user
    };
    // A call of a provider while it runs, with the windows shown while it was the innermost one (ClientWindows.h).
    struct TRunningCall {
        QString path;
        TCallKind kind;
        std::vector<QPointer<QObject>> windows;
        bool cancelled = false;
    };

    QString CreateProvider(const bus::Call& call);
    // `asking`: the provider's own call that lets it go (Release), which is not cancelled.
    void DropProvider(const QString& path, const TRunningCall* asking = nullptr);
    void Erase(std::map<QString, TProviderEntry>::iterator entry);
    QVariantList RunCall(const QString& path, const TMethodRun& run, const bus::Call& call);
    bool RequestRunning() const;
    bool WaitsForUser() const;
    void CancelCalls(const QString& path, const TRunningCall* asking);
    void WindowShown(QObject* window);
    bool ServeWhileCatalogWaits();

    std::unique_ptr<bus::ObjectService> service_;
    std::map<QString, TProviderEntry> providers_;
    std::vector<TRunningCall*> calls_;  // the innermost last
    QHash<QString, int> made_;           // live providers by the client process that made them
    QString refusal_;                    // why no client is served (a start that failed)
    std::function<void()> refused_;
    QTimer trim_;
    int freed_ = 0;  // providers freed since memory last went back to the system
    std::shared_ptr<void> windowWatch_;  // the windows the program shows, while the windows' layer is installed
    bool catalogWaits_ = false;           // a statement waits for a locked catalog: calls are answered inside it
    QTimer serveWaiting_;                 // the requests that came then, once the wait is over
};

}  // namespace materials
