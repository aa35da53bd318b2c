/*
 * Loads the version block of a file once, at construction, and answers later queries from that
 * parsed copy. A module handle is first turned into the path of its file, then both constructors
 * go through Init. Without a usable block the object still exists, and its queries give false,
 * zero or an empty date. Language names come from a fixed table and need no block.
 */
#include "ornil2/documents/VersionInfo.h"

#include <dlfcn.h>

#include <QFile>

#include <string>

#include "platform/version/VersionBlockReader.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// The loader is asked which module contains the address, so a null handle or an address outside
// loaded modules gives an empty path, and the constructor then reads nothing.
std::u16string fileOfModule(ModuleHandle module) {
    Dl_info info{};
    if (!module || ::dladdr(module, &info) == 0 || !info.dli_fname) return {};
    return QFile::decodeName(info.dli_fname).toStdU16String();
}

} // namespace

FsModuleVersionInfo::FsModuleVersionInfo(ModuleHandle module) {
    const std::u16string file = fileOfModule(module);
    if (!file.empty()) Init(file.c_str());
}

FsModuleVersionInfo::FsModuleVersionInfo(const char16_t* fileName) {
    if (fileName && *fileName) Init(fileName);
}

// Defined here because the header only declares Parsed, and the owning pointer needs the complete
// type to delete it.
FsModuleVersionInfo::~FsModuleVersionInfo() = default;

// The old block is dropped first, so a failed call leaves none. The new one is kept only if it
// lists a translation, which front() needs and which becomes the default for lookups.
bool FsModuleVersionInfo::Init(const char16_t* fileName) {
    block_.reset();
    auto parsed = std::make_unique<suite::version::Parsed>();
    if (!suite::version::ReadBlock(QString::fromStdU16String(fileName), *parsed) || parsed->translations.empty())
        return false;
    translation_ = parsed->translations.front();
    block_ = std::move(parsed);
    return true;
}

// The match is exact, including case, and the first hit wins. On success the value points into the
// block, so it lives only as long as this object and until the next Init; on failure it is left
// untouched.
bool FsModuleVersionInfo::GetInfoString(const char16_t* name, const char16_t*& value, std::uint32_t translation) const {
    if (!block_ || !name) return false;
    const std::u16string wanted = name;
    if (wanted.size() > 230) return false;
    const std::uint32_t t = translation ? translation : translation_;
    for (const suite::version::Table& table : block_->tables) {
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

// Driver results fill 0 to 9 and font results 10 to 13, so the two kinds never collide: a font
// subtype 2 gives 12 and 3 gives 13, while a driver subtype 12 gives 9.
std::uint32_t FsModuleVersionInfo::GetFileSubType() const {
    if (!block_) return 0;
    const std::uint32_t type = block_->fixed.fileType, sub = block_->fixed.fileSubtype;
    if (type == 3) return sub <= 8 ? sub : 9;
    if (type == 4) return sub <= 2 ? 10 + sub : 13;
    return sub;
}

FileTime FsModuleVersionInfo::GetFileDate() const {
    if (!block_) return {};
    // FileTime takes the low half first, so the LS word precedes the MS word.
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
    // The whole identifier must match, with no fallback to the primary language: 0x0809 is found,
    // 0x0C09 gives an empty string. Zero is an entry of its own and does not mean unknown.
    for (const auto& [id, name] : names)
        if (id == language) return o1::string(name);
    return o1::string();
}

} // namespace ornil2
