#include "materials/automation/AutomationService.h"

#include "materials/automation/MaterialsServer.h"
#include "platform/bus/FlatObjects.h"
#include "platform/bus/ObjectService.h"
#include "outside/bosimple/Copy.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDialog>
#include <QEvent>

#include <algorithm>
#include <exception>

namespace materials {

namespace bo = outside::bosimple;

namespace {

constexpr char kObjects[] = "a(isssa(isv))";

template <class T> T argumentAs(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

QVariant objectsValue(const bus::FlatObjects& objects) { return QVariant::fromValue(objects); }
QVariant attributesValue(const bus::FlatAttributes& attributes) { return QVariant::fromValue(attributes); }

bus::FlatObjects flatCollection(const bo::ObjectCollectionPtr& collection) {
    return collection ? bus::FlattenObjects(*collection) : bus::FlatObjects();
}

// A window shown for a cancelled call ends as by the user's cancel, once the event loop has it: a dialog is
// rejected (a question box answers with its escape button), any other window is closed.
void cancelWindow(QWidget* window) {
    QMetaObject::invokeMethod(window, [shown = QPointer<QWidget>(window)] {
        if (!shown || !shown->isVisible()) return;
        if (auto* dialog = qobject_cast<QDialog*>(shown.data())) {
            dialog->reject();
        } else {
            shown->close();
        }
    }, Qt::QueuedConnection);
}

}  // namespace

// Tells the service of every window the program shows: a window shown while a provider's call runs is that call's.
class TAutomationService::TWindowWatch : public QObject {
public:
    explicit TWindowWatch(TAutomationService& service) : service_(service) {
        if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
    }
    ~TWindowWatch() override {
        if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) service_.WindowShown(widget);
        }
        return false;
    }

private:
    TAutomationService& service_;
};

TAutomationService::TAutomationService(QDBusConnection connection)
    : service_(std::make_unique<bus::ObjectService>(connection, QString::fromLatin1(kAutomationRootPath),
                                                    QString::fromLatin1(kAutomationFailedError))),
      windowWatch_(std::make_unique<TWindowWatch>(*this)) {
    bus::RegisterFlatTypes();
    service_->OnOwnerGone = [this](const QString& path) { DropProvider(path); };
    service_->AddObject(QString::fromLatin1(kAutomationRootPath), QString(),
                        {{QString::fromLatin1(kAutomationServerInterface),
                          {{QStringLiteral("CreateProvider"), QString(), QStringLiteral("o"), {}, {QStringLiteral("provider")},
                            [this](const bus::Call& call) {
                                return QVariantList{QVariant::fromValue(QDBusObjectPath(CreateProvider(call.caller)))};
                            }}}}});
}

TAutomationService::~TAutomationService() {
    service_->Unregister();
    service_->OnOwnerGone = nullptr;
    providers_.clear();
}

bool TAutomationService::Register() { return service_->Register(); }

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
    providers_.erase(it);
}

