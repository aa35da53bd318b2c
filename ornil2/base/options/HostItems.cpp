/*
 * Moves option values between three forms: the text kept in the configuration, the value used by
 * the program, and a record in a binary stream. Parse turns text into a value and Pack does the
 * reverse, while Read and Write handle the stream and must agree on field order. The pen items
 * share a splitter for comma-separated text and a table of style names loaded from the string
 * resources. File names go through the smart file name service. Assignments to pens and arrays
 * compare first, so that an equal value does not mark the item modified. Two project items also
 * remember their previous value for an undo.
 */
#include "ornil2/base/options/HostItems.h"

#include "ornil2/base/FileNames.h"
#include "ornil2/base/FileServices.h"
#include "ornil2/base/options/IniOpt.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Returns a view into the caller's text, which has to outlive it.
std::u16string_view skipBlanks(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    return s;
}

// Works character by character, so the length stays the same and prefix lengths taken afterwards
// still fit.
std::u16string upper(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) c = o1::ToUpperChar(c);
    return out;
}

// A pen text's three parts, split at its first two commas; a part is absent when its comma is.
struct PenParts {
    std::u16string colour, width, style;
    bool hasWidth = false, hasStyle = false;
    // Blanks after a comma stay in the part, and further commas stay in the style. For "1 2 3, 5"
    // the colour is "1 2 3", the width " 5", and hasStyle stays false.
    explicit PenParts(std::u16string_view text) {
        const std::size_t first = text.find(u',');
        colour = text.substr(0, first);
        if (first == std::u16string_view::npos) return;
        hasWidth = true;
        const std::size_t second = text.find(u',', first + 1);
        // Without a second comma the count is npos, which takes the rest of the text.
        width = text.substr(first + 1, second == std::u16string_view::npos ? second : second - first - 1);
        if (second == std::u16string_view::npos) return;
        hasStyle = true;
        style = text.substr(second + 1);
    }
};

// Leading blanks, then decimal digits up to the first other character; 0 without digits. A width
// is one byte: what it keeps of a larger number (256 would be 0, no pen at all) counts as no width.
int leadingWidth(std::u16string_view s) {
    s = skipBlanks(s);
    long v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') break;
        v = std::min(v * 10 + (c - u'0'), 0x7FFFFFFFL);
    }
    // 300 keeps 44, while 512 keeps 0 and sends the callers on to the default text's width.
    return int(v & 0xFF);
}

// Compares only as many characters as the shorter text has, so an abbreviation matches, and so
// does a longer text that begins with the keyword. With the keyword ABC, "a" and "abcd" match and
// "abd" does not. An empty part never matches.
bool isKeyword(std::u16string_view part) {
    const std::u16string text = upper(skipBlanks(part));
    const std::u16string& keyword = GetPenStyleNames().keyword;
    const std::size_t n = std::min(text.size(), keyword.size());
    return !text.empty() && text.compare(0, n, keyword, 0, n) == 0;
}

// The range check keeps a style byte read from a stream from indexing past the table; an unknown
// style gives an empty name.
std::u16string styleName(int style) {
    const PenStyleNames& names = GetPenStyleNames();
    return style >= 0 && style < int(names.names.size()) ? names.names[std::size_t(style)] : std::u16string();
}

// COLORREF holds red in its lowest byte, so 0x0000FF gives "255 0 0".
std::u16string rgbText(COLORREF c) { return CFormat("%d %d %d", GetRValue(c), GetGValue(c), GetBValue(c)); }

// A stored file name: a smart file name's record in streams newer than `version`, a plain text in
// older ones. False when the stream failed.
bool readStoredName(o1::reader& in, std::int32_t version, std::u16string& name) {
    if (in.version() > version) return GetSmartFileNameService().Read(in, name);
    Text text(o1::ReadTCHAR(in));
    // Checked before name is assigned, so on failure the caller's string is untouched.
    if (!in.good()) return false;
    name = text ? text.get() : u"";
    return true;
}

} // namespace

