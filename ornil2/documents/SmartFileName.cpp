/*
 * Resolves a file name to a file on disk by trying places in the order given by a string of digit
 * kinds, and writes and reads such names in document records. SetSmartFileName or the reading
 * operator fills the relative, absolute and resolved names; CheckSmartFileName then replaces the
 * resolved one if a place has the file. With the search cache on, its records are asked before the
 * disk; with it off, the places are tested directly. The main file, base folder and alias are
 * process-wide and must be set before the names that depend on them are handled. A startup part
 * offers the same logic to the base.
 */
#include "ornil2/documents/SmartFileName.h"

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <optional>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/FileServices.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/documents/FileSearchCache.h"
#include "ornil2/documents/NativeNames.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Capacity in characters of the path conversion buffers; the same constant is passed as their
// length, so buffer and limit change together.
constexpr unsigned kLongPath = 520;

// State shared by all names of the process. mainFile and baseFolder are kept with '/'; readName
// and readOldName are the storage behind the references the static read functions return.
struct SmartNameStatics {
    std::u16string mainFile;
    std::u16string baseFolder;
    std::u16string baseAlias;
    o1::string readName;
    o1::string readOldName;
};

// A local static is made at its first use, so this also works when called while other files'
// globals are still being initialised.
SmartNameStatics& statics() {
    static SmartNameStatics s;
    return s;
}

// Names are held with '/' in memory and with '\' in records: this is the way in, withBackslashes
// the way out.
std::u16string withSlashes(std::u16string text) {
    std::replace(text.begin(), text.end(), u'\\', u'/');
    return text;
}

std::u16string withBackslashes(std::u16string text) {
    std::replace(text.begin(), text.end(), u'/', u'\\');
    return text;
}

// A leading '\' counts too, because a name can arrive here before its separators are turned.
bool absolutePath(const std::u16string& name) { return !name.empty() && (name[0] == u'/' || name[0] == u'\\'); }

// An empty result means the folder can't be read; kind '4' then has no place to try.
std::u16string readableCurrentFolder() {
    char16_t buffer[o1::IOS_MAX_PATH];
    return o1::IOSGetCurrentDirectory(buffer, 256) == o1::IOS_OK ? std::u16string(buffer) : std::u16string();
}

// The kinds a search through the cache tries: '8' names no place, '4' only while the current folder can
// be read.
bool cachedSearchKind(char16_t kind) {
    return kind >= u'1' && kind <= u'9' && kind != u'8' && (kind != u'4' || !readableCurrentFolder().empty());
}

// Empty for kinds without a folder of their own and for a folder the runtime gives as null;
// placeOf then yields no place.
std::u16string folderOfKind(char16_t kind) {
    const char16_t* folder = nullptr;
    switch (kind) {
    case u'3': folder = GetApplPath(); break;
    case u'4': return readableCurrentFolder();
    case u'5': folder = GetSystemSysPath(); break;
    case u'6': folder = GetSystemLibsPath(); break;
    case u'7': folder = GetSystemNorvexPath(); break;
    default: break;
    }
    return folder ? std::u16string(folder) : std::u16string();
}

// A join that fails gives an empty text, which testPlace takes as not found.
std::u16string joinedPath(const std::u16string& folder, const std::u16string& file) {
    char16_t buffer[kLongPath];
    return o1::IOSConcatPath(folder.c_str(), file.c_str(), buffer, kLongPath) == o1::IOS_OK ? std::u16string(buffer)
                                                                                            : std::u16string();
}

