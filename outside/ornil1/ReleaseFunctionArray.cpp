/*
 * Keeps function and module pairs in the order they were registered, in one list shared by the
 * process. Release takes out one module's functions and runs them backwards; other modules'
 * entries stay.
 */
#include "outside/ornil1/ReleaseFunctionArray.h"

#include <algorithm>

namespace outside::ornil1 {

void ReleaseFunctionArray::AddFn(ReleaseFunction fn, ModuleHandle module) {
    if (!fn) return;
    const bool known = std::any_of(entries_.begin(), entries_.end(),
                                   [&](const Entry& e) { return e.fn == fn && e.module == module; });
    if (!known) entries_.push_back({fn, module});
}

void ReleaseFunctionArray::Release(ModuleHandle module) {
    // A function may register or release others while it runs: take the module's entries out first.
    std::vector<ReleaseFunction> toRun;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->module == module) toRun.push_back(it->fn);
    // Erased before the calls, so a nested Release of this module runs nothing twice, and a
    // function registered meanwhile waits for the next Release.
    std::erase_if(entries_, [&](const Entry& e) { return e.module == module; });
    for (ReleaseFunction fn : toRun) fn();
}

std::size_t ReleaseFunctionArray::Count(ModuleHandle module) const {
    return std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.module == module; });
}

ReleaseFunctionArray& GetReleaseFunctionArray() {
    static ReleaseFunctionArray functions;
    return functions;
}

} // namespace outside::ornil1
