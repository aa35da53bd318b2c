/*
 * Moves option values between three forms: the typed value of a subclass, the text in valueText_,
 * and the stored form, which is INI text or a binary catalog entry. LoadStrict asks
 * GetOptionString for the stored value and falls back to GetDefaultValue, which parses the
 * resource text. INI text arrives through the shared convertBuffer and then Parse, while a catalog
 * value goes through GetConfig straight into the subclass's Read. SaveStop runs MakeStr and
 * WriteOptionString, which for catalog items ends in WriteConfig and Write. On these paths catalog
 * items use the catalog of the current container, so that container has to be current during
 * loading and saving. Each catalog family shares one pair of success flags that can switch its
 * reads or writes off.
 */
#include "ornil2/base/options/OptionItem.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>

#include "ornil2/base/FileServices.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/base/options/OptionContainer.h"
#include "ornil2/base/options/OptionStorages.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Built at the first call and kept for the life of the process, so CFormat can switch to it
// cheaply.
locale_t cNumericLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

// Each byte becomes one 16-bit unit. The step through unsigned char keeps bytes above 0x7F from
// being sign-extended: 0xE9 gives 0x00E9, not 0xFFE9.
std::u16string widen(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) out += char16_t(static_cast<unsigned char>(*p));
    return out;
}

// The lengths are compared first, so b[i] stays in range in the loop.
bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (o1::ToUpperChar(a[i]) != o1::ToUpperChar(b[i])) return false;
    return true;
}

// Whatever is not one of the three words, including a null or empty text and "1", reads as false.
// The words are matched without case, so the "Yes" that Pack writes reads back as true.
bool parseFlag(const char16_t* text) {
    const std::u16string_view t = text ? text : u"";
    return equalsNoCase(t, u"YES") || equalsNoCase(t, u"TRUE") || equalsNoCase(t, u"ДА");
}

double parseReal(const char16_t* text) { return FsWcsToD(text ? text : u"", nullptr); }

// The 16-bit stored form of flag and integer items: a value outside -32768..32767 keeps its low
// 16 bits and reads back sign-extended.
void writeShort(o1::writer& out, int v) { out << short(std::int16_t(std::uint16_t(unsigned(v)))); }
// Reads into a local first, so a failed read leaves v as it was. A value of 40000 written by
// writeShort comes back as -25536.
void readShort(o1::reader& in, int& v) {
    short s = 0;
    in >> s;
    if (in.good()) v = s;
}

template <class T>
void clampValue(T& value, T min, T max) {
    if (value < min)
        value = min;
    else if (value > max)
        value = max;
}

// Reading one component of a colour text: decimal (with a sign), "0x" hexadecimal, or octal after
// a leading "0". False when the token has no digit of its base.
bool readComponent(std::u16string_view token, long& value) {
    int base = 10;
    std::size_t i = 0;
    bool negative = false;
    // The length test leaves a lone "0" to the decimal branch. A sign is accepted in front of
    // decimal digits alone: "-0x10" stops at the x and gives 0.
    if (token.size() > 1 && token[0] == u'0' && (token[1] == u'x' || token[1] == u'X')) {
        base = 16;
        i = 2;
    } else if (token.size() > 1 && token[0] == u'0') {
        base = 8;
        i = 1;
    } else if (!token.empty() && (token[0] == u'+' || token[0] == u'-')) {
        negative = token[0] == u'-';
        i = 1;
    }
    long v = 0;
    std::size_t digits = 0;
    for (; i < token.size(); ++i, ++digits) {
        const char16_t c = token[i];
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        // The first character that is no digit of the base ends the number without an error, so
        // "12abc" reads as 12. "08" has no octal digit after its prefix and fails.
        if (d >= base) break;
        // The mask keeps v within 31 bits however many digits follow. The low 8 bits, which are
        // what RGB uses, stay correct.
        v = (v * base + d) & 0x7FFFFFFF;
    }
    if (digits == 0) return token == u"0";
    value = negative ? -v : v;
    return true;
}

} // namespace

std::u16string CFormat(const char* format, ...) {
    // vsnprintf cuts longer output at 511 characters and still terminates it.
    char buffer[512];
    va_list args;
    va_start(args, format);
    // uselocale changes the locale of the calling thread alone, and the previous one is put back
    // right after formatting. Without the switch a locale with a decimal comma would change the
    // stored form of real numbers.
    const locale_t previous = uselocale(cNumericLocale());
    std::vsnprintf(buffer, sizeof buffer, format, args);
    uselocale(previous);
    va_end(args);
    return widen(buffer);
}

