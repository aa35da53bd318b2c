/*
 * Keeps a program's option values in an INI file, opens the catalogs its options are saved in,
 * caches facts taken from the registry, and can supply registry values from an exported text file.
 * An INI read searches a parsed copy held for the run, while a write reads the file again under a
 * lock, changes that text, saves it whole and only then replaces the held copy. What has been
 * learnt (file names, facts, failure marks) sits in function-local statics until
 * ResetOptionStorages clears it, so a change on disk or in the registry can go unnoticed until
 * then. A registry export should be installed before the first fact is asked for, because cached
 * facts are not read again.
 */
#include "ornil2/base/options/OptionStorages.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>
#include <cstring>
#include <optional>

#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Strings.h"
#include "ornil2/base/SysUtils.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/base/options/OptionContainer.h"
#include "outside/ornil1/IosFiles.h"
#include "platform/files/ReplacingFile.h"
#include "platform/files/WriteLock.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {


// Only a space and a tab count as blank. A stray carriage return is therefore text, and trimmed()
// leaves it in place, which change() relies on when it ends a last line.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The result is a view into the caller's characters, so it must not outlive them. A text of
// nothing but blanks gives an empty view.
std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// When the file cannot be opened, bytes stays as the caller had it. iniText() depends on this: its
// array is still empty then and parses as an empty INI text.
bool readFile(const std::u16string& name, QByteArray& bytes) {
    QFile file(ToQString(name));
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll();
    return true;
}

} // namespace

// Folding goes one code unit at a time, so the result has the length of the input and a position
// found in the folded copy is valid in the original. parseData() uses that.
std::u16string FoldCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = o1::ToLowerChar(c);
    return out;
}

// ---------------------------------------------------------------- IniText

