#pragma once

// What the process holds in memory, for benchmarks that report it beside their times: its resident set (every page
// it touched and holds, the heap's, the object systems' chunks and the kernel's huge pages alike) and the bytes the
// heap has handed out. Header only.

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace suite::testing {

// Bytes of the process's resident set (/proc/self/statm); 0 where it cannot be read.
inline double ResidentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    return read == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) : 0;
}

// Bytes the heap has handed out and not taken back (small blocks and mapped ones).
inline double HeapInUseBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// The heap's free pages given back to the system, so that what is resident after this counts what is held.
inline void TrimHeap() { ::malloc_trim(0); }

}  // namespace suite::testing
