/*
 * Keeps the state a request handler works in and lends it out safely between requests. Parameters,
 * request, response and result belong to one evaluator, and the parameter list reports its
 * failures back through Fail. A TCallerQuery swaps in another request and response for a scope,
 * while GetObjectProperties uses a second evaluator so that the running request's state stays
 * untouched. The topic registry and the selection runner are function statics shared by all
 * evaluators.
 */
#include "materials/automation/RequestEvaluator.h"

#include "materials/automation/MaterialsServer.h"
#include "materials/automation/ObjectAnswers.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"
#include "outside/bosimple/Copy.h"

#include <utility>

namespace materials {

namespace bo = outside::bosimple;

namespace {

// Built on first use, so a topic can be registered even from a static initializer in another
// source file.
std::map<QString, std::unique_ptr<TComRequestTopic>>& topics() {
    static std::map<QString, std::unique_ptr<TComRequestTopic>> registry;
    return registry;
}

}  // namespace

QString BusyErrorText() { return QStringLiteral("Выбор невозможен.\nСправочник запущен для выбора другим приложением."); }

TComRequestEvaluator::TComRequestEvaluator(TMaterialsServer* server, TObjectSpace* space)
    : server_(server),
      params_(space, this),
      apiClasses_(std::make_unique<TAPIElements>(space ? space->GetSystemTypeInfo() : nullptr)),
      request_(std::make_shared<bo::Request>()),
      response_(std::make_shared<bo::Response>()) {}

TComRequestEvaluator::~TComRequestEvaluator() = default;

void TComRequestEvaluator::Fail(int code, const QString& message) {
    if (code != 0) result_ = {code, message};
}

TComRequestEvaluator::TCallerQuery::TCallerQuery(TComRequestEvaluator& evaluator, bo::RequestPtr request,
                                                 bo::ResponsePtr response)
    : evaluator_(evaluator),
      ownRequest_(std::exchange(evaluator.request_, std::move(request))),
      ownResponse_(std::exchange(evaluator.response_, std::move(response))) {}

// Puts back what the constructor took out, so nested queries must end in the reverse order of
// their creation.
TComRequestEvaluator::TCallerQuery::~TCallerQuery() {
    evaluator_.request_ = std::move(ownRequest_);
    evaluator_.response_ = std::move(ownResponse_);
}

TUndoManager* TComRequestEvaluator::UndoManager() const { return ObjectSpace() ? ObjectSpace()->UndoManager() : nullptr; }

// Classes and objects that parameters resolved earlier still point into the previous space; clear
// and declare the parameters again before reading them.
void TComRequestEvaluator::Rebind(TObjectSpace* space) {
    params_.SetObjectSpace(space);
    apiClasses_->SetTypeInfo(space ? space->GetSystemTypeInfo() : nullptr);
}

std::function<bool(bool, QString&, qint64)>& TComRequestEvaluator::SelectRunner() {
    static std::function<bool(bool, QString&, qint64)> runner;
    return runner;
}

bool TComRequestEvaluator::Select(bool show, QString& location, qint64 owner) {
    if (show) apiClasses_->Push();
    bool result = false;
    try {
        result = SelectRunner() ? SelectRunner()(show, location, owner) : false;
    } catch (...) {
        // An exception counts as no selection and goes no further, so the busy check below still
        // runs.
        result = false;
    }
    if (location == QString::fromUtf16(kSelectBusyMarker) && server_)
        server_->OwnResponse()->SetError(kBusyErrorCode, BusyErrorText());
    if (show) PopAPIElements();
    return result;
}

void TComRequestEvaluator::GetObjectProperties(const QString& classId, const QString& objectId, int options,
                                               bo::Request& request, bo::Response& response, bo::Object* target) {
    TComRequestEvaluator e(server_, ObjectSpace());
    bo::Request& asked = *e.GetRequest();
    asked.SetName(QStringLiteral("properties"));
    asked.Attributes()->Clear();
    asked.Attributes()->Add(QStringLiteral("Action"), QStringLiteral("get"));
    asked.Attributes()->Add(QStringLiteral("ClassID"), classId);
    asked.Attributes()->Add(QStringLiteral("ObjectID"), objectId);
    asked.Attributes()->Add(QStringLiteral("Options"), QString::number(options));
    bo::CopyRequest(asked, request);
    TBOParams& p = e.Params();
    p.Clear();
    p.AddParam(QStringLiteral("Action"), kParamRequired, ptText)->SetAllowedValues({bo::Variant(QStringLiteral("get"))});
    TBOParamClass* cls = p.AddClassParam(nullptr, QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    p.AddParam(QStringLiteral("Options"), kParamRequired, ptInteger);
    // The failure is recorded in the local evaluator's result and vanishes with it, which is why
    // an unknown class or key gives the caller no error.
    if (!p.ValidateAll()) return;
    // Indexes count from 0 in declaration order: Action 0, ClassID 1, ObjectID 2, Options 3.
    const int opts = p.Items(3)->Value.toInt();
    AddObjectAnswer(LegacyRoot(p.ObjectOf(2), opts), *response.Objects(), target, nullptr, nullptr, opts);
}

// The option is tested as a bit: options 11 (8 + 3) keeps the leaf, options 3 goes on to its
// protoType. A leaf without one is returned as it is.
om::Object* LegacyRoot(om::Object* object, int options) {
    if (auto* leaf = ModelCast<TClassificationLeaf>(object); leaf && !(options & optLegacyObjectAsRoot))
        if (om::Object* proto = leaf->protoType()) return proto;
    return object;
}

TComRequestTopic* RegisterTopic(std::unique_ptr<TComRequestTopic> topic) {
    if (!topic || FindTopic(topic->Name)) return nullptr;
    TComRequestTopic* added = topic.get();
    // std::move is only a cast here; the pointer leaves topic inside the assignment, after
    // topic->Name has been read for the key.
    topics()[topic->Name] = std::move(topic);
    return added;
}

TComRequestTopic* FindTopic(const QString& name) {
    const auto it = topics().find(name);
    return it == topics().end() ? nullptr : it->second.get();
}

}  // namespace materials
