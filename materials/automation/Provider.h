#pragma once
// The business-object provider: the base of the program's automation object. It owns one request and one
// response, numbers its clients, and turns each operation into a call of one of its virtual hooks; the hooks carry
// the behaviour (TMaterialsServer). It knows nothing of the catalog: it hands requests, responses and answer
// objects from the caller to the hooks, splits location strings and marks answers with the location's prefix
// and suffix ("_Prefix", "_Suffix"). A request's hook answers into the caller's response and returns how the
// request ended (TRequestResult), which the provider gives the caller in the operation's own form. Operations raise
// on failure; the transport turns that into its error reply.

#include "materials/automation/RequestResult.h"
#include "outside/bosimple/RequestResponse.h"

#include <QObject>
#include <QString>

namespace materials {

// The application name of a provider whose client has not said its own.
QString UnknownApplicationName();

class TBOSimpleProvider : public QObject {
public:
    TBOSimpleProvider();
    ~TBOSimpleProvider() override;

    // ---- operations ----
    const outside::bosimple::RequestPtr& Request() const { return request_; }
    const outside::bosimple::ResponsePtr& Response() const { return response_; }
    void NoOperation() {}
    QString GetSourceID();
    // Runs the own request into the own response, then empties the request. The response holds the request's error
    // as its attributes "errorcode" and "errormessage", after what the request answered.
    void Execute();
    // The object of a location (prefix and suffix sections allowed) answered into the own response; returns the
    // object filled for the caller (none when that fails).
    outside::bosimple::ObjectPtr GetObject(const QString& classId, const QString& location, int options);
    outside::bosimple::ObjectPtr GetObjectInto(const QString& classId, const QString& location, int options);
    outside::bosimple::ObjectCollectionPtr GetObjects(int first, int second);
    outside::bosimple::ObjectCollectionPtr GetObjectsInto(int first, int second);
    bool Select(bool show, QString& location, qint64 owner);
    bool SelectWithText(bool show, qint64 owner, const QString& startLocation, QString& location);
    void GetObjectInfo(const QString& location, QString& classId, QString& objectId);
    void ParseLocation(const QString& location, QString& classId, QString& objectId);
    void Connect(const QString& applicationName);
    void Disconnect();
    int ClientID() const { return clientId_; }
    int Status() { return VStatus(); }
    outside::bosimple::QueryPtr NewQuery() const { return std::make_shared<outside::bosimple::Query>(); }
    // Runs the query's request into its response; the error comes as the code and message (0 and no text for
    // none), and the request keeps what the handler left in it (defaults it filled in).
    void ExecuteQuery(const outside::bosimple::QueryPtr& query, int& errorCode, QString& errorMessage);

    const QString& ApplicationName() const { return applicationName_; }
    const outside::bosimple::ResponsePtr& OwnResponse() const { return response_; }

    // Every live provider of the process, in creation order.
    static const std::vector<TBOSimpleProvider*>& Providers();

protected:
    virtual int VStatus() { return 0; }
    virtual bool VSelect(bool show, QString& location, qint64 owner) = 0;
    // Answers the request into the response, both the caller's, and says how it ended.
    virtual TRequestResult VRequestExecute(const outside::bosimple::RequestPtr& request,
                                           const outside::bosimple::ResponsePtr& response) = 0;
    virtual void VGetSourceID(QString& id) = 0;
    virtual void VGetObject(const QString& classId, const QString& objectId, int options,
                            outside::bosimple::Request& request, outside::bosimple::Response& response) = 0;
    virtual void VGetObjects(int first, int second, outside::bosimple::Request& request,
                             outside::bosimple::Response& response) = 0;
    virtual void VConnect(int clientNumber, const QString& applicationName) {
        Q_UNUSED(clientNumber);
        Q_UNUSED(applicationName);
    }
    virtual void VDisconnect(int clientNumber) { Q_UNUSED(clientNumber); }
    virtual bool VSelectWithText(bool show, qint64 owner, const QString& startLocation, QString& location) = 0;
    virtual void VFillObject(const QString& classId, const QString& objectId, int options,
                             outside::bosimple::Request& request, outside::bosimple::Response& response,
                             outside::bosimple::Object& target) {
        Q_UNUSED(classId);
        Q_UNUSED(objectId);
        Q_UNUSED(options);
        Q_UNUSED(request);
        Q_UNUSED(response);
        Q_UNUSED(target);
    }

private:
    outside::bosimple::RequestPtr request_;
    outside::bosimple::ResponsePtr response_;
    int clientId_;
    QString applicationName_;
};

// Adds "_Prefix" and "_Suffix" to an answer object for the sections that are not empty.
void AddPrefixSuffix(outside::bosimple::Object& object, const QString& prefix, const QString& suffix);

}  // namespace materials
