#pragma once
// Style library files: compound containers of the base library whose root name says what kind of
// styles they hold. Each style is an entry named by its number ("%f": style 12 is "12.000000") whose
// record keeps the style's name and the date and time it was last written, so that a library can be
// listed and checked for changes without reading the styles.
#include <cstdint>
#include <string>

#include "ornil2/base/FileServices.h"
#include "ornil2/drawing/styles/WsStyle.h"
#include "outside/ornil1/Catalog.h"

class QObject;

namespace ornil2 {

// Root names of the library kinds.
inline constexpr const char16_t* kCurveLibraryType = u"curve user style library";
inline constexpr const char16_t* kHatchLibraryType = u"hatch user style library";
inline constexpr const char16_t* kTextLibraryType = u"text user style library";
inline constexpr const char16_t* kLayoutLibraryType = u"layout user style library";

// Window messages to the window that asked for a report of a library that cannot be opened: 1565
// (sent, lParam the path's characters) and then 1566 (posted).
inline constexpr unsigned kStyleLibraryOpenFailedMessage = 1565;
inline constexpr unsigned kStyleLibraryOpenFailedPostMessage = 1566;

// The record of a style entry: the style's name and the packed time and date of its last write.
class StyleFileEntry {
public:
    const outside::ornil1::string& GetStyleName() const { return styleName_; }
    void SetStyleName(const outside::ornil1::string& name) { styleName_ = name; }
    std::uint16_t GetTime() const { return time_; }
    std::uint16_t GetDate() const { return date_; }
    void SetTime(std::uint16_t time) { time_ = time; }
    void SetDate(std::uint16_t date) { date_ = date; }

protected:
    static void ReadRecord(outside::ornil1::reader& in, StyleFileEntry* e);
    static void WriteRecord(outside::ornil1::writer& out, const StyleFileEntry* e);

private:
    outside::ornil1::string styleName_;
    std::uint16_t time_ = 0;
    std::uint16_t date_ = 0;
};

// The entry classes of style records. Entries stored under "class StyleFileEntry" read as
// StyleFileEntry_0.
class StyleFileEntry_0 : public outside::ornil1::FileEntry, public StyleFileEntry {
public:
    explicit StyleFileEntry_0(outside::ornil1::SpoolReading) {}
    static void Read(outside::ornil1::reader& in, StyleFileEntry_0* e);
    static void Write(outside::ornil1::writer& out, const StyleFileEntry_0* e);

protected:
    StyleFileEntry_0(const outside::ornil1::EntryName& name, const outside::ornil1::DirEntry&)
        : FileEntry(name) {}
};

class StyleFileEntry_v : public outside::ornil1::FileEntry_v, public StyleFileEntry {
public:
    explicit StyleFileEntry_v(outside::ornil1::SpoolReading) {}
    // The entry factory handed to Catalog::create and md: a new entry of that name and version
    // (its file-entry byte is always 0).
    static outside::ornil1::FileEntry* Make(const outside::ornil1::EntryName& name, const outside::ornil1::DirEntry& dir,
                                            unsigned char flags, std::int32_t version,
                                            const outside::ornil1::Entry* like);
    static void Read(outside::ornil1::reader& in, StyleFileEntry_v* e);
    static void Write(outside::ornil1::writer& out, const StyleFileEntry_v* e);

protected:
    StyleFileEntry_v(const outside::ornil1::EntryName& name, const outside::ornil1::DirEntry&, unsigned char,
                     std::int32_t version)
        : FileEntry_v(name, 0, version) {}
};

// The style record of an entry: a file entry's own, or, for a style kept as a directory, that of the
// file entry of the same name inside it; null for another entry.
StyleFileEntry* StyleRecordOf(outside::ornil1::Entry* entry);

// The entry name of a style number: "%f" in the C locale.
outside::ornil1::string StyleEntryName(double number);

namespace detail {
// Holds the file observer's release of the library file from before the catalog opens until after it
// closes (a base, so that it is made first and destroyed last).
struct LibraryAccess {
    explicit LibraryAccess(const outside::ornil1::string& path) : access(path.c_str()) {}
    VantrelAccessServer access;
};
} // namespace detail

// The results of adding and storing styles.
enum ResEditLib : int { resNothing = 0, resReplaced = 1, resAdded = 2, resRenumbered = 3 };

// An open style library. Deleting it closes the catalog (and saves it when it was written).
class WsLibStyle : private detail::LibraryAccess, public outside::ornil1::Catalog {
public:
    // Mode 3 with the root name when for writing (an absent file becomes a new library), else mode 1
    // without one; then the directory `dir` becomes current (made when missing).
    WsLibStyle(const outside::ornil1::string& path, unsigned dir, bool forWrite, const char16_t* rootName);
    ~WsLibStyle() override;

    const outside::ornil1::string& GetPath() const { return path_; }
    outside::ornil1::DirEntry* GetCurrent() const { return current(); }
    // The file-name part of the path; `out` unchanged when there is none.
    void GetName(outside::ornil1::string& out) const;
    // Usable: the catalog shows no error.
    bool IsUsable() const { return modeError() == 0; }

    // Makes directory `dir` current (0 is the root, others the root's numbered subdirectories, made
    // when missing); its number, or -1.
    int CdOrMd(unsigned dir);
    // The number of entries of the directory minus 1; -1 when it cannot be entered.
    int MaxIndex(unsigned dir);
    // Entry `index` (files and directories in the catalog's order), or null.
    outside::ornil1::Entry* FindEntry(int index, unsigned dir);
    outside::ornil1::Entry* FindEntry(double number, unsigned dir);
    bool IsFindStyle(double number, unsigned dir);
    // The position of the entry named "%f" of the number among all entries of the directory; -1 when
    // the directory cannot be entered or no entry has the name.
    int GetIntNumb(double number, unsigned dir);
    // The smallest whole number from 1 up that no entry of the directory is numbered by; 0 when the
    // directory cannot be entered.
    double FreeDoubleNumb(unsigned dir);

