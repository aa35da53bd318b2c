/*
 * File-system calls on UTF-16 paths, built on std::filesystem and a few POSIX calls. Path text is
 * first made uniform by normal or toPath, except in IOSFindFileExtention, which points into the
 * caller's own text; put then copies text results into the caller's buffer. Error codes pass
 * through result, directly or by way of fromSystem, and are kept for IOSGetLastError; the
 * IOS_FAILURE of IOSFileNameCompare is not. That record is one value for the whole process and
 * success does not reset it, so it tells something only after a call has failed.
 */
#include "outside/ornil1/IosFiles.h"

#include "platform/files/ReplacingFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace outside::ornil1 {

namespace fs = std::filesystem;

namespace {

IOS_ERROR_CODE& lastError() {
    static IOS_ERROR_CODE code = IOS_OK;
    return code;
}

// Records a failure and hands the same code back, so that a function can report and return in one
// statement. IOS_OK leaves the earlier record standing.
IOS_ERROR_CODE result(IOS_ERROR_CODE code) {
    if (code != IOS_OK) lastError() = code;
    return code;
}

// Several system conditions share one code: a read-only file system counts as IOS_ACCESS_DENIED,
// and a condition without a line here becomes IOS_SYSTEM_ERROR.
IOS_ERROR_CODE fromSystem(const std::error_code& ec) {
    if (!ec) return IOS_OK;
    if (ec == std::errc::no_such_file_or_directory) return result(IOS_FILE_NOT_FOUND);
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
        ec == std::errc::read_only_file_system)
        return result(IOS_ACCESS_DENIED);
    if (ec == std::errc::file_exists) return result(IOS_ALREADY_EXISTS);
    if (ec == std::errc::not_a_directory) return result(IOS_NOT_A_DIRECTORY);
    if (ec == std::errc::is_a_directory) return result(IOS_IS_A_DIRECTORY);
    if (ec == std::errc::directory_not_empty) return result(IOS_DIRECTORY_NOT_EMPTY);
    return result(IOS_SYSTEM_ERROR);
}

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Backslashes become slashes: stored names may come from Windows. A lone half of a surrogate pair
// (damaged text) becomes U+FFFD, as no file name can hold it and the conversion to the file system's
// encoding would refuse the whole path.
std::u16string normal(const char16_t* path) {
    std::u16string s(path);
    std::replace(s.begin(), s.end(), u'\\', u'/');
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool high = s[i] >= 0xD800 && s[i] <= 0xDBFF;
        const bool low = s[i] >= 0xDC00 && s[i] <= 0xDFFF;
        if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // A proper pair is kept whole; the extra step stops its low half from being taken for
            // a lone one on the next turn.
            ++i;
        } else if (high || low) {
            s[i] = 0xFFFD;
        }
    }
    return s;
}

fs::path toPath(const char16_t* path) { return fs::path(normal(path)); }

// The size counts char16_t units including the closing zero, so a name of 8 units needs a size of
// 9. A text that does not fit is not cut short: the caller gets an empty text and an error.
IOS_ERROR_CODE put(const std::u16string& text, char16_t* out, unsigned size) {
    if (!out || size == 0) return result(IOS_BAD_ARGUMENT);
    if (text.size() + 1 > size) {
        out[0] = 0;
        return result(IOS_BUFFER_TOO_SMALL);
    }
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return IOS_OK;
}

// Index just past the last separator.
std::size_t nameStart(const std::u16string& s) {
    // For "/a/b/c.txt" this gives 5, for a name without separators 0, and for a path ending in a
    // separator its whole length, which makes the file name empty.
    std::size_t i = s.size();
    while (i > 0 && !isSeparator(s[i - 1])) --i;
    return i;
}

// Expects slashes already made uniform by normal. The network form is tested first because it also
// begins with a single slash. A relative path has an empty root.
std::u16string rootOf(const std::u16string& s) {
    if (s.size() >= 2 && s[0] == u'/' && s[1] == u'/') {
        // //server/share/
        std::size_t p = s.find(u'/', 2);
        if (p == std::u16string::npos) return s + u'/';
        std::size_t q = s.find(u'/', p + 1);
        return q == std::u16string::npos ? s + u'/' : s.substr(0, q + 1);
    }
    if (s.size() >= 2 && s[1] == u':') return s.substr(0, 2) + u'/';
    if (!s.empty() && s[0] == u'/') return u"/";
    return {};
}

