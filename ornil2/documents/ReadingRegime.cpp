/*
 * Holds a document's list of regimes, with the sub-regimes nested in them, and moves it to and
 * from versioned streams. A regime has a random identity, a kind and mode, a component and its own
 * list of sub-regimes; RegimeListIo handles the document's list and the nested lists alike. Copies
 * keep the identity, on which comparison rests. The first four regimes are built in and cannot be
 * deleted. A start-up part creates the data bank, the list of prohibited components and the stream
 * class, and frees them at the end; the first two are also created on first request.
 */
#include "ornil2/documents/ReadingRegime.h"

#include "ornil2/base/Resources.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/Strings.h"
#include "ornil2/base/SysUtils.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Stream versions of the regime's fields.
constexpr std::int32_t kIdentityVersion = 0x0B000022;  // identity above it
constexpr std::int32_t kModeVersion = 0x0C000033;      // mode and the single-name path above it
constexpr std::int32_t kCommentVersion = 0x0C000040;   // comment above it
constexpr std::int32_t kSmartNameVersion = 0x0C000047; // the file as a smart name above it
constexpr std::int32_t kGabaritVersion = 0x0D00100D;   // lists from it on hold "Габарит"
constexpr std::int32_t kPathListVersion = 0x0D00100E;  // the whole component path from it on

o1::string text(unsigned id) {
    // A null result becomes an empty string.
    const char16_t* t = LoadResString(id, LibraryModule());
    return o1::string(t ? t : u"");
}

// A static inside a function is built at the first call, so this works whatever order the
// program's static objects are built in. The same holds for the two functions below.
std::unique_ptr<o1::SpoolClass>& regimeClass() {
    static std::unique_ptr<o1::SpoolClass> c;
    return c;
}

std::vector<std::unique_ptr<FAL>>*& prohibited() {
    static std::vector<std::unique_ptr<FAL>>* list = nullptr;
    return list;
}

std::unique_ptr<DataBankSys>& bank() {
    static std::unique_ptr<DataBankSys> b;
    return b;
}

} // namespace

// ---- the component ----

FAL::FAL(const char16_t* file, const char16_t* pathInLib, const QgPath& path) : FAL() { Set(file, pathInLib, path); }

// Null names are taken as empty strings.
void FAL::Set(const char16_t* file, const char16_t* pathInLib, const QgPath& path) {
    file_.SetSmartFileName(file ? file : u"", true);
    pathInLib_ = o1::string(pathInLib ? pathInLib : u"");
    path_ = path;
}

// Compares the absolute file names, so two smart names that resolve to the same file count as
// equal.
bool FAL::operator==(const FAL& other) const {
    return file_.GetAbsoluteFileName() == other.file_.GetAbsoluteFileName() &&
           AreStringsEq(pathInLib_, other.pathInLib_, false) && outside::quetra::IsEqualPaths(path_, other.path_);
}

// Does nothing without param. When the check returns true, the component takes over the name as
// the check left it; that name is then added to the list in either case.
void FAL::GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, ExternalFilesHandlingParam* param) {
    if (!param) return;
    o1::string name = file_.GetAbsoluteFileName();
    if (CheckExternalFilesHandling(name, kRegimeComponentFile, param)) file_.SetSmartFileName(name, false);
    AddFileNameWithCheck(files, kRegimeComponentFile, name.c_str(), nullptr, true, false, false, false);
}

// The path has three forms by version: nothing up to kModeVersion, one number up to
// kPathListVersion, then a count with 16-bit names. A path of 7 and 12 is stored as just 7 in the
// middle form, and as 2, 7, 12 in the last.
bool FAL::Write(o1::writer& out) const {
    const std::int32_t v = out.version();
    if (v > kSmartNameVersion)
        out << file_;
    else
        out << file_.GetAbsoluteFileName();
    out << pathInLib_;
    if (v > kModeVersion && v < kPathListVersion) {
        // Streams of this age keep the first name only.
        out << static_cast<unsigned int>(path_.IsEmpty() ? 0u : path_[0]);
    } else if (v >= kPathListVersion) {
        o1::WriteCOUNT(out, std::uint32_t(path_.Count()));
        for (std::size_t i = 0; i < path_.Count() && out.good(); ++i) {
            // Simple names are 16 bits in the stream: a larger one cannot be stored.
            if (path_[i] > 0xFFFFu) {
                // Narrowing would silently store another name, 65536 as 0, so the stream is marked
                // as failed instead.
                out.setstate(o1::kStateNotStorable);
                break;
            }
            o1::WriteSimpleName(out, std::uint16_t(path_[i]));
        }
    }
    return out.good();
}

