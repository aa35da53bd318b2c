/*
 * Finds a version block's bytes in an ELF section and unpacks them into a Parsed. ReadBlock takes
 * a file on disk and hands the section's bytes to ParseBlock; the FindBlock overloads stop at the
 * bytes, the in-memory one going through the other by way of a bounds-checked reader. ParseBlock
 * can return false with the block partly filled, so its contents count only after true.
 */
#include "platform/version/VersionBlockReader.h"

#include <cstring>

#include "platform/version/VersionBlock.h"

namespace suite::version {

namespace {

// Reads little-endian numbers and counted UTF-16 texts, never past the end it was given.
class Cursor {
public:
    Cursor(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool u16(std::uint32_t& v) {
        // at_ never passes n_, so this unsigned subtraction cannot wrap.
        if (n_ - at_ < 2) return false;
        v = std::uint32_t(p_[at_]) | std::uint32_t(p_[at_ + 1]) << 8;
        at_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint32_t lo = 0, hi = 0;
        if (!u16(lo) || !u16(hi)) return false;
        v = lo | hi << 16;
        return true;
    }
    bool text(std::u16string& t) {
        std::uint32_t length = 0;
        // The length counts UTF-16 units, not bytes: with 5 bytes left, 5 / 2 = 2, so a length of
        // 3 is refused before the text is touched, and the reads in the loop cannot fail.
        if (!u16(length) || (n_ - at_) / 2 < length) return false;
        t.clear();
        for (std::uint32_t i = 0; i < length; ++i) {
            std::uint32_t c = 0;
            u16(c);
            t += char16_t(c);
        }
        return true;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

}  // namespace

bool ParseBlock(const std::uint8_t* bytes, std::size_t size, Parsed& block) {
    if (!bytes || size < 8 || std::memcmp(bytes, "VBLK", 4) != 0) return false;
    Cursor head(bytes + 4, 4);
    std::uint32_t declared = 0;
    head.u32(declared);
    if (declared < 8 || declared > size) return false;
    // The declared size includes the 8 bytes of mark and size, so the cursor gets what follows
    // them; bytes after the declared end are ignored.
    Cursor c(bytes + 8, declared - 8);
    Fixed& f = block.fixed;
    for (std::uint32_t* v : {&f.signature, &f.structVersion, &f.fileVersionMS, &f.fileVersionLS, &f.productVersionMS,
                             &f.productVersionLS, &f.flagsMask, &f.flags, &f.os, &f.fileType, &f.fileSubtype,
                             &f.fileDateMS, &f.fileDateLS})
        if (!c.u32(*v)) return false;
    if (f.signature != kSignature) return false;
    std::uint32_t count = 0;
    // Counts are bounded before the resize, or a damaged one could ask for billions of entries.
    if (!c.u32(count) || count > 64) return false;
    block.translations.resize(count);
    for (std::uint32_t& t : block.translations)
        if (!c.u32(t)) return false;
    std::uint32_t tables = 0;
    if (!c.u32(tables) || tables > 64) return false;
    block.tables.resize(tables);
    for (Table& table : block.tables) {
        std::uint32_t strings = 0;
        if (!c.u32(table.translation) || !c.u32(strings) || strings > 256) return false;
        table.strings.resize(strings);
        for (auto& [name, value] : table.strings)
            if (!c.text(name) || !c.text(value)) return false;
    }
    return true;
}

bool FindBlock(const files::ReadAt& read, std::uint64_t fileSize, std::vector<std::uint8_t>& block) {
    return files::FindElfSection(read, fileSize, kSectionName, kMaxSize * 4, block);
}

bool FindBlock(const std::uint8_t* file, std::size_t size, std::vector<std::uint8_t>& block) {
    const files::ReadAt read = [&](std::uint64_t offset, std::size_t n, void* into) {
        // Testing the offset first keeps size - offset from wrapping, and offset + n, which could
        // overflow, is never formed.
        if (offset > size || n > size - offset) return false;
        std::memcpy(into, file + offset, n);
        return true;
    };
    return FindBlock(read, size, block);
}

bool ReadBlock(const QString& fileName, Parsed& block) {
    std::vector<std::uint8_t> bytes;
    return files::ReadElfSection(fileName, kSectionName, kMaxSize * 4, bytes) &&
           ParseBlock(bytes.data(), bytes.size(), block);
}

}  // namespace suite::version