int ParseDecimal(const char16_t* text) {
    if (!text) return 0;
    const char16_t* p = text;
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f') ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    long long v = 0;
    // Once v is above the int maximum, further digits are skipped but still walked over, so the
    // 64-bit v cannot overflow. "99999999999" stops growing at 9999999999 and is then clamped to
    // 2147483647.
    for (; *p >= u'0' && *p <= u'9'; ++p)
        if (v <= std::numeric_limits<int>::max()) v = v * 10 + (*p - u'0');
    if (negative) v = -v;
    clampValue<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return int(v);
}

// For the text "AB", h is 65 and then 66 XOR 130 = 192, which gives entry 24192. Hashed numbers
// lie in 24000..65534, so the callers' casts to 16 bits lose nothing. Entries in existing catalogs
// are found by these numbers, so a changed formula would no longer find them. Different texts can
// share a number.
unsigned OptionEntryNumber(GResId id) {
    if (!id.IsString()) return id.GetNum();
    std::uint32_t h = 0;
    for (const char16_t* p = static_cast<const char16_t*>(id); p && *p; ++p) h = std::uint32_t(*p) ^ (2u * h);
    return h % 41535u + 24000u;
}

// "300 -1 0x10" gives red 44, green 255 and blue 16, as the low 8 bits of each component count. An
// empty or null text has no unreadable component, so it yields colour 0 without trying the
// fallback.
bool ParseColor(COLORREF& out, const char16_t* text, const char16_t* fallback) {
    std::u16string buffer = text ? text : u"";
    if (buffer.size() > 99) buffer.resize(99);
    long components[3] = {0, 0, 0};
    int n = 0;
    std::size_t pos = 0;
    while (n < 3 && pos < buffer.size()) {
        while (pos < buffer.size() && buffer[pos] == u' ') ++pos;
        if (pos >= buffer.size()) break;
        // Without a further space, find returns npos and the minimum turns it into the end of the
        // text. The space is the sole separator: a tab stays inside its token and ends the number
        // there.
        const std::size_t end = std::min(buffer.find(u' ', pos), buffer.size());
        // The fallback is parsed with no fallback of its own, so this recursion is one level deep.
        // Nothing has been stored in out yet, which is why a failure leaves it unchanged.
        if (!readComponent(std::u16string_view(buffer).substr(pos, end - pos), components[n]))
            return fallback ? ParseColor(out, fallback, nullptr) : false;
        ++n;
        pos = end;
    }
    out = RGB(unsigned(components[0]), unsigned(components[1]), unsigned(components[2]));
    return true;
}

// Cuts in place, so "Yes|No" becomes "Yes" in the same buffer. A null text is left alone.
void ConfigParser(Text& text) {
    if (!text) return;
    for (char16_t* p = text.get(); *p; ++p)
        if (*p == u'|') {
            *p = 0;
            break;
        }
}

// ---------------------------------------------------------------- ItOptionItem

char16_t ItOptionItem::convertBuffer[256];

ItOptionItem::ItOptionItem(const char16_t* name, ModuleHandle module, GResId group, GResId item, GResId defaultId,
                           bool loadAtStart, int changeCode)
    : module_(module), group_(group), item_(item), default_(defaultId), changeCode_(changeCode),
      name_(name ? name : u"") {
    flags_ = (loadAtStart ? kLoadAtStart : 0) | kDirectRW | kNeedWrite;
    // The derived part of the item does not exist yet at this point, so the container must not
    // call Parse, Pack or MakeStr while adding it: they are pure virtual here.
    joinCurrentContainer();
}

ItOptionItem::ItOptionItem(const char16_t* name, unsigned group, unsigned item, unsigned defaultId, bool loadAtStart,
                           ModuleHandle module, int changeCode)
    : ItOptionItem(name, module, GResId(int(group)), GResId(int(item)), GResId(int(defaultId)), loadAtStart,
                   changeCode) {}

// The owner and the cached INI names are not copied. The copy joins the container that is current
// now, which may differ from the source's.
ItOptionItem::ItOptionItem(const ItOptionItem& other)
    : module_(other.module_), group_(other.group_), item_(other.item_), default_(other.default_),
      changeCode_(other.changeCode_), valueText_(FsStrDup(other.valueText_.get())), name_(other.name_),
      flags_(other.flags_) {
    joinCurrentContainer();
}

