/*
 * Stores drawing styles as numbered entries of a catalog file and finds, adds, replaces, copies
 * and lists them. Lookups and edits first make the wanted directory current through CdOrMd, then
 * find the entry by the text StyleEntryName makes of the number. A style lives either in one file
 * entry or, when it keeps catalog data, in a directory with a file entry of the same name, and
 * each form has its own pair of read and write methods. The current directory is shared by all of
 * them, so methods that move it must leave it where their callers expect it. RewriteLibrary and
 * RenameLibrary work as a pair and pass the copy's name and the write lock through two function
 * statics.
 */
#include "ornil2/drawing/styles/StyleLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <sys/stat.h>

#include "ornil2/base/FileServices.h"
#include "ornil2/base/HostApplication.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Resources.h"
#include "ornil2/base/TextFormat.h"
#include "ornil2/base/options/OptionItem.h"

namespace ornil2 {

namespace o1 = outside::ornil1;
using o1::Catalog;
using o1::DirEntry;
using o1::Entry;
using o1::EntryName;
using o1::FileEntry;
using o1::string;

namespace {

// String 1051: the question before a style replaces one of the same name.
constexpr unsigned kReplaceQuestionId = 1051;

void libraryMessage(bool messages, const char16_t* text) {
    if (messages) SysMessageBox(text, nullptr, MB_TASKMODAL, 0);
}

// The lock, stat, link, rename and unlink calls take bytes in the file system's encoding, so each
// UTF-16 path goes through here first.
QByteArray nativePath(const std::u16string& path) { return QFile::encodeName(QString::fromStdU16String(path)); }

// A number at the start of a text as the C library reads one (leading blanks, a sign), in the C locale;
// `whole` tells whether the number took the whole text.
double leadingNumber(const std::u16string& text, bool& whole) {
    std::string ascii;
    for (char16_t c : text) {
        // Stopping at the first character outside ASCII leaves `ascii` shorter than `text`, which
        // the size comparison at the end turns into `whole` being false.
        if (c > 0x7F) break;
        ascii += char(c);
    }
    // Blanks and a plus sign are skipped by hand because std::from_chars accepts neither; it does
    // take a minus sign itself.
    std::size_t start = 0;
    while (start < ascii.size() && (ascii[start] == ' ' || (ascii[start] >= '\t' && ascii[start] <= '\r'))) ++start;
    const char* first = ascii.data() + start;
    if (start < ascii.size() && ascii[start] == '+') ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
    if (ec != std::errc() && ec != std::errc::result_out_of_range) {
        whole = false;
        return 0;
    }
    // "12.000000" gives 12 and is whole. " 12" also gives 12 but is not whole because `start` is
    // 1, and "12abc" gives 12 with `end` short of the text's end.
    whole = end == ascii.data() + ascii.size() && ascii.size() == text.size() && start == 0;
    return value;
}

// The number an entry's name stands for; false for a name that is not wholly a number.
bool entryNumber(const Entry& e, double& number) {
    if (e.name().isSimple()) {
        number = e.name().simple();
        return true;
    }
    bool whole = false;
    number = leadingNumber(e.name().text().u16(), whole);
    return whole && !e.name().text().empty();
}

// Cut toward zero into 32 bits, saturating.
std::int32_t truncated(double value) {
    // Casting NaN or a value outside the 32-bit range is undefined in C++, and NaN would pass both
    // comparisons below, so it needs its own test. In range, 2.9 becomes 2 and -2.9 becomes -2.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return std::int32_t(-2147483647 - 1);
    return std::int32_t(value);
}

// The result is absolute, so a bare file name resolves against the working directory.
// RewriteLibrary asks for its temporary name in this folder because rename() and link() cannot
// cross file systems.
std::u16string folderOf(const std::u16string& path) {
    const QString dir = QFileInfo(QString::fromStdU16String(path)).absolutePath();
    return dir.isEmpty() ? std::u16string() : dir.toStdU16String();
}

// The entry's record names the style just written, with the date and time of the writing.
void stampRecord(Entry* entry, const WsStyle& style) {
    // An entry whose class keeps no style record is left unstamped.
    if (StyleFileEntry* record = StyleRecordOf(entry)) {
        record->SetStyleName(style.GetName());
        record->SetDate(GetPackDate());
        record->SetTime(GetPackTime());
    }
}

// One name for the whole process. While it is not empty a finished or growing copy exists, and
// RewriteLibrary refuses to start another; a failed rewrite or RenameLibrary empties it again.
std::u16string& tempNameStore() {
    static std::u16string name;
    return name;
}

// The library's write lock, held from the reading of a rewrite to the rename that puts the copy in place: a
// style another writer stored in between would be lost with the old file.
std::shared_ptr<suite::files::WriteLock>& rewriteLockStore() {
    static std::shared_ptr<suite::files::WriteLock> lock;
    return lock;
}

} // namespace

// ---------------------------------------------------------------- entry records

void StyleFileEntry::ReadRecord(o1::reader& in, StyleFileEntry* e) { in >> e->styleName_ >> e->time_ >> e->date_; }

// The field order must match ReadRecord: name, time, date. Time and date have the same type, so
// swapping them on one side would go unnoticed by the compiler.
void StyleFileEntry::WriteRecord(o1::writer& out, const StyleFileEntry* e) {
    out << e->styleName_ << e->time_ << e->date_;
}

// The base entry's part comes first and the style record after it, in reading as in writing; both
// entry classes keep this order.
void StyleFileEntry_0::Read(o1::reader& in, StyleFileEntry_0* e) {
    FileEntry::Read(in, e);
    ReadRecord(in, e);
}

void StyleFileEntry_0::Write(o1::writer& out, const StyleFileEntry_0* e) {
    FileEntry::Write(out, e);
    WriteRecord(out, e);
}

FileEntry* StyleFileEntry_v::Make(const EntryName& name, const DirEntry& dir, unsigned char, std::int32_t version,
                                  const Entry*) {
    return new StyleFileEntry_v(name, dir, 0, version);
}

void StyleFileEntry_v::Read(o1::reader& in, StyleFileEntry_v* e) {
    FileEntry_v::Read(in, e);
    ReadRecord(in, e);
}

void StyleFileEntry_v::Write(o1::writer& out, const StyleFileEntry_v* e) {
    FileEntry_v::Write(out, e);
    WriteRecord(out, e);
}

StyleFileEntry* StyleRecordOf(Entry* entry) {
    if (!entry) return nullptr;
    if (entry->isDir()) {
        // For a style kept as directory "12.000000" the record sits in the file entry "12.000000"
        // inside that directory.
        FileEntry* inner = static_cast<DirEntry*>(entry)->findFile(entry->name());
        return inner ? dynamic_cast<StyleFileEntry*>(inner) : nullptr;
    }
    // StyleFileEntry is a second base beside the file entry class and unrelated to Entry, so only
    // a dynamic_cast can cross to it. It gives null for an entry without a record.
    return dynamic_cast<StyleFileEntry*>(entry);
}

// Six decimals are kept, so 12 becomes "12.000000", and numbers that differ only further on share
// one name: 1 and 1.0000001 are both "1.000000".
string StyleEntryName(double number) { return string(CFormat("%f", number)); }

// ---------------------------------------------------------------- WsLibStyle

WsLibStyle::ConfirmReplace WsLibStyle::confirmReplaceFunc_m = nullptr;

WsLibStyle::WsLibStyle(const string& path, unsigned dir, bool forWrite, const char16_t* rootName)
    : WsLibStyle(path, forWrite, rootName, Unchecked{}) {
    // The result is dropped here. Methods that need the directory call CdOrMd again and test its
    // answer.
    CdOrMd(dir);
}

WsLibStyle::WsLibStyle(const string& path, bool forWrite, const char16_t* rootName, Unchecked)
    : LibraryAccess(path), path_(path) {
    if (forWrite)
        open(path, kReadWrite, EntryName(rootName ? rootName : u""));
    else
        open(path, kRead);
}

// The catalog is closed here, while path_ and the LibraryAccess base still exist, and not left to
// the base class destructor.
WsLibStyle::~WsLibStyle() { closeCatalog(); }

void WsLibStyle::GetName(string& out) const {
    const QString name = QFileInfo(QString::fromStdU16String(path_.u16())).fileName();
    if (!name.isEmpty()) out = string(name.toStdU16String());
}

const std::u16string& WsLibStyle::TempName() { return tempNameStore(); }

int WsLibStyle::CdOrMd(unsigned dir) {
    if (IsUsable()) SetRoot();
    // The root answers 0 even when the catalog is not usable, which is why callers test current()
    // as well as a negative result.
    if (dir == 0) return 0;
    if (!root()) return -1;
    // Directory names are 16-bit numbers, so `dir` is cut to that size.
    const EntryName name{std::uint16_t(dir)};
    DirEntry* d = root()->findDir(name);
    if (!d) {
        SetRoot();
        md(name);
        // The second lookup decides whether the directory was made; if it is still missing, `d`
        // stays null and the answer is -1.
        d = root()->findDir(name);
    }
    if (IsUsable() && d && d->mine(*this) && cd(d)) return d->name().simple();
    return -1;
}

int WsLibStyle::MaxIndex(unsigned dir) {
    if (CdOrMd(dir) < 0 || !current()) return -1;
    // An empty directory gives 0 - 1 = -1, the same as a failure, so a loop from 0 up to the
    // result runs no times in either case.
    return int(current()->count()) - 1;
}

Entry* WsLibStyle::FindEntry(int index, unsigned dir) {
    if (index < 0 || CdOrMd(dir) < 0 || !current()) return nullptr;
    return current()->at(std::size_t(index));
}

// The number is matched by its formatted text, hence to six decimals and not by comparing doubles.
Entry* WsLibStyle::FindEntry(double number, unsigned dir) {
    if (CdOrMd(dir) < 0 || !current()) return nullptr;
    return current()->find(EntryName(StyleEntryName(number)));
}

bool WsLibStyle::IsFindStyle(double number, unsigned dir) { return FindEntry(number, dir) != nullptr; }

int WsLibStyle::GetIntNumb(double number, unsigned dir) {
    if (CdOrMd(dir) < 0 || !current()) return -1;
    const string name = StyleEntryName(number);
    for (std::size_t i = 0; i < current()->count(); ++i) {
        const EntryName& n = current()->at(i)->name();
        // The position found is the one FindEntry(int) and Find(int) take for the same directory;
        // adding or deleting entries can make it stale.
        if (!n.isSimple() && n.text() == name) return int(i);
    }
    return -1;
}

double WsLibStyle::FreeDoubleNumb(unsigned dir) {
    if (CdOrMd(dir) < 0 || !current()) return 0;
    std::set<double> taken;
    for (std::size_t i = 0; i < current()->count(); ++i) {
        double n = 0;
        // Only whole numbers from 1 up can clash with a candidate, so fractions, zero and negative
        // numbers are left out. With entries 1, 2, 2.5 and 4 the set holds 1, 2 and 4, and the
        // search below stops at 3.
        if (entryNumber(*current()->at(i), n) && n >= 1 && n == std::floor(n)) taken.insert(n);
    }
    double candidate = 1;
    while (taken.count(candidate)) ++candidate;
    return candidate;
}

// Both forms of storage meet here, so the Find methods need not know whether a style is a file
// entry or a directory.
WsStyle* WsLibStyle::readEntry(Entry* e) {
    if (!e) return nullptr;
    return e->isDir() ? ReadStyleFromCatalog(static_cast<DirEntry*>(e)) : ReadStyle(static_cast<FileEntry*>(e), nullptr, true);
}

WsStyle* WsLibStyle::Find(double number, unsigned dir) { return readEntry(FindEntry(number, dir)); }

WsStyle* WsLibStyle::Find(int index, unsigned dir) { return readEntry(FindEntry(index, dir)); }

WsStyle* WsLibStyle::FindStamped(double number, unsigned dir, std::uint16_t& time, std::uint16_t& date) {
    Entry* e = FindEntry(number, dir);
    WsStyle* style = readEntry(e);
    // The record is consulted only after a style was read, so a failed read leaves `time` and
    // `date` as the caller set them.
    if (const StyleFileEntry* record = style ? StyleRecordOf(e) : nullptr) {
        time = record->GetTime();
        date = record->GetDate();
    }
    return style;
}

WsStyle* WsLibStyle::ReadStyle(FileEntry* entry, MCError* error, bool messages) {
    if (error) *error = mcOk;
    if (!entry) {
        if (error) *error = mcNoSource;
        return nullptr;
    }
    // File names inside the style are taken relative to the library.
    MainFileNameScope mainFile(path_.u16());
    // The entry is a file of its own: its objects are numbered apart from a document being read.
    o1::spool::Reg::Scope registry;
    WsStyle* style = nullptr;
    o1::reader* in = openr(entry, 0);
    if (!in || !in->good()) {
        libraryMessage(messages, u"Bad instream before read");
        if (error) *error = mcBadReadBefore;
    } else {
        style = o1::readOwnedPointer<WsStyle>(*in);
        // A stream that went bad during the read sets the error but does not discard the style, so
        // a non-null result can come together with mcBadReadAfter.
        if (!in->good()) {
            libraryMessage(messages, u"Bad read instream after read");
            if (error) *error = mcBadReadAfter;
        }
    }
    o1::spool::Reg::DeleteUnclaimed();
    // Reached after a failed open as well as after a read, so no stream stays open when the method
    // returns.
    close();
    return style;
}

// With `freshEntry` the entry was just created by the caller and is written as it is. Otherwise it
// is deleted and made again here, and the caller must not use its pointer afterwards.
Catalog::MCError WsLibStyle::WriteStyle(FileEntry* entry, WsStyle* style, bool freshEntry, bool messages) {
    if (!entry || !style) return mcNoTargetEntry;
    MainFileNameScope mainFile(path_.u16());
    FileEntry* target = entry;
    if (!freshEntry) {
        // Every rewrite starts from a new entry of the current class and version.
        const EntryName name = entry->name();
        // Name and parent are taken before del() removes the entry. create() works in the current
        // directory, so the parent is entered for it and the earlier directory is restored, unless
        // they are the same.
        DirEntry* parent = entry->parent();
        DirEntry* was = current();
        const bool sameDir = was == parent;
        cd(parent);
        del(entry);
        target = create(name, 0, o1::defaultVersion(), &StyleFileEntry_v::Make);
        if (!sameDir) cd(was);
    }
    MCError result = mcOk;
    // A failed create() leaves `target` null, and that takes the same path as a stream that would
    // not open.
    o1::writer* out = target ? openw(target, 4) : nullptr;
    if (!out || !out->good()) {
        libraryMessage(messages, u"Bad outstream before write");
        result = mcBadWriteBefore;
    } else {
        {
            // The registry covers just the writing of the style's objects and ends before the
            // record is stamped.
            o1::spool::Reg::Scope registry;
            o1::writeObjectPointer(*out, style);
        }
        // Name, date and time go into the entry object, whose Write method stores them, and not
        // into the style's own stream.
        stampRecord(target, *style);
        if (!out->good()) {
            libraryMessage(messages, u"Bad outstream after write");
            result = mcBadWriteAfter;
        }
    }
    close();
    return result;
}

WsStyle* WsLibStyle::ReadStyleFromCatalog(DirEntry* dir) {
    if (!dir) return nullptr;
    MainFileNameScope mainFile(path_.u16());
    WsStyle* style = nullptr;
    if (IsUsable() && dir->mine(*this) && cd(dir)) {
        o1::spool::Reg::Scope registry;
        o1::reader* in = nullptr;
        // The style object is in the file entry that bears the directory's own name; other entries
        // in the directory are left for ReadFromCatalog.
        if (FileEntry* file = dir->findFile(dir->name())) in = openr(file, 0);
        if (!in || !in->good()) {
            libraryMessage(true, u"Bad instream before read");
        } else {
            style = o1::readOwnedPointer<WsStyle>(*in);
        }
        // For a style that keeps data in the catalog a bad stream after the read is not reported,
        // and ReadFromCatalog still runs for it below.
        if (!in || (!in->good() && !(style && style->IsStoreInCatalog())))
            libraryMessage(true, u"Bad read instream after read");
        o1::spool::Reg::DeleteUnclaimed();
        close();
        // Runs after the stream is closed and while `dir` is still current, so that the style
        // finds its further data there. up() then leaves the directory above `dir` current,
        // whatever was current on entry.
        if (style) style->ReadFromCatalog(*this);
        up();
    }
    return style;
}

void WsLibStyle::WriteStyleToCatalog(DirEntry* dir, WsStyle* style) {
    if (!dir || !style) return;
    MainFileNameScope mainFile(path_.u16());
    if (!IsUsable() || !dir->mine(*this) || !cd(dir)) return;
    o1::writer* out = nullptr;
    FileEntry* file = dir->findFile(dir->name());
    // The inner file entry must already exist, as MakeDirAndWriteStyleInCatalog arranges. It is
    // replaced by a new entry of the current class and version, just as WriteStyle does.
    if (file) {
        const EntryName name = file->name();
        del(file);
        file = create(name, 0, o1::defaultVersion(), &StyleFileEntry_v::Make);
        if (file) out = openw(file, 4);
    }
    if (!out || !out->good()) {
        libraryMessage(true, u"Bad outstream before write");
    } else {
        {
            o1::spool::Reg::Scope registry;
            // For a stream version above 0x0D00001E the flag is off only while the style object is
            // written. It has to be set back because the style belongs to the caller and may be
            // written again elsewhere.
            const bool ownData = style->IsStoreInCatalog() && out->version() > 0x0D00001E;
            if (ownData) style->SetWriteOwnData(false);
            o1::writeObjectPointer(*out, style);
            if (ownData) style->SetWriteOwnData(true);
        }
        stampRecord(file, *style);
        if (!out->good()) libraryMessage(true, u"Bad outstream after write");
    }
    close();
    // Called with `dir` current and the stream closed, so what the style adds lands beside its own
    // file entry; up() must come after it.
    style->WriteToCatalog(*this);
    up();
}

bool WsLibStyle::MakeDirAndWriteStyleInCatalog(WsStyle& style, const string& name) {
    if (!style.IsStoreInCatalog()) return false;
    DirEntry* parent = current();
    if (!parent) return false;
    // Style 12 becomes directory "12.000000" with an empty file entry "12.000000" in it, which
    // WriteStyleToCatalog then replaces with the written one.
    DirEntry* dir = md(EntryName(name));
    if (!dir || !IsUsable() || !dir->mine(*this) || !cd(dir)) return false;
    create(EntryName(name), 0, o1::defaultVersion(), &StyleFileEntry_v::Make);
    // Returning to the parent first lets WriteStyleToCatalog do its own entering and leaving, and
    // the caller's directory is current again at the end.
    cd(parent);
    WriteStyleToCatalog(dir, &style);
    return true;
}

bool WsLibStyle::RewriteStyleInCatalog(Entry& entry, WsStyle& style, const string& name) {
    // Tested before the delete, so a style without catalog data is refused while the old entry is
    // still there. RewriteLibStyle relies on the false to fall back to a plain file entry.
    if (!style.IsStoreInCatalog()) return false;
    del(&entry);
    return MakeDirAndWriteStyleInCatalog(style, name);
}

// `result` is what the caller wants returned on success, so one method serves adding, replacing
// and renumbering. It does not look for an entry of the same name; callers make sure beforehand
// that the number is free.
int WsLibStyle::WriteNewEntry(WsStyle& style, int result) {
    const string name = StyleEntryName(style.GetNumber());
    if (style.IsStoreInCatalog()) return MakeDirAndWriteStyleInCatalog(style, name) ? result : resNothing;
    FileEntry* entry = create(EntryName(name), 0, o1::defaultVersion(), &StyleFileEntry_v::Make);
    if (!entry) return resNothing;
    return WriteStyle(entry, &style, true, true) == mcOk ? result : resNothing;
}

bool WsLibStyle::ReplaceEntry(Entry& entry, WsStyle& style) {
    const string name = StyleEntryName(style.GetNumber());
    if (entry.isDir() || style.IsStoreInCatalog()) return RewriteStyleInCatalog(entry, style, name);
    auto* file = static_cast<FileEntry*>(&entry);
    // An entry of another class, such as StyleFileEntry_0, is exchanged here and then written as
    // fresh. Creating under the style's number keeps the name, because callers looked the entry up
    // by that number.
    if (!dynamic_cast<StyleFileEntry_v*>(file)) {
        del(file);
        file = create(EntryName(name), 0, o1::defaultVersion(), &StyleFileEntry_v::Make);
        return file && WriteStyle(file, &style, true, true) == mcOk;
    }
    return WriteStyle(file, &style, false, true) == mcOk;
}

bool WsLibStyle::Renumber(WsStyle& style, unsigned dir) {
    const double number = FreeDoubleNumb(dir);
    // FreeDoubleNumb returns 0 when the directory cannot be entered, which the second test
    // catches.
    if (number >= 2147483647.0 || number <= 0) return false;
    // This changes the caller's style object, and the new number stays even if the write that
    // follows fails.
    style.SetNumber(number);
    return true;
}

int WsLibStyle::Add(WsStyle* style, unsigned dir) {
    if (!style || CdOrMd(dir) < 0 || !current()) return resNothing;
    const string name = StyleEntryName(style->GetNumber());
    if (Entry* existing = current()->find(EntryName(name))) {
        if (StyleFileEntry* record = StyleRecordOf(existing)) {
            // 1 equals IDOK, so when the names differ and no confirmReplaceFunc_m is set, the old
            // style is replaced without a question.
            int answer = 1;
            if (record->GetStyleName() == style->GetName()) {
                const char16_t* format = LoadResString(kReplaceQuestionId, LibraryModule());
                const std::u16string recordName = record->GetStyleName().u16();
                const auto text = FormatChecked(format ? format : u"", {std::u16string_view(recordName)});
                // If the question's text cannot be formatted, the style's name alone is shown. The
                // box offers OK and Cancel, so a style of the same name is replaced or left, not
                // renumbered.
                answer = SysMessageBox(text ? text->c_str() : recordName.c_str(), nullptr, MB_ICONQUESTION | MB_OKCANCEL, 0);
            } else if (confirmReplaceFunc_m) {
                answer = confirmReplaceFunc_m(style->GetName().c_str(), record->GetStyleName().c_str());
            }
            if (answer == IDOK) return ReplaceEntry(*existing, *style) ? resReplaced : resNothing;
            if (answer == IDCANCEL) return resNothing;
        }
        // Reached when the occupying entry has no record, or when the answer was neither replace
        // nor cancel. Adding style 5 while 1 to 5 are taken stores it as 6, and the result is
        // still resAdded.
        if (!Renumber(*style, dir)) return resNothing;
    }
    return WriteNewEntry(*style, resAdded);
}

int WsLibStyle::RewriteLibStyle(WsStyle* style, double oldNumber, unsigned dir) {
    if (!style || CdOrMd(dir) < 0 || !current()) return resNothing;
    const string name = StyleEntryName(style->GetNumber());
    const string oldName = StyleEntryName(oldNumber);
    Entry* existing = current()->find(EntryName(name));
    // The wanted number is free: the style is written first, and the old entry is removed only
    // after that has succeeded.
    if (!existing) {
        if (WriteNewEntry(*style, resRenumbered) == resNothing) return resNothing;
    } else if (name == oldName) {
        // Stored over itself in place.
        if (existing->isFile() && !style->IsStoreInCatalog()) return ReplaceEntry(*existing, *style) ? resReplaced : resNothing;
        // The rewrite as a directory fails for a style without catalog data, for instance when it
        // used to be a directory and now needs only a file. Whatever is left under the name is
        // then deleted and the style written as a new entry.
        if (RewriteStyleInCatalog(*existing, *style, name)) return resReplaced;
        if (Entry* still = current()->find(EntryName(name))) del(still);
        return WriteNewEntry(*style, resReplaced);
    } else {
        // Renumbered onto an occupied number.
        StyleFileEntry* record = StyleRecordOf(existing);
        int answer = 1;
        if (record && confirmReplaceFunc_m) answer = confirmReplaceFunc_m(style->GetName().c_str(), record->GetStyleName().c_str());
        // Without a record there is no name to ask about, so the occupying entry is kept and the
        // style takes a free number.
        if (!record) answer = IDYES;
        if (answer == 1) {
            if (!ReplaceEntry(*existing, *style)) return resNothing;
        } else if (answer == IDYES) {
            // `name` still holds the number first asked for, so the old entry is removed below.
            // Moving style 3 to 5 while 1 to 5 are taken stores it as 6 and deletes entry 3.
            if (!Renumber(*style, dir) || WriteNewEntry(*style, resRenumbered) == resNothing) return resNothing;
        } else {
            // Neither replaced nor renumbered: both styles stay as they were.
            return resNothing;
        }
    }
    // The old entry goes, unless the style was just written under that very name.
    if (!(name == oldName))
        if (Entry* old = current()->find(EntryName(oldName))) del(old);
    return resRenumbered;
}

Catalog::MCError WsLibStyle::WorkCopyFileTo(FileEntry& entry, Catalog& target, DirEntry& targetDir, bool move) {
    auto* library = dynamic_cast<WsLibStyle*>(&target);
    if (!library) return mcWrongTarget;
    // An entry without a style record is not a style, so the base class copies it instead of
    // having it read and written as one.
    if (!StyleRecordOf(&entry)) return Catalog::WorkCopyFileTo(entry, target, targetDir, move);
    bool fresh = false;
    FileEntry* destination = targetDir.findFile(entry.name());
    if (!destination) {
        if (!library->IsUsable() || !targetDir.mine(*library)) return mcNoTargetEntry;
        DirEntry* was = library->current();
        // create() works in the target's current directory, so `targetDir` is entered for the call
        // and the former directory is restored even when it fails.
        library->cd(&targetDir);
        destination = library->create(entry.name(), 0, o1::defaultVersion(), &StyleFileEntry_v::Make);
        library->cd(was);
        if (!destination) return mcNoTargetEntry;
        fresh = true;
    }
    MCError error = mcOk;
    std::unique_ptr<WsStyle> style(ReadStyle(&entry, &error, false));
    // A good stream can still yield no style; mcBadReadAfter then stands in, so that null is not
    // returned as mcOk.
    if (!style) return error != mcOk ? error : mcBadReadAfter;
    const MCError result = library->WriteStyle(destination, style.get(), fresh, false);
    // A move deletes the source only once the target is written without error.
    if (move && result == mcOk) del(&entry);
    return result;
}

Catalog::MCError WsLibStyle::WorkCopyDirTo(Catalog& target, DirEntry& source, DirEntry& targetParent, bool move) {
    auto* library = dynamic_cast<WsLibStyle*>(&target);
    if (!library) return mcOk;
    DirEntry* remembered = library->current();
    library->cd(&targetParent);
    // An existing directory of that name is merged into: it keeps its entries and gains the
    // source's attributes. Only a missing one is made.
    DirEntry* dir = library->cd(source.name());
    if (dir) {
        dir->setAttr(dir->attr() | source.attr());
    } else {
        dir = library->md(source.name(), source.attr());
        if (!dir) {
            library->cd(remembered);
            return mcMakeDir;
        }
        if (!library->IsUsable() || !dir->mine(*library) || !library->cd(dir)) {
            library->cd(remembered);
            return mcEnterDir;
        }
    }
    MCError result = mcOk;
    // The entries are listed up front because a move deletes them from `source` during the loop,
    // which would shift the positions.
    std::vector<Entry*> items;
    for (std::size_t i = 0; i < source.count(); ++i) items.push_back(source.at(i));
    for (Entry* e : items) {
        std::unique_ptr<WsStyle> style;
        if (e->isFile()) {
            style.reset(ReadStyle(static_cast<FileEntry*>(e), nullptr, true));
            if (!style) continue;
            // Entered again for each item, since create() needs it current and reading a style
            // directory moves the current directory if source and target are the same catalog.
            library->cd(dir);
            // The new entry is named by the number inside the style, not by the name of the source
            // entry as in WorkCopyFileTo.
            FileEntry* out = library->create(EntryName(StyleEntryName(style->GetNumber())), 0, o1::defaultVersion(),
                                             &StyleFileEntry_v::Make);
            result = out ? library->WriteStyle(out, style.get(), true, true) : mcNoTargetEntry;
            if (move && result == mcOk) del(e);
        } else {
            style.reset(ReadStyleFromCatalog(static_cast<DirEntry*>(e)));
            if (!style) continue;
            library->cd(dir);
            const bool written = library->MakeDirAndWriteStyleInCatalog(*style, StyleEntryName(style->GetNumber()));
            result = written ? mcOk : mcMakeDir;
            if (move && written) del(e);
        }
    }
    library->cd(remembered);
    return result;
}

bool WsLibStyle::RewriteLibrary() {
    std::u16string& temp = tempNameStore();
    if (!temp.empty()) return false;
    const std::u16string folder = folderOf(path_.u16());
    // A library open for writing holds its lock and reads the file as it is; one open for reading may have been
    // read before another writer's save, so the copy is read afresh under the lock.
    std::shared_ptr<suite::files::WriteLock> lock = writeLock();
    std::unique_ptr<WsLibStyle> fresh;
    if (!lock) {
        lock = std::make_shared<suite::files::WriteLock>(std::string(nativePath(path_.u16()).constData()));
        if (!lock->held()) return false;
        // Opened only after the lock is held, so no other writer that takes the lock can save
        // between this reading and the rename.
        fresh.reset(new WsLibStyle(path_, false, nullptr, Unchecked{}));
    }
    WsLibStyle& source = fresh ? *fresh : *this;
    const char16_t* name = folder.empty() ? nullptr : GetUniqueFileName(folder.c_str(), false);
    if (!name) return false;
    temp = name;
    MCError result = mcNotOpen;
    bool saved = false;
    {
        // The copy gets the same root name, because OpenStyleLibrary compares it with the library
        // type.
        const std::u16string rootText = rootName().isSimple() ? rootName().display().u16() : rootName().text().u16();
        WsLibStyle copy(string(temp), 0, true, rootText.c_str());
        if (copy.IsUsable() && source.good()) result = CopyTo(*source.root(), *copy.root(), false);
        // Closed explicitly so that a failed save is noticed, which the destructor could not
        // report. The copy is also gone before its file can be renamed.
        saved = copy.closeCatalog();
    }
    if (result == mcOk && saved) {
        // The lock moves to a static because it must outlive this object: callers may delete the
        // library before RenameLibrary runs.
        rewriteLockStore() = std::move(lock);
        return true;
    }
    // Giving up the name and emptying it lets a later RewriteLibrary start; the lock goes with the
    // local pointer unless the library itself holds it.
    ReleaseUniqueFileName(temp.c_str());
    temp.clear();
    return false;
}

bool WsLibStyle::RenameLibrary(const string& path) {
    std::u16string& temp = tempNameStore();
    if (temp.empty()) return false;
    const std::u16string library = path.u16();
    const std::u16string backup = library + u".bak";
    const QByteArray libraryPath = nativePath(library), backupPath = nativePath(backup), tempPath = nativePath(temp);
    bool ok = true;
    // An old backup has to go first, since link() fails when its target name exists. If it cannot
    // be removed, the library is left alone.
    if (QFileInfo::exists(QString::fromStdU16String(backup)) && ::unlink(backupPath.constData()) != 0) ok = false;
    if (ok) {
        // The rewritten library keeps the permissions of the one it replaces.
        struct stat st {};
        // The mask keeps the permission bits and drops the file type: 0100644 becomes 0644.
        if (::stat(libraryPath.constData(), &st) == 0) ::chmod(tempPath.constData(), st.st_mode & 07777);
        if (::link(libraryPath.constData(), backupPath.constData()) == 0) {
            // The backup is a second name of the library, so the copy replaces it in one step: nobody ever finds
            // the library missing.
            ok = ::rename(tempPath.constData(), libraryPath.constData()) == 0;
            // The library still has its own name at this point, so removing the second one loses
            // nothing.
            if (!ok) ::unlink(backupPath.constData());
        } else {
            // Hard links are not available on every file system, so here the library is moved
            // aside and the copy takes its name in a second step.
            ok = ::rename(libraryPath.constData(), backupPath.constData()) == 0;
            if (ok && ::rename(tempPath.constData(), libraryPath.constData()) != 0) {
                // The library goes back under its name rather than be lost with the copy.
                ::rename(backupPath.constData(), libraryPath.constData());
                ok = false;
            }
        }
    }
    // From here on the steps run after success and failure alike. The copy's name is given up
    // either way, so after a failure RewriteLibrary must be run again, and the lock is released
    // last, once the files are in their final places.
    GetSyFileObserver().UpdateFileStamp(library.c_str(), false);
    ReleaseUniqueFileName(temp.c_str());
    temp.clear();
    rewriteLockStore().reset();
    return ok;
}

// ---------------------------------------------------------------- free functions

WsLibStyle* OpenStyleLibrary(const string& path, const char16_t* libType, WsLibStyle::ConfirmReplace confirm,
                             unsigned dir, bool forWrite, bool reportError, QObject* window) {
    // The function is kept in a static member, so it also serves libraries opened later with a
    // null `confirm`.
    if (confirm) WsLibStyle::confirmReplaceFunc_m = confirm;
    if (path.empty()) return nullptr;
    std::unique_ptr<WsLibStyle> library(new WsLibStyle(path, forWrite, libType, WsLibStyle::Unchecked{}));
    const std::u16string type = libType ? libType : u"";
    const EntryName& root = library->rootName();
    const bool accepted = library->IsUsable() && (library->rdstate() & o1::kStateFailMask) == 0 &&
                          (library->version() < 0x05300001 || type.empty() || (!root.isSimple() && root.text().u16() == type));
    if (accepted) {
        // CdOrMd can make a missing directory, so it runs only after the kind was accepted. Its
        // result is not tested, and a returned library may have failed to enter `dir`.
        library->CdOrMd(dir);
        return library.release();
    }
    if (reportError) {
        if (window) {
            // sendEvent delivers before it returns, so the event can live on the stack and the
            // path pointer stays valid. The posted event is taken over and deleted by Qt's queue,
            // hence the new.
            WindowMessageEvent sent(kStyleLibraryOpenFailedMessage, 0, reinterpret_cast<std::intptr_t>(path.c_str()));
            QCoreApplication::sendEvent(window, &sent);
            QCoreApplication::postEvent(window, new WindowMessageEvent(kStyleLibraryOpenFailedPostMessage, 0, 0));
        } else {
            ReadFileErrorMessage(path.c_str(), false, true);
        }
    }
    return nullptr;
}

double NewFreeNumInStyleLibrary(string& path, const char16_t* libType, int dir, QObject* window) {
    // `window` only switches the error report on; null is passed on in its place, so a failure
    // shows the open error message and sends nothing to the window.
    std::unique_ptr<WsLibStyle> library(
        OpenStyleLibrary(path, libType, nullptr, unsigned(dir), false, window != nullptr, nullptr));
    if (!library) return -1.0;
    return library->FreeDoubleNumb(unsigned(dir));
}

bool StyleLibraryKind(unsigned char kind, const char16_t*& rootName, unsigned& dir) {
    struct Kind {
        const char16_t* root;
        unsigned dir;
    };
    static const Kind kinds[] = {{kCurveLibraryType, 0}, {kHatchLibraryType, 0}, {kTextLibraryType, 0},
                                 {kLayoutLibraryType, 3}, {kLayoutLibraryType, 1}, {kLayoutLibraryType, 2},
                                 {kLayoutLibraryType, 4}};
    // Kinds count from 1 and the table from 0: kind 4 is the layout library's directory 3 and kind
    // 5 its directory 1. For another kind both outputs stay unchanged.
    if (kind < 1 || kind > 7) return false;
    rootName = kinds[kind - 1].root;
    dir = kinds[kind - 1].dir;
    return true;
}

int GetLibraryStylesArray(const char16_t* path, unsigned char kind, void* buffer, unsigned bufferSize) {
    const char16_t* rootName = nullptr;
    unsigned dir = 0;
    if (!path || !StyleLibraryKind(kind, rootName, dir)) return -1;
    // Only whole records count: 1500 bytes hold 1500 / 514 = 2. A null buffer gives 0, so such a
    // call just counts the styles.
    const unsigned limit = buffer && bufferSize ? bufferSize / kStyleRecordSize : 0;
    std::unique_ptr<WsLibStyle> library(OpenStyleLibrary(string(path), rootName, nullptr, dir, false, false, nullptr));
    // The directory is entered again because OpenStyleLibrary does not report whether that worked.
    if (!library || library->CdOrMd(dir) != int(dir) || !library->GetCurrent()) return -1;
    auto* records = static_cast<unsigned char*>(buffer);
    unsigned count = 0;
    o1::FileIterator files(*library->GetCurrent());
    while (FileEntry* file = files.next()) {
        // Entries past the limit are still counted, so the result can exceed the number of records
        // filled and tells the caller how large a buffer to bring.
        if (count < limit) {
            unsigned char* record = records + std::size_t(count) * kStyleRecordSize;
            std::memset(record, 0, kStyleRecordSize);
            if (const StyleFileEntry* style = StyleRecordOf(file)) {
                const std::u16string& name = style->GetStyleName().u16();
                // 254 characters take bytes 0 to 507, so the zeroed bytes 508 and 509 remain as
                // the terminator before the number at 510.
                const std::size_t n = std::min<std::size_t>(name.size(), 254);
                for (std::size_t i = 0; i < n; ++i) {
                    record[2 * i] = std::uint8_t(name[i] & 0xFF);
                    record[2 * i + 1] = std::uint8_t(name[i] >> 8);
                }
            }
            bool whole = false;
            // An entry named "12.500000" is listed as 12, since the record has room only for a
            // 32-bit integer.
            const std::int32_t number = file->name().isSimple() ? std::int32_t(file->name().simple())
                                                                 : truncated(leadingNumber(file->name().text().u16(), whole));
            const auto u = std::uint32_t(number);
            // Written byte by byte, lowest first, which depends neither on the processor's byte
            // order nor on the buffer's alignment: 300 is stored as 2C 01 00 00.
            for (int b = 0; b < 4; ++b) record[kStyleRecordNumberOffset + b] = std::uint8_t(u >> (8 * b));
        }
        ++count;
    }
    return int(count);
}

} // namespace ornil2

// The listing for programs that load the library: a plain C function.
extern "C" __attribute__((visibility("default"))) int GetLibraryStylesArray(const char16_t* path, unsigned char kind,
                                                                           void* buffer, unsigned bufferSize) noexcept {
    // An exception leaving a noexcept function would end the process, so each one becomes -1, the
    // same answer as for a library that cannot be opened.
    try {
        return ornil2::GetLibraryStylesArray(path, kind, buffer, bufferSize);
    } catch (...) {
        return -1;
    }
}
