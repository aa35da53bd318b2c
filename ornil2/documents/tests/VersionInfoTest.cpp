/*
 * Checks that FsModuleVersionInfo reads the version block out of an ELF file. Most tests build
 * their input: blockOf makes the block, elfWith wraps it in a small ELF image, and the fixture's
 * write puts it in a temporary folder. Broken or blockless variants must answer false to every
 * query and not fail in other ways. The library tests then read the real built library and look up
 * language names.
 */
#include <gtest/gtest.h>

#include <elf.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

#include "ornil2/base/Runtime.h"
#include "ornil2/documents/VersionInfo.h"
#include "platform/version/VersionBlock.h"

namespace ornil2 {
namespace {

namespace vb = suite::version;

// A minimal ELF file: sections null, .shstrtab and, when given, the version block.
std::vector<std::uint8_t> elfWith(const std::vector<std::uint8_t>& block, bool withBlock = true) {
    // The length is given because the literal starts with a zero byte and would otherwise end
    // there. One zero, nine characters and a closing zero make 11 bytes, so .shstrtab starts at
    // offset 1 and the block's section name at 11, the two sh_name values below.
    const std::string names = std::string("\0.shstrtab\0", 11) + vb::kSectionName + '\0';
    std::vector<std::uint8_t> file(sizeof(Elf64_Ehdr));
    const std::size_t namesAt = file.size();
    file.insert(file.end(), names.begin(), names.end());
    const std::size_t blockAt = file.size();
    file.insert(file.end(), block.begin(), block.end());
    while (file.size() % 8) file.push_back(0);
    const std::size_t tableAt = file.size();
    // Zeroing the array also makes entry 0 the null section that ELF requires.
    Elf64_Shdr sh[3] = {};
    sh[1].sh_name = 1;
    sh[1].sh_type = SHT_STRTAB;
    sh[1].sh_offset = namesAt;
    sh[1].sh_size = names.size();
    sh[2].sh_name = 11;
    sh[2].sh_type = SHT_PROGBITS;
    sh[2].sh_offset = blockAt;
    sh[2].sh_size = block.size();
    // Without the block its bytes stay in the file, but no section header points to them, so a
    // reader has to go by the section table.
    const unsigned count = withBlock ? 3 : 2;
    file.resize(tableAt + count * sizeof(Elf64_Shdr));
    std::memcpy(file.data() + tableAt, sh, count * sizeof(Elf64_Shdr));
    // The ELF header is filled in last because it needs the table's offset; its room was reserved
    // at the start of the file.
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
    eh.e_shoff = tableAt;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = std::uint16_t(count);
    eh.e_shstrndx = 1;
    eh.e_ehsize = sizeof eh;
    std::memcpy(file.data(), &eh, sizeof eh);
    return file;
}

std::vector<std::uint8_t> blockOf(std::uint32_t type, std::uint32_t subtype) {
    const vb::Block b = vb::MakeVersionBlock(2, 5, 7, type, subtype,
                                             {u"Описание", u"2.5.7", u"int", u"(c)", u"orig", u"Продукт", u"2.5"});
    // Just the first b.size bytes belong to the block; the rest of the buffer is left out.
    return std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.begin() + std::ptrdiff_t(b.size));
}

class VersionInfoTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Opening with WriteOnly truncates, so a test may write the same name again and again. The
    // file is closed when f goes out of scope, before the caller reads it.
    std::u16string write(const char* name, const std::vector<std::uint8_t>& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return f.fileName().toStdU16String();
    }
};

TEST_F(VersionInfoTest, FilesWithoutABlockAnswerFalse) {
    const std::vector<std::uint8_t> elf = elfWith(blockOf(1, 0), false);
    std::vector<std::uint8_t> cut = elfWith(blockOf(1, 0));
    // A 64-bit section header takes 64 bytes and the table ends the file, so the last header, the
    // one for the block, keeps 44 of its bytes.
    cut.resize(cut.size() - 20);  // the section table runs past the end
    for (const std::u16string& file : {write("plain.txt", {'h', 'i'}), write("noblock.so", elf), write("cut.so", cut),
                                       write("empty", {}), std::u16string(u"/nonexistent/file")}) {
        FsModuleVersionInfo info(file.c_str());
        const char16_t* value = nullptr;
        EXPECT_FALSE(info.HasBlock());
        EXPECT_FALSE(info.GetFileDescription(value));
        EXPECT_FALSE(info.GetFileVersion(value));
        EXPECT_FALSE(info.GetInternalName(value));
        EXPECT_FALSE(info.GetLegalCopyright(value));
        EXPECT_FALSE(info.GetOriginalFilename(value));
        EXPECT_FALSE(info.GetProductName(value));
        EXPECT_FALSE(info.GetProductVersion(value));
        EXPECT_FALSE(info.GetSpecialBuild(value));
        EXPECT_EQ(info.GetFileSubType(), 0u);
    }
}

