#include "platform/objectmodel/BlockArena.h"
#include "platform/objectmodel/KeptMemory.h"

#include "platform/AddressSanitizer.h"

#include <sys/mman.h>

#if defined(SUITE_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

namespace om {

namespace {

// An arena of ordinary chunks takes its chunks after these in huge pages: a small owner stays small, a large one (an
// object system of a hundred thousand objects) pays the first touch of fresh memory once a huge page, not once a page.
constexpr size_t kOrdinaryChunks = 4;

// Chunks given back are kept for the next taker of the same size: an object system of a hundred thousand objects
// made again (a second coding, a catalog read anew) finds its memory touched already, where memory given back to the
// system is faulted in afresh, at a cost of microseconds a page on some machines. Huge-page blocks are kept up to
// this many bytes in all...
constexpr size_t kKeptHugeBytes = size_t(128) << 20;
// ...and ordinary chunks up to this many: the first chunks of the object systems made one after another (a catalog
// listed, a dialog's own system) would else each come from the heap anew, which hands a chunk of that size out of
// fresh pages or of pages already touched depending on what was freed before it.
constexpr size_t kKeptOrdinaryBytes = size_t(16) << 20;

struct KeptBlocks {
    std::mutex lock;
    std::unordered_map<void*, size_t> hugeSizes;          // every huge-page block taken and not freed, by its size
    std::unordered_map<size_t, std::vector<void*>> huge;  // huge-page blocks given back, by size
    std::unordered_map<size_t, std::vector<void*>> ordinary;  // ordinary chunks given back, by size
    size_t hugeBytes = 0;
    size_t ordinaryBytes = 0;
};

KeptBlocks& keptBlocks() {
    static KeptBlocks* blocks = new KeptBlocks;  // never destroyed: arenas may give blocks back during exit
    return *blocks;
}

// A kept block of this size, taken off its list; none when no block of that size is kept.
void* takeKept(std::unordered_map<size_t, std::vector<void*>>& kept, size_t& keptBytes, size_t size) {
    const auto it = kept.find(size);
    if (it == kept.end() || it->second.empty()) return nullptr;
    void* block = it->second.back();
    it->second.pop_back();
    keptBytes -= size;
    return block;
}

// Whether the block was kept (else the caller frees it).
bool keep(std::unordered_map<size_t, std::vector<void*>>& kept, size_t& keptBytes, size_t limit, void* block,
          size_t size) {
    if (keptBytes + size > limit) return false;
    try {
        kept[size].push_back(block);
    } catch (...) {
        return false;
    }
    keptBytes += size;
    return true;
}

// The leak checker of a sanitizer build finds what is in use by the pointers in the heap, the stacks and the program's
// data, not in memory mapped from the system: a huge-page block an arena holds is one of its roots while the arena
// holds it, or every block that only the objects in it point to (a list's storage, a text) would count as leaked.
void watchForLeaks(void* block, size_t size, bool held) {
#if defined(SUITE_ADDRESS_SANITIZER)
    if (held)
        __lsan_register_root_region(block, size);
    else
        __lsan_unregister_root_region(block, size);
#else
    (void)block;
    (void)size;
    (void)held;
#endif
}

// Fresh memory of whole huge pages, mapped from the system itself rather than taken from the heap: given back, it
// goes back to the system at once, so that the next taker finds fresh memory as the first one did (the heap keeps
// what it is given back by rules of its own, and hands it out touched or fresh by what was freed before).
void* mapHugePages(size_t size) {
    // Mapped one huge page longer, then the parts before the first whole huge page and after the block unmapped.
    const size_t mapped = size + BlockArena::kHugePage;
    void* area = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + BlockArena::kHugePage - 1) & ~uintptr_t(BlockArena::kHugePage - 1);
    if (aligned > start) ::munmap(area, aligned - start);
    if (const size_t after = start + mapped - (aligned + size)) ::munmap(reinterpret_cast<void*>(aligned + size), after);
    void* block = reinterpret_cast<void*>(aligned);
    ::madvise(block, size, MADV_HUGEPAGE);  // advice only
    return block;
}

void* takeOrdinaryChunk(size_t size) {
    KeptBlocks& blocks = keptBlocks();
    {
        const std::lock_guard<std::mutex> guard(blocks.lock);
        if (void* block = takeKept(blocks.ordinary, blocks.ordinaryBytes, size)) return block;
    }
    return ::operator new(size);
}

void giveOrdinaryChunk(void* block, size_t size) {
    KeptBlocks& blocks = keptBlocks();
    {
        const std::lock_guard<std::mutex> guard(blocks.lock);
        if (keep(blocks.ordinary, blocks.ordinaryBytes, kKeptOrdinaryBytes, block, size)) return;
    }
    ::operator delete(block);
}

}  // namespace

