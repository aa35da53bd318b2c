/*
 * Builds, copies, compares and streams text styles, and resolves text-style identifiers through a
 * bank. A style holds four parameter sets, and set 0 stands in for a set 1-3 that is not in force.
 * Read and Write must visit the same fields in the same order, with the stream version deciding
 * which are present and how wide they are. The bank works on containers lent through LoadParam,
 * which returns the former ones so that a caller can put them back. Text references resolve
 * against those containers, while the collections container is shared process-wide.
 */
#include "ornil2/drawing/styles/TextStyle.h"

#include <cmath>
#include <memory>
#include <new>

#include "ornil2/base/Resources.h"
#include "ornil2/base/SysUtils.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

constexpr unsigned kNoNameId = 1053;
// Streams from this version keep each set's language.
constexpr std::int32_t kLanguagesSince = 0x0B00000C;
// Tab positions are 32-bit after this version, 16-bit up to it.
constexpr std::int32_t kWideTabsAfter = 0x6000028;
// Font names of this version and older may end in a character set's name.
constexpr long kFontSuffixesUpTo = 0xA000FFF;
// System text styles 11 and up moved up by one at this version.
constexpr std::int32_t kTextStylesRenumberedAt = 0x0590003E;
// Lengths of text styles closer than this are equal.
constexpr float kTolerance = 0.01f;

// The bound is inclusive and nearness does not chain: 3.500 is near 3.508 and 3.508 is near 3.516,
// yet 3.500 and 3.516 lie 0.016 apart. It cannot serve as a key for sorting or hashing.
bool near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

std::u16string noName() {
    const char16_t* text = LoadResString(kNoNameId, LibraryModule());
    return text ? text : u"";
}

struct TextCollections {
    std::unique_ptr<IniStyle> container;
};
// The static is built on the first call, so it does not depend on the initialization order of
// other source files.
TextCollections& textCollections() {
    static TextCollections c;
    return c;
}

} // namespace

void TeTabs::SetCoord(float x) {
    // The product is taken in double and cut, not rounded: 12.349 gives 1234. Infinities and NaN
    // give 0, and the clamp keeps the integer conversion defined. A negative position wraps modulo
    // 2^32, so -0.5 is stored as 4294967246, the bit pattern of -50.
    const double hundredths = std::trunc(double(x) * 100.0);
    position_ = std::uint32_t(std::int64_t(std::isfinite(hundredths) ? std::fmax(-4294967295.0, std::fmin(hundredths, 4294967295.0)) : 0));
}

// ---------------------------------------------------------------- TeTextStyle

TeTextStyle::TeTextStyle() : WsStyle(noName().c_str()) {
    sets_[0] = TeTextStyleExt{true, 3.5f, 1.0f, 7.0f, kRussianLanguage};
    for (unsigned i = 1; i < 4; ++i) {
        // Sets 1-3 start with the values of set 0 but stay unused, so the getters keep answering
        // set 0 until both the set and the extended bit are switched on.
        sets_[i] = sets_[0];
        sets_[i].used = false;
    }
    // The mask 0x1F covers alignment, bold, italic and underline (3 + 4 + 8 + 16); the extended
    // bit is left as it was.
    flags_ &= static_cast<unsigned char>(~0x1F);
}

TeTextStyle::TeTextStyle(float height, float widthFactor, const char16_t* fontName, std::uint32_t color, float step,
                         unsigned char align, bool bold, bool italic, bool underline, const char16_t* name, float posKS,
                         float stepParPre, float stepParPst, float leftEdge, float rightEdge, int language)
    : WsStyle(name ? name : noName().c_str()),
      fontName_(fontName ? fontName : u""),
      color_(color),
      posKS_(posKS),
      stepParPre_(stepParPre),
      stepParPst_(stepParPst),
      leftEdge_(leftEdge),
      rightEdge_(rightEdge) {
    if (widthFactor < 0.001f) widthFactor = 1.0f;
    if (height < 0.01f) height = 3.5f;
    // This follows the height correction because it builds on it: height 0 with step 0 gives 3.5
    // and then 7.
    if (step <= 0) step = 2 * height;
    if (language <= 0) language = kRussianLanguage;
    sets_[0] = TeTextStyleExt{true, height, widthFactor, step, language};
    for (unsigned i = 1; i < 4; ++i) {
        sets_[i] = sets_[0];
        sets_[i].used = false;
    }
    flags_ = 0;
    // SetAlign ORs its argument in unmasked, so the cut to two bits keeps a larger value from
    // spilling into other flags; 0x80 would otherwise switch on the extended sets.
    SetAlign(align & 3);
    SetBold(bold);
    SetItalic(italic);
    SetUnderline(underline);
}