// Loads the table once, at the first call. String 500 is the keyword, and 501 onwards are the
// names in order of style number. The keyword is uppercased here because isKeyword compares it as
// it stands. The names keep the resource's case, so they have to be in capitals there for
// FindPenStyle to match them.
const PenStyleNames& GetPenStyleNames() {
    static const PenStyleNames table = [] {
        PenStyleNames t;
        for (unsigned i = 0; i < t.names.size(); ++i) {
            const char16_t* name = LoadResString(501 + i, LibraryModule());
            // A missing string leaves an empty entry, so later names keep their style numbers.
            t.names[i] = name ? name : u"";
        }
        const char16_t* keyword = LoadResString(500, LibraryModule());
        t.keyword = upper(keyword ? keyword : u"");
        return t;
    }();
    return table;
}

// Finds the first name that begins with the given text, ignoring blanks around it and the case of
// its letters. With names AB and ABC, "a" gives 0, "abc" gives 1 and "abcd" gives -1. An empty
// text begins every name and gives 0.
int FindPenStyle(std::u16string_view text) {
    text = skipBlanks(text);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
    const std::u16string wanted = upper(text);
    const PenStyleNames& names = GetPenStyleNames();
    for (unsigned i = 0; i < names.names.size(); ++i)
        if (names.names[i].compare(0, wanted.size(), wanted) == 0 && names.names[i].size() >= wanted.size())
            return int(i);
    return -1;
}

// ---------------------------------------------------------------- GrPenCfg

void GrPenCfg::Parse() {
    // Colour, width and style fall back to the default text separately. A value of "255 0 0" with
    // a default of "0 0 0, 2, X" keeps its own colour and takes width 2 and style X from the
    // default.
    const PenParts value(GetValueText() ? GetValueText() : u"");
    const PenParts fallback(DefaultText());
    COLORREF colour = 0;
    if (!ParseColor(colour, value.colour.c_str(), fallback.colour.c_str())) colour = 0;
    int width = value.hasWidth ? leadingWidth(value.width) : 0;
    if (width == 0 && fallback.hasWidth) width = leadingWidth(fallback.width);
    // Width 0 stands for "not found" up to here, so the last resort is 1.
    if (width == 0) width = 1;
    int style = value.hasStyle ? FindPenStyle(value.style) : -1;
    if (style < 0 && fallback.hasStyle) style = FindPenStyle(fallback.style);
    if (style < 0) style = PS_SOLID;
    pen_.color = colour;
    pen_.width = static_cast<unsigned char>(width);
    pen_.style = static_cast<unsigned char>(style);
    // The screen setters run after the plain fields and have the last word on them; Read instead
    // puts the fields back afterwards.
    pen_.SetScreenColor(colour);
    pen_.SetScreenWidth(static_cast<unsigned char>(width));
}

void GrPenCfg::Pack() {
    // The text carries the screen colour and width, whereas Write stores the drawing values.
    setText(rgbText(pen_.GetScreenColor()) + u", " + CFormat("%d", pen_.GetScreenWidth()) + u", " +
            styleName(pen_.style));
}

void GrPenCfg::Read(o1::reader& in) {
    std::uint32_t colour = 0;
    unsigned char width = 0, style = 0;
    in >> colour >> width >> style;
    // The fields went into locals, so a record cut short leaves the pen as it was.
    if (!in.good()) return;
    pen_.color = colour;
    pen_.width = width;
    pen_.style = style;
    pen_.SetScreenColor(colour);
    pen_.SetScreenWidth(width);
    // The drawing values stay what was stored, also in paper mode.
    pen_.color = colour;
    pen_.width = width;
}

// Read takes the fields in this same order and these same widths: a 32-bit colour, then two bytes.
void GrPenCfg::Write(o1::writer& out) { out << std::uint32_t(pen_.color) << pen_.width << pen_.style; }

GrPen& GrPenCfg::operator=(const GrPen& pen) {
    // The comparison has to come before the copy. An equal pen leaves the flag as it is; it is
    // never cleared here.
    if (pen != pen_) SetModified(true);
    pen_ = pen;
    return pen_;
}

// ---------------------------------------------------------------- GrPhantomCfg

