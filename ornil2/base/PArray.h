#pragma once
// Arrays of pointers: RPArray never deletes what it holds; PArray may own its items; SPArray keeps
// them ordered by the pointed-to items; PMIArray is a PArray shared through virtual inheritance.
#include <cstring>
#include <vector>

#include "ornil2/base/ArrayBlock.h"
#include "ornil2/base/SortedPlace.h"
#include "outside/ornil1/QuickSort.h"

namespace ornil2 {

// What a PArray does with an item it takes out. Any other value acts as noDelete.
enum DelType { defDelete = 0, noDelete = 1, doDelete = 2 };

template <class T>
class RPArray : public ArrayBlock {
public:
    RPArray() : ArrayBlock(1) {}
    // With fill set, the count becomes the capacity and every slot is null.
    explicit RPArray(unsigned upper, unsigned short delta = 1, bool fill = false) : ArrayBlock(delta) {
        if (upper && ResizeBlock(upper, sizeof(T*)) && fill) {
            std::memset(items_, 0, std::size_t(upper) * sizeof(T*));
            count_ = upper;
        }
    }
    RPArray(const RPArray& other) : ArrayBlock(other.delta_) { AddArray(other); }
    RPArray& operator=(const RPArray& other) {
        if (this != &other) {
            count_ = 0;
            AddArray(other);
        }
        return *this;
    }
    virtual ~RPArray() = default;

    T** GetAddr() { return static_cast<T**>(items_); }
    T* const* GetAddr() const { return static_cast<T* const*>(items_); }
    T** begin() { return _Begin(); }
    T** end() { return _End(); }
    T* const* begin() const { return GetAddr(); }
    T* const* end() const { return GetAddr() + count_; }
    T*& operator[](unsigned i) { return GetAddr()[i]; }
    T* operator[](unsigned i) const { return GetAddr()[i]; }

    // Insertions return false, storing nothing, when the block could not grow; the caller then
    // keeps the pointer.
    bool Add(T* p) {
        if (!CatchMemory()) return false;
        GetAddr()[count_++] = p;
        return true;
    }
    // An index beyond the count appends.
    bool AddAt(T* p, unsigned i) { return Insert(i, p); }
    bool Insert(unsigned i, T* p) {
        if (!CatchMemory()) return false;
        if (i > count_) i = count_;
        OpenGap(i, 1, sizeof(T*));
        GetAddr()[i] = p;
        return true;
    }
    // Appends to an empty array; else inserts after i, an i beyond the last index meaning the last.
    bool AddAfter(T* p, unsigned i) {
        if (count_ == 0) return Add(p);
        if (i > count_ - 1) i = count_ - 1;
        return Insert(i + 1, p);
    }
    bool AddArray(const RPArray& other) { return InsertCArray(count_, other.GetAddr(), other.count_); }
    bool AddCArray(T* const* p, unsigned n) { return InsertCArray(count_, p, n); }
    bool InsertArray(const RPArray& other, unsigned i) { return InsertCArray(i, other.GetAddr(), other.count_); }

    T* GetLast() const { return count_ ? GetAddr()[count_ - 1] : nullptr; }
    void DetachAll() { count_ = 0; }
    void DetachInd(unsigned i) { CloseGap(i, i + 1, sizeof(T*)); }
    bool DetachObj(const T* p) {
        const unsigned i = FindIt(p);
        if (i == kNotFound) return false;
        DetachInd(i);
        return true;
    }
    void Flush() { count_ = 0; }
    void HardFlush() {
        count_ = 0;
        Adjust();
    }

    // The first slot holding this very pointer.
    unsigned FindIt(const T* p) const {
        for (unsigned i = 0; i < count_; ++i)
            if (GetAddr()[i] == p) return i;
        return kNotFound;
    }
    bool IsExist(const T* p) const { return FindIt(p) != kNotFound; }
    void Swap(RPArray& other) { SwapBlock(other); }
    // The comparison takes pointers to two slots.
    using Compare = int (*)(T* const*, T* const*);
    void Sort(Compare compare) {
        outside::ornil1::QuickSort(items_, count_, sizeof(T*), reinterpret_cast<outside::ornil1::QuickSortCompare>(compare));
    }
    bool Reserve(unsigned n) { return ReserveBlock(n, sizeof(T*)); }
    void Adjust() { AdjustBlock(sizeof(T*)); }

protected:
    T** _Begin() { return GetAddr(); }
    T** _End() { return GetAddr() + count_; }
    bool CatchMemory() { return CatchBlock(sizeof(T*)); }
    bool AddMemory(unsigned n) { return AddBlock(n, sizeof(T*)); }

