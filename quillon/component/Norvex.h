#pragma once
// The standard-parts provider the host creates: one session with the server and the automation API's entry
// objects over it.

#include "quillon/component/ProviderBase.h"

#include <QString>

#include <functional>
#include <memory>

namespace bus {
class Host;
class DBusPresence;
}  // namespace bus

namespace quillon {

class SISystemState;
class ServerConnect;
class AbstractPartNode;

// The entry objects of the automation API over a session, installed by the API; without them the two
// provider members that hand them out fail.
struct ApiObjectFactory {
    std::function<bus::Reference(SISystemState&)> commonData;
    std::function<bus::Reference(SISystemState&)> nxSystem;
};
void SetApiObjectFactory(ApiObjectFactory factory);

// Where the API access key lies: a machine-wide setting. Without it every key is refused.
inline constexpr char kApiAccessKeyName[] = "APIAccessKey";

// A message of the plain select call, which this component does not serve.
QString PlainSelectMessage();

// The standard-parts provider: one object is one session with the server (session state, server connection,
// form factory and the browser window made on first use). Created by CreateNorvex, which runs the start-up.
class Norvex final : public BOSimpleProvider {
public:
    // Start-up: opens the session log, makes the session state and connection, applies the host's connection
    // string (empty: the server on this computer's session bus) and connects. When the server answers, the
    // object joins the live objects (the first sets up the process-wide stores) and gets its form factory;
    // when it does not, the object still exists, logged and without a form factory. Raises when the server's
    // options can't be read.
    static Norvex* CreateNorvex(const QString& connectionString = QString());

    HResult SetConnectionParams(const QString& stConnectionString, bool boShowDialog) override;
    HResult Connect(QString& ErrMes, int& value) override;
    HResult Disconnect(int& value) override;
    HResult SetInstrumentOptions(const QString& InstrumentID, const QString& InstrumentVersion,
                                 const QString& DocumentID, const QString& ContextID,
                                 const QString& InstrumentDllPath, quint32 GUIParams) override;
    HResult SelectEx(int& Command, QString& Param, QString& Location, quintptr OwnerHandle,
                     outside::bosimple::ResponsePtr& MethodCode) override;
    HResult GetMethod(const QString& Location, const QString& MetName,
                      outside::bosimple::ResponsePtr& MethodResponse) override;
    HResult SetTool(const QString& stTool, const QString& stExt) override;
    HResult PutFile(const QString& stLocation, const QString& stFileName, const bus::Variant& vaData, bool boIsAssy,
                    bool boIsHead, int inSourceFormat, bus::Variant& outpath) override;
    HResult GetExportAttrs(QString& retVal) override;
    HResult CreateCommonDataObj(bus::Reference& OutInterface) override;
    HResult nxSystem(const QString& AuthKey, bus::Reference& OutInterface) override;

    using BOSimpleProvider::Connect;
    using BOSimpleProvider::Disconnect;

    // Publishes the automation API of this session on the session bus: the service name (at its conventional
    // path, see bus::PathOfService) serves each caller's session a root ICommonData of its own, until the
    // object goes. False, with the reason, when the name can't be had or the session is not connected.
    bool ServeApi(const QString& service, QString& error);

    SISystemState& State() { return *FSISystemState; }
    ServerConnect& Server() { return *FServerConnect; }
    AbstractPartNode* LastInstantizedNode() const { return FLastInstantizedNode; }

protected:
    void VRequestExecute(outside::bosimple::Request& request, outside::bosimple::Response& response) override;
    QString VGetSourceID() override;
    void VGetObject(const QString& classId, const QString& objectId, int options, outside::bosimple::Request& request,
                    outside::bosimple::Response& response) override;
    bool VSelect(bool modal, QString& location, int clientWindow) override;
    void VGetObjectInfo(const QString& location, QString& classId, QString& objectId) override;
    int VStatus() override;

private:
    Norvex();
    ~Norvex() override;
    void Initialize(const QString& connectionString);
    void connectOrRaise();

    std::unique_ptr<SISystemState> FSISystemState;
    std::unique_ptr<ServerConnect> FServerConnect;
    AbstractPartNode* FLastInstantizedNode = nullptr;
    // Why the last connection failed (the server's words and the host it was asked on); empty once connected.
    QString FLastConnectError;
    std::unique_ptr<bus::Host> FApiHost;
    std::unique_ptr<bus::DBusPresence> FApiPresence;
};

// The export attribute entries: for each (display name, attribute name) pair of ExportList, the first derived
// attribute whose internal name's last "["/"]"-separated word is the attribute name and whose value is not
// "NULL_VALUE" gives display name (translated as data), character 1, attribute name, character 7, value,
// character 13. An odd last item of the list is ignored.
QString BuildExportAttrs(const QStringList& exportList, const std::vector<std::pair<QString, QString>>& attributes);

}  // namespace quillon