// The first file of that name below the folder.
std::u16string findBelow(const std::u16string& folder, const std::u16string& file) {
    QDirIterator it(QString::fromStdU16String(folder), {QString::fromStdU16String(file)}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next().toStdU16String() : std::u16string();
}

// The file in the folders of PATH.
std::u16string findInPath(const std::u16string& file) {
    // Empty parts are skipped because QDir takes an empty path as the current folder, which would
    // then be searched as if PATH named it.
    for (const QString& folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString candidate = QDir(folder).filePath(QString::fromStdU16String(file));
        if (QFileInfo::exists(candidate)) return candidate.toStdU16String();
    }
    return {};
}

// The file-name part of a name (after its last separator).
std::u16string filePartOf(const std::u16string& name) {
    // Both separators count: "a/b\c.txt" gives "c.txt". A name ending in a separator gives an
    // empty part, and kinds that need a file name then have nothing to try.
    const std::size_t at = name.find_last_of(u"/\\");
    return at == std::u16string::npos ? name : name.substr(at + 1);
}

// The root of an absolute name: "/", or "//server/share/" of a share; empty for a relative name.
std::u16string rootOf(const std::u16string& name) {
    if (name.size() < 1 || name[0] != u'/') return {};
    if (name.size() < 2 || name[1] != u'/') return u"/";
    const std::size_t server = name.find(u'/', 2);
    // A server without a share has no root that could be tested. For "//srv/data/x.txt" the
    // separators found are at 5 and 10, so the first 10 characters and a '/' make "//srv/data/".
    if (server == std::u16string::npos) return {};
    const std::size_t share = name.find(u'/', server + 1);
    return name.substr(0, share == std::u16string::npos ? name.size() : share) + u'/';
}

// The search records of one resolution: keyed by the whole name (kinds '1' and '2') or by its file-name
// part (the other kinds); each key is made once.
} // namespace

struct OpSmartFileName::SearchKeys {
    // Refers to the caller's text, which CheckSmartFileName takes from resolved_. A successful
    // resolution replaces that text, so the keys must not be used after one; filePart is a copy
    // and doesn't depend on it.
    const std::u16string& name;
    std::u16string filePart;
    std::optional<std::uint32_t> nameKey, fileKey;
    explicit SearchKeys(const std::u16string& n) : name(n), filePart(filePartOf(n)) {}
    // Fills the kind and keys of a record that the loops reuse from kind to kind, so the old path
    // is cleared first. The key not in use is set to 0xFFFFFFFF. False means the name has no file
    // part, so a folder kind has nothing to look up.
    bool recordOf(char16_t kind, FileSearchData& data) {
        data.kind = char(kind);
        data.path.clear();
        if (kind < u'3') {
            if (!nameKey) nameKey = SimpleMakeName(name.c_str());
            data.nameKey = *nameKey;
            data.fileKey = 0xFFFFFFFFu;
            return true;
        }
        if (!fileKey) fileKey = SimpleMakeName(filePart.c_str());
        data.nameKey = 0xFFFFFFFFu;
        data.fileKey = *fileKey;
        return !filePart.empty();
    }
};

namespace {

std::u16string absoluteOf(const std::u16string& name) {
    // Shortcut for the usual case: an absolute name without "/." is taken as it is. "/a/../b" or a
    // relative name goes through Qt, and so does "/home/.config/x", at the cost of a little time
    // only.
    if (!name.empty() && name[0] == u'/' && name.find(u"/.") == std::u16string::npos) return name;
    return QFileInfo(QString::fromStdU16String(name)).absoluteFilePath().toStdU16String();
}

} // namespace

// By default the name relative to the main file is tried first, then the absolute one.
OpSmartFileName::OpSmartFileName() : OpSmartFileName(u"12", false) {}

// A null order becomes an empty one, with which CheckSmartFileName fails at once.
OpSmartFileName::OpSmartFileName(const char16_t* searchOrder, bool autoCheck)
    : order_(searchOrder ? searchOrder : u""), autoCheck_(autoCheck) {}

// The name is taken as already resolved: with checked_ set, GetStringFileName returns it without a
// search.
OpSmartFileName::OpSmartFileName(const o1::string& fullName)
    : absolute_(fullName), resolved_(fullName), checked_(true) {}

void OpSmartFileName::SetSmartFileName(const char16_t* name, bool checkDone) {
    checked_ = checkDone;
    absolute_ = o1::string(name ? name : u"");
    // Until a check succeeds, all three names are the given one; a failed conversion below
    // therefore leaves relative_ usable.
    relative_ = resolved_ = absolute_;
    const std::u16string& text = absolute_.u16();
    const std::u16string& main = statics().mainFile;
    // Only a relative name can be placed against the main file; an absolute one stays the same in
    // both names.
    if (main.empty() || text.empty() || absolutePath(text)) return;
    char16_t buffer[kLongPath];
    if (o1::IOSFullPathFromRelativePath(text.c_str(), main.c_str(), buffer, kLongPath) == o1::IOS_OK)
        relative_ = o1::string(buffer);
}