// Mirrors Write field by field. Names are added to path_ without clearing it, so the component
// should be fresh.
bool FAL::Read(o1::reader& in) {
    const std::int32_t v = in.version();
    if (v > kSmartNameVersion) {
        in >> file_;
    } else {
        o1::string absolute;
        in >> absolute;
        // file_ is set only from a name that was read whole.
        if (in.good()) file_.SetSmartFileName(absolute, false);
    }
    in >> pathInLib_;
    if (!in.good()) return false;
    if (v > kModeVersion && v < kPathListVersion) {
        unsigned int first = 0;
        in >> first;
        // Write puts 0 for an empty path, so 0 adds no name.
        if (in.good() && first != 0) path_.Add(first);
    } else if (v >= kPathListVersion) {
        const std::uint32_t count = o1::ReadCOUNT(in, true);
        if (in.good() && count != 0) {
            path_.SetRoom(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint16_t name = o1::ReadSimpleName(in);
                if (!in.good()) break;
                path_.Add(name);
            }
        }
    }
    return in.good();
}

// ---- one regime ----

ReadingRegime::ReadingRegime(SAType type) : identity_(RandNumber()), sa_(type) { SetNameByRegime(); }

// Used before Read, which fills in the fields. The random identity remains for streams too old to
// hold one.
ReadingRegime::ReadingRegime(o1::SpoolReading) : identity_(RandNumber()) {}

ReadingRegime::ReadingRegime(SAType type, const char16_t* file, const char16_t* pathInLib, const QgPath& path)
    : identity_(RandNumber()), sa_(type), component_(file, pathInLib, path) {}

ReadingRegime::ReadingRegime(const ReadingRegime& other) : o1::SpoolBase(other) { *this = other; }

// Copies the whole tree of sub-regimes, identities included, so a copy still compares equal to its
// source. foreign_ is not copied.
ReadingRegime& ReadingRegime::operator=(const ReadingRegime& other) {
    if (&other == this) return *this;
    name_ = other.name_;
    comment_ = other.comment_;
    identity_ = other.identity_;
    sa_ = other.sa_;
    component_ = other.component_;
    protectSubs_ = other.protectSubs_;
    // The copies are finished before subs_ is replaced, because other may be one of this regime's
    // own sub-regimes and would be destroyed by the replacement.
    std::vector<std::unique_ptr<ReadingRegime>> copies;
    for (const auto& sub : other.subs_) copies.push_back(sub ? std::make_unique<ReadingRegime>(*sub) : nullptr);
    subs_ = std::move(copies);
    return *this;
}

ReadingRegime::~ReadingRegime() = default;

// Kinds 1, 2 and 8 turn into 5, 6 and 9 for children, and those three stay as they are further
// down; other kinds give 0. With protectSubs_ set, kind 1 and mode 3 give kind 5 and mode 2;
// without it the mode stays 3.
SAType ReadingRegime::GetChildrenRegime() const {
    SAType children;
    switch (sa_.kind) {
    case 1: case 5: children.kind = 5; break;
    case 2: case 6: children.kind = 6; break;
    case 8: case 9: children.kind = 9; break;
    default: children.kind = 0; break;
    }
    children.mode = protectSubs_ ? 2 : sa_.mode;
    return children;
}

// Turns mode 1 into 2 and 3 into 4 through the whole tree. Other modes are left alone, so a second
// call changes nothing.
void ReadingRegime::SetFullReadOnly() {
    if (sa_.mode == 1) sa_.mode = 2;
    else if (sa_.mode == 3) sa_.mode = 4;
    for (auto& sub : subs_)
        if (sub) sub->SetFullReadOnly();
}

// A kind not listed here keeps the name it has.
void ReadingRegime::SetNameByRegime() {
    switch (sa_.kind) {
    case 0: name_ = text(569); break;
    case 1: case 5: name_ = text(570); break;
    case 2: case 6: name_ = text(571); break;
    case 8: case 9: name_ = text(586); break;
    default: break;
    }
}

// Passes the parent's protectSubs_ on when a sub-regime is asked for, so a later change of the
// flag reaches the child at the next request. Null passes through.
ReadingRegime* ReadingRegime::handOut(ReadingRegime* sub) const {
    if (sub) sub->protectSubs_ = protectSubs_;
    return sub;
}

