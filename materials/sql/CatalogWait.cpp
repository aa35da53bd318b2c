#include "materials/sql/CatalogWait.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

namespace materials {

namespace {

using Clock = std::chrono::steady_clock;

// The waits of one thread: each connection is used on the thread that opened it.
struct TWaitState {
    int budgets = 0;
    Clock::duration waited{};  // within the outermost budget, or the wait going on outside any
    Clock::time_point lastTry;
    std::vector<std::pair<const void*, TCatalogWaitHook>> hooks;  // the last one runs
    bool inHook = false;
    int timeoutMs = kCatalogBusyTimeoutMs;
    quint64 runOut = 0;
};

TWaitState& WaitState() {
    thread_local TWaitState state;
    return state;
}

// SQLite's busy handler: `tries` counts the tries of this wait (0 at its first). Never throws.
int WaitForLock(void*, int tries) noexcept {
    TWaitState& state = WaitState();
    const Clock::time_point now = Clock::now();
    if (tries == 0) {
        state.lastTry = now;
        if (state.budgets == 0) state.waited = {};
    }
    state.waited += now - state.lastTry;
    state.lastTry = now;
    const Clock::duration timeout = std::chrono::milliseconds(state.timeoutMs);
    if (state.waited >= timeout) {
        // Within a budget the time is spent: whatever meets a lock after this fails at its first try.
        if (tries > 0) ++state.runOut;
        return 0;
    }
    if (!state.hooks.empty() && !state.inHook) {
        state.inHook = true;
        bool goOn = true;
        try {
            // A copy: the hook may set or clear hooks.
            const TCatalogWaitHook hook = state.hooks.back().second;
            goOn = hook();
        } catch (...) {
            // The work's failure is its own; the wait goes on.
        }
        state.inHook = false;
        if (!goOn) return 0;
    }
    // Short steps at first (a writer's transaction is often over in a few milliseconds), then steps short enough for
    // the work between them to answer at once.
    static constexpr int kStepsMs[] = {1, 2, 5, 10, 15, 20, 25};
    const Clock::duration step =
        std::chrono::milliseconds(tries < int(std::size(kStepsMs)) ? kStepsMs[tries] : kStepsMs[std::size(kStepsMs) - 1]);
    const Clock::duration left = timeout - (state.waited + (Clock::now() - state.lastTry));
    if (left > Clock::duration::zero()) std::this_thread::sleep_for(std::min(step, left));
    return 1;
}

}  // namespace

bool WaitForCatalogLocks(const QSqlDatabase& database) {
    const QSqlDriver* driver = database.driver();
    if (!driver || !driver->isOpen() || !DriverReachesProgramSqlite(driver)) return false;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection && sqlite3_busy_handler(connection, &WaitForLock, nullptr) == SQLITE_OK;
}

TCatalogWaitBudget::TCatalogWaitBudget() {
    TWaitState& state = WaitState();
    if (state.budgets++ == 0) state.waited = {};
}

TCatalogWaitBudget::~TCatalogWaitBudget() { --WaitState().budgets; }

void SetCatalogWaitHook(const void* owner, TCatalogWaitHook hook) {
    ClearCatalogWaitHook(owner);
    if (hook) WaitState().hooks.emplace_back(owner, std::move(hook));
}

void ClearCatalogWaitHook(const void* owner) {
    auto& hooks = WaitState().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [owner](const auto& entry) { return entry.first == owner; }),
                hooks.end());
}

quint64 CatalogLockWaitsRunOut() { return WaitState().runOut; }

int SetCatalogBusyTimeout(int milliseconds) { return std::exchange(WaitState().timeoutMs, milliseconds); }

void* SqlDriverLibrary(const QSqlDriver* driver) {
    Dl_info info{};
    if (!driver || !dladdr(static_cast<const void*>(driver->metaObject()), &info) || !info.dli_fname) return nullptr;
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

bool LibraryReachesProgramSqlite(void* library) {
    if (!library) return false;
    void* theirs = dlsym(library, "sqlite3_prepare_v2");
    return theirs && theirs == dlsym(RTLD_DEFAULT, "sqlite3_prepare_v2");
}

bool DriverReachesProgramSqlite(const QSqlDriver* driver) {
    static const bool same = LibraryReachesProgramSqlite(SqlDriverLibrary(driver));
    return same;
}

}  // namespace materials
