#pragma once
// A pointer array sorted lazily: items are appended in any order and the array sorts itself (by the
// pointed-to items' <) when it is next searched, dropping duplicates (==) as it sorts.
#include <algorithm>

#include "ornil2/base/PArray.h"

namespace ornil2 {

template <class T>
class CSPArray : public PArray<T> {
public:
    using PArray<T>::PArray;

    bool Add(T* x) {
        if (!RPArray<T>::Add(x)) return false;
        sorted_ = this->count_ < 2;
        return true;
    }
    // Sorts if needed; the index of the pointed-to item equal to *x, or kNotFound.
    unsigned FindIt(const T* x) {
        SortNow();
        return this->FindPointee(*x);
    }
    bool IsSorted() const { return sorted_; }
    // Orders the items and drops duplicates (deleted when the array owns them).
    void SortNow() {
        if (sorted_) return;
        T** first = this->GetAddr();
        T** last = first + this->count_;
        std::stable_sort(first, last, [](const T* a, const T* b) { return *a < *b; });
        unsigned kept = 0;
        for (unsigned i = 0; i < this->count_; ++i) {
            T* item = first[i];
            if (kept && *first[kept - 1] == *item) {
                if (this->OwnsElem()) delete item;
                continue;
            }
            first[kept++] = item;
        }
        this->count_ = kept;
        sorted_ = true;
    }

private:
    bool sorted_ = true;
};

} // namespace ornil2
