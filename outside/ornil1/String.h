#pragma once
// The base library's text: UTF-16 code units, length counted in 16-bit characters, because stored
// sizes and hashes of the host's files are taken over those units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace outside::ornil1 {

class string {
public:
    using size_type = std::size_t;
    static constexpr size_type npos = size_type(-1);

    string() = default;
    string(const char16_t* text) { assign(text); }
    string(const char16_t* text, size_type n) : text_(text ? std::u16string(text, n) : std::u16string()) {}
    string(std::u16string text) : text_(std::move(text)) {}
    string(std::u16string_view text) : text_(text) {}

    string& assign(const char16_t* text);
    string& assign(const char16_t* text, size_type n);
    string& assign(const string& other) { text_ = other.text_; return *this; }
    string& append(const char16_t* text);
    string& append(const string& other) { text_ += other.text_; return *this; }
    string& append(char16_t ch) { text_ += ch; return *this; }
    // Insertion at a position past the end appends.
    string& insert(size_type pos, const string& other);
    // A count of npos (-1) removes up to the end; a position past the end removes nothing.
    string& remove(size_type pos, size_type count = npos);

    const char16_t* c_str() const { return text_.c_str(); }
    size_type length() const { return text_.size(); }
    bool is_null() const { return text_.empty(); }
    bool empty() const { return text_.empty(); }
    // Bytes the text takes in a stream: its count and two bytes a character.
    size_type size_of() const { return 4 + 2 * text_.size(); }

    // -1, 0 or 1 by the 16-bit character values.
    int compare(const string& other) const;
    int compare(const char16_t* other) const;
    size_type find(const string& what, size_type from = 0) const { return text_.find(what.text_, from); }
    size_type find(char16_t ch, size_type from = 0) const { return text_.find(ch, from); }
    size_type rfind(const string& what, size_type from = npos) const { return text_.rfind(what.text_, from); }
    size_type rfind(char16_t ch, size_type from = npos) const { return text_.rfind(ch, from); }
    size_type find_first_of(const string& set, size_type from = 0) const { return text_.find_first_of(set.text_, from); }
    // A start past the end gives an empty text.
    string substr(size_type pos, size_type count = npos) const;

    enum StripKind { Leading = 0, Trailing = 1, Both = 2 };
    // Removes the given character from the start (0), the end (1) or both ends (2).
    string& strip(int kind = Both, char16_t ch = u' ');
    // Case mapping of ASCII, Latin-1 and Cyrillic letters, the alphabets the host's texts use.
    string& to_upper();
    string& to_lower();

    // Eight-bit forms in the Russian Windows code page (windows-1251); characters it has no code for
    // become '?'.
    std::string get_str() const;
    string& set_str(std::string_view text);

    const std::u16string& u16() const { return text_; }
    char16_t& operator[](size_type i) { return text_[i]; }
    char16_t operator[](size_type i) const { return text_[i]; }
    string& operator=(const char16_t* text) { return assign(text); }
    string& operator+=(const string& other) { return append(other); }
    string& operator+=(char16_t ch) { return append(ch); }
    friend string operator+(string a, const string& b) { return a.append(b); }
    friend bool operator==(const string& a, const string& b) { return a.text_ == b.text_; }
    friend bool operator<(const string& a, const string& b) { return a.text_ < b.text_; }

private:
    std::u16string text_;
};

char16_t ToUpperChar(char16_t ch);
char16_t ToLowerChar(char16_t ch);
// windows-1251 conversions of one character.
char16_t Cp1251ToUnicode(unsigned char byte);
// '?' for a character the code page cannot hold.
unsigned char UnicodeToCp1251(char16_t ch);

} // namespace outside::ornil1
