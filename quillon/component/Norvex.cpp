/*
 * Implements the provider session a host works with, from start-up over part selection to the
 * ordered teardown. CreateNorvex prepares the process once and runs Initialize, which connects
 * and, when the server answers, lists the session and gives it its form factory. That factory
 * doubles as the sign of a usable session: SelectEx, GetExportAttrs and ServeApi test it first.
 * SelectEx leaves behind the node of the chosen part, which GetMethod and GetExportAttrs use
 * afterwards. The provider calls run inside SafeCall and answer with an HResult, while the V
 * members raise Error directly.
 */
#include "quillon/component/Norvex.h"

#include "quillon/component/ActiveConnections.h"
#include "quillon/component/ApiObjects.h"
#include "quillon/component/BrowserWindow.h"
#include "quillon/component/Content.h"
#include "quillon/component/ErrorTexts.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "platform/bus/DBus.h"
#include "platform/bus/Host.h"
#include "platform/bus/Invoke.h"

#include "outside/bosimple/ResponseXml.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"


namespace quillon {

namespace bo = outside::bosimple;

namespace {

// Starts with the factory AutomationApiFactory returns; SetApiObjectFactory replaces it for later
// calls, and objects already handed out are not affected.
ApiObjectFactory& apiObjects() {
    static ApiObjectFactory factory = AutomationApiFactory();
    return factory;
}

// Empty until SetGUIFormsFactory is called; MakeGUIForms then falls back to the plain GUIForms,
// whose CreateMainWindow raises.
GUIFormsFactory& guiFormsFactory() {
    static GUIFormsFactory factory;
    return factory;
}

// What the component does once when it is first used in a process: translation and the install-path line.
void componentLoaded() {
    // The initializer of a local static runs once per process. Should it throw, the static counts
    // as not initialized and the next CreateNorvex tries again.
    static const bool started = [] {
        InitLocalization();
        SystemLogEvent(QStringLiteral("Install path: ") + GetInstallPath());
        InstallContentModel();
        return true;
    }();
    // Made after the translator's own state, so that it goes before it when the library unloads.
    static const struct Unloading {
        ~Unloading() {
            LastInsertedStorage::Unload();
            DoneLocalization();
        }
    } unloading;
    (void)started;
    (void)unloading;
}

QString lastWordOf(const QString& name) {
    // Both brackets separate words, so "[Part][Mass]" has two words and gives "Mass"; a name
    // without brackets is its own last word.
    const CharSet brackets = MakeCharSet(u"[]");
    return ExtractWord(WordCount(name, brackets), name, brackets);
}

}  // namespace

void SetApiObjectFactory(ApiObjectFactory factory) {
    apiObjects() = std::move(factory);
}

void SetGUIFormsFactory(GUIFormsFactory factory) {
    guiFormsFactory() = std::move(factory);
}

std::unique_ptr<GUIForms> MakeGUIForms() {
    return guiFormsFactory() ? guiFormsFactory()() : std::make_unique<GUIForms>();
}

std::unique_ptr<BrowserWindow> GUIForms::CreateMainWindow(SISystemState&, bool, quintptr) {
    throw Error(QStringLiteral("The browser window is not part of this build of the component"));
}

QString PlainSelectMessage() {
    return QStringLiteral("Корпоративный справочник стандартных изделий не установлен.\r\n"
                          "Установленная библиотека стандартных изделий\r\n"
                          "не поддерживает данный способ вызова.");
}

QString BuildExportAttrs(const QStringList& exportList, const std::vector<std::pair<QString, QString>>& attributes) {
    QString result;
    // The list is read in pairs. With five items k takes 0 and 2, and at 4 the test 5 < 5 ends the
    // loop before an index past the end.
    for (qsizetype k = 0; k + 1 < exportList.size(); k += 2) {
        const QString& display = exportList[k];
        const QString& attrName = exportList[k + 1];
        for (const auto& [name, value] : attributes) {
            // An attribute holding "NULL_VALUE" does not end the search: a later one with the same
            // last word can still supply the value.
            if (lastWordOf(name) != attrName || value == QLatin1String("NULL_VALUE"))
                continue;
            // The pair "Weight", "Mass" with the attribute "[Part][Mass]" = "5" gives the
            // translated "Weight", character 1, "Mass", character 7, "5", character 13. The break
            // after it keeps each pair to one entry.
            result += TranslateDataString(display) + QChar(1) + attrName + QChar(7) + value + QChar(13);
            break;
        }
    }
    return result;
}

// --- Life ---------------------------------------------------------------------------------------------------

Norvex::Norvex() = default;

Norvex* Norvex::CreateNorvex(const QString& connectionString) {
    componentLoaded();
    auto* object = new Norvex();
    try {
        object->Initialize(connectionString);
    } catch (...) {
        // The destructor is private, so a half-started object is let go through Release. The
        // destructor therefore has to cope with members Initialize did not get to.
        object->Release();
        throw;
    }
    return object;
}

void Norvex::Initialize(const QString& connectionString) {
    try {
        SystemLog::Init(SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName),
                        QLatin1String(kLogPrefix), false);
    } catch (...) {
        // Without a log the component still serves its host.
    }
    SystemLogEvent(QStringLiteral("INITIALIZE"));
    FSISystemState = std::make_unique<SISystemState>();
    FServerConnect = std::make_unique<ServerConnect>();
    // The state only borrows the connection, which this object owns; the destructor clears the
    // pointer before the connection goes.
    FSISystemState->ServerConnection = FServerConnect.get();
    if (!connectionString.isEmpty())
        FServerConnect->SetConnectionParams(connectionString, false);

