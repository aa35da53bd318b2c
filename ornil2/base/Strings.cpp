/*
 * Classifies, recases, trims, splits and compares 16-bit texts, and converts between texts and
 * numbers. ToLat and ToRus search one keyboard table from opposite sides. Number input runs from
 * GetDoubleValueFromEdit through ConvertStringToDouble to FsWcsToD, which copies the span found by
 * numberRun into ASCII for strtod_l. Functions that build captions fetch a string with
 * LoadResString, whose result lies in a shared ring, so they append or format it at once.
 * Generated names depend on a counter kept by the caller and on one static buffer, which the next
 * call overwrites.
 */
#include "ornil2/base/Strings.h"

#include <QChar>
#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string>

#include "ornil2/base/Resources.h"
#include "ornil2/base/TextFormat.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// The key that gives each printable Latin character, read in the Russian (ЙЦУКЕН) layout.
constexpr std::array<KeyboardPair, 96> makeKeyboardTable() {
    // Indexed by the distance from 'A', so the order of the letters is the data: 'A' is 0 and
    // gives Ф, 'Q' is 16 and gives Й. The lower-case row must keep the same order.
    constexpr char16_t upper[] = u"ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯ";
    constexpr char16_t lower[] = u"фисвуапршолдьтщзйкыегмцчня";
    std::array<KeyboardPair, 96> table{};
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        char16_t layout = c;
        if (c >= u'A' && c <= u'Z') layout = upper[c - u'A'];
        else if (c >= u'a' && c <= u'z') layout = lower[c - u'a'];
        else {
            // Only keys whose character differs between the layouts are listed. Digits, the blank
            // and the other signs fall to the default and stand for themselves.
            switch (c) {
            case u'"': layout = 0x042D; break;
            case u'#': layout = 0x2116; break;
            case u'$': layout = u';'; break;
            case u'&': layout = u'?'; break;
            case u'\'': layout = 0x044D; break;
            case u',': layout = 0x0431; break;
            case u'.': layout = 0x044E; break;
            case u'/': layout = u'.'; break;
            case u':': layout = 0x0416; break;
            case u';': layout = 0x0436; break;
            case u'<': layout = 0x0411; break;
            case u'>': layout = 0x042E; break;
            case u'?': layout = u','; break;
            case u'@': layout = u'"'; break;
            case u'[': layout = 0x0445; break;
            case u']': layout = 0x044A; break;
            case u'^': layout = u':'; break;
            case u'`': layout = 0x0451; break;
            case u'{': layout = 0x0425; break;
            case u'|': layout = u'/'; break;
            case u'}': layout = 0x042A; break;
            case u'~': layout = 0x0401; break;
            default: break;
            }
        }
        table[c - 0x20] = {layout, c};
    }
    // The printable characters 0x20 to 0x7E fill places 0 to 94. This last pair, with a zero latin
    // member, is the end mark that stops the loops of ToLat and ToRus.
    table[95] = {0, 0};
    return table;
}

constexpr std::array<KeyboardPair, 96> kKeyboardTable = makeKeyboardTable();

// The test against 0x80 comes first because isalnum takes only values of an unsigned char. A
// letter beyond ASCII therefore counts as a word boundary in ReplaceWord.
bool isCWordChar(char16_t c) { return (c < 0x80 && std::isalnum(int(c))) || c == u'_'; }

// Turns null into an empty view, so callers need one test for both null and empty text.
std::u16string_view view(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

Text newText(std::u16string_view s) {
    Text t(new char16_t[s.size() + 1]);
    std::copy(s.begin(), s.end(), t.get());
    t[s.size()] = 0;
    return t;
}

// Made once and kept for the life of the process. With it strtod_l takes a point as the decimal
// sign whatever locale the host has set.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

} // namespace

const KeyboardPair* KeyboardLayoutTable() { return kKeyboardTable.data(); }

// These tests follow the LC_CTYPE of the current C locale, so their answers can change with
// setlocale. A true answer is some nonzero value, not necessarily 1.
int FsIsAlNum(char16_t c) { return std::iswalnum(wint_t(c)); }
int FsIsAlpha(char16_t c) { return std::iswalpha(wint_t(c)); }
int FsIsCntrl(char16_t c) { return std::iswcntrl(wint_t(c)); }
int FsIsDigit(char16_t c) { return std::iswdigit(wint_t(c)); }
int FsIsGraph(char16_t c) { return std::iswgraph(wint_t(c)); }
int FsIsLower(char16_t c) { return std::iswlower(wint_t(c)); }
int FsIsPrint(char16_t c) { return std::iswprint(wint_t(c)); }
int FsIsPunct(char16_t c) { return std::iswpunct(wint_t(c)); }
int FsIsSpace(char16_t c) { return std::iswspace(wint_t(c)); }
int FsIsUpper(char16_t c) { return std::iswupper(wint_t(c)); }
int FsIsXDigit(char16_t c) { return std::iswxdigit(wint_t(c)); }
int FsIsSymbol(char16_t c) { return (FsIsAlNum(c) || FsIsDigit(c) || FsIsPrint(c)) ? 1 : 0; }

