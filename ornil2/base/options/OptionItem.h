#pragma once
// Option items: one named, stored setting with its text form. INI items (…Opt) keep the text in the
// INI file under a section (group) and key (item); configuration items (…Cfg) and project items
// (…Prj) keep a binary value in the configuration or project catalog, in a directory numbered after
// the group and an entry numbered after the item. Every item registers with the container that is
// current while it is built.
#include <cstdint>
#include <string>

#include "ornil2/base/Resources.h"
#include "ornil2/base/Strings.h"
#include "outside/ornil1/Catalog.h"
#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

class ItOptionContainer;
// The tag of the constructors that link a project item to its source as its default.
struct ItPrjDefault {};

// A text named by a string resource id (up to 0xFFFF) or by the address of the text itself.
using GResId = TResId;
using COLORREF = std::uint32_t;

inline constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return COLORREF((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
inline constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
inline constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// Numbers and texts in the C locale, whatever the program's locale is ("%d", "%e", "%f" ...).
std::u16string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Leading blanks, a sign and decimal digits; 0 when there are none. Values beyond 32 bits are cut
// to the nearest 32-bit one.
int ParseDecimal(const char16_t* text);

// The catalog number of a group or item id: the id itself up to 0xFFFF; for a text,
// h = c XOR (2 * h) over its characters and the number (h mod 41535) + 24000.
unsigned OptionEntryNumber(GResId id);

// A colour from "r g b" (decimal, 0x hexadecimal or 0 octal components, the low 8 bits of each);
// components not given are 0. When a component cannot be read the fallback text is tried; without
// one the result is false and `out` stays as it was. Texts are cut at 99 characters.
bool ParseColor(COLORREF& out, const char16_t* text, const char16_t* fallback);
// A default text is the part before its first '|'.
void ConfigParser(Text& text);

// The process-wide open-succeeded and write-succeeded flags of the configuration and of the
// project item families.
struct ItemFamilyFlags {
    bool openSuccess = true;
    bool writeSuccess = true;
};

class ItOptionItem {
public:
    enum Flags : unsigned char {
        kLoadAtStart = 0x01,
        kModified = 0x02,
        kLoaded = 0x04,
        kDefault = 0x08,
        kAlias = 0x10,
        kDirectRW = 0x20,
        kNeedWrite = 0x40,
    };

    ItOptionItem(const char16_t* name, ModuleHandle module, GResId group, GResId item, GResId defaultId,
                 bool loadAtStart, int changeCode);
    ItOptionItem(const char16_t* name, unsigned group, unsigned item, unsigned defaultId, bool loadAtStart,
                 ModuleHandle module, int changeCode);
    // Copies every field (the value text too) and registers with the current container.
    ItOptionItem(const ItOptionItem& other);
    ItOptionItem& operator=(const ItOptionItem& other);
    virtual ~ItOptionItem();

    virtual void Load();
    virtual void Save();
    // Value text to value, value to value text, the text an INI write takes.
    virtual void Parse() = 0;
    virtual void Pack() = 0;
    virtual void MakeStr() = 0;
    virtual void GetDefaultValue();
    virtual void SaveStop(bool force);
    // Reads the stored value (or takes the default); with compare, true when the text form changed.
    virtual bool LoadStrict(bool compare);
    // Nonzero when a stored value was found.
    virtual int GetOptionString(GResId group, GResId item, GResId defaultId);
    virtual void WriteOptionString(GResId group, GResId item, const char16_t* text);

    // Runs LoadStrict(false) when the item loads at start.
    void LoadStart();

    bool IsModified() const { return flags_ & kModified; }
    // Setting also clears the default mark.
    void SetModified(bool modified);
    bool IsLoaded() const { return flags_ & kLoaded; }
    void SetLoaded(bool on) { setFlag(kLoaded, on); }
    bool IsDefault() const { return flags_ & kDefault; }
    void SetDefault(bool on) { setFlag(kDefault, on); }
    bool IsAlias() const { return flags_ & kAlias; }
    void SetAlias(bool on) { setFlag(kAlias, on); }
    bool IsEnableDirectRW() const { return flags_ & kDirectRW; }
    void SetEnableDirectRW(bool on) { setFlag(kDirectRW, on); }
    bool NeedWrite() const { return flags_ & kNeedWrite; }
    void NeedWrite(bool on) { setFlag(kNeedWrite, on); }
    bool IsLoadAtStart() const { return flags_ & kLoadAtStart; }
    unsigned char GetFlags() const { return flags_; }

    GResId GetGroup() const { return group_; }
    void SetGroup(GResId id) {
        group_ = id;
        iniNames_.clear();
    }
    GResId GetItem() const { return item_; }
    void SetItem(GResId id) {
        item_ = id;
        iniNames_.clear();
    }
    GResId GetDefString() const { return default_; }
    void SetDefString(GResId id) { default_ = id; }
    ModuleHandle GetModule() const { return module_; }
    void SetModule(ModuleHandle module) {
        module_ = module;
        iniNames_.clear();
    }
    int GetWPValue() const { return changeCode_; }
    const outside::ornil1::string& GetName() const { return name_; }
    // The text form of the value; null when there is none.
    const char16_t* GetValueText() const { return valueText_.get(); }
    void SetValueText(const char16_t* text);

    // The default text of the item (its string in the item's module; empty for none).
    std::u16string DefaultText() const;

    // The buffer INI values are read into, and its length.
    static char16_t convertBuffer[256];
    static constexpr int convertBufferLength = 256;

    // The container the item joined, if it still lives (null for none).
    ItOptionContainer* OwnerContainer() const { return owner_; }

protected:
    void setFlag(unsigned char bit, bool on) { flags_ = on ? flags_ | bit : flags_ & ~bit; }
    // Replaces the value text.
    void setText(std::u16string_view text);
    // Text items: a different text marks the item modified and is taken (without exact, a text
    // differing only in case is the same); readText takes the stored text form.
    void assignText(const char16_t* text, bool exact);
    void readText(outside::ornil1::reader& in);
    std::u16string valueString() const { return valueText_ ? std::u16string(valueText_.get()) : std::u16string(); }

    ModuleHandle module_ = nullptr;
    GResId group_;
    GResId item_;
    GResId default_;
    int changeCode_ = 0;
    Text valueText_;
    outside::ornil1::string name_;
    unsigned char flags_ = 0;

private:
    friend class ItOptionContainer;
    void joinCurrentContainer();
    // The INI section and key: the texts of group and item, learnt at the first read (a string of
    // a module does not change while it is loaded) and kept as "section\0key".
    void iniNames(GResId group, GResId item, const char16_t*& section, const char16_t*& key);
    ItOptionContainer* owner_ = nullptr;
    std::u16string iniNames_;
};

// Values of configuration items live in the configuration catalog.
class ItConfigItem : public ItOptionItem {
public:
    ItConfigItem(const char16_t* name, unsigned group, unsigned item, unsigned defaultId, bool loadAtStart,
                 ModuleHandle module, int changeCode);
    // Group and item may be texts: their catalog numbers are hashed from them.
    ItConfigItem(const char16_t* name, GResId group, GResId item, GResId defaultId, bool loadAtStart,
                 ModuleHandle module, int changeCode);
    ItConfigItem(const ItConfigItem& other);
    ItConfigItem& operator=(const ItConfigItem& other);

    void Load() override;
    void Save() override;
    void MakeStr() override {}
    bool LoadStrict(bool compare) override;
    int GetOptionString(GResId group, GResId item, GResId defaultId) override;
    void WriteOptionString(GResId group, GResId item, const char16_t* text) override;
    virtual void Read(outside::ornil1::reader& in) = 0;
    virtual void Write(outside::ornil1::writer& out) = 0;
    // Shows the file-write warning (once: the family's writes stop) and clears the write flags.
    virtual void ErrorWrite(const char16_t* fileName);

    // Reads the value from the catalog's directory and entry of the item; false when not found.
    bool GetConfig(outside::ornil1::Catalog* catalog, GResId group, GResId item);
    // Writes the value into the catalog, making directory and entry when missing.
    void WriteConfig(outside::ornil1::Catalog* catalog, GResId group, GResId item);

    static void SetOpenSuccess(bool ok);
    static void SetWriteSuccess(bool ok);
    static ItemFamilyFlags& Flags();

protected:
    ItemFamilyFlags* family_;
    // The family's catalog (for Load and Save alone) and its file.
    virtual outside::ornil1::Catalog* openOwnCatalog(unsigned short mode) const;
    virtual std::u16string ownFileName() const;
    virtual bool isProjectFamily() const { return false; }
};

// Values of project items live in the project catalog; an item may take its default from
// another item (alias).
class ItProjectItem : public ItConfigItem {
public:
    ItProjectItem(bool profileRW, const char16_t* name, unsigned group, unsigned item, unsigned defaultId,
                  bool loadAtStart, ModuleHandle module);
    ItProjectItem(const ItProjectItem& other);
    ItProjectItem& operator=(const ItProjectItem& other);

    void Load() override;
    void GetDefaultValue() override;
    void SaveStop(bool force) override;
    // Copies the linked default item's value.
    virtual void MakeDefault() {}

    void SetPflRW(bool on) { profileRW_ = on; }
    bool IsPflRW() const { return profileRW_; }

    static void SetOpenSuccess(bool ok);
    static void SetWriteSuccess(bool ok);
    static ItemFamilyFlags& Flags();

protected:
    // Builds an item that takes its default from `source` (default id 0, load at start, modified
    // and alias).
    ItProjectItem(const ItProjectItem& source, ItPrjDefault);
    outside::ornil1::Catalog* openOwnCatalog(unsigned short mode) const override;
    std::u16string ownFileName() const override;
    bool isProjectFamily() const override { return true; }
    bool profileRW_ = false;
};

// The value of a typed item. Assigning a different value marks the item modified; CheckRange
// puts the value into [min, max] without a mark (unsigned values compare unsigned).
template <class Base, class V>
class ItValue : public Base {
public:
    using Base::Base;
    ItValue(const ItValue&) = default;
    ItValue& operator=(const ItValue&) = default;
    // A project item following `source`: its value, and the source as default.
    ItValue(const ItValue& source, ItPrjDefault tag) : Base(source, tag), value_(source.value_) {}

    void CheckRange(V min, V max) {
        if (value_ < min)
            value_ = min;
        else if (value_ > max)
            value_ = max;
    }

protected:
    void assign(V v) {
        if (v != value_) {
            this->SetModified(true);
            value_ = v;
        }
    }
    V value_{};
};

// ---- INI items ----

class ItBOOLOpt : public ItValue<ItOptionItem, bool> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void MakeStr() override { Pack(); }
    operator bool() const { return value_; }
    ItBOOLOpt& operator=(bool v) { assign(v); return *this; }
};

class ItStringOpt : public ItOptionItem {
public:
    using ItOptionItem::ItOptionItem;
    void Parse() override {}
    void Pack() override {}
    void MakeStr() override {}
    operator const char16_t*() const { return GetValueText(); }
    // A text that differs only in case is not taken.
    ItStringOpt& operator=(const char16_t* text);
};

class ItIntOpt : public ItValue<ItOptionItem, int> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void MakeStr() override { Pack(); }
    operator int() const { return value_; }
    ItIntOpt& operator=(int v) { assign(v); return *this; }
};