namespace {

// A file without a byte-order mark is taken for UTF-8 only if the whole of it decodes. The
// stateless flag makes a sequence cut off at the end an error too, instead of one that waits for
// more bytes.
bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object, and turning it into a QString is what runs the decoder.
    // Without this unused-looking variable hasError() would have nothing to report.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// A line's text. A byte-order mark that starts a line (files pasted together, an editor that wrote one on a
// later line) is no part of it, whichever encoding the file has: a section header behind one is a header for
// reading and for writing alike. The line's bytes stay as they are.
std::u16string decodeLine(QByteArray raw, IniText::Encoding encoding) {
    std::u16string text;
    switch (encoding) {
    case IniText::Encoding::Utf8:
    case IniText::Encoding::Windows1251:
        // This is tested for Windows-1251 as well, where the three bytes would otherwise decode to
        // ordinary characters and hide a '[' behind them. raw is a copy, so the caller's line
        // keeps its mark.
        if (raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
        if (encoding == IniText::Encoding::Utf8) {
            // One mark goes, never a second: the decoder is told to keep what follows as it is.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            return QString(utf8.decode(raw)).toStdU16String();
        }
        text.reserve(std::size_t(raw.size()));
        for (const char c : raw) text.push_back(o1::Cp1251ToUnicode(static_cast<unsigned char>(c)));
        return text;
    case IniText::Encoding::Utf16LE:
    case IniText::Encoding::Utf16BE: {
        const bool little = encoding == IniText::Encoding::Utf16LE;
        // The bound leaves out an odd last byte: it has no place in the text, but stays in the
        // line's raw bytes and is written back.
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(raw[little ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(raw[little ? i + 1 : i]);
            // The bytes 5B 00 in a little-endian file and 00 5B in a big-endian one both give lo =
            // 0x5B and hi = 0, that is '['.
            const char16_t c = char16_t(lo | hi << 8);
            if (!(i == 0 && c == 0xFEFF)) text.push_back(c);
        }
        return text;
    }
    }
    return text;
}

} // namespace

// The encoding is settled first, by a mark or else by trying UTF-8, because the width of a line
// end depends on it. The bytes are then cut into lines that keep their raw form beside the decoded
// text, so lines nobody changes are written back exactly.
IniText::IniText(const QByteArray& bytes) {
    qsizetype start = 0;
    if (bytes.startsWith("\xFF\xFE")) {
        encoding_ = Encoding::Utf16LE;
        start = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding_ = Encoding::Utf16BE;
        start = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        start = 3;
    } else if (!isValidUtf8(bytes)) {
        encoding_ = Encoding::Windows1251;
    }
    // The mark is kept apart from the first line so that Bytes() can put it back and a line
    // inserted at the top cannot land before it.
    header_ = bytes.left(start);
    const qsizetype unit = encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE ? 2 : 1;
    // The code unit at i, whatever the encoding.
    const auto at = [&](qsizetype i) -> char16_t {
        if (unit == 1) return char16_t(static_cast<unsigned char>(bytes[i]));
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return encoding_ == Encoding::Utf16LE ? char16_t(a | b << 8) : char16_t(b | a << 8);
    };
    bool endFound = false;
    qsizetype lineStart = start;
    qsizetype i = start;
    // The scan moves by whole code units. In UTF-16LE the letter U+040A is stored as 0A 04, and a
    // search for the byte 0A alone would split the line in the middle of it.
    for (; i + unit <= bytes.size(); i += unit) {
        if (at(i) != u'\n') continue;
        qsizetype contentEnd = i;
        // A carriage return just before the line feed belongs to the end, not to the content:
        // "a=1\r\n" gives raw "a=1" and end "\r\n". The comparison with lineStart keeps an empty
        // line from reaching back into the line before.
        if (contentEnd - unit >= lineStart && at(contentEnd - unit) == u'\r') contentEnd -= unit;
        Line line;
        line.raw = bytes.mid(lineStart, contentEnd - lineStart);
        line.end = bytes.mid(contentEnd, i + unit - contentEnd);
        line.text = decodeLine(line.raw, encoding_);
        if (!endFound) {
            // The first end found sets the style for lines added later; existing lines keep their
            // own ends, even in a file that mixes them.
            lineEnd_ = line.end;
            endFound = true;
        }
        lines_.push_back(std::move(line));
        lineStart = i + unit;
    }
    if (lineStart < bytes.size()) {
        // The last line without an end (and, in a UTF-16 file of an odd length, its odd byte).
        Line line;
        line.raw = bytes.mid(lineStart);
        line.text = decodeLine(line.raw, encoding_);
        lines_.push_back(std::move(line));
    }
    // With no line end to copy, a line feed is used, encoded as the file is: one byte in UTF-8 or
    // Windows-1251, 0A 00 in UTF-16LE.
    if (!endFound) {
        std::u16string lf(1, u'\n');
        encode(lf, lineEnd_);
    }
    index();
}

// Fails only for Windows-1251, and may then leave part of the text in bytes. An unpaired surrogate
// has no UTF-8 form and is replaced without a failure here; the read-back in Put() is what notices
// the difference.
bool IniText::encode(const std::u16string& text, QByteArray& bytes) const {
    bytes.clear();
    switch (encoding_) {
    case Encoding::Utf8:
        bytes = QString::fromStdU16String(text).toUtf8();
        return true;
    case Encoding::Windows1251:
        for (const char16_t c : text) {
            const unsigned char b = o1::UnicodeToCp1251(c);
            // Converting back shows whether the character really exists in the code page. Without
            // this check a substitute character would be written in place of the one asked for.
            if (o1::Cp1251ToUnicode(b) != c) return false;
            bytes.push_back(char(b));
        }
        return true;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        for (const char16_t c : text) {
            const char lo = char(c & 0xFF), hi = char(c >> 8);
            bytes.push_back(encoding_ == Encoding::Utf16LE ? lo : hi);
            bytes.push_back(encoding_ == Encoding::Utf16LE ? hi : lo);
        }
        return true;
    }
    return false;
}

// The text is encoded before it is moved into the line, since the move empties it. On failure the
// line is left half filled and must not be used.
bool IniText::newLine(std::u16string text, Line& line) const {
    if (!encode(text, line.raw)) return false;
    line.text = std::move(text);
    line.end = lineEnd_;
    return true;
}

// Hashes the lower-case form, so names that differ only in case get the same hash. It must fold
// exactly as FoldEqual does, or lookups would miss names that are equal.
std::size_t IniText::FoldHash::operator()(std::u16string_view s) const {
    std::size_t h = 14695981039346656037ull;
    for (char16_t c : s) h = (h ^ o1::ToLowerChar(c)) * 1099511628211ull;
    return h;
}

// Comparing sizes first is valid because folding does not change the length. Identical units skip
// the folding.
bool IniText::FoldEqual::operator()(std::u16string_view a, std::u16string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && o1::ToLowerChar(a[i]) != o1::ToLowerChar(b[i])) return false;
    return true;
}

// Rebuilds the section and key tables from the lines. It has to run after each change to lines_,
// because the tables hold line numbers that an insertion or a removal shifts.
void IniText::index() {
    sectionLines_.clear();
    sections_.clear();
    keys_.clear();
    int section = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        line.isKey = false;
        const std::u16string_view t = trimmed(line.text);
        if (!t.empty() && t.front() == u'[') {
            std::u16string_view name = t.substr(1);
            // The name ends at the first ']', and without one it runs to the end of the line: "[
            // Dir ] x" and "[Dir" both name the section "Dir".
            name = trimmed(name.substr(0, name.find(u']')));
            section = int(sectionLines_.size());
            sectionLines_.push_back(i);
            keys_.emplace_back();
            // emplace keeps the first entry for a name, while a repeated header still gets a
            // number of its own. For "[A]", "x=1", "[A]", "y=2" the name A leads to section 0 and
            // y is filed under section 1, so looking up y in A finds nothing.
            sections_.emplace(std::u16string(name), std::size_t(section));
            line.section = section;
            continue;
        }
        line.section = section;
        const std::size_t eq = t.find(u'=');
        // Lines above the first header, lines without '=' and lines with nothing before it are
        // kept as text but cannot be looked up. A semicolon has no special meaning: ";a=1" is a
        // key named ";a".
        if (section < 0 || eq == std::u16string_view::npos) continue;
        const std::u16string_view key = trimmed(t.substr(0, eq));
        if (key.empty()) continue;
        line.isKey = true;
        keys_[std::size_t(section)].emplace(std::u16string(key), i);
    }
}

