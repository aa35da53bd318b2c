/*
 * Owns, copies, compares and streams single style definitions, and loads library styles on demand.
 * A plain definition hands out the style it owns, while a library definition goes through
 * LoadStyleBody, which opens the library, looks the entry up by number and directory and keeps the
 * body with its time and date. Accordance later compares that stamp with the library, and Assign
 * uses it to turn down older data. Because a body already held is never loaded again, a reload has
 * to drop it first.
 */
#include "ornil2/drawing/styles/StyleDefinition.h"

#include <cmath>
#include <memory>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/FileServices.h"
#include "ornil2/drawing/styles/StyleLibrary.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {
// Streams of this version and later carry a library definition's body.
constexpr std::int32_t kBodyStoredSince = 0x0C00000E;
// Up to this version library paths are stored as plain texts.
constexpr std::int32_t kPlainPathsUpTo = 0x05400004;
} // namespace

// ---------------------------------------------------------------- WsStyleDefinition

WsStyleDefinition::WsStyleDefinition(WsStyle* style, WsStyleId::WsStyleType) : style_(style) {}

WsStyleDefinition::WsStyleDefinition(const WsStyleDefinition& other)
    : SpoolBase(other), id_(other.id_), style_(other.style_ ? other.style_->Duplicate() : nullptr), subst_(other.subst_) {
    // The flags start at 0 here, so the copy gets state bits 0-4 and leaves bits 5-7 clear.
    copyState(other);
}

WsStyleDefinition::~WsStyleDefinition() { delete style_; }

void WsStyleDefinition::SetIdSubst(const WsStyleId& id) {
    subst_ = id;
    setFlag(kSubstitution, true);
}

void WsStyleDefinition::SetStyle(WsStyle* style) {
    // Setting the style already held must do nothing; otherwise it would be deleted and then kept
    // as a dangling pointer.
    if (style == style_) return;
    delete style_;
    style_ = style;
}

WsStyleDefinition* WsStyleDefinition::Duplicate() const { return new WsStyleDefinition(*this); }

WsStyle* WsStyleDefinition::GetStyle(const char16_t*) { return style_; }

double WsStyleDefinition::GetStyleNumber() const { return style_ ? style_->GetNumber() : 0; }

void WsStyleDefinition::GetName(o1::string& out, const char16_t*) {
    if (style_) out = style_->GetName();
}

void WsStyleDefinition::Assign(const WsStyleDefinition& other) {
    if (&other == this) return;
    // Contents are copied into the existing style object, so pointers to it stay valid. When
    // either side has no style, the one held here is left as it is.
    if (style_ && other.style_) style_->Assign(*other.style_);
    copyState(other);
    id_ = other.id_;
    subst_ = other.subst_;
}

bool WsStyleDefinition::IsNotFullEquivalent(WsStyleDefinition& other, const char16_t*) {
    // The refresh bit is left out, since a reload alone makes no difference: flags 0x11 and 0x01
    // match, 0x01 and 0x00 do not.
    constexpr unsigned char kCompared = kTemporary | kLibrary | kDelete | kSubstitution;
    if (other.IsLibrary() || !style_ || !other.style_) return true;
    if (*style_ != *other.style_) return true;
    if ((flags_ & kCompared) != (other.flags_ & kCompared)) return true;
    return id_ != other.id_ || subst_ != other.subst_;
}

bool WsStyleDefinition::IsEquivalent(WsStyleDefinition& other, const char16_t*) {
    return style_ && other.style_ && style_->IsEquivalentData(*other.style_) && IsLibrary() == other.IsLibrary() &&
           IsDelete() == other.IsDelete();
}

void WsStyleDefinition::Read(o1::reader& in, WsStyleDefinition* def) {
    def->flags_ &= static_cast<unsigned char>(~kStateBits);
    def->subst_.SetUndef();
    def->id_.Read(in);
    // SetStyle takes ownership of the style read and deletes the one held before.
    def->SetStyle(o1::readOwnedPointer<WsStyle>(in));
}

void WsStyleDefinition::Write(o1::writer& out, const WsStyleDefinition* def) {
    def->id_.Write(out);
    o1::writeObjectPointer(out, def->style_);
}

// ---------------------------------------------------------------- WsStyleLibDefinition

WsStyleLibDefinition::WsStyleLibDefinition() { setFlag(kLibrary, true); }

