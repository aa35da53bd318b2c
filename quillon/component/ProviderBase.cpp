/*
 * Gives a host the provider's calls as result codes: work that can raise runs inside SafeCall,
 * which turns an exception into kEFail and a message kept for the calling thread. The public slots
 * prepare the outputs and the shared request and response, then call the virtual operations of the
 * derived class. A host fills the object from Request, calls Execute and reads the one from
 * Response. The object lives by its reference count, and the list of live providers follows
 * construction and destruction.
 */
#include "quillon/component/ProviderBase.h"

#include "outside/bosimple/Error.h"

#include "quillon/core/Errors.h"

#include <algorithm>
#include <vector>

namespace quillon {

namespace bo = outside::bosimple;

namespace {

// Numbers clients from 1 for the life of the process; never reset.
int clientCounter = 0;

std::vector<const BOSimpleProvider*>& liveProviders() {
    static std::vector<const BOSimpleProvider*> list;
    return list;
}

// One message per thread, so a failure must be read on the thread that made the call, before its
// next SafeCall overwrites or clears it.
QString& threadErrorInfo() {
    thread_local QString message;
    return message;
}

}  // namespace

QString ThreadErrorInfo() {
    return threadErrorInfo();
}

void SetThreadErrorInfo(const QString& message) {
    threadErrorInfo() = message;
}

// Error is caught first because its message is already a QString; the text of other exceptions is
// read as UTF-8. The last handler matters since an exception leaving a noexcept function ends the
// process.
HResult SafeCall(const std::function<void()>& work) noexcept {
    try {
        work();
        SetThreadErrorInfo(QString());
        return kSOk;
    } catch (const Error& error) {
        SetThreadErrorInfo(error.message());
    } catch (const std::exception& error) {
        SetThreadErrorInfo(QString::fromUtf8(error.what()));
    } catch (...) {
        SetThreadErrorInfo(QStringLiteral("Unexpected failure"));
    }
    return kEFail;
}

BOSimpleProvider::BOSimpleProvider()
    : fRequest(std::make_shared<bo::Request>()), fResponse(std::make_shared<bo::Response>()), fClientID(++clientCounter) {
    liveProviders().push_back(this);
}

BOSimpleProvider::~BOSimpleProvider() {
    auto& list = liveProviders();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // A failing disconnect only leaves its message behind: a destructor has no caller to hand it to.
    BOSimpleProvider::Disconnect();
}

int BOSimpleProvider::LiveProviderCount() {
    return int(liveProviders().size());
}

unsigned BOSimpleProvider::AddRef() {
    return ++refCount_;
}

// The count starts at 1, the creator's own reference. The new count is kept in a local because the
// object may no longer exist when it is returned.
unsigned BOSimpleProvider::Release() {
    const unsigned left = --refCount_;
    if (left == 0)
        delete this;
    return left;
}

bool BOSimpleProvider::Supports(const QString& interfaceId) {
    return interfaceId.compare(QLatin1String(kIBOSimpleProviderId), Qt::CaseInsensitive) == 0 ||
           interfaceId.compare(QLatin1String(kINorvexProviderId), Qt::CaseInsensitive) == 0;
}

// Hands out the provider's own request, not a copy: what the caller puts in is what Execute and
// GetObject pass on.
HResult BOSimpleProvider::Request(bo::RequestPtr& out) {
    out = fRequest;
    return kSOk;
}

HResult BOSimpleProvider::NoOperation() {
    return kSOk;
}

HResult BOSimpleProvider::GetSourceID(QString& out) {
    return SafeCall([&] { out = VGetSourceID(); });
}

HResult BOSimpleProvider::Execute() {
    return SafeCall([&] {
        // Cleared first, so a failed run can't show the previous answer. The request is cleared
        // only after success; when the operation raises, its contents stay.
        fResponse->Clear();
        VRequestExecute(*fRequest, *fResponse);
        fRequest->Clear();
    });
}

HResult BOSimpleProvider::Response(bo::ResponsePtr& out) {
    out = fResponse;
    return kSOk;
}

HResult BOSimpleProvider::GetObject(const QString& classId, const QString& objectId, int options, bo::ObjectPtr& out) {
    out.reset();
    return SafeCall([&] {
        fResponse->Clear();
        VGetObject(classId, objectId, options, *fRequest, *fResponse);
        // A response without a first object is no failure: the call succeeds and the caller gets
        // null. Errors from VGetObject itself still fail the call. Unlike Execute, this leaves the
        // request filled.
        try {
            out = fResponse->Object(0);
        } catch (const bo::Error&) {
            out.reset();
        }
    });
}

HResult BOSimpleProvider::Spare13(bus::Reference& out) {
    out.reset();
    return kSOk;
}

HResult BOSimpleProvider::Select(bool modal, QString& location, int clientWindow, bool& result) {
    return SafeCall([&] { result = VSelect(modal, location, clientWindow); });
}

HResult BOSimpleProvider::GetObjectInfo(const QString& location, QString& classId, QString& objectId) {
    return SafeCall([&] { VGetObjectInfo(location, classId, objectId); });
}

HResult BOSimpleProvider::Connect(const QString& clientName) {
    return SafeCall([&] {
        // The name is set before the hook runs, so DoClientConnect already finds it in ClientName,
        // and it stays even when the hook raises.
        fClientName = clientName;
        DoClientConnect(fClientID, fClientName);
    });
}

HResult BOSimpleProvider::Disconnect() {
    return SafeCall([&] {
        fClientName = kUnknownClientName;
        DoClientDisconnect(fClientID);
    });
}

HResult BOSimpleProvider::ClientID(int& out) {
    out = fClientID;
    return kSOk;
}

HResult BOSimpleProvider::Status(int& out) {
    out = 0;
    return SafeCall([&] { out = VStatus(); });
}

// The slots from here to the end do no work and report success, so a caller has to look at the
// null reference or zero result, not at the HResult.
HResult BOSimpleProvider::NewQuery(bo::QueryPtr& out) {
    out.reset();
    return kSOk;
}

HResult BOSimpleProvider::ExecuteQuery(const bo::QueryPtr&, int& result, bus::Reference& out) {
    result = 0;
    out.reset();
    return kSOk;
}

// The location is left as the caller passed it; only the result is set.
HResult BOSimpleProvider::SelectWithText(const QString&, QString&, int& result) {
    result = 0;
    return kSOk;
}

HResult BOSimpleProvider::ParseLocation(const QString&, bus::Reference& first, bus::Reference& second) {
    first.reset();
    second.reset();
    return kSOk;
}

HResult BOSimpleProvider::GetObjectInto(const QString&, const bus::Reference&, bus::Reference& out) {
    out.reset();
    return kSOk;
}

HResult BOSimpleProvider::Spare25(bus::Reference& out) {
    out.reset();
    return kSOk;
}

}  // namespace quillon