int IniText::findSection(std::u16string_view name) const {
    const auto it = sections_.find(name);
    return it == sections_.end() ? -1 : int(it->second);
}

// The section must be a number that findSection() returned, not its -1, as it is used as an index
// unchecked. The result is a line number in lines_, or -1.
int IniText::findKey(int section, std::u16string_view key) const {
    const Names& keys = keys_[std::size_t(section)];
    const auto it = keys.find(key);
    return it == keys.end() ? -1 : int(it->second);
}

// A key with nothing after the '=' is found and gives an empty value. When the section or key is
// missing, value is left unchanged.
bool IniText::Get(std::u16string_view section, std::u16string_view key, std::u16string& value) const {
    const int s = findSection(trimmed(section));
    if (s < 0) return false;
    const int line = findKey(s, trimmed(key));
    if (line < 0) return false;
    const std::u16string_view t = lines_[std::size_t(line)].text;
    // The line is split at its first '=', so "a=b=c" gives "b=c". index() records only lines that
    // have one, so find() succeeds here.
    value = trimmed(t.substr(t.find(u'=') + 1));
    return true;
}

// The change is made on a copy that replaces this object only at the end, so a refusal leaves the
// text exactly as it was. A null value removes the key.
bool IniText::Put(std::u16string_view section, std::u16string_view key, const char16_t* value) {
    IniText changed = *this;
    if (!changed.change(trimmed(section), trimmed(key), value)) return false;
    if (value) {
        // Whatever else the file holds, the value written must be the value read: a write that would not
        // read back is refused rather than made.
        const IniText again(changed.Bytes());
        std::u16string found;
        if (!again.Get(section, key, found) || found != trimmed(std::u16string_view(value))) return false;
    }
    *this = std::move(changed);
    return true;
}

// Expects names already trimmed. Whatever may fail to encode is encoded before lines_ is touched.
// Removing a key or section that is not there changes nothing and still counts as success.
bool IniText::change(std::u16string_view section, std::u16string_view key, const char16_t* value) {
    const int s = findSection(section);
    Line added;
    if (value && !newLine(std::u16string(key) + u'=' + value, added)) return false;
    // A last line without an end gets one before anything follows it. One that ends in a carriage return keeps
    // it: a line feed alone would join it into a line end and change the line ("[Directories\r" would become a
    // section), so its end is a whole "\r\n".
    const auto endLast = [&](std::size_t before) {
        if (before == 0 || !lines_[before - 1].end.isEmpty()) return;
        Line& last = lines_[before - 1];
        if (!last.text.empty() && last.text.back() == u'\r')
            encode(u"\r\n", last.end);
        else
            last.end = lineEnd_;
    };
    if (s >= 0) {
        const int line = findKey(s, key);
        if (line >= 0) {
            if (value) {
                // The replaced line keeps its own end: one that ended in "\r\n" still does, and a
                // last line without an end stays without one.
                added.end = lines_[std::size_t(line)].end;
                lines_[std::size_t(line)].raw = added.raw;
                lines_[std::size_t(line)].text = added.text;
            } else {
                lines_.erase(lines_.begin() + line);
            }
        } else if (value) {
            // After the last line of the section that is not blank.
            std::size_t end = sectionLines_[std::size_t(s)] + 1;
            // Starts just behind the header, which is where the line goes if the section is empty.
            // For "[A]", "x=1", a blank line and "[B]" the scan leaves after at 2, so the new key
            // stands before the blank line that separates the sections.
            std::size_t after = end;
            for (; end < lines_.size() && lines_[end].section == s; ++end)
                if (!trimmed(lines_[end].text).empty()) after = end + 1;
            // Matters when the insertion point is the end of the file: without an end on the line
            // before, the new key would be read as part of it.
            endLast(after);
            lines_.insert(lines_.begin() + std::ptrdiff_t(after), std::move(added));
        }
    } else if (value) {
        Line header;
        // The header is encoded before the old last line is given an end, so a section name that
        // does not fit the encoding stops the change early.
        if (!newLine(u"[" + std::u16string(section) + u"]", header)) return false;
        endLast(lines_.size());
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(added));
    }
    index();
    return true;
}

// Joins the mark, the raw lines and their ends. For a text that has not been changed this gives
// back the bytes it was parsed from.
QByteArray IniText::Bytes() const {
    QByteArray out = header_;
    for (const Line& line : lines_) out += line.raw + line.end;
    return out;
}

// ---------------------------------------------------------------- the INI file