// The item stays with its own container. Marks such as modified and default come over from the
// other item together with the text.
ItOptionItem& ItOptionItem::operator=(const ItOptionItem& other) {
    if (this == &other) return *this;
    module_ = other.module_;
    group_ = other.group_;
    item_ = other.item_;
    default_ = other.default_;
    changeCode_ = other.changeCode_;
    valueText_ = FsStrDup(other.valueText_.get());
    name_ = other.name_;
    flags_ = other.flags_;
    // Group, item or module may have changed, so the section and key are looked up again at the
    // next use.
    iniNames_.clear();
    return *this;
}

// Leaves the container, which would otherwise keep a pointer to a destroyed item.
ItOptionItem::~ItOptionItem() {
    if (owner_) owner_->removeItem(this);
}

void ItOptionItem::joinCurrentContainer() {
    if (ItOptionContainer* c = ItOptionContainer::GetCurrentContainer()) c->addItem(this);
}

// Clearing the modified mark does not bring the default mark back.
void ItOptionItem::SetModified(bool modified) {
    setFlag(kModified, modified);
    if (modified) setFlag(kDefault, false);
}

void ItOptionItem::SetValueText(const char16_t* text) { valueText_ = FsStrDup(text); }

void ItOptionItem::assignText(const char16_t* text, bool exact) {
    // A missing text counts as empty, so assigning null to an item with an empty text changes
    // nothing and sets no mark.
    const std::u16string now = valueString();
    const std::u16string_view next = text ? text : u"";
    if (exact ? now == next : AreStringsEq(o1::string(now), o1::string(next), false)) return;
    SetModified(true);
    SetValueText(text);
}

// The new text replaces the old one after a good read; on a failed read the old text stays.
void ItOptionItem::readText(o1::reader& in) {
    Text text(o1::ReadTCHAR(in));
    if (in.good()) valueText_ = std::move(text);
}

// The view must not point into the current value text, because that buffer is replaced before the
// characters are copied.
void ItOptionItem::setText(std::u16string_view text) {
    valueText_ = Text(new char16_t[text.size() + 1]);
    std::copy(text.begin(), text.end(), valueText_.get());
    valueText_[text.size()] = 0;
}

// Id 0 stands for no default. The string is returned whole, with a '|' part if it has one;
// GetDefaultValue does the cutting.
std::u16string ItOptionItem::DefaultText() const {
    if (default_.Value() == 0) return {};
    const char16_t* text = ItResId(default_, module_).Text();
    return text ? std::u16string(text) : std::u16string();
}

// The cut at '|' has to come before Parse, which works on the value text. The default mark is set
// last, after Parse has run.
void ItOptionItem::GetDefaultValue() {
    valueText_ = FsStrDup(DefaultText().c_str());
    ConfigParser(valueText_);
    Parse();
    SetDefault(true);
}

void ItOptionItem::LoadStart() {
    if (IsLoadAtStart()) LoadStrict(false);
}

bool ItOptionItem::LoadStrict(bool compare) {
    std::u16string before;
    if (compare) {
        // Assigning to a typed item changes its value but not its text, so the text is brought up
        // to date before it is remembered.
        Pack();
        before = valueString();
    }
    SetDefault(false);
    if (GetOptionString(group_, item_, default_)) {
        // convertBuffer is shared by the INI items and overwritten by the next read, so the text
        // is copied out at once.
        valueText_ = FsStrDup(convertBuffer);
        Parse();
    } else {
        GetDefaultValue();
    }
    SetLoaded(true);
    if (!compare) return false;
    // Packing again puts the loaded value into the same normal form as the remembered text. A
    // stored "YES" becomes "Yes" and does not count as a change.
    Pack();
    if (valueString() == before) return false;
    // This also clears the default mark, even when the new value came from the default.
    SetModified(true);
    return true;
}

// Returns pointers into one string that holds section, zero and key. For the item's own names they
// last until the cache is cleared or rebuilt; for other names they last until the next call with
// other names.
void ItOptionItem::iniNames(GResId group, GResId item, const char16_t*& section, const char16_t*& key) {
    if (group.Value() != group_.Value() || item.Value() != item_.Value()) {
        // Names other than the item's own: through the ring, as they come.
        static std::u16string other;
        const char16_t* s = ItResId(group, module_).Text();
        other = s ? s : u"";
        other += u'\0';
        const char16_t* k = ItResId(item, module_).Text();
        other += k ? k : u"";
        section = other.c_str();
        key = other.c_str() + other.find(u'\0') + 1;
        return;
    }
    // A filled cache holds at least the separating zero, so an empty string reliably means that
    // the names have not been looked up yet.
    if (iniNames_.empty()) {
        const char16_t* s = ItResId(group_, module_).Text();
        iniNames_ = s ? s : u"";
        iniNames_ += u'\0';
        const char16_t* k = ItResId(item_, module_).Text();
        iniNames_ += k ? k : u"";
    }
    section = iniNames_.c_str();
    // Both parts come from zero-terminated texts, so the first zero is the separator and the key
    // starts right after it.
    key = iniNames_.c_str() + iniNames_.find(u'\0') + 1;
}

