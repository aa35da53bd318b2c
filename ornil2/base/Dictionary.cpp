/*
 * Translates interface texts through a UTF-16 text file whose lines have the form
 * "source"="translation". A lookup takes the first two characters of the text as a key, uses the
 * keys met so far to bound a stretch of the file, and reads that stretch line by line; quoted
 * lines add their keys to index_, so later searches are shorter. Strings, windows, menus and
 * string lists go through the same convert. The free functions at the end share one main
 * dictionary, opened on first use.
 */
#include "ornil2/base/Dictionary.h"

#include <algorithm>
#include <cstring>

#include "ornil2/base/SortedPlace.h"
#include "ornil2/base/Strings.h"
#include "ornil2/base/SysUtils.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

constexpr char16_t kNumero = 0x2116;
constexpr int kPieceChars = 2048;
constexpr int kPieces = 8;

bool isDictCyrillic(char16_t c) { return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451; }
bool isDictLatin(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// '№' sorts between U+040F and U+0410: it is given a rank just below U+0410.
std::uint32_t firstRank(char16_t c) {
    // Doubling the codes leaves an odd rank free between neighbours: U+040F has 2078, '№' gets
    // 2079 and U+0410 has 2080.
    if (c == kNumero) return 0x0410u * 2u - 1u;
    return std::uint32_t(c) * 2u;
}

// The key of a text as the file writes it: an escaped first character gives its escape.
FistTwoLetter keyOfText(std::u16string_view text) {
    FistTwoLetter key;
    if (text.empty()) return key;
    switch (text[0]) {
    case u'\t': key.first = u'\\'; key.second = u't'; return key;
    case u'\n': key.first = u'\\'; key.second = u'n'; return key;
    case u'\r': key.first = u'\\'; key.second = u'r'; return key;
    case u'"': key.first = u'\\'; key.second = u'"'; return key;
    case u'\\': key.first = u'\\'; key.second = u'\\'; return key;
    default: break;
    }
    key.first = text[0];
    key.second = text.size() > 1 ? text[1] : 0;
    return key;
}

// The key of a file line, from the characters after its opening quote as they stand.
FistTwoLetter keyOfLine(const char16_t* line) {
    FistTwoLetter key;
    if (line[0] != u'"' || line[1] == 0) return key;
    const char16_t* s = line + 1;
    if (*s == u'\\') {
        key.first = u'\\';
        key.second = u'\\';
        return key;
    }
    key.first = s[0];
    // A closing quote right after the first character counts as 0, so the line "A"="B" has the key
    // that keyOfText gives for A.
    key.second = (s[1] == u'"' || s[1] == 0) ? 0 : s[1];
    return key;
}

void replaceAll(std::u16string& s, std::u16string_view from, char16_t to) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out += s[i++];
        }
    }
    s.swap(out);
}

// Works on the whole line, separator included. The doubled quote of an empty translation also
// shrinks to one, which scan allows for.
void undoEscapes(std::u16string& line) {
    replaceAll(line, u"\\n", u'\n');
    replaceAll(line, u"\\\"", u'"');
    replaceAll(line, u"\\t", u'\t');
    replaceAll(line, u"\\r", u'\r');
    replaceAll(line, u"\\\\", u'\\');
    replaceAll(line, u"\"\"", u'"');
}

struct MainDictionary {
    std::u16string baseName = u"Vantrel";
    std::unique_ptr<FsDictionary> dictionary;
    // Set once opening has been tried, so an unusable file is not sought again on each call;
    // ResetMainDictionary clears it.
    bool made = false;
};

MainDictionary& mainDictionary() {
    static MainDictionary m;
    return m;
}

FsDictionary* mainDict() {
    MainDictionary& m = mainDictionary();
    if (!m.made) {
        m.made = true;
        const std::u16string path = InstallationFolder() + m.baseName + u".dic";
        m.dictionary = CreateDictionary(path.c_str());
    }
    return m.dictionary.get();
}

} // namespace

bool operator<(const FistTwoLetter& a, const FistTwoLetter& b) {
    if (a.first != b.first) return firstRank(a.first) < firstRank(b.first);
    return a.second < b.second;
}

// A failed check returns before file_ is set, so a file is kept only if it opened and begins with
// the byte order mark 0xFEFF.
FsLangDictionary::FsLangDictionary(const char16_t* path) : path_(path ? path : u""), line_(new char16_t[kLineChars]()) {
    char16_t found[o1::IOS_MAX_PATH];
    if (!path || o1::IOSFindFile(path, found) != o1::IOS_OK) return;
    auto file = std::make_unique<o1::XFile>(path, 0);
    if (!file->good()) return;
    const std::uint16_t mark = file->XReadWord();
    if (!file->good() || mark != 0xFEFF) return;
    length_ = std::uint32_t(file->length());
    file_ = std::move(file);
}

