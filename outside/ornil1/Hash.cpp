/*
 * Every hash here folds bytes one at a time through mix, starting from kOffset, except Hash32SN,
 * which starts from the key it is given. Null text gives 0, while empty text still hashes kOffset,
 * so the two stay distinct.
 */
#include "outside/ornil1/Hash.h"

namespace outside::ornil1 {

namespace {
constexpr std::uint32_t kOffset = 2166136261u;
constexpr std::uint32_t kPrime = 16777619u;

std::uint32_t mix(std::uint32_t h, std::uint8_t byte) { return (h ^ byte) * kPrime; }
} // namespace

std::uint32_t Hash32(const void* data, std::size_t size) {
    std::uint32_t h = kOffset;
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) h = mix(h, p[i]);
    return h;
}

std::uint32_t HashStr(const char16_t* text) {
    if (!text) return 0;
    std::uint32_t h = kOffset;
    for (; *text; ++text) {
        h = mix(h, std::uint8_t(*text & 0xFF));
        h = mix(h, std::uint8_t(*text >> 8));
    }
    return h;
}

std::uint32_t Hash32SN(std::uint32_t key, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) key = mix(key, std::uint8_t(value >> (8 * i)));
    return key;
}

std::uint16_t hash(const char* text) {
    if (!text) return 0;
    std::uint32_t h = kOffset;
    for (; *text; ++text) h = mix(h, std::uint8_t(*text));
    // Empty text leaves h at 0x811C9DC5, which folds to 0x811C ^ 0x9DC5 = 0x1CD9.
    return std::uint16_t((h >> 16) ^ (h & 0xFFFF));
}

} // namespace outside::ornil1
