#include "materials/automation/AutomationService.h"

#include "materials/automation/ClientWindows.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/space/CoreObject.h"
#include "materials/sql/CatalogWait.h"
#include "platform/bus/FlatObjects.h"
#include "platform/AddressSanitizer.h"
#include "platform/bus/ObjectService.h"
#include "outside/bosimple/Copy.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QEvent>
#include <QEventLoop>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <malloc.h>

#if defined(SUITE_ADDRESS_SANITIZER)
// The sanitizer's runtime: gives back to the system the freed memory its allocator keeps (the quarantine, the caches
// of free chunks). GCC ships no header that declares it.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace materials {

namespace bo = outside::bosimple;

namespace {

// Said on the error output when its info is turned on (QT_LOGGING_RULES="materials.automation.info=true"): each
// time the memory of freed providers has gone back to the system, how many were freed and how many live.
Q_LOGGING_CATEGORY(automationLog, "materials.automation", QtWarningMsg)

constexpr char kObjects[] = "a(isssa(isv))";

QVariant objectsValue(const bus::FlatObjects& objects) { return QVariant::fromValue(objects); }
QVariant attributesValue(const bus::FlatAttributes& attributes) { return QVariant::fromValue(attributes); }

bus::FlatObjects flatCollection(const bo::ObjectCollectionPtr& collection) {
    return collection ? bus::FlattenObjects(*collection) : bus::FlatObjects();
}

// A window shown for a cancelled call ends as by the user's cancel.
void cancelWindow(QObject* window) {
    if (IClientWindows* windows = ClientWindows()) windows->Cancel(window);
}

}  // namespace

TAutomationService::TAutomationService(QDBusConnection connection)
    : service_(std::make_unique<bus::ObjectService>(connection, QString::fromLatin1(kAutomationRootPath),
                                                    QString::fromLatin1(kAutomationFailedError))) {
    // A window shown while a provider's call runs is that call's.
    if (IClientWindows* windows = ClientWindows())
        windowWatch_ = windows->WatchShownWindows([this](QObject* window) { WindowShown(window); });
    bus::RegisterFlatTypes();
    trim_.setSingleShot(true);
    trim_.setInterval(1000);
    QObject::connect(&trim_, &QTimer::timeout, [this] {
        malloc_trim(0);
#if defined(SUITE_ADDRESS_SANITIZER)
        // Under AddressSanitizer freed memory waits in the sanitizer's quarantine and caches, not in the C library's
        // heap, where malloc_trim cannot reach it.
        __sanitizer_purge_allocator();
#endif
        qCInfo(automationLog, "providers freed: %d, memory given back to the system, providers live: %d",
               std::exchange(freed_, 0), int(providers_.size()));
    });
    service_->OnOwnerGone = [this](const QString& path) { DropProvider(path); };
    service_->OnBusLost = [this] {
        if (OnBusLost) OnBusLost();
    };
    serveWaiting_.setSingleShot(true);
    serveWaiting_.setInterval(0);
    QObject::connect(&serveWaiting_, &QTimer::timeout, [this] {
        if (calls_.empty()) service_->ServeWaiting();
    });
    SetCatalogWaitHook(this, [this] { return ServeWhileCatalogWaits(); });
    service_->AddObject(QString::fromLatin1(kAutomationRootPath), QString(),
                        {{QString::fromLatin1(kAutomationServerInterface),
                          {{QStringLiteral("CreateProvider"), QString(), QStringLiteral("o"), {}, {QStringLiteral("provider")},
                            [this](const bus::Call& call) {
                                return QVariantList{QVariant::fromValue(QDBusObjectPath(CreateProvider(call)))};
                            }}}}});
}

TAutomationService::~TAutomationService() {
    ClearCatalogWaitHook(this);
    service_->Unregister();
    service_->OnOwnerGone = nullptr;
    service_->OnBusLost = nullptr;
    providers_.clear();
}

bool TAutomationService::Register() { return service_->Register(); }

