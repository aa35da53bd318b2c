/*
 * Finds the pen, dash pattern and hatch permission for a curve style id, and keeps the document's
 * own curve definitions with a filter of which styles are shown. A caller gets the bank for the
 * current main window, made on first request; the bank sorts the id by kind and looks in its
 * system list, hidden list, hidden user container or the base bank's user styles, falling back to
 * a default style. The containers read and write their filter along with the definitions, and
 * switch pens between paper and screen. Window banks sit in one function-local static, together
 * with a collections object they share. The display options must exist before a bank is built,
 * since system styles borrow their pens.
 */
#include "ornil2/drawing/styles/CurveStylesBank.h"

#include <memory>
#include <vector>

#include "ornil2/base/HostApplication.h"
#include "ornil2/base/Resources.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/drawing/styles/StyleLibrary.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Streams after this version carry the filter of a local curve style container.
constexpr std::int32_t kFilterStoredAfter = 0x0C000010;
// The system styles and the number of them shown at first.
constexpr unsigned kSystemCurveStyles = 24;
// Counted from number 0: styles 0 to 9 start with their show flag on, 10 to 23 with it off.
constexpr unsigned kShownSystemStyles = 10;

// A system curve style of the table: the name's string, its dash (smart, reserve, patterns) and
// whether it may bound a hatch.
struct SystemStyleRow {
    unsigned nameId;
    // When false the bank passes a null dash, which means solid, and does not look at reserve or
    // patterns.
    bool dashed;
    unsigned reserve;
    std::vector<std::pair<float, float>> patterns;
    bool hatch;
};

// The row index is the system style number and also the index passed to GetOptSystemPen, so moving
// a row changes what an existing id draws. The table must keep kSystemCurveStyles rows, because
// containers seed their filters from that constant. Row 5, for example, repeats every 4+2+1+2+1+2
// = 12 mm.
const std::vector<SystemStyleRow>& systemStyleRows() {
    static const std::vector<SystemStyleRow> rows = {
        {1090, false, 0, {}, true},
        {1091, false, 0, {}, false},
        {1092, false, 0, {}, false},  // the centre line: its own pen and pattern
        {1093, true, 1, {{4, 2}}, false},
        {1094, false, 0, {}, true},
        {1095, true, 3, {{4, 2}, {1, 2}, {1, 2}}, false},
        {1096, true, 2, {{8, 2}, {1, 2}}, false},
        {1097, true, 1, {{4, 2}}, false},
        {1098, false, 0, {}, false},
        {1099, false, 0, {}, true},
        {1102, true, 1, {{12, 3}}, true},
        {1103, true, 1, {{12, 18}}, true},
        {1104, true, 2, {{24, 3}, {0.5f, 3}}, true},
        {1105, true, 3, {{24, 3}, {0.5f, 3}, {0.5f, 3}}, true},
        {1106, true, 4, {{24, 3}, {0.5f, 3}, {0.5f, 3}, {0.5f, 3}}, true},
        {1107, true, 1, {{0.5f, 3}}, true},
        {1108, true, 2, {{24, 3}, {6, 3}}, true},
        {1109, true, 3, {{24, 3}, {6, 3}, {6, 3}}, true},
        {1110, true, 2, {{12, 3}, {0.5f, 3}}, true},
        {1111, true, 3, {{12, 3}, {12, 3}, {0.5f, 3}}, true},
        {1112, true, 2, {{12, 3}, {0.5f, 3}, {0.5f, 3}}, true},
        {1113, true, 4, {{12, 3}, {0.5f, 3}, {0.5f, 3}, {0.5f, 3}}, true},
        {1114, true, 4, {{12, 3}, {12, 3}, {0.5f, 3}, {0.5f, 3}}, true},
        {1115, true, 5, {{12, 3}, {12, 3}, {0.5f, 3}, {0.5f, 3}, {0.5f, 3}}, true},
    };
    return rows;
}

// The caller gets a raw pointer and must pass it on to an owner; here that is the GrCurveStyle
// constructor, which takes the dash over.
GrDashCurveData* makeDash(bool smart, unsigned reserve, const std::vector<std::pair<float, float>>& patterns) {
    auto* dash = new GrDashCurveData(smart, reserve);
    for (const auto& [d, g] : patterns) dash->AddPattern(d, g);
    return dash;
}