// LoadStrict takes a nonzero result as found and then reads the text from convertBuffer, so
// nothing may use that buffer in between.
int ItOptionItem::GetOptionString(GResId group, GResId item, GResId) {
    const char16_t* section = nullptr;
    const char16_t* key = nullptr;
    iniNames(group, item, section, key);
    return IniItemExtender::GetProfileStr(section, key, convertBuffer, convertBufferLength, this);
}

void ItOptionItem::WriteOptionString(GResId group, GResId item, const char16_t* text) {
    const char16_t* section = nullptr;
    const char16_t* key = nullptr;
    iniNames(group, item, section, key);
    IniItemExtender::PutProfileStr(section, key, text);
}

void ItOptionItem::SaveStop(bool force) {
    if (IsModified() || force) {
        MakeStr();
        WriteOptionString(group_, item_, valueText_.get());
        // A forced save writes the value but leaves the marks alone, so a modified item is written
        // again at the next ordinary save.
        if (!force) {
            SetLoaded(true);
            setFlag(kModified, false);
        }
    } else {
        setFlag(kModified, false);
    }
}

void ItOptionItem::Load() {
    LoadStrict(false);
    SetLoaded(true);
}

void ItOptionItem::Save() { SaveStop(false); }

// ---------------------------------------------------------------- ItConfigItem

ItemFamilyFlags& ItConfigItem::Flags() {
    // One pair of flags for the whole configuration family. Flags is static and not virtual, so
    // the methods below reach the right pair through family_, which project items redirect to
    // their own.
    static ItemFamilyFlags flags;
    return flags;
}
void ItConfigItem::SetOpenSuccess(bool ok) { Flags().openSuccess = ok; }
void ItConfigItem::SetWriteSuccess(bool ok) { Flags().writeSuccess = ok; }

ItConfigItem::ItConfigItem(const char16_t* name, unsigned group, unsigned item, unsigned defaultId,
                           bool loadAtStart, ModuleHandle module, int changeCode)
    : ItOptionItem(name, group, item, defaultId, loadAtStart, module, changeCode), family_(&Flags()) {
    if (ItOptionContainer* c = ItOptionContainer::GetCurrentContainer()) c->SetConfig(true);
}

ItConfigItem::ItConfigItem(const char16_t* name, GResId group, GResId item, GResId defaultId, bool loadAtStart,
                           ModuleHandle module, int changeCode)
    : ItOptionItem(name, module, group, item, defaultId, loadAtStart, changeCode), family_(&Flags()) {
    if (ItOptionContainer* c = ItOptionContainer::GetCurrentContainer()) c->SetConfig(true);
}

ItConfigItem::ItConfigItem(const ItConfigItem& other) : ItOptionItem(other), family_(other.family_) {}

ItConfigItem& ItConfigItem::operator=(const ItConfigItem& other) {
    ItOptionItem::operator=(other);
    family_ = other.family_;
    return *this;
}

// Differs from the base in that no Parse follows a found value, since Read has already set it.
// Without compare, the value text of a numeric item therefore stays as it was until the next Pack.
bool ItConfigItem::LoadStrict(bool compare) {
    std::u16string before;
    if (compare) {
        Pack();
        before = valueString();
    }
    SetDefault(false);
    // A value found in the catalog has been read into the item already.
    if (!GetOptionString(group_, item_, default_)) GetDefaultValue();
    SetLoaded(true);
    if (!compare) return false;
    Pack();
    if (valueString() == before) return false;
    SetModified(true);
    return true;
}

// Uses the container that is current at the time of the call, not the one the item joined. With no
// current container the result is 0 and the default is taken.
int ItConfigItem::GetOptionString(GResId group, GResId item, GResId) {
    ItOptionContainer* c = ItOptionContainer::GetCurrentContainer();
    return c && GetConfig(c->GetCatalog(), group, item) ? 1 : 0;
}

// The text argument is ignored: catalog items write their binary value through Write.
void ItConfigItem::WriteOptionString(GResId group, GResId item, const char16_t*) {
    ItOptionContainer* c = ItOptionContainer::GetCurrentContainer();
    if (c && c->GetCatalog()) WriteConfig(c->GetCatalog(), group, item);
}