QVariantList TAutomationService::RunCall(const QString& path, const THandler& handler, const bus::Call& call) {
    TRunningCall running{path, {}, false};
    // The entry stays while the call runs: a drop meanwhile only marks it.
    ++providers_.at(path).running;
    calls_.push_back(&running);
    QVariantList answer;
    std::exception_ptr failure;
    try {
        answer = handler(call);
    } catch (...) {
        failure = std::current_exception();
    }
    calls_.erase(std::find(calls_.begin(), calls_.end(), &running));
    const auto it = providers_.find(path);
    if (--it->second.running == 0 && it->second.dropped) providers_.erase(it);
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

void TAutomationService::WindowShown(QWidget* window) {
    if (calls_.empty()) return;
    TRunningCall& call = *calls_.back();
    call.windows.push_back(window);
    // A cancelled call gets no further answer from the user: what it opens now is cancelled too.
    if (call.cancelled) cancelWindow(window);
}

QString TAutomationService::CreateProvider(const QString& caller) {
    auto server = std::make_unique<TMaterialsServer>();
    const QString path = QStringLiteral("%1/Provider/%2").arg(QLatin1String(kAutomationRootPath)).arg(server->ClientID());
    TMaterialsServer* p = server.get();
    providers_[path] = TProviderEntry{std::move(server)};
    // Every operation runs as a call of the provider, so that the provider outlives it.
    const auto method = [this, path](const char* name, const char* in, const char* out, QStringList inNames,
                                     QStringList outNames, THandler handler) {
        return bus::MethodSpec{QString::fromLatin1(name), QString::fromLatin1(in), QString::fromLatin1(out),
                               std::move(inNames), std::move(outNames),
                               [this, path, handler = std::move(handler)](const bus::Call& call) {
                                   return RunCall(path, handler, call);
                               }};
    };
    const auto objectReply = [](const bo::ObjectPtr& object) {
        return QVariantList{object != nullptr, objectsValue(object ? bus::FlattenObject(*object) : bus::FlatObjects())};
    };
    QList<bus::MethodSpec> methods = {
        method("ExecuteQuery", "sa(isv)", "isa(isssa(isv))a(isv)a(isv)", {"name", "attributes"},
               {"code", "message", "objects", "attributes", "request"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   const bo::QueryPtr query = p->NewQuery();
                   query->Request()->SetName(args.at(0).toString());
                   bus::UnflattenAttributes(argumentAs<bus::FlatAttributes>(args.at(1)), *query->Request()->Attributes());
                   int code = 0;
                   QString message;
                   p->ExecuteQuery(query, code, message);
                   return QVariantList{code, message, objectsValue(bus::FlattenObjects(*query->Response()->Objects())),
                                       attributesValue(bus::FlattenAttributes(*query->Response()->Attributes())),
                                       attributesValue(bus::FlattenAttributes(*query->Request()->Attributes()))};
               }),
        method("Request", "", "sa(isv)", {}, {"name", "attributes"},
               [p](const bus::Call&) {
                   return QVariantList{p->Request()->Name(), attributesValue(bus::FlattenAttributes(*p->Request()->Attributes()))};
               }),
        method("SetRequest", "sa(isv)", "", {"name", "attributes"}, {},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   bo::Request fresh;
                   bus::UnflattenAttributes(argumentAs<bus::FlatAttributes>(args.at(1)), *fresh.Attributes());
                   p->Request()->SetName(args.at(0).toString());
                   bo::CopyAttributes(*fresh.Attributes(), *p->Request()->Attributes());
                   return QVariantList{};
               }),
        method("Execute", "", "", {}, {}, [p](const bus::Call&) { p->Execute(); return QVariantList{}; }),
        method("Response", "", "a(isssa(isv))a(isv)", {}, {"objects", "attributes"},
               [p](const bus::Call&) {
                   return QVariantList{objectsValue(bus::FlattenObjects(*p->Response()->Objects())),
                                       attributesValue(bus::FlattenAttributes(*p->Response()->Attributes()))};
               }),
        method("NoOperation", "", "", {}, {}, [p](const bus::Call&) { p->NoOperation(); return QVariantList{}; }),
        method("GetSourceID", "", "s", {}, {"id"}, [p](const bus::Call&) { return QVariantList{p->GetSourceID()}; }),
        method("GetObject", "ssi", "ba(isssa(isv))", {"classID", "location", "options"}, {"found", "object"},
               [p, objectReply](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   return objectReply(p->GetObject(args.at(0).toString(), args.at(1).toString(), args.at(2).toInt()));
               }),
        method("GetObjectInto", "ssi", "ba(isssa(isv))", {"classID", "location", "options"}, {"found", "object"},
               [p, objectReply](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   return objectReply(p->GetObjectInto(args.at(0).toString(), args.at(1).toString(), args.at(2).toInt()));
               }),
        method("GetObjects", "ii", kObjects, {"first", "second"}, {"objects"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   return QVariantList{objectsValue(flatCollection(p->GetObjects(args.at(0).toInt(), args.at(1).toInt())))};
               }),
        method("GetObjectsInto", "ii", kObjects, {"first", "second"}, {"objects"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   return QVariantList{
                       objectsValue(flatCollection(p->GetObjectsInto(args.at(0).toInt(), args.at(1).toInt())))};
               }),
        method("Select", "bsx", "bs", {"show", "location", "owner"}, {"selected", "location"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   QString location = args.at(1).toString();
                   const bool selected = p->Select(args.at(0).toBool(), location, args.at(2).toLongLong());
                   return QVariantList{selected, location};
               }),
        method("SelectWithText", "bxs", "bs", {"show", "owner", "startLocation"}, {"selected", "location"},
               [p](const bus::Call& call) {
                   const QVariantList args = call.arguments();
                   QString location;
                   const bool selected = p->SelectWithText(args.at(0).toBool(), args.at(1).toLongLong(),
                                                           args.at(2).toString(), location);
                   return QVariantList{selected, location};
               }),
        method("GetObjectInfo", "s", "ss", {"location"}, {"classID", "objectID"},
               [p](const bus::Call& call) {
                   QString classId, objectId;
                   p->GetObjectInfo(call.arguments().at(0).toString(), classId, objectId);
                   return QVariantList{classId, objectId};
               }),
        method("ParseLocation", "s", "ss", {"location"}, {"classID", "objectID"},
               [p](const bus::Call& call) {
                   QString classId, objectId;
                   p->ParseLocation(call.arguments().at(0).toString(), classId, objectId);
                   return QVariantList{classId, objectId};
               }),
        method("Connect", "s", "", {"applicationName"}, {},
               [p](const bus::Call& call) { p->Connect(call.arguments().at(0).toString()); return QVariantList{}; }),
        method("Disconnect", "", "", {}, {}, [p](const bus::Call&) { p->Disconnect(); return QVariantList{}; }),
        method("ClientID", "", "i", {}, {"id"}, [p](const bus::Call&) { return QVariantList{p->ClientID()}; }),
        method("Status", "", "i", {}, {"status"}, [p](const bus::Call&) { return QVariantList{p->Status()}; }),
        method("Release", "", "", {}, {},
               [this, path](const bus::Call&) {
                   DropProvider(path, calls_.back());
                   return QVariantList{};
               }),
    };
    service_->AddObject(path, caller, {{QString::fromLatin1(kAutomationProviderInterface), methods}});
    return path;
}

}  // namespace materials
