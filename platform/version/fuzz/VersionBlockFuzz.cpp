// Reads arbitrary bytes as an ELF file holding a version block, and as a version block itself. Nothing
// may crash or read past the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/version/VersionBlockReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the size given, so that reading past it is caught by the sanitizers.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    std::vector<std::uint8_t> block;
    suite::version::Parsed parsed;
    if (suite::version::FindBlock(bytes.get(), size, block))
        suite::version::ParseBlock(block.data(), block.size(), parsed);
    suite::version::Parsed direct;
    suite::version::ParseBlock(bytes.get(), size, direct);
    return 0;
}