class ItFloatOpt : public ItValue<ItOptionItem, float> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void MakeStr() override { Pack(); }
    operator float() const { return value_; }
    ItFloatOpt& operator=(float v) { assign(v); return *this; }
};

class ItDoubleOpt : public ItValue<ItOptionItem, double> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void MakeStr() override { Pack(); }
    operator double() const { return value_; }
    ItDoubleOpt& operator=(double v) { assign(v); return *this; }
};

class ItColorRefOpt : public ItValue<ItOptionItem, COLORREF> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void MakeStr() override { Pack(); }
    operator COLORREF() const { return value_; }
    ItColorRefOpt& operator=(COLORREF v) { assign(v); return *this; }
};

// ---- configuration items ----

// Flags are stored as 16-bit numbers.
class ItBOOLCfg : public ItValue<ItConfigItem, int> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator int() const { return value_; }
    ItBOOLCfg& operator=(int v) { assign(v); return *this; }
};

// A flag whose run value stays what it was when the program first learnt it.
class ItStaticBOOLCfg : public ItBOOLCfg {
public:
    using ItBOOLCfg::ItBOOLCfg;
    using ItBOOLCfg::operator=;
    void Parse() override;
    void Read(outside::ornil1::reader& in) override;
    virtual int GetValue() const { return runValue_; }
    int GetBaseValue() const { return value_; }
    void SetInitialized(bool on) { initialized_ = on; }
    bool IsInitialized() const { return initialized_; }
    // True when the stored or the run value changed.
    bool ChangeValue(int v);
private:
    void fixRunValue();
    bool initialized_ = false;
    int runValue_ = 0;
};

