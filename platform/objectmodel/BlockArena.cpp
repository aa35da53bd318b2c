#include "platform/objectmodel/BlockArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace om {

namespace {

// An arena of ordinary chunks takes its chunks after these in huge pages: a small owner stays small, a large one (an
// object system of a hundred thousand objects) pays the first touch of fresh memory once a huge page, not once a page.
constexpr size_t kOrdinaryChunks = 32;

}  // namespace

BlockArena::BlockArena(Options options) : m_options(options) {}

BlockArena::~BlockArena() { release(); }

void* BlockArena::takeHugePages(size_t bytes) {
    const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, size);
    if (!block) throw std::bad_alloc();
    ::madvise(block, size, MADV_HUGEPAGE);  // advice only
    return block;
}

void BlockArena::giveHugePages(void* block) { std::free(block); }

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
