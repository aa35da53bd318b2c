/*
 * Writes and reads two things kept beside a document's content: its information record and its
 * list of update stamps. The record is spread over small files in one directory, with regimes and
 * passwords in subdirectories of it; Write rebuilds that directory from nothing and Read visits
 * the parts in the same order, the dates being the one part it cannot do without. Each routine
 * that enters a directory goes up again before it returns, so the caller's position in the catalog
 * is kept. Streams come from the two entry helpers, and whoever opens one closes it on the catalog
 * before opening the next.
 */
#include "ornil2/docfiles/DocInfo.h"

#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/HostFunctions.h"
#include "outside/ornil1/Hash.h"
#include "outside/ornil1/Spool.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Zero stands for not made yet, which works because a made name has its top four bits set.
std::uint16_t autosaveEntry = 0;

// The low 12 bits of the hash survive: a hash ending in 0x1234 gives the name 0xF234.
void makeAutosaveEntry() { autosaveEntry = std::uint16_t(o1::hash("_DI_A_MAIN") | 0xF000); }
void dropAutosaveEntry() {}

const StartupPart kAutosaveEntry(StartupStep::DocInfoEntry, 0, "document information autosave entry",
                                 makeAutosaveEntry, dropAutosaveEntry);

const char16_t* const kInfoDir = u"_VD_I";
const char16_t* const kDatesFile = u"_DI_D";
const char16_t* const kCommentsFile = u"_DI_C";
const char16_t* const kNewFlagFile = u"_DI_N";
const char16_t* const kRegimesDir = u"_SA_DN";
const char16_t* const kRegimesFile = u"_RR_FN";
const char16_t* const kPasswordsDir = u"_PW_DN";
const char16_t* const kPasswordsFile = u"_PW_FN";
const char16_t* const kStampsDir = u"_DUS_D";
const char16_t* const kStampsFile = u"_DUS_F";

o1::string optionText(const char16_t* text) { return o1::string(text ? text : u""); }

// Writes one part into a file of a directory made for it; a directory that cannot be made is skipped.
template <class Part>
bool writeInDirectory(o1::Catalog& c, const char16_t* dir, const char16_t* file, const Part& part) {
    // The old directory goes first, so nothing of an earlier save is left beside the new file.
    c.del(o1::EntryName(dir), 2);
    if (!c.md(o1::EntryName(dir)) || !c.cd(o1::EntryName(dir))) return true;
    bool ok = false;
    if (o1::writer* w = CreateEntryForWriting(c, o1::EntryName(file))) {
        o1::spool::Reg::FlushRegistered();
        ok = part.Write(*w) && w->good();
        c.close();
    }
    c.up();
    return ok;
}

// `result` changes only when the file is there to be read. A missing directory or file leaves it
// as the caller set it, so containers without this part still read successfully.
template <class Part>
bool readInDirectory(o1::Catalog& c, const char16_t* dir, const char16_t* file, Part& part, bool& result) {
    if (!c.cd(o1::EntryName(dir))) return result;
    if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(file))) {
        o1::spool::Reg::FlushRegistered();
        result = part.Read(*r) && r->good();
        c.close();
        o1::spool::Reg::DeleteUnclaimed();
    }
    c.up();
    return result;
}

} // namespace

// Makes the name on demand if it is asked for before the start-up step has run.
std::uint16_t AutosaveEntryName() {
    if (!autosaveEntry) makeAutosaveEntry();
    return autosaveEntry;
}

// The stream belongs to the catalog: callers do not delete it but end it with catalog.close().
o1::writer* CreateEntryForWriting(o1::Catalog& catalog, const o1::EntryName& name) {
    catalog.del(name, 1);
    o1::FileEntry* entry = catalog.create(name, 0, catalog.version());
    return entry ? catalog.openw(entry) : nullptr;
}

