/*
 * Keeps the state common to documents of every type and moves it to and from a container. Writing
 * and reading follow the same order: the styles entry with the name counter, then the information
 * record, then the update stamps. The file name and the open type together decide whether a
 * document holds a satellite, and CheckFileSatellite brings it in line with them. Automatic
 * sorting lives in one string supplied by the derived document, where a capital letter means on
 * and a small one off. Two static functions at the end look into a file without building a
 * document.
 */
#include "ornil2/docfiles/Document.h"

#include <cstdio>

#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/FileServices.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/documents/FileSearchCache.h"
#include "ornil2/docfiles/DocReaderWriter.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Widens char by char without any decoding, so it suits plain ASCII text only; the text must not
// be null.
std::u16string ascii(const char* text) {
    std::u16string out;
    for (; *text; ++text) out += char16_t(*text);
    return out;
}

// Sorting letters and the object types they stand for.
constexpr struct {
    char16_t letter;
    MdeObjectType type;
} kSortLetters[] = {{u'B', 28}, {u'C', 35}, {u'V', 36}, {u'R', 41}};
constexpr MdeObjectType kNoSortType = 63;

// Gives 0 for a type without a letter, which callers test before searching the string.
char16_t letterOf(MdeObjectType type) {
    for (const auto& l : kSortLetters)
        if (l.type == type) return l.letter;
    return 0;
}

// Expects a capital; a small letter finds nothing and gives 63.
MdeObjectType typeOf(char16_t upper) {
    for (const auto& l : kSortLetters)
        if (l.letter == upper) return l.type;
    return kNoSortType;
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

// File types registered with the fixed access mode 1, and those not registered at all.
bool fixedAccessType(VanDocExternalFileType t) {
    for (int x : {0, 6, 7, 10, 11, 16, 17, 19, 21})
        if (t == x) return true;
    return false;
}

} // namespace

// Returned by reference, so the host changes the flag by assigning to the call.
bool& IsNeedSaveDrawingData() {
    static bool value = true;
    return value;
}

bool& IsReopenSavedDocument() {
    static bool value = false;
    return value;
}

std::uint32_t* BkColorForAddInfo() {
    static std::uint32_t colour = 0x00FFFFFF;
    return &colour;
}

VantrelDocument::VantrelDocument(bool readOnly)
    : info_(std::make_unique<VantrelDocInfo>(true)), stamps_(std::make_unique<DocumentUpdateStamps>()),
      openType_(readOnly ? 1 : 0), notWritable_(readOnly) {}

// The members keep their in-class defaults, so the record and stamps stay null; Write skips them,
// and Read creates them when needed.
VantrelDocument::VantrelDocument(int) {}

VantrelDocument::~VantrelDocument() {
    info_.reset();
    stamps_.reset();
    if (satellite_) satellite_->DeleteFileW(true);
}

IfSomething* VantrelDocument::QueryInterface(unsigned number) {
    // Both faces share the document's one count, so the reference added here may be given back
    // through either. An unknown number gives null and adds nothing.
    IfSomething* face = number == 0 || number == kIfDocument ? static_cast<IfSomething*>(this)
                        : number == kIfDocPreviewInfo        ? static_cast<IfSomething*>(&preview_)
                                                             : nullptr;
    if (face) AddRef();
    return face;
}

unsigned VantrelDocument::Release() {
    // The count starts at 1 for the creator, so the document must live on the heap. A result of 0
    // means the object is gone and must not be touched again.
    if (refs_ <= 1) {
        refs_ = 0;
        delete this;
        return 0;
    }
    return --refs_;
}

// The counter holds the last number given out: at 4 the next name is "v5".
o1::string VantrelDocument::MakeUniqueVarName() { return o1::string(u"v" + ascii(std::to_string(++counter_).c_str())); }

// Raises the counter past names already in use, so that new ones do not clash. With the counter at
// 5, "v12" makes it 12 and the next name is "v13"; "v3", "v" and "v1a" change nothing. Summing in
// a double lets a long run of digits exceed the limit without integer overflow.
void VantrelDocument::AnalyzeUniqueVarName(const o1::string& name) {
    const std::u16string& s = name.u16();
    if (s.size() < 2 || s[0] != u'v') return;
    double value = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9') return;
        value = value * 10 + (s[i] - u'0');
    }
    if (value > double(counter_) && value < 2147483647.0) counter_ = long(value);
}

