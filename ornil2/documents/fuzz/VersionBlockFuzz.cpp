// Reads arbitrary bytes as an ELF file holding a version block, and as a version block itself. Nothing
// may crash or read past the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ornil2/documents/VersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the size given, so that reading past it is caught by the sanitizers.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    std::vector<std::uint8_t> block;
    ornil2::FsModuleVersionInfo::ParsedBlock parsed;
    if (ornil2::FsModuleVersionInfo::FindBlock(bytes.get(), size, block))
        ornil2::FsModuleVersionInfo::ParseBlock(block.data(), block.size(), parsed);
    ornil2::FsModuleVersionInfo::ParsedBlock direct;
    ornil2::FsModuleVersionInfo::ParseBlock(bytes.get(), size, direct);
    return 0;
}
