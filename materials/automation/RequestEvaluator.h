#pragma once
// The working context of one automation server object: the request and response the handlers read and write,
// the result the request ends with, the declared request parameters, the object space, and the set of business
// classes the client may select. Every request handler receives the evaluator. It also runs the interactive
// selection in the main window and answers one object for the provider's GetObject.

#include "materials/automation/RequestParams.h"
#include "materials/automation/RequestResult.h"
#include "materials/services/APIClasses.h"
#include "outside/bosimple/RequestResponse.h"

#include <QString>

#include <map>
#include <memory>

namespace materials {

class TMaterialsServer;
class TUndoManager;

// What Select answers in the location when the main window is selecting for another client.
inline constexpr char16_t kSelectBusyMarker[] = u"{AE3141A8-FE1F-5020-82A2-A536D9D3431F}";
// The error of a selection, or a request, refused while the catalog has a window open for another client.
inline constexpr int kBusyErrorCode = 1007;
QString BusyErrorText();

class TComRequestEvaluator {
public:
    TComRequestEvaluator(TMaterialsServer* server, TObjectSpace* space);
    ~TComRequestEvaluator();
    TComRequestEvaluator(const TComRequestEvaluator&) = delete;
    TComRequestEvaluator& operator=(const TComRequestEvaluator&) = delete;

    TObjectSpace* ObjectSpace() const { return params_.ObjectSpace(); }
    TBOParams& Params() { return params_; }
    TAPIElements& APIClasses() { return *apiClasses_; }
    // The request and the response the handlers work on: the evaluator's own, or the caller's while one of its
    // requests runs (TCallerQuery).
    const outside::bosimple::RequestPtr& GetRequest() const { return request_; }
    const outside::bosimple::ResponsePtr& GetResponse() const { return response_; }
    // How the running request ends: the last error set (a later one replaces an earlier one), none while no error
    // has been set. Code 0 sets nothing.
    const TRequestResult& Result() const { return result_; }
    void Fail(int code, const QString& message);
    void ClearResult() { result_ = {}; }
    TUndoManager* UndoManager() const;
    TMaterialsServer* Server() const { return server_; }

    // The object space changed under the server (after a reload).
    void Rebind(TObjectSpace* space);

    // Runs the main window's selection with this client's class set current. `owner` is the caller's window
    // (X11 window id or 0). The busy marker sets error 1007 on the server's own response.
    bool Select(bool show, QString& location, qint64 owner);
    // Answers the object (after LegacyRoot) into Response's objects, or into Target when given; the request
    // shows what was asked. An unknown class or key answers nothing and no error.
    void GetObjectProperties(const QString& classId, const QString& objectId, int options,
                             outside::bosimple::Request& request, outside::bosimple::Response& response,
                             outside::bosimple::Object* target);

    // How a selection runs: the main window's, which the windows' layer installs (tests replace it); without it a
    // selection answers false.
    static std::function<bool(bool show, QString& location, qint64 owner)>& SelectRunner();

    // Hands the handlers the caller's request and response for as long as it lives, so that neither is copied
    // (defaults that validation fills in reach the caller's request); then the evaluator's own again.
    class TCallerQuery {
    public:
        TCallerQuery(TComRequestEvaluator& evaluator, outside::bosimple::RequestPtr request,
                     outside::bosimple::ResponsePtr response);
        ~TCallerQuery();
        TCallerQuery(const TCallerQuery&) = delete;
        TCallerQuery& operator=(const TCallerQuery&) = delete;

    private:
        TComRequestEvaluator& evaluator_;
        outside::bosimple::RequestPtr ownRequest_;
        outside::bosimple::ResponsePtr ownResponse_;
    };

private:
    TMaterialsServer* server_;
    TBOParams params_;
    std::unique_ptr<TAPIElements> apiClasses_;
    outside::bosimple::RequestPtr request_;
    outside::bosimple::ResponsePtr response_;
    TRequestResult result_;
};


// The catalog object an outside classifier leaf stands for, unless the options ask for the leaf itself (8).
om::Object* LegacyRoot(om::Object* object, int options);

// Request topics: a handler in object form, registered by request name.
class TComRequestTopic {
public:
    TComRequestTopic(QString name, quint8 flag) : Name(std::move(name)), Flag(flag) {}
    virtual ~TComRequestTopic() = default;
    virtual void DeclareParams(TComRequestEvaluator& evaluator) = 0;
    virtual void Execute(TComRequestEvaluator& evaluator) = 0;

    QString Name;
    quint8 Flag;
};

// Registers a topic under its name; none (and the topic dropped) when the name is registered already.
TComRequestTopic* RegisterTopic(std::unique_ptr<TComRequestTopic> topic);
TComRequestTopic* FindTopic(const QString& name);

}  // namespace materials