// The place a kind tries for the name, and the folder it lies in (empty for '1' and '2', the stored names,
// whose place tells their root).
std::u16string OpSmartFileName::placeOf(char16_t kind, const std::u16string& filePart, std::u16string& directory) const {
    switch (kind) {
    case u'1': directory.clear(); return relative_.u16();
    case u'2': directory.clear(); return absolute_.u16();
    case u'3': case u'4': case u'5': case u'6': case u'7':
        directory = folderOfKind(kind);
        return directory.empty() || filePart.empty() ? std::u16string() : joinedPath(directory, filePart);
    // The bare name only gets past testPlace's test for an empty place; the folders of PATH are
    // searched there.
    case u'9': directory.clear(); return filePart;
    default: directory.clear(); return {};
    }
}

// The on-disk test of one place; a file found makes its full path the resolved name.
bool OpSmartFileName::testPlace(char16_t kind, const std::u16string& place, const std::u16string& filePart) {
    // This also guards the tree search below: for kinds '6' and '7' a place that isn't empty means
    // that both the folder and the file part are there.
    if (place.empty()) return false;
    // Kind '9' is left out because its place is a bare name, which would be tested in the current
    // folder instead of in PATH.
    if (kind != u'9' && ::access(documents::NativeName(place).constData(), F_OK) == 0) {
        resolved_ = o1::string(absoluteOf(place));
        return true;
    }
    std::u16string found;
    // Kinds '6' and '7' go on to the folders below their own when the file isn't directly in it;
    // the kinds before them have just the one place.
    if (kind == u'9')
        found = findInPath(filePart);
    else if (kind == u'6' || kind == u'7')
        found = findBelow(folderOfKind(kind), filePart);
    if (found.empty()) return false;
    resolved_ = o1::string(absoluteOf(found));
    return true;
}

bool OpSmartFileName::resolveOnDisk() {
    // Taken once before the loop; testPlace changes resolved_ only on success, which ends the
    // search.
    const std::u16string filePart = filePartOf(resolved_.u16());
    for (char16_t kind : order_.u16()) {
        std::u16string directory;
        if (testPlace(kind, placeOf(kind, filePart, directory), filePart)) return true;
    }
    return false;
}

// Answers from records alone, without touching the disk. A hit replaces resolved_; otherwise
// absenceKnown tells the caller whether at least one kind is on record as absent.
bool OpSmartFileName::resolveFromCache(SearchKeys& keys, bool& absenceKnown) {
    FileSearchContainer& cache = GetFileSearchContainer();
    const int index = cache.GetPatternIndex(order_.u16());
    int absences = 0;
    FileSearchData data;
    // NextKind gets no position, so the cache itself keeps the place in the walk: begin with
    // FirstKind and don't start another walk of the same pattern inside the loop. '0' ends it.
    for (char16_t kind = cache.FirstKind(index); kind != u'0'; kind = cache.NextKind(index)) {
        if (!cachedSearchKind(kind) || !keys.recordOf(kind, data)) continue;
        std::u16string path;
        if (cache.IsKnownAbsent(data)) {
            ++absences;
        } else if (cache.FindFound(data, path)) {
            resolved_ = o1::string(path);
            // Tells the cache which kind served this search order.
            cache.KindSucceeded(kind, index);
            absenceKnown = absences > 0;
            return true;
        }
    }
    absenceKnown = absences > 0;
    return false;
}

namespace {

// Whether the root of the folder is there: tested on disk once while the cache is on. The local root
// "/" (most names) is told apart without building its text.
bool rootKnownPresent(FileSearchContainer& cache, const std::u16string& directory) {
    static const std::u16string localRoot = u"/";
    // One leading separator and no second: "/home/x" is local, "//srv/data" is not. A name without
    // a leading separator isn't local either and goes to rootOf.
    const bool local = directory.size() >= 1 && (directory[0] == u'/' || directory[0] == u'\\') &&
                       (directory.size() < 2 || (directory[1] != u'/' && directory[1] != u'\\'));
    std::u16string rootText;
    if (local) {
        if (cache.IsPresentRoot(localRoot)) return true;
        if (cache.IsMissingRoot(localRoot)) return false;
        rootText = localRoot;
    } else {
        rootText = rootOf(withSlashes(directory));
        // An empty or relative place has no root, so the caller skips it.
        if (rootText.empty()) return false;
    }
    o1::string root(rootText);
    // Roots are recorded in upper case, while the disk test below uses rootText with its case
    // unchanged, since Linux tells case apart.
    root.to_upper();
    if (cache.IsMissingRoot(root.u16())) return false;
    if (cache.IsPresentRoot(root.u16())) return true;
    if (::access(documents::NativeName(rootText).constData(), F_OK) != 0) {
        cache.AddMissingRoot(root.u16());
        return false;
    }
    cache.AddPresentRoot(root.u16());
    return true;
}

} // namespace

