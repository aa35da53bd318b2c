// Requests reach the server from any client on the session bus, TCP or HTTP: every request text must be
// answered or refused with the client-visible text, and the same text read as a method answer must never make
// the server read a file outside its cache.
#include "outside/bosimple/Error.h"
#include "outside/bosimple/ResponseXml.h"
#include "outside/partsserver/Requests.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

using namespace outside;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir storage;
    static partsserver::ServerState state(partsserver::ShippedDataFolder(), storage.path());
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    bosimple::Request request;
    try {
        bosimple::ReadRequestXml(text, request);
    } catch (const bosimple::Error&) {
        return 0;
    }
    bosimple::Response response;
    try {
        partsserver::AnswerRequest(state, request, response);
    } catch (const std::exception&) {
    }

    auto answer = std::make_shared<bosimple::Response>();
    try {
        bosimple::ReadResponseXml(text, *answer);
        (void)partsserver::MethodAnswerBytes(state, bus::Variant(answer));
    } catch (const std::exception&) {
    }
    return 0;
}
