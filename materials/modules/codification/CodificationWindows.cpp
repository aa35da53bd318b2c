#include "materials/modules/codification/CodificationWindows.h"

namespace materials {

namespace {
const TCodificationWindows* Registered(const TCatalogSpace& space) { return space.Extensions().First<TCodificationWindows>(); }
}  // namespace

TCodifierWindows CodifierWindows(const TCatalogSpace& space) {
    const TCodificationWindows* windows = Registered(space);
    return windows ? windows->Codifier : TCodifierWindows();
}

TSetupWindows SetupWindows(const TCatalogSpace& space) {
    const TCodificationWindows* windows = Registered(space);
    return windows ? windows->Setup : TSetupWindows();
}

TCodeChoiceWindows CodeChoiceWindows(const TCatalogSpace& space) {
    const TCodificationWindows* windows = Registered(space);
    return windows ? windows->CodeChoice : TCodeChoiceWindows();
}

}  // namespace materials