namespace {

// Both success marks latch: once false they stay so until Reset(), which spares the user a message
// for each option and the disk a repeated search.
struct IniState {
    std::u16string found;      // the INI file found
    std::u16string besideExe;  // where it would be beside the executable
    bool openSuccess = true;
    bool writeSuccess = true;
    std::optional<IniText> text;  // parsed at the first read, kept in step with our own writes
};

IniState& ini() {
    static IniState s;
    return s;
}

// The order is the precedence, as the first existing file wins: the user's application data, then
// the system configuration folders, then the installation folder, where the product folder is left
// out. Without an application name there are no candidates.
std::vector<std::u16string> iniCandidates() {
    std::vector<std::u16string> names;
    const std::u16string& app = GetApplicationName();
    if (app.empty()) return names;
    const std::u16string file = app + u".ini";
    const std::u16string product = ProductFolderPath();
    const std::u16string below = product.empty() ? file : product + u'/' + file;
    names.push_back(ShellFolderPath(kFolderAppData) + u'/' + below);
    for (const std::u16string& folder : SystemConfigFolders()) names.push_back(folder + u'/' + below);
    // The file name is appended with no separator, so InstallationFolder() has to end in one.
    names.push_back(InstallationFolder() + file);
    return names;
}

// Call it only after CreateIniFileName() has succeeded, as it reads s.found. A file that cannot be
// read is kept as an empty text and not tried again before a successful write or a reset.
IniText& iniText() {
    IniState& s = ini();
    if (!s.text) {
        QByteArray bytes;
        readFile(s.found, bytes);
        s.text.emplace(bytes);
    }
    return *s.text;
}

} // namespace

// Only looks for an existing file and creates none. A name once found is kept without checking
// again that the file is still there.
bool IniItemExtender::CreateIniFileName() {
    IniState& s = ini();
    if (!s.found.empty()) return true;
    for (const std::u16string& name : iniCandidates())
        if (QFileInfo(ToQString(name)).isFile()) {
            s.found = name;
            return true;
        }
    return false;
}

// The pointer leads into the static state and is good until Reset(). When no file was found, full
// chooses between an empty string and the path beside the executable, which gives messages
// something to name.
const char16_t* IniItemExtender::GetIniFileName(bool full) {
    IniState& s = ini();
    CreateIniFileName();
    if (!s.found.empty() || !full) return s.found.c_str();
    if (s.besideExe.empty()) s.besideExe = InstallationFolder() + GetApplicationName() + u".ini";
    return s.besideExe.c_str();
}

