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
        if (!freeItems || !free_) {
            this->count_ = 0;
            return;
        }
        this->ReleaseItems([this](T* item) {
            if (item) free_(item);
        });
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

    T* Add(T* x, unsigned& index) { return this->AddPointee(x, index); }
    T* Add(T* x) {
        unsigned index;
        return Add(x, index);
    }
    unsigned FindIt(const T* x) const { return this->FindPointee(*x); }
};

} // namespace ornil2