// A string the resources lack becomes an empty name, so the result's c_str() can always be handed
// to a style constructor.
std::u16string libraryString(unsigned id) {
    const char16_t* text = LoadResString(id, LibraryModule());
    return text ? text : u"";
}

// Null for a null style as well as for a style of another class, so callers need one test only.
GrCurveStyle* curveOf(WsStyle* style) { return dynamic_cast<GrCurveStyle*>(style); }

// Each curve definition's pen switched, then its style (a definition's style is read after its pen).
template <class PenMode, class StyleMode>
void switchPenModes(GrLocalCurveStylesContainer& container, PenMode penMode, StyleMode styleMode) {
    // Two calls are needed because a style's SetPaperPenMode and SetScreenMode reach only the pens
    // of its dash pictures; the line's own pen is switched through penMode. GetPen answers a const
    // reference, hence the casts. A null definition matches neither branch and is skipped.
    for (WsStyleDefinition* def : container) {
        WsStyle* style = nullptr;
        if (auto* lib = dynamic_cast<GrUserCurveStyleLibDefinition*>(def)) {
            penMode(const_cast<GrPen&>(lib->GetPen()));
            style = lib->GetStyle(container.GetLibType());
        } else if (auto* own = dynamic_cast<GrUserCurveStyleDefinition*>(def)) {
            penMode(const_cast<GrPen&>(own->GetPen()));
            style = own->GetStyle(kCurveLibraryType);
        }
        if (style) styleMode(*style);
    }
}

// The banks of the main windows, owning the banks.
struct BankPair {
    GrCurveStylesBank* bank;
    QWidget* window;
};
struct Banks {
    std::vector<BankPair> pairs;
    // Made by the first bank constructed and only borrowed by the banks, so it has to outlive them
    // all.
    std::unique_ptr<IniStyle> collections;
};
Banks& banks() {
    static Banks b;
    return b;
}

} // namespace

// ---------------------------------------------------------------- definitions

WsStyle* GrUserCurveStyleDefinition::GetStyle(const char16_t*) {
    // Run at every request, so a style with a standard pen kind follows the current widths of the
    // display options.
    if (GrCurveStyle* curve = curveOf(style_)) curve->CompareAndEditPen();
    return style_;
}

// Goes through GetStyle, not style_, so that the pen has its widths adjusted before it is handed
// out. Without a curve style the answer is the option pen of system style 0.
const GrPen& GrUserCurveStyleDefinition::GetPen() {
    if (GrCurveStyle* curve = curveOf(GetStyle(nullptr))) return curve->GetPen();
    return GetOptSystemPen(0);
}

GrDashCurveData* GrUserCurveStyleDefinition::GetDash() const {
    const GrCurveStyle* curve = dynamic_cast<const GrCurveStyle*>(style_);
    return curve ? curve->GetDash() : nullptr;
}

bool GrUserCurveStyleDefinition::IsPossibleForHatchBoundary() const {
    const GrCurveStyle* curve = dynamic_cast<const GrCurveStyle*>(style_);
    return curve && curve->IsPossibleForHatchBoundary();
}

void GrUserCurveStyleLibDefinition::LoadStyleBody(const char16_t*) {
    // Taken before the base call, which may fill style_. The pen is adjusted only when this call
    // brought the style in; a body already present is left alone.
    const bool had = style_ != nullptr;
    WsStyleLibDefinition::LoadStyleBody(kCurveLibraryType);
    if (!had)
        if (GrCurveStyle* curve = curveOf(style_)) curve->CompareAndEditPen();
}

const GrPen& GrUserCurveStyleLibDefinition::GetPen() {
    if (GrCurveStyle* curve = curveOf(GetStyle(kCurveLibraryType))) return curve->GetPen();
    return GetOptSystemPen(0);
}

GrDashCurveData* GrUserCurveStyleLibDefinition::GetDash() {
    GrCurveStyle* curve = curveOf(GetStyle(kCurveLibraryType));
    return curve ? curve->GetDash() : nullptr;
}

