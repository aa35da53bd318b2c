/*
 * Edits UTF-16 text held in one std::u16string and converts it to and from windows-1251 bytes. The
 * editing methods change the text in place and return the object, so calls can be chained. Null
 * pointers count as empty text, and positions past the end are clamped or ignored before they
 * reach std::u16string, which would throw. Case mapping and code page conversion go one 16-bit
 * unit at a time through the free functions here.
 */
#include "outside/ornil1/String.h"

#include <algorithm>

namespace outside::ornil1 {

namespace {

// Upper half of windows-1251: 0x80..0xBF here, 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

char16_t Cp1251ToUnicode(unsigned char byte) {
    if (byte < 0x80) return byte;
    if (byte >= 0xC0) return char16_t(0x0410 + (byte - 0xC0));
    return kCp1251High[byte - 0x80];
}

unsigned char UnicodeToCp1251(char16_t ch) {
    if (ch < 0x80) return static_cast<unsigned char>(ch);
    if (ch >= 0x0410 && ch <= 0x044F) return static_cast<unsigned char>(0xC0 + (ch - 0x0410));
    // Searches the table the other way round: 0x0451 is found at index 56 and gives 0x80 + 56 =
    // 0xB8.
    for (int i = 0; i < 64; ++i)
        if (kCp1251High[i] == ch) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

char16_t ToUpperChar(char16_t ch) {
    if (ch >= u'a' && ch <= u'z') return char16_t(ch - 32);
    // 0x00F7 is the division sign, which sits among the letters and has no case; 0x00D7, the
    // multiplication sign, is its counterpart in ToLowerChar.
    if (ch >= 0x00E0 && ch <= 0x00FE && ch != 0x00F7) return char16_t(ch - 32);
    if (ch == 0x00FF) return 0x0178;
    if (ch >= 0x0430 && ch <= 0x044F) return char16_t(ch - 32);
    // This Cyrillic block lies 80 below, not 32: 0x0451 becomes 0x0401.
    if (ch >= 0x0450 && ch <= 0x045F) return char16_t(ch - 80);
    if (ch == 0x0491) return 0x0490;
    return ch;
}

char16_t ToLowerChar(char16_t ch) {
    if (ch >= u'A' && ch <= u'Z') return char16_t(ch + 32);
    if (ch >= 0x00C0 && ch <= 0x00DE && ch != 0x00D7) return char16_t(ch + 32);
    if (ch == 0x0178) return 0x00FF;
    if (ch >= 0x0410 && ch <= 0x042F) return char16_t(ch + 32);
    if (ch >= 0x0400 && ch <= 0x040F) return char16_t(ch + 80);
    if (ch == 0x0490) return 0x0491;
    return ch;
}

string& string::assign(const char16_t* text) {
    if (text)
        text_.assign(text);
    else
        text_.clear();
    return *this;
}

string& string::assign(const char16_t* text, size_type n) {
    if (text)
        text_.assign(text, n);
    else
        text_.clear();
    return *this;
}

string& string::append(const char16_t* text) {
    if (text) text_.append(text);
    return *this;
}

string& string::insert(size_type pos, const string& other) {
    text_.insert(std::min(pos, text_.size()), other.text_);
    return *this;
}

string& string::remove(size_type pos, size_type count) {
    if (pos < text_.size()) text_.erase(pos, count);
    return *this;
}

int string::compare(const string& other) const { return sign(text_.compare(other.text_)); }

int string::compare(const char16_t* other) const { return sign(text_.compare(other ? other : u"")); }

string string::substr(size_type pos, size_type count) const {
    if (pos >= text_.size()) return string();
    return string(text_.substr(pos, count));
}

string& string::strip(int kind, char16_t ch) {
    if (kind == Leading || kind == Both) {
        const size_type first = text_.find_first_not_of(ch);
        // Text made only of ch gives npos and is emptied; the trailing pass then finds npos as
        // well and erases from 0.
        text_.erase(0, first == npos ? text_.size() : first);
    }
    if (kind == Trailing || kind == Both) {
        const size_type last = text_.find_last_not_of(ch);
        // For "ab " last is 1, so erasing starts at 2 and keeps "ab".
        text_.erase(last == npos ? 0 : last + 1);
    }
    return *this;
}

string& string::to_upper() {
    std::transform(text_.begin(), text_.end(), text_.begin(), ToUpperChar);
    return *this;
}

string& string::to_lower() {
    std::transform(text_.begin(), text_.end(), text_.begin(), ToLowerChar);
    return *this;
}

std::string string::get_str() const {
    std::string out;
    out.reserve(text_.size());
    for (char16_t ch : text_) out.push_back(static_cast<char>(UnicodeToCp1251(ch)));
    return out;
}

string& string::set_str(std::string_view text) {
    text_.clear();
    text_.reserve(text.size());
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative.
    for (char c : text) text_.push_back(Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return *this;
}

} // namespace outside::ornil1
