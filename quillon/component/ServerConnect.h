#pragma once
// The client's connection to the standard-parts server: the server's identity, the answers of its requests
// as the client reads them, and the requests themselves.

#include "quillon/component/RemoteConnection.h"

#include "platform/bus/Dispatchable.h"

#include "outside/bosimple/RequestResponse.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillon {

class SISystemState;
// A part node of the content model's tree (declared by the content model).
class AbstractPartNode;

// Server identity, as the client looks for it.
inline constexpr char kNorvexServerName[] = "com.zorvan.Norvex.Server";
inline constexpr char kNorvexServerGuid[] = "{750389CE-4DB7-531E-9F93-4B99C2CB6FC4}";
// Interface of a part class entity (server member 17).
inline constexpr char kIGMClassInterface[] = "{66956687-1FC6-575D-8607-69A2D3789CFC}";

// Key values sent in a "KeyArguments" object: (global index as text, value).
using KeyValueList = std::vector<std::pair<QString, QString>>;

// One key-argument table of a part-class answer: its name and table string.
struct KeyArgumentTable {
    QString name;
    QString tableString;
};

// What a "GetPartClass" answer gave.
struct PartClassAnswer {
    bool found = false;                        // a "KeyArguments" object came
    std::vector<KeyArgumentTable> keyArguments;  // of the last "KeyArguments" object
    bool derivedNames = false;                 // a "DerivedNames" object came
};

// What "GetPlacementForClass" gave: the placement text, its PositioningType code (0 without an answer
// object, 16777215 for a text of no known placement) and the parameters "[name][value]" CR each.
struct PlacementAnswer {
    QString name;
    int type = 0;
    QString params;
};

// One record of a derived-data answer.
struct DerivedRecord {
    QString code;
    QString name;
    QString value;
};

// What "GetSpecialHookParameters" gave.
struct AttrTypesAnswer {
    bus::Reference response;  // null when the execution failed
    QString partType;         // "ProductType"
    QStringList attrTypes;    // values of the attributes whose name contains "ATTR"
};

// The message of a failure as the component logs it: its own text, the business-object library's, or what().
QString MessageOf(const std::exception& error);

// What a "GetMethod" request sends: the class's method and OID, the prefilter, the file format, the session's
// document kind, context and host version, and the typo-size's key values.
struct MethodRequest {
    QString methodCode;
    QString objectCode;
    QString preFilters;
    QString format;
    QString document;
    QString contextID;
    QString version;
    KeyValueList keyValues;
};
// The request built on a server's root and executed: the server's response. Raises on failure; writes no log
// (it runs off the window's thread too).
bus::Reference ExecuteMethodRequest(const bus::Reference& server, const MethodRequest& request);
// The request on a session of its own to the server the connection string names, opened and closed here, its
// answer copied into this process: a preview fetched off the window's thread leaves the window's session free.
// Raises on failure; writes no log.
outside::bosimple::ResponsePtr MethodOnOwnSession(const QString& connectionString, const MethodRequest& request);
// The session log's line of a method request of that format (with "...ok" appended once it was answered).
QString MethodRequestLogLine(const QString& format);

// The PositioningType code of a server's placement text; 16777215 for any other text.
int PlacementCode(const QString& placementText);
// The records of a derived-data answer: records end with CR (a last one without it is taken whole), fields
// are separated by "{|}" (missing fields read empty).
std::vector<DerivedRecord> ParseDerivedData(const QString& text);
// Placement parameters "[A][1]" CR "[B][2]" CR as a prefilter of the host's positioning: each "[A]=1" with
// the placement prefix, the conditions separated by the character 1, the whole ended by the character 2.
QString PlacementPrefilter(const QString& placementParams);

// The content model's lookup of a node by OID, which SilentGetMethod uses; it raises when there is none.
using NodeByOIDFunction = std::function<AbstractPartNode*(const QString& oid)>;
void SetNodeByOIDFunction(NodeByOIDFunction lookup);

// The connection dialog: given the string to show, returns the string the user confirmed, or nothing when
// cancelled. Installed by the user interface; without one the host's string is taken as it stands.
using ConnectionDialogFunction = std::function<std::optional<QString>(const QString& connectionString)>;
void SetConnectionDialogFunction(ConnectionDialogFunction dialog);

