#pragma once

#include "platform/bus/Dispatchable.h"

#include "outside/bosimple/RequestResponse.h"

#include <functional>
#include <vector>

namespace quillon::testing {

// A server of this process that records the requests it executes and answers them through a function the
// test gives. Entity 17 is a part class whose method links are the given (name, OID) pairs.
class FakeServer : public bus::Dispatchable {
public:
    using Answer = std::function<void(const outside::bosimple::Request&, outside::bosimple::Response&)>;

    bus::Variant Invoke(int dispid, bus::CallKind kind, bus::Arguments& args) override;
    bool Supports(const QString& interfaceId) override;

    Answer answer;
    std::vector<std::pair<QString, QString>> methodLinks{{QStringLiteral("ВАНТРЕЛ 3D"), QStringLiteral("M3D")}};
    int status = 0;
    QString options = QStringLiteral("version=2.0\r\nForceUDUniqueNames=0");
    // Copies of the executed requests, in order.
    std::vector<outside::bosimple::RequestPtr> executed;

private:
    outside::bosimple::RequestPtr request_ = std::make_shared<outside::bosimple::Request>();
    outside::bosimple::ResponsePtr response_ = std::make_shared<outside::bosimple::Response>();
};

// The attributes (name, value) of a request object.
std::vector<std::pair<QString, QString>> AttributesOf(const outside::bosimple::Object& object);
std::vector<std::pair<QString, QString>> AttributesOf(const outside::bosimple::Request& request);

}  // namespace quillon::testing
