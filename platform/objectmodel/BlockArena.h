#pragma once
// Small blocks of one owner carved from large chunks, a freed block kept for the next one of its size: for the many
// small blocks that come and go together (an object system's held values and slots, an undo handler's records),
// where the heap would pay the first touch of fresh pages for every few of them. One owner's blocks are taken and
// given on one thread.

#include <cstddef>
#include <vector>

namespace om {

class BlockArena {
public:
    struct Options {
        size_t chunk = 256 * 1024;  // bytes of a chunk; a larger block takes a chunk of its own size
        size_t grain = alignof(std::max_align_t);  // sizes are rounded up to it: a power of two, a pointer at least
        bool hugePages = false;     // every chunk in huge pages; else the chunks after the first 4 of ordinary size
    };

    explicit BlockArena(Options options);
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    void* take(size_t bytes);
    void give(void* block, size_t bytes);
    // Every chunk given back (kept for the next arena, up to a bound; see ReleaseKeptMemory); no block taken may
    // still be in use.
    void release();

    // Memory in whole huge pages (2 MiB each), the kernel asked to back it with them (without that advice taken, the
    // pages are ordinary ones); given back with giveHugePages.
    static void* takeHugePages(size_t bytes);
    static void giveHugePages(void* block);
    static constexpr size_t kHugePage = size_t(2) << 20;

private:
    size_t grains(size_t bytes) const;

    Options m_options;
    struct Chunk {
        void* at;
        size_t size;
    };
    std::vector<Chunk> m_chunks;
    char* m_next = nullptr;
    size_t m_left = 0;
    std::vector<void*> m_free;  // by size in grains: freed blocks, each holding the next
};

}  // namespace om
