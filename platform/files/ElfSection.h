#pragma once

// The bytes of one named section of an ELF file (32- or 64-bit, little-endian), read through the section headers
// with every offset and size checked against the file's size: a damaged or cut file, or one without the section,
// gives nothing. The suite's libraries and programs carry their version block in such a section.

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace suite::files {

// Reads `size` bytes at `offset` into `into`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t size, void* into)>;

// The section `name` of the ELF image read through `read`, at most `maxSize` bytes; false when there is none.
bool FindElfSection(const ReadAt& read, std::uint64_t fileSize, const std::string& name, std::size_t maxSize,
                    std::vector<std::uint8_t>& section);
// The same for a file on disk; false also when it cannot be read or is not a regular file.
bool ReadElfSection(const QString& fileName, const std::string& name, std::size_t maxSize,
                    std::vector<std::uint8_t>& section);

}  // namespace suite::files
