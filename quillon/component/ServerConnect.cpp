/*
 * Carries the session's calls to the catalog server over the bus and turns the answers into local
 * values. Connect opens the remote session and puts SessionRoot before the server's root. Direct
 * members are then single calls on server(), while a named request is built at the server piece by
 * piece, executed, and read back through its response. Because that request is state kept in the
 * session, wholeRequest runs building, executing and reading as one unit and repeats it from the
 * start after a lost session. The flags inRequest_, Lost and NeedReload tell these layers and the
 * session's user where things stand.
 */
#include "quillon/component/ServerConnect.h"

#include "quillon/component/SessionState.h"

#include "platform/bus/Error.h"
#include "platform/bus/Invoke.h"

#include "outside/bosimple/Copy.h"
#include "outside/bosimple/ResponseXml.h"

#include "quillon/core/Errors.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include <array>
#include <type_traits>
#include <utility>

namespace quillon {

namespace bo = outside::bosimple;

namespace {

// Server members.
constexpr int kExecute = 3, kResponse = 4, kGetObject = 5, kStatus = 7, kRequest = 9, kObjectInfo = 10,
              kEntity = 17, kDataFolder = 18, kSetTool = 20, kPutFile = 21, kStatusText = 22, kExtraParams = 328,
              kExtraValues = 329, kAddExtraValue = 330, kSetExtraValue = 331, kDelExtraValue = 332,
              kDBOptions = 333, kSetExtraFolder = 334, kFindUserParts = 335, kAddExtraParam = 337,
              kUpExtraParam = 338, kDelExtraParam = 339;
// Members of the business objects.
constexpr int kRequestAttributes = 1, kRequestName = 2, kRequestObjects = 3;
// Member numbers have meaning only together with the kind of object they are used on: 1 is the
// count of a response or collection, the id of an object and the name of an attribute.
constexpr int kResponseCount = 1, kResponseObject = 3, kResponseXml = 4;
constexpr int kObjectId = 1, kObjectClassId = 3, kObjectChildren = 4, kObjectAttributes = 5;
constexpr int kCollectionCount = 1, kCollectionItem = 3, kObjectsAdd = 6, kAttributesAdd = 201;
constexpr int kAttributeName = 1, kAttributeValue = 2;

// Used in both directions: as the class id of the object that carries key values in a request, and
// to recognise the key tables in an answer.
const QString kKeyArguments = QStringLiteral("KeyArguments");
const QString kPlacementPrefix = QStringLiteral("[ВАНТРЕЛ 3D][Placement] ");

// A function-local static is built on first use, so the setter works regardless of static
// initialization order. It stays empty until SetNodeByOIDFunction is called, and SilentGetMethod
// tests for that.
NodeByOIDFunction& nodeLookup() {
    static NodeByOIDFunction lookup;
    return lookup;
}

ConnectionDialogFunction& connectionDialog() {
    static ConnectionDialogFunction dialog;
    return dialog;
}

QString textOf(const bus::Reference& object, int dispid, std::initializer_list<bus::Variant> args = {}) {
    return bus::get(object, dispid, args).toString();
}

bus::Reference objectOf(const bus::Reference& object, int dispid, std::initializer_list<bus::Variant> args = {}) {
    return bus::get(object, dispid, args).toObject();
}

// A null response counts as zero objects, so loops over an answer need no null test of their own.
int responseCount(const bus::Reference& response) {
    return response ? bus::get(response, kResponseCount).toInt() : 0;
}

// Gives a null reference for an empty answer, which callers test to tell "nothing returned" from a
// first object. The index itself is not compared with the count; the callers here pass 0.
bus::Reference responseObject(const bus::Reference& response, int index) {
    return responseCount(response) == 0 ? bus::Reference() : objectOf(response, kResponseObject, {index});
}

// Attribute AttrIndex of an object.
QString objectAttr(const bus::Reference& object, int attrIndex) {
    return textOf(objectOf(objectOf(object, kObjectAttributes), kCollectionItem, {attrIndex}), kAttributeValue);
}

// Every (name, value) of an object's attributes, in order.
std::vector<std::pair<QString, QString>> attributesOf(const bus::Reference& object) {
    // The count, each item, each name and each value are separate reads on the bus, so this
    // belongs inside wholeRequest, where a session lost halfway leads to a fresh start.
    std::vector<std::pair<QString, QString>> result;
    const bus::Reference attributes = objectOf(object, kObjectAttributes);
    const int count = bus::get(attributes, kCollectionCount).toInt();
    for (int i = 0; i < count; ++i) {
        const bus::Reference attribute = objectOf(attributes, kCollectionItem, {i});
        result.emplace_back(textOf(attribute, kAttributeName), textOf(attribute, kAttributeValue));
    }
    return result;
}

// The log line of a request that is written when the request ends, with or without "...ok".
class RequestLog {
public:
    explicit RequestLog(QString text) : text_(std::move(text)) {}
    // Writing in the destructor puts the line in the log even when an exception leaves the
    // request, and then without "...ok". It happens only after always(); requests that catch their
    // own errors leave it off and log the failure themselves.
    ~RequestLog() {
        if (always_)
            SystemLogEvent(text_);
    }
    void ok() { text_ += QStringLiteral("...ok"); }
    void append(const QString& text) { text_ += text; }
    void always() { always_ = true; }
    const QString& text() const { return text_; }
    // Keeps what was already appended, so a failure after execution reads "REQUEST
    // GetDerivedData...ok ErrorMessage: Empty answer", and one before it lacks the "...ok".
    QString failure(const std::exception& error) const {
        return text_ + QStringLiteral(" ErrorMessage: ") + MessageOf(error);
    }

private:
    QString text_;
    bool always_ = false;
};

}  // namespace

// --- Free helpers ------------------------------------------------------------------------------------------

QString MethodRequestLogLine(const QString& format) {
    return QStringLiteral("REQUEST GetMethod(Format=\"%1\")").arg(format);
}

// The two error types of the program carry their text as a QString and are tried first; what() is
// the fallback for the others and is read as UTF-8.
QString MessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->message();
    if (const auto* bosimple = dynamic_cast<const bo::Error*>(&error))
        return bosimple->message();
    return QString::fromUtf8(error.what());
}