// Works on the text alone: ".." removes the part before it without asking the disk, so links are
// not followed. An absolute rel ignores the base; a relative base gives a relative result. "/a/b"
// with "../c" becomes "/a/c".
std::u16string lexicalFull(const fs::path& base, const fs::path& rel) {
    fs::path p = rel.is_absolute() ? rel : base / rel;
    return p.lexically_normal().u16string();
}

// Keeps a single point of return, the last '*' met: star is its place in the pattern and mark the
// end of the text it has swallowed. On a mismatch it swallows one character more and matching
// resumes behind it. With "*.txt" and "a.b.txt" the star takes "a", then "a.", then "a.b", after
// which ".txt" fits.
bool matchPattern(std::u16string_view pat, std::u16string_view name) {
    std::size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == u'?' || pat[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == u'*') ++p;
    // Only stars may be left over, as they can match nothing: "a*" fits "a", but "a?" does not.
    return p == pat.size();
}

} // namespace

IOS_ERROR_CODE IOSFileExists(const char16_t* path) {
    if (!path || !*path) return result(IOS_BAD_ARGUMENT);
    std::error_code ec;
    // An error while looking, such as a parent folder that may not be searched, also counts as not
    // found.
    return fs::exists(toPath(path), ec) ? IOS_OK : result(IOS_FILE_NOT_FOUND);
}

IOS_ERROR_CODE IOSGetIsDirectory(const char16_t* path, bool& isDirectory) {
    isDirectory = false;
    if (!path || !*path) return result(IOS_BAD_ARGUMENT);
    std::error_code ec;
    const fs::file_status st = fs::status(toPath(path), ec);
    // A missing path arrives here as an error too and becomes IOS_FILE_NOT_FOUND.
    if (ec) return fromSystem(ec);
    isDirectory = fs::is_directory(st);
    return IOS_OK;
}

IOS_ERROR_CODE IOSCreateDirectory(const char16_t* path) {
    if (!path || !*path) return result(IOS_BAD_ARGUMENT);
    std::error_code ec;
    fs::create_directories(toPath(path), ec);
    if (ec) return fromSystem(ec);
    // The path itself is checked because create_directories returns false, without an error, for a
    // folder that was already there.
    return fs::is_directory(toPath(path), ec) ? IOS_OK : result(IOS_NOT_A_DIRECTORY);
}

IOS_ERROR_CODE IOSDeleteFile(const char16_t* path) {
    if (!path || !*path) return result(IOS_BAD_ARGUMENT);
    std::error_code ec;
    const fs::path p = toPath(path);
    // fs::remove would also delete an empty folder, so folders are turned away first. The test
    // follows links, so a link to a folder is refused as well.
    if (fs::is_directory(p, ec)) return result(IOS_IS_A_DIRECTORY);
    // remove returns false with no error set when there was nothing to delete.
    if (!fs::remove(p, ec)) return ec ? fromSystem(ec) : result(IOS_FILE_NOT_FOUND);
    return IOS_OK;
}

IOS_ERROR_CODE IOSRenameFile(const char16_t* from, const char16_t* to) {
    if (!from || !to || !*from || !*to) return result(IOS_BAD_ARGUMENT);
    std::error_code ec;
    if (!fs::exists(toPath(from), ec)) return result(IOS_FILE_NOT_FOUND);
    // A POSIX rename replaces an existing file without notice, so the target is looked for first.
    // Renaming an existing file to its own name therefore gives IOS_ALREADY_EXISTS.
    if (fs::exists(toPath(to), ec)) return result(IOS_ALREADY_EXISTS);
    fs::rename(toPath(from), toPath(to), ec);
    // Nothing is copied here: a move to another file system fails with IOS_SYSTEM_ERROR.
    return fromSystem(ec);
}