// The number comes from the body; without one it is 0, and SetStyleNumber must supply it before
// the library can be searched for the intended style.
WsStyleLibDefinition::WsStyleLibDefinition(WsStyle* body, const char16_t* path, unsigned dir)
    : WsStyleDefinition(body, WsStyleId::LocalStyle),
      number_(body ? body->GetNumber() : 0),
      path_(path ? path : u""),
      dir_(dir) {
    setFlag(kLibrary, true);
}

WsStyleLibDefinition::WsStyleLibDefinition(WsStyle* body, const char16_t* path, std::uint16_t time, std::uint16_t date,
                                           unsigned dir)
    : WsStyleLibDefinition(body, path, dir) {
    time_ = time;
    date_ = date;
}

WsStyleLibDefinition::WsStyleLibDefinition(const WsStyleDefinition& other) : WsStyleDefinition(other) {
    setFlag(kLibrary, true);
    // The stamp here is still 0, so Assign's test for older data cannot reject the source.
    Assign(other);
}

WsStyleLibDefinition::WsStyleLibDefinition(const WsStyleLibDefinition& other)
    : SpoolBase(other),
      WsStyleDefinition(other),
      useCount_(other.useCount_),
      refreshCount_(other.refreshCount_),
      number_(other.number_),
      path_(other.path_),
      dir_(other.dir_),
      time_(other.time_),
      date_(other.date_) {}

WsStyleLibDefinition::WsStyleLibDefinition(o1::SpoolReading) { setFlag(kLibrary, true); }

void WsStyleLibDefinition::SetPath(const char16_t* path, bool freeBody) {
    path_ = o1::string(path ? path : u"");
    // If the old body is kept, GetStyle goes on returning it and does not look at the new path
    // until the body is dropped.
    if (freeBody) SetStyle(nullptr);
}

void WsStyleLibDefinition::SetStyleNumber(double number) {
    number_ = number;
    if (style_) style_->SetNumber(number);
}

WsStyleDefinition* WsStyleLibDefinition::Duplicate() const { return new WsStyleLibDefinition(*this); }

// The caller owns the library returned; the methods here hold it in a unique_ptr, so it is
// released on each return path.
WsLibStyle* WsStyleLibDefinition::openLibrary(const char16_t* libType) const {
    return OpenStyleLibrary(path_, libType, nullptr, dir_, false, false, nullptr);
}

WsStyle* WsStyleLibDefinition::GetStyle(const char16_t* libType) {
    LoadStyleBody(libType);
    return style_;
}

void WsStyleLibDefinition::GetName(o1::string& out, const char16_t* libType) {
    // Cleared first, so the name is empty when the library or the entry cannot be had. Without a
    // body the name is taken from the entry's record, and the body stays unloaded.
    out = o1::string();
    if (style_) {
        out = style_->GetName();
        return;
    }
    std::unique_ptr<WsLibStyle> library(openLibrary(libType));
    if (!library) return;
    if (const StyleFileEntry* record = StyleRecordOf(library->FindEntry(number_, dir_))) out = record->GetStyleName();
}

bool WsStyleLibDefinition::IsFindStyleInLib(const char16_t* libType) {
    std::unique_ptr<WsLibStyle> library(openLibrary(libType));
    return library && library->good() && library->IsFindStyle(number_, dir_);
}

WsStyle* WsStyleLibDefinition::CreateLibStyle(const char16_t* libType) {
    std::unique_ptr<WsLibStyle> library(openLibrary(libType));
    return library ? library->Find(number_, dir_) : nullptr;
}

void WsStyleLibDefinition::LoadStyleBody(const char16_t* libType) {
    if (style_) return;
    WsStyle* body = nullptr;
    if (std::unique_ptr<WsLibStyle> library{openLibrary(libType)})
        body = library->FindStamped(number_, dir_, time_, date_);
    if (body) {
        // No style is held at this point, so plain assignment loses nothing.
        style_ = body;
        setFlag(kSubstitution, false);
        setFlag(kRefresh, true);
        return;
    }
    // The style stays null after a failure, so the next GetStyle tries the library again.
    SetIdSubst(WsStyleId());
    StyleBodyNotFound();
}

void WsStyleLibDefinition::RefreshStyleBody(const char16_t* libType) {
    // Without this, LoadStyleBody would find a body and return at once. The old style is deleted,
    // so pointers to it must not be used afterwards, and after a failed load none is held.
    SetStyle(nullptr);
    LoadStyleBody(libType);
    setFlag(kRefresh, true);
}

void WsStyleLibDefinition::StyleBodyNotFound() {}

void WsStyleLibDefinition::FreeStyleBody() { SetStyle(nullptr); }