void VantrelDocument::ChangeFileName(const char16_t* name, const char16_t*) {
    // A null name keeps the old one, but the satellite is still checked.
    if (name) fileName_ = o1::string(name);
    CheckFileSatellite();
}

void VantrelDocument::SimpleChangeFileName(const o1::string& name) {
    fileName_ = name;
    CheckFileSatellite();
}

o1::string VantrelDocument::GetFileName(bool orDefault) const {
    if (!fileName_.empty() || !orDefault) return fileName_;
    static const char* const prefixes[] = {"Unknown0x", "Sheet0x", "Fragment0x", "Text0x", "3DPart0x",
                                           "PartsList0x", "3DAssembly0x"};
    const int type = GetDocumentType();
    char number[32];
    // The object's address tells unnamed documents apart while they live, but it is not stable
    // between runs. A fragment at address 0x1A40 is named "Fragment0x1A40".
    std::snprintf(number, sizeof number, "%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    return o1::string(ascii(prefixes[type >= 1 && type <= 6 ? type : 0]) + ascii(number));
}

void VantrelDocument::SetDocumentFileOpenType(ReadOnlyFileOpenType type, bool checkSatellite) {
    if (type == openType_) return;
    // Set before the satellite check, which reads it. Type 3 counts as read-only for IsReadOnly
    // yet leaves the document writable.
    openType_ = type;
    if (checkSatellite) CheckFileSatellite();
    notWritable_ = type == 1 || type == 2 || type == 4;
}

void VantrelDocument::CheckFileSatellite() {
    o1::string name;
    GetFileSatelliteName(fileName_.c_str(), name);
    // Dropping comes before making, so after a rename the old satellite goes and the block below
    // can create one for the new name in the same call.
    if (satellite_ && (openType_ != 0 || !satellite_->IsCorrectFile(name))) {
        satellite_->DeleteFileW(true);
        satellite_.reset();
    }
    if (openType_ == 0 && !satellite_ && !name.empty()) {
        // Only a satellite whose creator no longer runs is replaced; another run's live one stays,
        // and this document then holds none.
        auto satellite = std::make_unique<FileSatellite>(fileName_.c_str());
        // Kept only if its file was written; otherwise satellite_ stays null and a later check
        // tries again.
        if (satellite->Write()) satellite_ = std::move(satellite);
    }
}

void VantrelDocument::RegisterSatelliteFile(QObject* owner) {
    if (openType_ != 4 || satellite_) return;
    o1::string name;
    GetFileSatelliteName(fileName_.c_str(), name);
    o1::string user;
    bool mine = false, same = false;
    o1::string satellite;
    // The namespace must be spelled out, since the plain name would find the member function,
    // which takes no arguments.
    if (!ornil2::CheckFileSatellite(fileName_.c_str(), satellite, user, mine, same)) return;
    GetSyFileObserver().RegisterFile(owner, 20, false, name.c_str(), 0, true, 1, true, false, false, true);
}

void VantrelDocument::GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, bool, ExternalFilesHandlingParam* param) {
    if (info_) info_->GetExternalFilesNames(files, param);
}

void VantrelDocument::RegisterObservedFiles(QObject* owner) {
    SPArray<VanDocExternalFileUse> files;
    // The cache is switched on just for gathering the names and must be switched off again
    // afterwards.
    SetMultiCache(1);
    GetExternalFilesNames(files, false, nullptr);
    SetMultiCache(0);
    if (files.Count()) {
        SyFileObserver& observer = GetSyFileObserver();
        // The count still includes the types skipped below, so it is an upper bound; CompactFiles
        // follows once the loop is done.
        observer.ReserveFiles(int(files.Count()));
        const int subAccess = GetFileServiceSettings().SubFileAccessType();
        for (unsigned i = 0; i < files.Count(); ++i) {
            const VanDocExternalFileUse& f = *files[i];
            const VanDocExternalFileType t = f.GetType();
            if (t == 13 || t == 14 || t == 15) continue;
            observer.RegisterFile(owner, (unsigned char)t, t == 18, f.GetFileName().c_str(),
                                  ObservedProcess(f.GetData()), f.GetFlag(0), fixedAccessType(t) ? 1 : subAccess,
                                  f.GetFlag(2), f.GetFlag(3), false, f.GetFlag(1));
        }
        observer.CompactFiles();
    }
    // Outside the block above, so the satellite is considered even when the document refers to no
    // files.
    RegisterSatelliteFile(owner);
}