class ItStringCfg : public ItConfigItem {
public:
    using ItConfigItem::ItConfigItem;
    void Parse() override {}
    void Pack() override {}
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator const char16_t*() const { return GetValueText(); }
    // A text that differs only in case is not taken.
    ItStringCfg& operator=(const char16_t* text);
};

// Stored as a 16-bit number: a value outside -32768..32767 keeps its low 16 bits.
class ItIntCfg : public ItValue<ItConfigItem, int> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator int() const { return value_; }
    ItIntCfg& operator=(int v) { assign(v); return *this; }
};

class ItLongCfg : public ItValue<ItConfigItem, long> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator long() const { return value_; }
    ItLongCfg& operator=(long v) { assign(v); return *this; }
};

class ItULongCfg : public ItValue<ItConfigItem, unsigned long> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator unsigned long() const { return value_; }
    ItULongCfg& operator=(unsigned long v) { assign(v); return *this; }
};

class ItFloatCfg : public ItValue<ItConfigItem, float> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator float() const { return value_; }
    ItFloatCfg& operator=(float v) { assign(v); return *this; }
};

class ItDoubleCfg : public ItValue<ItConfigItem, double> {
public:
    using ItValue::ItValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator double() const { return value_; }
    ItDoubleCfg& operator=(double v) { assign(v); return *this; }
};

