#pragma once
// Where option values live: the INI file of the application (our own engine with the rules of the
// profile functions), the configuration, project and desktop catalogs, and the read-only registry
// profile.
#include <QByteArray>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "outside/ornil1/Catalog.h"

namespace ornil2 {

// The text of an INI file. Section and key names compare without regard to case, the first match
// wins, blanks around names and values are dropped and nothing is unquoted. Every line a write does
// not change keeps its bytes, in the file's own encoding: UTF-16 with its byte-order mark (either
// order), UTF-8 (with or without the mark), or else the Windows-1251 code page.
class IniText {
public:
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1251 };

    IniText() = default;
    // Lines ended by LF or CR LF.
    explicit IniText(const QByteArray& bytes);

    // False when the section or the key is not there.
    bool Get(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
    // Replaces the key's line, or adds it at the end of its section (the section at the end of the
    // text when missing); a null value removes the key. False, and the text as it was, when the
    // value cannot be written so that it reads back (a character the file's code page lacks, a line
    // end in it, a file whose lines cannot be kept whole around it).
    bool Put(std::u16string_view section, std::u16string_view key, const char16_t* value);
    QByteArray Bytes() const;
    Encoding encoding() const { return encoding_; }

    // Names compared without regard to case, looked up without making folded copies.
    struct FoldHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const;
    };
    struct FoldEqual {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const;
    };

private:
    struct Line {
        std::u16string text;  // decoded, for finding names and values
        QByteArray raw;       // the line's bytes as they stand in the file, without its end
        QByteArray end;       // the bytes that end it: LF, CR LF, or none for a last line without one
        bool isKey = false;
        int section = -1;  // the index of the section the line belongs to (-1 before any)
    };
    using Names = std::unordered_map<std::u16string, std::size_t, FoldHash, FoldEqual>;

    void index();
    int findSection(std::u16string_view name) const;
    int findKey(int section, std::u16string_view key) const;
    bool change(std::u16string_view section, std::u16string_view key, const char16_t* value);
    bool encode(const std::u16string& text, QByteArray& bytes) const;
    // A new line of the file: its bytes and the file's line end.
    bool newLine(std::u16string text, Line& line) const;

    std::vector<Line> lines_;
    std::vector<std::size_t> sectionLines_;  // the header line of section i
    Names sections_;                         // name -> first section of that name
    std::vector<Names> keys_;                // per section: key -> first line
    Encoding encoding_ = Encoding::Utf8;
    QByteArray header_;  // the byte-order mark as found
    QByteArray lineEnd_ = "\n";  // the first line end of the file, in its encoding
};

// Names folded for comparing without regard to case.
std::u16string FoldCase(std::u16string_view text);

// The INI storage of the application: `<application name>.ini` found in the user's product
// configuration folder, the system configuration folders or the installation folder (never made).
class IniItemExtender {
public:
    IniItemExtender& operator=(const IniItemExtender&) { return *this; }

    // The file found; with full, the name beside the executable when none was found.
    static const char16_t* GetIniFileName(bool full);
    // The value (cut to size - 1 characters) into buffer; its length, 0 when absent, empty or
    // "%%Alias%%".
    static int GetProfileStr(const char16_t* section, const char16_t* key, char16_t* buffer, int size,
                             const void* item);
    static void PutProfileStr(const char16_t* section, const char16_t* key, const char16_t* value);

    static bool IsOpenSuccess();
    static bool IsWriteSuccess();
    // Forgets the file found, its text and both flags (as at load).
    static void Reset();

private:
    static bool CreateIniFileName();
};

const char16_t* GetIniFileName(bool full);
int GetProfileStr(const char16_t* section, const char16_t* key, char16_t* buffer, int size, const void* item);
void PutProfileStr(const char16_t* section, const char16_t* key, const char16_t* value);