o1::reader* OpenEntryForReading(o1::Catalog& catalog, const o1::EntryName& name) {
    o1::FileEntry* entry = catalog.file(name);
    return entry ? catalog.openr(entry) : nullptr;
}

VantrelDocInfo::VantrelDocInfo(bool fill) {
    if (!fill) return;
    created_.InitCurrent();
    // Copied rather than taken from the clock again, so a new record has two equal times.
    modified_ = created_;
    DocInfoOptionsPrj& options = GetDocInfoOpt();
    author_ = optionText(options.UserName);
    organisation_ = optionText(options.CompanyName);
    const o1::string comment = optionText(options.comment);
    if (!comment.empty()) comments_.push_back(comment);
    separator1_ = optionText(options.separator1);
    separator2_ = optionText(options.separator2);
    stateFile_ = options.stateFileName;
}

VantrelDocInfo::VantrelDocInfo(o1::Catalog* catalog) {
    // A failed Read may have filled some fields already, so the whole record is replaced and not
    // just completed.
    if (!catalog || !Read(*catalog, true)) *this = VantrelDocInfo(true);
}

// The copy constructor is built on this operator, so a new field has to be added here or copies
// lose it; operator== names its fields separately.
VantrelDocInfo& VantrelDocInfo::operator=(const VantrelDocInfo& other) {
    if (this == &other) return *this;
    created_ = other.created_;
    modified_ = other.modified_;
    author_ = other.author_;
    comments_ = other.comments_;
    organisation_ = other.organisation_;
    separator1_ = other.separator1_;
    separator2_ = other.separator2_;
    stateFile_ = other.stateFile_;
    regimes_ = other.regimes_;
    passwords_ = other.passwords_;
    autosavedName_ = other.autosavedName_;
    isNew_ = other.isNew_;
    return *this;
}

bool VantrelDocInfo::operator==(const VantrelDocInfo& other) const {
    return created_ == other.created_ && modified_ == other.modified_ && author_ == other.author_ &&
           organisation_ == other.organisation_ && comments_.size() == other.comments_.size() &&
           separator1_ == other.separator1_ && separator2_ == other.separator2_ && stateFile_ == other.stateFile_ &&
           regimes_ == other.regimes_ && passwords_ == other.passwords_ && comments_ == other.comments_;
}

// With author, organisation and lines all empty no file is made and that counts as success; Read
// accepts the missing file and leaves the three empty.
bool VantrelDocInfo::writeComments(o1::Catalog& c) const {
    if (author_.empty() && organisation_.empty() && comments_.empty()) return true;
    o1::writer* w = CreateEntryForWriting(c, o1::EntryName(kCommentsFile));
    if (!w) return false;
    *w << author_ << static_cast<unsigned char>(1);
    o1::WriteCOUNT(*w, std::uint32_t(comments_.size()));
    // Written through a pointer, to match Read, which receives each line as a pointer to a string.
    for (const o1::string& line : comments_) *w << &line;
    if (w->version() > kDocInfoOrganisationAbove) *w << organisation_;
    const bool ok = w->good();
    c.close();
    return ok;
}