// Each place is tested once while the cache is on, and a root that is not there ("//server/share" of a
// share not mounted) once: names on it are not tested at all afterwards.
bool OpSmartFileName::resolveThroughCache(SearchKeys& keys) {
    FileSearchContainer& cache = GetFileSearchContainer();
    const int index = cache.GetPatternIndex(order_.u16());
    FileSearchData data;
    for (char16_t kind = cache.FirstKind(index); kind != u'0'; kind = cache.NextKind(index)) {
        // The same filter as in resolveFromCache, so both walks make and look up the same records.
        if (!cachedSearchKind(kind) || !keys.recordOf(kind, data)) continue;
        std::u16string directory;
        const std::u16string place = placeOf(kind, keys.filePart, directory);
        // For '1' and '2' the directory is empty and the place itself tells the root. A place
        // skipped here gets no absence record, as its file was never tested; '9' has no single
        // root.
        if (kind != u'9' && !rootKnownPresent(cache, directory.empty() ? place : directory)) continue;
        if (testPlace(kind, place, keys.filePart)) {
            // testPlace has just put the full path into resolved_; the record keeps that path, so
            // a later hit needs no disk access.
            data.path = resolved_.u16();
            cache.AddFound(std::move(data));
            cache.KindSucceeded(kind, index);
            return true;
        }
        cache.AddAbsent(data);
    }
    return false;
}

// Returns whether a file was found; if not, resolved_ keeps its text. A completed search sets
// checked_ even when it fails, so GetStringFileName doesn't repeat it. With an empty order or name
// nothing is searched and checked_ stays as it was.
bool OpSmartFileName::CheckSmartFileName() {
    if (order_.empty() || resolved_.empty() || relative_.empty() || absolute_.empty()) return false;
    bool found = false;
    if (GetFileSearchContainer().IsActive()) {
        bool absenceKnown = false;
        // The keys read the name before any resolution replaces it.
        const std::u16string& name = resolved_.u16();
        SearchKeys keys(name);
        found = resolveFromCache(keys, absenceKnown);
        // One recorded absence is enough to leave the disk alone. With order "12", '1' on record
        // as absent and '2' without a record, the result is false and nothing is tested.
        if (!found && !absenceKnown) found = resolveThroughCache(keys);
    } else {
        found = resolveOnDisk();
    }
    checked_ = true;
    return found;
}

// The search is put off until the name is first asked for. When no file is found the caller still
// gets the unresolved name, so a result doesn't prove that the file exists.
const o1::string& OpSmartFileName::GetStringFileName() {
    if (!checked_) CheckSmartFileName();
    return resolved_;
}

// Compares the resolved names as they stand and starts no search, so an unchecked name takes part
// as it was given.
bool OpSmartFileName::operator==(const OpSmartFileName& other) const {
    return FileNameCompare(resolved_.c_str(), other.resolved_.c_str());
}

unsigned OpSmartFileName::SizeOf() const {
    return unsigned(order_.size_of() + relative_.size_of() + absolute_.size_of() + resolved_.size_of() + 2);
}

// Null clears the main file, and records then use the base folder and alias if both are set. The
// pointer from GetMainFileName is good only until the next call of this.
void OpSmartFileName::SetMainFileName(const char16_t* name) { statics().mainFile = name ? withSlashes(name) : u""; }
const char16_t* OpSmartFileName::GetMainFileName() { return statics().mainFile.c_str(); }
void OpSmartFileName::SetBaseEquipment(const char16_t* folder, const char16_t* alias) {
    statics().baseFolder = folder ? withSlashes(folder) : u"";
    statics().baseAlias = alias ? alias : u"";
}

