#pragma once
// The library started in a private folder, and the mutation the style targets share: the input's
// first byte picks a sample and its version, the rest patches the sample (offset, value pairs) or,
// when the pick says so, stands as the whole input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ornil2/base/options/tests/ProgramWorld.h"

namespace ornil2::fuzz {

struct World : testing::ProgramWorld {
    World() : ProgramWorld(u"fuzz") {}
};

// The bytes to try: the input itself (odd pick), or the sample with the input's patches.
inline std::vector<std::uint8_t> mutated(const std::vector<std::uint8_t>& sample, const std::uint8_t* data,
                                         std::size_t size) {
    if (size == 0) return sample;
    if (data[0] & 0x80) return std::vector<std::uint8_t>(data + 1, data + size);
    std::vector<std::uint8_t> bytes = sample;
    for (std::size_t i = 1; i + 2 < size && !bytes.empty(); i += 3) {
        const std::size_t at = ((std::size_t(data[i]) << 8) | data[i + 1]) % bytes.size();
        bytes[at] = data[i + 2];
    }
    // A cut at the end of the input's wish.
    if (size % 7 == 0 && bytes.size() > 1) bytes.erase(bytes.end() - long(data[size - 1] % bytes.size()), bytes.end());
    return bytes;
}

} // namespace ornil2::fuzz
