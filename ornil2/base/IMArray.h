#pragma once
// A sorted index over a pointer list: positions into the list, ordered by an insertion comparison
// of two items and searched by a lookup comparison of an item with a value (both -1, 0 or 1).
#include "ornil2/base/PArray.h"
#include "ornil2/base/SArray.h"

namespace ornil2 {

template <class T, class V>
class IMArray : public SArray<unsigned> {
public:
    using InsertCompare = int (*)(const T*, const T*);
    using LookupCompare = int (*)(const T*, const V&);

    IMArray(const RPArray<T>& list, InsertCompare insert, LookupCompare lookup)
        : list_(list), insert_(insert), lookup_(lookup) {}

    // Indexes an item of the list (looked for at the list's end first, then from its start), after
    // any equal items; false when the list does not hold it.
    bool AddItem(const T* item) {
        unsigned pos = kNotFound;
        const unsigned n = list_.Count();
        if (n && list_[n - 1] == item)
            pos = n - 1;
        else
            pos = list_.FindIt(item);
        return pos != kNotFound && IndexPosition(pos);
    }
    // Indexes the item at a list position, after any equal items.
    bool IndexPosition(unsigned pos) {
        if (pos >= list_.Count()) return false;
        const T* item = list_[pos];
        unsigned lo = 0, hi = Count();
        while (lo < hi) {
            const unsigned mid = (lo + hi) / 2;
            if (insert_(list_[(*this)[mid]], item) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return InsertInd(lo, pos) != nullptr;
    }
    // The list position of an item equal to the value, or kNotFound. Fewer than 4 entries are
    // walked; from 4 on they are searched by halves, giving the first equal entry.
    unsigned Find(const V& value) const {
        const unsigned n = Count();
        if (n < 4) {
            for (unsigned i = 0; i < n; ++i)
                if (lookup_(list_[(*this)[i]], value) == 0) return (*this)[i];
            return kNotFound;
        }
        unsigned lo = 0, hi = n;
        while (lo < hi) {
            const unsigned mid = (lo + hi) / 2;
            if (lookup_(list_[(*this)[mid]], value) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < n && lookup_(list_[(*this)[lo]], value) == 0) return (*this)[lo];
        return kNotFound;
    }
    // Takes a list position out of the index and lowers every greater position by one, as the list
    // does when that item leaves it.
    void RemovePosition(unsigned pos) {
        const unsigned at = SArray<unsigned>::FindIt(pos);
        if (at != kNotFound) RemoveInd(at);
        for (unsigned& p : *this)
            if (p > pos) --p;
    }
    // Indexes the whole list anew.
    void Rebuild() {
        Flush();
        for (unsigned i = 0; i < list_.Count(); ++i) IndexPosition(i);
    }

private:
    const RPArray<T>& list_;
    InsertCompare insert_;
    LookupCompare lookup_;
};

} // namespace ornil2