    QString errMes;
    int value = 0;
    // Two kinds of failure are told apart. A failed HResult means the call itself broke and
    // start-up raises; a nonzero value means the server refused or is not ready, and the object
    // lives on without a form factory.
    if (!Succeeded(Connect(errMes, value)))
        throw Error(ErrorInfo());
    if (value != 0) {
        SystemLogFatal(QStringLiteral("%1 Code=%2 (INITIALIZE)").arg(errMes).arg(value));
        return;
    }
    // Done before the session is listed: if reading the options raises, the object never joins the
    // live sessions and its destructor won't take it for the last one.
    FSISystemState->SetDBOptions(FServerConnect->DBOptions());
    ActiveNXConnections::AddClientConnection(this);
    // Counted after this session has been added, so 1 means it is the first and the shared stores
    // are not set up yet.
    if (ActiveNXConnections::getConnectionCount() == 1)
        SetUpProcessStores();
    Content::SessionStarted(*FSISystemState);
    FSISystemState->GUI = MakeGUIForms();
    FSISystemState->GUI->CheckExtraPropFile();
}

Norvex::~Norvex() {
    SystemLogEvent(QStringLiteral("--- End of Session ---"));
    // The API's callers lose their objects before the session they refer to goes.
    FApiPresence.reset();
    FApiHost.reset();
    // Asked before the removal, which would make the answer false. A session that never connected
    // was not listed and so must not free the stores that others share.
    const bool listed = ActiveNXConnections::IsListed(this);
    ActiveNXConnections::DelClientConnection(this);
    // Holders this session made fetch through another one from now on.
    if (FSISystemState && Content::IsInitialized())
        Content::SessionEnded(*FSISystemState);
    if (listed && ActiveNXConnections::WasAnyConnections() && ActiveNXConnections::getConnectionCount() == 0) {
        SystemLogEvent(QStringLiteral("--- No Clients. GlobalFree ---"));
        FreeProcessStores();
    }
    if (FServerConnect)
        FServerConnect->DisConnect();
    // The form factory and its windows go with the state, after the connection they may still refer to.
    if (FSISystemState)
        FSISystemState->ServerConnection = nullptr;
    FServerConnect.reset();
    FSISystemState.reset();
}

// --- Provider members ---------------------------------------------------------------------------------------

HResult Norvex::SetConnectionParams(const QString& stConnectionString, bool boShowDialog) {
    return SafeCall([&] { FServerConnect->SetConnectionParams(stConnectionString, boShowDialog); });
}

