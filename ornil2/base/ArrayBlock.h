#pragma once
// The item block shared by the array templates: count, capacity, growth step and one block of
// slots grown with realloc, under one growth rule and one size limit.
#include <cstddef>
#include <cstdint>

namespace ornil2 {

// "Not found" as an unsigned index: all bits set.
inline constexpr unsigned kNotFound = 0xFFFFFFFFu;

// A block of this many bytes or more is never allocated.
inline constexpr double kMaxBlockBytes = 2147483647.0;

class ArrayBlock {
public:
    ArrayBlock(const ArrayBlock&) = delete;
    ArrayBlock& operator=(const ArrayBlock&) = delete;

    unsigned Count() const { return count_; }
    unsigned Upper() const { return upper_; }
    unsigned short Delta() const { return delta_; }
    void Delta(unsigned short d) { delta_ = d; }
    // Raises the growth step to d; never lowers it.
    void SetMaxDelta(unsigned short d) {
        if (d > delta_) delta_ = d;
    }
    int MaxIndex() const { return int(count_) - 1; }

    // Whether `count` items of `itemSize` bytes fit in one block.
    static bool FitsBlock(double count, std::size_t itemSize) { return count * double(itemSize) < kMaxBlockBytes; }

protected:
    explicit ArrayBlock(unsigned short delta) : delta_(delta) {}
    ~ArrayBlock();

    // The growth step in force: a delta above 2 as it is; otherwise 4 below 32 items, 1024 from
    // 8200 items on and an eighth of the count in between.
    unsigned AutoDelta() const;
    // Sets the capacity to exactly m slots (0 frees the block); the count is cut to m. False, with
    // nothing changed, when the block would be too large or cannot be had.
    bool ResizeBlock(unsigned m, std::size_t itemSize);
    // Room for one more item, growing by the step in force when full; false when refused.
    bool CatchBlock(std::size_t itemSize);
    // Room for n more items, growing to exactly count + n when short; false when refused.
    bool AddBlock(unsigned n, std::size_t itemSize);
    // Room for n more items: one growth step when that is enough, else exactly count + n.
    bool ReserveBlock(unsigned n, std::size_t itemSize);
    // Shrinks the capacity to the count.
    void AdjustBlock(std::size_t itemSize);
    void SwapBlock(ArrayBlock& other);
    // Moves the slots from..count-1 up by n (the room must be there) or removes slots from..to-1.
    void OpenGap(unsigned from, unsigned n, std::size_t itemSize);
    void CloseGap(unsigned from, unsigned to, std::size_t itemSize);

    std::uint32_t count_ = 0;
    std::uint32_t upper_ = 0;
    std::uint16_t delta_ = 1;
    void* items_ = nullptr;
};

} // namespace ornil2