ReadingRegime* ReadingRegime::GetSubComponent(unsigned index) {
    return index < subs_.size() ? handOut(subs_[index].get()) : nullptr;
}

// An exact match wins at once; otherwise a sub-regime with the same file and library path but an
// empty component path serves for all paths. With entries for an empty path and for path 3, asking
// for 3 gives the second and asking for 4 gives the first.
ReadingRegime* ReadingRegime::GetSubComponent(const char16_t* file, const char16_t* pathInLib, const QgPath& path) {
    const FAL exact(file, pathInLib, path);
    const FAL anyPath(file, pathInLib, QgPath());
    ReadingRegime* fallback = nullptr;
    for (auto& sub : subs_) {
        if (!sub) continue;
        if (sub->component_ == exact) return handOut(sub.get());
        if (sub->component_ == anyPath) fallback = sub.get();
    }
    return handOut(fallback);
}

// Takes ownership: sub must come from new and have no other owner.
void ReadingRegime::AddSubComponent(ReadingRegime& sub) { subs_.emplace_back(&sub); }

// Destroys the sub-regime, so pointers to it end here. An index out of range is ignored.
void ReadingRegime::RemoveIndSubComponent(unsigned index) {
    if (index < subs_.size()) subs_.erase(subs_.begin() + index);
}

void ReadingRegime::SubComponentsFlush() { subs_.clear(); }

// Without deep the identity alone decides. With deep, name, comment and the identities of the
// direct sub-regimes in order must match too; kind, mode and component are not compared.
bool ReadingRegime::IsEqual(const ReadingRegime& other, bool deep) const {
    if (identity_ != other.identity_) return false;
    if (!deep) return true;
    if (subs_.size() != other.subs_.size() || !(name_ == other.name_) || !(comment_ == other.comment_)) return false;
    for (std::size_t i = 0; i < subs_.size(); ++i) {
        const ReadingRegime* a = subs_[i].get();
        const ReadingRegime* b = other.subs_[i].get();
        // Two null entries are equal, a null and a regime are not.
        if (!a || !b ? a != b : a->identity_ != b->identity_) return false;
    }
    return true;
}

void ReadingRegime::GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, ExternalFilesHandlingParam* param) {
    component_.GetExternalFilesNames(files, param);
    for (auto& sub : subs_)
        if (sub) sub->GetExternalFilesNames(files, param);
}

// r must not be null. The order of fields and the version conditions must stay the same as in
// Read.
void ReadingRegime::Write(o1::writer& out, const ReadingRegime* r) {
    const std::int32_t v = out.version();
    out << r->name_;
    if (v > kCommentVersion) out << r->comment_;
    if (v > kIdentityVersion) out << r->identity_;
    out << static_cast<int>(r->sa_.kind);
    if (v > kModeVersion) out << static_cast<int>(r->sa_.mode);
    if (!out.good() || !r->component_.Write(out)) return;
    RegimeListIo::Write(out, r->subs_);
}

void ReadingRegime::Read(o1::reader& in, ReadingRegime* r) {
    const std::int32_t v = in.version();
    in >> r->name_;
    if (v > kCommentVersion) in >> r->comment_;
    if (v > kIdentityVersion) in >> r->identity_;
    int kind = 0, mode = 0;
    in >> kind;
    if (v > kModeVersion) in >> mode;
    if (!in.good()) return;
    // Set once both numbers have arrived, so a broken stream leaves the old pair. Streams without
    // a mode give 0.
    r->sa_ = SAType{kind, mode};
    if (!r->component_.Read(in)) return;
    RegimeListIo::Read(in, r->subs_, r->foreign_);
}

std::vector<std::unique_ptr<FAL>>& ReadingRegime::ProhibitionComponents() {
    if (!prohibited()) prohibited() = new std::vector<std::unique_ptr<FAL>>();
    return *prohibited();
}

// ---- lists of regimes in streams ----

bool RegimeListIo::Write(o1::writer& out, const std::vector<std::unique_ptr<ReadingRegime>>& list) {
    out << static_cast<unsigned char>(1);
    o1::WriteCOUNT(out, std::uint32_t(list.size()));
    for (const auto& r : list) {
        if (!out.good()) break;
        // Null entries are written too, so positions survive storing.
        o1::writeObjectPointer(out, r.get());
    }
    return out.good();
}