// The code is the text's position in the table plus one: "Face_Hole" gives 1 and "ThreadOuter"
// gives 23. Reordering or inserting entries would therefore change the codes. The comparison
// respects case, and a text not in the table, the empty one included, gives 0xFFFFFF.
int PlacementCode(const QString& placementText) {
    static const std::array<const char*, 23> kTexts = {
        "Face_Hole", "Face_BlindHole", "TwoParallelFacesAndSketch", "TwoParallelFacesWithHole",
        "TwoParallelFacesWithBlindHole", "Dowel_All", "Dowel_NoAngle", "Dowel_NoDist", "Dowel_NoDistNoAngle",
        "DowelInner_All", "DowelInner_NoAngle", "DowelInner_NoDist", "DowelInner_NoDistNoAngle", "DowelOuter_All",
        "DowelOuter_NoAngle", "DowelOuter_NoDist", "DowelOuter_NoDistNoAngle", "RoundEdge", "RoundEdgeInner",
        "RoundEdgeOuter", "Thread", "ThreadInner", "ThreadOuter"};
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        if (placementText == QLatin1String(kTexts[i]))
            return int(i) + 1;
    return 0xFFFFFF;
}

// Records end in CR and their fields are parted by "{|}". "a{|}b{|}c\rd{|}e\r" gives (a, b, c) and
// (d, e, empty): missing fields read empty, and fields beyond the third are dropped. An empty text
// gives no records.
std::vector<DerivedRecord> ParseDerivedData(const QString& text) {
    std::vector<DerivedRecord> records;
    QStringList lines = text.split(QChar(13));
    // A text ending in CR leaves an empty piece after the last record.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines) {
        const QStringList fields = line.split(QStringLiteral("{|}"));
        records.push_back({fields.value(0), fields.value(1), fields.value(2)});
    }
    return records;
}

QString PlacementPrefilter(const QString& placementParams) {
    if (placementParams.isEmpty())
        return {};
    // Rewrites "[A][1]\r[B][2]\r" in steps: this one makes "[A]=1]\r[B]=2]\r", and the next
    // replaces each "]" with its CR by character 1. The prefix is then put before the first name
    // and, by way of the character 1 just inserted, before the following ones. Character 2 closes
    // the filter. The steps depend on each other in this order.
    QString s = ReplaceAll(placementParams, QStringLiteral("]["), QStringLiteral("]="));
    s = ReplaceAll(s, QStringLiteral("]\r"), QString(QChar(1)));
    s = kPlacementPrefix + s;
    s = ReplaceAll(s, QString(QChar(1)) + QLatin1Char('['), QString(QChar(1)) + kPlacementPrefix + QLatin1Char('['));
    return s + QChar(2);
}

void SetNodeByOIDFunction(NodeByOIDFunction lookup) {
    nodeLookup() = std::move(lookup);
}

void SetConnectionDialogFunction(ConnectionDialogFunction dialog) {
    connectionDialog() = std::move(dialog);
}

void CopyServerObject(const bus::Reference& source, bo::Object& target) {
    SystemLogEvent(QStringLiteral("CBOO Begin"));
    // Only a parsing failure is translated into the program's own error; a bus error raised while
    // the text is fetched passes through unchanged.
    try {
        bo::ReadObjectXml(bus::get(source, 1).toString(), target);
    } catch (const bo::Error&) {
        throw Error(QStringLiteral("The server object's text is not XML"));
    }
    SystemLogEvent(QStringLiteral("CBOO End"));
}

// Returns a response that doesn't depend on the server's object, and never a null pointer: a null
// reference gives an empty response.
bo::ResponsePtr LocalResponse(const bus::Reference& serverResponse) {
    auto response = std::make_shared<bo::Response>();
    if (!serverResponse)
        return response;
    // An answer that is already a response object of this process is copied member by member, so
    // later changes to either one don't show in the other.
    if (auto local = std::dynamic_pointer_cast<bo::Response>(serverResponse)) {
        bo::CopyResponse(*local, *response);
        return response;
    }
    // Other answers are fetched as one XML text, which needs a single read instead of one for each
    // count, object and attribute.
    bo::ReadResponseXml(textOf(serverResponse, kResponseXml), *response);
    return response;
}

// --- Connection --------------------------------------------------------------------------------------------

// The server's root as the session reaches it. A call that finds its session lost (the server was restarted,
// as the index exports do) opens a new session once and is made again there; the content of the old one is
// gone, so the connection asks for a reload. Within a request the call is not made again alone: the part of the
// request already built went with the old session, and the request is made again whole (wholeRequest).
class ServerConnect::SessionRoot final : public bus::Dispatchable {
public:
    explicit SessionRoot(ServerConnect& connection) : connection_(connection) {}
    // Points the same wrapper at a new session's root. References to the wrapper handed out
    // earlier stay valid across a reconnect, whereas objects obtained from the old root are not
    // renewed.
    void Reset(const bus::Reference& root) {
        root_ = std::dynamic_pointer_cast<bus::Dispatchable>(root);
        if (!root_)
            throw Error(QStringLiteral("The server's root object answers no calls"));
    }