bool TAutomationService::BusLost() const { return service_->BusLost(); }

int TAutomationService::WaitingCalls() const { return service_->WaitingCalls(); }

void TAutomationService::SetGraceTime(int milliseconds) { service_->SetGraceTime(milliseconds); }

TMaterialsServer* TAutomationService::Provider(const QString& path) const {
    const auto it = providers_.find(path);
    return it == providers_.end() || it->second.dropped ? nullptr : it->second.server.get();
}

void TAutomationService::DropProvider(const QString& path, const TRunningCall* asking) {
    auto it = providers_.find(path);
    if (it == providers_.end() || it->second.dropped) return;
    service_->RemoveObject(path);
    if (it->second.running > 0) {
        // A call of it is on the stack (its own Release, or a nested event loop below): it goes when the last of
        // them has returned.
        it->second.dropped = true;
        CancelCalls(path, asking);
        return;
    }
    Erase(it);
}

bool TAutomationService::RequestRunning() const {
    return std::any_of(calls_.begin(), calls_.end(), [](const TRunningCall* call) { return call->kind == TCallKind::Request; });
}

bool TAutomationService::WaitsForUser() const {
    // The main window selecting for a client outside automation, or a window shown for a running call.
    if (GetCoreObject().Busy()) return true;
    const IClientWindows* windows = ClientWindows();
    for (const TRunningCall* call : calls_)
        for (const QPointer<QObject>& window : call->windows)
            if (window && windows && windows->IsVisible(window)) return true;
    return false;
}

QVariantList TAutomationService::RunCall(const QString& path, const TMethodRun& run, const bus::Call& call) {
    // One request at a time: another one that comes in a nested event loop of a running request waits for its
    // end, or is answered busy while a window of it waits for its user. The own request and response of a
    // provider wait while a call of that provider runs.
    if (run.kind == TCallKind::Request && (RequestRunning() || catalogWaits_)) {
        if (run.busy && WaitsForUser()) return run.busy(call);
        throw bus::DeferCall();
    }
    if (run.kind == TCallKind::OwnState && providers_.at(path).running > 0) throw bus::DeferCall();
    TRunningCall running{path, run.kind, {}, false};
    // The entry stays while the call runs: a drop meanwhile only marks it.
    ++providers_.at(path).running;
    calls_.push_back(&running);
    QVariantList answer;
    std::exception_ptr failure;
    try {
        // A request meets a locked catalog once: a lock longer than the busy timeout is answered after it, not after
        // a timeout for each of its statements.
        std::optional<TCatalogWaitBudget> budget;
        if (run.kind == TCallKind::Request) budget.emplace();
        answer = run.handler(call);
    } catch (...) {
        failure = std::current_exception();
    }
    calls_.erase(std::find(calls_.begin(), calls_.end(), &running));
    const auto it = providers_.find(path);
    if (--it->second.running == 0 && it->second.dropped) Erase(it);
    if (calls_.empty()) service_->ServeWaiting();
    if (running.cancelled)
        throw bus::CallError(QString::fromLatin1(kAutomationCancelledError),
                             QStringLiteral("The request was cancelled: its provider was released"));
    if (failure) std::rethrow_exception(failure);
    return answer;
}

void TAutomationService::CancelCalls(const QString& path, const TRunningCall* asking) {
    // Innermost first: a window above another closes before it.
    for (auto call = calls_.rbegin(); call != calls_.rend(); ++call) {
        if ((*call)->path != path || *call == asking) continue;
        (*call)->cancelled = true;
        for (auto window = (*call)->windows.rbegin(); window != (*call)->windows.rend(); ++window)
            if (*window) cancelWindow(*window);
    }
}