// Only the author, the comment lines and the organisation come from `source` when it is given;
// times, regimes and passwords are always this record's own.
bool VantrelDocInfo::Write(o1::Catalog& c, bool autosave, const VantrelDocInfo* source) {
    if (!c.good()) return false;
    c.del(o1::EntryName(kInfoDir), 2);
    if (!c.md(o1::EntryName(kInfoDir)) || !c.cd(o1::EntryName(kInfoDir))) return false;
    bool ok = false;
    if (o1::writer* w = CreateEntryForWriting(c, o1::EntryName(kDatesFile))) {
        *w << created_;
        // Saving changes the record itself: its modification time becomes the moment of this
        // write, for autosaves too.
        modified_.InitCurrent();
        *w << modified_;
        ok = w->good();
        c.close();
    }
    if (ok) ok = (source ? *source : *this).writeComments(c);
    // The saved document's name goes into an autosave copy only if one was prepared. The
    // new-document flag follows only after the name was written well.
    if (ok && autosave && !autosavedName_.empty()) {
        ok = false;
        if (o1::writer* w = CreateEntryForWriting(c, o1::EntryName(AutosaveEntryName()))) {
            *w << autosavedName_;
            ok = w->good();
            c.close();
        }
        if (o1::writer* w = ok ? CreateEntryForWriting(c, o1::EntryName(kNewFlagFile)) : nullptr) {
            *w << static_cast<unsigned char>(isNew_ ? 1 : 0);
            ok = w->good();
            c.close();
        }
    } else if (!autosave) {
        isNew_ = false;
    }
    // These limits are exclusive: a container at 0x0B000022 gets no regimes, one at 0x0B000023
    // does. The update stamps differ, as their version is the first that has them.
    if (ok && c.version() > kDocInfoRegimesAbove) ok = writeInDirectory(c, kRegimesDir, kRegimesFile, regimes_);
    if (ok && c.version() > kDocInfoPasswordsAbove) ok = writeInDirectory(c, kPasswordsDir, kPasswordsFile, passwords_);
    c.up();
    return ok && c.good();
}

// The texts are emptied before anything can fail, so a false result never leaves the old author,
// organisation or comments behind. The unnamed flag has no effect.
bool VantrelDocInfo::Read(o1::Catalog& c, bool) {
    author_.assign(nullptr);
    organisation_.assign(nullptr);
    comments_.clear();
    if (!c.good() || !c.cd(o1::EntryName(kInfoDir))) return false;
    bool ok = false;
    if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(kDatesFile))) {
        *r >> created_ >> modified_;
        ok = r->good();
        c.close();
    }
    if (ok) {
        // Without a flag file, as in an ordinary save, the document counts as not new.
        isNew_ = false;
        if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(kNewFlagFile))) {
            unsigned char flag = 0;
            *r >> flag;
            isNew_ = flag != 0;
            ok = r->good();
            c.close();
        }
    }
    if (ok) {
        if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(kCommentsFile))) {
            // This byte is read only to keep the stream in step with writeComments, which puts a 1
            // there.
            unsigned char owning = 0;
            *r >> author_ >> owning;
            const std::uint32_t n = o1::ReadCOUNT(*r, true);
            for (std::uint32_t i = 0; i < n && r->good(); ++i) {
                // The stream hands over a string of its own making, or null; its text is moved
                // into the list and the emptied object deleted.
                o1::string* line = nullptr;
                *r >> line;
                if (line) comments_.push_back(std::move(*line));
                delete line;
            }
            if (r->version() > kDocInfoOrganisationAbove) *r >> organisation_;
            ok = r->good();
            c.close();
        }
    }
    if (ok) readInDirectory(c, kRegimesDir, kRegimesFile, regimes_, ok);
    if (ok) readInDirectory(c, kPasswordsDir, kPasswordsFile, passwords_, ok);
    c.up();
    return ok;
}

// A given name wins and the number is then ignored. Without one, number 3 yields "$$$NONAME3".
void VantrelDocInfo::PrepareAutosavedDocName(const char16_t* name, int number) {
    if (name && *name) {
        autosavedName_ = o1::string(name);
        return;
    }
    std::u16string text = u"$$$NONAME";
    for (char c : std::to_string(number)) text += char16_t(c);
    autosavedName_ = o1::string(text);
}

// Looks in the catalog's current directory, so the caller must stand at the root. The name ends up
// null when there is no information directory or autosave entry.
void VantrelDocInfo::GetAutosavedDocName(o1::Catalog& c, o1::string& name) {
    name.assign(nullptr);
    if (!c.cd(o1::EntryName(kInfoDir))) return;
    if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(AutosaveEntryName()))) {
        *r >> name;
        c.close();
    }
    c.up();
}