    bus::Variant Invoke(int dispid, bus::CallKind kind, bus::Arguments& args) override {
        // The lambda looks root_ up when it runs, so the second attempt in again() goes to the
        // root that the reconnect has installed in the meantime.
        return again([&] { return root_->Invoke(dispid, kind, args); });
    }
    bool Supports(const QString& interfaceId) override {
        return again([&] { return root_->Supports(interfaceId); });
    }
    int DispidOfName(const QString& name) override {
        return again([&] { return root_->DispidOfName(name); });
    }

private:
    // Makes the call and, outside a request, answers a lost session with one reconnect and one
    // more try. The second try is not guarded: if the session is lost again, the exception goes to
    // the caller.
    template <typename Call>
    std::invoke_result_t<Call> again(Call call) {
        try {
            return call();
        } catch (const bus::SessionLost& lost) {
            // Handed on to wholeRequest, which owns the recovery while a request is being built or
            // read.
            if (connection_.inRequest_)
                throw;
            SystemLogWarning(QStringLiteral("Server session lost: ") + lost.message());
            QString error;
            // A failed reconnect is still raised as SessionLost, now with the message of the
            // reconnect, so callers have one kind of exception to handle for both cases.
            if (connection_.reConnect(error) != 0)
                throw bus::SessionLost(error);
            return call();
        }
    }

    ServerConnect& connection_;
    std::shared_ptr<bus::Dispatchable> root_;
};

ServerConnect::ServerConnect()
    : remote_(std::make_unique<RemoteConnection>(QLatin1String(kNorvexServerName), QLatin1String(kNorvexServerGuid))) {
    remote_->SetConnectionParams(QString());
}

ServerConnect::~ServerConnect() = default;

// Stores the parameters without connecting. The dialog gets the given string as its starting
// value; when it returns nothing, the parameters become empty. If no dialog function is set, the
// given string is used even with boShowDialog.
void ServerConnect::SetConnectionParams(const QString& stConnectionString, bool boShowDialog) {
    QString chosen = stConnectionString;
    if (boShowDialog && connectionDialog())
        chosen = connectionDialog()(stConnectionString).value_or(QString());
    remote_->SetConnectionParams(chosen);
}

// Returns 0 when connected, also when it already was, and 4 on failure. ErrMes is written only on
// failure, and the exception itself is kept in lastConnectFailure_ until a later connect through
// this method succeeds.
int ServerConnect::Connect(QString& ErrMes) {
    if (remote_->Connected())
        return 0;
    try {
        // The connection string goes through RedactConnectionString before it is logged; keep that
        // for new log lines, here and in reConnect.
        SystemLogEvent(QStringLiteral("CONNECTING TO \"%1\"").arg(RedactConnectionString(remote_->ConnectionString())));
        remote_->SetConnected(true);
        openedSession();
        lastConnectFailure_ = nullptr;
        return 0;
    } catch (const std::exception& error) {
        lastConnectFailure_ = std::current_exception();
        const QString message = MessageOf(error);
        SystemLogFatal(QStringLiteral("ERROR IN SERVERCONNECT: ") + message);
        ErrMes = message + QStringLiteral("\n\rHost: \"") + remote_->DisplayName() + QLatin1Char('"');
        return 4;
    }
}

// Replaces a lost session with a new one, closing the old one first. Success sets NeedReload,
// because content read from the old session can't be relied on; failure sets Lost. Like Connect it
// reports by return value, and its callers turn a nonzero result into an exception.
int ServerConnect::reConnect(QString& ErrMes) {
    try {
        remote_->SetConnected(false);
        remote_->SetConnected(true);
        openedSession();
        NeedReload = true;
        SystemLogEvent(QStringLiteral("reCONNECTED TO ") + RedactConnectionString(remote_->ConnectionString()));
        return 0;
    } catch (const std::exception& error) {
        const QString message = MessageOf(error);
        SystemLogFatal(QStringLiteral("ERROR IN SERVERreCONNECT: ") + message);
        ErrMes = message;
        Lost = true;
        return 4;
    }
}

// Common end of Connect and reConnect. The wrapper is made once and reused, and Reset runs before
// server_ and Lost are touched, so a root that answers no calls leaves both as they were.
void ServerConnect::openedSession() {
    if (!sessionRoot_)
        sessionRoot_ = std::make_shared<SessionRoot>(*this);
    sessionRoot_->Reset(remote_->AppServer());
    server_ = sessionRoot_;
    Lost = false;
}

// Runs the body as one request and, after a lost session, reconnects and runs it once more from
// the beginning. A body must therefore build its request completely and gather results in locals
// of its own, since it may run twice. Other transport errors are not repeated; they set Lost and
// go to the caller.
template <typename Body>
auto ServerConnect::wholeRequest(Body body) -> decltype(body()) {
    // A nested use joins the request already running, so only the outermost one reconnects and
    // repeats.
    if (inRequest_)
        return body();
    inRequest_ = true;
    // Clears the flag on every way out, exceptions included. Were it left set, SessionRoot would
    // stop recovering lost sessions for the direct members.
    struct Leave {
        bool& inRequest;
        ~Leave() { inRequest = false; }
    } leave{inRequest_};
    Lost = false;
    try {
        return body();
    } catch (const bus::SessionLost& lost) {
        SystemLogWarning(QStringLiteral("Server session lost during a request, made again: ") + lost.message());
        QString error;
        if (reConnect(error) != 0)
            throw bus::SessionLost(error);
    } catch (const bus::TransportError&) {
        Lost = true;
        throw;
    }
    // The second attempt still runs with inRequest_ set, so a further loss is not answered by
    // another reconnect in SessionRoot.
    try {
        return body();
    } catch (const bus::TransportError&) {
        Lost = true;
        throw;
    }
}