void GrPhantomCfg::Parse() {
    const PenParts value(GetValueText() ? GetValueText() : u"");
    const PenParts fallback(DefaultText());
    std::uint32_t flags = phantom_.GetFlags();
    // Colour: the keyword makes it the object's alone; else a colour text, the default's next.
    COLORREF colour = 0;
    auto colourOf = [&](const std::u16string& part) {
        if (isKeyword(part)) {
            colour = 0;
            // A plain assignment, which drops the width and style bits carried over from the
            // phantom. The steps below only add bits, so the colour has to be settled first.
            flags = kColorByObject;
            return true;
        }
        // No fallback is passed, because the default's colour part goes through this function
        // itself and may be the keyword too.
        return ParseColor(colour, part.c_str(), nullptr);
    };
    if (!colourOf(value.colour) && !colourOf(fallback.colour)) colour = 0;
    int width = 0;
    auto widthOf = [&](const PenParts& parts) {
        if (!parts.hasWidth) return;
        if (isKeyword(parts.width)) {
            flags |= kWidthByObject;
            // Any width but 0 will do here: it keeps the default text from being consulted and
            // replacing the choice.
            width = 1;
        } else {
            width = leadingWidth(parts.width);
        }
    };
    widthOf(value);
    if (width == 0) widthOf(fallback);
    if (width == 0) width = 1;
    int style = -1;
    auto styleOf = [&](const PenParts& parts) {
        if (!parts.hasStyle) return;
        if (isKeyword(parts.style)) {
            flags |= kStyleByObject;
            // Not negative, so the default's style is not looked up after the keyword was found.
            style = PS_SOLID;
        } else {
            style = FindPenStyle(parts.style);
        }
    };
    styleOf(value);
    if (style < 0) styleOf(fallback);
    if (style < 0) style = PS_SOLID;
    phantom_.color = colour;
    phantom_.width = static_cast<unsigned char>(width);
    phantom_.style = static_cast<unsigned char>(style);
    phantom_.SetFlags(flags);
}

void GrPhantomCfg::Pack() {
    const std::u16string& keyword = GetPenStyleNames().keyword;
    std::u16string text = phantom_.IsColorByObject() ? keyword + u"," : rgbText(phantom_.color) + u",";
    // The comma is written for the keyword as well, since Parse tells the parts by position. A red
    // phantom whose width follows the object gives "255 0 0,", the keyword, a comma and the style
    // name.
    text += phantom_.IsWidthByObject() ? keyword + u"," : CFormat("%d,", phantom_.width);
    text += phantom_.IsStyleByObject() ? keyword : styleName(phantom_.style);
    setText(text);
}

void GrPhantomCfg::Read(o1::reader& in) {
    unsigned short flags = 0;
    in >> flags;
    if (!in.good()) return;
    // The flags are set first because they decide which fields follow. A field left to the object
    // is not in the stream, and the phantom keeps its present value for it.
    phantom_.SetFlags(flags);
    std::uint32_t colour = 0;
    unsigned char width = 0, style = 0;
    if (!(flags & kColorByObject) && (in >> colour).good()) phantom_.color = colour;
    if (!(flags & kWidthByObject) && (in >> width).good()) phantom_.width = width;
    if (!(flags & kStyleByObject) && (in >> style).good()) phantom_.style = style;
}

void GrPhantomCfg::Write(o1::writer& out) {
    const std::uint32_t flags = phantom_.GetFlags();
    // Only the low 16 bits of the flags are stored, matching the unsigned short in Read.
    out << static_cast<unsigned short>(flags);
    if (!(flags & kColorByObject)) out << std::uint32_t(phantom_.color);
    if (!(flags & kWidthByObject)) out << phantom_.width;
    if (!(flags & kStyleByObject)) out << phantom_.style;
}

GrPhantom& GrPhantomCfg::operator=(const GrPhantom& phantom) {
    // An equal phantom is neither copied nor marked as modified.
    if (phantom != phantom_) {
        SetModified(true);
        phantom_ = phantom;
    }
    return phantom_;
}

// ---------------------------------------------------------------- ItFileNameCfg

void ItFileNameCfg::resolve(std::u16string name) {
    // Replaces the item's text with the path the service finds. When it finds none, the name is
    // dropped for the default file in the system folder, or for an empty text if that path cannot
    // be built.
    std::u16string resolved;
    if (GetSmartFileNameService().Resolve(name.c_str(), kSearchOrder, resolved)) {
        SetValueText(resolved.c_str());
        return;
    }
    Text full = MakeFullPath(GetSystemSysPath(), default_.GetNum(), module_);
    SetValueText(full ? full.get() : u"");
}