bool GrUserCurveStyleLibDefinition::IsPossibleForHatchBoundary() {
    GrCurveStyle* curve = curveOf(GetStyle(kCurveLibraryType));
    return curve && curve->IsPossibleForHatchBoundary();
}

// ---------------------------------------------------------------- GrLocalCurveStylesContainer

GrLocalCurveStylesContainer::GrLocalCurveStylesContainer() : GrLocalCurveStylesContainer(u"", 1) {}

GrLocalCurveStylesContainer::GrLocalCurveStylesContainer(const char16_t* name, unsigned char owns)
    : WsStyleDefinitionContainer(kCurveLibraryType, name, owns) {
    // One entry for each system style, 24 in all; ReadingEnd counts on them when it judges whether
    // a filter is complete.
    for (unsigned n = 0; n < kSystemCurveStyles; ++n)
        filter_.Add(StylesFilter(WsStyleId(static_cast<unsigned short>(n), WsStyleId::SystemStyle), n < kShownSystemStyles));
}

GrLocalCurveStylesContainer::GrLocalCurveStylesContainer(o1::SpoolReading tag) : WsStyleDefinitionContainer(tag) {
    SetLibType(kCurveLibraryType);
}

GrLocalCurveStylesContainer::GrLocalCurveStylesContainer(const GrLocalCurveStylesContainer& other)
    : SpoolBase(other), WsStyleDefinitionContainer(other), filter_(other.filter_) {}

void GrLocalCurveStylesContainer::Assign(const WsStyleDefinitionContainer& other) {
    // The filter is replaced only when the source is a curve container too; from any other
    // container the definitions are assigned and the present filter stays.
    WsStyleDefinitionContainer::Assign(other);
    if (const auto* curve = dynamic_cast<const GrLocalCurveStylesContainer*>(&other); curve && curve != this)
        filter_ = curve->filter_;
}

// Keeps one entry per id. An id already listed keeps its show flag, so adding a definition again
// does not bring back a style that was switched off.
void GrLocalCurveStylesContainer::addFilterEntry(const WsStyleId& id) {
    for (const StylesFilter& f : filter_)
        if (f.GetStyleId() == id) return;
    filter_.Add(StylesFilter(id, true));
}

WsStyleId GrLocalCurveStylesContainer::Add(WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type) {
    const WsStyleId id = WsStyleDefinitionContainer::Add(def, temporary, type);
    addFilterEntry(id);
    return id;
}

WsStyleId GrLocalCurveStylesContainer::AddWithCompareDate(bool take, WsStyleDefinition& def, bool temporary,
                                                          WsStyleId::WsStyleType type) {
    const WsStyleId id = WsStyleDefinitionContainer::AddWithCompareDate(take, def, temporary, type);
    addFilterEntry(id);
    return id;
}

void GrLocalCurveStylesContainer::ClearBadDefinition() {
    // Filter entries go before the base clears the definitions, because GetNumb must still find
    // the definition to see whether it is a substitute or deleted. Counting down keeps RemoveInd
    // from shifting entries not yet visited.
    for (unsigned i = filter_.Count(); i-- > 0;) {
        const WsStyleId id = filter_[i].GetStyleId();
        if (!id.IsLocalStyle()) continue;
        const int d = GetNumb(id);
        if (d >= 0 && ((*this)[unsigned(d)]->IsSubstitutionStyle() || (*this)[unsigned(d)]->IsDelete())) filter_.RemoveInd(i);
    }
    WsStyleDefinitionContainer::ClearBadDefinition();
}

void GrLocalCurveStylesContainer::ReadingEnd() {
    // A filter with at least 24 entries plus one per definition is taken as complete: with 3
    // definitions, 27 or more is left alone. After an older stream the filter is empty, so those 3
    // definitions get entries, all shown.
    if (Count() == 0 || filter_.Count() >= kSystemCurveStyles + Count()) return;
    for (WsStyleDefinition* def : *this)
        if (def) filter_.Add(StylesFilter(def->GetStyleId(), true));
}

void GrLocalCurveStylesContainer::SetScreenPenMode() {
    switchPenModes(*this, [](GrPen& pen) { pen.SetScreenMode(); }, [](WsStyle& style) { style.SetScreenMode(); });
}