bool RegimeListIo::Read(o1::reader& in, std::vector<std::unique_ptr<ReadingRegime>>& list,
                        std::vector<std::unique_ptr<o1::SpoolBase>>& foreign) {
    unsigned char owning = 0;
    in >> owning;
    const std::uint32_t count = o1::ReadCOUNT(in, true);
    if (!in.good()) return false;
    // The product is taken in 64 bits so that it cannot wrap. With 8-byte pointers 268435455
    // entries pass and 268435456 are refused.
    if (std::uint64_t(count) * sizeof(void*) >= 0x7FFFFFFFull) {
        in.setstate(o1::kStateFailed);
        return false;
    }
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        o1::SpoolBase* object = o1::readOwnedObjectPointer(in);
        auto* regime = dynamic_cast<ReadingRegime*>(object);
        // An object of another class gets an owner in foreign, while the null in the list keeps
        // the later entries at their indices.
        if (object && !regime) foreign.emplace_back(object);  // kept, stored as null
        list.emplace_back(regime);
    }
    return in.good();
}

// ---- the list of a document ----

ReadingRegimes::ReadingRegimes() {
    // This order is fixed: Del protects indices 0 to 3, and Read puts kind 8 back at index 3 for
    // older streams.
    for (std::int32_t kind : {0, 2, 1, 8}) list_.push_back(std::make_unique<ReadingRegime>(SAType{kind, 0}));
}

// Regimes are copied with their identities, so both lists compare equal afterwards. foreign_ stays
// with its holder.
void ReadingRegimes::Assign(const ReadingRegimes& other) {
    if (&other == this) return;
    std::vector<std::unique_ptr<ReadingRegime>> copies;
    for (const auto& r : other.list_) copies.push_back(r ? std::make_unique<ReadingRegime>(*r) : nullptr);
    list_ = std::move(copies);
    current_ = other.current_;
}

bool ReadingRegimes::IsUniqueName(const o1::string& name) const { return !Find(name, nullptr); }

bool ReadingRegimes::Find(const ReadingRegime& regime, int* index) const {
    for (int i = 0; i < Count(); ++i)
        if (list_[std::size_t(i)] && *list_[std::size_t(i)] == regime) {
            if (index) *index = i;
            return true;
        }
    return false;
}

// Null entries are skipped, and index is left untouched when nothing is found.
bool ReadingRegimes::Find(const o1::string& name, int* index) const {
    for (int i = 0; i < Count(); ++i)
        if (list_[std::size_t(i)] && list_[std::size_t(i)]->GetReadingRegimeName() == name) {
            if (index) *index = i;
            return true;
        }
    return false;
}

bool ReadingRegimes::SetCurrent(int index) {
    if (!IsSuitableInd(index)) return false;
    current_ = index;
    return true;
}

bool ReadingRegimes::SetCurrent(const ReadingRegime& regime) {
    int index = -1;
    // A regime of mode -1 is never made current, even if it is in the list.
    if (regime.GetRegime().mode == -1 || !Find(regime, &index)) return false;
    current_ = index;
    return true;
}

bool ReadingRegimes::SetCurrent(const o1::string& name) {
    int index = -1;
    if (!Find(name, &index)) return false;
    current_ = index;
    return true;
}

// The list takes ownership of regime only on success; after false, for a name already in use, it
// still belongs to the caller.
bool ReadingRegimes::Add(ReadingRegime& regime, bool makeCurrent) {
    if (!IsUniqueName(regime.GetReadingRegimeName())) return false;
    list_.emplace_back(&regime);
    if (makeCurrent) current_ = Count() - 1;
    return true;
}

bool ReadingRegimes::Del(int index) {
    if (!IsSuitableInd(index) || index < 4) return false;
    const int current = Current();
    list_.erase(list_.begin() + index);
    // Keeps the same regime current when an earlier one goes: with current 5, deleting 4 gives 4.
    // Deleting the current one moves to the entry before it, so deleting 4 while it is current
    // gives 3.
    if (current >= index) SetCurrent(current - 1);
    return true;
}

