#pragma once
// The business-object provider the standard-parts provider builds on: reference counting, request and
// response, client registration, and the safe-call wrapper that keeps exceptions from reaching a host.

#include "quillon/component/ProviderInterfaces.h"

#include <QString>

#include <atomic>
#include <functional>

namespace quillon {

// The name of the calling application until a client registers (and again after it leaves).
inline const QString kUnknownClientName = QStringLiteral("Неизвестное приложение");

// Runs the work as a safe call: an exception becomes a failing HResult whose message is left as the
// thread's error information; success clears it.
HResult SafeCall(const std::function<void()>& work) noexcept;
// The thread's error information.
QString ThreadErrorInfo();
void SetThreadErrorInfo(const QString& message);

// The business-object provider: its own request and response objects, the client number, and the slots
// 7-25 turned into calls of the virtual operations that the standard-parts provider overrides. The slots 26-36
// are left to that class.
class BOSimpleProvider : public INorvexProvider {
public:
    BOSimpleProvider();
    BOSimpleProvider(const BOSimpleProvider&) = delete;
    BOSimpleProvider& operator=(const BOSimpleProvider&) = delete;

    unsigned AddRef() override;
    unsigned Release() override;
    bool Supports(const QString& interfaceId) override;
    QString ErrorInfo() override { return ThreadErrorInfo(); }

    HResult Request(outside::bosimple::RequestPtr& out) override;
    HResult NoOperation() override;
    HResult GetSourceID(QString& out) override;
    HResult Execute() override;
    HResult Response(outside::bosimple::ResponsePtr& out) override;
    HResult GetObject(const QString& classId, const QString& objectId, int options,
                      outside::bosimple::ObjectPtr& out) override;
    HResult Spare13(bus::Reference& out) override;
    HResult Select(bool modal, QString& location, int clientWindow, bool& result) override;
    HResult GetObjectInfo(const QString& location, QString& classId, QString& objectId) override;
    // The standard-parts overloads of Connect and Disconnect (slots 27 and 28) stay in view beside these.
    using INorvexProvider::Connect;
    using INorvexProvider::Disconnect;
    HResult Connect(const QString& clientName) override;
    HResult Disconnect() override;
    HResult ClientID(int& out) override;
    HResult Status(int& out) override;
    HResult NewQuery(outside::bosimple::QueryPtr& out) override;
    HResult ExecuteQuery(const outside::bosimple::QueryPtr& query, int& result, bus::Reference& out) override;
    HResult SelectWithText(const QString& text, QString& location, int& result) override;
    HResult ParseLocation(const QString& location, bus::Reference& first, bus::Reference& second) override;
    HResult GetObjectInto(const QString& location, const bus::Reference& target, bus::Reference& out) override;
    HResult Spare25(bus::Reference& out) override;

    const QString& ClientName() const { return fClientName; }
    // Live provider objects of the process.
    static int LiveProviderCount();

protected:
    // Removes the object from the live list and runs Disconnect (slot 17).
    ~BOSimpleProvider() override;

    virtual void VRequestExecute(outside::bosimple::Request& request, outside::bosimple::Response& response) = 0;
    virtual QString VGetSourceID() = 0;
    virtual void VGetObject(const QString& classId, const QString& objectId, int options,
                            outside::bosimple::Request& request, outside::bosimple::Response& response) = 0;
    virtual bool VSelect(bool modal, QString& location, int clientWindow) = 0;
    virtual void VGetObjectInfo(const QString& location, QString& classId, QString& objectId) = 0;
    virtual void DoClientConnect(int clientId, const QString& clientName) { (void)clientId, (void)clientName; }
    virtual void DoClientDisconnect(int clientId) { (void)clientId; }
    virtual int VStatus() { return 0; }

    outside::bosimple::RequestPtr fRequest;
    outside::bosimple::ResponsePtr fResponse;
    int fClientID = 0;
    QString fClientName = kUnknownClientName;

private:
    std::atomic<unsigned> refCount_{1};
};

}  // namespace quillon