HResult Norvex::Connect(QString& ErrMes, int& value) {
    return SafeCall([&] {
        // A value of 0 means connected. The text of a failure is kept because SelectEx may have to
        // explain it to the user much later.
        value = FServerConnect->Connect(ErrMes);
        FLastConnectError = value == 0 ? QString() : ErrMes;
        if (!FServerConnect->HasServer())
            return;
        try {
            const int status = FServerConnect->ServerStatus();
            if (status != 0) {
                // The server's own status overrides a successful connect: a connect result of 0
                // with a status of 3 hands back 3 and the status text, and Initialize then stops
                // as for a refused connection.
                value = status;
                ErrMes = FServerConnect->ServerStatusText();
            }
        } catch (const std::exception&) {
            // The server of an earlier connection is gone: connect afresh.
            FServerConnect->NeedReload = true;
            value = FServerConnect->reConnect(ErrMes);
        }
    });
}

HResult Norvex::Disconnect(int& value) {
    // Closes the connection alone. The state, the browser window and the place among the live
    // sessions stay until the object is destroyed.
    return SafeCall([&] { value = FServerConnect->DisConnect(); });
}

HResult Norvex::SetInstrumentOptions(const QString& InstrumentID, const QString& InstrumentVersion,
                                     const QString& DocumentID, const QString& ContextID,
                                     const QString& InstrumentDllPath, quint32 GUIParams) {
    return SafeCall([&] {
        FSISystemState->InstrumentID = InstrumentID;
        FSISystemState->InstrumentVersion = InstrumentVersion;
        FSISystemState->DocumentID = DocumentID;
        FSISystemState->ContextID = ContextID;
        FSISystemState->InstrumentDllPath = InstrumentDllPath;
        FSISystemState->ShowParams = GUIParams;
        // Raised on every call, even when the options are the same as before.
        FServerConnect->ViewOptionsChanged = true;
    });
}

HResult Norvex::SelectEx(int& Command, QString& Param, QString& Location, quintptr OwnerHandle,
                         bo::ResponsePtr& MethodCode) {
    MethodCode.reset();
    return SafeCall([&] {
        // No form factory means that Initialize did not get through, so there is no window to
        // reuse and a temporary GUIForms shows the message.
        GUIForms* gui = FSISystemState->GUI.get();
        if (!gui) {
            // The user asked for the catalog: a window says why it cannot open, the host gets the error.
            const QString text = QStringLiteral("Нет соединения с сервером стандартных изделий");
            // The user reads why in words; the host's error text (the library's, with the server's name) is logged.
            const QString reason = FServerConnect->LastConnectFailure()
                                       ? UserErrorText(FServerConnect->LastConnectFailure())
                                       : QString(FLastConnectError).replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
            MakeGUIForms()->ShowServerUnavailable(reason.isEmpty() ? text : text + QStringLiteral(":\n") + reason);
            throw Error(text);
        }
        QString cadType;
        ExtractBetween(QStringLiteral("<CADTYPE>"), QStringLiteral("</CADTYPE>"), Param, cadType);
        // A Param with "<CADTYPE>PURE</CADTYPE>" makes the window unowned even when a handle is
        // given. This matters only when the window is made; later calls reuse it as it is.
        const bool owned = OwnerHandle != 0 && cadType != QLatin1String("PURE");
        // A cancelled or failed call hands back -1; a host that passes the same variable in again
        // starts from 0.
        if (Command < 0)
            Command = 0;
        bool created = false;
        if (!gui->frmMain) {
            gui->frmMain = gui->CreateMainWindow(*FSISystemState, !owned, OwnerHandle);
            created = true;
        }
        BrowserWindow& window = *gui->frmMain;
        FSISystemState->SimpleSelect = false;
        if (created)
            window.initForm(*FSISystemState);
        // The request travels in the window's fields, since initEx and ShowModal take no
        // arguments. The fields must be set before initEx, and the results are read back from them
        // below.
        window.Location = Location;
        window.Command = Command;
        window.Parametr = Param;
        window.SetAfterMeasureTimerEnabled(true);
        bool prepared = false;
        try {
            prepared = window.initEx();
        } catch (const std::exception&) {
            prepared = false;
        }
        if (!prepared) {
            // This path ends without an exception, so the host has to look at Command: -1 means
            // nothing was chosen. Location and Param keep what the host passed in.
            MethodCode.reset();
            Command = -1;
            SystemLogFatal(QStringLiteral("initEx  error (SelectEx)"));
            return;
        }
        // With "NoInstances" in Parametr after initEx the window is not shown, yet AfterModal
        // still runs.
        const int outcome = window.Parametr == QLatin1String("NoInstances") ? 0 : window.ShowModal();
        window.AfterModal();
        window.SetOnPaintShouldWork(true);
        if (outcome == kModalOk) {
            Location = window.Location;
            Command = window.Command;
            MethodCode = window.FResponse;
            // A plain pointer that this object does not own. Any other outcome leaves it alone, so
            // GetMethod and GetExportAttrs go on with the part accepted before.
            FLastInstantizedNode = window.InstantizedPartNode;
        } else {
            Param = window.Parametr;
            Location.clear();
            Command = -1;
            MethodCode.reset();
        }
    });
}

