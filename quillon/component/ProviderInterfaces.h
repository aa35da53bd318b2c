#pragma once

// The component's interfaces as hosts see them: the business-object provider (its slots in the order hosts
// rely on) and the standard-parts provider built on it. Every method is a safe call: it never throws; a
// failure returns a failing HResult and leaves its message as the error information of the calling thread
// (ErrorInfo). Out-parameters keep what they held when a failure happened; out-objects are cleared on entry.

#include "platform/bus/Dispatchable.h"

#include "outside/bosimple/RequestResponse.h"

#include <QString>

#include <cstdint>

namespace quillon {

using HResult = std::int32_t;
inline constexpr HResult kSOk = 0;
inline constexpr HResult kEFail = HResult(0x80004005u);
inline constexpr HResult kEUnexpected = HResult(0x8000FFFFu);
inline bool Succeeded(HResult hr) { return hr >= 0; }

// Counted object (slots 0-6 of an automation object).
class IAutomationObject {
public:
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;
    // Whether the object has the interface of that identifier ("{...}", any case).
    virtual bool Supports(const QString& interfaceId) = 0;
    // The message of the last failing call on this thread (empty after a succeeding one).
    virtual QString ErrorInfo() = 0;

protected:
    virtual ~IAutomationObject() = default;
};

// The business-object provider, slots 7-25.
class IBOSimpleProvider : public IAutomationObject {
public:
    virtual HResult Request(outside::bosimple::RequestPtr& out) = 0;                   // 7
    virtual HResult NoOperation() = 0;                                                 // 8
    virtual HResult GetSourceID(QString& out) = 0;                                     // 9
    virtual HResult Execute() = 0;                                                     // 10
    virtual HResult Response(outside::bosimple::ResponsePtr& out) = 0;                 // 11
    virtual HResult GetObject(const QString& classId, const QString& objectId, int options,
                              outside::bosimple::ObjectPtr& out) = 0;                   // 12
    virtual HResult Spare13(bus::Reference& out) = 0;                                  // 13
    virtual HResult Select(bool modal, QString& location, int clientWindow, bool& result) = 0;  // 14
    virtual HResult GetObjectInfo(const QString& location, QString& classId, QString& objectId) = 0;  // 15
    virtual HResult Connect(const QString& clientName) = 0;                            // 16
    virtual HResult Disconnect() = 0;                                                  // 17
    virtual HResult ClientID(int& out) = 0;                                            // 18
    virtual HResult Status(int& out) = 0;                                              // 19
    virtual HResult NewQuery(outside::bosimple::QueryPtr& out) = 0;                    // 20
    virtual HResult ExecuteQuery(const outside::bosimple::QueryPtr& query, int& result, bus::Reference& out) = 0;  // 21
    virtual HResult SelectWithText(const QString& text, QString& location, int& result) = 0;  // 22
    virtual HResult ParseLocation(const QString& location, bus::Reference& first, bus::Reference& second) = 0;  // 23
    virtual HResult GetObjectInto(const QString& location, const bus::Reference& target, bus::Reference& out) = 0;  // 24
    virtual HResult Spare25(bus::Reference& out) = 0;                                  // 25
};

// The standard-parts provider, slots 26-36 after those of the business-object provider.
class INorvexProvider : public IBOSimpleProvider {
public:
    using IBOSimpleProvider::Connect;
    using IBOSimpleProvider::Disconnect;

    // 26: takes a connection string (with the dialog: the one the user confirms); no reconnection.
    virtual HResult SetConnectionParams(const QString& stConnectionString, bool boShowDialog) = 0;
    // 27: connects and checks the server's state: value 0 ready, 4 not reachable (ErrMes says why), or the
    // server's status code with its status text.
    virtual HResult Connect(QString& ErrMes, int& value) = 0;
    // 28: 0, or 1 when closing failed.
    virtual HResult Disconnect(int& value) = 0;
    // 29
    virtual HResult SetInstrumentOptions(const QString& InstrumentID, const QString& InstrumentVersion,
                                         const QString& DocumentID, const QString& ContextID,
                                         const QString& InstrumentDllPath, quint32 GUIParams) = 0;
    // 30: the browser's select road. Command: in, the host's command (below 0 taken as 0); out, the chosen
    // command or -1 when nothing was chosen. Param: the host's parameter text, set from the window when
    // nothing was chosen. Location: out, the chosen location. MethodCode: the server's method answer.
    virtual HResult SelectEx(int& Command, QString& Param, QString& Location, quintptr OwnerHandle,
                             outside::bosimple::ResponsePtr& MethodCode) = 0;
    // 31: the method answer for a known location, without any window; null when the location names no class
    // or the server could not answer (logged).
    virtual HResult GetMethod(const QString& Location, const QString& MetName,
                              outside::bosimple::ResponsePtr& MethodResponse) = 0;
    // 32, 33: passed to the server.
    virtual HResult SetTool(const QString& stTool, const QString& stExt) = 0;
    virtual HResult PutFile(const QString& stLocation, const QString& stFileName, const bus::Variant& vaData,
                            bool boIsAssy, bool boIsHead, int inSourceFormat, bus::Variant& outpath) = 0;
    // 34: "display name" 1 "attribute" 7 "value" 13 per export attribute of the last chosen part.
    virtual HResult GetExportAttrs(QString& retVal) = 0;
    // 35, 36: entry objects of the automation API.
    virtual HResult CreateCommonDataObj(bus::Reference& OutInterface) = 0;
    virtual HResult nxSystem(const QString& AuthKey, bus::Reference& OutInterface) = 0;
};

// Identifiers of the interfaces and of the class.
inline constexpr char kINorvexProviderId[] = "{B6DE3B01-6ACD-5F96-9ADB-534487024F5E}";
inline constexpr char kIBOSimpleProviderId[] = "{81469964-3D64-5D29-8234-9614E0365D4C}";
inline constexpr char kNorvexClassId[] = "{461833B3-9CB6-5217-966D-87FB6BC7B510}";
inline constexpr char kNorvexProgId[] = "Quillon.BOSimpleProvider";

}  // namespace quillon
