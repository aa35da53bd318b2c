#pragma once
// Resource modules and string loading. A module's resources are a bundle of our own: its string
// table kept in blocks of 16 (string id / 16 + 1 names the block, id & 15 the place in it) and its
// RCDATA tables. The library's own bundle is built in; other modules (the host's resource library
// among them) are bundle files loaded from the installation folder.
//
// Bundle file: UTF-8 text, one resource a line, blank lines and lines starting with '#' ignored:
//   STRING <id> <text>        text escapes: \n line feed, \t tab, \\ backslash
//   RCDATA <id> <v1> <v2> ... 16-bit values, decimal or 0x hexadecimal
//   MENU <id or name>         a menu; its items on the lines up to its END (leading blanks ignored):
//     POPUP <text>              a submenu, its items up to its own END (at most 16 levels)
//     ITEM <command> <text>     a command; the text after a tab is its shortcut ("&Обновить\tF5")
//     SEPARATOR
//     END
//   DIALOG <id or name> <title> the texts of a dialog, up to its END:
//     CONTROL <id> <text>       the text of the control of that id
//     END
// Ids are decimal or 0x hexadecimal numbers up to 0xFFFF; a name is any other word.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/TextFormat.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

// A resource id: a value above 0xFFFF is a text, anything else a number.
class TResId {
public:
    TResId() = default;
    TResId(int id) : value_(std::uintptr_t(unsigned(id))) {}
    TResId(const char16_t* text) : value_(reinterpret_cast<std::uintptr_t>(text)) {}
    bool IsString() const { return value_ > 0xFFFF && value_ != 0xFFFFFFFFu; }
    unsigned GetNum() const { return unsigned(value_); }
    std::uintptr_t Value() const { return value_; }
    explicit operator const char16_t*() const { return reinterpret_cast<const char16_t*>(value_); }
private:
    std::uintptr_t value_ = 0;
};

class ResourceBundle {
public:
    using Block = std::array<std::u16string, 16>;

    explicit ResourceBundle(std::u16string fileName) : fileName_(std::move(fileName)) {}
    // The full file name the module was loaded from: its hash tells a module replaced at the same
    // handle from the one the caches were filled from.
    const std::u16string& FileName() const { return fileName_; }

    void SetString(unsigned id, std::u16string text);
    // The block that holds strings (block - 1) * 16 .. block * 16 - 1; null when none of them exists.
    const Block* FindBlock(unsigned block) const;
    void SetRCData(unsigned id, std::vector<std::uint16_t> values);
    const std::vector<std::uint16_t>* FindRCData(unsigned id) const;

    // A menu item: a popup with its items, a command with its id, or a separator (neither, without text).
    struct MenuItem {
        bool popup = false;
        unsigned command = 0;
        std::u16string text;
        std::vector<MenuItem> items;
        bool IsSeparator() const { return !popup && text.empty(); }
    };
    // The texts of a dialog: its title and its controls' by control id, in template order.
    struct DialogTemplate {
        std::u16string title;
        std::vector<std::pair<unsigned, std::u16string>> controls;
    };
    // Menus and dialogs are found by id (a number up to 0xFFFF) or by name.
    using ResourceName = std::u16string;
    static ResourceName NameOf(unsigned id);
    static ResourceName NameOf(TResId id);
    void SetMenu(const ResourceName& name, std::vector<MenuItem> items);
    const std::vector<MenuItem>* FindMenu(const ResourceName& name) const;
    void SetDialog(const ResourceName& name, DialogTemplate dialog);
    const DialogTemplate* FindDialog(const ResourceName& name) const;

    // Null when the file cannot be read or a line does not parse.
    static std::unique_ptr<ResourceBundle> LoadFile(const std::u16string& path);

private:
    std::u16string fileName_;
    std::map<unsigned, Block> blocks_;
    std::map<unsigned, std::vector<std::uint16_t>> rcdata_;
    std::map<ResourceName, std::vector<MenuItem>> menus_;
    std::map<ResourceName, DialogTemplate> dialogs_;
};

