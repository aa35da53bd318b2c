/*
 * Maps module handles to bundles of strings, menus, dialogs and number tables, read from text
 * files or, for the library, from the table below. A string request goes from ItResId::Text to a
 * ring of recent texts, then to a cache of 16-string blocks, then to the bundle, and passes
 * through the language dictionary on its way into the ring. Texts returned from the ring are
 * borrowed: later loads overwrite them, so callers that keep one must copy it. The ring, the block
 * cache, the resource library's handle and the last error code share one static StringCache.
 * Cached blocks point into a bundle and must be dropped before it is destroyed.
 */
#include "ornil2/base/Resources.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <optional>

#include "ornil2/base/Dictionary.h"
#include "ornil2/base/FileNames.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Strings.h"
#include "ornil2/base/SysUtils.h"
#include "ornil2/base/TextFormat.h"

namespace ornil2 {

namespace {

// Texts of the library's own string table that this folder's units show or hand out.
const std::pair<unsigned, const char16_t*> kLibraryStrings[] = {
    {569, u"Полный"},
    {570, u"Упрощенный"},
    {571, u"Пустой"},
    {583, u"номер"},
    {586, u"Габарит"},
    {810, u"В каталог\n%s\nне разрешена запись"},
    {811, u"Ошибка копирования в файл\n%s\nИсходная копия не записана"},
    {812, u"Ошибка копирования в файл\n%s\nПредыдущая копия не записана"},
    {813, u"Ошибка копирования в файл\n%s\n<Зеркальная> копия не записана"},
    {814, u"Ошибка создания каталога\n%s\nИсходная копия не записана"},
    {815, u"Ошибка создания каталога\n%s\nПредыдущая копия не записана"},
    {816, u"Ошибка создания каталога\n%s\n<Зеркальная> копия не записана"},
    {844, u"vVXXXXXX."},
    {845, u"asd"},
    {1040, u"Файл \"%s\"\nизменен другой программой.\nЗаписывать?"},
    {1041, u"Файл \"%s\"\nизменен другой программой.\nПеречитать?"},
    {1042, u"Файл \"%s\"\nуже используется или недоступен для записи."},
    {1043, u"Файл \"%s\",\nнеобходимый для документа\n\"%s\",\nизменен другой программой.\nПеречитать?"},
    {1044, u"\"%s\"\nуже существует.\nХотите заменить его?"},
    {1045, u"Невозможно удалить файл\n\"%s\"."},
    {1046, u"В каталог\n\"%s\"\nзапись невозможна."},
    {1047, u"Каталог\n\"%s\"\nне существует. Создать?"},
    {1048, u"Невозможно создать каталог\n\"%s\"."},
    {1049, u"vsXXXXXX.tmp"},
    {1052, u"Русский"},
    {1053, u"Без имени"},
    {2040, u"Ошибка открытия файла\n\"%s\""},
    {2041, u"Неверная структура файла\n\"%s\""},
    {2042, u"Невозможно открыть документ, так как он создан в более поздней версии ВАНТРЕЛ-3D."},
    {2043, u"Ошибка открытия библиотеки\n\"%s\""},
    {2044, u"Неверная структура библиотеки или файла в библиотеке\n\"%s\""},
    {2045, u"Ошибка записи файла\n\"%s\""},
    {2046, u"Ошибка записи файла.\nДоступ к файлу или устройству разрешен только для чтения\n\"%s\""},
    {2047, u"Данный документ не может быть сохранен для предыдущей версии ВАНТРЕЛ"},
    {2050, u"Файл \"%s\"\nоткрыт только для чтения. Сохранение под тем же именем невозможно.\nВы можете задать другое имя и сохранить файл."},
    {2053, u"Не найден документ\n\"%s\""},
};

// Owns the bundles. What the Find methods return points into them and ends with the map entry.
struct ResourceModules {
    std::map<ModuleHandle, std::unique_ptr<ResourceBundle>> bundles;
};

// A static inside the function is built at first use, so other units may call this during their
// own static initialisation.
ResourceModules& modules() {
    static ResourceModules m;
    return m;
}

std::unique_ptr<ResourceBundle> makeLibraryBundle() {
    auto bundle = std::make_unique<ResourceBundle>(u"libOrnil2.so");
    for (const auto& [id, text] : kLibraryStrings) bundle->SetString(id, text);
    return bundle;
}

// A slot is known by id, module and path hash together. A zeroed slot has a null module and so
// matches no request, as Text looks up only for a module that is set.
struct RingSlot {
    char16_t text[kRingSlotChars];
    ModuleHandle module;
    std::uint32_t hash;
    std::uint32_t id;
};

// `data` is borrowed from the bundle, not a copy.
struct BlockDescriptor {
    unsigned block;
    const ResourceBundle::Block* data;
};

// All cached blocks are of one module, the one in blockModule and blockHash; both are cleared when
// the list is.
struct StringCache {
    std::unique_ptr<RingSlot[]> ring;
    int position = 0;
    std::vector<BlockDescriptor> blocks;  // growth one at a time, as the host's block array
    ModuleHandle blockModule = nullptr;
    std::uint32_t blockHash = 0;
    ModuleHandle tambel = nullptr;
    std::uint32_t lastError = 0;
};

StringCache& cache() {
    static StringCache c;
    return c;
}

RingSlot* ring() {
    StringCache& c = cache();
    if (!c.ring) {
        // The parentheses zero the slots, which the search in Text needs because it compares all
        // of them, filled or not.
        c.ring.reset(new RingSlot[kRingSize]());
        c.position = 0;
    }
    return c.ring.get();
}

void makeRing() { ring(); }
// Ends every text pointer handed out from the ring. A later request makes a new ring, starting at
// slot 0.
void dropRing() {
    cache().ring.reset();
    cache().position = 0;
}

// Losing activation drops the block cache only; the texts in the ring stay readable.
void deactivateFrame(bool active) {
    if (!active) ReleaseStringBlocks();
}
void addBlockHandler() { AppFrameActivateHandlers().Add(deactivateFrame); }
void dropBlockHandler() { ReleaseStringBlocks(); }

// The handle stays null when the file cannot be opened or parsed, and VGAfxLoadString then passes
// over this module.
void loadTambel() {
    const std::u16string path = InstallationFolder() + kResourceLibraryName;
    cache().tambel = LoadResourceModule(path);
}
void freeTambel() {
    FreeResourceModule(cache().tambel);
    cache().tambel = nullptr;
}

const StartupPart kTambelPart(StartupStep::ResourceLibrary, 0, "resource library", loadTambel, freeTambel);
const StartupPart kRingPart(StartupStep::StringRing, 0, "string ring", makeRing, dropRing);
const StartupPart kBlocksPart(StartupStep::StringBlocks, 0, "string blocks", addBlockHandler, dropBlockHandler);

// The block loader of the ring: block cache, counted strings, the dictionary.
int loadBlockString(unsigned id, ModuleHandle module, char16_t* buffer, int size) {
    StringCache& c = cache();
    const std::uint32_t hash = ModulePathHash(module);
    // The hash is compared as well as the handle because a handle can be a bundle's address, which
    // may come up again for another file once the first is freed.
    if (c.blockModule != module || c.blockHash != hash) ReleaseStringBlocks();
    buffer[0] = 0;
    // Id 1040 is in block 1040 / 16 + 1 = 66 at index 1040 & 15 = 0; id 569 is in block 36 at
    // index 9. SetString and VGLoadString use the same split.
    const unsigned blockNo = id / 16 + 1;
    const ResourceBundle::Block* block = nullptr;
    for (const BlockDescriptor& d : c.blocks)
        if (d.block == blockNo) block = d.data;
    if (!block) {
        const ResourceBundle* bundle = ModuleResources(module);
        block = bundle ? bundle->FindBlock(blockNo) : nullptr;
        if (!block) return 0;
        c.blocks.push_back({blockNo, block});
        // Set only when a block was found. After a failed search blockModule is either null or
        // already this module, which Text relies on when it labels the slot.
        c.blockModule = module;
        c.blockHash = hash;
    }
    const std::u16string& s = (*block)[id & 15];
    if (s.empty()) return 0;
    SafeStrCpy(buffer, unsigned(size), s.c_str());
    // A translation replaces the text only when it takes the same arguments: texts of the
    // library are used as formats, and a dictionary line is anybody's text.
    std::u16string translated(std::size_t(size), u'\0');
    // The dictionary gets the text as it was cut to the buffer. If either test fails, the buffer
    // keeps the untranslated text.
    if (ConvertLangStr(buffer, translated.data(), size) && SameConversions(buffer, translated.c_str()))
        SafeStrCpy(buffer, unsigned(size), translated.c_str());
    return int(FsStrLen(buffer));
}

// Turns \n into a line break and \t into a tab; any other character after a backslash stands for
// itself, so two backslashes give one. A single backslash at the end of the text is kept.
std::u16string unescapeBundleText(const QString& text) {
    std::u16string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'\\' && i + 1 < text.size()) {
            const char16_t next = text[++i].unicode();
            out += next == u'n' ? u'\n' : next == u't' ? u'\t' : next;
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

// Setting one string creates its whole block; the neighbours not set read as empty, which the
// loaders treat as not found.
void ResourceBundle::SetString(unsigned id, std::u16string text) {
    blocks_[id / 16 + 1][id & 15] = std::move(text);
}

const ResourceBundle::Block* ResourceBundle::FindBlock(unsigned block) const {
    const auto it = blocks_.find(block);
    return it == blocks_.end() ? nullptr : &it->second;
}

void ResourceBundle::SetRCData(unsigned id, std::vector<std::uint16_t> values) { rcdata_[id] = std::move(values); }

const std::vector<std::uint16_t>* ResourceBundle::FindRCData(unsigned id) const {
    const auto it = rcdata_.find(id);
    return it == rcdata_.end() ? nullptr : &it->second;
}

ResourceBundle::ResourceName ResourceBundle::NameOf(unsigned id) { return u"#" + QString::number(id).toStdU16String(); }

// The key for lookups: 100 gives "#100", a string gives its own text, and a null string gives an
// empty name.
ResourceBundle::ResourceName ResourceBundle::NameOf(TResId id) {
    if (!id.IsString()) return NameOf(id.GetNum());
    const auto* text = static_cast<const char16_t*>(id);
    return text ? std::u16string(text) : std::u16string();
}

void ResourceBundle::SetMenu(const ResourceName& name, std::vector<MenuItem> items) { menus_[name] = std::move(items); }

const std::vector<ResourceBundle::MenuItem>* ResourceBundle::FindMenu(const ResourceName& name) const {
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : &it->second;
}

void ResourceBundle::SetDialog(const ResourceName& name, DialogTemplate dialog) { dialogs_[name] = std::move(dialog); }

const ResourceBundle::DialogTemplate* ResourceBundle::FindDialog(const ResourceName& name) const {
    const auto it = dialogs_.find(name);
    return it == dialogs_.end() ? nullptr : &it->second;
}

namespace {

// Limits the nesting of popups in a file, and so the depth of the recursion that builds the menu.
// The list of open levels includes the top one, so 16 popups may be open inside each other and a
// seventeenth fails the load.
constexpr int kMaxMenuDepth = 16;

// A number of a bundle line: decimal or 0x hexadecimal, up to 0xFFFF.
bool bundleNumber(const QString& word, unsigned& value) {
    bool ok = false;
    // Base 0 lets the prefix choose: "0x10" is 16, "16" is 16, and a leading zero alone means
    // octal, so "010" is 8.
    value = word.toUInt(&ok, 0);
    return ok && value <= 0xFFFF;
}

// The first word of a line and the rest after the blank that ends it.
std::pair<QString, QString> splitWord(const QString& line) {
    // Takes away one blank only. In "STRING 5  Hi" the text after the id is " Hi", with its
    // leading blank kept.
    const qsizetype end = line.indexOf(u' ');
    return end < 0 ? std::pair{line, QString()} : std::pair{line.left(end), line.mid(end + 1)};
}

// A menu's or dialog's name: its number as "#<n>", any other word as it stands.
bool resourceName(const QString& word, ResourceBundle::ResourceName& name) {
    if (word.isEmpty()) return false;
    unsigned id = 0;
    // A word that begins with a digit must be a number: "100" and "0x64" both give "#100", while
    // "12abc" fails the load.
    if (word[0].isDigit()) {
        if (!bundleNumber(word, id)) return false;
        name = ResourceBundle::NameOf(id);
    } else {
        name = word.toStdU16String();
    }
    return true;
}

// Reads the lines of a bundle; false at the first line that does not parse.
class BundleParser {
public:
    explicit BundleParser(ResourceBundle& bundle) : bundle_(bundle) {}

    bool Line(QString line) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        // Blank lines and lines that begin with # are skipped inside menus and dialogs too.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return true;
        if (!menu_.empty()) return MenuLine(trimmed);
        if (dialog_) return DialogLine(trimmed);
        // Top-level lines go on untrimmed so that trailing blanks stay part of a string's text.
        // The keyword must therefore start the line, while menu and dialog lines may be indented.
        return TopLine(line);
    }
    // Everything that was begun has ended.
    bool Finished() const { return menu_.empty() && !dialog_; }

private:
    bool TopLine(const QString& line) {
        const auto [kind, rest] = splitWord(line);
        if (kind == u"MENU") {
            if (!resourceName(rest.trimmed(), name_) || rest.trimmed().contains(u' ')) return false;
            // A nameless item collects the top level. From here on menu_ is not empty, which sends
            // the following lines to MenuLine until the matching END.
            menu_.push_back({});
            return true;
        }
        if (kind == u"DIALOG") {
            const auto [word, title] = splitWord(rest);
            if (!resourceName(word, name_)) return false;
            dialog_.emplace();
            dialog_->title = unescapeBundleText(title);
            return true;
        }
        const auto [idText, value] = splitWord(rest);
        unsigned id = 0;
        // STRING and RCDATA both start with an id, so it is read once before the keyword is told
        // apart.
        if (!bundleNumber(idText, id)) return false;
        if (kind == u"STRING") {
            bundle_.SetString(id, unescapeBundleText(value));
            return true;
        }
        if (kind == u"RCDATA") {
            std::vector<std::uint16_t> values;
            for (const QString& v : value.split(u' ', Qt::SkipEmptyParts)) {
                unsigned number = 0;
                // bundleNumber's limit of 0xFFFF makes the narrowing below lossless. "RCDATA 7 1
                // 0x10" stores the values 1 and 16 under id 7.
                if (!bundleNumber(v, number)) return false;
                values.push_back(std::uint16_t(number));
            }
            bundle_.SetRCData(id, std::move(values));
            return true;
        }
        return false;
    }

    bool MenuLine(const QString& line) {
        const auto [kind, rest] = splitWord(line);
        // Refers into the last element of menu_, so it must not be used after a push or pop there.
        std::vector<ResourceBundle::MenuItem>& items = menu_.back().items;
        if (kind == u"END") {
            // A popup joins its parent only at its END. The parent gets no lines meanwhile, so the
            // order of the file is kept. The END of the top level stores the menu under name_.
            ResourceBundle::MenuItem done = std::move(menu_.back());
            menu_.pop_back();
            if (menu_.empty()) bundle_.SetMenu(name_, std::move(done.items));
            else menu_.back().items.push_back(std::move(done));
            // Words after END fail the line. The entry is stored by then, but LoadFile drops the
            // whole bundle.
            return rest.isEmpty();
        }
        if (kind == u"SEPARATOR") {
            // An item left at its defaults is how a separator is kept, which is why ITEM and POPUP
            // refuse an empty text.
            items.push_back({});
            return rest.isEmpty();
        }
        if (kind == u"POPUP") {
            if (int(menu_.size()) > kMaxMenuDepth || rest.isEmpty()) return false;
            ResourceBundle::MenuItem popup;
            popup.popup = true;
            popup.text = unescapeBundleText(rest);
            menu_.push_back(std::move(popup));
            return true;
        }
        if (kind == u"ITEM") {
            const auto [idText, text] = splitWord(rest);
            ResourceBundle::MenuItem item;
            if (!bundleNumber(idText, item.command) || text.isEmpty()) return false;
            item.text = unescapeBundleText(text);
            items.push_back(std::move(item));
            return true;
        }
        return false;
    }

    bool DialogLine(const QString& line) {
        const auto [kind, rest] = splitWord(line);
        if (kind == u"END") {
            bundle_.SetDialog(name_, std::move(*dialog_));
            // An empty optional sends the next line back to TopLine.
            dialog_.reset();
            return rest.isEmpty();
        }
        if (kind != u"CONTROL") return false;
        const auto [idText, text] = splitWord(rest);
        unsigned id = 0;
        if (!bundleNumber(idText, id)) return false;
        // An empty text is accepted here. The order of the controls and any repeated ids are kept,
        // since dialogs may be matched by position.
        dialog_->controls.emplace_back(id, unescapeBundleText(text));
        return true;
    }

    ResourceBundle& bundle_;
    ResourceBundle::ResourceName name_;
    // The menu being read: its top level first, then each popup opened and not yet ended.
    std::vector<ResourceBundle::MenuItem> menu_;
    std::optional<ResourceBundle::DialogTemplate> dialog_;
};

} // namespace

// All or nothing: null when the file does not open, when a line does not parse, or when a menu or
// dialog lacks its END. A bundle read halfway never reaches the caller.
std::unique_ptr<ResourceBundle> ResourceBundle::LoadFile(const std::u16string& path) {
    const QString name = QString::fromStdU16String(path);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    auto bundle = std::make_unique<ResourceBundle>(path);
    BundleParser parser(*bundle);
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (!parser.Line(line)) return nullptr;
    return parser.Finished() ? std::move(bundle) : nullptr;
}

ResourceBundle* ModuleResources(ModuleHandle module) {
    if (!module) return nullptr;
    auto& bundles = modules().bundles;
    auto it = bundles.find(module);
    // The library's bundle is made at the first request, and again if it was removed. Other
    // modules must have been set before; for them the result is null.
    if (it == bundles.end() && module == LibraryModule())
        it = bundles.emplace(module, makeLibraryBundle()).first;
    return it == bundles.end() ? nullptr : it->second.get();
}

// Dereferences without a test, so a null bundle must not be set for the library module.
ResourceBundle& LibraryResources() { return *ModuleResources(LibraryModule()); }

// The map takes ownership, and a bundle set earlier under the same handle is destroyed.
void SetModuleResources(ModuleHandle module, std::unique_ptr<ResourceBundle> bundle) {
    if (!module) return;
    modules().bundles[module] = std::move(bundle);
}

void RemoveModuleResources(ModuleHandle module) {
    // The cached blocks point into the bundle, so they go before it is erased. The ring holds
    // copies and is left alone.
    if (cache().blockModule == module) ReleaseStringBlocks();
    modules().bundles.erase(module);
}

ModuleHandle LoadResourceModule(const std::u16string& path) {
    auto bundle = ResourceBundle::LoadFile(path);
    if (!bundle) return nullptr;
    // The handle is the bundle's own address, read before the move empties the pointer. Loading
    // the same path twice gives two bundles with different handles.
    const ModuleHandle handle = bundle.get();
    SetModuleResources(handle, std::move(bundle));
    return handle;
}

// The library's bundle is kept, and null is accepted, so a module that failed to load can be
// passed here.
void FreeResourceModule(ModuleHandle module) {
    if (module && module != LibraryModule()) RemoveModuleResources(module);
}

// Doubles the sum and XORs in the next character, for at most 260 of them: "ab" gives 0x61, then
// 0x62 ^ 0xC2 = 0xA0. Overflow wraps at 32 bits, and a module without resources gives 0.
std::uint32_t ModulePathHash(ModuleHandle module) {
    const ResourceBundle* bundle = ModuleResources(module);
    if (!bundle) return 0;
    std::uint32_t h = 0;
    const std::u16string& name = bundle->FileName();
    for (std::size_t i = 0; i < name.size() && i < 260; ++i) h = std::uint32_t(name[i]) ^ (h * 2u);
    return h;
}

// One value carries three kinds of id: 0 and all ones give an empty text, anything else above
// 0xFFFF is itself a pointer to text, and the rest are string numbers to look up. Null comes back
// only for a number without a module.
const char16_t* ItResId::Text() const {
    const std::uintptr_t v = id_.Value();
    // All ones is tested in 32 bits and in full pointer width, as these differ on a 64-bit
    // platform.
    if (v == 0 || v == 0xFFFFFFFFu || v == std::uintptr_t(-1)) return u"";
    if (v > 0xFFFF) return reinterpret_cast<const char16_t*>(v);
    if (!module_) return nullptr;
    RingSlot* ringSlots = ring();
    StringCache& c = cache();
    const std::uint32_t id = std::uint32_t(v & 0xFFFF);
    const std::uint32_t hash = ModulePathHash(module_);
    for (int i = 0; i < kRingSize; ++i) {
        RingSlot& s = ringSlots[i];
        // Freeing a module does not clear its slots, so the hash tells an old slot from a new
        // module at the same address.
        if (s.id == id && s.module == module_ && s.hash == hash) {
            // The text just asked for must not be the next one overwritten.
            if (i == c.position) c.position = (c.position + 1) % kRingSize;
            return s.text;
        }
    }
    RingSlot& s = ringSlots[c.position];
    // The result is not needed: a failed load leaves an empty text, and the slot then answers
    // repeated requests for that id without another search.
    loadBlockString(id, module_, s.text, kRingSlotChars);
    // blockModule is null here when no block was found; the request's own module and hash are used
    // then, so the slot always matches the same request again.
    s.module = c.blockModule ? c.blockModule : module_;
    s.hash = c.blockModule ? c.blockHash : hash;
    s.id = id;
    c.position = (c.position + 1) % kRingSize;
    return s.text;
}

const char16_t* LoadResString(unsigned id, ModuleHandle module) { return ItResId(int(id), module).Text(); }

int RingPosition() { return cache().position; }

// Forgets the module along with the blocks. The strings stay in the bundle, so the next request
// only has to find its block again.
void ReleaseStringBlocks() {
    StringCache& c = cache();
    c.blocks.clear();
    c.blockModule = nullptr;
    c.blockHash = 0;
}

unsigned CachedStringBlocks() { return unsigned(cache().blocks.size()); }

ModuleHandle VantrelResModule() { return cache().tambel; }

bool VGNormalResourceLoading() { return true; }

// Reads the bundle directly, past the ring, the block cache and the dictionary: the text is
// untranslated and no borrowed pointer is involved.
int VGLoadString(ModuleHandle module, unsigned id, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const ResourceBundle* bundle = ModuleResources(module);
    const ResourceBundle::Block* block = bundle ? bundle->FindBlock(id / 16 + 1) : nullptr;
    if (!block) return 0;
    SafeStrCpy(buffer, unsigned(size), (*block)[id & 15].c_str());
    return int(FsStrLen(buffer));
}

std::vector<ModuleHandle>& ResourceSearchModules() {
    static std::vector<ModuleHandle> list;
    return list;
}

unsigned VGAfxLoadString(unsigned id, char16_t* buffer, unsigned size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    // Works on a copy, so the default order, library first and then the resource library, is not
    // written into the shared list.
    std::vector<ModuleHandle> order = ResourceSearchModules();
    if (order.empty()) order = {LibraryModule(), VantrelResModule()};
    for (ModuleHandle m : order) {
        const char16_t* text = m ? LoadResString(id, m) : nullptr;
        // The first text that is not empty wins; an empty one counts as missing and the next
        // module is asked. The text comes through the ring, so it is held to a slot's length even
        // when the buffer is longer.
        if (text && *text) {
            SafeStrCpy(buffer, size, text);
            return unsigned(FsStrLen(buffer));
        }
    }
    return 0;
}

int VGLangLoadString(std::u16string& target, int size, unsigned id) {
    if (size <= 0) return 0;
    std::u16string buffer(std::size_t(size), u'\0');
    const unsigned n = VGAfxLoadString(id, buffer.data(), unsigned(size));
    // The target keeps its old value when nothing was found.
    if (n) target.assign(buffer.c_str(), n);
    return int(n);
}

int VGLangFormatString(std::u16string& target, int size, unsigned id, const std::vector<FormatArg>& args) {
    std::u16string format;
    if (!VGLangLoadString(format, size, id)) return 0;
    // `size` limits the format, not the finished text. When the arguments do not fit the format,
    // the result is 0 and the target is unchanged.
    const auto text = FormatChecked(format, args);
    if (!text) return 0;
    target = *text;
    return int(target.size());
}

std::unique_ptr<std::uint16_t[]> LoadRCDataTable(unsigned id, ModuleHandle module) {
    const ResourceBundle* bundle = ModuleResources(module);
    const std::vector<std::uint16_t>* table = bundle ? bundle->FindRCData(id) : nullptr;
    if (!table) return nullptr;
    // Counts the values before the end mark: {1, 2, 0xFFFF, 5} and {1, 2} both give n = 2 and the
    // copy {1, 2, 0xFFFF}. An empty table gives the mark alone.
    std::size_t n = 0;
    while (n < table->size() && (*table)[n] != 0xFFFF) ++n;
    // A table without its end mark is ended at its last value rather than read past.
    std::unique_ptr<std::uint16_t[]> out(new std::uint16_t[n + 1]);
    std::copy(table->begin(), table->begin() + std::ptrdiff_t(n), out.get());
    out[n] = 0xFFFF;
    return out;
}

// Null for a code without a text here; GetErrorCodeText then shows the number.
const char16_t* SystemErrorText(std::uint32_t code) {
    switch (code) {
    case 2: return u"The system cannot find the file specified.";
    case 3: return u"The system cannot find the path specified.";
    case 5: return u"Access is denied.";
    case 126: return u"The specified module could not be found.";
    case 193: return u"The file is not a valid library.";
    case 1359: return u"An internal error occurred.";
    default: return nullptr;
    }
}

int GetErrorCodeText(std::uint32_t code, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const char16_t* text = nullptr;
    if (code & kLibraryErrorBit) {
        const char16_t* own = LoadResString(code & 0xFFFF, LibraryModule());
        // A text that does not fit with its terminator is dropped whole, not cut, and the number
        // is shown instead. The same holds for system texts below.
        if (own && *own && FsStrLen(own) < std::size_t(size)) text = own;
    } else {
        text = SystemErrorText(code);
        if (text && FsStrLen(text) >= std::size_t(size)) text = nullptr;
    }
    if (text) {
        SafeStrCpy(buffer, unsigned(size), text);
    } else {
        char narrow[32];
        // Shows the low 16 bits in eight digits: 0x1234 gives "Error: 0x00001234". The longest
        // result has 17 characters, well within the array.
        std::snprintf(narrow, sizeof narrow, "Error: %#.8x", code & 0xFFFFu);
        std::u16string wide(narrow, narrow + std::strlen(narrow));
        SafeStrCpy(buffer, unsigned(size), wide.c_str());
    }
    return int(FsStrLen(buffer));
}

std::u16string ErrorCodeHolder::GetText() const {
    char16_t buffer[1024];
    GetErrorCodeText(code_, buffer, 1024);
    return buffer;
}

int ErrorCodeHolder::Show(const char16_t* caption) const {
    // Code 0 means no error, so no box appears and the result is 0; otherwise it is what the
    // message box returns.
    if (code_ == 0) return 0;
    const std::u16string text = GetText();
    if (text.empty()) return 0;
    return SysMessageBox(text.c_str(), caption, MB_ICONERROR, 0);
}

// One code for the whole process, not one per thread.
std::uint32_t GetLastErrorCode() { return cache().lastError; }
void SetLastErrorCode(std::uint32_t code) { cache().lastError = code; }

// Success clears the code. A failure keeps a code that is already set, say 5, because it tells
// more than the general one, which is used only when the code is 0.
void SetLastErrorResult(bool ok) {
    if (ok) SetLastErrorCode(0);
    else if (GetLastErrorCode() == 0) SetLastErrorCode(kErrorInternalError);
}

} // namespace ornil2