bool ItConfigItem::GetConfig(o1::Catalog* catalog, GResId group, GResId item) {
    if (!catalog || !family_->openSuccess) return false;
    // A catalog in a bad state switches reading off for the whole family. Later items then take
    // their defaults until SetOpenSuccess(true) is called.
    if (!catalog->good()) {
        family_->openSuccess = false;
        return false;
    }
    if (!catalog->cd(o1::EntryName(std::uint16_t(OptionEntryNumber(group))))) return false;
    bool found = false;
    if (o1::reader* in = catalog->openr(o1::EntryName(std::uint16_t(OptionEntryNumber(item))))) {
        // A damaged or newer entry gives the default rather than half a value.
        if (in->good()) {
            Read(*in);
            // The state is checked again after Read because the entry may be too short. The result
            // is then false, and LoadStrict or Load puts the default over whatever Read left.
            found = in->good();
        }
        catalog->close();
    }
    // Goes back to the directory the catalog was in, so the next item can enter its own group from
    // there.
    catalog->up();
    return found;
}

void ItConfigItem::WriteConfig(o1::Catalog* catalog, GResId group, GResId item) {
    if (!family_->writeSuccess) return;
    const std::u16string fileName = catalog->path().u16();
    if (!catalog->writable()) {
        ErrorWrite(fileName.c_str());
        return;
    }
    const o1::EntryName dirName(std::uint16_t(OptionEntryNumber(group)));
    const o1::EntryName entryName(std::uint16_t(OptionEntryNumber(item)));
    // A missing group directory is made and then entered. When that fails the method returns
    // without up(), as no directory was entered.
    if (!catalog->cd(dirName)) {
        if (!catalog->md(dirName) || !catalog->cd(dirName)) {
            ErrorWrite(fileName.c_str());
            return;
        }
    }
    // An existing entry is reused, and a new one is created when the directory has none under this
    // number.
    o1::FileEntry* entry = catalog->current()->findFile(entryName);
    if (!entry) entry = catalog->create(entryName, 0, o1::defaultVersion());
    o1::writer* out = entry ? catalog->openw(entry, 4) : nullptr;
    bool ok = out != nullptr;
    if (out) {
        Write(*out);
        // The stream's state is taken before close, while the writer is still open.
        ok = out->good();
        catalog->close();
    }
    // The catalog is moved back up before an error is reported, so its position is restored on
    // failure too.
    catalog->up();
    if (!ok) ErrorWrite(fileName.c_str());
}

void ItConfigItem::ErrorWrite(const char16_t* fileName) { ReportCatalogWriteError(fileName, isProjectFamily()); }

o1::Catalog* ItConfigItem::openOwnCatalog(unsigned short mode) const { return CreateConfigCatalog(mode); }
std::u16string ItConfigItem::ownFileName() const { return GetConfigFileName(); }

// Takes the default without opening a catalog; the stored value is read through LoadStrict.
void ItConfigItem::Load() { GetDefaultValue(); }

void ItConfigItem::Save() {
    if (IsModified()) {
        const std::u16string fileName = ownFileName();
        if (GetSyFileObserver().ConfirmWrite(fileName.c_str())) {
            o1::Catalog* catalog = openOwnCatalog(19);
            WriteConfig(catalog, group_, item_);
            // The file stamp is updated after the catalog has been closed, and only when closing
            // reports success.
            if (CloseOptionCatalog(catalog, isProjectFamily()))
                GetSyFileObserver().UpdateFileStamp(fileName.c_str(), true);
            SetLoaded(true);
        }
    }
    // The mark is cleared even when the observer did not confirm the write, so a later Save does
    // nothing until the item is modified again.
    setFlag(kModified, false);
}

// ---------------------------------------------------------------- ItProjectItem

ItemFamilyFlags& ItProjectItem::Flags() {
    // Separate from the configuration flags: a project catalog that fails leaves configuration
    // items working, and the reverse.
    static ItemFamilyFlags flags;
    return flags;
}
void ItProjectItem::SetOpenSuccess(bool ok) { Flags().openSuccess = ok; }
void ItProjectItem::SetWriteSuccess(bool ok) { Flags().writeSuccess = ok; }

ItProjectItem::ItProjectItem(bool profileRW, const char16_t* name, unsigned group, unsigned item, unsigned defaultId,
                             bool loadAtStart, ModuleHandle module)
    : ItConfigItem(name, group, item, defaultId, loadAtStart, module, 0), profileRW_(profileRW) {
    // The base constructor has set the configuration flags, so the pointer is redirected here. The
    // base has also called SetConfig on the container, which thus receives both marks.
    family_ = &Flags();
    if (ItOptionContainer* c = ItOptionContainer::GetCurrentContainer()) c->SetProject(true);
}