void GrLocalCurveStylesContainer::SetPaperPenMode(float scale, bool black, bool systemWidth) {
    switchPenModes(
        *this, [&](GrPen& pen) { pen.SetPaperMode(scale, black, systemWidth); },
        [&](WsStyle& style) { style.SetPaperPenMode(scale, black, systemWidth); });
}

void GrLocalCurveStylesContainer::Read(o1::reader& in, GrLocalCurveStylesContainer* c) {
    WsStyleDefinitionContainer::Read(in, c);
    // Drops the entries seeded by the constructor or left from earlier, so the stream's list
    // replaces them. It comes before the version test, which leaves the filter empty for older
    // streams.
    c->filter_.Flush();
    if (in.version() <= kFilterStoredAfter || !in.good()) return;
    const std::uint32_t n = o1::ReadCOUNT(in, false);
    if (!in.good() || n == 0) return;
    // Each entry takes three bytes: a count beyond what is left is damage, not an allocation.
    if (double(n) * 4 >= 2147483647.0 || std::uint64_t(n) * 3 > in.bytesLeft()) {
        // The three bytes are a 16-bit id and a flag: a count of 100 needs 300 bytes, and with 299
        // left the stream is marked failed before anything is reserved. The test multiplies in
        // double and in 64 bits, so a huge count cannot wrap round and pass.
        in.setstate(o1::kStateFailed);
        return;
    }
    c->filter_.Reserve(n);
    for (std::uint32_t i = 0; i < n && in.good(); ++i) {
        unsigned short id = 0;
        bool shown = false;
        in >> id >> shown;
        // A half-read entry is dropped; those read before it stay in the filter.
        if (!in.good()) break;
        WsStyleId styleId;
        styleId.SetUint16Value(id);
        c->filter_.Add(StylesFilter(styleId, shown));
    }
}

void GrLocalCurveStylesContainer::Write(o1::writer& out, const GrLocalCurveStylesContainer* c) {
    WsStyleDefinitionContainer::Write(out, c);
    // Must stay the same test as in Read, or the reader would look for a filter that was not
    // written, or take one for the data that follows.
    if (out.version() <= kFilterStoredAfter) return;
    o1::WriteCOUNT(out, c->filter_.Count());
    for (const StylesFilter& f : c->filter_) out << f.GetStyleId().GetUint16Value() << f.IsShow();
}

GrLocalHiddenStylesContainer::GrLocalHiddenStylesContainer() : GrLocalCurveStylesContainer(u"", 0) {}

WsStyleId GrLocalHiddenStylesContainer::Add(WsStyleDefinition& def, bool, WsStyleId::WsStyleType type) {
    // Adding the same object twice changes nothing and answers the id it already has.
    if (IsExist(&def)) return def.GetStyleId();
    const unsigned short n = FreeNumber();
    // With no free number left the definition gets a default-made id but is still appended. Unlike
    // the base class's Add, this one makes no filter entry.
    def.SetStyleId(n == WsStyleId::kUndefined ? WsStyleId() : WsStyleId(n, type));
    append(&def);
    return def.GetStyleId();
}

// ---------------------------------------------------------------- GrCurveStylesBank

