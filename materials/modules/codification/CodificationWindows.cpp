#include "materials/modules/codification/CodificationWindows.h"

namespace materials {

namespace {

// The part of the registered windows; every window of it absent when none are registered.
template <class TWindows> TWindows Registered(const TCatalogSpace& space, TWindows TCodificationWindows::*part) {
    const TCodificationWindows* windows = space.Extensions().First<TCodificationWindows>();
    return windows ? windows->*part : TWindows();
}

}  // namespace

TCodifierWindows CodifierWindows(const TCatalogSpace& space) { return Registered(space, &TCodificationWindows::Codifier); }

TSetupWindows SetupWindows(const TCatalogSpace& space) { return Registered(space, &TCodificationWindows::Setup); }

TCodeChoiceWindows CodeChoiceWindows(const TCatalogSpace& space) {
    return Registered(space, &TCodificationWindows::CodeChoice);
}

}  // namespace materials