ItProjectItem::ItProjectItem(const ItProjectItem& source, ItPrjDefault)
    : ItConfigItem(source.name_.c_str(), 0, 0, 0, true, source.module_, 0), profileRW_(source.profileRW_) {
    family_ = &Flags();
    // The base is built with numeric ids of 0 and the real ones are assigned afterwards, so a
    // group or item given as a text is kept. The default id stays 0 because the default comes from
    // the source item.
    group_ = source.group_;
    item_ = source.item_;
    if (ItOptionContainer* c = ItOptionContainer::GetCurrentContainer()) c->SetProject(true);
    // A linked item counts as modified from the start, so its value is written at the first save
    // even if nobody assigned to it.
    SetModified(true);
    SetAlias(true);
}

ItProjectItem::ItProjectItem(const ItProjectItem& other) : ItConfigItem(other), profileRW_(other.profileRW_) {}

ItProjectItem& ItProjectItem::operator=(const ItProjectItem& other) {
    ItConfigItem::operator=(other);
    profileRW_ = other.profileRW_;
    return *this;
}

o1::Catalog* ItProjectItem::openOwnCatalog(unsigned short mode) const { return CreateProjectCatalog(mode); }
std::u16string ItProjectItem::ownFileName() const { return GetProjectFileName(); }

// A linked item takes its source's current value through MakeDefault, with no resource text and no
// Parse. For the typed items the value text is not refreshed by this.
void ItProjectItem::GetDefaultValue() {
    if (IsAlias()) {
        MakeDefault();
        SetDefault(true);
        SetAlias(true);
        return;
    }
    ItConfigItem::GetDefaultValue();
}

void ItProjectItem::SaveStop(bool force) {
    // The base clears the modified mark in an ordinary save, so the mark has to be set again after
    // that call.
    ItConfigItem::SaveStop(force);
    // An item that follows its source is written at every save.
    if (IsAlias()) SetModified(true);
}

// Opens a project catalog of its own instead of using the container's, so it works with no
// container current. GetConfig treats a null catalog as not found, which leads to the default.
void ItProjectItem::Load() {
    std::unique_ptr<o1::Catalog> catalog(CreateProjectCatalog(1));
    SetDefault(false);
    if (!GetConfig(catalog.get(), group_, item_)) GetDefaultValue();
    catalog.reset();
    SetLoaded(true);
}

// ---------------------------------------------------------------- INI items

void ItBOOLOpt::Parse() { value_ = parseFlag(GetValueText()); }
void ItBOOLOpt::Pack() { setText(value_ ? u"Yes" : u"No"); }

ItStringOpt& ItStringOpt::operator=(const char16_t* text) {
    assignText(text, false);
    return *this;
}

void ItIntOpt::Parse() { value_ = ParseDecimal(GetValueText()); }
void ItIntOpt::Pack() { setText(CFormat("%d", value_)); }

void ItFloatOpt::Parse() { value_ = float(parseReal(GetValueText())); }
// "%e" keeps six digits after the point, so an INI file holds about seven significant digits:
// 0.1234567891 is stored as 1.234568e-01.
void ItFloatOpt::Pack() { setText(CFormat("%e", double(value_))); }

void ItDoubleOpt::Parse() { value_ = parseReal(GetValueText()); }
void ItDoubleOpt::Pack() { setText(CFormat("%e", value_)); }

namespace {
// The components are written without leading zeros, which matters on reading back: ParseColor
// would take "010" as octal 8. Bits above the low 24 are dropped.
std::u16string colorText(COLORREF c) { return CFormat("%d %d %d", GetRValue(c), GetGValue(c), GetBValue(c)); }
} // namespace

namespace {
// A colour text read with the item's default text as fallback (none when the default is empty).
void parseColourItem(COLORREF& value, const ItOptionItem& item) {
    // The default text may still hold a '|' part, but a number ends at the first character that is
    // no digit. When neither text can be read, the value stays as it was.
    const std::u16string fallback = item.DefaultText();
    ParseColor(value, item.GetValueText(), fallback.empty() ? nullptr : fallback.c_str());
}
} // namespace

void ItColorRefOpt::Parse() { parseColourItem(value_, *this); }
void ItColorRefOpt::Pack() { setText(colorText(value_)); }

// ---------------------------------------------------------------- configuration items

