#pragma once
// File names and paths: the program's folder and name, full paths, extensions, paths shortened
// for display, name hashes and the check made before a file is written. Both '/' and '\' separate
// path parts on input; paths the library makes use '/'.
#include <QByteArray>
#include <cstdint>
#include <string>

#include "ornil2/base/Strings.h"
#include "outside/ornil1/IosFiles.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

// Buffers of full paths and shortened paths hold this many characters.
inline constexpr unsigned IOS_PATH_CHARS = 520;

// The executable's folder with its trailing separator; false (empty buffer) when it does not fit.
bool GetExePath(char16_t* buffer, unsigned size);
// The executable's name without folder and extension; buffer of IOS_PATH_CHARS characters.
bool GetExeLongName(char16_t* buffer);
// Whether the file exists in the executable's folder.
bool IsBinFileExist(const char16_t* name);
// Whether the spell checker is installed beside the program (looked up once).
inline constexpr const char16_t* kSpellCheckerFile = u"libLexaro.so";
bool IsExistSpell();
bool IsFileExist(const char16_t* name);

void CheckPathBackslash(outside::ornil1::string& path);
// path + separator + part; the path stays as it was when that fails.
void ConcatPathStr(outside::ornil1::string& path, const char16_t* part);
// `relative` made full from the folder `base`; null when that fails.
Text MakeFullPath(const char16_t* base, const char16_t* relative);
Text MakeFullPath(const char16_t* base, unsigned id, ModuleHandle module);
// Replaces the extension (from the last '.') or appends one; an empty name stays empty.
void ChangeExtention(outside::ornil1::string& name, const char16_t* extension);
// In place in a buffer of `size` characters: the text after the last '.' becomes newExtension (or
// the '.' and what follows go, for a null one). False for a name without '.', an old extension
// that differs (case-insensitively) or a result that does not fit.
bool ChangeExt(char16_t* name, unsigned size, const char16_t* newExtension, const char16_t* oldExtension);
// The file's title (its name); 0, or 7 for a bad argument or a name that does not fit.
int IOSGetFileTitle(const char16_t* path, char16_t* buffer, unsigned size);
// The network form of a path: a path inside a mounted network share (cifs) becomes
// "//server/share/rest"; any other path stays as it is. 7 for a bad argument, 9 when it does not fit.
int IOSLocalPathToUNC(const char16_t* path, char16_t* buffer, unsigned size);
// The same rule over a mount table in the system's format (device, folder, type, ... a line).
std::u16string NetworkFormOfPath(const std::u16string& path, const QByteArray& mountTable);

// A path shortened with "..." until fits(text, data) says it fits; the result lives in one buffer
// that the next call overwrites.
using PathFits = bool (*)(const char16_t* text, void* data);
const char16_t* CompressPath(const char16_t* path, PathFits fits, void* data, bool cutEnd);
const char16_t* CompressPath(const char16_t* path, int maxLength, bool cutEnd);

// HashStr of the name upper-cased; 0 for an empty name. The key of names in caches and lists.
std::uint32_t SimpleMakeName(const char16_t* name);
// Whether two names lead to the same file. File names here have no short forms, so the names are
// compared as the file system compares them (exactly, after resolving "." and "..").
bool FileNameCompare(const char16_t* a, const char16_t* b);

// Asks what has to be asked before the file is written (create its folder, replace it); true when
// it may now be written. The current folder is the same afterwards.
bool CheckFileBox(const char16_t* name);

} // namespace ornil2
