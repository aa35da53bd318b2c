/*
 * Puts the catalog behind the provider's hooks. Executing a request, selecting and looking up an
 * object first read the core object's error code, and go on to the server's evaluator only when it
 * is 0. A refused request gets the error back in its result, while the other refusals write it
 * into a response. All servers share one list under one lock, which RebindMaterialsServers walks
 * to move existing evaluators to the current object space.
 */
#include "materials/automation/MaterialsServer.h"

#include "materials/automation/ComRequest.h"
#include "materials/automation/Location.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"

#include <QMutex>

namespace materials {

namespace bo = outside::bosimple;

namespace {

QMutex& serverLock() {
    static QMutex lock;
    return lock;
}

std::vector<TMaterialsServer*>& serverList() {
    static std::vector<TMaterialsServer*> list;
    return list;
}

}  // namespace

// The code is matched as a whole, not bit by bit: 8 gives the database structure text, while 3
// matches no case and gives an empty string.
QString GetServerStatusText(int status) {
    QString text;
    switch (status) {
    case 1: text = QStringLiteral("Ошибка соединения с базой данных."); break;
    case 2: text = QStringLiteral("Ошибка соединения с сервером Мерион."); break;
    case 8: text = QStringLiteral("Ошибка в структуре базы данных."); break;
    case 32: text = QStringLiteral("Ошибка при авторизации пользователя."); break;
    default: break;
    }
    return text.isEmpty() ? text : QStringLiteral("Ошибка сервера Велмира. %1").arg(text);
}

TMaterialsServer::TMaterialsServer() {
    GetCoreObject().AddServer(this);
    if (GetCoreObject().ErrorCode() == 0) evaluator_ = std::make_unique<TComRequestEvaluator>(this, GetObjectSpace());
    QMutexLocker locker(&serverLock());
    serverList().push_back(this);
}

// After the reset ExistingEvaluator() gives null, so a rebind passes over this server while it is
// still in the list.
TMaterialsServer::~TMaterialsServer() {
    GetCoreObject().RemoveServer(this);
    evaluator_.reset();
    QMutexLocker locker(&serverLock());
    auto& list = serverList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<TMaterialsServer*>& TMaterialsServer::Servers() { return serverList(); }

TComRequestEvaluator* TMaterialsServer::Evaluator() {
    if (!evaluator_) evaluator_ = std::make_unique<TComRequestEvaluator>(this, GetObjectSpace());
    return evaluator_.get();
}

bool TMaterialsServer::CheckServerState(bo::Response* response) {
    const int status = GetCoreObject().ErrorCode();
    if (status != 0 && response) {
        // Cleared before the error is set, so that nothing answered earlier stays beside it. At
        // status 0 the response is left as it is.
        response->Attributes()->Clear();
        response->SetError(status, GetServerStatusText(status));
    }
    return status == 0;
}

int TMaterialsServer::VStatus() { return GetCoreObject().ErrorCode(); }

TRequestResult TMaterialsServer::VRequestExecute(const bo::RequestPtr& request, const bo::ResponsePtr& response) {
    // Refused while the program is not in working order: the response stays as the provider cleared it.
    if (const int status = VStatus(); status != 0) return {status, GetServerStatusText(status)};
    // The handlers read the caller's request and answer into the caller's response: attributes that received
    // their defaults in validation are visible to the caller.
    const int asked = request->Attributes()->Count();
    // If the request came with 2 attributes and validation appended 3 defaults, a failure removes
    // from the back until 2 are left. The caller query is destroyed on leaving this block, so
    // before the handler runs.
    try {
        const TComRequestEvaluator::TCallerQuery caller(*Evaluator(), request, response);
        return DispatchComRequest(*Evaluator());
    } catch (...) {
        // A request that fails leaves the caller's request as it came (the caller's response is not read).
        bo::AttributeCollection& attributes = *request->Attributes();
        while (attributes.Count() > asked) attributes.Remove(attributes.items().back());
        throw;
    }
}

bool TMaterialsServer::VSelect(bool show, QString& location, qint64 owner) {
    if (!CheckServerState(OwnResponse().get())) return false;
    return Evaluator()->Select(show, location, owner);
}

bool TMaterialsServer::VSelectWithText(bool show, qint64 owner, const QString& startLocation, QString& location) {
    location.clear();
    if (!CheckServerState(OwnResponse().get())) return false;
    // Select works on a copy, so a location it changed before returning false does not reach the
    // caller.
    QString chosen = startLocation;
    const bool result = Evaluator()->Select(show, chosen, owner);
    if (result) location = chosen;
    return result;
}

void TMaterialsServer::VGetObject(const QString& classId, const QString& objectId, int options, bo::Request& request,
                                  bo::Response& response) {
    if (CheckServerState(&response)) Evaluator()->GetObjectProperties(classId, objectId, options, request, response, nullptr);
}

void TMaterialsServer::VGetObjects(int first, int second, bo::Request& request, bo::Response& response) {
    Q_UNUSED(first);
    Q_UNUSED(second);
    Q_UNUSED(request);
    Q_UNUSED(response);
}

void TMaterialsServer::VFillObject(const QString& classId, const QString& objectId, int options, bo::Request& request,
                                   bo::Response& response, bo::Object& target) {
    TBOSimpleProvider::VFillObject(classId, objectId, options, request, response, target);
    if (CheckServerState(&response))
        Evaluator()->GetObjectProperties(classId, objectId, options, request, response, &target);
}

void RebindMaterialsServers() {
    // The lock is held for the whole loop, and QMutex is not recursive by default: Rebind must not
    // create or destroy a server, or it would wait for itself. A server without an evaluator is
    // skipped, as Evaluator() takes the current object space when it makes one.
    QMutexLocker locker(&serverLock());
    for (TMaterialsServer* server : serverList())
        if (TComRequestEvaluator* evaluator = server->ExistingEvaluator()) evaluator->Rebind(GetObjectSpace());
}

}  // namespace materials
