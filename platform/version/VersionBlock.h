#pragma once
// The version block the suite's libraries and programs carry in their ELF section ".suite_version"
// (Linux files have no version resource). Layout, all numbers little-endian:
//   "VBLK", u32 size of the block in bytes (from "VBLK" on);
//   fixed part: 13 u32 (signature 0xFEEF04BD, structure version 0x00010000, file version MS and LS,
//     product version MS and LS, flags mask, flags, OS 0x40004, file type, file subtype, file date MS
//     and LS);
//   u32 N, then N translations (language << 16 | code page);
//   u32 T string tables, each: u32 translation, u32 S, then S pairs of (u16 length, UTF-16LE name) and
//     (u16 length, UTF-16LE value).
// The build writes the block from the project's version (`MakeVersionBlock` builds it at compile time, so this
// header needs nothing but the standard library); `VersionBlockReader.h` reads it back. Files already built
// carry this layout: it never changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace suite::version {

inline constexpr const char* kSectionName = ".suite_version";
inline constexpr std::size_t kMaxSize = 2048;
inline constexpr std::uint32_t kSignature = 0xFEEF04BDu;

struct Block {
    std::array<std::uint8_t, kMaxSize> bytes{};
    std::size_t size = 0;
    constexpr void u16(std::uint32_t v) {
        bytes[size++] = std::uint8_t(v);
        bytes[size++] = std::uint8_t(v >> 8);
    }
    constexpr void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    constexpr void text(std::u16string_view t) {
        u16(std::uint32_t(t.size()));
        for (char16_t c : t) u16(c);
    }
};

struct Strings {
    std::u16string_view description, version, internalName, copyright, originalName, product, productVersion;
};

// One translation (Russian, Unicode code page: 0x041904B0) with the standard strings.
constexpr Block MakeVersionBlock(std::uint32_t major, std::uint32_t minor, std::uint32_t patch, std::uint32_t fileType,
                                 std::uint32_t fileSubtype, const Strings& s) {
    Block b;
    b.bytes[0] = 'V', b.bytes[1] = 'B', b.bytes[2] = 'L', b.bytes[3] = 'K';
    b.size = 8;
    b.u32(kSignature);
    b.u32(0x00010000);
    b.u32(major << 16 | minor);
    b.u32(patch << 16);
    b.u32(major << 16 | minor);
    b.u32(patch << 16);
    b.u32(0x3F);
    b.u32(0);
    b.u32(0x40004);
    b.u32(fileType);
    b.u32(fileSubtype);
    b.u32(0);
    b.u32(0);
    b.u32(1);
    b.u32(0x041904B0);
    b.u32(1);
    b.u32(0x041904B0);
    const std::pair<std::u16string_view, std::u16string_view> strings[] = {
        {u"FileDescription", s.description}, {u"FileVersion", s.version},     {u"InternalName", s.internalName},
        {u"LegalCopyright", s.copyright},    {u"OriginalFilename", s.originalName}, {u"ProductName", s.product},
        {u"ProductVersion", s.productVersion}};
    b.u32(7);
    for (const auto& [name, value] : strings) {
        b.text(name);
        b.text(value);
    }
    const std::size_t size = b.size;
    b.size = 4;
    b.u32(std::uint32_t(size));
    b.size = size;
    return b;
}

} // namespace suite::version
