/*
 * Manages one raw block of slots for the array templates, counting in items while the caller
 * passes the item size. CatchBlock, AddBlock and ReserveBlock differ in how far they grow, and
 * their growth ends in ResizeBlock, which holds the size limit. Slots move as plain bytes and the
 * destructor frees the block alone, so no item destructor runs here.
 */
#include "ornil2/base/ArrayBlock.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace ornil2 {

ArrayBlock::~ArrayBlock() { std::free(items_); }

unsigned ArrayBlock::AutoDelta() const {
    if (delta_ > 2) return delta_;
    if (count_ < 32) return 4;
    if (count_ > 8199) return 1024;
    return count_ / 8;
}

bool ArrayBlock::ResizeBlock(unsigned m, std::size_t itemSize) {
    if (m == upper_) return true;
    if (!FitsBlock(double(m), itemSize)) return false;
    // Zero is handled apart because realloc to no bytes may return null, which the other branch
    // would take for a failure.
    if (m == 0) {
        std::free(items_);
        items_ = nullptr;
    } else {
        void* block = std::realloc(items_, std::size_t(m) * itemSize);
        if (!block) return false;
        // A failed realloc leaves the old block alive, so items_ is replaced after success only.
        items_ = block;
    }
    upper_ = m;
    if (count_ > m) count_ = m;
    return true;
}

bool ArrayBlock::CatchBlock(std::size_t itemSize) {
    if (count_ < upper_) return true;
    return ResizeBlock(upper_ + AutoDelta(), itemSize) && count_ < upper_;
}

bool ArrayBlock::AddBlock(unsigned n, std::size_t itemSize) {
    if (upper_ - count_ >= n) return true;
    const double wanted = double(count_) + double(n);
    if (wanted > double(0xFFFFFFFFu)) return false;
    return ResizeBlock(count_ + n, itemSize);
}

bool ArrayBlock::ReserveBlock(unsigned n, std::size_t itemSize) {
    if (upper_ - count_ >= n) return true;
    // With 100 of 104 slots used and delta 1 the step is 12: 10 more items grow the block to 116,
    // 20 more to exactly 120.
    const double stepped = double(upper_) + double(AutoDelta());
    if (stepped - double(count_) < double(n)) return AddBlock(n, itemSize);
    return ResizeBlock(unsigned(stepped), itemSize);
}

void ArrayBlock::AdjustBlock(std::size_t itemSize) {
    if (upper_ > count_) ResizeBlock(count_, itemSize);
}

void ArrayBlock::SwapBlock(ArrayBlock& other) {
    std::swap(count_, other.count_);
    std::swap(upper_, other.upper_);
    std::swap(delta_, other.delta_);
    std::swap(items_, other.items_);
}

void ArrayBlock::OpenGap(unsigned from, unsigned n, std::size_t itemSize) {
    auto* base = static_cast<unsigned char*>(items_);
    if (from < count_)
        std::memmove(base + (std::size_t(from) + n) * itemSize, base + std::size_t(from) * itemSize,
                     std::size_t(count_ - from) * itemSize);
    count_ += n;
}

void ArrayBlock::CloseGap(unsigned from, unsigned to, std::size_t itemSize) {
    if (to > count_) to = count_;
    if (from >= to) return;
    auto* base = static_cast<unsigned char*>(items_);
    std::memmove(base + std::size_t(from) * itemSize, base + std::size_t(to) * itemSize,
                 std::size_t(count_ - to) * itemSize);
    count_ -= to - from;
}

} // namespace ornil2