// Tells whether calls go through the session wrapper, not whether the session is still open:
// DisConnect leaves both of these members alone.
bool ServerConnect::Remoted() const {
    return sessionRoot_ && server_ == bus::Reference(sessionRoot_);
}

// Returns 0 on success and 1 when closing raised an error, which is swallowed, so shutdown code
// needs no handler.
int ServerConnect::DisConnect() {
    try {
        remote_->SetConnected(false);
        return 0;
    } catch (const std::exception&) {
        return 1;
    }
}

// The one place where the members obtain the server; used before a successful Connect it raises an
// error instead of passing a null reference to the bus.
bus::Reference ServerConnect::server() const {
    if (!server_)
        throw Error(QStringLiteral("Нет соединения с сервером стандартных изделий"));
    return server_;
}

// --- Request primitives ------------------------------------------------------------------------------------

namespace {

// The request being built at the server: its name, attributes and objects; executing it gives the response.
void putRequestName(const bus::Reference& server, const QString& name) {
    bus::put(objectOf(server, kRequest), kRequestName, name);
}

void addAttributeTo(const bus::Reference& server, const QString& name, const bus::Variant& value) {
    // The request is fetched from the server's root anew at each step, so the pieces meet only if
    // all steps use the same root and session.
    bus::call(objectOf(objectOf(server, kRequest), kRequestAttributes), kAttributesAdd, {name, value});
}

bus::Reference addObjectTo(const bus::Reference& server, const QString& classId, const QString& objectId,
                           const QString& name) {
    return bus::call(objectOf(objectOf(server, kRequest), kRequestObjects), kObjectsAdd, {classId, objectId, name})
        .toObject();
}

// Packs the pairs as attributes of a single KeyArguments object. An empty list still adds the
// object, just without attributes.
void addKeyArgumentsTo(const bus::Reference& server, const KeyValueList& keyValues, const QString& objectId,
                       const QString& name) {
    const bus::Reference object = addObjectTo(server, kKeyArguments, objectId, name);
    for (const auto& [index, value] : keyValues)
        bus::call(objectOf(object, kObjectAttributes), kAttributesAdd, {index, value});
}

// Executing and fetching the response are two calls on the same root; the response has to be taken
// from the session that executed the request.
bus::Reference executeOn(const bus::Reference& server) {
    bus::call(server, kExecute);
    return objectOf(server, kResponse);
}

}  // namespace

// This and the following members bind the free helpers above to server(). The helpers take the
// root as a parameter so that MethodOnOwnSession can use them on a session of its own.
void ServerConnect::setRequestName(const QString& name) {
    putRequestName(server(), name);
}

void ServerConnect::addRequestAttribute(const QString& name, const bus::Variant& value) {
    addAttributeTo(server(), name, value);
}

bus::Reference ServerConnect::addRequestObject(const QString& classId, const QString& objectId, const QString& name) {
    return addObjectTo(server(), classId, objectId, name);
}

void ServerConnect::addObjectAttribute(const bus::Reference& object, const QString& name, const bus::Variant& value) {
    bus::call(objectOf(object, kObjectAttributes), kAttributesAdd, {name, value});
}

void ServerConnect::addKeyArguments(const KeyValueList& keyValues, const QString& objectId, const QString& name) {
    addKeyArgumentsTo(server(), keyValues, objectId, name);
}

bus::Reference ServerConnect::execute() {
    return executeOn(server());
}

// Needs only a server root and the request data, no ServerConnect, and is shared by GetMethod and
// MethodOnOwnSession. It has no recovery of its own; GetMethod provides that by calling it inside
// wholeRequest.
bus::Reference ExecuteMethodRequest(const bus::Reference& server, const MethodRequest& request) {
    putRequestName(server, QStringLiteral("GetMethod"));
    addAttributeTo(server, QStringLiteral("Document"), request.document);
    addAttributeTo(server, QStringLiteral("ContextID"), request.contextID);
    addAttributeTo(server, QStringLiteral("objectCode"), request.objectCode);
    addAttributeTo(server, QStringLiteral("MethodCode"), request.methodCode);
    addAttributeTo(server, QStringLiteral("Version"), request.version);
    addAttributeTo(server, QStringLiteral("PreFilters"), request.preFilters);
    addAttributeTo(server, QStringLiteral("FORMAT"), request.format);
    addKeyArgumentsTo(server, request.keyValues, QString(), QString());
    return executeOn(server);
}

bo::ResponsePtr MethodOnOwnSession(const QString& connectionString, const MethodRequest& request) {
    RemoteConnection remote{QLatin1String(kNorvexServerName), QLatin1String(kNorvexServerGuid)};
    remote.SetConnectionParams(connectionString);
    remote.SetConnected(true);
    // The answer is copied into a local response before the session is closed, since the server's
    // response object belongs to that session.
    bo::ResponsePtr answer = LocalResponse(ExecuteMethodRequest(remote.AppServer(), request));
    remote.SetConnected(false);
    return answer;
}

// --- Direct members ----------------------------------------------------------------------------------------

int ServerConnect::ServerStatus() {
    // This and the other direct members are single calls outside wholeRequest. When server() is
    // the session wrapper, a lost session is replaced there and the call is made again.
    return bus::get(server(), kStatus).toInt();
}

QString ServerConnect::ServerStatusText() {
    return bus::call(server(), kStatusText).toString();
}

QString ServerConnect::DBOptions() {
    return bus::call(server(), kDBOptions).toString();
}

QString ServerConnect::DataFolder() {
    return bus::get(server(), kDataFolder).toString();
}

void ServerConnect::SetTool(const QString& tool, const QString& extension) {
    bus::call(server(), kSetTool, {tool, extension});
}

