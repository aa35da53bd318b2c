#pragma once
// Characters, texts and keyboard layouts. Texts are 16-bit: zero-terminated buffers or the base
// library's `string`. New texts are handed to the caller in a `std::unique_ptr<char16_t[]>`.
#include <memory>

#include "ornil2/base/PArray.h"
#include "ornil2/base/Runtime.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

using Text = std::unique_ptr<char16_t[]>;

// Character classes of the C run time (non-zero for true).
int FsIsAlNum(char16_t c);
int FsIsAlpha(char16_t c);
int FsIsCntrl(char16_t c);
int FsIsDigit(char16_t c);
int FsIsGraph(char16_t c);
int FsIsLower(char16_t c);
int FsIsPrint(char16_t c);
int FsIsPunct(char16_t c);
int FsIsSpace(char16_t c);
int FsIsUpper(char16_t c);
int FsIsXDigit(char16_t c);
// 1 for an alphanumeric, digit or printable character.
int FsIsSymbol(char16_t c);

// Case by the national (Unicode) rules, in place.
void NationalToUpper(outside::ornil1::string& text);
void NationalToLower(outside::ornil1::string& text);
void NationalToUpper(char16_t* text);
void NationalToLower(char16_t* text);
char16_t ToUpper(char16_t c);
char16_t ToLover(char16_t c);

// Equal lengths and characters; without exact, compared after NationalToLower.
bool AreStringsEq(const outside::ornil1::string& a, const outside::ornil1::string& b, bool exact);

// The Latin character of a key that gives `c` in the Russian layout, and back; a character the
// table does not hold comes back unchanged.
char16_t ToLat(char16_t c);
char16_t ToRus(char16_t c);

// Copies at most size - 1 characters and terminates; null for a null dst or size 0.
char16_t* SafeStrCpy(char16_t* dst, unsigned size, const char16_t* src);
// A new copy in max(length, minLength) + 1 characters; null for a null text.
Text FsStrDup(const char16_t* text, unsigned minLength = 0);
std::size_t FsStrLen(const char16_t* text);

// Leading and trailing spaces removed ('H' keeps the trailing, 'E' the leading ones). The 8-bit
// form returns 0, the 16-bit form the length of the result; a null src does nothing (0).
int ClearSpacesInStringA(const char* src, char* dst, char mode);
int ClearSpacesInStringT(const char16_t* src, char16_t* dst, char16_t mode);
// Split at the first line feed; false (both cleared) for an empty text.
bool SplitTipsHint(const char16_t* text, outside::ornil1::string& first, outside::ornil1::string& second);

// Replaces whole-word occurrences of `word`.
void ReplaceWord(outside::ornil1::string& text, const outside::ornil1::string& word,
                 const outside::ornil1::string& replacement);
// The n-th dot-separated number (from 1); -1 for an empty text or n 0; 0 past the last dot.
int GetVersionPart(const char16_t* version, unsigned n);
int TextLinesCount(const char16_t* text);

// Numbers as text.
void RemoveLastZeros(char16_t* text);
void CutTerminalZeros(char16_t* text);
bool ReplaceCommaPoint(char16_t* text, bool toPoint, bool removeZeros);
// The C run time's wcstod: leading blanks, sign, digits, exponent; `end` after what was used.
double FsWcsToD(const char16_t* text, const char16_t** end);
// ',' read as '.'; the value is stored in any case, true only when the whole text was a number.
bool ConvertStringToDouble(const char16_t* text, double& value);
// The text of an edit field, as the host's window gives it (null for no window).
bool GetDoubleValueFromEdit(const char16_t* windowText, double& value);
// text + " (номер <x>)"; an empty text stays empty.
void CombineTextWithNumber(outside::ornil1::string& text, double x);

// String `id` of `module` formatted with one or two texts; null when the string or an argument is
// missing, or when the string (a translation of it) does not take exactly those texts.
Text CombineTextWithFormat(unsigned id, ModuleHandle module, const char16_t* arg);
Text CombineTwoTextWithFormat(unsigned id, ModuleHandle module, const char16_t* first, const char16_t* second);

// "v<counter + 1>" in a buffer that the next call overwrites; the counter is incremented.
const char16_t* FSysMakeUniqueVarName(long& counter);
void FSysMakeUniqueVarName(long& counter, outside::ornil1::string& name);
// Raises the counter to the number of a name "v<number>" above it.
void FSysAnalyzeUniqueVarName(long& counter, const char16_t* name);

// Lists of texts in one buffer, ended by an empty text.
int GetMultipleStringCount(const char16_t* buffer);
// Appends when the text and both terminators fit in `size` characters; false otherwise.
bool AddMultipleString(char16_t* buffer, const char16_t* text, unsigned size);

// The keyboard table: 95 pairs (layout character, Latin character) and a zero pair.
struct KeyboardPair {
    char16_t layout;
    char16_t latin;
};
const KeyboardPair* KeyboardLayoutTable();

} // namespace ornil2
