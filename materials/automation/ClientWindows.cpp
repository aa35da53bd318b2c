/*
 * Keeps one process-wide, non-owning pointer to the installed windows' layer, null at first; a
 * caller scope made while it is null stays empty, and the installed object must outlive its use.
 */
#include "materials/automation/ClientWindows.h"

#include <utility>

namespace materials {

namespace {

IClientWindows*& installed() {
    static IClientWindows* windows = nullptr;
    return windows;
}

}  // namespace

IClientWindows* ClientWindows() { return installed(); }

IClientWindows* InstallClientWindows(IClientWindows* windows) { return std::exchange(installed(), windows); }

TCallerWindowScope::TCallerWindowScope(qint64 client) {
    if (IClientWindows* windows = ClientWindows()) scope_ = windows->KeepAboveCaller(client);
}

}  // namespace materials
