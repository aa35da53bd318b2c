// Entry points of the Ornil2 shared library for hosts that load it at run time. Nothing may throw
// across them.
#include "ornil2/base/Runtime.h"

#define ORNIL2_EXPORT __attribute__((visibility("default")))

extern "C" {

// Runs the start-up steps; 1 on success, 0 on failure.
ORNIL2_EXPORT int Ornil2Init() noexcept {
    try {
        return ornil2::init() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Releases and destroys everything start-up made, in reverse order.
ORNIL2_EXPORT void Ornil2Shutdown() noexcept {
    try {
        ornil2::shutdown();
    } catch (...) {
    }
}

// The registered file-observer message; 0 before start-up.
ORNIL2_EXPORT unsigned Ornil2RegisterFileMessage() noexcept { return ornil2::FOB_REGISTER_FILE_MESSAGE; }

} // extern "C"