// The client of the standard-parts server: connection, business-object requests and direct members, every
// call late-bound by member number over the bus. Requests log "REQUEST <name>" to the session log, with
// "...ok" once the server executed them.
class ServerConnect {
public:
    ServerConnect();
    ~ServerConnect();
    ServerConnect(const ServerConnect&) = delete;
    ServerConnect& operator=(const ServerConnect&) = delete;

    // --- Connection -----------------------------------------------------------------------------------------
    // With the dialog: the dialog shows the string; a confirmed string is taken, a cancelled dialog takes the
    // empty string. Without it the host's string is taken. Applies at the next connection (after a
    // disconnect); raises Error for a bad web URL or socket port.
    void SetConnectionParams(const QString& stConnectionString, bool boShowDialog);
    // 0 connected (or already), 4 failed: ErrMes := message, LF, CR, "Host: " and the quoted display name.
    // Never raises.
    int Connect(QString& ErrMes);
    // Closes and opens again: 0, or 4 with the message in ErrMes. Never raises.
    int reConnect(QString& ErrMes);
    // Why the last connection failed (null after one that worked): a window tells it the user in words.
    const std::exception_ptr& LastConnectFailure() const { return lastConnectFailure_; }
    // 0, or 1 when closing failed.
    int DisConnect();

    // True after creation and after every reconnection; the browser reloads its content and clears it.
    bool NeedReload = true;
    // True when the last request failed for the server's sake: its session was lost and could not be opened
    // anew, the request was lost again on the new session, or the connection failed under it. A request that
    // failed then failed for that, not for what it asked.
    bool Lost = false;
    // Set when the host options change; the browser refreshes its views and clears it.
    bool ViewOptionsChanged = false;

    RemoteConnection& Remote() { return *remote_; }
    // The server's root object of the last connection (kept after a disconnect); null before the first.
    const bus::Reference& NorvexServer() const { return server_; }
    bool HasServer() const { return static_cast<bool>(server_); }
    // Uses a server object of this process (a server linked in, as tools and tests do) in place of the
    // remote connection.
    void AttachServer(bus::Reference server) { server_ = std::move(server); }
    // Whether the server is reached through the remote connection (another session to it can be opened), not
    // linked into this process.
    bool Remoted() const;

    // --- Direct members -------------------------------------------------------------------------------------
    int ServerStatus();                  // 7
    QString ServerStatusText();          // 22
    QString DBOptions();                 // 333
    QString DataFolder();                // 18
    void SetTool(const QString& tool, const QString& extension);  // 20
    bus::Variant PutFile(const QString& location, const QString& fileName, const bus::Variant& data, bool isAssy,
                         bool isHead, int sourceFormat);  // 21
    bus::Reference GetObject(const QString& classId, const QString& objectId, int options);  // 5
    void GetObjectInfo(const QString& location, QString& classId, QString& objectId);      // 10
    QString FindUserParts(const QString& folderOIDs, const QString& condition);  // 335
    QString GetExtraParams();                                                    // 328
    QString GetExtraValuedParams(const QString& LIID);                          // 329, "" on failure
    int AddExtraParamDesc(const QString& attrName, const QString& attrCode, const QString& attrData, int attrSys,
                          int attrType);  // 337
    void UpExtraParamDesc(int attrID, const QString& attrName, const QString& attrData);  // 338
    void DelExtraParamDesc(int attrID);                                                     // 339
    int AddExtraValue(int parDescInd, const QString& parValue, const QString& location);  // 330
    void SetExtraValue(int parValInd, const QString& parValue);                          // 331
    void DelExtraValue(int parValDBInd);                                                 // 332
    void SetParentFolderForExtraParams(const QString& parentOID, const QString& smallLocation);  // 334

