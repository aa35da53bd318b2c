#include "platform/objectmodel/BlockArena.h"
#include "platform/objectmodel/KeptMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace om {

namespace {

// An arena of ordinary chunks takes its chunks after these in huge pages: a small owner stays small, a large one (an
// object system of a hundred thousand objects) pays the first touch of fresh memory once a huge page, not once a page.
constexpr size_t kOrdinaryChunks = 4;

// Huge-page blocks given back are kept for the next taker of the same size, up to this many bytes in all: an object
// system of a hundred thousand objects made again (a second coding, a catalog read anew) finds its memory touched
// already, where memory given back to the system is faulted in afresh, at a cost of microseconds a page on some
// machines.
constexpr size_t kKeptBytes = size_t(128) << 20;

struct HugeBlocks {
    std::mutex lock;
    std::unordered_map<void*, size_t> sizes;           // every block taken and not freed, by its size
    std::unordered_map<size_t, std::vector<void*>> kept;  // blocks given back, by size
    size_t keptBytes = 0;
};

HugeBlocks& hugeBlocks() {
    static HugeBlocks* blocks = new HugeBlocks;  // never destroyed: arenas may give blocks back during exit
    return *blocks;
}

}  // namespace

BlockArena::BlockArena(Options options) : m_options(options) {}

BlockArena::~BlockArena() { release(); }

void* BlockArena::takeHugePages(size_t bytes) {
    const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    HugeBlocks& blocks = hugeBlocks();
    {
        const std::lock_guard<std::mutex> guard(blocks.lock);
        if (auto it = blocks.kept.find(size); it != blocks.kept.end() && !it->second.empty()) {
            void* block = it->second.back();
            it->second.pop_back();
            blocks.keptBytes -= size;
            return block;
        }
    }
    void* block = std::aligned_alloc(kHugePage, size);
    if (!block) throw std::bad_alloc();
    ::madvise(block, size, MADV_HUGEPAGE);  // advice only
    const std::lock_guard<std::mutex> guard(blocks.lock);
    try {
        blocks.sizes.emplace(block, size);
    } catch (...) {
        std::free(block);
        throw;
    }
    return block;
}

void BlockArena::giveHugePages(void* block) {
    if (!block) return;
    HugeBlocks& blocks = hugeBlocks();
    const std::lock_guard<std::mutex> guard(blocks.lock);
    const auto it = blocks.sizes.find(block);
    const size_t size = it != blocks.sizes.end() ? it->second : 0;
    if (size && blocks.keptBytes + size <= kKeptBytes) {
        try {
            blocks.kept[size].push_back(block);
            blocks.keptBytes += size;
            return;
        } catch (...) {
            // not kept: freed below
        }
    }
    if (it != blocks.sizes.end()) blocks.sizes.erase(it);
    std::free(block);
}

void ReleaseKeptHugePages() {
    HugeBlocks& blocks = hugeBlocks();
    const std::lock_guard<std::mutex> guard(blocks.lock);
    for (auto& [size, kept] : blocks.kept) {
        for (void* block : kept) {
            blocks.sizes.erase(block);
            std::free(block);
        }
        kept.clear();
    }
    blocks.keptBytes = 0;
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
        m_chunks.push_back(huge ? takeHugePages(chunk) : ::operator new(chunk));
        m_next = static_cast<char*>(m_chunks.back());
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
        m_options.hugePages || i >= kOrdinaryChunks ? giveHugePages(m_chunks[i]) : ::operator delete(m_chunks[i]);
    m_chunks.clear();
    m_free.clear();
    m_next = nullptr;
    m_left = 0;
}

}  // namespace om
