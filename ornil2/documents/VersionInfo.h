#pragma once
// The version information of a module or file: the standard version strings, the file subtype, the
// file date and language names. It is read from the file's version block through the platform's reader
// (platform/version), never past the file's end; a file without one answers false everywhere.
#include <cstdint>
#include <memory>
#include <string>

#include "ornil2/base/Runtime.h"
#include "outside/ornil1/String.h"

namespace suite::version {
struct Parsed;
}

namespace ornil2 {

struct FileTime {
    std::uint32_t dwLowDateTime = 0;
    std::uint32_t dwHighDateTime = 0;
};

class FsModuleVersionInfo {
public:
    // The file of the module an address (a handle the library gives, a function) lies in.
    explicit FsModuleVersionInfo(ModuleHandle module);
    explicit FsModuleVersionInfo(const char16_t* fileName);
    ~FsModuleVersionInfo();

    bool HasBlock() const { return block_ != nullptr; }
    // The value of that name under the translation (0: the file's first); false without one.
    bool GetInfoString(const char16_t* name, const char16_t*& value, std::uint32_t translation = 0) const;
    bool GetFileDescription(const char16_t*& value, std::uint32_t translation = 0) const;
    bool GetFileVersion(const char16_t*& value, std::uint32_t translation = 0) const;
    bool GetInternalName(const char16_t*& value, std::uint32_t translation = 0) const;
    bool GetLegalCopyright(const char16_t*& value, std::uint32_t translation = 0) const;
    bool GetOriginalFilename(const char16_t*& value, std::uint32_t translation = 0) const;
    bool GetProductName(const char16_t*& value, std::uint32_t translation = 0) const;
    bool GetProductVersion(const char16_t*& value, std::uint32_t translation = 0) const;
    bool GetSpecialBuild(const char16_t*& value, std::uint32_t translation = 0) const;
    // Driver subtypes 0-8 as they are, above 8 9; font subtypes 0-2 as 10-12, others 13; any other
    // type its subtype. 0 without a block.
    std::uint32_t GetFileSubType() const;
    FileTime GetFileDate() const;
    std::uint32_t Translation() const { return translation_; }
    // The display name of a language identifier; empty for identifiers not in the table.
    static outside::ornil1::string GetLanguageName(unsigned language);

protected:
    bool Init(const char16_t* fileName);

private:
    std::unique_ptr<suite::version::Parsed> block_;
    std::uint32_t translation_ = 0;
};

} // namespace ornil2
