#pragma once
// Arrays of plain values: items are copied and moved as raw bytes, no constructor, assignment or
// destructor of T runs, so T must be trivially copyable (numbers, handles, points, small records).
#include <cstring>
#include <type_traits>
#include <vector>

#include "ornil2/base/ArrayBlock.h"
#include "ornil2/base/SortedPlace.h"
#include "outside/ornil1/QuickSort.h"

namespace ornil2 {

template <class T>
class SArray : public ArrayBlock {
    static_assert(std::is_trivially_copyable_v<T>, "SArray holds plain values only");

public:
    explicit SArray(unsigned upper = 0, unsigned short delta = 1) : ArrayBlock(delta) {
        if (upper) ResizeBlock(upper, sizeof(T));
    }
    // Keeps the source's delta and capacity.
    SArray(const SArray& other) : ArrayBlock(other.delta_) {
        if (other.upper_ && ResizeBlock(other.upper_, sizeof(T))) {
            copyIn(0, other.GetAddr(), other.count_);
            count_ = other.count_;
        }
    }
    SArray(const std::vector<T>& v) : ArrayBlock(1) { SetCArray(v.data(), unsigned(v.size())); }
    virtual ~SArray() = default;

    T* GetAddr() { return static_cast<T*>(items_); }
    const T* GetAddr() const { return static_cast<const T*>(items_); }
    T* GetEndAddr() { return GetAddr() + count_; }
    const T* GetEndAddr() const { return GetAddr() + count_; }
    T* begin() { return GetAddr(); }
    T* end() { return GetEndAddr(); }
    const T* begin() const { return GetAddr(); }
    const T* end() const { return GetEndAddr(); }
    T& operator[](unsigned i) { return GetAddr()[i]; }
    const T& operator[](unsigned i) const { return GetAddr()[i]; }

    // Each insertion returns the stored slot, or null when the block could not grow (the array
    // then stays as it was).
    T* Add(const T& x) {
        const T copy = x;  // x may live in the block that is about to move
        if (!CatchMemory()) return nullptr;
        T* slot = GetAddr() + count_++;
        std::memcpy(static_cast<void*>(slot), &copy, sizeof(T));
        return slot;
    }
    T* Add() {
        if (!CatchMemory()) return nullptr;
        return GetAddr() + count_++;
    }
    T* AddItems(unsigned n) {
        if (n == 0 || !AddMemory(n)) return nullptr;
        count_ += n;
        return GetAddr() + count_ - n;
    }
    // i must not exceed the count.
    T* AddAt(const T& x, unsigned i) { return InsertInd(i, x); }
    T* InsertInd(unsigned i, const T& x) {
        const T copy = x;
        T* slot = InsertInd(i);
        if (slot) std::memcpy(static_cast<void*>(slot), &copy, sizeof(T));
        return slot;
    }
    T* InsertInd(unsigned i) {
        if (i > count_ || !CatchMemory()) return nullptr;
        OpenGap(i, 1, sizeof(T));
        return GetAddr() + i;
    }
    // i must be below the count.
    T* AddAfter(const T& x, unsigned i) { return i < count_ ? InsertInd(i + 1, x) : nullptr; }
    // Inserts x in front of the first item equal to `before`; null, adding nothing, when none is.
    T* InsertObj(const T& before, const T& x) {
        const unsigned i = FindIt(before);
        return i == kNotFound ? nullptr : InsertInd(i, x);
    }