void ItBOOLCfg::Parse() { value_ = parseFlag(GetValueText()) ? 1 : 0; }
void ItBOOLCfg::Pack() { setText(value_ ? u"Yes" : u"No"); }
void ItBOOLCfg::Read(o1::reader& in) { readShort(in, value_); }
void ItBOOLCfg::Write(o1::writer& out) { writeShort(out, value_); }

// The first Parse or Read fixes the run value; later ones change the stored value alone until
// SetInitialized(false). Both overrides call this because a found value comes through Read and a
// default through Parse.
void ItStaticBOOLCfg::fixRunValue() {
    if (!initialized_) {
        runValue_ = value_;
        initialized_ = true;
    }
}
void ItStaticBOOLCfg::Parse() {
    ItBOOLCfg::Parse();
    fixRunValue();
}
void ItStaticBOOLCfg::Read(o1::reader& in) {
    ItBOOLCfg::Read(in);
    fixRunValue();
}
// After a load of 1, ChangeValue(0) marks the item modified and returns true, yet GetValue still
// gives 1. The second part applies while no run value is fixed; a v equal to the initial run value
// 0 leaves it unfixed, so a later load can still set it.
bool ItStaticBOOLCfg::ChangeValue(int v) {
    bool changed = false;
    if (v != value_) {
        SetModified(true);
        value_ = v;
        changed = true;
    }
    if (v != runValue_ && !initialized_) {
        runValue_ = v;
        initialized_ = true;
        changed = true;
    }
    return changed;
}

void ItStringCfg::Read(o1::reader& in) { readText(in); }
void ItStringCfg::Write(o1::writer& out) { o1::WriteTCHAR(out, GetValueText()); }
ItStringCfg& ItStringCfg::operator=(const char16_t* text) {
    assignText(text, false);
    return *this;
}

void ItIntCfg::Parse() { value_ = ParseDecimal(GetValueText()); }
void ItIntCfg::Pack() { setText(CFormat("%d", value_)); }
void ItIntCfg::Read(o1::reader& in) { readShort(in, value_); }
void ItIntCfg::Write(o1::writer& out) { writeShort(out, value_); }

void ItLongCfg::Parse() { value_ = ParseDecimal(GetValueText()); }
void ItLongCfg::Pack() { setText(CFormat("%ld", value_)); }
void ItLongCfg::Read(o1::reader& in) {
    std::int32_t v = 0;
    in >> v;
    if (in.good()) value_ = v;
}
// The catalog holds 32 bits whatever the size of long: where long has 64 bits, 4294967301 is
// stored as 5.
void ItLongCfg::Write(o1::writer& out) { out << std::int32_t(value_); }

// The text form is the signed 32-bit reading of the same bits: 4294967295 is packed as "-1" and
// "-1" parses back to it. An unsigned text such as "4000000000" would be clamped to 2147483647, so
// Parse and Pack have to keep the same signed form.
void ItULongCfg::Parse() { value_ = std::uint32_t(ParseDecimal(GetValueText())); }
void ItULongCfg::Pack() { setText(CFormat("%d", int(std::uint32_t(value_)))); }
void ItULongCfg::Read(o1::reader& in) {
    std::uint32_t v = 0;
    in >> v;
    if (in.good()) value_ = v;
}
void ItULongCfg::Write(o1::writer& out) { out << std::uint32_t(value_); }

void ItFloatCfg::Parse() { value_ = float(parseReal(GetValueText())); }
void ItFloatCfg::Pack() { setText(CFormat("%e", double(value_))); }
void ItFloatCfg::Read(o1::reader& in) { in >> value_; }
void ItFloatCfg::Write(o1::writer& out) { out << value_; }

void ItDoubleCfg::Parse() { value_ = parseReal(GetValueText()); }
// The catalog keeps the full binary value, but LoadStrict compares these texts. 1.00000001 and
// 1.00000002 both pack as 1.000000e+00, so a reload between them is not reported as a change.
void ItDoubleCfg::Pack() { setText(CFormat("%e", value_)); }
void ItDoubleCfg::Read(o1::reader& in) { in >> value_; }
void ItDoubleCfg::Write(o1::writer& out) { out << value_; }

