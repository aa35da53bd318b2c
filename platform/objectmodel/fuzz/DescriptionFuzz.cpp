// Model descriptions from outside the build (tools, tests) must never crash the type system: any text gives a type
// system with or without errors, and an error-free one activates.

#include "platform/objectmodel/System.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    auto types = om::TypeSystem::build(text);
    if (!types->errors().isEmpty() || !types->root()) return 0;
    try {
        om::System system(types);
        for (const auto& c : types->classes())
            if (!c->abstract) system.create(*c)->deleteObject();
    } catch (const om::Error&) {
        // A clean refusal is an answer too.
    }
    return 0;
}