void ItFileNameCfg::Parse() { resolve(GetValueText() ? GetValueText() : u""); }

void ItFileNameCfg::Read(o1::reader& in) {
    std::u16string name;
    // A failed read leaves the present file name alone instead of resolving an empty one.
    if (readStoredName(in, 0x5600000, name)) resolve(name);
}

void ItFileNameCfg::Write(o1::writer& out) { GetSmartFileNameService().Write(out, GetValueText()); }

o1::string ItFileNameCfg::operator=(const char16_t* name) {
    assignText(name, false);
    // Returns a fresh copy of the text the item now holds, not the argument.
    return o1::string(GetValueText() ? GetValueText() : u"");
}

// ---------------------------------------------------------------- BoSArrayCfg

bool BoSArrayCfg::operator!=(const SArray<float>& values) const {
    // Comparing the counts first keeps the loop inside both arrays. The values are compared
    // exactly, without a tolerance.
    if (values.Count() != values_.Count()) return true;
    for (unsigned i = 0; i < values.Count(); ++i)
        if (values[i] != values_[i]) return true;
    return false;
}

BoSArrayCfg& BoSArrayCfg::operator=(const SArray<float>& values) {
    if (*this != values) {
        SetModified(true);
        values_.SetCArray(values.GetAddr(), values.Count());
    }
    return *this;
}

// Takes over the values only: the other item's modified flag is not copied, and this one's is
// raised just when the values differ.
BoSArrayCfg& BoSArrayCfg::operator=(const BoSArrayCfg& other) { return *this = other.values_; }

void BoSArrayCfg::Parse() {
    values_.Flush();
    const std::u16string text = GetValueText() ? GetValueText() : u"";
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == u' ') ++pos;
        // Ends the loop on trailing blanks, which would otherwise add an empty token as one more
        // number.
        if (pos >= text.size()) break;
        // find gives npos for the last number, and the minimum turns that into the end of the
        // text.
        const std::size_t end = std::min(text.find(u' ', pos), text.size());
        const std::u16string token = text.substr(pos, end - pos);
        values_.Add(float(FsWcsToD(token.c_str(), nullptr)));
        pos = end;
    }
}

void BoSArrayCfg::Pack() {
    std::u16string text;
    // One and a half comes out as "1.500000e+00". The text holds seven significant digits, while
    // Write puts out the floats themselves.
    for (unsigned i = 0; i < values_.Count(); ++i) text += (i ? u" " : u"") + CFormat("%e", double(values_[i]));
    setText(text);
}

void BoSArrayCfg::Read(o1::reader& in) {
    // The old values go before the stream is checked, so a failed read leaves an empty array,
    // unlike the pens, which keep theirs.
    values_.Flush();
    if (!in.good()) return;
    const std::uint32_t count = o1::ReadCOUNT(in, true);
    if (!in.good() || count == 0) return;
    // Refuses a count whose floats would take 2147483647 bytes or more; 536870911 is the largest
    // that passes. The product is formed in 64 bits, as in 32 bits a count of 0x40000000 would
    // wrap to 0.
    if (std::uint64_t(count) * 4 >= 2147483647u) {
        in.setstate(o1::kStateFailed);
        return;
    }
    values_.SetSize(count, true);
    for (std::uint32_t i = 0; i < count; ++i) {
        float v = 0;
        // The values read before a failure stay in the array.
        if (!(in >> v).good()) break;
        values_.Add(v);
    }
}

void BoSArrayCfg::Write(o1::writer& out) {
    o1::WriteCOUNT(out, values_.Count());
    for (unsigned i = 0; i < values_.Count() && out.good(); ++i) out << values_[i];
}

// ---------------------------------------------------------------- BoScrollCfg

void BoScrollCfg::Parse() {
    // The option is stored as a word, which is compared with string 1017; any other text gives 2,
    // hidden.
    const char16_t* visible = LoadResString(1017, LibraryModule());
    value_ = AreStringsEq(o1::string(GetValueText() ? GetValueText() : u""), o1::string(visible ? visible : u""), false)
                 ? 1
                 : 2;
}

