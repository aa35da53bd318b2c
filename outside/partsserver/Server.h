#pragma once

#include "outside/partsserver/Catalog.h"

#include "platform/bus/Dispatchable.h"

#include "outside/bosimple/RequestResponse.h"

#include <QString>

#include <functional>
#include <memory>

namespace outside::partsserver {

// The state every session of one server process shares: the catalog, the folders, the status switch.
class ServerState {
public:
    // Reads the catalog from the storage folder when a changed copy is kept there, else from the data
    // folder (the catalog shipped with the server). Raises std::runtime_error when neither can be read.
    ServerState(QString dataFolder, QString storageFolder);

    Catalog catalog;
    const QString dataFolder;     // read-only: catalog.xml
    // Writable, the folder of member 18: the changed catalog, Pictures/, DataSets/ (the client's index
    // database), Cash_Models/ (method files), Incoming/ (files put by hosts).
    const QString storageFolder;

    // 0 = ready. Any other status makes every member but the status and switch members raise the text.
    int status = 0;
    QString statusText = QStringLiteral("Сервер готов к работе");
    // Called by the Quit member; the program ends its event loop.
    std::function<void()> onQuit;
    // Method requests are answered this many milliseconds late (a busy server, for tests of its clients); the
    // server serves its other sessions meanwhile.
    int methodDelayMs = 0;
    // The next request of this name is never answered (the server ends with it in hand, for tests of a restart
    // in the middle of a request); onHeld tells that it came.
    QString heldRequest;
    std::function<void(const QString&)> onHeld;

    // Keeps the changed catalog in the storage folder (temporary file renamed into place).
    void Persist();
};

// The folder of the catalog shipped with the server.
inline QString ShippedDataFolder() {
    return QStringLiteral(PARTSSERVER_DATA_DIR);
}

// The text a status switched on by SetFault carries.
inline constexpr char kFaultText[] = "Сервер стандартных изделий не готов: нет соединения с базой данных";

// The root object of one session: the request being built and the response of the last execution, with
// the members clients call by number.
//
//   3 Execute()                       4 get Response              5 GetObject(class id, object id, options)
//   7 get Status -> int               9 get Request              10 GetObjectInfo(location, var class id, var object id)
//  16 Commit()                       17 get Entity(OID)          18 get DataFolder -> text
//  20 SetTool(tool, extension)       21 PutFile(location, name, data, is-assembly, is-head, format) -> path
//  22 StatusText -> text
//  306 attribute types, 311 folders, 326/327 standard/user classes, 316 classes by part type and attribute
//  types, 318 part types under folders, 328 extra-parameter descriptions, 329 extra values of a location,
//  335 user-part search: row sets. 314/315 enter/remove a class in the index; 319/320 move folder/class;
//  322/324 update class/folder rows; 317 file bytes of a method answer; 330-332, 334, 337-339 extra
//  values and descriptions; 333 database options.
//  900 Quit()  901 SetStatus(code, text)  902 SetFault(on)  903 SetMethodDelay(milliseconds)
//  904 HoldRequest(request name)
class PartsServer : public bus::Dispatchable {
public:
    explicit PartsServer(std::shared_ptr<ServerState> state);

    bus::Variant Invoke(int dispid, bus::CallKind kind, bus::Arguments& args) override;
    bool Supports(const QString& interfaceId) override;
    int DispidOfName(const QString& name) override;

    const std::shared_ptr<ServerState>& state() const { return state_; }

private:
    bus::Variant member(int dispid, bus::CallKind kind, bus::Arguments& args);
    void execute();

    std::shared_ptr<ServerState> state_;
    std::shared_ptr<bosimple::Request> request_;
    std::shared_ptr<bosimple::Response> response_;
    QString tool_;
    QString toolExtension_;
};

// The server's class identifier, as its clients know it.
inline constexpr char kServerClassId[] = "{750389CE-4DB7-531E-9F93-4B99C2CB6FC4}";
inline constexpr char kServerProgId[] = "NorvexServer.NorvexServerProvider";
inline constexpr char kServiceName[] = "com.zorvan.Norvex.Server";

// Member numbers of the test switches and of the shutdown.
inline constexpr int kQuitMember = 900;
inline constexpr int kSetStatusMember = 901;
inline constexpr int kSetFaultMember = 902;
inline constexpr int kSetMethodDelayMember = 903;
inline constexpr int kHoldRequestMember = 904;
// The signal of the server's name and interface that tells a held request came; its argument is the name.
inline constexpr char kRequestHeldSignal[] = "RequestHeld";

}  // namespace outside::partsserver