BlockArena::BlockArena(Options options) : m_options(options) {}

BlockArena::~BlockArena() { release(); }

void* BlockArena::takeHugePages(size_t bytes) {
    const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    KeptBlocks& blocks = keptBlocks();
    {
        const std::lock_guard<std::mutex> guard(blocks.lock);
        if (void* block = takeKept(blocks.huge, blocks.hugeBytes, size)) {
            watchForLeaks(block, size, true);
            return block;
        }
    }
    void* block = mapHugePages(size);
    const std::lock_guard<std::mutex> guard(blocks.lock);
    try {
        blocks.hugeSizes.emplace(block, size);
    } catch (...) {
        ::munmap(block, size);
        throw;
    }
    watchForLeaks(block, size, true);
    return block;
}

void BlockArena::giveHugePages(void* block) {
    if (!block) return;
    KeptBlocks& blocks = keptBlocks();
    const std::lock_guard<std::mutex> guard(blocks.lock);
    const auto it = blocks.hugeSizes.find(block);
    const size_t size = it != blocks.hugeSizes.end() ? it->second : 0;
    // What a block given back still holds is stale: no root of the leak checker any more.
    if (size) watchForLeaks(block, size, false);
    if (size && keep(blocks.huge, blocks.hugeBytes, kKeptHugeBytes, block, size)) return;
    if (it == blocks.hugeSizes.end()) return;
    blocks.hugeSizes.erase(it);
    ::munmap(block, size);
}

void ReleaseKeptMemory() {
    KeptBlocks& blocks = keptBlocks();
    const std::lock_guard<std::mutex> guard(blocks.lock);
    for (auto& [size, kept] : blocks.huge) {
        for (void* block : kept) {
            blocks.hugeSizes.erase(block);
            ::munmap(block, size);
        }
        kept.clear();
    }
    blocks.hugeBytes = 0;
    for (auto& [size, kept] : blocks.ordinary) {
        for (void* block : kept) ::operator delete(block);
        kept.clear();
    }
    blocks.ordinaryBytes = 0;
}

size_t BlockArena::grains(size_t bytes) const {
    return (std::max(bytes, sizeof(void*)) + m_options.grain - 1) / m_options.grain;
}

void* BlockArena::take(size_t bytes) {
    const size_t count = grains(bytes);
    if (count < m_free.size() && m_free[count]) {
        void* block = m_free[count];
        m_free[count] = *static_cast<void**>(block);
        return block;
    }
    const size_t size = count * m_options.grain;
    if (size > m_left) {
        const bool huge = m_options.hugePages || m_chunks.size() >= kOrdinaryChunks;
        const size_t chunk = std::max(huge ? std::max(m_options.chunk, kHugePage) : m_options.chunk, size);
        m_chunks.reserve(m_chunks.size() + 1);
        m_chunks.push_back({huge ? takeHugePages(chunk) : takeOrdinaryChunk(chunk), chunk});
        m_next = static_cast<char*>(m_chunks.back().at);
        m_left = huge ? (chunk + kHugePage - 1) & ~(kHugePage - 1) : chunk;
    }
    void* block = m_next;
    m_next += size;
    m_left -= size;
    return block;
}

void BlockArena::give(void* block, size_t bytes) {
    const size_t count = grains(bytes);
    if (count >= m_free.size()) m_free.resize(count + 1, nullptr);
    *static_cast<void**>(block) = m_free[count];
    m_free[count] = block;
}

void BlockArena::release() {
    // The chunks are told apart by their place: ordinary ones first.
    for (size_t i = 0; i < m_chunks.size(); ++i)
        m_options.hugePages || i >= kOrdinaryChunks ? giveHugePages(m_chunks[i].at)
                                                    : giveOrdinaryChunk(m_chunks[i].at, m_chunks[i].size);
    m_chunks.clear();
    m_free.clear();
    m_next = nullptr;
    m_left = 0;
}

}  // namespace om