bool VantrelDocument::JustWrite(o1::Catalog& c) {
    // An older container has no place for this entry, so leaving it out counts as success: version
    // 0x0800012A writes nothing, 0x0800012B writes the name.
    if (c.version() < kStylesEntryVersion) return true;
    o1::writer* w = CreateEntryForWriting(c, o1::EntryName(kStylesEntry));
    if (!w) return false;
    *w << stylesName_;
    // Read tests for 0x08000159 and up, the same boundary; the two must change together. The cast
    // fixes the stored size, as long differs between platforms.
    if (w->version() > kStylesCounterAbove) *w << static_cast<std::int32_t>(counter_);
    // The writer is asked before the entry is closed and the catalog after it, so trouble on
    // closing counts too.
    const bool ok = w->good();
    c.close();
    return ok && c.good();
}

bool VantrelDocument::Write(o1::Catalog& c, bool autosave) {
    // Comes first so that a derived document can bring its stamps up to date before they are
    // written.
    PrepareUpdateStamps();
    bool ok = JustWrite(c);
    // The call stands left of && so that it runs even after an earlier failure; turned round, a
    // failed step would skip the later ones.
    if (info_) ok = info_->Write(c, autosave, nullptr) && ok;
    if (stamps_) ok = stamps_->Write(c) && ok;
    return ok;
}

bool VantrelDocument::WriteToOtherDocType(o1::Catalog& c, VantrelDocument& other) {
    PrepareUpdateStamps();
    // The styles name and counter come from the other document, while the record and stamps are
    // this one's; the other's record is only handed along.
    bool ok = other.JustWrite(c);
    if (info_) ok = info_->Write(c, false, other.info_.get()) && ok;
    if (stamps_) ok = stamps_->Write(c) && ok;
    return ok;
}

bool VantrelDocument::ReadDocInfo(o1::Catalog& c) {
    if (!info_) info_ = std::make_unique<VantrelDocInfo>(true);
    return info_->Read(c, true);
}

bool VantrelDocument::ReadDocStamps(o1::Catalog& c) {
    if (!stamps_) stamps_ = std::make_unique<DocumentUpdateStamps>();
    return stamps_->Read(c);
}

bool VantrelDocument::Read(o1::Catalog& c, ReadingRegime& regime) {
    readingVersion_ = c.version();
    docVersion_ = c.version();
    if (c.version() > 0x0800012A) {
        if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(kStylesEntry))) {
            *r >> stylesName_;
            // Stays 0 for versions that stored the styles name without a counter.
            std::int32_t counter = 0;
            if (r->good() && r->version() >= 0x08000159) *r >> counter;
            counter_ = r->good() ? counter : 0;
            const bool ok = r->good();
            c.close();
            if (!ok) return false;
        }
    }
    if (!c.good()) return false;
    // Both are read before either result is tested, so a failed record does not keep the stamps
    // from being read.
    const bool info = ReadDocInfo(c);
    const bool stamps = ReadDocStamps(c);
    if (info && stamps) {
        info_->UpdateReadingRegime(regime);
        return true;
    }
    regime.SetRegime(SAType{0, 0});
    return false;
}

void VantrelDocument::VanDocClean(double, bool, const ReadingRegime& regime) {
    const int kind = regime.GetRegime().kind;
    // Other kinds leave the document untouched.
    if (kind == 5 || kind == 6) CleanForReRead();
}

void VantrelDocument::CleanForReRead() {
    info_.reset();
    stamps_.reset();
    stylesName_.assign(nullptr);
    if (satellite_) satellite_->DeleteFileW(true);
    satellite_.reset();
    // Clears the two lowest bits and sets the ask-for-save bit: 3 becomes 4, and so does 7.
    flags_ = (flags_ & ~3) | 4;
    counter_ = 0;
    // With a type other than 0, CheckFileSatellite makes no new satellite until the document is
    // opened for editing again.
    openType_ = 1;
    readingVersion_ = -1;
}