HResult Norvex::GetMethod(const QString& Location, const QString& MetName, bo::ResponsePtr& MethodResponse) {
    MethodResponse.reset();
    return SafeCall([&] {
        // Errors are caught and logged here, before SafeCall could see them. An empty
        // MethodResponse thus stands both for a failed call and for a server with no response, and
        // the caller has to test for it.
        try {
            const bus::Reference response =
                FServerConnect->SilentGetMethod(Location, MetName, *FSISystemState, FLastInstantizedNode);
            if (!response)
                return;
            MethodResponse = LocalResponse(response);
        } catch (const std::exception& error) {
            // Error carries its text as a QString; other exceptions offer only the bytes of
            // what(), read as UTF-8.
            const QString message = dynamic_cast<const Error*>(&error) ? static_cast<const Error&>(error).message()
                                                                       : QString::fromUtf8(error.what());
            SystemLogFatal(message + QStringLiteral("\r\n Location(") + Location + QStringLiteral(") GetMethod"));
            MethodResponse.reset();
        }
    });
}

HResult Norvex::SetTool(const QString& stTool, const QString& stExt) {
    return SafeCall([&] { FServerConnect->SetTool(stTool, stExt); });
}

HResult Norvex::PutFile(const QString& stLocation, const QString& stFileName, const bus::Variant& vaData,
                        bool boIsAssy, bool boIsHead, int inSourceFormat, bus::Variant& outpath) {
    return SafeCall([&] {
        outpath = FServerConnect->PutFile(stLocation, stFileName, vaData, boIsAssy, boIsHead, inSourceFormat);
    });
}

HResult Norvex::GetExportAttrs(QString& retVal) {
    retVal.clear();
    return SafeCall([&] {
        GUIForms* gui = FSISystemState->GUI.get();
        // Without a session or a part accepted in SelectEx there is nothing to export, and the
        // result is an empty string with no error.
        if (!gui || !FLastInstantizedNode)
            return;
        try {
            // The assignment happens only once BuildExportAttrs has returned, so an exception on
            // the way leaves retVal empty.
            retVal = BuildExportAttrs(gui->GetExportAttrs(), gui->DerivedAttributesOf(FLastInstantizedNode));
        } catch (const std::exception&) {
            // What was built so far stands.
        }
    });
}

HResult Norvex::CreateCommonDataObj(bus::Reference& OutInterface) {
    OutInterface.reset();
    return SafeCall([&] {
        // Tested first because calling an empty std::function would raise bad_function_call in
        // place of this message.
        if (!apiObjects().commonData)
            throw Error(QStringLiteral("The automation API is not part of this build of the component"));
        OutInterface = apiObjects().commonData(*FSISystemState);
    });
}

HResult Norvex::nxSystem(const QString& AuthKey, bus::Reference& OutInterface) {
    OutInterface.reset();
    return SafeCall([&] {
        // The key is set where the component is installed; without one no key opens the API.
        const QString key = SettingsStore::Machine().ReadString(QLatin1String(kNorvexKey),
                                                                QLatin1String(kApiAccessKeyName), QString());
        // The comparison is exact, including case. It comes before the factory test, so a wrong
        // key gets the same answer whether or not the API is there.
        if (key.isEmpty() || AuthKey != key)
            throw Error(QStringLiteral("UnKnown Key"));
        if (!apiObjects().nxSystem)
            throw Error(QStringLiteral("The automation API is not part of this build of the component"));
        OutInterface = apiObjects().nxSystem(*FSISystemState);
    });
}