TeTextStyle::TeTextStyle(o1::SpoolReading tag) : WsStyle(tag) {
    // Everything is zeroed, language included, because Read fills all four sets afterwards.
    for (TeTextStyleExt& set : sets_) set = TeTextStyleExt{false, 0, 0, 0, 0};
}

TeTextStyle::TeTextStyle(const TeTextStyle& other) : SpoolBase(other), WsStyle(), ItTeTextStyleFlags() {
    // The base is default-constructed above, so its name and number arrive here through
    // WsStyle::Assign along with the rest.
    TeTextStyle::Assign(other);
}

TeTextStyleExt& TeTextStyle::GetTextStyleExt(unsigned i) {
    // The fallback also applies to the setters: SetHeight(5, 2) changes set 0 when set 2 is unused
    // or the extended bit is clear. Switch the set on first to edit it alone.
    if (IsExtended() && i >= 1 && i <= 3 && sets_[i].used) return sets_[i];
    return sets_[0];
}

const TeTextStyleExt& TeTextStyle::GetConstTextStyleExt(unsigned i) const {
    if (IsExtended() && i >= 1 && i <= 3 && sets_[i].used) return sets_[i];
    return sets_[0];
}

SArray<TeTabs>& TeTextStyle::GetPosTab(float* step) {
    if (step) *step = 10.0f;
    return tabs_;
}

// Gives null when the object cannot be allocated, whereas the base version throws; the caller owns
// the result.
WsStyle* TeTextStyle::Duplicate() const { return new (std::nothrow) TeTextStyle(*this); }

void TeTextStyle::Assign(const WsStyle& other) {
    if (&other == this) return;
    WsStyle::Assign(other);
    const auto* text = dynamic_cast<const TeTextStyle*>(&other);
    // A style of another kind passes on just its name and number; the text fields here keep their
    // values.
    if (!text) return;
    for (unsigned i = 0; i < 4; ++i) sets_[i] = text->sets_[i];
    fontName_ = text->fontName_;
    color_ = text->color_;
    InitFlags(text->GetFlags());
    posKS_ = text->posKS_;
    stepParPre_ = text->stepParPre_;
    stepParPst_ = text->stepParPst_;
    leftEdge_ = text->leftEdge_;
    rightEdge_ = text->rightEdge_;
    tabs_ = text->tabs_;
}

bool TeTextStyle::sameLayout(const TeTextStyle& o) const {
    if (!(tabs_ == o.tabs_) || !(name_ == o.name_)) return false;
    // Unused sets are compared too, so styles that draw alike still differ if a dormant set 2 has
    // another height. Language is left out.
    for (unsigned i = 0; i < 4; ++i) {
        const TeTextStyleExt& a = sets_[i];
        const TeTextStyleExt& b = o.sets_[i];
        if (a.used != b.used || !near(a.height, b.height) || !near(a.widthFactor, b.widthFactor) || !near(a.step, b.step))
            return false;
    }
    return color_ == o.color_ && GetFlags() == o.GetFlags() && near(posKS_, o.posKS_) &&
           near(stepParPre_, o.stepParPre_) && near(stepParPst_, o.stepParPst_) && near(leftEdge_, o.leftEdge_) &&
           near(rightEdge_, o.rightEdge_);
}

bool TeTextStyle::IsEqualWithoutFontName(const WsStyle& other) const {
    const auto* text = dynamic_cast<const TeTextStyle*>(&other);
    // The number must match exactly here, without the tolerance that the base comparison allows.
    return text && number_ == text->number_ && sameLayout(*text);
}