bus::Variant ServerConnect::PutFile(const QString& location, const QString& fileName, const bus::Variant& data,
                                    bool isAssy, bool isHead, int sourceFormat) {
    return bus::call(server(), kPutFile, {location, fileName, data, isAssy, isHead, sourceFormat});
}

bus::Reference ServerConnect::GetObject(const QString& classId, const QString& objectId, int options) {
    return bus::call(server(), kGetObject, {classId, objectId, options}).toObject();
}

void ServerConnect::GetObjectInfo(const QString& location, QString& classId, QString& objectId) {
    // The two output texts travel as elements of the argument list and are read back from it after
    // the call. If the call raises an error, the caller's variables keep their old values.
    bus::Arguments args{location, classId, objectId};
    bus::invoke(server(), kObjectInfo, bus::CallKind::Method, args);
    classId = args[1].toString();
    objectId = args[2].toString();
}

QString ServerConnect::FindUserParts(const QString& folderOIDs, const QString& condition) {
    // The third argument is an output: the server puts an error text there. Such a text is only
    // logged, and the result is returned all the same, so callers can't tell the failure from the
    // return value.
    bus::Arguments args{folderOIDs, condition, QString()};
    const QString result = bus::invoke(server(), kFindUserParts, bus::CallKind::Method, args).toString();
    const QString error = args[2].toString();
    if (!error.isEmpty())
        SystemLogFatal(QStringLiteral("Failed FindParts: ") + error);
    return result;
}

QString ServerConnect::GetExtraParams() {
    return bus::call(server(), kExtraParams).toString();
}

QString ServerConnect::GetExtraValuedParams(const QString& LIID) {
    try {
        return bus::call(server(), kExtraValues, {LIID}).toString();
    } catch (const std::exception& error) {
        // A failure here is logged and becomes an empty text, whereas GetExtraParams lets its
        // errors through to the caller.
        SystemLogFatal(QStringLiteral("GetUserAttributes(%1): %2").arg(LIID, MessageOf(error)));
        return {};
    }
}

int ServerConnect::AddExtraParamDesc(const QString& attrName, const QString& attrCode, const QString& attrData,
                                     int attrSys, int attrType) {
    // The server's argument order differs from this method's: the type goes third, before the
    // data, and the system mark goes last.
    return bus::call(server(), kAddExtraParam, {attrName, attrCode, attrType, attrData, attrSys}).toInt();
}

void ServerConnect::UpExtraParamDesc(int attrID, const QString& attrName, const QString& attrData) {
    bus::call(server(), kUpExtraParam, {attrID, attrName, attrData});
}

void ServerConnect::DelExtraParamDesc(int attrID) {
    bus::call(server(), kDelExtraParam, {attrID});
}

int ServerConnect::AddExtraValue(int parDescInd, const QString& parValue, const QString& location) {
    // The location comes first for the server although it is the last parameter here.
    return bus::call(server(), kAddExtraValue, {location, parDescInd, parValue}).toInt();
}

void ServerConnect::SetExtraValue(int parValInd, const QString& parValue) {
    bus::call(server(), kSetExtraValue, {parValInd, parValue});
}

void ServerConnect::DelExtraValue(int parValDBInd) {
    bus::call(server(), kDelExtraValue, {parValDBInd});
}

void ServerConnect::SetParentFolderForExtraParams(const QString& parentOID, const QString& smallLocation) {
    bus::call(server(), kSetExtraFolder, {parentOID, smallLocation});
}

// --- Requests ----------------------------------------------------------------------------------------------

PartClassAnswer ServerConnect::GetPartClass(const QString& classOID, const QString& methodCode,
                                            const QString& selectedCategories, const QString& preFilters) {
    // Starts out empty and is assigned only when the whole request succeeded. Errors end in the
    // log, so callers have to look at found instead of expecting an exception.
    PartClassAnswer answer;
    RequestLog log(QStringLiteral("REQUEST GetPartClass"));
    try {
        answer = wholeRequest([&] {
            // Filled afresh on each attempt, so a request repeated after a lost session can't mix
            // tables of two answers.
            PartClassAnswer made;
            setRequestName(QStringLiteral("GetPartClass"));
            addRequestAttribute(QStringLiteral("ClassID"), classOID);
            addRequestAttribute(QStringLiteral("MethodCode"), methodCode);
            addRequestAttribute(QStringLiteral("SelectedCategories"), selectedCategories);
            addRequestAttribute(QStringLiteral("PreFilters"), preFilters);
            const bus::Reference response = execute();
            // Marked as soon as the server has executed; an error while the answer is read is then
            // logged behind "...ok".
            log.ok();
            const int count = responseCount(response);
            for (int i = 0; i < count; ++i) {
                const bus::Reference object = objectOf(response, kResponseObject, {i});
                const QString classId = textOf(object, kObjectClassId);
                if (classId == kKeyArguments) {
                    std::vector<KeyArgumentTable> tables;
                    const bus::Reference children = objectOf(object, kObjectChildren);
                    const int n = bus::get(children, kCollectionCount).toInt();
                    for (int j = 0; j < n; ++j) {
                        const bus::Reference child = objectOf(children, kCollectionItem, {j});
                        // Each child carries one table: its first two attributes, by position and
                        // not by name, become the table's two fields.
                        tables.push_back({objectAttr(child, 0), objectAttr(child, 1)});
                    }
                    made.keyArguments = std::move(tables);
                    // Depends on the KeyArguments object being present, not on its having
                    // children: an object without tables still counts as found.
                    made.found = true;
                } else if (classId == QLatin1String("DerivedNames")) {
                    made.derivedNames = true;
                }
            }
            return made;
        });
    } catch (const std::exception& error) {
        SystemLogFatal(log.failure(error));
    }
    // Also reached after a caught error, so a failed request leaves two log lines: the error and
    // this one with the class and prefilter.
    if (!answer.found)
        SystemLogFatal(QStringLiteral("Empty partclass. ID: ") + classOID + QStringLiteral("    Prefilter: ") + preFilters);
    return answer;
}

