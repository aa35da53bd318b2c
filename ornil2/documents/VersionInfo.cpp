#include "ornil2/documents/VersionInfo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ornil2/documents/NativeNames.h"
#include "ornil2/documents/VersionBlock.h"
#include "platform/files/ElfSection.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

class Cursor {
public:
    Cursor(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool u16(std::uint32_t& v) {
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
        if (!u16(length) || (n_ - at_) / 2 < length) return false;
        t.clear();
        for (std::uint32_t i = 0; i < length; ++i) {
            std::uint32_t c = 0;
            u16(c);
            t += char16_t(c);
        }
        return true;
    }
    std::size_t at() const { return at_; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

std::u16string fileOfModule(ModuleHandle module) {
    Dl_info info{};
    if (!module || ::dladdr(module, &info) == 0 || !info.dli_fname) return {};
    return QFile::decodeName(info.dli_fname).toStdU16String();
}

} // namespace

bool FsModuleVersionInfo::ParseBlock(const std::uint8_t* bytes, std::size_t size, ParsedBlock& block) {
    if (!bytes || size < 8 || std::memcmp(bytes, "VBLK", 4) != 0) return false;
    Cursor head(bytes + 4, 4);
    std::uint32_t declared = 0;
    head.u32(declared);
    if (declared < 8 || declared > size) return false;
    Cursor c(bytes + 8, declared - 8);
    Fixed& f = block.fixed;
    for (std::uint32_t* v : {&f.signature, &f.structVersion, &f.fileVersionMS, &f.fileVersionLS, &f.productVersionMS,
                             &f.productVersionLS, &f.flagsMask, &f.flags, &f.os, &f.fileType, &f.fileSubtype,
                             &f.fileDateMS, &f.fileDateLS})
        if (!c.u32(*v)) return false;
    if (f.signature != version_block::kSignature) return false;
    std::uint32_t count = 0;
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

bool FsModuleVersionInfo::FindBlock(const ReadAt& read, std::uint64_t fileSize, std::vector<std::uint8_t>& block) {
    return suite::files::FindElfSection(read, fileSize, version_block::kSectionName, version_block::kMaxSize * 4, block);
}

bool FsModuleVersionInfo::FindBlock(const std::uint8_t* file, std::size_t size, std::vector<std::uint8_t>& block) {
    const ReadAt read = [&](std::uint64_t offset, std::size_t n, void* into) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(into, file + offset, n);
        return true;
    };
    return FindBlock(read, size, block);
}

FsModuleVersionInfo::FsModuleVersionInfo(ModuleHandle module) {
    const std::u16string file = fileOfModule(module);
    if (!file.empty()) Init(file.c_str());
}

FsModuleVersionInfo::FsModuleVersionInfo(const char16_t* fileName) {
    if (fileName && *fileName) Init(fileName);
}

FsModuleVersionInfo::~FsModuleVersionInfo() = default;

bool FsModuleVersionInfo::Init(const char16_t* fileName) {
    block_.reset();
    const int fd = ::open(documents::NativeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    std::vector<std::uint8_t> bytes;
    bool found = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const ReadAt read = [fd](std::uint64_t offset, std::size_t n, void* into) {
            return ::pread(fd, into, n, off_t(offset)) == ssize_t(n);
        };
        found = FindBlock(read, std::uint64_t(st.st_size), bytes);
    }
    ::close(fd);
    auto parsed = std::make_unique<ParsedBlock>();
    if (!found || !ParseBlock(bytes.data(), bytes.size(), *parsed) || parsed->translations.empty()) return false;
    translation_ = parsed->translations.front();
    block_ = std::move(parsed);
    return true;
}

bool FsModuleVersionInfo::GetInfoString(const char16_t* name, const char16_t*& value, std::uint32_t translation) const {
    if (!block_ || !name) return false;
    const std::u16string wanted = name;
    if (wanted.size() > 230) return false;
    const std::uint32_t t = translation ? translation : translation_;
    for (const Table& table : block_->tables) {
        if (table.translation != t) continue;
        for (const auto& [n, v] : table.strings)
            if (n == wanted) {
                value = v.c_str();
                return true;
            }
    }
    return false;
}

bool FsModuleVersionInfo::GetFileDescription(const char16_t*& v, std::uint32_t t) const { return GetInfoString(u"FileDescription", v, t); }
bool FsModuleVersionInfo::GetFileVersion(const char16_t*& v, std::uint32_t t) const { return GetInfoString(u"FileVersion", v, t); }
bool FsModuleVersionInfo::GetInternalName(const char16_t*& v, std::uint32_t t) const { return GetInfoString(u"InternalName", v, t); }
bool FsModuleVersionInfo::GetLegalCopyright(const char16_t*& v, std::uint32_t t) const { return GetInfoString(u"LegalCopyright", v, t); }
bool FsModuleVersionInfo::GetOriginalFilename(const char16_t*& v, std::uint32_t t) const { return GetInfoString(u"OriginalFilename", v, t); }
bool FsModuleVersionInfo::GetProductName(const char16_t*& v, std::uint32_t t) const { return GetInfoString(u"ProductName", v, t); }
bool FsModuleVersionInfo::GetProductVersion(const char16_t*& v, std::uint32_t t) const { return GetInfoString(u"ProductVersion", v, t); }
bool FsModuleVersionInfo::GetSpecialBuild(const char16_t*& v, std::uint32_t t) const { return GetInfoString(u"SpecialBuild", v, t); }

std::uint32_t FsModuleVersionInfo::GetFileSubType() const {
    if (!block_) return 0;
    const std::uint32_t type = block_->fixed.fileType, sub = block_->fixed.fileSubtype;
    if (type == 3) return sub <= 8 ? sub : 9;
    if (type == 4) return sub <= 2 ? 10 + sub : 13;
    return sub;
}

FileTime FsModuleVersionInfo::GetFileDate() const {
    if (!block_) return {};
    return FileTime{block_->fixed.fileDateLS, block_->fixed.fileDateMS};
}

o1::string FsModuleVersionInfo::GetLanguageName(unsigned language) {
    // Language identifiers of the Windows language-code table, with their names as the Russian
    // system shows them.
    static const std::pair<unsigned, const char16_t*> names[] = {
        {0x0000, u"Нейтральный язык"},        {0x0407, u"Немецкий (Германия)"},
        {0x0409, u"Английский (США)"},        {0x040C, u"Французский (Франция)"},
        {0x0410, u"Итальянский (Италия)"},    {0x0415, u"Польский (Польша)"},
        {0x0419, u"Русский (Россия)"},        {0x0422, u"Украинский (Украина)"},
        {0x0423, u"Белорусский (Беларусь)"},  {0x0809, u"Английский (Великобритания)"},
        {0x043F, u"Казахский (Казахстан)"},
    };
    for (const auto& [id, name] : names)
        if (id == language) return o1::string(name);
    return o1::string();
}

} // namespace ornil2
