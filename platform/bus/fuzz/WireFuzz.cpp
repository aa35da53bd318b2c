// Frames from a peer are untrusted: decoding and answering any bytes must end in an answer or a refusal,
// never in a crash or an unbounded allocation.
#include "platform/bus/FramedHost.h"
#include "platform/bus/Wire.h"

#include "outside/bosimple/RequestResponse.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bus::Host host([] { return bus::Reference(std::make_shared<outside::bosimple::Response>()); });
    static std::uint64_t session = host.OpenSession();
    const QByteArray frame(reinterpret_cast<const char*>(data), qsizetype(size));
    bus::AnswerFrame(host, frame, session);
    bus::AnswerFrame(host, frame, std::nullopt);
    for (const bus::Operation op : {bus::Operation::Open, bus::Operation::Invoke, bus::Operation::NameToDispid}) {
        try {
            bus::DecodeReply(op, frame);
        } catch (const std::exception&) {
        }
    }
    // Sessions opened by the fuzzed frames are dropped so that memory stays bounded.
    if (host.SessionCount() > 64) {
        host = bus::Host([] { return bus::Reference(std::make_shared<outside::bosimple::Response>()); });
        session = host.OpenSession();
    }
    return 0;
}