// The record: the name relative to the main file (or under the base alias), then the absolute name;
// both with '\' between parts.
o1::writer& operator<<(o1::writer& out, const OpSmartFileName& name) {
    const SmartNameStatics& s = statics();
    std::u16string copy = name.resolved_.u16();
    // Done on the copy before the name is made relative, so the conversions below start from the
    // UNC form when there is one; name itself is unchanged.
    if (GetFileServiceSettings().AutoConvertToUNC()) {
        char16_t unc[kLongPath];
        if (IOSLocalPathToUNC(copy.c_str(), unc, kLongPath) == 0) copy = unc;
    }
    char16_t buffer[kLongPath];
    // The main file goes before the base folder. If its conversion fails, the alias isn't tried
    // and the full name is written.
    if (!s.mainFile.empty()) {
        if (o1::IOSRelativePathFromFullPath(copy.c_str(), s.mainFile.c_str(), buffer, kLongPath) == o1::IOS_OK)
            copy = buffer;
    } else if (!s.baseFolder.empty() && !s.baseAlias.empty()) {
        if (o1::IOSFullPathToBased(copy.c_str(), s.baseFolder.c_str(), s.baseAlias.c_str(), buffer, kLongPath) ==
            o1::IOS_OK)
            copy = buffer;
    }
    // The order matters: the reading operator takes the first text as the relative name and the
    // second as the absolute one.
    o1::WriteTCHAR(out, withBackslashes(copy).c_str());
    out << o1::string(withBackslashes(name.absolute_.u16()));
    return out;
}

o1::reader& operator>>(o1::reader& in, OpSmartFileName& name) {
    o1::string relative, absolute;
    in >> relative >> absolute;
    // A failed read leaves the target name unchanged.
    if (!in.good()) return in;
    // Spaces at the end are dropped from both texts before use, so they can't become part of a
    // path.
    relative.strip(o1::string::Trailing, u' ');
    absolute.strip(o1::string::Trailing, u' ');
    const std::u16string rel = withSlashes(relative.u16());
    const std::u16string abs = withSlashes(absolute.u16());
    const SmartNameStatics& s = statics();
    // The absolute name is the fallback when the record has no relative name or it can't be
    // converted.
    std::u16string resolved = abs;
    char16_t buffer[kLongPath];
    if (!rel.empty()) {
        // A conversion that fails keeps the absolute name.
        if (!s.mainFile.empty()) {
            if (o1::IOSFullPathFromRelativePath(rel.c_str(), s.mainFile.c_str(), buffer, kLongPath) == o1::IOS_OK)
                resolved = buffer;
        } else if (!s.baseFolder.empty() && !s.baseAlias.empty()) {
            if (o1::IOSBasedPathToFull(rel.c_str(), s.baseFolder.c_str(), s.baseAlias.c_str(), buffer, kLongPath) ==
                o1::IOS_OK)
                resolved = buffer;
        }
    }
    name.absolute_ = o1::string(abs);
    // Kind '1' will try this converted name and kind '2' the stored absolute one. So a file that
    // moved together with the main file can be found first, and one that stayed behind still by
    // its old path.
    name.resolved_ = name.relative_ = o1::string(resolved);
    // Reset first, because the object may have been checked under an earlier name.
    name.checked_ = false;
    if (name.autoCheck_) name.CheckSmartFileName();
    return in;
}

const o1::string& OpSmartFileName::GetReadAndCheckedStringFileName(o1::reader& in, const char16_t* order,
                                                                    bool autoCheck) {
    // The returned reference is to shared storage that the next call overwrites; copy the text to
    // keep it.
    OpSmartFileName name(order, autoCheck);
    in >> name;
    // With autoCheck the reading operator has already searched, and this avoids a second search.
    if (!name.IsChecked()) name.CheckSmartFileName();
    statics().readName = name.resolved_;
    return statics().readName;
}

const char16_t* OpSmartFileName::GetReadAndCheckedFileName(o1::reader& in, const char16_t* order, bool autoCheck) {
    return GetReadAndCheckedStringFileName(in, order, autoCheck).c_str();
}

