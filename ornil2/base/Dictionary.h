#pragma once
// Language dictionaries: the host's Russian texts translated at run time from a ".dic" file.
//
// File: UTF-16 little-endian with the byte-order mark; one entry a line, "source"="translation",
// escapes \n \" \t \r \\ and "" undone in that order; lines sorted by the first two characters of
// the source as written ('№' between U+040F and U+0410). The file is read line by line on demand
// and a two-character index narrows each scan.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/SArray.h"
#include "outside/ornil1/String.h"
#include "outside/ornil1/XFile.h"

namespace ornil2 {

// A text the host shows in a window or menu, for walking its windows and menus.
class LangTextNode {
public:
    virtual ~LangTextNode() = default;
    virtual std::u16string Text() const = 0;
    virtual void SetText(const std::u16string& text) = 0;
    virtual std::vector<LangTextNode*> Children() = 0;
};

class FsDictionary {
public:
    virtual ~FsDictionary() = default;
    virtual bool IsGood() const = 0;
    // dst gets the translation (at most size - 1 characters); false and dst untouched without one.
    virtual bool ConvertStr(const char16_t* src, char16_t* dst, int size) = 0;
    // The window's text and then its children's, recursively.
    virtual void ConvertWindow(LangTextNode* window) = 0;
    // A list of texts ended by an empty one; the result stays valid until the next call.
    virtual const char16_t* ConvertRCData(const char16_t* list) = 0;
    // Menu item texts (a menu's letter test also takes '№'), submenus recursively.
    virtual LangTextNode* ConvertMenu(LangTextNode* menu) = 0;
};

// Index entry: the key of a line and the byte offset (after the byte-order mark) of the first line
// met with that key.
struct FistTwoLetter {
    char16_t first = 0;
    char16_t second = 0;
    std::uint32_t offset = 0;
    // Index order; '№' lies between U+040F and U+0410.
    friend bool operator<(const FistTwoLetter& a, const FistTwoLetter& b);
    friend bool operator==(const FistTwoLetter& a, const FistTwoLetter& b) {
        return a.first == b.first && a.second == b.second;
    }
};

class FsLangDictionary : public FsDictionary {
public:
    explicit FsLangDictionary(const char16_t* path);
    ~FsLangDictionary() override;

    bool IsGood() const override { return file_ != nullptr; }
    bool ConvertStr(const char16_t* src, char16_t* dst, int size) override;
    void ConvertWindow(LangTextNode* window) override;
    const char16_t* ConvertRCData(const char16_t* list) override;
    LangTextNode* ConvertMenu(LangTextNode* menu) override;

    const SSArray<FistTwoLetter>& Index() const { return index_; }

    static constexpr int kLineChars = 16384;
    static constexpr int kMaxSourceChars = 1022;

private:
    enum class LetterTest { Strings, Menus };
    bool convert(const char16_t* src, char16_t* dst, int size, LetterTest test);
    bool convertText(std::u16string& text, LetterTest test);
    void convertMenuItems(LangTextNode* menu);
    bool scan(std::uint32_t start, std::uint32_t end, const std::u16string& pattern, std::u16string& translation);
    // Reads the line at `start` into the line buffer; the offset of the next line.
    std::uint32_t readLine(std::uint32_t start);
    std::uint32_t dataEnd() const;

    outside::ornil1::string path_;
    std::unique_ptr<outside::ornil1::XFile> file_;
    std::uint32_t length_ = 0;
    SSArray<FistTwoLetter> index_{256, 256};
    std::unique_ptr<char16_t[]> line_;
    std::vector<char16_t> rcdataOut_;
};

// A new dictionary for the file; the caller owns it.
std::unique_ptr<FsDictionary> CreateDictionary(const char16_t* path);

// The main dictionary: "<base name>.dic" in the installation folder, made on first use.
void SetDictionaryBaseName(const std::u16string& baseName);
std::u16string DictionaryBaseName();
// Forgets the main dictionary, so the next use makes it again (after the base name or folder
// changed).
void ResetMainDictionary();
bool IsMainDictionaryGood();
bool ConvertLangStr(const char16_t* src, char16_t* dst, int size);
void ConvertLangWindow(LangTextNode* window);
LangTextNode* ConvertLangMenu(LangTextNode* menu);
const char16_t* ConvertLangRCData(const char16_t* list);

} // namespace ornil2