    // --- Requests -------------------------------------------------------------------------------------------
    // "GetPartClass"; a failure is logged (FATAL) and swallowed, and an answer without key arguments logs the
    // empty-partclass line.
    PartClassAnswer GetPartClass(const QString& classOID, const QString& methodCode, const QString& selectedCategories,
                                 const QString& preFilters);
    // "ReGetPartClass" for one key-argument set with the free values (column index text, value); the set's new
    // table string, or nothing after a logged failure.
    std::optional<QString> ReGetPartClass(const QString& classOID, const QString& methodCode,
                                          const QString& selectedCategories, const QString& ortNumber,
                                          const QString& preFilters, const KeyValueList& freeValues);
    // "ReGetPartClass" for every set named in FreeValsCommaText: fields each ended by "^%&", in groups of
    // three (set number, column number, value); consecutive groups of one set make one request whose
    // attributes are named by ColumnIndexText(set, column). Each new table string goes to OnTable(set, text).
    // False when a request failed (the others are still sent).
    bool ReGetWholePartClass(const QString& classOID, const QString& methodCode, const QString& freeValsCommaText,
                             const QString& preFilter, const std::function<QString(int set, int column)>& columnIndexText,
                             const std::function<void(int set, const QString& tableString)>& onTable);
    // "GetMethod" for a typo-size whose key values are given; the server's response. Raises after logging.
    bus::Reference GetMethod(const QString& methodCode, const QString& objectCode, const QString& preFilters,
                             const QString& format, const SISystemState& state, const KeyValueList& keyValues);
    // "GetMethod" for a location string, the method found by name; null for a location that names no class.
    // AbsN becomes the content model's node of the location (null when it has none).
    bus::Reference SilentGetMethod(const QString& location, const QString& methodName, const SISystemState& state,
                                   AbstractPartNode*& AbsN);
    // "GetSpecialHookParameters"; every failure is logged and swallowed.
    AttrTypesAnswer GetAttrTypes(const QString& methodCode, const QString& objectCode, const QString& preFilters,
                                 const QString& docID, const KeyValueList& keyValues);
    // "GetDerivedData": the records of the answer, nothing after a logged failure; finished is set true also
    // after a failure.
    std::optional<std::vector<DerivedRecord>> GetDerivedData(const QString& objectCode, const QString& methodCode,
                                                             const QString& preFilters, const KeyValueList& keyValues,
                                                             bool& finished);
    // "GetPlacementForClass" with the class's 3D method code.
    PlacementAnswer GetPlacementForClass(const QString& classOID, const QString& methodCode3D);
    // "GetPathToItem": the folder path of a class.
    QString GetPathToItem(const QString& toolID, const QString& documentID, const QString& classID);
    // "GetAssyContent": each "Name" value followed by the character 1, each "Code" value by CR.
    QString GetAssyContent(const QString& packageCode);
    // The OID of the class's first method of that name; empty when none. Raises for an entity that is no class.
    QString GetMethodID(const QString& objectID, const QString& methodName);
    // The name of the entity; empty when it is none of the kinds a name is read from.
    QString GetObjectName(const QString& objectID);

    // Any other request forwarded from a provider: name, attributes and objects copied, executed, answer
    // copied back into Response.
    void ForwardRequest(const outside::bosimple::Request& request, outside::bosimple::Response& response);

    // The server of the last connection; raises Error when there has been none.
    bus::Reference server() const;

private:
    std::exception_ptr lastConnectFailure_;
    void setRequestName(const QString& name);
    void addRequestAttribute(const QString& name, const bus::Variant& value);
    bus::Reference addRequestObject(const QString& classId, const QString& objectId, const QString& name);
    void addObjectAttribute(const bus::Reference& object, const QString& name, const bus::Variant& value);
    void addKeyArguments(const KeyValueList& keyValues, const QString& objectId, const QString& name);
    bus::Reference execute();
    // The remote connection's server becomes the session's root.
    void openedSession();
    // Builds, executes and reads one request. The request is built in the server's session, so a request whose
    // session the server lost (it was restarted before or while it answered) is made again whole, once, on a
    // session opened anew; a second loss, a session that can't be opened or another failure of the connection
    // sets Lost and raises.
    template <typename Body>
    auto wholeRequest(Body body) -> decltype(body());

    class SessionRoot;
    std::unique_ptr<RemoteConnection> remote_;
    std::shared_ptr<SessionRoot> sessionRoot_;
    bus::Reference server_;
    bool inRequest_ = false;
};

// The server object's XML text (its first own member) read into the target object: class id, object id,
// attributes and child objects, read as the business-object library reads its own texts (a CR inside a
// value stays a CR: table records are separated by it).
void CopyServerObject(const bus::Reference& source, outside::bosimple::Object& target);

// A copy, in this process, of a response living at the server (read through its XML text).
outside::bosimple::ResponsePtr LocalResponse(const bus::Reference& serverResponse);

}  // namespace quillon