bool VantrelDocument::IsAutoSortObjTypes(MdeObjectType type) {
    const o1::string* text = GetAutoSortObjsString();
    const char16_t letter = letterOf(type);
    // Only the capital is searched for: in "bC" type 35 is on and type 28 is off.
    return text && letter && text->u16().find(letter) != std::u16string::npos;
}

// Switches a type by changing its letter's case in place, so the sorting order is kept. True means
// the string changed: in "BcV", turning 35 on gives "BCV" and true, and repeating it gives false.
// A letter that is absent is not added.
bool VantrelDocument::SetAutoSortObjTypes(MdeObjectType type, bool on) {
    o1::string* text = GetAutoSortObjsString();
    const char16_t letter = letterOf(type);
    if (!text || text->empty() || !letter) return false;
    for (std::size_t i = 0; i < text->length(); ++i) {
        char16_t& c = (*text)[i];
        if (upper(c) != letter) continue;
        const char16_t wanted = on ? letter : char16_t(letter + 32);
        if (c == wanted) return false;
        c = wanted;
        return true;
    }
    return false;
}

MdeObjectType VantrelDocument::FirstAutoSortObjTypes() {
    const o1::string* text = GetAutoSortObjsString();
    if (!text) return kNoSortType;
    // The order of the letters is the order of sorting, so the leftmost capital wins: "bCV" gives
    // 35.
    for (char16_t c : text->u16())
        if (isUpper(c) && typeOf(c) != kNoSortType) return typeOf(c);
    return kNoSortType;
}

// Continues after the given type's capital: in "BcVR", 28 leads to 36, then 41, then 63 as the
// end. A type without a letter, or one switched off, starts from the front again, so do not switch
// off the current type during a walk.
MdeObjectType VantrelDocument::NextAutoSortObjTypes(MdeObjectType type) {
    const o1::string* text = GetAutoSortObjsString();
    if (!text) return kNoSortType;
    const std::u16string& s = text->u16();
    const char16_t letter = letterOf(type);
    std::size_t from = 0;
    if (letter) {
        const std::size_t at = s.find(letter);
        if (at != std::u16string::npos) from = at + 1;
    }
    for (std::size_t i = from; i < s.size(); ++i)
        if (isUpper(s[i]) && typeOf(s[i]) != kNoSortType) return typeOf(s[i]);
    return kNoSortType;
}

void VantrelDocument::GetAutosavedDocName(const char16_t* path, SysDocumentType type, o1::string& name, bool extraOpen) {
    // Emptied first, so a bad file or a root of another type leaves an empty name; the second case
    // shows no message.
    name.assign(nullptr);
    GetSyFileObserver().ReleaseFileAccess(path);
    {
        o1::Catalog c(o1::string(path ? path : u""), extraOpen ? o1::Catalog::kReadExtra : o1::Catalog::kRead);
        if (!c.good()) DocReadErrorMessage(c.rdstate(), 0, path);
        else if (c.rootName() == o1::EntryName(int(type))) VantrelDocInfo::GetAutosavedDocName(c, name);
    }
    // The inner block has ended by now, so the catalog is destroyed before the observer takes its
    // access back.
    GetSyFileObserver().RestoreFileAccess(path, true);
}

bool VantrelDocument::CheckAutosavedDocument(const char16_t* path, bool extraOpen) {
    GetSyFileObserver().ReleaseFileAccess(path);
    bool unusable = false;
    {
        o1::Catalog c(o1::string(path ? path : u""), extraOpen ? o1::Catalog::kReadExtra : o1::Catalog::kRead);
        if (!c.good()) {
            DocReadErrorMessage(c.rdstate(), 0, path);
            unusable = true;
        } else if (VantrelDocInfo::CheckAutosavedDocument(c)) {
            ReadFileErrorMessage(path, true, false);
            unusable = true;
        }
    }
    GetSyFileObserver().RestoreFileAccess(path, true);
    return unusable;
}

} // namespace ornil2
