#pragma once
// Functions that a library registers to free its process-wide objects when it unloads.
#include <vector>

namespace outside::ornil1 {

using ModuleHandle = const void*;
using ReleaseFunction = void (*)();

class ReleaseFunctionArray {
public:
    // Registers `fn` for the module; the same pair twice is kept once.
    void AddFn(ReleaseFunction fn, ModuleHandle module);
    // Runs and forgets every function of the module, the last registered first, so objects go in
    // the reverse order of their making.
    void Release(ModuleHandle module);
    std::size_t Count(ModuleHandle module) const;

private:
    struct Entry {
        ReleaseFunction fn;
        ModuleHandle module;
    };
    std::vector<Entry> entries_;
};

ReleaseFunctionArray& GetReleaseFunctionArray();

} // namespace outside::ornil1
