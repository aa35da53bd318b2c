/*
 * Plays a bus server inside the test process. A test fills the request it gets from member 9,
 * calls member 3 to execute it and reads the result from member 4. Execution records a copy, lets
 * the test's function fill a new response and then swaps in an empty request, so member 9 has to
 * be fetched again before the next execution. Member 17 leads to a small object tree: a class
 * whose indexed children each give a name and an OID.
 */
#include "quillon/component/tests/FakeServer.h"

#include "quillon/component/ServerConnect.h"

#include "platform/bus/Error.h"

#include "outside/bosimple/Copy.h"

namespace quillon::testing {

namespace bo = outside::bosimple;

namespace {

class FakeMethodLink : public bus::Dispatchable {
public:
    FakeMethodLink(QString name, QString oid) : name_(std::move(name)), oid_(std::move(oid)) {}
    bus::Variant Invoke(int dispid, bus::CallKind, bus::Arguments&) override {
        if (dispid == 1)
            return name_;
        if (dispid == 3)
            return oid_;
        throw bus::Error(QStringLiteral("Unknown member"));
    }

private:
    QString name_, oid_;
};

class FakeClass : public bus::Dispatchable {
public:
    // The links are copied, so a later change of the server's methodLinks does not reach a class
    // object already handed out.
    explicit FakeClass(const std::vector<std::pair<QString, QString>>& links) : links_(links) {}
    bus::Variant Invoke(int dispid, bus::CallKind, bus::Arguments& args) override {
        switch (dispid) {
        case 1: return QStringLiteral("Fake class");
        case 30: return int(links_.size());
        case 40: {
            // Indexes count from zero. at() throws std::out_of_range past the last link, and also
            // for a negative index, which becomes a huge size_t.
            const auto& [name, oid] = links_.at(std::size_t(args.at(0).toInt()));
            return bus::Variant(bus::Reference(std::make_shared<FakeMethodLink>(name, oid)));
        }
        default: throw bus::Error(QStringLiteral("Unknown member"));
        }
    }
    bool Supports(const QString& interfaceId) override {
        return interfaceId.compare(QLatin1String(kIGMClassInterface), Qt::CaseInsensitive) == 0;
    }

private:
    std::vector<std::pair<QString, QString>> links_;
};

}  // namespace

bus::Variant FakeServer::Invoke(int dispid, bus::CallKind, bus::Arguments& args) {
    switch (dispid) {
    case 3: {
        auto copy = std::make_shared<bo::Request>();
        // Recorded before the answer function runs, so a test can inspect the request even if that
        // function throws.
        bo::CopyRequest(*request_, *copy);
        bo::CopyObjects(*request_->Objects(), *copy->Objects());
        executed.push_back(copy);
        // A new object for each execution keeps entries of the previous answer out of this one;
        // without an answer function it stays as constructed.
        response_ = std::make_shared<bo::Response>();
        if (answer)
            answer(*request_, *response_);
        request_ = std::make_shared<bo::Request>();
        return {};
    }
    case 4: return bus::Variant(response_);
    case 7: return status;
    case 9: return bus::Variant(request_);
    case 17:
        // This OID gives an empty variant, the case of a class that is not found. Any other text
        // gets a class with the same links.
        if (args.at(0).toString() == QLatin1String("NOCLASS"))
            return {};
        return bus::Variant(bus::Reference(std::make_shared<FakeClass>(methodLinks)));
    case 22: return QStringLiteral("Fake status");
    case 333: return options;
    default: throw bus::Error(QStringLiteral("Unknown member %1").arg(dispid));
    }
}

bool FakeServer::Supports(const QString& interfaceId) {
    return interfaceId.compare(QLatin1String(kNorvexServerGuid), Qt::CaseInsensitive) == 0;
}

std::vector<std::pair<QString, QString>> AttributesOf(const bo::Object& object) {
    std::vector<std::pair<QString, QString>> result;
    for (const auto& attribute : object.Attributes()->items())
        result.emplace_back(attribute->Name(), attribute->Value().toString());
    return result;
}

std::vector<std::pair<QString, QString>> AttributesOf(const bo::Request& request) {
    std::vector<std::pair<QString, QString>> result;
    for (const auto& attribute : request.Attributes()->items())
        result.emplace_back(attribute->Name(), attribute->Value().toString());
    return result;
}

}  // namespace quillon::testing