// Catalogs of the configuration, the project and the desktop on their files (mode 1 reads, 19
// writes; writing makes the file's folder first). The caller deletes the catalog.
outside::ornil1::Catalog* CreateConfigCatalog(unsigned short mode);
outside::ornil1::Catalog* CreateProjectCatalog(unsigned short mode);
outside::ornil1::Catalog* CreateDesktopCatalog(unsigned short mode);
// Called after containers wrote into a catalog they opened; nothing more is done here.
void PostWriteToConfigCatalog(outside::ornil1::Catalog* catalog);
void PostWriteToProjectCatalog(outside::ornil1::Catalog* catalog);
void PostWriteToDesktopCatalog(outside::ornil1::Catalog* catalog);
// The folders of the three files, learnt at the first call.
const char16_t* GetSystemCfgPath();
const char16_t* GetSystemPrjPath();
const char16_t* GetSystemDskPath();
// The desktop file's name without its extension, then "Img".
const char16_t* GetUserImageBmpFileName();
// Closes (saves) a catalog the option code opened for writing and deletes it. A save that fails
// is a failed write of that family: reported once, later writes skipped. False then.
bool CloseOptionCatalog(outside::ornil1::Catalog* catalog, bool project);
// Reports a failed write of the configuration or project family once and stops its writes.
void ReportCatalogWriteError(const char16_t* fileName, bool project);

// Registry profile. Roots are named as in the host's registry exports.
inline constexpr const char16_t* HKEY_LOCAL_MACHINE = u"HKEY_LOCAL_MACHINE";
inline constexpr const char16_t* HKEY_CURRENT_USER = u"HKEY_CURRENT_USER";
// "SOFTWARE\" and the product path.
const char16_t* GetAppRegProfilePath();
// The text of a value under the profile path; null when the key or value is missing or empty.
const char16_t* GetAppRegProfileValue(const char16_t* root, const char16_t* name);
int GetServicePackNumber();
int GetMCADServicePackNumber();
int GetAECServicePackNumber();
int GetECADServicePackNumber();
int GetAECMajorVersion();
int GetAECMinorVersion();
const char16_t* GetLicenseeUserName();
const char16_t* GetLicenseeCompanyName();
const char16_t* GetDefaultProfile();
const char16_t* GetMeasurementPath();
const char16_t* GetTutorialsRegPath();
unsigned& DefaultProfileFlags();
// Forgets the facts read so far (they are read once a run).
void ResetRegistryFacts();

// The read-only registry stand-in: a file in the registry-export form
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Zorvan\Vantrel\13]
//   "UserName"="text"        "Count"=dword:0000007b        "Data"=hex:01,02
// named by $ORNIL2_REGISTRY_FILE, else "registry.reg" in the product folder of the first system
// configuration folder that has one. Keys and value names compare without regard to case.
class RegistryExport {
public:
    struct Value {
        unsigned type = 0;  // 1 text, 2 expandable text, 3 bytes, 4 32-bit number, 7 texts
        std::vector<std::uint8_t> data;
    };
    // Lines that do not parse are skipped.
    static RegistryExport Parse(const QByteArray& bytes);
    const Value* Find(std::u16string_view key, std::u16string_view name) const;
    std::size_t Count() const { return values_.size(); }

private:
    std::map<std::pair<std::u16string, std::u16string>, Value> values_;
};

inline constexpr const char* kRegistryFileVariable = "ORNIL2_REGISTRY_FILE";
inline constexpr const char16_t* kRegistryFileName = u"registry.reg";
// The file the stand-in reads; empty when there is none.
std::u16string RegistryExportFileName();
// Installs the stand-in as the library's registry reader (read at the first value asked);
// UninstallRegistryExport removes it again.
void InstallRegistryExport();
void UninstallRegistryExport();

// Forgets every name and fact the storages learnt once a run (the INI file and its flags, the
// catalogs' folders, the registry facts), as at load.
void ResetOptionStorages();

} // namespace ornil2