// A colour found in the catalog comes through Read instead, so the two live colours apply when the
// default is taken.
void ItColorRefCfg::Parse() {
    if (default_.Value() == 5)
        value_ = GetWorkWindowColor();
    else if (default_.Value() == 18)
        value_ = GetSysColor(COLOR_BTNTEXT);
    else
        parseColourItem(value_, *this);
}
void ItColorRefCfg::Pack() { setText(colorText(value_)); }
bool ItColorRefCfg::LoadStrict(bool compare) {
    // Kept before the base call, which overwrites the value. 0x02FF0000 and 0x00FF0000 both pack
    // as "0 0 255", so the text comparison alone would miss that change.
    const COLORREF before = value_;
    const bool changed = ItConfigItem::LoadStrict(compare);
    if (!compare || changed || value_ == before) return changed;
    // The text shows red, green and blue only: a colour that differs elsewhere changed as well.
    SetModified(true);
    return true;
}
void ItColorRefCfg::Read(o1::reader& in) {
    std::uint32_t v = 0;
    in >> v;
    if (in.good()) value_ = v;
}
void ItColorRefCfg::Write(o1::writer& out) { out << std::uint32_t(value_); }

// ---------------------------------------------------------------- project items


void ItBOOLPrj::Parse() { value_ = parseFlag(GetValueText()) ? 1 : 0; }
void ItBOOLPrj::Pack() { setText(value_ ? u"Yes" : u"No"); }
void ItBOOLPrj::Read(o1::reader& in) { readShort(in, value_); }
void ItBOOLPrj::Write(o1::writer& out) { writeShort(out, value_); }

void ItIntPrj::Parse() { value_ = ParseDecimal(GetValueText()); }
void ItIntPrj::Pack() { setText(CFormat("%d", value_)); }
void ItIntPrj::Read(o1::reader& in) { readShort(in, value_); }
void ItIntPrj::Write(o1::writer& out) { writeShort(out, value_); }

void ItFloatPrj::Parse() { value_ = float(parseReal(GetValueText())); }
void ItFloatPrj::Pack() { setText(CFormat("%e", double(value_))); }
void ItFloatPrj::Read(o1::reader& in) { in >> value_; }
void ItFloatPrj::Write(o1::writer& out) { out << value_; }

void ItDoublePrj::Parse() { value_ = parseReal(GetValueText()); }
void ItDoublePrj::Pack() { setText(CFormat("%e", value_)); }
void ItDoublePrj::Read(o1::reader& in) { in >> value_; }
void ItDoublePrj::Write(o1::writer& out) { out << value_; }

// An item made with ItPrjDefault has default id 0 and so no fallback: an unreadable text leaves
// its colour unchanged.
void ItColorRefPrj::Parse() { parseColourItem(value_, *this); }
void ItColorRefPrj::Pack() { setText(colorText(value_)); }
void ItColorRefPrj::Read(o1::reader& in) {
    std::uint32_t v = 0;
    in >> v;
    if (in.good()) value_ = v;
}
void ItColorRefPrj::Write(o1::writer& out) { out << std::uint32_t(value_); }

// The text items keep their value in the value text: the source's text comes with the default.
ItStringPrj::ItStringPrj(const ItStringPrj& source, ItPrjDefault tag) : ItProjectItem(source, tag), defaultItem_(&source) {}
// The text comes over with the base part, but the link does not, so MakeDefault on the copy keeps
// the copied text.
ItStringPrj::ItStringPrj(const ItStringPrj& other) : ItProjectItem(other) {}
// Unlike the copy constructor, this takes over the link, so both items then follow the same
// source.
ItStringPrj& ItStringPrj::operator=(const ItStringPrj& other) {
    ItProjectItem::operator=(other);
    defaultItem_ = other.defaultItem_;
    return *this;
}
// The link is a plain pointer that is followed whenever the default is taken, so the source has to
// outlive this item.
void ItStringPrj::MakeDefault() {
    if (defaultItem_) SetValueText(defaultItem_->GetValueText());
}
ItStringPrj::operator const char16_t*() const { return GetValueText() ? GetValueText() : u""; }
void ItStringPrj::Read(o1::reader& in) { readText(in); }
void ItStringPrj::Write(o1::writer& out) { o1::WriteTCHAR(out, GetValueText() ? GetValueText() : u""); }
ItStringPrj& ItStringPrj::operator=(const char16_t* text) {
    assignText(text, true);
    return *this;
}

// The ordinary default is taken first and stays when the registry has no value under the item's
// name. A registry value replaces it and is marked modified last, which clears the default mark
// set by the base, so the next save writes it to the project.
void ItDefRegStringPrj::GetDefaultValue() {
    ItStringPrj::GetDefaultValue();
    if (const char16_t* value = GetAppRegProfileValue(HKEY_LOCAL_MACHINE, name_.c_str())) {
        SetValueText(value);
        Parse();
        SetModified(true);
    }
}

} // namespace ornil2
