#pragma once
// The memory that object systems gone keep for the next ones (BlockArena's chunks).

namespace om {

// Gives every chunk kept for a later taker back to the system. An object system made after it finds
// fresh memory, as the first one in a program does (a benchmark's runs each start so, whatever ran before them).
void ReleaseKeptMemory();

}  // namespace om