    void RemoveInd(unsigned i) { CloseGap(i, i + 1, sizeof(T)); }
    // Removes items i..j-1.
    void RemoveInd(unsigned i, unsigned j) { CloseGap(i, j, sizeof(T)); }
    void Remove(T* first, T* last) { CloseGap(unsigned(first - GetAddr()), unsigned(last - GetAddr()), sizeof(T)); }
    // The former index of the first equal item, or kNotFound with nothing changed.
    unsigned RemoveObj(const T& x) {
        const unsigned i = FindIt(x);
        if (i != kNotFound) RemoveInd(i);
        return i;
    }
    void Flush() { count_ = 0; }
    void HardFlush() {
        count_ = 0;
        Adjust();
    }
    // The capacity becomes exactly n; the count becomes 0 with clear, else is cut to n.
    bool SetSize(unsigned n, bool clear) {
        if (!ResizeBlock(n, sizeof(T))) return false;
        if (clear) count_ = 0;
        return true;
    }
    void Fill(unsigned n, const T& x) {
        const T copy = x;
        count_ = 0;
        if (!AddMemory(n)) return;
        for (unsigned i = 0; i < n; ++i) std::memcpy(static_cast<void*>(GetAddr() + i), &copy, sizeof(T));
        count_ = n;
    }
    // The count becomes from + n with slots from..from+n-1 zero bytes.
    void FillZero(unsigned n, unsigned from) {
        if (!AddMemory(from + n)) return;
        std::memset(static_cast<void*>(GetAddr() + from), 0, std::size_t(n) * sizeof(T));
        count_ = from + n;
    }
    void SetCArray(const T* p, unsigned n) {
        count_ = 0;
        if (!p || !AddMemory(n)) return;
        copyIn(0, p, n);
        count_ = n;
    }

    // Keeps this array's delta and any larger capacity.
    SArray& operator=(const SArray& other) {
        if (this != &other) SetCArray(other.GetAddr(), other.count_);
        return *this;
    }
    SArray& operator=(const std::vector<T>& v) {
        SetCArray(v.data(), unsigned(v.size()));
        return *this;
    }
    SArray& operator+=(const SArray& other) {
        const unsigned n = other.count_;
        if (n == 0) return *this;
        if (!AddMemory(n)) return *this;
        copyIn(count_, other.GetAddr(), n);
        count_ += n;
        return *this;
    }
    bool operator==(const SArray& other) const {
        if (count_ != other.count_) return false;
        for (unsigned i = 0; i < count_; ++i)
            if (!((*this)[i] == other[i])) return false;
        return true;
    }

    unsigned FindIt(const T& x) const {
        for (unsigned i = 0; i < count_; ++i)
            if ((*this)[i] == x) return i;
        return kNotFound;
    }
    bool IsExist(const T& x) const { return FindIt(x) != kNotFound; }
    void Swap(SArray& other) { SwapBlock(other); }
    using Compare = int (*)(const T*, const T*);
    void Sort(Compare compare) {
        outside::ornil1::QuickSort(items_, count_, sizeof(T), reinterpret_cast<outside::ornil1::QuickSortCompare>(compare));
    }
    bool Reserve(unsigned n) { return ReserveBlock(n, sizeof(T)); }
    void Adjust() { AdjustBlock(sizeof(T)); }

protected:
    bool CatchMemory() { return CatchBlock(sizeof(T)); }
    bool AddMemory(unsigned n) { return AddBlock(n, sizeof(T)); }

private:
    void copyIn(unsigned at, const T* src, unsigned n) {
        if (n) std::memmove(static_cast<void*>(GetAddr() + at), src, std::size_t(n) * sizeof(T));
    }
};

// Values in ascending order of T's <, no two equal by T's ==. Items enter only through its own Add.
template <class T>
class SSArray : public SArray<T> {
public:
    using SArray<T>::SArray;

    // Inserts x at its place, with its index in `index`. When an equal item is held nothing is added,
    // the result is null and `index` is that item's index.
    T* Add(const T& x, unsigned& index) {
        const detail::Place p = detail::SortedPlace(this->Count(), [this](unsigned i) -> const T& { return (*this)[i]; }, x);
        index = p.index;
        if (p.found) return nullptr;
        return this->InsertInd(p.index, x);
    }
    T* Add(const T& x) {
        unsigned index;
        return Add(x, index);
    }
    unsigned FindIt(const T& x) const {
        return detail::SortedFind(this->Count(), [this](unsigned i) -> const T& { return (*this)[i]; }, x);
    }
    bool IsExist(const T& x) const { return FindIt(x) != kNotFound; }
};

} // namespace ornil2
