// Response texts come from servers and hosts: reading any text must either raise Error or give a response
// whose own XML text reads back to the same response.
#include "outside/bosimple/Error.h"
#include "outside/bosimple/ResponseXml.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    outside::bosimple::Response first;
    try {
        outside::bosimple::ReadResponseXml(text, first);
    } catch (const outside::bosimple::Error&) {
        return 0;
    }
    const QString written = first.XmlText();
    outside::bosimple::Response second;
    outside::bosimple::ReadResponseXml(written, second);
    if (second.XmlText() != written)
        std::abort();
    return 0;
}