GrCurveStylesBank::GrCurveStylesBank() {
    Banks& b = banks();
    if (!b.collections) {
        b.collections = std::make_unique<IniStyle>(kCurveCollectionsGroup, kCurveCollectionsItem, LibraryModule());
        GetItOptionsObserver().ReadContainer(b.collections.get());
    }
    collections_ = b.collections.get();

    system_ = new PArray<WsStyle>(kSystemCurveStyles, 1, true);
    const auto& rows = systemStyleRows();
    for (unsigned n = 0; n < rows.size(); ++n) {
        const SystemStyleRow& row = rows[n];
        const std::u16string name = libraryString(row.nameId);
        WsStyle* style = nullptr;
        // Style 2 takes only its name from the table; the row's dash and hatch values are not
        // used.
        if (n == 2)
            style = new GrAxialCurveStyle(name.c_str());
        else
            style = new GrCurveStyle(name.c_str(), GetOptSystemPen(n),
                                     row.dashed ? makeDash(true, row.reserve, row.patterns) : nullptr, row.hatch);
        system_->Add(style);
    }
    // Each style is told its own index, so its number agrees with the id that finds it.
    for (unsigned n = 0; n < system_->Count(); ++n) (*system_)[n]->SetNumber(double(n));
    SetOptionsStyles(system_);
    SetCurrentId(WsStyleId(0, WsStyleId::SystemStyle));

    // The order of these six is their hidden style number, used as a direct index by
    // GetCurveStyle, so new ones belong at the end. The GrCurveStyle entries keep the address of
    // an option pen, which must therefore live as long as the bank.
    hidden_.Add(new GrUserCurveStyle(u"", GrPen(GetWorkWindowColor(), 1, PS_SOLID), nullptr, false));
    hidden_.Add(new GrCurveStyle(u"", GetOptSystemPen(1), nullptr, false));
    // The pattern is 4+2+1+2+4+0 = 13 mm long; the last gap is 0, so it both begins and ends with
    // a dash.
    hidden_.Add(new GrCurveStyle(u"", GetOptSystemPen(2), makeDash(false, 3, {{4, 2}, {1, 2}, {4, 0}}), false));
    hidden_.Add(new GrAxialCurveStyle(nullptr));
    hidden_.Add(new GrCurveStyle(libraryString(1100).c_str(), GetOptConstraintPen(), makeDash(true, 1, {{4, 2}}), false));
    hidden_.Add(
        new GrCurveStyle(libraryString(1101).c_str(), GetOptDegreeOfFreedomPen(), makeDash(true, 1, {{4, 2}}), false));
}

GrCurveStylesBank::~GrCurveStylesBank() {
    // The options let go of the system list before it is deleted, so they are not left pointing at
    // freed styles.
    SetOptionsStyles(nullptr);
    delete system_;
    delete hiddenUser_;
}

// In thin mode 0 and 4 become 1, 6 becomes 2 and 7 becomes 3; other numbers pass unchanged.
// systemStyle applies this, so the pen, the dash and the hatch flag all come from the replacement
// style.
unsigned short GrCurveStylesBank::CorrectThinId(unsigned short number) const {
    if (!thin_) return number;
    switch (number) {
    case 0:
    case 4: return 1;
    case 6: return 2;
    case 7: return 3;
    default: return number;
    }
}

bool GrCurveStylesBank::SetThinGrCurveStyles(bool thin) {
    // The old setting is returned so that a caller can switch the mode for a while and then put it
    // back.
    const bool previous = thin_;
    thin_ = thin;
    return previous;
}

WsStyle* GrCurveStylesBank::systemStyle(unsigned short number) {
    const unsigned short n = CorrectThinId(number);
    // A number beyond the system list answers the default style, as the base bank does.
    if (!system_ || n >= system_->Count() || !(*system_)[n]) return GetDefStyle();
    return (*system_)[n];
}

WsStyle* GrCurveStylesBank::GetDefStyle() {
    // Read straight from the list, without CorrectThinId, so the default stays style 0 even in
    // thin mode. The static style below serves only when there is no system list.
    if (system_ && system_->Count() > 0) return (*system_)[0];
    static GrUserCurveStyle solid(u"", GrPen(0, 1, 0.25f, PS_SOLID), nullptr, true);
    return &solid;
}

WsStyle& GrCurveStylesBank::GetCurveStyle(const WsStyleId& id) {
    WsStyle* style = nullptr;
    if (id.IsSystemStyle()) {
        style = systemStyle(id.GetId());
    } else if (id.IsHiddenStyle()) {
        const unsigned n = id.GetId();
        // A number past the end falls back to hidden style 0: with six entries, number 6 answers
        // the first.
        style = n < hidden_.Count() ? hidden_[n] : (hidden_.Count() ? hidden_[0] : nullptr);
    } else if (id.IsUserHiddenStyle()) {
        style = GetHiddenUserStyle(id);
    } else {
        // GetUserId may answer a system id for a user one, so the kind is tested again; such an id
        // then goes through the thin replacement as well.
        const WsStyleId resolved = GetUserId(id);
        style = resolved.IsSystemStyle() ? systemStyle(resolved.GetId()) : GetUserStyle(resolved);
    }
    return style ? *style : *GetDefStyle();
}

