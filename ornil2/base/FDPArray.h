#pragma once
// Pointer arrays whose items are released by a free function of the owner (a reference count's
// Release, a pool's return) instead of delete.
#include "ornil2/base/PArray.h"

namespace ornil2 {

template <class T>
class FDPArray : public RPArray<T> {
public:
    using FreeFunction = void (*)(T*);

    explicit FDPArray(FreeFunction free = nullptr, unsigned upper = 0, unsigned short delta = 1)
        : RPArray<T>(upper, delta), free_(free) {}
    FDPArray(const FDPArray&) = delete;
    FDPArray& operator=(const FDPArray&) = delete;
    ~FDPArray() override { Flush(); }

    FreeFunction GetFreeFunction() const { return free_; }
    void SetFreeFunction(FreeFunction free) { free_ = free; }

    // Takes slot i out; the item is freed (and null returned) when freeing is asked for and there
    // is a free function, else it is returned.
    T* RemoveInd(unsigned i, bool freeItem = true) {
        if (i >= this->count_) return nullptr;
        T* item = (*this)[i];
        this->DetachInd(i);
        if (freeItem && free_) {
            if (item) free_(item);
            return nullptr;
        }
        return item;
    }
    T* RemoveObj(T* p, bool freeItem = true) {
        const unsigned i = this->FindIt(p);
        return i == kNotFound ? nullptr : RemoveInd(i, freeItem);
    }
    // Frees every item, the count dropping to 0 first.
    void Flush(bool freeItems = true) {
        const unsigned n = this->count_;
        this->count_ = 0;
        if (!freeItems || !free_) return;
        for (unsigned i = 0; i < n; ++i) {
            T* item = this->GetAddr()[i];
            this->GetAddr()[i] = nullptr;
            if (item) free_(item);
        }
    }
    void RemoveAll(bool freeItems = true) { Flush(freeItems); }

private:
    FreeFunction free_;
};

// An FDPArray kept in ascending order of the pointed-to items, without equal items.
template <class T>
class SFDPArray : public FDPArray<T> {
public:
    using FDPArray<T>::FDPArray;

    T* Add(T* x, unsigned& index) {
        const detail::Place p = detail::SortedPlace(this->Count(), [this](unsigned i) -> const T& { return *(*this)[i]; }, *x);
        index = p.index;
        if (p.found || !this->Insert(p.index, x)) return nullptr;
        return x;
    }
    T* Add(T* x) {
        unsigned index;
        return Add(x, index);
    }
    unsigned FindIt(const T* x) const {
        return detail::SortedFind(this->Count(), [this](unsigned i) -> const T& { return *(*this)[i]; }, *x);
    }
};

} // namespace ornil2