// ---------------------------------------------------------------- sheet form library and number

void NameLibPrj::Parse() {
    Text full = MakeFullPath(GetSystemSysPath(), GetValueText() ? GetValueText() : u"");
    // When no full path can be made, the text stays as it was.
    if (full) SetValueText(full.get());
}

void NameLibPrj::Read(o1::reader& in) {
    std::u16string name;
    if (!readStoredName(in, 0x5400004, name)) return;
    std::u16string resolved;
    // There is no default file here, so the result is not tested: whatever Resolve leaves is
    // taken, an empty text if it sets nothing.
    GetSmartFileNameService().Resolve(name.c_str(), ItFileNameCfg::kSearchOrder, resolved);
    SetValueText(resolved.c_str());
}

void NameLibPrj::Write(o1::writer& out) { GetSmartFileNameService().Write(out, GetValueText() ? GetValueText() : u""); }

NameLibPrj& NameLibPrj::operator=(const char16_t* name) {
    // Must be saved before the assignment overwrites the text.
    previous_ = GetValueText() ? GetValueText() : u"";
    assignText(name, true);
    return *this;
}

bool NameLibPrj::UndoNameLib() {
    if (previous_.empty()) return false;
    // The copy is needed because the assignment below overwrites previous_ while still reading its
    // argument. It also makes a second undo bring back the undone name: after A then B, undo gives
    // A, and another gives B.
    const std::u16string previous = previous_;
    *this = previous.c_str();
    return true;
}

ItDoublePrjWithUndo& ItDoublePrjWithUndo::operator=(double v) {
    // Saved even when v equals the present value, so an undo after that changes nothing.
    previous_ = value_;
    assign(v);
    return *this;
}

bool ItDoublePrjWithUndo::UndoNumberForm() {
    // previous_ holds kNone until there is something to go back to. No copy is needed as with the
    // name, since the number is passed by value.
    if (std::abs(previous_ - kNone) <= 1e-300) return false;
    *this = previous_;
    return true;
}

// ---------------------------------------------------------------- resources

HCURSOR LoadLibraryCursor(unsigned id) {
    if (id != 580) return nullptr;
    // A pointing hand, the tip of its finger at the hot spot in the top left corner; '#' black,
    // '.' white, blanks show the screen through.
    static const char* const kHand[32] = {
        ".##.                            ",
        "#..#                            ",
        "#..#                            ",
        "#..#                            ",
        "#..#                            ",
        "#..###                          ",
        "#..#..##                        ",
        "#..#..#.##                      ",
        "#..#..#..#.#                    ",
        "#..#..#..#..#                   ",
        "##..........#                   ",
        "#.#.........#                   ",
        "#...........#                   ",
        "#...........#                   ",
        ".#.........#                    ",
        "..#........#                    ",
        "...#......#                     ",
        "....#.....#                     ",
        "....#######                     ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
    };
    // Built at the first call and kept for the program's life, so callers share one cursor.
    static const CursorData cursor = [] {
        CursorData c;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // x runs to 31 unchecked, so no row of the picture may be shorter than 32
                // characters.
                const char p = kHand[y][x];
                // A row of 32 pixels takes 4 bytes, the leftmost pixel in the highest bit. For x =
                // 10, y = 2 this is byte 9 and bit 0x20.
                const std::size_t byte = std::size_t(y * 4 + x / 8);
                const std::uint8_t bit = std::uint8_t(0x80 >> (x % 8));
                // A blank sets the AND bit, which keeps the screen, and '.' the XOR bit, which
                // gives white. '#' sets neither, so black depends on both masks starting at zero.
                if (p == ' ') c.andMask[byte] |= bit;
                if (p == '.') c.xorMask[byte] |= bit;
            }
        return c;
    }();
    return &cursor;
}

TaResIntArray::TaResIntArray(int first, int count) : SArray<int>(unsigned(count)) {
    // Fills in consecutive numbers: first 501 and count 3 give 501, 502, 503. A count of 0 leaves
    // the array empty.
    for (int i = 0; i < count; ++i) Add(first + i);
}

const SysColorIdTables& GetSysColorIdTables() {
    // Built at the first call; the reference stays valid from then on.
    static const SysColorIdTables tables;
    return tables;
}

} // namespace ornil2