FsLangDictionary::~FsLangDictionary() = default;

// Offsets in this class count from behind the mark, hence the 2 taken off here and the 2 added at
// each seek.
std::uint32_t FsLangDictionary::dataEnd() const { return length_ >= 2 ? length_ - 2 : 0; }

// Loads the line at start into line_ and returns the offset of the next one. With start 0 and the
// line feed at position 10 that is 22, two bytes for each of 11 characters.
std::uint32_t FsLangDictionary::readLine(std::uint32_t start) {
    char16_t* line = line_.get();
    std::fill(line, line + kLineChars, char16_t(0));
    file_->seek(long(start) + 2);
    std::size_t readChars = 0;
    std::size_t lf = std::size_t(-1);
    for (int piece = 0; piece < kPieces && lf == std::size_t(-1); ++piece) {
        std::uint8_t bytes[kPieceChars * 2];
        const std::size_t got = file_->read(bytes, sizeof bytes) / 2;
        for (std::size_t i = 0; i < got; ++i) {
            const char16_t c = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            if (readChars + i < std::size_t(kLineChars)) line[readChars + i] = c;
            if (c == u'\n' && lf == std::size_t(-1)) lf = readChars + i;
        }
        readChars += got;
        if (got < std::size_t(kPieceChars)) break;
    }
    if (lf != std::size_t(-1)) {
        line[lf] = 0;
        return start + 2 * std::uint32_t(lf) + 2;
    }
    line[kLineChars - 1] = 0;
    // The last line may lack a line feed. The added 2 makes the result larger than start even when
    // nothing was read, so the loop in scan keeps moving to its end.
    if (readChars < std::size_t(kLineChars)) return start + 2 * std::uint32_t(readChars) + 2;
    // A line longer than the buffer: it is cut, and the next line starts after its real end,
    // so the rest of it is never taken for lines of its own.
    std::uint32_t at = start + 2 + 2 * std::uint32_t(readChars);
    file_->seek(long(at) + 2);
    for (;;) {
        const std::uint16_t c = file_->XReadWord();
        if (!file_->good()) return dataEnd();
        at += 2;
        if (c == u'\n') return at;
    }
}

// Reads lines from start until end or a match. The key of a quoted line is indexed before
// matching, so a failed search also narrows later ones.
bool FsLangDictionary::scan(std::uint32_t start, std::uint32_t end, const std::u16string& pattern,
                            std::u16string& translation) {
    while (start < end) {
        const std::uint32_t next = readLine(start);
        FistTwoLetter key = keyOfLine(line_.get());
        key.offset = start;
        if (line_[0] == u'"') index_.Add(key);
        start = next;
        std::u16string line(line_.get());
        undoEscapes(line);
        if (pattern.size() > std::size_t(kMaxSourceChars) || line.find(pattern) == std::u16string::npos) continue;
        const std::size_t sep = line.find(u"\"=\"");
        // The separator has to sit right behind the pattern, so the whole source must match: for
        // File it must be at 5, and a line for File name is passed over.
        if (sep == std::u16string::npos || sep != pattern.size() + 1) continue;
        if (line[0] != u'"' || line.compare(1, pattern.size(), pattern) != 0) continue;
        const std::size_t last = line.rfind(u'"');
        // For an empty translation the line is now "a"=", where the last quote is at 4 and sep + 3
        // is 5; the test avoids a negative length.
        translation = last > sep + 3 ? line.substr(sep + 3, last - sep - 3) : std::u16string();
        return true;
    }
    return false;
}

