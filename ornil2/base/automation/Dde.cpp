/*
 * Serves and sends execute strings "command(argument)" over the D-Bus session bus. At most one
 * Registration holds the server's bus name and exported object, and the command table holds names
 * and handlers at equal positions; the DDEServer objects of the process share both. An incoming
 * Execute goes through topicInterface to RunExecute, which parses the text, looks the name up and
 * calls the handler. A DDEClient must find the service with Connect before Execute can send to it.
 * Waiting for an answer runs a nested event loop, so other code can run meanwhile.
 */
#include "ornil2/base/automation/Dde.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

#include <algorithm>
#include <climits>
#include <vector>

#include "ornil2/base/PArray.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/SArray.h"
#include "outside/ornil1/String.h"
#include "platform/bus/ObjectService.h"

namespace ornil2 {

namespace {

using outside::ornil1::string;

// How long a call sent without waiting keeps its client's connection open for the answer.
constexpr int kUnansweredTimeout = 5000;

// Counts from 1, so that 0 can mean no instance. Servers and client connection names draw from the
// same count.
std::uint32_t nextInstance() {
    static std::uint32_t last = 0;
    return ++last;
}

// The command table: names and, at the same positions, their handlers. Made at start-up.
struct CommandTable {
    PArray<string> names;
    SArray<DdeCommandHandler> handlers;
};
CommandTable*& commands() {
    static CommandTable* table = nullptr;
    return table;
}

void makeCommandLists() { commands() = new CommandTable(); }
void destroyCommandLists() {
    delete commands();
    commands() = nullptr;
}
const StartupPart ddeLists(StartupStep::FileNames, 50, "DDE command lists", makeCommandLists, destroyCommandLists);

// The registered server of the process.
struct Registration {
    std::uint32_t instance = 0;
    // Tells the registering object from its copies, which share the instance number but must not
    // end the registration.
    const DDEServer* owner = nullptr;
    QString busName;
    QDBusConnection connection{QString()};
    std::unique_ptr<bus::ObjectService> service;
};
std::unique_ptr<Registration>& registration() {
    static std::unique_ptr<Registration> r;
    return r;
}

string stripped(const char16_t* text) {
    string s(text ? text : u"");
    s.strip(string::Both, u' ');
    return s;
}

// Clears the flag on each way out of RunExecute, also when a handler throws.
class BusyScope {
public:
    BusyScope() { DDEServer::serverBusy = true; }
    ~BusyScope() { DDEServer::serverBusy = false; }
};

QList<bus::InterfaceSpec> topicInterface() {
    bus::MethodSpec execute{QStringLiteral("Execute"), QStringLiteral("s"), QStringLiteral("u"), {QStringLiteral("command")},
                            {QStringLiteral("result")}, [](const bus::Call& call) -> QVariantList {
                                const QString text = call.arguments().value(0).toString();
                                // The uint matters: it gives the reply the signature "u" that
                                // DDEClient::Execute insists on.
                                return {QVariant::fromValue(uint(DDEServer::RunExecute(text.toStdU16String())))};
                            }};
    return {bus::InterfaceSpec{QString::fromLatin1(kDdeInterface), {execute}}};
}

} // namespace

QString DdeBusName(const std::u16string& service) {
    if (service.empty()) return {};
    QString name = QStringLiteral("com.zorvan.Dde.");
    // An element of a bus name may not begin with a digit, so "3D-View" becomes "_3D_View" after
    // the prefix. Different services can meet in one name: "a-b" and "a b" both give "a_b".
    if (service[0] >= u'0' && service[0] <= u'9') name += u'_';
    for (const char16_t c : service) {
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        name += kept ? QChar(c) : QChar(u'_');
    }
    return name;
}

bool ParseDdeExecute(const std::u16string& text, std::u16string& name, std::u16string& argument) {
    const string s(text);
    const auto open = s.find(u'(');
    if (open == string::npos) return false;
    string command = s.substr(0, open);
    command.strip(string::Both, u' ').to_lower();
    // Searching from the end lets the argument hold parentheses: " Open ( a(b) ) " gives "open"
    // and "a(b)". In ")(" the closing one lies before the opening one, which is refused.
    const auto close = s.rfind(u')');
    if (command.empty() || close == string::npos || close < open) return false;
    string inner = s.substr(open + 1, close - open - 1);
    inner.strip(string::Both, u' ');
    name = command.u16();
    argument = inner.u16();
    return true;
}

// --- DDEServer ---------------------------------------------------------------------------------

DDEServer::DDEServer(const char16_t* serviceName) {
    if (registration() || !commands() || !QCoreApplication::instance()) return;
    const QString busName = DdeBusName(serviceName ? serviceName : u"");
    if (busName.isEmpty()) return;
    auto r = std::make_unique<Registration>();
    r->connection = QDBusConnection::sessionBus();
    if (!r->connection.isConnected()) return;
    r->service = std::make_unique<bus::ObjectService>(r->connection, QString::fromLatin1(kDdeTopicPath),
                                                      QStringLiteral("com.zorvan.Dde.Error.Failed"));
    r->service->AddObject(QString::fromLatin1(kDdeTopicPath), {}, topicInterface());
    // The object is registered before the name is taken, so a client that finds the name can
    // already call it.
    if (!r->service->Register()) return;
    if (!r->connection.registerService(busName)) return;  // the service unregisters its object as it goes
    r->busName = busName;
    r->instance = instance_ = nextInstance();
    r->owner = this;
    registration() = std::move(r);
}

DDEServer& DDEServer::operator=(const DDEServer& other) {
    instance_ = other.instance_;
    return *this;
}

// Copies and servers that never registered leave at the owner check. The name goes first, so that
// no new client finds the service while its object is being removed; the command table is emptied
// but kept for a later server.
DDEServer::~DDEServer() {
    Registration* r = registration().get();
    if (!r || r->owner != this) return;
    r->connection.unregisterService(r->busName);
    r->service.reset();
    registration().reset();
    if (CommandTable* table = commands()) {
        table->names.Flush();
        table->handlers.Flush();
    }
    instance_ = 0;
}

bool DDEServer::IsOK() const {
    // The number grows with each registration, so a copy of an earlier server does not become OK
    // again when a new one registers.
    return instance_ != 0 && registration() && registration()->instance == instance_;
}

bool DDEServer::AddCommand(const char16_t* name, DdeCommandHandler handler) {
    CommandTable* table = commands();
    if (!registration() || !table || !name || !*name || !handler) return false;
    auto* key = new string(stripped(name));
    key->to_lower();
    if (!table->names.Add(key)) {
        // A name that was not added still belongs to this method.
        delete key;
        return false;
    }
    if (!table->handlers.Add(handler)) {
        // Takes the name back out: a name without a handler would put the two lists out of step
        // for the commands added later.
        table->names.RemoveInd(table->names.Count() - 1);
        return false;
    }
    return true;
}

unsigned DDEServer::RunExecute(const std::u16string& text) {
    // Comes before parsing, so a busy server answers DDE_FBUSY even to a malformed text. A handler
    // that runs an event loop may let a second call in, and that one ends here.
    if (serverBusy) return DDE_FBUSY;
    BusyScope busy;
    CommandTable* table = commands();
    std::u16string name, argument;
    if (!registration() || !table || !ParseDdeExecute(text, name, argument)) return DDE_FNOTPROCESSED;
    for (unsigned i = 0; i < table->names.Count(); ++i) {
        if (table->names[i]->u16() != name) continue;
        table->handlers[i](argument.c_str());
        return DDE_FACK;
    }
    return DDE_FNOTPROCESSED;
}

// --- DDEClient ---------------------------------------------------------------------------------

// A bus connection of the client's own: its calls go out and come back through the bus even when the
// server lives in this process.
struct DDEClient::Connection {
    QString name;
    // Calls sent without waiting whose answers have not come: the connection stays until they have (or their
    // time is up), so that a client that goes at once does not take its calls with it. A server refuses a
    // caller that has left the bus before it answered.
    std::vector<QDBusPendingCall> unanswered;
    ~Connection() {
        if (QCoreApplication::instance()) {
            // The time limit of each call runs from its sending, so the waits overlap and do not
            // add up to five seconds apiece.
            for (QDBusPendingCall& call : unanswered) {
                if (call.isFinished()) continue;
                QDBusPendingCallWatcher watcher(call);
                QEventLoop loop;
                QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
                loop.exec(QEventLoop::ExcludeUserInputEvents);
            }
        }
        unanswered.clear();
        QDBusConnection::disconnectFromBus(name);
    }
};

DDEClient::DDEClient(const char16_t* service, const char16_t* topic) {
    if (QCoreApplication::instance()) {
        auto connection = std::make_shared<Connection>();
        // The number keeps the name unique: connectToBus with a name already in use would give the
        // existing connection back.
        connection->name = QStringLiteral("ornil2-dde-client-%1").arg(nextInstance());
        if (QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection->name).isConnected())
            connection_ = std::move(connection);
        else
            QDBusConnection::disconnectFromBus(connection->name);
    }
    Connect(service, topic);
}

