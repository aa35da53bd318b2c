// A request comes from whatever program loads the picker: any text must be read or refused, and the answer
// to a request read must read back as a request of the same layout.
#include "outside/melvane/MelvaneProtocol.h"

#include <cstddef>
#include <cstdint>

using namespace outside::melvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto request = ParseRequest(text)) {
        if (!ParseRequest(BuildAnswer(*request))) __builtin_trap();
    }
    return 0;
}
