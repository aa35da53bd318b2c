#pragma once
// File-system functions of the base library. Paths are zero-terminated UTF-16 texts; both '/' and
// '\' separate path parts on input, results use '/'. Results go into caller buffers of `size`
// characters (IOS_MAX_PATH unless the caller says otherwise) and are always zero-terminated.
#include <cstdint>

namespace outside::ornil1 {

enum IOS_ERROR_CODE : int {
    IOS_OK = 0,
    IOS_FAILURE = 1,
    IOS_FILE_NOT_FOUND = 2,
    IOS_PATH_NOT_FOUND = 3,
    IOS_ACCESS_DENIED = 4,
    IOS_ALREADY_EXISTS = 5,
    IOS_OPEN_FAILED = 6,
    IOS_BAD_ARGUMENT = 7,
    IOS_ACCESS_NOT_ALLOWED = 8,
    IOS_BUFFER_TOO_SMALL = 9,
    IOS_NOT_A_DIRECTORY = 10,
    IOS_IS_A_DIRECTORY = 11,
    IOS_DIRECTORY_NOT_EMPTY = 12,
    IOS_SYSTEM_ERROR = 13,
};

inline constexpr unsigned IOS_MAX_PATH = 260;

// Success when a file or folder of that name exists.
IOS_ERROR_CODE IOSFileExists(const char16_t* path);
IOS_ERROR_CODE IOSGetIsDirectory(const char16_t* path, bool& isDirectory);
// Makes the folder and any missing parents; success when it exists afterwards.
IOS_ERROR_CODE IOSCreateDirectory(const char16_t* path);
IOS_ERROR_CODE IOSDeleteFile(const char16_t* path);
// Fails with IOS_ALREADY_EXISTS rather than replace another file.
IOS_ERROR_CODE IOSRenameFile(const char16_t* from, const char16_t* to);
IOS_ERROR_CODE IOSCopyFile(const char16_t* from, const char16_t* to, bool overwrite = true);
// Copies are made whole before IOSCopyFile returns: nothing is left to finish.
IOS_ERROR_CODE IOSFinishCopying();
// Success when a file of that name could be written: an existing file must be writable, a missing
// one fails with IOS_FILE_NOT_FOUND when mustExist is set and otherwise needs a writable folder.
// With tryOpen the file is really opened for writing (and a file made for the test removed).
IOS_ERROR_CODE IOSCheckWritableFile(const char16_t* path, bool mustExist = true, bool tryOpen = false);
IOS_ERROR_CODE IOSCheckWritableDir(const char16_t* path);

// The folder of a path with its trailing separator ("/a/b/c.txt" -> "/a/b/").
IOS_ERROR_CODE IOSDirExtract(const char16_t* path, char16_t* out, unsigned size = IOS_MAX_PATH);
// The root: "/" for absolute paths, "C:/" for a drive, "//server/share/" for a network path.
IOS_ERROR_CODE IOSRootDirExtract(const char16_t* path, char16_t* out, unsigned size = IOS_MAX_PATH);
// The file name with its extension.
IOS_ERROR_CODE IOSFileExtract(const char16_t* path, char16_t* out, unsigned size = IOS_MAX_PATH);
// The file name without its extension.
IOS_ERROR_CODE IOSPureFileExtract(const char16_t* path, char16_t* out, unsigned size = IOS_MAX_PATH);
// The extension's dot inside the path's file name, or null when it has none.
const char16_t* IOSFindFileExtention(const char16_t* path);
// `dir` and `part` joined by one separator.
IOS_ERROR_CODE IOSConcatPath(const char16_t* dir, const char16_t* part, char16_t* out,
                             unsigned size = IOS_MAX_PATH);
// `relative` taken from the folder `base`, with "." and ".." resolved.
IOS_ERROR_CODE IOSMakeFullPath(const char16_t* base, const char16_t* relative, char16_t* out,
                               unsigned size = IOS_MAX_PATH);
// `relative` taken from the folder of the file `baseFile`.
IOS_ERROR_CODE IOSFullPathFromRelativePath(const char16_t* relative, const char16_t* baseFile, char16_t* out,
                                           unsigned size = IOS_MAX_PATH);
// `full` as a path relative to the folder of the file `baseFile`; `full` itself when they share no root.
IOS_ERROR_CODE IOSRelativePathFromFullPath(const char16_t* full, const char16_t* baseFile, char16_t* out,
                                           unsigned size = IOS_MAX_PATH);
// A path under `baseDir` with that folder replaced by `alias`, and back.
IOS_ERROR_CODE IOSFullPathToBased(const char16_t* path, const char16_t* baseDir, const char16_t* alias,
                                  char16_t* out, unsigned size = IOS_MAX_PATH);
IOS_ERROR_CODE IOSBasedPathToFull(const char16_t* path, const char16_t* baseDir, const char16_t* alias,
                                  char16_t* out, unsigned size = IOS_MAX_PATH);
// Success when both names lead to the same file (names compared exactly after resolving . and ..,
// as Linux file names are case-sensitive).
IOS_ERROR_CODE IOSFileNameCompare(const char16_t* a, const char16_t* b);
// The first file of the pattern's folder matching its '*' and '?' name pattern, as a full path.
IOS_ERROR_CODE IOSFindFile(const char16_t* pattern, char16_t* out, unsigned size = IOS_MAX_PATH);
IOS_ERROR_CODE IOSGetCurrentDirectory(char16_t* out, unsigned size = IOS_MAX_PATH);
IOS_ERROR_CODE IOSSetCurrentDirectory(const char16_t* path);
// The code of the last failed call of these functions.
IOS_ERROR_CODE IOSGetLastError();

// Asks the library not to show its own input/output error messages. This library shows none: every
// failure is a returned code; the switch is kept for callers that set it.
void DeprecateShowIOError();
bool IsIOErrorShowDeprecated();

} // namespace outside::ornil1
