/*
 * Frames the virtual hooks with the work common to all providers: clearing the response, splitting
 * the location, marking the answer and passing on the error. Execute, GetObject and GetObjects
 * work on the provider's own request and response, while the "Into" forms use a fresh query and
 * ExecuteQuery uses the caller's, so these leave the own response alone. Providers enter a
 * process-wide list when constructed and leave it when destroyed.
 */
#include "materials/automation/Provider.h"

#include "materials/automation/Location.h"

#include <QMutex>

#include <algorithm>
#include <utility>

namespace materials {

namespace bo = outside::bosimple;

namespace {

// Raised before use, so the first client is number 1. Numbers of destroyed providers are not given
// out again.
int clientCounter = 0;

QMutex& providerLock() {
    static QMutex lock;
    return lock;
}

std::vector<TBOSimpleProvider*>& providerList() {
    static std::vector<TBOSimpleProvider*> list;
    return list;
}

// The request emptied for the next call: its attributes and its object collection.
void emptyRequest(bo::Request& request) {
    request.Attributes()->Clear();
    request.Objects()->Clear();
}

}  // namespace

QString UnknownApplicationName() { return QStringLiteral("Неизвестное приложение"); }

void AddPrefixSuffix(bo::Object& object, const QString& prefix, const QString& suffix) {
    if (!prefix.isEmpty()) object.Attributes()->Add(QStringLiteral("_Prefix"), prefix);
    if (!suffix.isEmpty()) object.Attributes()->Add(QStringLiteral("_Suffix"), suffix);
}

TBOSimpleProvider::TBOSimpleProvider()
    : request_(std::make_shared<bo::Request>()),
      response_(std::make_shared<bo::Response>()),
      clientId_(++clientCounter),
      applicationName_(UnknownApplicationName()) {
    QMutexLocker locker(&providerLock());
    // The provider is listed before the constructor of its derived class has run, so its hooks
    // must not be called through the list until construction has ended.
    providerList().push_back(this);
}

TBOSimpleProvider::~TBOSimpleProvider() {
    {
        QMutexLocker locker(&providerLock());
        auto& list = providerList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // A derived class has gone already: only the name is reset here.
    applicationName_ = UnknownApplicationName();
}

const std::vector<TBOSimpleProvider*>& TBOSimpleProvider::Providers() { return providerList(); }

QString TBOSimpleProvider::GetSourceID() {
    QString id;
    VGetSourceID(id);
    return id;
}

void TBOSimpleProvider::Execute() {
    // Cleared first, so that nobody reads the former answer while the new request runs.
    response_->Clear();
    // The answer is made apart and takes the place of the own response when the request has ended: meanwhile the
    // own response may answer this client busy (a window of the request waiting for its user).
    auto answer = std::make_shared<bo::Response>();
    const TRequestResult result = VRequestExecute(request_, answer);
    // The client reads the own response afterwards: the error is there as two attributes.
    if (result.Failed()) answer->SetError(result.Code, result.Message);
    // A pointer to the response copied before the call still refers to the former object, so
    // clients must fetch it again. If the hook throws, this line is not reached: the own response
    // stays cleared and the request keeps its contents.
    response_ = std::move(answer);
    emptyRequest(*request_);
}

// Asks two hooks: VGetObject answers into the own response, and VFillObject fills a separate
// object for the caller. Both get the bare key, and the prefix and suffix are put on both results
// afterwards.
bo::ObjectPtr TBOSimpleProvider::GetObject(const QString& classId, const QString& location, int options) {
    response_->Clear();
    QString prefix, suffix, key;
    SplitLocationKey(location, prefix, suffix, key);
    VGetObject(classId, key, options, *request_, *response_);
    try {
        // A failure while marking the response is swallowed, so the caller's object is still made.
        // An exception from VGetObject itself goes on to the caller.
        if (response_->Count() > 0) AddPrefixSuffix(*response_->Object(0), prefix, suffix);
    } catch (...) {
    }
    try {
        auto object = std::make_shared<bo::Object>(classId, key, QString());
        VFillObject(classId, key, options, *request_, *response_, *object);
        AddPrefixSuffix(*object, prefix, suffix);
        return object;
    } catch (...) {
        return nullptr;
    }
}

bo::ObjectPtr TBOSimpleProvider::GetObjectInto(const QString& classId, const QString& location, int options) {
    const bo::QueryPtr query = NewQuery();
    QString prefix, suffix, key;
    SplitLocationKey(location, prefix, suffix, key);
    VGetObject(classId, key, options, *query->Request(), *query->Response());
    try {
        if (query->Response()->Count() == 0) return nullptr;
        // The shared pointer keeps the object alive after the local query is gone.
        bo::ObjectPtr first = query->Response()->Object(0);
        AddPrefixSuffix(*first, prefix, suffix);
        return first;
    } catch (...) {
        return nullptr;
    }
}

bo::ObjectCollectionPtr TBOSimpleProvider::GetObjects(int first, int second) {
    response_->Clear();
    VGetObjects(first, second, *request_, *response_);
    return response_->Objects();
}

bo::ObjectCollectionPtr TBOSimpleProvider::GetObjectsInto(int first, int second) {
    const bo::QueryPtr query = NewQuery();
    VGetObjects(first, second, *query->Request(), *query->Response());
    return query->Response()->Objects();
}

bool TBOSimpleProvider::Select(bool show, QString& location, qint64 owner) { return VSelect(show, location, owner); }

bool TBOSimpleProvider::SelectWithText(bool show, qint64 owner, const QString& startLocation, QString& location) {
    // Cleared before the hook runs, so startLocation and location must be different strings, or
    // the start would be lost.
    location.clear();
    return VSelectWithText(show, owner, startLocation, location);
}

void TBOSimpleProvider::GetObjectInfo(const QString& location, QString& classId, QString& objectId) {
    ParseLocationText(location, classId, objectId);
}

// Unlike GetObjectInfo, clears both results first, so nothing from an earlier call can remain in
// them.
void TBOSimpleProvider::ParseLocation(const QString& location, QString& classId, QString& objectId) {
    classId.clear();
    objectId.clear();
    ParseLocationText(location, classId, objectId);
}

void TBOSimpleProvider::Connect(const QString& applicationName) {
    applicationName_ = applicationName;
    VConnect(clientId_, applicationName_);
}

void TBOSimpleProvider::Disconnect() {
    // The name is reset before the hook is called and the client number is kept, so a later
    // Connect reports the same number.
    applicationName_ = UnknownApplicationName();
    VDisconnect(clientId_);
}

// The error goes only into the two out parameters; unlike Execute, nothing is written into the
// response for it.
void TBOSimpleProvider::ExecuteQuery(const bo::QueryPtr& query, int& errorCode, QString& errorMessage) {
    errorMessage.clear();
    errorCode = 0;
    query->Response()->Clear();
    TRequestResult result = VRequestExecute(query->Request(), query->Response());
    errorCode = result.Code;
    errorMessage = std::move(result.Message);
}

}  // namespace materials