IOS_ERROR_CODE IOSCopyFile(const char16_t* from, const char16_t* to, bool overwrite) {
    if (!from || !to || !*from || !*to) return result(IOS_BAD_ARGUMENT);
    std::error_code ec;
    if (!fs::exists(toPath(from), ec)) return result(IOS_FILE_NOT_FOUND);
    if (!overwrite && fs::exists(toPath(to), ec)) return result(IOS_ALREADY_EXISTS);
    if (fs::is_directory(toPath(from), ec) || fs::is_directory(toPath(to), ec)) return result(IOS_IS_A_DIRECTORY);
    // Copied whole beside the target and renamed over it: a copy cut short (a full disk) leaves the target as
    // it was. The copy gets the rights of its source.
    struct stat source {};
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644. If stat
    // fails, the copy goes ahead with no mode given.
    const std::optional<mode_t> mode =
        ::stat(toPath(from).c_str(), &source) == 0 ? std::optional<mode_t>(source.st_mode & 07777) : std::nullopt;
    int error = 0;
    if (suite::files::CopyFileWhole(toPath(from).string(), toPath(to).string(), &error, mode)) return IOS_OK;
    // The generic category lets fromSystem compare the number, taken as an errno value, with
    // std::errc conditions.
    return fromSystem(std::error_code(error, std::generic_category()));
}

IOS_ERROR_CODE IOSFinishCopying() { return IOS_OK; }

IOS_ERROR_CODE IOSCheckWritableFile(const char16_t* path, bool mustExist, bool tryOpen) {
    if (!path || !*path) return result(IOS_BAD_ARGUMENT);
    const fs::path p = toPath(path);
    std::error_code ec;
    const bool exists = fs::exists(p, ec);
    if (exists && fs::is_directory(p, ec)) return result(IOS_IS_A_DIRECTORY);
    if (!exists) {
        if (mustExist) return result(IOS_FILE_NOT_FOUND);
        // A bare file name has no parent path; it would be made in the current folder.
        const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
        if (::access(dir.c_str(), W_OK) != 0) return result(IOS_ACCESS_DENIED);
        if (!tryOpen) return IOS_OK;
        bool opened = static_cast<bool>(std::ofstream(p, std::ios::binary | std::ios::app));
        // The file did not exist before, so whatever the trial open made is removed. The answer
        // rests on the open alone.
        fs::remove(p, ec);
        return opened ? IOS_OK : result(IOS_ACCESS_DENIED);
    }
    if (::access(p.c_str(), W_OK) != 0) return result(IOS_ACCESS_DENIED);
    // Append mode matters: a plain ofstream would empty the very file being tested.
    if (tryOpen && !std::ofstream(p, std::ios::binary | std::ios::app)) return result(IOS_ACCESS_DENIED);
    return IOS_OK;
}

IOS_ERROR_CODE IOSCheckWritableDir(const char16_t* path) {
    if (!path || !*path) return result(IOS_BAD_ARGUMENT);
    const fs::path p = toPath(path);
    std::error_code ec;
    // A missing folder is IOS_PATH_NOT_FOUND here, unlike the IOS_FILE_NOT_FOUND of the file
    // functions.
    if (!fs::exists(p, ec)) return result(IOS_PATH_NOT_FOUND);
    if (!fs::is_directory(p, ec)) return result(IOS_NOT_A_DIRECTORY);
    return ::access(p.c_str(), W_OK) == 0 ? IOS_OK : result(IOS_ACCESS_DENIED);
}

IOS_ERROR_CODE IOSDirExtract(const char16_t* path, char16_t* out, unsigned size) {
    if (!path) return result(IOS_BAD_ARGUMENT);
    const std::u16string s = normal(path);
    return put(s.substr(0, nameStart(s)), out, size);
}

IOS_ERROR_CODE IOSRootDirExtract(const char16_t* path, char16_t* out, unsigned size) {
    if (!path) return result(IOS_BAD_ARGUMENT);
    return put(rootOf(normal(path)), out, size);
}

IOS_ERROR_CODE IOSFileExtract(const char16_t* path, char16_t* out, unsigned size) {
    if (!path) return result(IOS_BAD_ARGUMENT);
    const std::u16string s = normal(path);
    return put(s.substr(nameStart(s)), out, size);
}