// Returns the number of characters copied, not counting the final zero. With 0 the buffer is not
// written to, so a caller can fill in a default beforehand.
int IniItemExtender::GetProfileStr(const char16_t* section, const char16_t* key, char16_t* buffer, int size,
                                   const void*) {
    IniState& s = ini();
    if (!s.openSuccess) return 0;
    // The search comes before the arguments are checked, so even a call with a missing name
    // settles whether there is a file. After one failed search later reads return 0 at once until
    // Reset().
    s.openSuccess = CreateIniFileName();
    if (!s.openSuccess || !section || !*section || !key || !*key || !buffer || size <= 0) return 0;
    std::u16string value;
    if (!iniText().Get(section, key, value) || value.empty()) return 0;
    // This marker, in upper or lower case, is treated as if the key were absent.
    if (IniText::FoldEqual()(value, u"%%Alias%%")) return 0;
    // One place is held back for the final zero, and longer values are cut: "Hello" with size 4
    // copies "Hel" and returns 3.
    const std::size_t n = std::min(value.size(), std::size_t(size - 1));
    std::copy_n(value.begin(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

// A null value removes the key. The first failure shows one message and blocks later writes until
// Reset(). No file is created here: if none is found, the write fails.
void IniItemExtender::PutProfileStr(const char16_t* section, const char16_t* key, const char16_t* value) {
    IniState& s = ini();
    if (!section || !*section || !key || !*key || !s.writeSuccess) return;
    bool ok = CreateIniFileName();
    if (ok) {
        // The file as it is now, read under its write lock: lines another program or another run of the host
        // added meanwhile are kept, and one that writes while this one does waits for its turn.
        const QString name = ToQString(s.found);
        const suite::files::WriteLock lock(name);
        QByteArray bytes;
        // Without the lock the file is not read and text is parsed from no bytes. The chain of
        // conditions below then stops before the save, so a real file is not overwritten with that
        // empty text.
        ok = lock.held() && readFile(s.found, bytes);
        IniText text(bytes);
        ok = ok && text.Put(section, key, value) && suite::files::WriteFileWhole(name, text.Bytes());
        // The held copy is replaced only once the file is saved, so reads do not show a value that
        // never reached the disk. It also brings in lines other programs have added.
        if (ok) s.text = std::move(text);
    }
    if (!ok) {
        s.writeSuccess = false;
        ItOptionContainer::SetINIWriteSuccess(false);
        WriteFileErrorMessage(GetIniFileName(true), false);
    }
}

bool IniItemExtender::IsOpenSuccess() { return ini().openSuccess; }
bool IniItemExtender::IsWriteSuccess() { return ini().writeSuccess; }
// Clears both failure marks as well as the names and the text, so the next read searches for the
// file anew.
void IniItemExtender::Reset() { ini() = IniState(); }

const char16_t* GetIniFileName(bool full) { return IniItemExtender::GetIniFileName(full); }
int GetProfileStr(const char16_t* section, const char16_t* key, char16_t* buffer, int size, const void* item) {
    return IniItemExtender::GetProfileStr(section, key, buffer, size, item);
}
void PutProfileStr(const char16_t* section, const char16_t* key, const char16_t* value) {
    IniItemExtender::PutProfileStr(section, key, value);
}

// ---------------------------------------------------------------- catalogs

namespace {

// The flags are separate from the strings because an empty path is a valid outcome, when no folder
// could be extracted, and must not be worked out again each time.
struct CatalogNames {
    std::u16string cfgPath, prjPath, dskPath, imageName;
    bool cfgDone = false, prjDone = false, dskDone = false, imageDone = false;
};

CatalogNames& catalogNames() {
    static CatalogNames n;
    return n;
}

// The pointer returned leads into kept, so it holds until catalogNames() is reset. A failed
// extraction is remembered as an empty path.
const char16_t* folderOf(std::u16string& kept, bool& done, const std::u16string& file) {
    if (!done) {
        char16_t folder[o1::IOS_MAX_PATH];
        kept = o1::IOSDirExtract(file.c_str(), folder) == o1::IOS_OK ? std::u16string(folder) : std::u16string();
        done = true;
    }
    return kept.c_str();
}

// The caller owns the catalog and hands it to CloseOptionCatalog(), which deletes it. When mode
// has bit 2, the folder is created before the catalog is opened; a failure to create it is not
// checked here.
o1::Catalog* openCatalog(const std::u16string& file, const char16_t* folder, unsigned short mode) {
    if (mode & 2) {
        const std::u16string expanded = ExpandEnvironmentStrings(folder);
        if (!expanded.empty()) o1::IOSCreateDirectory(expanded.c_str());
    }
    return new o1::Catalog(o1::string(file), mode);
}

} // namespace

const char16_t* GetSystemCfgPath() {
    CatalogNames& n = catalogNames();
    return folderOf(n.cfgPath, n.cfgDone, GetConfigFileName());
}
const char16_t* GetSystemPrjPath() {
    CatalogNames& n = catalogNames();
    return folderOf(n.prjPath, n.prjDone, GetProjectFileName());
}
const char16_t* GetSystemDskPath() {
    CatalogNames& n = catalogNames();
    return folderOf(n.dskPath, n.dskDone, GetDesktopFileName());
}

const char16_t* GetUserImageBmpFileName() {
    CatalogNames& n = catalogNames();
    if (!n.imageDone) {
        std::u16string name = GetDesktopFileName();
        // Cuts the name at its extension: with the dot of "Main.dsk" at position 4, "Main" is left
        // and the result is "MainImg". A name without an extension is used whole.
        if (const char16_t* dot = o1::IOSFindFileExtention(name.c_str())) name.resize(std::size_t(dot - name.c_str()));
        n.imageName = name + u"Img";
        n.imageDone = true;
    }
    return n.imageName.c_str();
}

o1::Catalog* CreateConfigCatalog(unsigned short mode) {
    return openCatalog(GetConfigFileName(), GetSystemCfgPath(), mode);
}
o1::Catalog* CreateProjectCatalog(unsigned short mode) {
    return openCatalog(GetProjectFileName(), GetSystemPrjPath(), mode);
}
o1::Catalog* CreateDesktopCatalog(unsigned short mode) {
    return openCatalog(GetDesktopFileName(), GetSystemDskPath(), mode);
}

void PostWriteToConfigCatalog(o1::Catalog*) {}
void PostWriteToProjectCatalog(o1::Catalog*) {}
void PostWriteToDesktopCatalog(o1::Catalog*) {}

// One message for each family, project or configuration: the family's own mark is tested and
// cleared here, and the option container is told as well.
void ReportCatalogWriteError(const char16_t* fileName, bool project) {
    ItemFamilyFlags& family = project ? ItProjectItem::Flags() : ItConfigItem::Flags();
    if (!family.writeSuccess) return;
    WriteFileErrorMessage(fileName, false);
    family.writeSuccess = false;
    if (project)
        ItOptionContainer::SetPRJWriteSuccess(false);
    else
        ItOptionContainer::SetCFGWriteSuccess(false);
}

// Takes ownership and deletes the catalog whether or not it could be saved. Returns true only if
// it was good before closing and closed well; a null catalog gives false.
bool CloseOptionCatalog(o1::Catalog* catalog, bool project) {
    if (!catalog) return false;
    const bool wasGood = catalog->good();
    const bool writable = catalog->writable();
    // The path is copied before the delete because the error message needs it afterwards.
    const std::u16string file = catalog->path().u16();
    const bool saved = catalog->closeCatalog();
    delete catalog;
    // A catalog opened only for reading has nothing to lose, so its failed close shows no message
    // and is told by the return value alone.
    if (writable && !saved) ReportCatalogWriteError(file.c_str(), project);
    return wasGood && saved;
}

// ---------------------------------------------------------------- registry profile

namespace {

// An empty optional means the fact has not been asked for yet, while a set one holding 0 or an
// empty text is an answer and is not read again.
struct RegistryFacts {
    std::u16string profilePath;
    std::u16string valueText;  // the last value asked for
    std::optional<int> servicePack, mcadServicePack, aecServicePack, ecadServicePack, aecMajor, aecMinor;
    std::optional<std::u16string> userName, companyName, defaultProfile, measurementPath, tutorialsPath;
    unsigned defaultProfileFlags = 0;
};

RegistryFacts& facts() {
    static RegistryFacts f;
    return f;
}

std::u16string registryText(const char16_t* root, const char16_t* key, const char16_t* name) {
    unsigned type = 0;
    return RegValueText(GetRegValue(root, key, name, type), type);
}

int versionPart(const char16_t* name, unsigned part) {
    const char16_t* text = GetAppRegProfileValue(HKEY_LOCAL_MACHINE, name);
    return GetVersionPart(text ? text : u"", part);
}

// The stored number is not tied to a name or part, so each optional must be used with one name and
// one part only.
int keptPart(std::optional<int>& kept, const char16_t* name, unsigned part) {
    if (!kept) kept = versionPart(name, part);
    return *kept;
}

// The text is copied because GetAppRegProfileValue() returns a pointer into a buffer that its next
// call overwrites. A missing value is remembered as empty.
const char16_t* keptText(std::optional<std::u16string>& kept, const char16_t* name) {
    if (!kept) {
        const char16_t* text = GetAppRegProfileValue(HKEY_LOCAL_MACHINE, name);
        kept = text ? std::u16string(text) : std::u16string();
    }
    return kept->c_str();
}

} // namespace

const char16_t* GetAppRegProfilePath() {
    RegistryFacts& f = facts();
    if (f.profilePath.empty()) f.profilePath = u"SOFTWARE\\" + GetProductPath();
    return f.profilePath.c_str();
}

// The result is good only until the next call, whatever name that asks for. A missing value and an
// empty one both give null.
const char16_t* GetAppRegProfileValue(const char16_t* root, const char16_t* name) {
    RegistryFacts& f = facts();
    f.valueText = registryText(root, GetAppRegProfilePath(), name);
    return f.valueText.empty() ? nullptr : f.valueText.c_str();
}

int GetServicePackNumber() { return keptPart(facts().servicePack, u"ProductVersion", 3); }
int GetMCADServicePackNumber() { return keptPart(facts().mcadServicePack, u"MCADVersion", 3); }
int GetAECServicePackNumber() { return keptPart(facts().aecServicePack, u"AECVersion", 3); }
int GetECADServicePackNumber() { return keptPart(facts().ecadServicePack, u"ECADVersion", 3); }
// Major number, minor number and service pack are parts 1, 2 and 3 of the same value, each cached
// by itself, so the registry is read once for each.
int GetAECMajorVersion() { return keptPart(facts().aecMajor, u"AECVersion", 1); }
int GetAECMinorVersion() { return keptPart(facts().aecMinor, u"AECVersion", 2); }
const char16_t* GetLicenseeUserName() { return keptText(facts().userName, u"UserName"); }
const char16_t* GetLicenseeCompanyName() { return keptText(facts().companyName, u"CompanyName"); }
const char16_t* GetDefaultProfile() { return keptText(facts().defaultProfile, u"DefaultProfile"); }

const char16_t* GetMeasurementPath() {
    RegistryFacts& f = facts();
    if (!f.measurementPath) {
        std::u16string key = u"SOFTWARE\\Zorvan\\MeasurementLib";
        std::u16string version = registryText(HKEY_LOCAL_MACHINE, key.c_str(), u"CurrentVersion");
        if (version.empty()) {
            // key has to change along with version, since the install path is looked up below
            // whichever of the two keys had a current version.
            key = u"SOFTWARE\\Zorvan\\Measurement";
            version = registryText(HKEY_LOCAL_MACHINE, key.c_str(), u"CurrentVersion");
        }
        // Sixteen characters of two bytes fill the 32 bytes. A longer version is treated as
        // missing, which leaves the path empty.
        if (version.size() > 16) version.clear();  // the value is read into 32 bytes
        f.measurementPath = version.empty()
                                ? std::u16string()
                                : registryText(HKEY_LOCAL_MACHINE, (key + u'\\' + version).c_str(), u"InstallPath");
    }
    return f.measurementPath->c_str();
}

const char16_t* GetTutorialsRegPath() {
    RegistryFacts& f = facts();
    if (!f.tutorialsPath) f.tutorialsPath = std::u16string(GetAppRegProfilePath()) + u"\\ABC";
    return f.tutorialsPath->c_str();
}

// Gives a reference so that callers can change the flags in place.
unsigned& DefaultProfileFlags() { return facts().defaultProfileFlags; }

// The flags are set by callers and not read from the registry, so they could not be learnt again
// and are carried over. Text pointers handed out earlier are no longer good after this.
void ResetRegistryFacts() {
    const unsigned flags = facts().defaultProfileFlags;
    facts() = RegistryFacts();
    facts().defaultProfileFlags = flags;
}

// ---------------------------------------------------------------- the registry stand-in

namespace {

std::u16string rootLong(std::u16string_view root) {
    const std::u16string folded = FoldCase(root);
    if (folded == u"hklm") return u"HKEY_LOCAL_MACHINE";
    if (folded == u"hkcu") return u"HKEY_CURRENT_USER";
    if (folded == u"hkcr") return u"HKEY_CLASSES_ROOT";
    if (folded == u"hku") return u"HKEY_USERS";
    return std::u16string(root);
}

// A key path without doubled, leading or trailing separators, its root written out, folded.
std::u16string keyIndex(std::u16string_view path) {
    std::u16string out;
    std::size_t i = 0;
    bool first = true;
    // The comparison includes the end of the path, where find() gives nothing and the part is
    // empty; i then moves past the end and the loop stops. "HKLM\\Software\" becomes
    // "hkey_local_machine\software".
    while (i <= path.size()) {
        std::size_t end = path.find(u'\\', i);
        if (end == std::u16string_view::npos) end = path.size();
        const std::u16string_view part = trimmed(path.substr(i, end - i));
        if (!part.empty()) {
            if (!out.empty()) out += u'\\';
            // Only the first non-empty part is treated as a root, so a deeper key that happens to
            // be called "hku" keeps its name.
            out += first ? rootLong(part) : std::u16string(part);
            first = false;
        }
        i = end + 1;
    }
    return FoldCase(out);
}

// A quoted text at `pos` with the export's escapes (\\ and \"); false when it is not closed.
bool readQuoted(std::u16string_view line, std::size_t& pos, std::u16string& text) {
    // On success pos is left just behind the closing quote, where Parse() goes on to look for the
    // '='.
    if (pos >= line.size() || line[pos] != u'"') return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        char16_t c = line[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        // Whatever follows a backslash is taken literally, so an escaped quote does not end the
        // text.
        if (c == u'\\' && pos + 1 < line.size()) c = line[++pos];
        text += c;
    }
    return false;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Appends to bytes, so the caller empties them first. Blanks and commas between pairs are skipped
// in any number: "01,02 0a" gives 1, 2 and 10. A lone digit or another character fails and leaves
// the bytes read so far.
bool readHexBytes(std::u16string_view text, std::vector<std::uint8_t>& bytes) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isBlank(text[i]) || text[i] == u',')) ++i;
        if (i >= text.size()) break;
        if (i + 1 >= text.size()) return false;
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(std::uint8_t(hi * 16 + lo));
        i += 2;
    }
    return true;
}

// Gives a text the form the registry stores it in: low byte first, with a 16-bit zero at the end.
// "Az" becomes 41 00 7A 00 00 00.
std::vector<std::uint8_t> textBytes(const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(std::uint8_t(c & 0xFF));
        bytes.push_back(std::uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Understands a quoted text, "dword:" and "hex:" or "hex(type):"; other data, such as the "-" that
// deletes a value, is refused. On failure value may be half filled, so the caller must discard it.
bool parseData(std::u16string_view data, RegistryExport::Value& value) {
    data = trimmed(data);
    std::size_t pos = 0;
    std::u16string text;
    if (!data.empty() && data[0] == u'"') {
        if (!readQuoted(data, pos, text)) return false;
        value.type = 1;
        value.data = textBytes(text);
        return true;
    }
    const std::u16string folded = FoldCase(data);
    if (folded.rfind(u"dword:", 0) == 0) {
        const std::u16string_view digits = trimmed(data.substr(6));
        // Eight hexadecimal digits are just what 32 bits hold, so the sum below cannot overflow.
        if (digits.empty() || digits.size() > 8) return false;
        std::uint32_t v = 0;
        for (char16_t c : digits) {
            const int d = hexDigit(c);
            if (d < 0) return false;
            v = v * 16 + unsigned(d);
        }
        value.type = 4;
        // Stored low byte first: "dword:00000102" adds up to 258 and gives 02 01 00 00.
        value.data = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        return true;
    }
    if (folded.rfind(u"hex", 0) == 0) {
        std::size_t colon = folded.find(u':');
        // Past this check there is a character at position 3, at the latest the colon itself, so
        // folded[3] below is within the text.
        if (colon == std::u16string::npos) return false;
        value.type = 3;
        if (folded[3] == u'(') {
            const std::size_t close = folded.find(u')');
            if (close == std::u16string::npos || close > colon) return false;
            value.type = 0;
            for (std::size_t i = 4; i < close; ++i) {
                const int d = hexDigit(folded[i]);
                // The limit is tested before each further digit, so the number stays far below
                // what 32 bits hold however many digits there are. "hex(1b)" gives 1 * 16 + 11 =
                // 27.
                if (d < 0 || value.type > 0xFFFF) return false;
                value.type = value.type * 16 + unsigned(d);
            }
        } else if (colon != 3) {
            return false;
        }
        value.data.clear();
        if (!readHexBytes(data.substr(colon + 1), value.data)) return false;
        // A value whose bytes do not fit its type is not read: a number of another size, a text cut in the middle
        // of a character.
        switch (value.type) {
        case 1: case 2: case 7: return value.data.size() % 2 == 0;  // texts of 16-bit characters
        case 4: case 5: return value.data.size() == 4;              // 32-bit numbers
        case 11: return value.data.size() == 8;                     // 64-bit numbers
        default: return true;
        }
    }
    return false;
}

} // namespace

// Accepts UTF-16LE with its mark, and otherwise UTF-8 with or without one. A line that cannot be
// understood is skipped and the rest is still read.
RegistryExport RegistryExport::Parse(const QByteArray& bytes) {
    RegistryExport result;
    std::u16string text;
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        text = QString(decoder(bytes.mid(2))).toStdU16String();
    } else {
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes).toStdU16String();
    }
    std::u16string key;
    bool inKey = false;
    std::u16string logical;
    std::size_t start = 0;
    // The comparison includes the end of the text, so a last line without a line feed is handled
    // like the others.
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view raw(text.data() + start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == u'\r') raw.remove_suffix(1);
        // Long hexadecimal values go on over lines ending in a backslash.
        const std::u16string_view part = trimmed(raw);
        if (!part.empty() && part.back() == u'\\' && logical.size() < (1u << 20)) {
            logical += part.substr(0, part.size() - 1);
            continue;
        }
        logical += part;
        // The logical line is taken whole and the next starts empty (swapped: gcc 12 doubts a moved-to line is set).
        std::u16string line;
        line.swap(logical);
        if (line.empty() || line[0] == u';') continue;
        if (line[0] == u'[') {
            // The last ']' closes the header, since a key name may contain one itself. A header
            // starting with "[-" deletes a key in an export, so inKey turns false and the values
            // below it are skipped.
            const std::size_t close = line.rfind(u']');
            inKey = close != std::u16string::npos && close > 1 && line[1] != u'-';
            if (inKey) key = keyIndex(std::u16string_view(line).substr(1, close - 1));
            continue;
        }
        if (!inKey) continue;
        std::size_t pos = 0;
        std::u16string name;
        if (line[0] == u'@') {
            // '@' stands for the key's default value, which is stored under an empty name.
            pos = 1;
        } else if (!readQuoted(line, pos, name)) {
            continue;
        }
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] != u'=') continue;
        // Each line gets a fresh value, so what a failed parse leaves behind is dropped. If a name
        // occurs twice under a key the later one wins, unlike in IniText, where the first does.
        Value value;
        if (parseData(std::u16string_view(line).substr(pos + 1), value))
            result.values_[std::make_pair(key, FoldCase(name))] = std::move(value);
    }
    return result;
}

