#pragma once
// The one reader of the version block (`VersionBlock.h`): found in its ELF section through the section headers,
// every count and length checked against the bytes there are. Ornil2's module version information and the
// plug-ins' titles read their blocks through it.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/ElfSection.h"

namespace suite::version {

struct Fixed {
    std::uint32_t signature = 0, structVersion = 0, fileVersionMS = 0, fileVersionLS = 0, productVersionMS = 0,
                  productVersionLS = 0, flagsMask = 0, flags = 0, os = 0, fileType = 0, fileSubtype = 0,
                  fileDateMS = 0, fileDateLS = 0;
};

// The named strings of one translation.
struct Table {
    std::uint32_t translation = 0;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};

struct Parsed {
    Fixed fixed;
    std::vector<std::uint32_t> translations;
    std::vector<Table> tables;
};

// A block's bytes read; false for anything damaged or cut short.
bool ParseBlock(const std::uint8_t* bytes, std::size_t size, Parsed& block);
// The bytes of the version block section of an ELF image read through `read`; false when there is none.
bool FindBlock(const files::ReadAt& read, std::uint64_t fileSize, std::vector<std::uint8_t>& block);
// The same for an image in memory.
bool FindBlock(const std::uint8_t* file, std::size_t size, std::vector<std::uint8_t>& block);
// The block of a file on disk found and read; false when the file cannot be read, has no block or a damaged one.
bool ReadBlock(const QString& fileName, Parsed& block);

}  // namespace suite::version