// A letter whose case pair lies outside the 16-bit range keeps its case.
char16_t ToUpper(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;  // most names are ASCII
    // QChar maps one character to exactly one, independently of the locale, so the in-place
    // converters below never change a text's length.
    const char16_t u = QChar(c).toUpper().unicode();
    return QChar::isSurrogate(u) ? c : u;
}
char16_t ToLover(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    const char16_t l = QChar(c).toLower().unicode();
    return QChar::isSurrogate(l) ? c : l;
}

void NationalToUpper(char16_t* text) {
    if (!text) return;
    for (; *text; ++text) *text = ToUpper(*text);
}
void NationalToLower(char16_t* text) {
    if (!text) return;
    for (; *text; ++text) *text = ToLover(*text);
}
void NationalToUpper(o1::string& text) {
    for (std::size_t i = 0; i < text.length(); ++i) text[i] = ToUpper(text[i]);
}
void NationalToLower(o1::string& text) {
    for (std::size_t i = 0; i < text.length(); ++i) text[i] = ToLover(text[i]);
}

// Comparing lengths first is valid for the inexact case too, because lowering works character by
// character. The lowering is done on copies, so the arguments keep their case.
bool AreStringsEq(const o1::string& a, const o1::string& b, bool exact) {
    if (a.empty() && b.empty()) return true;
    if (a.length() != b.length()) return false;
    if (exact) return a == b;
    o1::string la = a, lb = b;
    NationalToLower(la);
    NationalToLower(lb);
    return la == lb;
}

// The first pair with this layout character wins; a character that no pair holds comes back
// unchanged. For example ф gives 'a', and '.' gives '/', the key that types a point in the Russian
// layout.
char16_t ToLat(char16_t c) {
    for (const KeyboardPair* p = KeyboardLayoutTable(); p->latin; ++p)
        if (p->layout == c) return p->latin;
    return c;
}

char16_t ToRus(char16_t c) {
    for (const KeyboardPair* p = KeyboardLayoutTable(); p->latin; ++p)
        if (p->latin == c) return p->layout;
    return c;
}

std::size_t FsStrLen(const char16_t* text) { return view(text).size(); }

// `size` counts the terminator, so a longer source is cut: size 4 with "abcdef" stores "abc". A
// null source stores an empty text; null is returned only when there is nowhere to write.
char16_t* SafeStrCpy(char16_t* dst, unsigned size, const char16_t* src) {
    if (!dst || size == 0) return nullptr;
    const std::u16string_view s = view(src);
    const std::size_t n = std::min<std::size_t>(s.size(), size - 1);
    std::copy(s.begin(), s.begin() + n, dst);
    dst[n] = 0;
    return dst;
}

// The array has room for at least minLength characters and a terminator, so the caller can
// lengthen the text in place: "ab" with minLength 5 gets 6 elements.
Text FsStrDup(const char16_t* text, unsigned minLength) {
    if (!text) return nullptr;
    const std::u16string_view s(text);
    const std::size_t room = std::max<std::size_t>(s.size(), minLength) + 1;
    // The parentheses zero the whole array. The copy below brings no terminator, so the text's end
    // comes from here.
    Text t(new char16_t[room]());
    std::copy(s.begin(), s.end(), t.get());
    return t;
}

namespace {
// Mode 'E' trims only the end, 'H' only the beginning, any other value both. With both, "  ab "
// gives begin 2 and end 4, so "ab" and length 2. Only the blank itself is trimmed, not tabs; a
// text of blanks becomes empty.
template <typename Ch>
std::size_t clearSpaces(const Ch* src, Ch* dst, int mode) {
    std::size_t begin = 0, end = std::char_traits<Ch>::length(src);
    if (mode != 'E')
        while (begin < end && src[begin] == Ch(' ')) ++begin;
    if (mode != 'H')
        while (end > begin && src[end - 1] == Ch(' ')) --end;
    // src and dst may be the same buffer: the copy moves towards the start.
    for (std::size_t i = begin; i < end; ++i) dst[i - begin] = src[i];
    dst[end - begin] = 0;
    return end - begin;
}
} // namespace