IOS_ERROR_CODE IOSPureFileExtract(const char16_t* path, char16_t* out, unsigned size) {
    if (!path) return result(IOS_BAD_ARGUMENT);
    const std::u16string s = normal(path);
    std::u16string name = s.substr(nameStart(s));
    const std::size_t dot = name.rfind(u'.');
    // Only the last extension goes, and a leading dot belongs to the name: "a.tar.gz" gives
    // "a.tar", ".profile" stays whole.
    if (dot != std::u16string::npos && dot > 0) name.erase(dot);
    return put(name, out, size);
}

// The result points into the caller's text and lives no longer than it. Each separator forgets the
// dot found so far, so "/a.b/c" gives null, and a dot that opens the file name does not count.
const char16_t* IOSFindFileExtention(const char16_t* path) {
    if (!path) return nullptr;
    const char16_t* dot = nullptr;
    const char16_t* nameBegin = path;
    for (const char16_t* p = path; *p; ++p) {
        if (isSeparator(*p)) {
            nameBegin = p + 1;
            dot = nullptr;
        } else if (*p == u'.' && p != nameBegin) {
            dot = p;
        }
    }
    return dot;
}

IOS_ERROR_CODE IOSConcatPath(const char16_t* dir, const char16_t* part, char16_t* out, unsigned size) {
    if (!dir || !part) return result(IOS_BAD_ARGUMENT);
    // The slashes that open part are dropped only when dir has text: "a/" and "/b" give "a/b",
    // while an empty dir leaves "/b" absolute.
    std::u16string a = normal(dir), b = normal(part);
    while (!b.empty() && b.front() == u'/' && !a.empty()) b.erase(0, 1);
    if (!a.empty() && a.back() != u'/' && !b.empty()) a += u'/';
    return put(a + b, out, size);
}

IOS_ERROR_CODE IOSMakeFullPath(const char16_t* base, const char16_t* relative, char16_t* out, unsigned size) {
    if (!base || !relative) return result(IOS_BAD_ARGUMENT);
    return put(lexicalFull(toPath(base), toPath(relative)), out, size);
}

IOS_ERROR_CODE IOSFullPathFromRelativePath(const char16_t* relative, const char16_t* baseFile, char16_t* out,
                                           unsigned size) {
    if (!relative || !baseFile) return result(IOS_BAD_ARGUMENT);
    // Only the folder of baseFile counts, and the file need not exist: "../f" seen from "/d/e.txt"
    // gives "/f".
    return put(lexicalFull(toPath(baseFile).parent_path(), toPath(relative)), out, size);
}

IOS_ERROR_CODE IOSRelativePathFromFullPath(const char16_t* full, const char16_t* baseFile, char16_t* out,
                                           unsigned size) {
    if (!full || !baseFile) return result(IOS_BAD_ARGUMENT);
    const fs::path target = toPath(full).lexically_normal();
    const fs::path base = toPath(baseFile).parent_path().lexically_normal();
    // A POSIX fs::path takes a drive for an ordinary folder name, so "D:/b" seen from "C:/a" would
    // become "../../D:/b" without this test.
    if (rootOf(target.u16string()) != rootOf(base.u16string())) return put(target.u16string(), out, size);
    const fs::path rel = target.lexically_relative(base);
    // lexically_relative gives an empty path when it finds no way, as for "a" seen from
    // "../x.txt"; the target is then returned unchanged.
    return put(rel.empty() ? target.u16string() : rel.u16string(), out, size);
}

namespace {

// `path` with the folder `from` at its start replaced by `to`; false when it does not start there.
bool replaceBase(const std::u16string& path, std::u16string from, const std::u16string& to, std::u16string& res) {
    while (from.size() > 1 && from.back() == u'/') from.pop_back();
    if (from.empty() || path.compare(0, from.size(), from) != 0) return false;
    // The match must end at a whole part: "/a/b" is not the start of "/a/bc".
    if (path.size() > from.size() && path[from.size()] != u'/') return false;
    // What remains is empty or begins with a slash, so closing slashes of the new folder are
    // dropped only when something follows: "/data/c" with "/data" replaced by "X:/" gives "X:/c".
    std::u16string rest = path.substr(from.size());
    std::u16string head = to;
    while (!head.empty() && head.back() == u'/' && !rest.empty()) head.pop_back();
    res = head + rest;
    return true;
}

} // namespace

