/*
 * Checks the version block's writer against its reader, and the reader against damaged input. Both
 * tests start from the block made by written(), 370 bytes long: 80 up to the first string, then 14
 * counted texts. One compares the parsed fields with what went in, the other cuts or alters the
 * bytes and expects a refusal.
 */
#include "platform/version/VersionBlock.h"
#include "platform/version/VersionBlockReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

namespace sv = suite::version;

std::vector<std::uint8_t> written() {
    const sv::Block b = sv::MakeVersionBlock(3, 14, 15, 2, 0,
                                             {u"Описание", u"3.14.15", u"int", u"(c)", u"lib.so", u"Продукт", u"3.14"});
    // Only the first b.size bytes are the block; with the whole 2048-byte array, cuts past byte
    // 370 would still parse.
    return std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.begin() + std::ptrdiff_t(b.size));
}

// What the build writes, the reader reads back field by field: the fixed part, one translation, seven strings.
TEST(VersionBlockTest, TheWrittenBlockReadsBack) {
    const std::vector<std::uint8_t> bytes = written();
    sv::Parsed block;
    ASSERT_TRUE(sv::ParseBlock(bytes.data(), bytes.size(), block));
    EXPECT_EQ(block.fixed.signature, sv::kSignature);
    EXPECT_EQ(block.fixed.structVersion, 0x00010000u);
    EXPECT_EQ(block.fixed.fileVersionMS, 3u << 16 | 14u);
    EXPECT_EQ(block.fixed.fileVersionLS, 15u << 16);
    // Both numeric versions come from the same three numbers, though the two version strings
    // differ.
    EXPECT_EQ(block.fixed.productVersionMS, block.fixed.fileVersionMS);
    EXPECT_EQ(block.fixed.os, 0x40004u);
    EXPECT_EQ(block.fixed.fileType, 2u);
    ASSERT_EQ(block.translations, std::vector<std::uint32_t>{0x041904B0u});
    ASSERT_EQ(block.tables.size(), 1u);
    EXPECT_EQ(block.tables[0].translation, 0x041904B0u);
    ASSERT_EQ(block.tables[0].strings.size(), 7u);
    EXPECT_EQ(block.tables[0].strings[0], std::make_pair(std::u16string(u"FileDescription"), std::u16string(u"Описание")));
    EXPECT_EQ(block.tables[0].strings[5], std::make_pair(std::u16string(u"ProductName"), std::u16string(u"Продукт")));
}

// A block cut anywhere, or declaring more bytes than it has, or without its mark or signature, is no block.
TEST(VersionBlockTest, DamagedBlocksAreRefused) {
    const std::vector<std::uint8_t> bytes = written();
    sv::Parsed block;
    // Cuts below 8 bytes fail for want of a head, longer ones because the declared 370 exceeds the
    // size given.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(sv::ParseBlock(bytes.data(), size, block)) << "cut at " << size;
    // Offset 4 is the low byte of the size: 370 is 0x172, and 0xFF makes it 0x1FF = 511, more than
    // there is. Offset 60 is 8 + 13 * 4, just past the fixed part: the count 1 becomes 255, above
    // the reader's limit of 64.
    struct Damage {
        std::size_t at;
        std::uint8_t value;
    } damages[] = {{0, 'X'}, {4, 0xFF}, {8, 0}, {60, 0xFF}};  // mark, size, signature, translation count
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[d.at] = d.value;
        EXPECT_FALSE(sv::ParseBlock(damaged.data(), damaged.size(), block)) << "byte " << d.at;
    }
    std::vector<std::uint8_t> section;
    EXPECT_FALSE(sv::FindBlock(bytes.data(), bytes.size(), section)) << "no ELF image";
}

}  // namespace