// The bundle of a module; the library's own module always has one. Null for an unknown module.
ResourceBundle* ModuleResources(ModuleHandle module);
// Gives a module its bundle (replacing one it had); the handle is any unique address.
void SetModuleResources(ModuleHandle module, std::unique_ptr<ResourceBundle> bundle);
void RemoveModuleResources(ModuleHandle module);
// Loads a bundle file as a module; the handle is null when it cannot be loaded.
ModuleHandle LoadResourceModule(const std::u16string& path);
void FreeResourceModule(ModuleHandle module);
// The library's own string table, for units that add their defaults at start-up.
ResourceBundle& LibraryResources();

// h = c XOR (h * 2) over the module's file name; 0 for a module without one.
std::uint32_t ModulePathHash(ModuleHandle module);

// A resource id with the module that holds it; as text it goes through the ring of loaded strings.
class ItResId {
public:
    ItResId(int id, ModuleHandle module) : id_(id), module_(module) {}
    ItResId(const char16_t* text, ModuleHandle module) : id_(text), module_(module) {}
    ItResId(TResId id, ModuleHandle module) : id_(id), module_(module) {}
    bool IsString() const { return id_.IsString(); }
    operator TResId() const { return id_; }
    // The text: empty for 0 and -1, the pointer itself for a text, null for a null module,
    // otherwise a slot of the ring (valid until the ring comes round to it again).
    const char16_t* Text() const;
    operator const char16_t*() const { return Text(); }
private:
    TResId id_;
    ModuleHandle module_ = nullptr;
};

// String `id` of `module` through the ring; null for a null module.
const char16_t* LoadResString(unsigned id, ModuleHandle module);

// The host's resource library, loaded at start-up from the installation folder; null when missing.
ModuleHandle VantrelResModule();
// The file name of the host's resource library, in the installation folder.
inline constexpr const char16_t* kResourceLibraryName = u"Tambel.res";

// Resources are read by our own loader everywhere; there is no system loader to distrust.
bool VGNormalResourceLoading();
// String `id` copied into buffer (at most size - 1 characters); the length. No translation.
int VGLoadString(ModuleHandle module, unsigned id, char16_t* buffer, int size);
// The modules probed for a string, in order (the current resource module first, then the
// extension modules, the language library last); empty text when none has it.
std::vector<ModuleHandle>& ResourceSearchModules();
unsigned VGAfxLoadString(unsigned id, char16_t* buffer, unsigned size);
// String `id` in the search order, through a buffer of `size` characters, into `target`; the
// length (the target keeps its value on 0).
int VGLangLoadString(std::u16string& target, int size, unsigned id);
// The same, then formatted with the arguments; a string whose conversions do not take them leaves
// the target as it was and gives 0.
int VGLangFormatString(std::u16string& target, int size, unsigned id, const std::vector<FormatArg>& args);
// A new array of 16-bit values up to and including the first 0xFFFF; null when missing.
std::unique_ptr<std::uint16_t[]> LoadRCDataTable(unsigned id, ModuleHandle module);

// The ring of 20 loaded strings and the string-block cache (made at start-up, or on first use).
inline constexpr int kRingSize = 20;
inline constexpr int kRingSlotChars = 2048;
int RingPosition();
// Frees every cached string block and forgets their module.
void ReleaseStringBlocks();
unsigned CachedStringBlocks();

// Error texts. A code with bit 0x20000000 names a string of this library; others are system
// error numbers; without a text the buffer gets "Error: 0x...." of the low 16 bits.
inline constexpr std::uint32_t kLibraryErrorBit = 0x20000000u;
// The text of a system error number that this library reports; null for others.
const char16_t* SystemErrorText(std::uint32_t code);
int GetErrorCodeText(std::uint32_t code, char16_t* buffer, int size);

class ErrorCodeHolder {
public:
    explicit ErrorCodeHolder(std::uint32_t code = 0) : code_(code) {}
    void Clear() { code_ = 0; }
    std::uint32_t Code() const { return code_; }
    void SetCode(std::uint32_t code) { code_ = code; }
    bool IsLibraryCode() const { return (code_ & kLibraryErrorBit) != 0; }
    std::u16string GetText() const;
    // A box with the text and the error icon when there is a code and a text; the box result or 0.
    int Show(const char16_t* caption) const;
private:
    std::uint32_t code_ = 0;
};

// The library's own last-error value (the system's where the host had one).
std::uint32_t GetLastErrorCode();
void SetLastErrorCode(std::uint32_t code);
inline constexpr std::uint32_t kErrorInternalError = 1359;
void SetLastErrorResult(bool ok);

} // namespace ornil2