    // The sorted arrays keep their pointers in the order of the pointed-to items and share one way
    // of placing and finding them.
    unsigned FindPointee(const T& x) const {
        return detail::SortedFind(this->Count(), [this](unsigned i) -> const T& { return *GetAddr()[i]; }, x);
    }
    // Inserts x at its place; as SPArray::Add.
    T* AddPointee(T* x, unsigned& index) {
        const detail::Place p = detail::SortedPlace(this->Count(), [this](unsigned i) -> const T& { return *GetAddr()[i]; }, *x);
        index = p.index;
        if (p.found || !Insert(p.index, x)) return nullptr;
        return x;
    }
    // Empties the array, then hands every item (null ones too) to release. The count drops to 0
    // first, so a release that looks at the array finds it empty.
    template <class Release>
    void ReleaseItems(Release release) {
        const unsigned n = count_;
        count_ = 0;
        T** cells = GetAddr();
        for (unsigned i = 0; i < n; ++i) {
            T* item = cells[i];
            cells[i] = nullptr;
            release(item);
        }
    }

    bool InsertCArray(unsigned i, T* const* p, unsigned n) {
        if (n == 0 || !p) return true;
        if (i > count_) i = count_;
        // The source may be this array's own block, which may move.
        std::vector<T*> copy(p, p + n);
        if (!AddMemory(n)) return false;
        OpenGap(i, n, sizeof(T*));
        std::memcpy(GetAddr() + i, copy.data(), std::size_t(n) * sizeof(T*));
        return true;
    }
};

template <class T>
class PArray : public RPArray<T> {
public:
    PArray() = default;
    PArray(unsigned upper, unsigned short delta = 1, bool owns = true, bool fill = false)
        : RPArray<T>(upper, delta, fill), owns_(owns) {}
    // An owning array is never copied: its items would be deleted twice.
    PArray(const PArray&) = delete;
    PArray& operator=(const PArray&) = delete;
    ~PArray() override {
        if (owns_) DeleteItems();
    }

    bool OwnsElem() const { return owns_; }
    void OwnsElem(bool owns) { owns_ = owns; }

    // Takes slot i out; returns the item when it was only detached, null when it was deleted.
    T* RemoveInd(unsigned i, DelType del = defDelete) {
        if (i >= this->count_) return nullptr;
        T* item = (*this)[i];
        this->DetachInd(i);
        if (deletes(del)) {
            delete item;
            return nullptr;
        }
        return item;
    }
    // Null when the pointer is not held.
    T* RemoveObj(T* p, DelType del = defDelete) {
        const unsigned i = this->FindIt(p);
        return i == kNotFound ? nullptr : RemoveInd(i, del);
    }
    void Flush(DelType del = defDelete) {
        if (deletes(del))
            DeleteItems();
        else
            this->count_ = 0;
    }
    void RemoveAll(DelType del = defDelete) { Flush(del); }
    void HardFlush(DelType del = defDelete) {
        Flush(del);
        this->Adjust();
    }
    // With clear the array is emptied first; owned items above n are deleted from the last down.
    bool SetSize(unsigned n, bool clear) {
        if (clear) Flush();
        if (n < this->count_ && owns_) {
            while (this->count_ > n) {
                T* item = (*this)[this->count_ - 1];
                --this->count_;
                delete item;
            }
        }
        return this->ResizeBlock(n, sizeof(T*));
    }

protected:
    bool deletes(DelType del) const { return del == doDelete || (del == defDelete && owns_); }
    void DeleteItems() {
        this->ReleaseItems([](T* item) { delete item; });
    }

private:
    bool owns_ = true;
};

// Pointers kept in ascending order of the pointed-to items, no two pointed-to items equal.
template <class T>
class SPArray : public PArray<T> {
public:
    using PArray<T>::PArray;

    // The stored pointer with its index; when an equal item is held, null with that item's index
    // (the caller keeps x).
    T* Add(T* x, unsigned& index) { return this->AddPointee(x, index); }
    T* Add(T* x) {
        unsigned index;
        return Add(x, index);
    }
    unsigned FindIt(const T* x) const { return this->FindPointee(*x); }
    bool IsExist(const T* x) const { return FindIt(x) != kNotFound; }
};

// A PArray reached through several bases as one shared array.
template <class T>
class PMIArray : public virtual PArray<T> {
public:
    PMIArray(unsigned upper = 0, unsigned short delta = 1, bool owns = true) : PArray<T>(upper, delta, owns) {}
};

} // namespace ornil2
