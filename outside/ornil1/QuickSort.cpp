/*
 * Sorts through std::qsort; null pointers, a zero size or fewer than two items leave the block
 * untouched.
 */
#include "outside/ornil1/QuickSort.h"

#include <cstdlib>

namespace outside::ornil1 {

void QuickSort(void* block, std::size_t count, std::size_t size, QuickSortCompare compare) {
    if (block && count > 1 && size > 0 && compare) std::qsort(block, count, size, compare);
}

} // namespace outside::ornil1