bool TeTextStyle::operator==(const WsStyle& other) const {
    const auto* text = dynamic_cast<const TeTextStyle*>(&other);
    // IsEqualWithoutFontName is virtual, so an override in a derived kind also changes this
    // operator and the != built on it.
    return text && IsEqualWithoutFontName(other) && fontName_ == text->fontName_;
}

bool TeTextStyle::operator!=(const WsStyle& other) const { return !(*this == other); }

bool TeTextStyle::IsEquivalentData(const WsStyle& other) const {
    const auto* text = dynamic_cast<const TeTextStyle*>(&other);
    // The style number is ignored, but the name still counts because sameLayout compares it.
    return text && fontName_ == text->fontName_ && sameLayout(*text);
}

void TeTextStyle::Write(o1::writer& out, const TeTextStyle* s) {
    WsStyle::Write(out, s);
    const std::int32_t v = out.version();
    for (const TeTextStyleExt& set : s->sets_) {
        // The height takes two slots in the format, and Read keeps the second. All four sets are
        // written whether used or not, so a set's size depends on the version alone.
        out << set.used << set.height << set.height << set.widthFactor << set.step;
        if (v >= kLanguagesSince) out << set.language;
    }
    out << s->fontName_ << s->color_ << static_cast<unsigned char>(s->GetFlags());
    out << s->posKS_ << s->stepParPre_ << s->stepParPst_ << s->leftEdge_ << s->rightEdge_;
    o1::WriteCOUNT(out, s->tabs_.Count());
    for (unsigned i = 0; i < s->tabs_.Count() && out.good(); ++i) {
        const TeTabs& tab = s->tabs_[i];
        // The narrow form keeps the low 16 bits, which preserves positions from -32768 to 32767
        // hundredths, that is -327.68 to 327.67 units.
        if (v > kWideTabsAfter)
            out << tab.GetRaw();
        else
            out << static_cast<short>(tab.GetRaw());
        out << tab.GetAlign() << tab.GetLeader();
    }
}

void TeTextStyle::Read(o1::reader& in, TeTextStyle* s) {
    WsStyle::Read(in, s);
    if (!in.good()) return;
    const std::int32_t v = in.version();
    for (TeTextStyleExt& set : s->sets_) {
        in >> set.used >> set.height >> set.height >> set.widthFactor >> set.step;
        if (v >= kLanguagesSince)
            in >> set.language;
        else
            set.language = kRussianLanguage;
    }
    in >> s->fontName_;
    // This runs before the remaining fields are read and needs the stream version, since newer
    // names may rightly end in such a word.
    CorrectFontName(v, s->fontName_);
    unsigned char flags = 0;
    in >> s->color_ >> flags;
    // A failed read leaves the style's former flags in place.
    if (in.good()) s->InitFlags(flags);
    in >> s->posKS_ >> s->stepParPre_ >> s->stepParPst_ >> s->leftEdge_ >> s->rightEdge_;
    if (!in.good()) return;
    const std::uint32_t n = o1::ReadCOUNT(in, false);
    // A count of zero leaves existing stops untouched, so the target should be a style without
    // stops.
    if (!in.good() || n == 0) return;
    // A stop takes at least four bytes: a count beyond what is left is damage, not an allocation.
    const std::uint64_t stopBytes = v > kWideTabsAfter ? 6 : 4;
    // The first test runs in double and the second in 64 bits, so neither product can wrap: the
    // largest count passing the first is 268435455. A stop takes its position (4 or 2 bytes) plus
    // one byte each for alignment and leader, so 100 narrow stops need 400 bytes.
    if (double(n) * 8 >= 2147483647.0 || std::uint64_t(n) * stopBytes > in.bytesLeft()) {
        in.setstate(o1::kStateFailed);
        return;
    }
    s->tabs_.SetSize(n, true);
    for (std::uint32_t i = 0; i < n && in.good(); ++i) {
        std::uint32_t raw = 0;
        if (v > kWideTabsAfter) {
            in >> raw;
        } else {
            short narrow = 0;
            in >> narrow;
            // Sign extension restores the wrapped form that SetCoord makes: 0xFFCE becomes
            // 0xFFFFFFCE, again -50.
            raw = std::uint32_t(std::int32_t(narrow));
        }
        unsigned char align = 0, leader = 0;
        in >> align >> leader;
        // A stop cut off halfway is dropped, while those read before it stay in the style.
        if (!in.good()) break;
        TeTabs tab;
        tab.SetRaw(raw);
        tab.SetAlign(align);
        tab.SetLeader(leader);
        s->tabs_.Add(tab);
    }
}