WsStyle* GrCurveStylesBank::GetHiddenUserStyle(const WsStyleId& id) {
    if (hiddenUser_)
        for (WsStyleDefinition* def : *hiddenUser_)
            if (def && def->GetStyleId() == id)
                if (WsStyle* style = def->GetStyle(kCurveLibraryType)) return style;
    return GetDefStyle();
}

GrPen& GrCurveStylesBank::GetPen(const WsStyleId& id) {
    GrCurveStyle* curve = curveOf(&GetCurveStyle(id));
    // The default style is a curve style in both of its forms, so the pointer is valid after this
    // line.
    if (!curve) curve = curveOf(GetDefStyle());
    return curve->GetPen();
}

GrDashCurveData* GrCurveStylesBank::GetDash(const WsStyleId& id) {
    GrCurveStyle* curve = curveOf(&GetCurveStyle(id));
    // Null stands for a solid line as well as for a style that is not a curve.
    return curve ? curve->GetDash() : nullptr;
}

bool GrCurveStylesBank::ExistFilling(const WsStyleId& id) {
    GrDashCurveData* dash = GetDash(id);
    return dash && dash->ExistFilling();
}

bool GrCurveStylesBank::IsPossibleForHatchBoundary(const WsStyleId& id) {
    GrCurveStyle* curve = curveOf(&GetCurveStyle(id));
    return curve && curve->IsPossibleForHatchBoundary();
}

void GrCurveStylesBank::SetHiddenUserStyles(GrLocalHiddenStylesContainer* container) {
    // The bank owns the container, so setting the same one again must stop here, or it would be
    // deleted and then kept. Passing null just drops the present one.
    if (container == hiddenUser_) return;
    delete hiddenUser_;
    hiddenUser_ = container;
}

// ---------------------------------------------------------------- banks of the main windows

GrCurveStylesBank& GetGrCurveStylesBank() {
    std::vector<BankPair>& pairs = banks().pairs;
    QWidget* window = GetMainWindow();
    // Searched from the newest pair back, so if two pairs share a window the later one wins. A
    // pair without a bank ends the search and a new pair is added.
    for (std::size_t i = pairs.size(); i-- > 0;) {
        if (pairs[i].window != window) continue;
        if (pairs[i].bank) return *pairs[i].bank;
        break;
    }
    // The object display options are there before the bank borrows their pens.
    GetOptSelectColor();
    pairs.push_back({new GrCurveStylesBank, window});
    // The reference stays good when the vector grows, since the bank itself is on the heap; it
    // ends when the bank is removed or released.
    return *pairs.back().bank;
}

void ReAttachGrCurveStylesBank(QWidget* window) {
    // Banks of the given window are handed to the current main window, keeping their styles and
    // their place in the list.
    QWidget* main = GetMainWindow();
    for (BankPair& pair : banks().pairs)
        if (pair.window == window) pair.window = main;
}

void RemoveGrCurveStylesBank() {
    std::vector<BankPair>& pairs = banks().pairs;
    QWidget* window = GetMainWindow();
    for (std::size_t i = pairs.size(); i-- > 0;) {
        if (pairs[i].window != window) continue;
        GrCurveStylesBank* bank = pairs[i].bank;
        // The pair leaves the list before the bank is deleted, so code run by the destructor
        // cannot look up a bank that is half gone. One call removes one bank, the newest for this
        // window.
        pairs.erase(pairs.begin() + long(i));
        delete bank;
        return;
    }
}

void ReleaseGrCurveStylesBank() {
    std::vector<BankPair>& pairs = banks().pairs;
    // Deletes the newest bank first and leaves the shared collections in place, so banks made
    // later can use them again.
    while (!pairs.empty()) {
        GrCurveStylesBank* bank = pairs.back().bank;
        pairs.pop_back();
        delete bank;
    }
}

// Null until the first bank has been constructed, and again after DropCurveStyleBanks.
IniStyle* GetCurveStylesIniStyle() { return banks().collections.get(); }

void MakeCurveStyleBanks() { banks().pairs.clear(); }

void DropCurveStyleBanks() {
    // Banks go first because each still holds a pointer to the collections reset on the next line.
    ReleaseGrCurveStylesBank();
    banks().collections.reset();
}

} // namespace ornil2