// Asks for one key table again with the given free values. Returns nothing when the request fails
// or the answer is empty, which keeps that case apart from an empty table text.
std::optional<QString> ServerConnect::ReGetPartClass(const QString& classOID, const QString& methodCode,
                                                     const QString& selectedCategories, const QString& ortNumber,
                                                     const QString& preFilters, const KeyValueList& freeValues) {
    RequestLog log(QStringLiteral("REQUEST ReGetPartClass"));
    try {
        return wholeRequest([&]() -> std::optional<QString> {
            setRequestName(QStringLiteral("ReGetPartClass"));
            addRequestAttribute(QStringLiteral("ClassID"), classOID);
            addRequestAttribute(QStringLiteral("MethodCode"), methodCode);
            addRequestAttribute(QStringLiteral("SelectedCategories"), selectedCategories);
            addRequestAttribute(QStringLiteral("OrtNumber"), ortNumber);
            addRequestAttribute(QStringLiteral("PreFilters"), preFilters);
            addKeyArguments(freeValues, kKeyArguments, kKeyArguments);
            const bus::Reference response = execute();
            log.ok();
            const bus::Reference first = responseObject(response, 0);
            // Raised inside the body only to reach the handler below, which logs it and returns
            // nothing; it is no transport error, so the request is not repeated.
            if (!first)
                throw Error(QStringLiteral("Empty answer"));
            // Reads the second attribute of the first child, the same position from which
            // GetPartClass takes the second field of a table.
            return objectAttr(objectOf(objectOf(first, kObjectChildren), kCollectionItem, {0}), 1);
        });
    } catch (const std::exception& error) {
        SystemLogEvent(log.failure(error));
        return std::nullopt;
    }
}

bool ServerConnect::ReGetWholePartClass(const QString& classOID, const QString& methodCode,
                                        const QString& freeValsCommaText, const QString& preFilter,
                                        const std::function<QString(int, int)>& columnIndexText,
                                        const std::function<void(int, const QString&)>& onTable) {
    // The text is a run of triples: table number, column number, value.
    // "1^%&0^%&M8^%&1^%&2^%&20^%&2^%&0^%&M8^%&" has nine fields and leads to two requests, one for
    // table 1 with two values and one for table 2 with one.
    QStringList fields = freeValsCommaText.split(QStringLiteral("^%&"));
    // Every field ends with the mark, so the piece after the last one is empty.
    fields.removeLast();
    qsizetype at = 0;
    bool all = true;
    // Takes complete triples only; one or two fields left at the end are ignored. An empty text
    // has none, so nothing is requested and the result is true.
    while (at + 3 <= fields.size()) {
        const QString set = fields[at];
        KeyValueList values;
        // Collects neighbouring triples of the same table into one request. It runs at least once
        // for each outer pass, which is what moves at forward. Triples of one table that are
        // separated by another table's lead to separate requests.
        while (at + 3 <= fields.size() && fields[at] == set) {
            values.emplace_back(columnIndexText(set.toInt(), fields[at + 1].toInt()), fields[at + 2]);
            at += 3;
        }
        if (const auto table = ReGetPartClass(classOID, methodCode, QString(), set, preFilter, values))
            onTable(set.toInt(), *table);
        else
            all = false;
    }
    return all;
}

// Errors go to the caller here, and always() makes sure that the log line is written either way.
// The response returned is the server's own object, not a local copy, so reading it still needs
// the session.
bus::Reference ServerConnect::GetMethod(const QString& methodCode, const QString& objectCode, const QString& preFilters,
                                        const QString& format, const SISystemState& state,
                                        const KeyValueList& keyValues) {
    RequestLog log(MethodRequestLogLine(format));
    log.always();
    bus::Reference response = wholeRequest([&] {
        return ExecuteMethodRequest(server(), MethodRequest{methodCode, objectCode, preFilters, format, state.DocumentID,
                                                            state.ContextID, state.InstrumentVersion, keyValues});
    });
    log.ok();
    return response;
}