// The result is 0 in every case; the length comes only from the 16-bit version.
int ClearSpacesInStringA(const char* src, char* dst, char mode) {
    if (!src || !dst) return 0;
    clearSpaces(src, dst, mode);
    return 0;
}

int ClearSpacesInStringT(const char16_t* src, char16_t* dst, char16_t mode) {
    if (!src || !dst) return 0;
    return int(clearSpaces(src, dst, int(mode)));
}

// Cuts at the first line feed only: "A\nB\nC" gives "A" and "B\nC". The result tells whether there
// was any text, so it is true for a text without a line feed, with `second` empty.
bool SplitTipsHint(const char16_t* text, o1::string& first, o1::string& second) {
    const std::u16string_view t = view(text);
    if (t.empty()) {
        first = o1::string();
        second = o1::string();
        return false;
    }
    const std::size_t lf = t.find(u'\n');
    if (lf == std::u16string_view::npos) {
        first = o1::string(t);
        second = o1::string();
    } else {
        first = o1::string(t.substr(0, lf));
        second = o1::string(t.substr(lf + 1));
    }
    return true;
}

void ReplaceWord(o1::string& text, const o1::string& word, const o1::string& replacement) {
    if (word.empty() || word.length() >= text.length()) return;
    // The work is done on a copy and `text` is assigned only at the end, so `replacement` may be
    // the same object as `text`.
    std::u16string s = text.u16();
    const std::u16string& w = word.u16();
    std::size_t pos = 0;
    while ((pos = s.find(w, pos)) != std::u16string::npos) {
        const std::size_t after = pos + w.size();
        const bool startOk = pos == 0 || !isCWordChar(s[pos - 1]);
        const bool endOk = after >= s.size() || !isCWordChar(s[after]);
        // Both neighbours must be outside the word: with the word "ab", "ab+abc" has its first
        // "ab" replaced and keeps "abc".
        if (startOk && endOk) {
            s.replace(pos, w.size(), replacement.u16());
            // The search goes on behind the inserted text. Without this a replacement that
            // contains the word, such as "a+a" for "a", would be found again without end.
            pos += replacement.length();
        } else {
            pos = after;
        }
    }
    text = o1::string(std::move(s));
}

// Parts count from 1. For "10.2.7" part 2 skips one point and gives 2; part 4 finds too few points
// and gives 0. An empty version or part 0 gives -1, which sets "no version" apart from "part not
// there".
int GetVersionPart(const char16_t* version, unsigned n) {
    const std::u16string_view v = view(version);
    if (v.empty() || n == 0) return -1;
    std::size_t at = 0;
    for (unsigned dots = 1; dots < n; ++dots) {
        const std::size_t dot = v.find(u'.', at);
        if (dot == std::u16string_view::npos) return 0;
        at = dot + 1;
    }
    // _wtoi: optional blanks and sign, then decimal digits.
    long long result = 0;
    std::size_t i = at;
    while (i < v.size() && (v[i] == u' ' || v[i] == u'\t')) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
    while (i < v.size() && v[i] >= u'0' && v[i] <= u'9' && result < 0x7FFFFFFF) result = result * 10 + (v[i++] - u'0');
    return int(negative ? -result : result);
}

// Counts line feeds plus one, so a closing line feed adds an empty line: "a\n" has 2 lines.
int TextLinesCount(const char16_t* text) {
    const std::u16string_view t = view(text);
    if (t.empty()) return 0;
    return int(std::count(t.begin(), t.end(), u'\n')) + 1;
}

void RemoveLastZeros(char16_t* text) {
    if (!text) return;
    std::size_t n = FsStrLen(text);
    const std::u16string_view t(text, n);
    // Without a decimal sign the zeros are part of the value: "100" must not become "1".
    if (t.find(u',') == std::u16string_view::npos && t.find(u'.') == std::u16string_view::npos) return;
    while (n > 0 && text[n - 1] == u'0') --n;
    // A decimal sign left bare goes as well: "3.000" shrinks to "3." and then to "3", while
    // "2.500" stops at "2.5".
    if (n > 0 && (text[n - 1] == u'.' || text[n - 1] == u',')) --n;
    text[n] = 0;
}

