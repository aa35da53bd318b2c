#pragma once
// The place of an item in an ordered array without duplicates, shared by the sorted arrays so that
// they insert and find alike. `item(i)` gives the i-th item; items compare with < and ==.
#include <utility>

#include "ornil2/base/ArrayBlock.h"

namespace ornil2::detail {

struct Place {
    bool found;      // an equal item is held at index
    unsigned index;  // else the index where the item goes
};

template <class Item, class X>
Place SortedPlace(unsigned n, Item item, const X& x) {
    if (n == 0) return {false, 0};
    if (n <= 2) {
        if (x < item(0)) return {false, 0};
        if (item(n - 1) < x) return {false, n};
        if (n == 1 || x == item(0)) return {true, 0};
        if (x == item(1)) return {true, 1};
        return {false, 1};
    }
    unsigned lo = 0, hi = n - 1;
    while (lo + 1 < hi) {
        const unsigned mid = (lo + hi) / 2;
        if (item(mid) < x) {
            if (item(hi) == x) return {true, hi};
            lo = mid;
        } else if (x < item(mid)) {
            if (item(lo) == x) return {true, lo};
            hi = mid;
        } else {
            return {true, mid};
        }
    }
    if (x < item(0)) return {false, 0};
    if (item(n - 1) < x) return {false, n};
    if (item(lo) == x) return {true, lo};
    if (item(hi) == x) return {true, hi};
    return {false, hi};
}

// Up to 11 items are compared one by one; from 12 on they are searched by halves.
template <class Item, class X>
unsigned SortedFind(unsigned n, Item item, const X& x) {
    if (n == 0) return kNotFound;
    if (n < 12) {
        for (unsigned i = 0; i < n; ++i)
            if (item(i) == x) return i;
        return kNotFound;
    }
    const Place p = SortedPlace(n, item, x);
    return p.found ? p.index : kNotFound;
}

} // namespace ornil2::detail