IOS_ERROR_CODE IOSFullPathToBased(const char16_t* path, const char16_t* baseDir, const char16_t* alias,
                                  char16_t* out, unsigned size) {
    if (!path || !baseDir || !alias) return result(IOS_BAD_ARGUMENT);
    std::u16string res;
    // A path outside baseDir is no error: it comes back with uniform slashes and IOS_OK.
    if (!replaceBase(normal(path), normal(baseDir), normal(alias), res)) return put(normal(path), out, size);
    return put(res, out, size);
}

IOS_ERROR_CODE IOSBasedPathToFull(const char16_t* path, const char16_t* baseDir, const char16_t* alias,
                                  char16_t* out, unsigned size) {
    if (!path || !baseDir || !alias) return result(IOS_BAD_ARGUMENT);
    std::u16string res;
    // The same replacement with the two folders exchanged; a path that does not start with the
    // alias is returned as it is, slashes aside.
    if (!replaceBase(normal(path), normal(alias), normal(baseDir), res)) return put(normal(path), out, size);
    return put(res, out, size);
}

IOS_ERROR_CODE IOSFileNameCompare(const char16_t* a, const char16_t* b) {
    if (!a || !b) return result(IOS_BAD_ARGUMENT);
    std::error_code ec;
    const fs::path pa = fs::absolute(toPath(a), ec).lexically_normal();
    const fs::path pb = fs::absolute(toPath(b), ec).lexically_normal();
    if (pa == pb) return IOS_OK;
    // Names that differ as text may still meet on disk through links. Both must exist for that
    // question, whereas equal texts match even when no such file exists.
    if (fs::exists(pa, ec) && fs::exists(pb, ec) && fs::equivalent(pa, pb, ec)) return IOS_OK;
    // A mismatch is an answer rather than an error, so it is not recorded as the last one.
    return IOS_FAILURE;
}

IOS_ERROR_CODE IOSFindFile(const char16_t* pattern, char16_t* out, unsigned size) {
    if (!pattern || !*pattern) return result(IOS_BAD_ARGUMENT);
    const std::u16string s = normal(pattern);
    const std::u16string dir = s.substr(0, nameStart(s));
    const std::u16string name = s.substr(nameStart(s));
    std::error_code ec;
    // Wildcards work only in the last part; in the folder part they are plain characters. Entries
    // keep the folder as it is given here, so "*.txt" yields names such as "./a.txt", and matching
    // subfolders count too.
    fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    if (ec) return fromSystem(ec);
    std::vector<std::u16string> found;
    for (const auto& entry : it) {
        // A name that is not valid UTF-8 cannot be given back as text: it is passed over.
        try {
            if (matchPattern(name, entry.path().filename().u16string())) found.push_back(entry.path().u16string());
        } catch (const std::exception&) {
        }
    }
    if (found.empty()) return result(IOS_FILE_NOT_FOUND);
    // Directory order is arbitrary; the first by name is the same on every run.
    return put(*std::min_element(found.begin(), found.end()), out, size);
}

IOS_ERROR_CODE IOSGetCurrentDirectory(char16_t* out, unsigned size) {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    if (ec) return fromSystem(ec);
    return put(p.u16string(), out, size);
}

IOS_ERROR_CODE IOSSetCurrentDirectory(const char16_t* path) {
    if (!path || !*path) return result(IOS_BAD_ARGUMENT);
    std::error_code ec;
    fs::current_path(toPath(path), ec);
    // The current folder belongs to the whole process: relative paths given to the other functions
    // are resolved from the new one afterwards.
    return fromSystem(ec);
}

IOS_ERROR_CODE IOSGetLastError() { return lastError(); }

namespace {
bool& ioErrorShowDeprecated() {
    static bool deprecated = false;
    return deprecated;
}
} // namespace

// Once raised, the flag stays up, as no function here lowers it.
void DeprecateShowIOError() { ioErrorShowDeprecated() = true; }
bool IsIOErrorShowDeprecated() { return ioErrorShowDeprecated(); }

} // namespace outside::ornil1
