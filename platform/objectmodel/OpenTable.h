#pragma once
// A hash table of open addressing over one array of slots (a key and its value), linear probing, at most half full.
// A lookup reads one or two neighbouring slots and adding makes no heap block of its own, so a table of a hundred
// thousand keys is found in as few cache lines as a short one, and an array of tens of thousands of slots is taken in
// huge pages (its memory first touched once for two megabytes, not once a page).
//
// `Traits` gives `Key` and `Mapped`, the `kEmpty` key (never stored) and `home(key, shift)`: the key's first slot,
// before the mask, from the high bits (64 - shift of them) of a multiplicative hash.

#include "platform/objectmodel/BlockArena.h"

#include <bit>
#include <cstddef>
#include <memory>
#include <new>

#include <QtGlobal>

namespace om {

template <class Traits> class OpenTable {
public:
    using Key = typename Traits::Key;
    using Mapped = typename Traits::Mapped;

    OpenTable() = default;
    ~OpenTable() { reset(); }
    OpenTable(const OpenTable&) = delete;
    OpenTable& operator=(const OpenTable&) = delete;

    bool active() const { return m_slots != nullptr; }
    size_t size() const { return m_count; }
    // Every key gone and the array given back.
    void reset() {
        if (m_slots) giveSlots(m_slots, capacity());
        m_slots = nullptr;
        m_shift = 64;
        m_count = 0;
    }
    // Emptied and made ready for `count` keys.
    void clear(size_t count) {
        const size_t wanted = capacityFor(count);
        m_count = 0;
        if (m_slots && capacity() == wanted) {
            std::uninitialized_fill_n(m_slots, wanted, Slot{Traits::kEmpty, Mapped{}});
            return;
        }
        reset();
        grow(wanted);
    }
    // Room for `count` keys in all without growing.
    void reserve(size_t count) {
        const size_t wanted = capacityFor(count);
        if (wanted > capacity()) grow(wanted);
    }
    // The value of `key`, or null.
    const Mapped* find(Key key) const {
        if (!m_slots || key == Traits::kEmpty) return nullptr;
        const size_t mask = capacity() - 1;
        for (size_t at = home(key);; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.key == key) return &slot.value;
            if (slot.key == Traits::kEmpty) return nullptr;
        }
    }
    // Gives `key` the value, adding it when absent.
    void assign(Key key, Mapped value) {
        if (key == Traits::kEmpty) return;
        if (2 * (size_t(m_count) + 1) > capacity()) grow(m_slots ? 2 * capacity() : kLeast);
        const size_t mask = capacity() - 1;
        size_t at = home(key);
        while (m_slots[at].key != Traits::kEmpty && m_slots[at].key != key) at = (at + 1) & mask;
        if (m_slots[at].key == Traits::kEmpty) ++m_count;
        m_slots[at] = Slot{key, value};
    }
    void erase(Key key) {
        if (!m_slots || key == Traits::kEmpty) return;
        const size_t mask = capacity() - 1;
        size_t hole = home(key);
        while (m_slots[hole].key != key) {
            if (m_slots[hole].key == Traits::kEmpty) return;
            hole = (hole + 1) & mask;
        }
        // Backward shift: each following slot of the run moves into the hole unless its home lies cyclically after
        // the hole (it would be moved before its home and not found).
        for (size_t next = (hole + 1) & mask; m_slots[next].key != Traits::kEmpty; next = (next + 1) & mask) {
            const size_t want = home(m_slots[next].key);
            if (((next - want) & mask) >= ((next - hole) & mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{Traits::kEmpty, Mapped{}};
        --m_count;
    }

private:
    struct Slot {
        Key key;
        Mapped value;
    };
    static_assert(std::has_single_bit(sizeof(Slot)), "a huge page holds a power of two of slots");
    static constexpr size_t kLeast = 128;
    static size_t capacityFor(size_t count) {
        size_t wanted = kLeast;
        while (wanted < 2 * count + 2) wanted *= 2;
        return wanted;
    }
    size_t capacity() const { return m_slots ? size_t(1) << (64 - m_shift) : 0; }  // a power of two
    size_t home(Key key) const { return Traits::home(key, m_shift) & (capacity() - 1); }
    void grow(size_t newCapacity) {
        // An array of half a huge page or more takes a whole one: its first touch costs less than that of the pages
        // of a smaller array.
        if (newCapacity * sizeof(Slot) >= BlockArena::kHugePage / 4 && newCapacity * sizeof(Slot) < BlockArena::kHugePage)
            newCapacity = BlockArena::kHugePage / sizeof(Slot);
        Slot* old = m_slots;
        const size_t oldCapacity = capacity();
        m_slots = takeSlots(newCapacity);
        m_shift = quint8(64 - std::countr_zero(newCapacity));
        const size_t mask = newCapacity - 1;
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (old[i].key == Traits::kEmpty) continue;
            size_t at = home(old[i].key);
            while (m_slots[at].key != Traits::kEmpty) at = (at + 1) & mask;
            m_slots[at] = old[i];
        }
        if (old) giveSlots(old, oldCapacity);
    }
    static Slot* takeSlots(size_t capacity) {
        const size_t bytes = capacity * sizeof(Slot);
        void* block = bytes >= BlockArena::kHugePage ? BlockArena::takeHugePages(bytes) : ::operator new(bytes);
        return std::uninitialized_fill_n(static_cast<Slot*>(block), capacity, Slot{Traits::kEmpty, Mapped{}}) -
               capacity;
    }
    static void giveSlots(Slot* array, size_t capacity) {
        if (capacity * sizeof(Slot) >= BlockArena::kHugePage) BlockArena::giveHugePages(array);
        else ::operator delete(array);
    }

    Slot* m_slots = nullptr;
    quint32 m_count = 0;
    quint8 m_shift = 64;  // 64 less the power of two of the capacity: the product's bits kept
};

}  // namespace om