// Goes to the root itself and only looks the entry up, without entering the directory or opening a
// stream.
bool VantrelDocInfo::CheckAutosavedDocument(o1::Catalog& c) {
    o1::DirEntry* dir = c.root() ? c.current() : nullptr;
    if (!dir) return false;
    o1::DirEntry* info = dir->findDir(o1::EntryName(kInfoDir));
    return info && info->findFile(o1::EntryName(AutosaveEntryName()));
}

void VantrelDocInfo::UpdateReadingRegime(ReadingRegime& regime) const {
    const ReadingRegimes& list = regimes_;
    int index = 0;
    const SAType type = regime.GetRegime();
    if (type.kind == 7) {
        index = list.Current();
    } else if (type.kind != -1) {
        // A search for an equal regime comes before the search by name. If both fail, the index is
        // set to 0 again, whatever they left in it.
        if (!list.Find(regime, &index) && !list.Find(regime.GetReadingRegimeName(), &index)) index = 0;
    }
    // With no regime at that index the caller's one stays untouched.
    if (const ReadingRegime* chosen = list.Get(index)) regime = *chosen;
}

// Setting type 4 to 10 and then to 12 leaves a single record with 12; its place in the list does
// not change.
void DocumentUpdateStamps::SetUpdateStamp(DocStampType type, std::uint32_t stamp) {
    for (TypifiedUpdateStamp& s : list_)
        if (s.GetType() == type) return s.SetStamp(stamp);
    list_.emplace_back(type, stamp);
}

bool DocumentUpdateStamps::GetUpdateStamp(DocStampType type, std::uint32_t& stamp) const {
    for (const TypifiedUpdateStamp& s : list_)
        if (s.GetType() == type) return stamp = s.GetStamp(), true;
    return false;
}

bool DocumentUpdateStamps::RemoveUpdateStamp(DocStampType type) {
    for (auto it = list_.begin(); it != list_.end(); ++it)
        if (it->GetType() == type) return list_.erase(it), true;
    return false;
}

// A container too old for stamps is left alone and reported as success.
bool DocumentUpdateStamps::Write(o1::Catalog& c) const {
    if (c.version() < kUpdateStampsVersion) return true;
    c.del(o1::EntryName(kStampsDir), 2);
    if (!c.md(o1::EntryName(kStampsDir)) || !c.cd(o1::EntryName(kStampsDir))) return false;
    bool ok = false;
    if (o1::writer* w = CreateEntryForWriting(c, o1::EntryName(kStampsFile))) {
        o1::WriteCOUNT(*w, std::uint32_t(list_.size()));
        for (std::size_t i = 0; i < list_.size() && w->good(); ++i)
            *w << std::uint32_t(list_[i].GetType()) << list_[i].GetStamp();
        ok = w->good();
        c.close();
    }
    c.up();
    return ok;
}

// True does not prove that stamps were read: an older container also gives true and leaves the
// list as it was. The list is cleared only once the file is open, so a missing directory or file
// keeps the old stamps.
bool DocumentUpdateStamps::Read(o1::Catalog& c) {
    if (!c.good()) return false;
    if (c.version() < kUpdateStampsVersion) return true;
    if (!c.cd(o1::EntryName(kStampsDir))) return false;
    bool ok = false;
    if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(kStampsFile))) {
        list_.clear();
        const std::uint32_t n = o1::ReadCOUNT(*r, true);
        // A record takes two 32-bit numbers, 8 bytes, so a count of 3 needs 24 bytes left. The
        // check stops a damaged count before the loop starts.
        if (r->good() && std::uint64_t(n) * 8 > r->bytesLeft()) r->setstate(o1::kStateFailed);
        for (std::uint32_t i = 0; i < n && r->good(); ++i) {
            std::uint32_t type = 0, stamp = 0;
            *r >> type >> stamp;
            if (r->good()) list_.emplace_back(DocStampType(type), stamp);
        }
        ok = r->good();
        c.close();
    }
    c.up();
    return ok;
}

} // namespace ornil2