// Key and name are normalised as in Parse(), so short roots, doubled separators and case make no
// difference. The pointer leads into this object's table and lasts no longer than it.
const RegistryExport::Value* RegistryExport::Find(std::u16string_view key, std::u16string_view name) const {
    const auto it = values_.find(std::make_pair(keyIndex(key), FoldCase(name)));
    return it == values_.end() ? nullptr : &it->second;
}

// A name given in the environment wins and is returned without a look at whether the file exists.
// Otherwise the first existing file in the configuration folders is taken, and an empty result
// means there is none.
std::u16string RegistryExportFileName() {
    const QString named = qEnvironmentVariable(kRegistryFileVariable);
    if (!named.isEmpty()) return named.toStdU16String();
    const std::u16string product = ProductFolderPath();
    for (const std::u16string& folder : SystemConfigFolders()) {
        const std::u16string name = folder + u'/' + (product.empty() ? u"" : product + u'/') + kRegistryFileName;
        if (QFileInfo(ToQString(name)).isFile()) return name;
    }
    return {};
}

namespace {

// The stand-in's file is read at the first value asked for and kept.
class RegistryExportReader final : public RegistryReader {
public:
    bool Read(const std::u16string& key, const std::u16string& subKey, const std::u16string& valueName,
              std::vector<std::uint8_t>& data, unsigned& type) override {
        if (!loaded_) {
            // Set before the attempt, so a missing or oversized file is not looked for again at
            // each value; the table just stays empty and reads return false.
            loaded_ = true;
            QByteArray bytes;
            // A registry export is small; anything larger is not one.
            const std::u16string file = RegistryExportFileName();
            if (!file.empty() && QFileInfo(ToQString(file)).size() <= (16 << 20) && readFile(file, bytes))
                values_ = RegistryExport::Parse(bytes);
        }
        // An empty subKey or a separator too many does no harm here, as Find() drops empty parts
        // of the path.
        const RegistryExport::Value* value = values_.Find(key + u'\\' + subKey, valueName);
        if (!value) return false;
        data = value->data;
        type = value->type;
        return true;
    }

private:
    bool loaded_ = false;
    RegistryExport values_;
};

// Owns the reader, while SetRegistryReader() is given only a plain pointer to it.
std::unique_ptr<RegistryExportReader>& installedExport() {
    static std::unique_ptr<RegistryExportReader> reader;
    return reader;
}

} // namespace

// The export is not opened here but at the first value asked for. Installing again starts with a
// new reader, which reads the file afresh.
void InstallRegistryExport() {
    installedExport() = std::make_unique<RegistryExportReader>();
    SetRegistryReader(installedExport().get());
}

void UninstallRegistryExport() {
    // With nothing installed the current reader is left alone, as it may have been set elsewhere.
    if (!installedExport()) return;
    // The pointer is withdrawn before the reader is destroyed, so that it does not outlive the
    // object.
    SetRegistryReader(nullptr);
    installedExport().reset();
}

// Every name and fact learnt once a run, forgotten (as at load).
void ResetOptionStorages() {
    // An installed registry export stays installed and keeps the values it has read; only what was
    // derived from them is forgotten.
    IniItemExtender::Reset();
    catalogNames() = CatalogNames();
    ResetRegistryFacts();
}

} // namespace ornil2