bus::Reference ServerConnect::SilentGetMethod(const QString& location, const QString& methodName,
                                              const SISystemState& state, AbstractPartNode*& AbsN) {
    SystemLogEvent(QStringLiteral("SilentInLocation=") + location);
    RequestLog log(QStringLiteral("REQUEST GetMethod(Silent)"));
    log.always();
    QString oid;
    // The class id stands between "PART:" and the next "["; if that gives nothing, the same is
    // tried with "KTE:".
    if (!ExtractBetween(QStringLiteral("PART:"), QStringLiteral("["), location, oid) || oid.isEmpty())
        ExtractBetween(QStringLiteral("KTE:"), QStringLiteral("["), location, oid);
    // Cleared before the first return, so the caller gets a null node and not an old one when the
    // location is unsupported.
    AbsN = nullptr;
    if (oid.isEmpty()) {
        log.append(QStringLiteral("...UnSupported Location"));
        return {};
    }
    // A node that can't be found is only noted in the log. The request needs nothing but the id,
    // so it goes on and AbsN stays null.
    try {
        // Without a content model no node can be found.
        if (!nodeLookup())
            throw Error(QStringLiteral("No content model"));
        AbsN = nodeLookup()(oid);
    } catch (const std::exception&) {
        AbsN = nullptr;
        log.append(QStringLiteral("...can't find node"));
    }
    // The placement parameters stand in braces within the location and the key values in square
    // brackets, which is why the two pieces are cut out with different separators.
    const QString prefilter = PlacementPrefilter(ExtractWord(2, location, MakeCharSet(u"{}")));
    if (!prefilter.isEmpty())
        SystemLogEvent(QStringLiteral("Silent Setting Prefilter=") + prefilter);
    const QString keys = ExtractWord(2, location, MakeCharSet(u"[]"));

    bus::Reference response = wholeRequest([&] {
        // Looked up inside the request, so a session lost during the lookup also repeats the whole
        // body. An id that is no part class raises an error here, before the request is begun.
        const QString methodId = GetMethodID(oid, methodName);
        setRequestName(QStringLiteral("GetMethod"));
        addRequestAttribute(QStringLiteral("Document"), state.DocumentID);
        addRequestAttribute(QStringLiteral("ContextID"), state.ContextID);
        addRequestAttribute(QStringLiteral("objectCode"), oid);
        addRequestAttribute(QStringLiteral("MethodCode"), methodId);
        addRequestAttribute(QStringLiteral("Version"), state.InstrumentVersion);
        addRequestAttribute(QStringLiteral("PreFilters"), prefilter);
        KeyValueList keyValues;
        if (!keys.isEmpty()) {
            const QStringList values = keys.split(QLatin1Char(';'));
            // Keys are numbered by position from 1, and a skipped entry still uses up its number:
            // "M8;_PositioningParam;20" gives (1, M8) and (3, 20).
            for (qsizetype i = 0; i < values.size(); ++i)
                if (values[i] != QLatin1String("_PositioningParam"))
                    keyValues.emplace_back(QString::number(i + 1), values[i]);
        }
        addKeyArguments(keyValues, QString(), QString());
        return execute();
    });
    log.ok();
    return response;
}

AttrTypesAnswer ServerConnect::GetAttrTypes(const QString& methodCode, const QString& objectCode,
                                            const QString& preFilters, const QString& docID,
                                            const KeyValueList& keyValues) {
    // Stays empty when the request fails, since it is assigned only from a completed one. The
    // errors are logged and not passed on.
    AttrTypesAnswer answer;
    RequestLog log(QStringLiteral("REQUEST GetSpecialHookParameters"));
    try {
        answer = wholeRequest([&] {
            AttrTypesAnswer made;
            setRequestName(QStringLiteral("GetSpecialHookParameters"));
            addRequestAttribute(QStringLiteral("Document"), docID);
            addRequestAttribute(QStringLiteral("ContextID"),
                                docID == QLatin1String("3DSolid") ? QStringLiteral("3") : QStringLiteral("0"));
            addRequestAttribute(QStringLiteral("objectCode"), objectCode);
            addRequestAttribute(QStringLiteral("MethodCode"), methodCode);
            addRequestAttribute(QStringLiteral("Version"), QStringLiteral("99997"));
            addRequestAttribute(QStringLiteral("PreFilters"), preFilters);
            addRequestAttribute(QStringLiteral("FORMAT"), QString());
            addKeyArguments(keyValues, QString(), QString());
            // The response is kept in the result besides the values read from it, so the caller
            // can read more from the same answer.
            made.response = execute();
            log.ok();
            const int count = responseCount(made.response);
            for (int i = 0; i < count; ++i) {
                const bus::Reference object = objectOf(made.response, kResponseObject, {i});
                if (textOf(object, kObjectClassId) != QLatin1String("SpecialHookParameters"))
                    continue;
                // "ProductType" is matched as a whole name, the attribute types by "ATTR" anywhere
                // in the name. The types keep the order of the answer, and duplicates are not
                // removed.
                for (const auto& [name, value] : attributesOf(object)) {
                    if (name == QLatin1String("ProductType"))
                        made.partType = value;
                    if (name.contains(QLatin1String("ATTR")))
                        made.attrTypes.push_back(value);
                }
            }
            return made;
        });
    } catch (const std::exception& error) {
        SystemLogEvent(log.text() + QStringLiteral("...failed! ") + MessageOf(error));
    } catch (...) {
        // Takes in what doesn't derive from std::exception; there is no message to add then.
        SystemLogEvent(log.text() + QStringLiteral("...failed!"));
    }
    return answer;
}

std::optional<std::vector<DerivedRecord>> ServerConnect::GetDerivedData(const QString& objectCode,
                                                                        const QString& methodCode,
                                                                        const QString& preFilters,
                                                                        const KeyValueList& keyValues, bool& finished) {
    // No value means that the request failed; an empty list means that the server answered with a
    // text holding no records.
    std::optional<std::vector<DerivedRecord>> records;
    RequestLog log(QStringLiteral("REQUEST GetDerivedData"));
    try {
        records = wholeRequest([&] {
            setRequestName(QStringLiteral("GetDerivedData"));
            addRequestAttribute(QStringLiteral("objectCode"), objectCode);
            addRequestAttribute(QStringLiteral("MethodCode"), methodCode);
            addKeyArguments(keyValues, kKeyArguments, kKeyArguments);
            addRequestAttribute(QStringLiteral("PreFilters"), preFilters);
            const bus::Reference response = execute();
            log.ok();
            const bus::Reference first = responseObject(response, 0);
            if (!first)
                throw Error(QStringLiteral("Empty answer"));
            return ParseDerivedData(objectAttr(first, 0));
        });
    } catch (const std::exception& error) {
        SystemLogEvent(log.failure(error));
    }
    // Set on success and failure alike, so it says that the call is over and not that it worked;
    // the returned optional tells that.
    finished = true;
    return records;
}