class ItColorRefCfg : public ItValue<ItConfigItem, COLORREF> {
public:
    using ItValue::ItValue;
    // Default id 5 follows the work window's colour and 18 the system's button text, whatever the
    // text says; others read the text with the default text as fallback.
    void Parse() override;
    void Pack() override;
    bool LoadStrict(bool compare) override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator COLORREF() const { return value_; }
    ItColorRefCfg& operator=(COLORREF v) { assign(v); return *this; }
};

// ---- project items ----
// A copy takes the project item's part (names, ids, flags, value text) and starts with value 0 and
// no default link; an item made from a source with ItPrjDefault takes the source's value and
// follows it as default; assignment copies everything.

template <class Item, class V>
class ItPrjValue : public ItValue<ItProjectItem, V> {
public:
    using ItValue<ItProjectItem, V>::ItValue;
    ItPrjValue(const ItPrjValue& source, ItPrjDefault tag)
        : ItValue<ItProjectItem, V>(source, tag), defaultItem_(static_cast<const Item*>(&source)) {}
    ItPrjValue(const ItPrjValue& other) : ItValue<ItProjectItem, V>(other) { this->value_ = V{}; }
    ItPrjValue& operator=(const ItPrjValue& other) {
        ItValue<ItProjectItem, V>::operator=(other);
        defaultItem_ = other.defaultItem_;
        return *this;
    }
    void MakeDefault() override {
        if (defaultItem_) this->value_ = defaultItem_->value_;
    }
    static inline Item* nullPrj = nullptr;

protected:
    const Item* defaultItem_ = nullPrj;
};

class ItBOOLPrj : public ItPrjValue<ItBOOLPrj, int> {
public:
    using ItPrjValue::ItPrjValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator bool() const { return value_ != 0; }
    ItBOOLPrj& operator=(bool v) { assign(v ? 1 : 0); return *this; }
};

class ItIntPrj : public ItPrjValue<ItIntPrj, int> {
public:
    using ItPrjValue::ItPrjValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator int() const { return value_; }
    ItIntPrj& operator=(int v) { assign(v); return *this; }
};

class ItFloatPrj : public ItPrjValue<ItFloatPrj, float> {
public:
    using ItPrjValue::ItPrjValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator float() const { return value_; }
    ItFloatPrj& operator=(float v) { assign(v); return *this; }
};

class ItDoublePrj : public ItPrjValue<ItDoublePrj, double> {
public:
    using ItPrjValue::ItPrjValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator double() const { return value_; }
    ItDoublePrj& operator=(double v) { assign(v); return *this; }
};

class ItColorRefPrj : public ItPrjValue<ItColorRefPrj, COLORREF> {
public:
    using ItPrjValue::ItPrjValue;
    void Parse() override;
    void Pack() override;
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    operator COLORREF() const { return value_; }
    ItColorRefPrj& operator=(COLORREF v) { assign(v); return *this; }
};

// The text is the value: the source's text comes with the default.
class ItStringPrj : public ItProjectItem {
public:
    using ItProjectItem::ItProjectItem;
    ItStringPrj(const ItStringPrj& source, ItPrjDefault tag);
    ItStringPrj(const ItStringPrj& other);
    ItStringPrj& operator=(const ItStringPrj& other);
    void Parse() override {}
    void Pack() override {}
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    void MakeDefault() override;
    // Never null: an empty text for none.
    operator const char16_t*() const;
    // Compared exactly.
    ItStringPrj& operator=(const char16_t* text);
    static inline ItStringPrj* nullPrj = nullptr;
protected:
    const ItStringPrj* defaultItem_ = nullPrj;
};

// A project text that takes a registry profile value of its own name as its default.
class ItDefRegStringPrj : public ItStringPrj {
public:
    using ItStringPrj::ItStringPrj;
    using ItStringPrj::operator=;
    void GetDefaultValue() override;
};

} // namespace ornil2
