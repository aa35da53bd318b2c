// Any local program may talk to the HTTP service: whatever bytes arrive, in whatever pieces, must be answered,
// refused or kept for more, never crash the service or grow without bound.
#include "outside/bosimple/RequestResponse.h"
#include "platform/bus/Http.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bus::Host host([] { return bus::Reference(std::make_shared<outside::bosimple::Response>()); });
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Once whole, then as the network may hand it over: in two pieces cut at a point the input chooses.
    QByteArray whole = bytes;
    bus::AnswerHttpRequests(host, whole);
    const qsizetype cut = size ? qsizetype(data[0]) * qsizetype(size) / 256 : 0;
    QByteArray pieces = bytes.left(cut);
    if (!bus::AnswerHttpRequests(host, pieces).close) {
        pieces += bytes.mid(cut);
        bus::AnswerHttpRequests(host, pieces);
    }
    if (host.SessionCount() > 64)
        host = bus::Host([] { return bus::Reference(std::make_shared<outside::bosimple::Response>()); });
    return 0;
}