void CorrectFontName(long version, o1::string& fontName) {
    if (version > kFontSuffixesUpTo) return;
    // Just the last word is tested, in any letter case: "Arial Cyr" becomes "Arial", while "Times
    // New Roman" stays. A name without a space is left alone, even if it is "CE" itself.
    const o1::string::size_type space = fontName.rfind(u' ');
    if (space == o1::string::npos) return;
    o1::string word = fontName.substr(space + 1);
    word.strip(o1::string::Both);
    word.to_upper();
    if (word == o1::string(u"BALTIC") || word == o1::string(u"CE") || word == o1::string(u"GREEK") ||
        word == o1::string(u"CYR"))
        fontName.remove(space);
}

// ---------------------------------------------------------------- TeBank

TeBank::TeBank() : default_(new TeTextStyle), empty_(new TeTextStyle) {
    TextCollections& c = textCollections();
    // The first bank makes and fills the container; later ones reuse it without reading the
    // options again.
    if (!c.container) {
        c.container = std::make_unique<IniStyle>(kTextCollectionsGroup, kTextCollectionsItem, LibraryModule());
        GetItOptionsObserver().ReadContainer(c.container.get());
    }
    // The pointer is borrowed from the process-wide holder, so the container must outlive its use
    // by the bank.
    collections_ = c.container.get();
}

// The default and empty styles are duplicated because each bank deletes its own pair.
TeBank::TeBank(const TeBank& other)
    : WsStylesBank(other),
      default_(new TeTextStyle(*other.default_)),
      empty_(new TeTextStyle(*other.empty_)),
      parent_(other.parent_) {}

TeBank::~TeBank() {
    delete default_;
    delete empty_;
}

TeTextStyle* TeBank::GetTextStyle(const WsStyleId& id) {
    // A missing style and one of another kind both end in the default. That object belongs to the
    // bank, so changing it through the result changes the fallback for later callers.
    auto* text = dynamic_cast<TeTextStyle*>(GetStyle(id));
    return text ? text : default_;
}

void TeBank::CorrectUndefinedTextStyle(WsStyleId& id, bool undefined) {
    if (!id.IsSystemStyle()) return;
    // Without options styles no system identifier counts as held. With five, number 12 becomes
    // undefined or 0; the replacement 0 is not itself checked. Undefined identifiers carry type
    // bits 3 and have already left above.
    const bool held = options_ && id.GetId() < options_->Count() && dynamic_cast<TeTextStyle*>((*options_)[id.GetId()]);
    if (held) return;
    if (undefined)
        id.SetUndef();
    else
        id = WsStyleId(0, WsStyleId::SystemStyle);
}

WsStyleId TeBank::SetIdStyleParent(WsStyleId id) {
    const WsStyleId previous = parent_;
    parent_ = id;
    return previous;
}

TeEditContainers TeBank::LoadParam(WsStyleDefinitionContainer* local, PArray<WsStyle>* options,
                                   AbstractDefContainer* fragments) {
    // Each setter hands back what it replaces, so passing this result to the other LoadParam
    // restores the earlier state.
    TeEditContainers previous;
    previous.fragmentContainer = SetFrgContainer(fragments);
    previous.optionsStyles = SetOptionsStyles(options);
    previous.localStyles = SetLocalStyles(local);
    return previous;
}

TeEditContainers TeBank::LoadParam(const TeEditContainers& c) {
    return LoadParam(c.localStyles, c.optionsStyles, c.fragmentContainer);
}

TeEditContainers TeBank::GetParam() { return TeEditContainers(GetLocalStyles(), GetOptionsStyles(), GetFrgContainer()); }