bool TAutomationService::ServeWhileCatalogWaits() {
    if (catalogWaits_) return true;
    catalogWaits_ = true;
    // The calls of this service only: they come to its object on the bus as posted calls, and are answered from
    // its own posts of them (the second round); nothing else of the program runs inside the statement that waits.
    for (int round = 0; round < 2; ++round) QCoreApplication::sendPostedEvents(service_.get(), QEvent::MetaCall);
    catalogWaits_ = false;
    if (service_->WaitingCalls() == 0) return true;
    // A request that came meanwhile waits for the running one, or, when the wait is no request's, for the wait.
    serveWaiting_.start();
    // Under automation nobody but the clients asks for anything: work of no request (a hidden window catching up
    // with what a request changed) gives way to the request, which waits for the lock itself.
    return !calls_.empty() || !GetCoreObject().Automation();
}

void TAutomationService::WindowShown(QObject* window) {
    if (calls_.empty()) return;
    TRunningCall& call = *calls_.back();
    call.windows.push_back(window);
    // A cancelled call gets no further answer from the user: what it opens now is cancelled too.
    if (call.cancelled) cancelWindow(window);
}

void TAutomationService::Erase(std::map<QString, TProviderEntry>::iterator entry) {
    if (--made_[entry->second.creator] == 0) made_.remove(entry->second.creator);
    providers_.erase(entry);
    ++freed_;
    // Many providers gone at once (a client with thousands left) leave their memory to the process: it goes back
    // to the system once the drops are over.
    trim_.start();
}

void TAutomationService::RefuseClients(const QString& reason, std::function<void()> refused) {
    refusal_ = reason;
    refused_ = std::move(refused);
}