bool WsStyleLibDefinition::Accordance(const char16_t* libType) {
    if (!style_) return false;
    std::unique_ptr<WsLibStyle> library(openLibrary(libType));
    if (!library) return false;
    const StyleFileEntry* record = StyleRecordOf(library->FindEntry(number_, dir_));
    // Only the stamps are compared, not the style contents.
    return record && record->GetTime() == time_ && record->GetDate() == date_;
}

void WsStyleLibDefinition::Assign(const WsStyleDefinition& other) {
    if (&other == this) return;
    const auto* lib = dynamic_cast<const WsStyleLibDefinition*>(&other);
    if (!lib) {
        WsStyleDefinition::Assign(other);
        return;
    }
    // A definition loaded earlier from the same entry does not replace a newer one.
    const double otherStamp = double(lib->date_) * 65535.0 + lib->time_;
    // The date outweighs the time: date 2, time 10 gives 131080 and date 1, time 500 gives 66035,
    // so the second is older and is not taken over the first.
    const double ownStamp = double(date_) * 65535.0 + time_;
    if (otherStamp < ownStamp && FileNameCompare(lib->path_.c_str(), path_.c_str()) &&
        std::fabs(lib->number_ - number_) < kStyleNumberEps)
        return;
    number_ = lib->number_;
    path_ = lib->path_;
    dir_ = lib->dir_;
    useCount_ = lib->useCount_;
    time_ = lib->time_;
    date_ = lib->date_;
    // The base Assign leaves the style alone when the source has none, so a body belonging to the
    // previous entry has to be dropped here.
    if (!lib->style_) SetStyle(nullptr);
    WsStyleDefinition::Assign(other);
}

bool WsStyleLibDefinition::IsNotFullEquivalent(WsStyleDefinition& other, const char16_t* libType) {
    auto* lib = dynamic_cast<WsStyleLibDefinition*>(&other);
    if (!lib) return true;
    if (!GetStyle(libType) || !lib->GetStyle(libType)) return false;
    if (std::fabs(number_ - lib->number_) > kStyleNumberEps || !(path_ == lib->path_) || dir_ != lib->dir_ ||
        useCount_ != lib->useCount_)
        return true;
    return WsStyleDefinition::IsNotFullEquivalent(other, libType);
}

bool WsStyleLibDefinition::IsEquivalent(WsStyleDefinition& other, const char16_t* libType) {
    auto* lib = dynamic_cast<WsStyleLibDefinition*>(&other);
    if (!lib) return false;
    // Both bodies are loaded first because the base comparison needs two styles; this can change
    // the stamps and flags of either definition, and a body that cannot be had makes the result
    // false.
    lib->LoadStyleBody(libType);
    LoadStyleBody(libType);
    return std::fabs(number_ - lib->number_) < kStyleNumberEps && path_ == lib->path_ && dir_ == lib->dir_ &&
           WsStyleDefinition::IsEquivalent(other, libType);
}

void WsStyleLibDefinition::Read(o1::reader& in, WsStyleLibDefinition* def) {
    const std::u16string path = ReadSmartFileName(in, kStyleLibrarySearchOrder, in.version() <= kPlainPathsUpTo);
    short dir = 0;
    in >> dir;
    double number = 0;
    in >> number;
    def->path_ = o1::string(path);
    // The directory is stored as a signed short: 40000 is written as -25536, and the cast through
    // 16 unsigned bits brings back 40000 instead of a huge unsigned value.
    def->dir_ = std::uint16_t(dir);
    def->number_ = number;
    def->id_.Read(in);
    // Older streams hold no body; a newly made definition then stays without one until GetStyle
    // loads it.
    if (in.version() >= kBodyStoredSince) def->SetStyle(o1::readOwnedPointer<WsStyle>(in));
    // 0xE2 keeps bits 5-7 and the library bit and clears the other state bits: 0x35 becomes 0x20,
    // then 0x22 with the library bit set.
    def->flags_ = static_cast<unsigned char>((def->flags_ & 0xE2) | kLibrary);
    def->subst_.SetUndef();
    def->useCount_ = -1;
}

void WsStyleLibDefinition::Write(o1::writer& out, const WsStyleLibDefinition* def) {
    // This test and the one in Read must stay exact opposites, and the fields must keep the same
    // order, or the stream can no longer be read back. The time and date are not written.
    if (out.version() > kPlainPathsUpTo)
        WriteSmartFileName(out, def->path_.c_str());
    else
        out << def->path_;
    out << static_cast<short>(def->dir_) << def->number_;
    def->id_.Write(out);
    if (out.version() >= kBodyStoredSince) o1::writeObjectPointer(out, def->style_);
}

} // namespace ornil2
