#pragma once
// The process-wide table of one concern's services (`struct XServices : InstalledServices<XServices>`): what the
// subsystem owning the concern installed, empty until it does (each slot says what the model does then).

namespace materials {

template <class Concern>
struct InstalledServices {
    // Made on first use, so that an installer running while the program's statics are made finds it.
    static Concern& Installed() {
        static Concern table;
        return table;
    }
};

}  // namespace materials