// Type 4 adds 10 to the subtype, so 4/3 gives 13 and 4/0 gives 10. The other types tested here
// return it unchanged, as 3/9 gives 9.
TEST_F(VersionInfoTest, SubtypesStringsAndTranslations) {
    struct Case {
        std::uint32_t type, subtype, expected;
    } cases[] = {{4, 3, 13}, {4, 0, 10}, {4, 2, 12}, {3, 9, 9}, {3, 4, 4}, {1, 7, 7}, {2, 0, 0}};
    for (const Case& c : cases) {
        FsModuleVersionInfo info(write("typed.so", elfWith(blockOf(c.type, c.subtype))).c_str());
        ASSERT_TRUE(info.HasBlock());
        EXPECT_EQ(info.GetFileSubType(), c.expected) << c.type << '/' << c.subtype;
    }
    FsModuleVersionInfo info(write("lib.so", elfWith(blockOf(2, 0))).c_str());
    const char16_t* value = nullptr;
    ASSERT_TRUE(info.GetFileVersion(value));
    EXPECT_EQ(std::u16string(value), u"2.5.7");
    // The second argument asks for one translation. The upper half is the language, 0x0419 for the
    // Russian block built here, so the same query with 0x0409 finds nothing.
    ASSERT_TRUE(info.GetFileVersion(value, 0x041904B0));
    EXPECT_FALSE(info.GetFileVersion(value, 0x040904B0));
    ASSERT_TRUE(info.GetProductName(value));
    EXPECT_EQ(std::u16string(value), u"Продукт");
    // blockOf supplies no such string, so the query is false although the block itself is valid.
    EXPECT_FALSE(info.GetSpecialBuild(value));
    EXPECT_EQ(info.Translation(), 0x041904B0u);
    EXPECT_EQ(info.GetFileDate().dwHighDateTime, 0u);
    // A damaged block is no block.
    std::vector<std::uint8_t> damaged = blockOf(2, 0);
    // The ELF image around the block stays intact, so the refusal has to come from the check of
    // the block itself.
    damaged[4] = 0xFF;  // a size past the section
    EXPECT_FALSE(FsModuleVersionInfo(write("damaged.so", elfWith(damaged)).c_str()).HasBlock());
}

TEST(VersionInfoLibraryTest, Ornil2CarriesTheProjectsVersion) {
    FsModuleVersionInfo info(QString(ORNIL2_LIBRARY).toStdU16String().c_str());
    const char16_t* value = nullptr;
    ASSERT_TRUE(info.GetFileVersion(value));
    EXPECT_EQ(QString::fromStdU16String(value), SUITE_VERSION);
    ASSERT_TRUE(info.GetOriginalFilename(value));
    EXPECT_EQ(QString::fromStdU16String(value), "libOrnil2.so");
    // readelf shows the same section.
    QProcess readelf;
    // This needs readelf on the path. The dump shows 16 bytes per row with their text beside them,
    // so the mark is found as long as it lies within one row.
    readelf.start("readelf", {"-x", vb::kSectionName, ORNIL2_LIBRARY});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    EXPECT_TRUE(readelf.readAllStandardOutput().contains("VBLK"));
    // The module of an address inside a program without a block.
    FsModuleVersionInfo own(LibraryModule());
    EXPECT_FALSE(own.HasBlock());
}

TEST(VersionInfoLibraryTest, LanguageNames) {
    EXPECT_EQ(FsModuleVersionInfo::GetLanguageName(0x0419), outside::ornil1::string(u"Русский (Россия)"));
    EXPECT_EQ(FsModuleVersionInfo::GetLanguageName(0x0409), outside::ornil1::string(u"Английский (США)"));
    // An unknown language gives an empty string, not a substitute name.
    EXPECT_TRUE(FsModuleVersionInfo::GetLanguageName(0x7777).empty());
}

} // namespace
} // namespace ornil2