bool TAutomationService::LeaveWhenNoClients(const QString& serviceName) {
    QDBusConnection connection = service_->Connection();
    if (!connection.isConnected()) return true;
    // The bus answers the release after everything it routed here before it, and the answer is taken from the
    // connection behind those calls, which are posted here by then (a blocking call would take its answer out of
    // turn, ahead of calls not yet handed over).
    QDBusMessage release = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << serviceName;
    QDBusPendingCallWatcher released(connection.asyncCall(release));
    QEventLoop wait;
    QObject::connect(&released, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
    if (!released.isFinished()) wait.exec();
    // What came with it is answered (the second round answers the service's own posts of the calls).
    for (int round = 0; round < 2; ++round) QCoreApplication::sendPostedEvents(service_.get(), QEvent::MetaCall);
    if (providers_.empty()) return true;
    // A client came after all. A program the bus started meanwhile for another caller may hold the name now: the
    // clients here keep their providers and are served through the program's own bus name until they leave.
    const bool back = connection.registerService(serviceName);
    qCInfo(automationLog, "a client came while the program was leaving: it serves on (%d providers; the bus name %s)",
           int(providers_.size()), back ? "taken back" : "held by another program now");
    return false;
}

void TAutomationService::SayEnding(const QString& reason, bool failure) {
    if (failure) qCWarning(automationLog, "the program ends: %s", qUtf8Printable(reason));
    else qCInfo(automationLog, "the program ends: %s", qUtf8Printable(reason));
}

QString TAutomationService::CreateProvider(const bus::Call& call) {
    if (!refusal_.isEmpty()) {
        if (refused_) QMetaObject::invokeMethod(service_.get(), refused_, Qt::QueuedConnection);
        throw bus::CallError(QString::fromLatin1(kAutomationFailedError), refusal_);
    }
    // A client is its process: one that opens more connections gets no more providers for it.
    const QString caller = call.process >= 0 ? QStringLiteral("pid:%1").arg(call.process) : call.caller;
    if (made_.value(caller) >= kMaxProvidersPerClient)
        throw bus::CallError(QString::fromLatin1(bus::kLimitsExceededError),
                             QStringLiteral("A client holds at most %1 providers at once").arg(kMaxProvidersPerClient));
    if (int(providers_.size()) >= kMaxProviders)
        throw bus::CallError(QString::fromLatin1(bus::kLimitsExceededError),
                             QStringLiteral("The server holds at most %1 providers at once").arg(kMaxProviders));
    auto server = std::make_unique<TMaterialsServer>();
    const QString path = QStringLiteral("%1/Provider/%2").arg(QLatin1String(kAutomationRootPath)).arg(server->ClientID());
    TMaterialsServer* p = server.get();
    providers_[path] = TProviderEntry{std::move(server), caller};
    ++made_[caller];
    // Every operation runs as a call of the provider, so that the provider outlives it; `busy` answers a request
    // that comes while another client's window is open.
    const auto method = [this, path](TCallKind kind, const char* name, const char* in, const char* out,
                                     QStringList inNames, QStringList outNames, THandler handler, THandler busy = {}) {
        return bus::MethodSpec{QString::fromLatin1(name), QString::fromLatin1(in), QString::fromLatin1(out),
                               std::move(inNames), std::move(outNames),
                               [this, path, run = TMethodRun{kind, std::move(handler), std::move(busy)}](
                                   const bus::Call& call) { return RunCall(path, run, call); }};
    };
    const auto objectReply = [](const bo::ObjectPtr& object) {
        return QVariantList{object != nullptr, objectsValue(object ? bus::FlattenObject(*object) : bus::FlatObjects())};
    };
    // The busy answers: error 1007 in the reply, or on the provider's own response for the operations that answer
    // there.
    const auto busyOnResponse = [p](QVariantList reply) {
        return [p, reply](const bus::Call&) {
            p->OwnResponse()->Clear();
            p->OwnResponse()->SetError(kBusyErrorCode, BusyErrorText());
            return reply;
        };
    };
    const QVariantList noObject{false, objectsValue({})};
    constexpr TCallKind request = TCallKind::Request, ownState = TCallKind::OwnState, atOnce = TCallKind::AtOnce;
    QList<bus::MethodSpec> methods = {
        method(request, "ExecuteQuery", "sa(isv)", "isa(isssa(isv))a(isv)a(isv)", {"name", "attributes"},
               {"code", "message", "objects", "attributes", "request"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   const bo::QueryPtr query = p->NewQuery();
                   query->Request()->SetName(args.at(0).toString());
                   bus::UnflattenAttributes(bus::ArgumentAs<bus::FlatAttributes>(args.at(1)), *query->Request()->Attributes());
                   int code = 0;
                   QString message;
                   p->ExecuteQuery(query, code, message);
                   // The answer goes from the query's own collections into the reply, which is sent at once.
                   return QVariantList{code, message, QVariant::fromValue(bus::ObjectsAnswer{query->Response()->Objects()}),
                                       QVariant::fromValue(bus::AttributesAnswer{query->Response()->Attributes()}),
                                       QVariant::fromValue(bus::AttributesAnswer{query->Request()->Attributes()})};
               },
               [](const bus::Call& call) {
                   return QVariantList{kBusyErrorCode, BusyErrorText(), objectsValue({}), attributesValue({}),
                                       attributesValue(bus::ArgumentAs<bus::FlatAttributes>(call.arguments().at(1)))};
               }),
        method(ownState, "Request", "", "sa(isv)", {}, {"name", "attributes"},
               [p](const bus::Call&) {
                   return QVariantList{p->Request()->Name(), attributesValue(bus::FlattenAttributes(*p->Request()->Attributes()))};
               }),
        method(ownState, "SetRequest", "sa(isv)", "", {"name", "attributes"}, {},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   bo::Request fresh;
                   bus::UnflattenAttributes(bus::ArgumentAs<bus::FlatAttributes>(args.at(1)), *fresh.Attributes());
                   p->Request()->SetName(args.at(0).toString());
                   bo::CopyAttributes(*fresh.Attributes(), *p->Request()->Attributes());
                   return QVariantList{};
               }),
        method(request, "Execute", "", "", {}, {}, [p](const bus::Call&) { p->Execute(); return QVariantList{}; },
               busyOnResponse({})),
        method(ownState, "Response", "", "a(isssa(isv))a(isv)", {}, {"objects", "attributes"},
               [p](const bus::Call&) {
                   return QVariantList{objectsValue(bus::FlattenObjects(*p->Response()->Objects())),
                                       attributesValue(bus::FlattenAttributes(*p->Response()->Attributes()))};
               }),
        method(atOnce, "NoOperation", "", "", {}, {}, [p](const bus::Call&) { p->NoOperation(); return QVariantList{}; }),
        method(atOnce, "GetSourceID", "", "s", {}, {"id"}, [p](const bus::Call&) { return QVariantList{p->GetSourceID()}; }),
        method(request, "GetObject", "ssi", "ba(isssa(isv))", {"classID", "location", "options"}, {"found", "object"},
               [p, objectReply](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   return objectReply(p->GetObject(args.at(0).toString(), args.at(1).toString(), args.at(2).toInt()));
               },
               busyOnResponse(noObject)),
        method(request, "GetObjectInto", "ssi", "ba(isssa(isv))", {"classID", "location", "options"}, {"found", "object"},
               [p, objectReply](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   return objectReply(p->GetObjectInto(args.at(0).toString(), args.at(1).toString(), args.at(2).toInt()));
               },
               [noObject](const bus::Call&) { return noObject; }),
        method(atOnce, "GetObjects", "ii", kObjects, {"first", "second"}, {"objects"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   return QVariantList{objectsValue(flatCollection(p->GetObjects(args.at(0).toInt(), args.at(1).toInt())))};
               }),
        method(atOnce, "GetObjectsInto", "ii", kObjects, {"first", "second"}, {"objects"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   return QVariantList{
                       objectsValue(flatCollection(p->GetObjectsInto(args.at(0).toInt(), args.at(1).toInt())))};
               }),
        method(request, "Select", "bsx", "bs", {"show", "location", "owner"}, {"selected", "location"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   QString location = args.at(1).toString();
                   const bool selected = p->Select(args.at(0).toBool(), location, args.at(2).toLongLong());
                   return QVariantList{selected, location};
               },
               busyOnResponse({false, QString::fromUtf16(kSelectBusyMarker)})),
        method(request, "SelectWithText", "bxs", "bs", {"show", "owner", "startLocation"}, {"selected", "location"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   QString location;
                   const bool selected = p->SelectWithText(args.at(0).toBool(), args.at(1).toLongLong(),
                                                           args.at(2).toString(), location);
                   return QVariantList{selected, location};
               },
               busyOnResponse({false, QString()})),
        method(atOnce, "GetObjectInfo", "s", "ss", {"location"}, {"classID", "objectID"},
               [p](const bus::Call& call) {
                   QString classId, objectId;
                   p->GetObjectInfo(call.arguments().at(0).toString(), classId, objectId);
                   return QVariantList{classId, objectId};
               }),
        method(atOnce, "ParseLocation", "s", "ss", {"location"}, {"classID", "objectID"},
               [p](const bus::Call& call) {
                   QString classId, objectId;
                   p->ParseLocation(call.arguments().at(0).toString(), classId, objectId);
                   return QVariantList{classId, objectId};
               }),
        method(atOnce, "Connect", "s", "", {"applicationName"}, {},
               [p](const bus::Call& call) { p->Connect(call.arguments().at(0).toString()); return QVariantList{}; }),
        method(atOnce, "Disconnect", "", "", {}, {}, [p](const bus::Call&) { p->Disconnect(); return QVariantList{}; }),
        method(atOnce, "ClientID", "", "i", {}, {"id"}, [p](const bus::Call&) { return QVariantList{p->ClientID()}; }),
        method(atOnce, "Status", "", "i", {}, {"status"}, [p](const bus::Call&) { return QVariantList{p->Status()}; }),
        method(atOnce, "Release", "", "", {}, {},
               [this, path](const bus::Call&) {
                   DropProvider(path, calls_.back());
                   return QVariantList{};
               }),
    };
    // Held by the connection that made it: it goes when every connection that used it has left.
    service_->AddObject(path, call.caller, {{QString::fromLatin1(kAutomationProviderInterface), methods}});
    return path;
}

}  // namespace materials
