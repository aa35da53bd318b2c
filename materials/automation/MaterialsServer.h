#pragma once
// The program's automation object: a provider that refuses every request while the program is not in working
// order (the core object's status code) and otherwise hands requests to the dispatcher and object look-ups to its
// request evaluator. Every live server is registered with the core object (no server left: NoClients after
// 100 ms) and rebound to the object space after a reload.

#include "materials/automation/Provider.h"
#include "materials/automation/RequestEvaluator.h"

#include <memory>

namespace materials {

class TMaterialsServer : public TBOSimpleProvider {
public:
    TMaterialsServer();
    ~TMaterialsServer() override;

    // True when the status is 0; otherwise, with a response, the response's attributes give way to the status error.
    bool CheckServerState(outside::bosimple::Response* response);
    // The evaluator, made on first use when the server was created while the program was not in working order.
    TComRequestEvaluator* Evaluator();
    TComRequestEvaluator* ExistingEvaluator() const { return evaluator_.get(); }

    // Every live server, in creation order.
    static const std::vector<TMaterialsServer*>& Servers();

protected:
    int VStatus() override;
    bool VSelect(bool show, QString& location, qint64 owner) override;
    TRequestResult VRequestExecute(const outside::bosimple::RequestPtr& request,
                                   const outside::bosimple::ResponsePtr& response) override;
    void VGetSourceID(QString& id) override { Q_UNUSED(id); }
    void VGetObject(const QString& classId, const QString& objectId, int options, outside::bosimple::Request& request,
                    outside::bosimple::Response& response) override;
    void VGetObjects(int first, int second, outside::bosimple::Request& request,
                     outside::bosimple::Response& response) override;
    bool VSelectWithText(bool show, qint64 owner, const QString& startLocation, QString& location) override;
    void VFillObject(const QString& classId, const QString& objectId, int options, outside::bosimple::Request& request,
                     outside::bosimple::Response& response, outside::bosimple::Object& target) override;

private:
    std::unique_ptr<TComRequestEvaluator> evaluator_;
};

// The status text: "Ошибка сервера Велмира. <text of the code>", empty for a code without a text.
QString GetServerStatusText(int status);
// After the object space reconnected: every server's evaluator works on the current object space.
void RebindMaterialsServers();

}  // namespace materials