// Unlike RemoveLastZeros this keeps one zero of a closing run and looks only for a point: "1.5000"
// becomes "1.50", "1.000" becomes "1.0", and "2.50" stays.
void CutTerminalZeros(char16_t* text) {
    if (!text) return;
    const std::u16string_view t(text);
    const std::size_t dot = t.find(u'.');
    if (dot == std::u16string_view::npos) return;
    std::size_t n = t.size();
    while (n > dot + 2 && text[n - 1] == u'0' && text[n - 2] == u'0') --n;
    text[n] = 0;
}

// The result speaks of replaced signs only. "1.50" with toPoint and removeZeros becomes "1.5" yet
// gives false, as no comma was found.
bool ReplaceCommaPoint(char16_t* text, bool toPoint, bool removeZeros) {
    if (!text || !*text) return false;
    const char16_t from = toPoint ? u',' : u'.';
    const char16_t to = toPoint ? u'.' : u',';
    bool replaced = false;
    for (char16_t* p = text; *p; ++p)
        if (*p == from) {
            *p = to;
            replaced = true;
        }
    if (removeZeros) RemoveLastZeros(text);
    return replaced;
}

namespace {

bool numberChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' || c == u'_';
}

// The characters at `p` that strtod could take as one number, whatever their count: a sign, then
// letters, digits, points and underscores, a sign straight after an exponent letter, and the
// parenthesised tail of "nan(...)". Taking more than the number never matters: strtod stops there.
std::size_t numberRun(const char16_t* p) {
    std::size_t n = (*p == u'+' || *p == u'-') ? 1 : 0;
    // The place after the sign. It keeps the sign from being taken for an exponent letter and is
    // where "nan" must begin.
    const std::size_t digits = n;
    for (;; ++n) {
        const char16_t c = p[n];
        if (numberChar(c)) continue;
        // Setting bit 0x20 folds ASCII capitals, so 'E' and 'P' count too. In "1e-5" the minus
        // follows 'e' and is taken; in "1-2" it follows a digit and the run ends after "1".
        const char16_t before = n > digits ? char16_t(p[n - 1] | 0x20) : 0;
        if ((c == u'+' || c == u'-') && (before == u'e' || before == u'p')) continue;
        if (c == u'(' && n - digits == 3 && (p[digits] | 0x20) == u'n' && (p[digits + 1] | 0x20) == u'a' &&
            (p[digits + 2] | 0x20) == u'n') {
            std::size_t close = n + 1;
            while (numberChar(p[close])) ++close;
            // The loop's own step then passes the parenthesis: in "nan(12)" close is 6 and the run
            // becomes 7. Without a closing parenthesis the run ends before the opening one.
            if (p[close] == u')') n = close;
            else break;
            continue;
        }
        break;
    }
    return n;
}

} // namespace

double FsWcsToD(const char16_t* text, const char16_t** end) {
    // Set before anything is read, so when no number is found `end` points at the start of the
    // text, before any blanks.
    if (end) *end = text;
    if (!text) return 0;
    const char16_t* p = text;
    while (*p && std::iswspace(wint_t(*p))) ++p;
    // strtod reads only ASCII: the run it may use is copied out whole, however long the number is.
    const std::size_t run = numberRun(p);
    std::string narrow(run, '\0');
    for (std::size_t i = 0; i < run; ++i) narrow[i] = char(p[i]);
    char* stop = nullptr;
    const double value = strtod_l(narrow.c_str(), &stop, cLocale());
    const std::size_t used = std::size_t(stop - narrow.c_str());
    // Each character was copied to one byte, so the count of bytes strtod_l used is also the
    // distance from `p`.
    if (used > 0 && end) *end = p + used;
    return used > 0 ? value : 0.0;
}

// Takes a comma or a point as the decimal sign, and the number must reach the end of the text:
// "1,5" gives 1.5, but "12 " fails. `value` is written even on failure, as 12 is for "12 "; only a
// null text leaves it alone.
bool ConvertStringToDouble(const char16_t* text, double& value) {
    if (!text) return false;
    std::u16string copy(text);
    for (char16_t& c : copy)
        if (c == u',') c = u'.';
    const char16_t* end = nullptr;
    value = FsWcsToD(copy.c_str(), &end);
    // The last test rejects an empty text, where `end` already stands on the terminator though
    // nothing was read.
    return end && *end == 0 && end != copy.c_str();
}

// An empty field returns here and leaves `value` as it was, whereas ConvertStringToDouble would
// set it to 0.
bool GetDoubleValueFromEdit(const char16_t* windowText, double& value) {
    if (!windowText || !*windowText) return false;
    return ConvertStringToDouble(windowText, value);
}

