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
// Attributes and objects travel flat (FlatObjects.h). A failure of an operation is the error
// com.zorvan.Materials.Error.Failed with its text; bad arguments org.freedesktop.DBus.Error.InvalidArgs. Only
// callers of the same Unix user are served.
//
// A provider that goes (Release, its callers gone) while one of its calls runs (a window open for its client) is
// unreachable at once, but lives until that call has returned: the windows shown for the call are closed as by
// the user's cancel, and the call answers com.zorvan.Materials.Error.Cancelled.

#include <QDBusConnection>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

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

class TAutomationService {
public:
    explicit TAutomationService(QDBusConnection connection);
    ~TAutomationService();
    TAutomationService(const TAutomationService&) = delete;
    TAutomationService& operator=(const TAutomationService&) = delete;

    // Serves the root object (before the name is taken, so that a started program answers at once).
    bool Register();
    int ProviderCount() const { return int(providers_.size()); }
    // How long a provider whose callers left waits for another caller (milliseconds).
    void SetGraceTime(int milliseconds);
    TMaterialsServer* Provider(const QString& path) const;

private:
    struct TProviderEntry {
        std::unique_ptr<TMaterialsServer> server;
        int running = 0;       // its calls on the stack
        bool dropped = false;  // gone for its clients; freed when the last running call returns
    };
    // A call of a provider while it runs, with the windows shown while it was the innermost one.
    struct TRunningCall {
        QString path;
        std::vector<QPointer<QWidget>> windows;
        bool cancelled = false;
    };
    class TWindowWatch;
    using THandler = std::function<QVariantList(const bus::Call&)>;

    QString CreateProvider(const QString& caller);
    // `asking`: the provider's own call that lets it go (Release), which is not cancelled.
    void DropProvider(const QString& path, const TRunningCall* asking = nullptr);
    QVariantList RunCall(const QString& path, const THandler& handler, const bus::Call& call);
    void CancelCalls(const QString& path, const TRunningCall* asking);
    void WindowShown(QWidget* window);

    std::unique_ptr<bus::ObjectService> service_;
    std::map<QString, TProviderEntry> providers_;
    std::vector<TRunningCall*> calls_;  // the innermost last
    std::unique_ptr<TWindowWatch> windowWatch_;
};

}  // namespace materials