// what chooses the part to copy: 0 the name, which must not be empty, 1 the comment, 2 the
// sub-regimes. Other values change nothing and give false.
bool ReadingRegimes::Set(int index, const ReadingRegime& source, unsigned what) {
    ReadingRegime* target = Get(index);
    if (!target) return false;
    switch (what) {
    case 0:
        if (source.GetReadingRegimeName().empty()) return false;
        target->SetReadingRegimeName(source.GetReadingRegimeName());
        return true;
    case 1: target->SetComment(source.GetComment()); return true;
    case 2: {
        // The target is emptied before source is read, so source must be a different regime. Each
        // sub-regime is copied into a new object that the target then owns.
        target->SubComponentsFlush();
        for (unsigned i = 0; i < source.SubComponentsCount(); ++i)
            if (const ReadingRegime* sub = source.SubComponent(i)) target->AddSubComponent(*new ReadingRegime(*sub));
        return true;
    }
    default: return false;
    }
}

// Order matters, and so does the current index; the regimes themselves are compared deeply.
bool ReadingRegimes::operator==(const ReadingRegimes& other) const {
    if (Count() != other.Count() || Current() != other.Current()) return false;
    for (int i = 0; i < Count(); ++i) {
        const ReadingRegime* a = list_[std::size_t(i)].get();
        const ReadingRegime* b = other.list_[std::size_t(i)].get();
        if (!a || !b ? a != b : !a->IsEqual(*b, true)) return false;
    }
    return true;
}

void ReadingRegimes::GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, ExternalFilesHandlingParam* param) {
    for (auto& r : list_)
        if (r) r->GetExternalFilesNames(files, param);
}

bool ReadingRegimes::Write(o1::writer& out) const {
    RegimeListIo::Write(out, list_);
    out << current_;
    return out.good();
}

// The old list is dropped first, so a failed read does not bring it back.
bool ReadingRegimes::Read(o1::reader& in) {
    list_.clear();
    foreign_.clear();
    if (!RegimeListIo::Read(in, list_, foreign_)) return false;
    if (in.version() < kGabaritVersion) {
        auto gabarit = std::make_unique<ReadingRegime>(SAType{8, 0});
        // A list of five gets the new regime at index 3 and its last two move to 4 and 5; a list
        // shorter than three gets it at the end.
        const std::size_t at = list_.size() < 3 ? list_.size() : 3;
        list_.insert(list_.begin() + std::ptrdiff_t(at), std::move(gabarit));
    }
    in >> current_;
    return in.good();
}

// ---- the data bank ----

namespace {

// A buffer is free while its index is -1; in use, the index is its place in the bank's list.
class BufferImp final : public _Buffer {
public:
    o1::membuf& Buffer() override { return buffer_; }
    int GetIndex() const override { return index_; }
    void SetIndex(int index) override { index_ = index; }
    void* GetSource() const override { return source_; }
    void SetSource(void* source) override { source_ = source; }

private:
    o1::membuf buffer_;
    int index_ = -1;
    void* source_ = nullptr;
};

} // namespace

DataBankSys::DataBankSys() : regime_(SAType{0, 0}) {}

_Buffer& DataBankSys::GetBuffer() {
    // Searches from the back for a free buffer. Decrementing inside the condition lets i reach 0
    // without wrapping below it.
    for (std::size_t i = buffers_.size(); i-- > 0;)
        if (buffers_[i]->GetIndex() == -1) {
            buffers_[i]->SetIndex(int(i));
            return *buffers_[i];
        }
    buffers_.push_back(std::make_unique<BufferImp>());
    buffers_.back()->SetIndex(int(buffers_.size() - 1));
    return *buffers_.back();
}

// Gives the buffer back for reuse: it stays in the list, and index -1 lets GetBuffer hand it out
// again. Buffers of another class are ignored.
void DataBankSys::BufferDetach(_Buffer& buffer) {
    auto* imp = dynamic_cast<BufferImp*>(&buffer);
    if (!imp) return;
    imp->SetSource(nullptr);
    imp->SetIndex(-1);
    (void)imp->Buffer().take();
}

// The reference holds until the start-up part below frees the bank.
DataBankSys& GetDataBank() {
    if (!bank()) bank().reset(new DataBankSys());
    return *bank();
}

namespace {

// The prohibited components, the data bank and the regime class come at start-up step 5.
const StartupPart regimePart(
    StartupStep::ReadingRegimes, 1, "reading regimes",
    [] {
        ReadingRegime::ProhibitionComponents();
        GetDataBank();
        regimeClass() = o1::MakeSpoolClass<ReadingRegime>("class ReadingRegime");
    },
    [] {
        regimeClass().reset();
        bank().reset();
        delete prohibited();
        // Without the null, ProhibitionComponents would return the deleted list instead of making
        // a new one.
        prohibited() = nullptr;
    });

} // namespace

} // namespace ornil2
