#pragma once
// Hashes that name entries in stored files: their values are part of the file formats and never change.
#include <cstddef>
#include <cstdint>

namespace outside::ornil1 {

// 32-bit FNV-1a over bytes.
std::uint32_t Hash32(const void* data, std::size_t size);
// 32-bit FNV-1a over the UTF-16 code units of a zero-terminated text, each taken as two
// little-endian bytes; 0 for null.
std::uint32_t HashStr(const char16_t* text);
// Combines a 32-bit key with another (simple names and keys made of them): FNV-1a carried on from
// `key` over the four little-endian bytes of `value`. Not symmetric: the order of combining counts.
std::uint32_t Hash32SN(std::uint32_t key, std::uint32_t value);
// 16-bit hash of a narrow zero-terminated text: the two halves of its 32-bit FNV-1a XOR-ed; 0 for null.
std::uint16_t hash(const char* text);

} // namespace outside::ornil1