DDEClient::~DDEClient() = default;

bool DDEClient::Connect(const char16_t* service, const char16_t* topic) {
    // The old conversation ends first, so a failed Connect does not leave the client on the
    // previous service.
    Disconnect();
    if (!IsOK() || !service || !*service) return false;
    const QString topicName = QString::fromStdU16String(topic && *topic ? topic : kDdeTopic);
    if (topicName.compare(QStringView(kDdeTopic), Qt::CaseInsensitive) != 0) return false;
    const QString busName = DdeBusName(service);
    QDBusConnectionInterface* bus = QDBusConnection(connection_->name).interface();
    if (bus && bus->isServiceRegistered(busName).value()) conversation_ = busName;
    return Connected();
}

bool DDEClient::Execute(const char16_t* command, const char16_t* argument, unsigned timeout) {
    if (!Connected() || !command || !*command) return false;
    const string text = stripped(command) + string(u"(") + stripped(argument) + string(u")");
    QDBusMessage message = QDBusMessage::createMethodCall(conversation_, QString::fromLatin1(kDdeTopicPath),
                                                          QString::fromLatin1(kDdeInterface), QStringLiteral("Execute"));
    message << QString::fromStdU16String(text.u16());
    QDBusConnection bus(connection_->name);
    if (timeout == 0) {
        // Finished calls are dropped at each new one, so the list does not grow for the life of
        // the client.
        auto& unanswered = connection_->unanswered;
        unanswered.erase(std::remove_if(unanswered.begin(), unanswered.end(),
                                        [](const QDBusPendingCall& call) { return call.isFinished(); }),
                         unanswered.end());
        QDBusPendingCall call = bus.asyncCall(message, kUnansweredTimeout);
        // A call already finished with an error at this point could not be sent; a pending one
        // counts as sent, whatever its answer will be.
        const bool sent = !call.isFinished() || !call.isError();
        if (!call.isFinished()) unanswered.push_back(call);
        return sent;
    }
    // The cap keeps a huge timeout from turning negative in the int that asyncCall takes.
    QDBusPendingCall pending = bus.asyncCall(message, int(std::min<unsigned>(timeout, INT_MAX)));
    if (!pending.isFinished()) {
        // The answer may come from this very process: its event loop has to run meanwhile.
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // User input is held back, so that it cannot start new actions in the middle of this call.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A timeout or a refusal arrives as an error message, so it gives false just as DDE_FBUSY and
    // DDE_FNOTPROCESSED do.
    const QDBusMessage reply = pending.reply();
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == u"u" &&
           reply.arguments().value(0).toUInt() == DDE_FACK;
}

} // namespace ornil2