void CombineTextWithNumber(o1::string& text, double x) {
    if (text.empty()) return;
    // "%f" writes the largest double with 309 digits before the decimal sign and 6 after it, 317
    // characters with a minus, so 400 is enough for both buffers.
    char number[400];
    std::snprintf(number, sizeof number, "%f", x);
    char16_t wide[400];
    std::size_t n = 0;
    for (; number[n]; ++n) wide[n] = char16_t(number[n]);
    wide[n] = 0;
    RemoveLastZeros(wide);
    const char16_t* word = LoadResString(583, LibraryModule());
    text.append(u" (");
    text.append(word ? word : u"");
    text.append(u" ");
    text.append(wide);
    text.append(u")");
}

// Null when the string is missing or empty, when `arg` is null, or when the format does not take
// one text. The result is an array of its own, so it outlasts the ring slot that held the format.
Text CombineTextWithFormat(unsigned id, ModuleHandle module, const char16_t* arg) {
    const char16_t* format = LoadResString(id, module);
    if (!format || !*format || !arg) return nullptr;
    const auto out = FormatChecked(format, {FormatArg(std::u16string_view(arg))});
    return out ? newText(*out) : nullptr;
}

// The format must take two texts, used in the order first, second; otherwise the result is null.
Text CombineTwoTextWithFormat(unsigned id, ModuleHandle module, const char16_t* first, const char16_t* second) {
    const char16_t* format = LoadResString(id, module);
    if (!format || !*format || !first || !second) return nullptr;
    const auto out = FormatChecked(format, {FormatArg(std::u16string_view(first)), FormatArg(std::u16string_view(second))});
    return out ? newText(*out) : nullptr;
}

const char16_t* FSysMakeUniqueVarName(long& counter) {
    static char16_t buffer[32];
    // The host's counter is 32 bits and wraps as the host's did.
    counter = long(std::int32_t(std::uint32_t(counter) + 1u));
    // At most 11 characters, for -2147483648, the value that follows 2147483647. With the 'v' and
    // the terminator that fits the 32 places.
    const std::string digits = std::to_string(counter);
    buffer[0] = u'v';
    std::size_t i = 0;
    for (; i < digits.size(); ++i) buffer[i + 1] = char16_t(digits[i]);
    buffer[i + 1] = 0;
    return buffer;
}

// Puts the new name in front of what `name` holds: counter 41 and "_x" give "v42_x".
void FSysMakeUniqueVarName(long& counter, o1::string& name) {
    name.insert(0, o1::string(FSysMakeUniqueVarName(counter)));
}

// Raises the counter to the number in a name already in use, so that the next generated name
// differs: "v57" with counter 41 sets 57, and the next name is "v58". Other names and lower
// numbers change nothing.
void FSysAnalyzeUniqueVarName(long& counter, const char16_t* name) {
    if (!name || name[0] != u'v' || !name[1]) return;
    const char16_t* end = nullptr;
    const double value = FsWcsToD(name + 1, &end);
    if (!end || *end != 0 || end == name + 1) return;
    // The upper bound, 2 to the power 31, keeps the counter in its 32-bit range. A NaN read from
    // the name fails the comparisons and an infinity fails the bound, so neither is converted.
    if (value > double(counter) && value < 2147483648.0) counter = long(value);
}

// The buffer holds texts one after another, each with its terminator, and an empty text closes the
// list: "ab", "c" and the empty text count as 2. That closing text must be there, as no size
// limits the walk.
int GetMultipleStringCount(const char16_t* buffer) {
    if (!buffer) return 0;
    int count = 0;
    while (*buffer) {
        buffer += FsStrLen(buffer) + 1;
        ++count;
    }
    return count;
}

// Appends at the list's closing empty text. With "ab" held, the walk stops at 3; adding "cd" needs
// 3 + 2 + 2 = 7 places, so size 8 accepts it and size 6 gives false with the buffer unchanged. An
// empty `text` leaves the list as it was.
bool AddMultipleString(char16_t* buffer, const char16_t* text, unsigned size) {
    if (!buffer || !text || size == 0) return false;
    const std::size_t length = FsStrLen(text);
    std::size_t at = 0;
    while (at < size && buffer[at]) {
        while (at < size && buffer[at]) ++at;
        ++at;
    }
    // The text, its terminator and the list's closing empty text must all fit; a list cut short
    // would lose its end marker and make the next walk run past the buffer.
    if (at + length + 2 > size) return false;
    std::copy(text, text + length, buffer + at);
    buffer[at + length] = 0;
    buffer[at + length + 1] = 0;
    return true;
}

} // namespace ornil2