// Looks up src without its outer spaces and puts the same spaces around the translation. dst is
// written on success only, with at most size - 1 characters and the final 0.
bool FsLangDictionary::convert(const char16_t* src, char16_t* dst, int size, LetterTest test) {
    if (!src || !dst || size <= 0 || !IsGood() || !*src) return false;
    const std::u16string_view text(src);
    // Strings need a Cyrillic or Latin letter, menus a Cyrillic one or '№'; other texts are
    // refused before the file is read.
    const bool hasLetter = std::any_of(text.begin(), text.end(), [test](char16_t c) {
        return isDictCyrillic(c) || (test == LetterTest::Strings ? isDictLatin(c) : c == kNumero);
    });
    if (!hasLetter) return false;
    std::size_t lead = 0;
    while (lead < text.size() && text[lead] == u' ') ++lead;
    std::size_t trail = 0;
    while (trail < text.size() - lead && text[text.size() - 1 - trail] == u' ') ++trail;
    std::u16string body(text.substr(lead));
    const std::size_t caret = body.find(u'^');
    // The lookup uses '&' in place of the first '^'; the first '&' of the translation is turned
    // back below.
    if (caret != std::u16string::npos) body[caret] = u'&';
    const std::u16string pattern = body.substr(0, body.size() - trail);

    FistTwoLetter key = keyOfText(body);
    const unsigned n = index_.Count();
    // Gives the index of the key or the place where it belongs. If Fa is indexed at 100 and Fo at
    // 900, a text starting with Fi is sought between the two; with an empty index the whole file
    // is read. This relies on the file being sorted in the same key order.
    const detail::Place place = detail::SortedPlace(n, [this](unsigned i) -> const FistTwoLetter& { return index_[i]; }, key);
    std::uint32_t from, to;
    if (place.found) {
        from = index_[place.index].offset;
        to = place.index + 1 < n ? index_[place.index + 1].offset : dataEnd();
    } else {
        from = place.index == 0 ? 0 : index_[place.index - 1].offset;
        to = place.index < n ? index_[place.index].offset : dataEnd();
    }
    std::u16string translation;
    if (!scan(from, to, pattern, translation)) return false;
    if (caret != std::u16string::npos) {
        const std::size_t amp = translation.find(u'&');
        if (amp != std::u16string::npos) translation[amp] = u'^';
    }
    const std::size_t room = std::size_t(size) - 1;
    std::u16string out(std::min(lead, room), u' ');
    out += translation.substr(0, room - out.size());
    for (std::size_t i = 0; i < trail && out.size() < room; ++i) out += u' ';
    std::copy(out.begin(), out.end(), dst);
    dst[out.size()] = 0;
    return true;
}

bool FsLangDictionary::ConvertStr(const char16_t* src, char16_t* dst, int size) {
    return convert(src, dst, size, LetterTest::Strings);
}

bool FsLangDictionary::convertText(std::u16string& text, LetterTest test) {
    // One place of the 1024 is for the final 0. The cut stays in text even when no translation is
    // found.
    if (text.size() > 1023) text.resize(1023);
    char16_t out[1024];
    if (!convert(text.c_str(), out, 1024, test)) return false;
    text = out;
    return true;
}

void FsLangDictionary::ConvertWindow(LangTextNode* window) {
    if (!IsGood() || !window) return;
    std::u16string text = window->Text();
    if (convertText(text, LetterTest::Strings)) window->SetText(text);
    for (LangTextNode* child : window->Children()) ConvertWindow(child);
}

// The text of menu itself is left alone; the items below it are handled at every depth.
void FsLangDictionary::convertMenuItems(LangTextNode* menu) {
    for (LangTextNode* item : menu->Children()) {
        std::u16string text = item->Text();
        if (convertText(text, LetterTest::Menus)) item->SetText(text);
        convertMenuItems(item);
    }
}

LangTextNode* FsLangDictionary::ConvertMenu(LangTextNode* menu) {
    if (IsGood() && menu) convertMenuItems(menu);
    return menu;
}

// The list holds texts each ended by 0, with an empty one closing it. A converted list lies in
// rcdataOut_ and is good until the next such call on this dictionary; an unusable dictionary
// returns list itself.
const char16_t* FsLangDictionary::ConvertRCData(const char16_t* list) {
    if (!IsGood() || !list || !*list) return list;
    rcdataOut_.clear();
    rcdataOut_.reserve(256);
    for (const char16_t* p = list; *p; p += FsStrLen(p) + 1) {
        std::u16string text(p);
        convertText(text, LetterTest::Menus);
        rcdataOut_.insert(rcdataOut_.end(), text.begin(), text.end());
        rcdataOut_.push_back(0);
    }
    rcdataOut_.push_back(0);
    return rcdataOut_.data();
}

std::unique_ptr<FsDictionary> CreateDictionary(const char16_t* path) {
    return std::make_unique<FsLangDictionary>(path);
}

// The reset makes the next use open the file of the new name.
void SetDictionaryBaseName(const std::u16string& baseName) {
    mainDictionary().baseName = baseName;
    ResetMainDictionary();
}

std::u16string DictionaryBaseName() { return mainDictionary().baseName; }

// Destroys the dictionary and with it the converted list last returned by ConvertLangRCData.
void ResetMainDictionary() {
    mainDictionary().dictionary.reset();
    mainDictionary().made = false;
}

bool IsMainDictionaryGood() {
    FsDictionary* d = mainDict();
    return d && d->IsGood();
}

bool ConvertLangStr(const char16_t* src, char16_t* dst, int size) {
    FsDictionary* d = mainDict();
    return d && d->ConvertStr(src, dst, size);
}

void ConvertLangWindow(LangTextNode* window) {
    if (FsDictionary* d = mainDict()) d->ConvertWindow(window);
}

LangTextNode* ConvertLangMenu(LangTextNode* menu) {
    FsDictionary* d = mainDict();
    return d ? d->ConvertMenu(menu) : menu;
}

const char16_t* ConvertLangRCData(const char16_t* list) {
    FsDictionary* d = mainDict();
    return d ? d->ConvertRCData(list) : list;
}

} // namespace ornil2