PlacementAnswer ServerConnect::GetPlacementForClass(const QString& classOID, const QString& methodCode3D) {
    RequestLog log(QStringLiteral("REQUEST GetPlacementForClass"));
    log.always();
    return wholeRequest([&] {
        setRequestName(QStringLiteral("GetPlacementForClass"));
        addRequestAttribute(QStringLiteral("ClassID"), classOID);
        addRequestAttribute(QStringLiteral("MethodCode"), methodCode3D);
        const bus::Reference response = execute();
        log.ok();
        PlacementAnswer answer;
        const bus::Reference object = responseObject(response, 0);
        // No object in the answer is a normal result here and gives the default placement, unlike
        // GetPathToItem, which raises an error.
        if (!object)
            return answer;
        answer.name = textOf(object, kObjectId);
        answer.type = PlacementCode(answer.name);
        // Writes each attribute as "[name][value]" and CR, the form that PlacementPrefilter takes
        // apart again. Both have to change together.
        for (const auto& [name, value] : attributesOf(object))
            answer.params += QLatin1Char('[') + name + QStringLiteral("][") + value + QStringLiteral("]\r");
        return answer;
    });
}

// Returns the first attribute of the first object. An empty answer raises an error that reaches
// the caller, and the log line then still ends in "...ok", because the server did execute the
// request.
QString ServerConnect::GetPathToItem(const QString& toolID, const QString& documentID, const QString& classID) {
    RequestLog log(QStringLiteral("REQUEST GetPathToItem"));
    log.always();
    return wholeRequest([&] {
        setRequestName(QStringLiteral("GetPathToItem"));
        addRequestAttribute(QStringLiteral("ToolID"), toolID);
        addRequestAttribute(QStringLiteral("Document"), documentID);
        addRequestAttribute(QStringLiteral("ClassID"), classID);
        const bus::Reference response = execute();
        log.ok();
        const bus::Reference first = responseObject(response, 0);
        if (!first)
            throw Error(QStringLiteral("Empty answer"));
        return objectAttr(first, 0);
    });
}

QString ServerConnect::GetAssyContent(const QString& packageCode) {
    RequestLog log(QStringLiteral("REQUEST GetAssyContent"));
    log.always();
    return wholeRequest([&] {
        setRequestName(QStringLiteral("GetAssyContent"));
        addRequestAttribute(QStringLiteral("PackageCode"), packageCode);
        const bus::Reference response = execute();
        log.ok();
        QString names;
        const int count = responseCount(response);
        // Builds one text from the answer: a name is followed by character 1 and a code by CR.
        // Objects listing Name before Code thus give lines such as "Bolt", character 1, "B8", CR.
        // The attributes are taken in the order they arrive and others are passed over.
        for (int i = 0; i < count; ++i)
            for (const auto& [name, value] : attributesOf(objectOf(response, kResponseObject, {i}))) {
                if (name == QLatin1String("Name"))
                    names += value + QChar(1);
                else if (name == QLatin1String("Code"))
                    names += value + QChar(13);
            }
        return names;
    });
}

// Walks the class's method links and returns the id of the first whose name equals methodName
// exactly. No match gives an empty text, while an object that is no part class raises an error.
QString ServerConnect::GetMethodID(const QString& objectID, const QString& methodName) {
    const bus::Reference entity = objectOf(server(), kEntity, {objectID});
    if (!entity || !bus::supports(entity, QLatin1String(kIGMClassInterface)))
        throw Error(QStringLiteral("Interface not supported: \"%1\" is no part class").arg(objectID));
    const int count = bus::get(entity, 30).toInt();
    for (int i = 0; i < count; ++i) {
        const bus::Reference link = objectOf(entity, 40, {i});
        if (textOf(link, 1) == methodName)
            return textOf(link, 3);
    }
    return {};
}

// Returns the name only for an entity that supports one of the listed interfaces, because the name
// is read by member number and that number has to mean the name. An unknown object or another kind
// gives an empty text instead of an error.
QString ServerConnect::GetObjectName(const QString& objectID) {
    static const char* const kKinds[] = {kIGMClassInterface, "{894EE57B-B3FB-5A3B-8CBC-EFA67CF81DD3}",
                                         "{E6C24F3D-1E7A-5E90-B790-0F3982DAE46C}", "{0811E647-FA32-5AA9-9398-FD56A6C235B0}",
                                         "{90ABCB43-A5DC-55CA-BD5A-147DA12DF6AD}", "{974082B3-493F-5F47-91A3-3760BABA1C0D}",
                                         "{5B710058-7040-5E3F-9B09-C243D5A6DC47}", "{20FF8A3C-EB77-5D25-86C0-4AFA845FE992}"};
    const bus::Reference entity = objectOf(server(), kEntity, {objectID});
    if (!entity)
        return {};
    for (const char* kind : kKinds)
        if (bus::supports(entity, QLatin1String(kind)))
            return textOf(entity, 1);
    return {};
}

// Replays a locally built request at the server: name first, then the attributes, then each object
// with its own attributes. The source is only read, so the body can safely run a second time after
// a lost session.
void ServerConnect::ForwardRequest(const bo::Request& request, bo::Response& response) {
    const bo::ResponsePtr answer = wholeRequest([&] {
        setRequestName(request.Name());
        for (const auto& attribute : request.Attributes()->items())
            addRequestAttribute(attribute->Name(), attribute->Value());
        for (const bo::ObjectPtr& object : request.Objects()->items()) {
            const bus::Reference added = addRequestObject(object->ClassID(), object->ObjectID(), object->Name());
            for (const auto& attribute : object->Attributes()->items())
                addObjectAttribute(added, attribute->Name(), attribute->Value());
        }
        // The answer is turned into a local one while still inside wholeRequest, so a session lost
        // during the reading also leads to a new attempt.
        return LocalResponse(execute());
    });
    // Reached only after success; when the request fails, the caller's response is left untouched.
    bo::CopyResponse(*answer, response);
}

}  // namespace quillon