    // A new style read from the entry (the caller owns it), or null.
    WsStyle* Find(double number, unsigned dir);
    WsStyle* Find(int index, unsigned dir);
    // Find by number, with the time and date of the entry's record (left as they are without one).
    WsStyle* FindStamped(double number, unsigned dir, std::uint16_t& time, std::uint16_t& date);

    // Adds a style (asking before replacing one of the same number), or stores an edited one under its
    // number, removing the entry of its old number. A ResEditLib value.
    int Add(WsStyle* style, unsigned dir);
    int RewriteLibStyle(WsStyle* style, double oldNumber, unsigned dir);

    // Copies the library into a new temporary file beside it, rereading and rewriting every style;
    // true when done (the copy's name is then kept for RenameLibrary). False while another rewrite
    // waits for its rename.
    bool RewriteLibrary();
    // Puts the rewritten copy in place of the library at `path`, keeping the old file as
    // "<path>.bak"; false (and the library as it was) when that cannot be done.
    static bool RenameLibrary(const outside::ornil1::string& path);
    // The copy of a rewrite that waits for its rename; empty for none.
    static const std::u16string& TempName();

    // Asks whether a style may replace one of another name: (new name, old name) -> 1 replace,
    // 2 cancel, anything else stores the style under a new number.
    using ConfirmReplace = int (*)(const char16_t* newName, const char16_t* oldName);
    static ConfirmReplace confirmReplaceFunc_m;

protected:
    friend WsLibStyle* OpenStyleLibrary(const outside::ornil1::string&, const char16_t*, ConfirmReplace, unsigned, bool,
                                        bool, QObject*);
    struct Unchecked {};
    // Opens without entering the directory: a library of another kind is refused untouched.
    WsLibStyle(const outside::ornil1::string& path, bool forWrite, const char16_t* rootName, Unchecked);

    // Reading and writing one style; MCError values: 1 no entry, 11 no entry to write, 12/14 a bad
    // stream before/after reading, 13/15 before/after writing.
    WsStyle* ReadStyle(outside::ornil1::FileEntry* entry, MCError* error, bool messages);
    MCError WriteStyle(outside::ornil1::FileEntry* entry, WsStyle* style, bool freshEntry, bool messages);
    WsStyle* ReadStyleFromCatalog(outside::ornil1::DirEntry* dir);
    void WriteStyleToCatalog(outside::ornil1::DirEntry* dir, WsStyle* style);

private:
    // A new style read from a file entry or a style's directory, or null.
    WsStyle* readEntry(outside::ornil1::Entry* entry);
    bool MakeDirAndWriteStyleInCatalog(WsStyle& style, const outside::ornil1::string& name);
    bool RewriteStyleInCatalog(outside::ornil1::Entry& entry, WsStyle& style, const outside::ornil1::string& name);
    // Writes a style as a new entry named by its number in the current directory.
    int WriteNewEntry(WsStyle& style, int result);
    // Replaces an existing entry with the style (a directory or a style with catalog data by
    // RewriteStyleInCatalog, a file entry by WriteStyle).
    bool ReplaceEntry(outside::ornil1::Entry& entry, WsStyle& style);
    // Gives the style the first free number; false when there is none below 2^31 - 1.
    bool Renumber(WsStyle& style, unsigned dir);

    MCError WorkCopyFileTo(outside::ornil1::FileEntry& entry, Catalog& target, outside::ornil1::DirEntry& targetDir,
                           bool move) override;
    MCError WorkCopyDirTo(Catalog& target, outside::ornil1::DirEntry& source, outside::ornil1::DirEntry& targetParent,
                          bool move) override;

    outside::ornil1::string path_;
};

// A library opened for reading or writing, or null. The library is accepted when it opened well and
// its root name is `libType` (any root for an empty type, and for libraries older than catalog
// version 0x05300001). With reportError a library that is not accepted is reported: by messages 1565
// and 1566 to the window when one is given, else by the library open error message.
WsLibStyle* OpenStyleLibrary(const outside::ornil1::string& path, const char16_t* libType,
                             WsLibStyle::ConfirmReplace confirm, unsigned dir, bool forWrite, bool reportError,
                             QObject* window);

// The first free style number of a library; -1.0 when it cannot be opened.
double NewFreeNumInStyleLibrary(outside::ornil1::string& path, const char16_t* libType, int dir, QObject* window);

// Library kinds 1-7 of GetLibraryStylesArray: root name and directory; false for another kind.
bool StyleLibraryKind(unsigned char kind, const char16_t*& rootName, unsigned& dir);

// One record of GetLibraryStylesArray: 514 bytes, the name as up to 254 UTF-16 characters and a zero
// at byte 0, the style's number as a little-endian 32-bit integer at byte 510.
inline constexpr unsigned kStyleRecordSize = 514;
inline constexpr unsigned kStyleRecordNumberOffset = 510;

// Lists the styles (file entries) of one library kind into buffer; the number of styles, or -1 for an
// unknown kind, a null path or a library that cannot be opened.
int GetLibraryStylesArray(const char16_t* path, unsigned char kind, void* buffer, unsigned bufferSize);

} // namespace ornil2
