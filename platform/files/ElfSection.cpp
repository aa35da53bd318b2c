/*
 * Checks the ELF identification, picks the 32-bit or 64-bit layout, then walks the section headers
 * until a name matches and copies out that section's bytes. Both layouts share one template, which
 * gets its bytes only through the ReadAt callback. ReadElfSection supplies such a callback over an
 * open descriptor and closes it after the search.
 */
#include "platform/files/ElfSection.h"

#include <QFile>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace suite::files {

namespace {

template <class Ehdr, class Shdr>
bool findSection(const ReadAt& read, std::uint64_t fileSize, const std::string& wanted, std::size_t maxSize,
                 std::vector<std::uint8_t>& out) {
    Ehdr eh{};
    if (fileSize < sizeof eh || !read(0, sizeof eh, &eh)) return false;
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return false;
    const std::uint64_t table = eh.e_shoff, tableSize = std::uint64_t(eh.e_shnum) * sizeof(Shdr);
    // Subtracting from the file size cannot wrap as offset plus size could. With a size of 1000
    // and a table at 900, a table of 128 bytes is refused because only 100 remain.
    if (table > fileSize || tableSize > fileSize - table) return false;
    const auto header = [&](unsigned i, Shdr& sh) { return read(table + std::uint64_t(i) * sizeof(Shdr), sizeof sh, &sh); };
    Shdr names{};
    if (!header(eh.e_shstrndx, names) || names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset)
        return false;
    std::vector<char> name(wanted.size() + 1);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Shdr sh{};
        if (!header(i, sh)) return false;
        // The name is compared with its closing zero, so ".ver" needs 5 bytes and does not match
        // ".version". A name too close to the table's end for that cannot match and is passed
        // over.
        if (sh.sh_name >= names.sh_size || names.sh_size - sh.sh_name < wanted.size() + 1) continue;
        if (!read(names.sh_offset + sh.sh_name, name.size(), name.data())) return false;
        if (std::memcmp(name.data(), wanted.c_str(), name.size()) != 0) continue;
        // The first section with the name decides, with no search for a later one. SHT_NOBITS
        // sections occupy no bytes in the file.
        if (sh.sh_type == SHT_NOBITS || sh.sh_offset > fileSize || sh.sh_size > fileSize - sh.sh_offset ||
            sh.sh_size > maxSize)
            return false;
        out.resize(std::size_t(sh.sh_size));
        // An empty section counts as found, without a read.
        return out.empty() || read(sh.sh_offset, out.size(), out.data());
    }
    return false;
}

}  // namespace

bool FindElfSection(const ReadAt& read, std::uint64_t fileSize, const std::string& name, std::size_t maxSize,
                    std::vector<std::uint8_t>& section) {
    unsigned char ident[EI_NIDENT] = {};
    if (fileSize < EI_NIDENT || !read(0, EI_NIDENT, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
    // Headers are read straight into structs with no byte swapping.
    if (ident[EI_DATA] != ELFDATA2LSB) return false;
    if (ident[EI_CLASS] == ELFCLASS64) return findSection<Elf64_Ehdr, Elf64_Shdr>(read, fileSize, name, maxSize, section);
    if (ident[EI_CLASS] == ELFCLASS32) return findSection<Elf32_Ehdr, Elf32_Shdr>(read, fileSize, name, maxSize, section);
    return false;
}

bool ReadElfSection(const QString& fileName, const std::string& name, std::size_t maxSize,
                    std::vector<std::uint8_t>& section) {
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool found = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const ReadAt read = [fd](std::uint64_t offset, std::size_t n, void* into) {
            return ::pread(fd, into, n, off_t(offset)) == ssize_t(n);
        };
        found = FindElfSection(read, std::uint64_t(st.st_size), name, maxSize, section);
    }
    ::close(fd);
    return found;
}

}  // namespace suite::files
