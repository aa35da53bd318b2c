#pragma once
#include <cstddef>

namespace outside::ornil1 {

// Sorts `count` items of `size` bytes in place; `compare` takes pointers to two items and returns
// a negative, zero or positive number. The order of equal items is not kept.
using QuickSortCompare = int (*)(const void*, const void*);
void QuickSort(void* block, std::size_t count, std::size_t size, QuickSortCompare compare);

} // namespace outside::ornil1