const o1::string& OpSmartFileName::GetReadAndCheckedOldStringFileName(o1::reader& in, const char16_t* order,
                                                                       bool autoCheck) {
    OpSmartFileName name(order, autoCheck);
    // The old record holds a single name instead of a pair, so SetSmartFileName has to derive the
    // relative name from the main file.
    o1::string text;
    in >> text;
    name.SetSmartFileName(withSlashes(text.u16()).c_str(), false);
    // Searches whatever autoCheck says. The result has its own storage and so doesn't overwrite
    // that of GetReadAndCheckedStringFileName.
    name.CheckSmartFileName();
    statics().readOldName = name.resolved_;
    return statics().readOldName;
}

const char16_t* OpSmartFileName::GetReadAndCheckedOldFileName(o1::reader& in, const char16_t* order, bool autoCheck) {
    return GetReadAndCheckedOldStringFileName(in, order, autoCheck).c_str();
}

// The caller owns the returned object and must delete it. Null means the name was refused or the
// file not found, and the message has then already been given.
OpSmartFileName* OpSmartFileName::FindFileInCurrentOrAbsoluteDir(const char16_t* name) {
    const std::u16string text = name ? name : u"";
    // Refuses an empty name, wildcards and other reserved characters, mixed separators as in
    // "a\b/c", and three equal separators in a row. Two in a row pass, since a share's name begins
    // with them.
    const bool refused = text.empty() || text.find_first_of(u"*?<>|\"") != std::u16string::npos ||
                         (text.find(u'\\') != std::u16string::npos && text.find(u'/') != std::u16string::npos) ||
                         text.find(u"\\\\\\") != std::u16string::npos || text.find(u"///") != std::u16string::npos;
    if (!refused) {
        char16_t folder[o1::IOS_MAX_PATH] = {};
        const bool bare = o1::IOSDirExtract(text.c_str(), folder) != o1::IOS_OK || !*folder;
        // A bare name is looked for in the current folder only, one with a folder only under the
        // name as given; neither is tried beside the main file.
        auto found = std::make_unique<OpSmartFileName>(bare ? u"4" : u"2", false);
        found->SetSmartFileName(text.c_str(), false);
        if (found->CheckSmartFileName()) return found.release();
    }
    ReadFileErrorMessage(text.c_str(), false, false);
    return nullptr;
}

// ---- the service the base calls ----

namespace {

class SmartNames final : public SmartFileNameService {
public:
    bool Resolve(const char16_t* name, const char16_t* searchOrder, std::u16string& resolved) override {
        OpSmartFileName smart(searchOrder, false);
        smart.SetSmartFileName(name, false);
        const bool found = smart.CheckSmartFileName();
        // On failure this is the name as given, so the caller gets a text along with the false
        // result.
        resolved = smart.GetStringFileName().u16();
        return found;
    }
    void Write(o1::writer& out, const char16_t* name) override {
        // This constructor makes the one name both the resolved and the absolute one, so both
        // parts of the record come from it.
        OpSmartFileName smart{o1::string(name ? name : u"")};
        out << smart;
    }
    bool Read(o1::reader& in, std::u16string& name) override {
        // No check is asked for, so reading doesn't search: the caller gets the converted name
        // whether or not the file exists.
        OpSmartFileName smart(u"12", false);
        in >> smart;
        if (!in.good()) return false;
        name = smart.GetRelativeFileName().u16();
        return true;
    }
    std::u16string GetMainFileName() const override { return OpSmartFileName::GetMainFileName(); }
    void SetMainFileName(const std::u16string& name) override { OpSmartFileName::SetMainFileName(name.c_str()); }
};

// Defined before smartNamesPart on purpose or not, the order counts: globals of a file are made in
// order and destroyed in reverse, so this object outlives the part that hands out its address.
SmartNames smartNames;

void installSmartNames() { SetSmartFileNameService(&smartNames); }
void removeSmartNames() { SetSmartFileNameService(nullptr); }

const StartupPart smartNamesPart(StartupStep::FileNames, 0, "smart file names", installSmartNames, removeSmartNames);

} // namespace

// For callers that don't go through the startup steps; it sets the same object as the startup
// part.
void InstallSmartFileNameService() { installSmartNames(); }

} // namespace ornil2