WsStyleId TeBank::GetIdxStyleForType(int textType, int docType) {
    if (!options_ || options_->Count() == 0) return WsStyleId();
    // An unspecified document kind is inferred from the number of styles: up to five match the
    // five-entry mapping of kind 3, more select the drawing table.
    if (docType == 0) docType = options_->Count() > 5 ? 2 : 3;
    // Indexed by text type minus one: type 2 gives style 12, type 13 gives 13 and type 14 gives
    // 11. The result is not compared with the number of options styles.
    static const unsigned short drawing[26] = {0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13,
                                               11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    if (docType == 1 || docType == 2) {
        if (textType < 1 || textType > 26) return WsStyleId();
        return WsStyleId(drawing[textType - 1], WsStyleId::SystemStyle);
    }
    if (docType == 3 || docType == 5) {
        // Type 0 is valid here, unlike in the drawing table, and types without a case are
        // undefined.
        switch (textType) {
        case 0: return WsStyleId(0, WsStyleId::SystemStyle);
        case 9: return WsStyleId(1, WsStyleId::SystemStyle);
        case 10: return WsStyleId(2, WsStyleId::SystemStyle);
        case 25: return WsStyleId(3, WsStyleId::SystemStyle);
        case 26: return WsStyleId(4, WsStyleId::SystemStyle);
        default: return WsStyleId();
        }
    }
    return WsStyleId();
}

void TeBank::WriteTextStyle(o1::writer& out, WsStyleId id) {
    id.Write(out);
    if (IsReadWriteModeNormal() || !id.IsLocalStyle()) return;
    WsStyleDefinition* found = nullptr;
    if (WsStyleDefinitionContainer* local = GetLocalStyles())
        for (WsStyleDefinition* def : *local)
            if (def && def->GetStyleId().IsLocalStyle() && def->GetStyleId().GetId() == id.GetId()) {
                found = def;
                break;
            }
    // The flag must be set before the pointer is written; PostWriteStyleSavers clears it once
    // writing is over.
    if (found) found->SetRegistrable(true);
    // A null pointer is written when no definition matches, because ReadTextStyle expects an
    // object after each local identifier in this mode.
    o1::writeObjectPointer(out, found);
}

WsStyleId TeBank::ReadTextStyle(o1::reader& in) {
    WsStyleId id;
    id.Read(in);
    // In older streams system style 11 becomes 12, while 10 stays 10.
    if (in.version() < kTextStylesRenumberedAt && id.IsSystemStyle() && id.GetId() > 10) id.SetId(id.GetId() + 1);
    WsStyleDefinitionContainer* local = GetLocalStyles();
    if (!IsReadWriteModeNormal() && id.IsLocalStyle()) {
        // The writer put the definition after every local reference: it is read even when there is
        // no container to take it, so that what follows in the stream is read from its place.
        WsStyleDefinition* def = o1::readOwnedPointer<WsStyleDefinition>(in);
        if (def) {
            def->SetRegistrable(false);
            // Add chooses the identifier to use from now on, which replaces the one read from the
            // stream.
            if (local) return local->Add(*def, true, WsStyleId::LocalStyle);
            delete def;
        }
    }
    if (!local) return id;
    // Reached in normal mode, for identifiers that are not local, and for a local one whose
    // definition was null; the container then translates the identifier.
    return local->GetTrueIdAddedContainer(id);
}

void TeBank::WriteStyleSavers(o1::writer& out) { o1::writeObjectPointer(out, GetLocalStyles()); }

void TeBank::ReadStyleSavers(o1::reader& in) {
    // Nothing is taken from the stream unless a local container is installed, so LoadParam comes
    // before this call.
    if (WsStyleDefinitionContainer* local = GetLocalStyles()) local->AddContainer(in);
}

void TeBank::EndReadStyleSavers() {
    if (WsStyleDefinitionContainer* local = GetLocalStyles()) local->DeleteAddedContainer();
}

void TeBank::PostWriteStyleSavers() {
    if (IsReadWriteModeNormal()) return;
    if (WsStyleDefinitionContainer* local = GetLocalStyles())
        for (WsStyleDefinition* def : *local)
            if (def) def->SetRegistrable(false);
}

IniStyle* GetTextStylesIniStyle() { return textCollections().container.get(); }

// Banks hold a plain pointer to this container, so drop it after they have finished with it. The
// next default-constructed bank makes and reads a new one.
void DropTextStylesIniStyle() { textCollections().container.reset(); }

} // namespace ornil2