bool Norvex::ServeApi(const QString& service, QString& error) {
    // A session serves its API under one name at a time; a second call leaves the first presence
    // as it is.
    if (FApiPresence) {
        error = QStringLiteral("The automation API is served already");
        return false;
    }
    if (!FSISystemState->GUI) {
        error = QStringLiteral("The session is not connected to the server");
        return false;
    }
    FApiHost = std::make_unique<bus::Host>([this] {
        bus::Reference root;
        // CreateCommonDataObj reports through an HResult, which is turned back into an exception
        // here so that the host's callback never returns an empty root as if it had worked.
        if (!Succeeded(CreateCommonDataObj(root)))
            throw Error(ErrorInfo());
        return root;
    });
    FApiPresence = std::make_unique<bus::DBusPresence>(*FApiHost, QString(), service);
    if (!FApiPresence->Start(error)) {
        // The same order as in the destructor, presence before host. With both gone, ServeApi can
        // be called again, for example with another name.
        FApiPresence.reset();
        FApiHost.reset();
        return false;
    }
    // The host goes on without the bus: the session log says why its automation clients cannot reach it any more.
    FApiPresence->onGone = [service] {
        SystemLogWarning(QStringLiteral("The session bus is lost: the API served as %1 cannot be reached any more").arg(service));
    };
    SystemLogEvent(QStringLiteral("API served on the session bus as ") + service);
    return true;
}

// --- Virtual operations of the provider base ---------------------------------------------------------------

void Norvex::connectOrRaise() {
    // Calls the connection directly and not the Connect member, so neither the server's status nor
    // FLastConnectError is touched.
    QString errMes;
    if (FServerConnect->Connect(errMes) != 0)
        throw Error(errMes);
}

void Norvex::VRequestExecute(bo::Request& request, bo::Response& response) {
    // These two requests are not forwarded, and the response goes back just as it came in.
    if (request.Name() == QLatin1String("GetPartClass") || request.Name() == QLatin1String("GetMethod"))
        return;
    FServerConnect->ForwardRequest(request, response);
}

QString Norvex::VGetSourceID() {
    return QStringLiteral("Norvex");
}

void Norvex::VGetObject(const QString& classId, const QString& objectId, int options, bo::Request&,
                        bo::Response& response) {
    SystemLogEvent(QStringLiteral("GO Begin"));
    connectOrRaise();
    const bus::Reference object = FServerConnect->GetObject(classId, objectId, options);
    const bo::ObjectPtr added = response.Add(classId, objectId, bus::get(object, 2).toString());
    // The object comes over the bus; its content is copied into the entry just added, so the
    // response holds an object of its own.
    CopyServerObject(object, *added);
    // Written only on success: a "GO Begin" without its "GO End" in the log marks a call that
    // raised. VGetObjectInfo logs in the same way.
    SystemLogEvent(QStringLiteral("GO End"));
}

bool Norvex::VSelect(bool, QString& location, int) {
    const QString message = PlainSelectMessage();
    // The log gets the first line untranslated, while the caller gets all lines translated.
    SystemLogFatal(message.section(QStringLiteral("\r\n"), 0, 0));
    QStringList lines = message.split(QStringLiteral("\r\n"));
    for (QString& line : lines)
        line = TranslateInterfaceString(line);
    // Set before the throw, since this function never returns normally: location carries the whole
    // text and the error just its first line.
    location = lines.join(QStringLiteral("\r\n"));
    throw Error(lines.first());
}

void Norvex::VGetObjectInfo(const QString& location, QString& classId, QString& objectId) {
    SystemLogEvent(QStringLiteral("GOI Begin"));
    connectOrRaise();
    FServerConnect->GetObjectInfo(location, classId, objectId);
    SystemLogEvent(QStringLiteral("GOI End"));
}

int Norvex::VStatus() {
    QString errMes;
    // A failed connection gives -1 here instead of raising, unlike the calls that go through
    // connectOrRaise.
    if (FServerConnect->Connect(errMes) != 0)
        return -1;
    return FServerConnect->ServerStatus();
}

}  // namespace quillon
