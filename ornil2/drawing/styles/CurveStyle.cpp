/*
 * Holds how curves are drawn, a pen plus an optional dash pattern, and copies, compares, scales
 * and streams it. A style refers to a pen that it owns or shares and owns its dash data, whose
 * patterns may each own a picture of lines, fills and pens. Streaming goes down the same chain,
 * style, dash, picture, and the stream's version picks the layout at each level, so a Write and
 * its Read have to change together. The axial style works out its patterns from the length of the
 * line instead of taking them as given.
 */
#include "ornil2/drawing/styles/CurveStyle.h"

#include <cmath>

#include "ornil2/base/ArrayStream.h"
#include "ornil2/base/options/HostFunctions.h"
#include "outside/quetra/Geom.h"

namespace ornil2 {

namespace o1 = outside::ornil1;
namespace qt = outside::quetra;
using qt::Geom::LengthEps;

namespace {

// Stream versions of the curve style's parts.
constexpr std::int32_t kPatternArraysSince = 0x05700006;  // patterns as a pointer array (pictures)
constexpr std::int32_t kSkippedFloatBefore = 0x05800001;  // an unused float after the patterns

// Picture pens: colour, paper and screen width in these versions; colour and width in the second.
bool fullPicturePens(std::int32_t v) { return (v > 0x09000006 && v < 0x0A000000) || v > 0x0A00000C; }
// Versions 0x0A000000 to 0x0A000005 match neither test: their pictures carry no pens at all,
// although the later 0x09 versions do.
bool shortPicturePens(std::int32_t v) { return v > 0x0A000005 && v <= 0x0A00000C; }
// The direct-pen-for-fragment bit of the dash flags.
bool directPenStored(std::int32_t v) { return v > 0x0A00000C || (v >= 0x09000007 && v <= 0x09FFFFFF); }

// A pen made anew from another's colour, widths and style: in screen mode whatever the other's mode.
GrPen* newPenFrom(const GrPen& p) {
    // GetPaperWidth counts thousandths while the constructor takes whole units: 250 becomes 0.25.
    return new GrPen(p.GetScreenColor(), p.GetScreenWidth(), float(p.GetPaperWidth()) / 1000.0f, p.style);
}

// Two null polygons are equal, a null and a real one are not. Points are compared in order and
// within LengthEps, so the same outline begun at another point counts as different.
bool samePolygon(const qt::QgPolygon* a, const qt::QgPolygon* b) {
    if (!a || !b) return a == b;
    if (a->Count() != b->Count()) return false;
    for (std::size_t i = 0; i < a->Count(); ++i) {
        const qt::QgCartPoint& p = a->Points()[i];
        const qt::QgCartPoint& q = b->Points()[i];
        if (std::fabs(p.x - q.x) > LengthEps || std::fabs(p.y - q.y) > LengthEps) return false;
    }
    return true;
}

const GrPen& defaultPen() {
    static const GrPen pen(0, 1, 0.25f, PS_SOLID);
    return pen;
}

// A count read from a stream before as many items follow: negative or more than the bytes left
// (each item takes at least one) fails the stream.
bool countFits(o1::reader& in, std::int32_t n) {
    // Bounds the count before the loop, so a damaged one cannot ask for millions of items. The
    // cast comes after the test for negative values, which would otherwise turn into huge ones.
    if (n < 0 || std::uint64_t(n) > in.bytesLeft()) {
        in.setstate(o1::kStateFailed);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- GrCurveFontPicture

GrCurveFontPicture::GrCurveFontPicture(const GrCurveFontPicture& other)
    : position_(other.position_), offset_(other.offset_), gabarit_(other.gabarit_) {
    // Null entries are copied as null, which keeps the indexes of lines_ and pens_ in step.
    for (const qt::QgPolygon* p : other.lines_) lines_.Add(p ? new qt::QgPolygon(*p) : nullptr);
    for (const qt::QgPolygon* p : other.fills_) fills_.Add(p ? new qt::QgPolygon(*p) : nullptr);
    for (const GrPen* p : other.pens_) pens_.Add(p ? new GrPen(*p) : nullptr);
}

// Keeps the polygon itself but a copy of the pen. A line without a pen still adds a null to pens_,
// so pens_[i] belongs to lines_[i]. With calculate false the gabarit stays out of date until
// CalculateGabarit runs, which saves repeated passes while many lines are added.
void GrCurveFontPicture::AddLine(qt::QgPolygon& line, bool calculate, const GrPen* pen) {
    lines_.Add(&line);
    pens_.Add(pen ? new GrPen(*pen) : nullptr);
    if (calculate) CalculateGabarit();
}

void GrCurveFontPicture::AddFill(qt::QgPolygon& fill, bool calculate) {
    fills_.Add(&fill);
    if (calculate) CalculateGabarit();
}

// Starts again from empty and takes in the points of lines and fills alike; pen widths are not
// counted.
void GrCurveFontPicture::CalculateGabarit() {
    gabarit_.SetEmpty();
    for (const auto* list : {&lines_, &fills_})
        for (const qt::QgPolygon* p : *list)
            if (p)
                for (const qt::QgCartPoint& point : p->Points()) gabarit_.Include(point);
}

bool GrCurveFontPicture::operator==(const GrCurveFontPicture& other) const {
    if (position_ != other.position_ || offset_ != other.offset_ || !(gabarit_ == other.gabarit_)) return false;
    if (lines_.Count() != other.lines_.Count() || fills_.Count() != other.fills_.Count() ||
        pens_.Count() != other.pens_.Count())
        return false;
    for (unsigned i = 0; i < lines_.Count(); ++i)
        if (!samePolygon(lines_[i], other.lines_[i])) return false;
    for (unsigned i = 0; i < fills_.Count(); ++i)
        if (!samePolygon(fills_[i], other.fills_[i])) return false;
    for (unsigned i = 0; i < pens_.Count(); ++i) {
        const GrPen* a = pens_[i];
        const GrPen* b = other.pens_[i];
        if (!a || !b) {
            if (a != b) return false;
        } else if (*a != *b) {
            return false;
        }
    }
    return true;
}

// The leading 1 is the presence byte that GrDashCurveData::Read consumes before it calls Read
// here, which is why Read starts with the position.
void GrCurveFontPicture::Write(o1::writer& out) const {
    out << static_cast<unsigned char>(1) << position_ << offset_;
    out << lines_ << fills_ << gabarit_;
    const std::int32_t v = out.version();
    // For versions without pens the record ends here; a count written anyway would be taken for
    // the data that follows.
    if (!fullPicturePens(v) && !shortPicturePens(v)) return;
    out << static_cast<std::int32_t>(pens_.Count());
    for (const GrPen* pen : pens_) {
        out << (pen != nullptr);
        if (!pen) continue;
        out << static_cast<std::uint32_t>(pen->color);
        if (fullPicturePens(v))
            out << pen->GetPaperWidth() << pen->GetScreenWidth();
        else
            out << pen->width;
    }
}

// Replaces the pens in any case, so after an older version pens_ is empty even if there are lines;
// code that looks up a line's pen must check the count.
bool GrCurveFontPicture::Read(o1::reader& in) {
    in >> position_ >> offset_;
    in >> lines_ >> fills_ >> gabarit_;
    pens_.Flush();
    const std::int32_t v = in.version();
    if (!in.good() || (!fullPicturePens(v) && !shortPicturePens(v))) return in.good();
    std::int32_t n = 0;
    in >> n;
    if (!in.good() || !countFits(in, n)) return false;
    for (std::int32_t i = 0; i < n && in.good(); ++i) {
        bool present = false;
        in >> present;
        if (!in.good()) break;
        if (!present) {
            pens_.Add(nullptr);
            continue;
        }
        std::uint32_t colour = 0;
        unsigned char width = 0;
        if (fullPicturePens(v)) {
            unsigned short paper = 0;
            in >> colour >> paper >> width;
            // Checked before the pen is made, so a record cut short adds no pen with half-read
            // values.
            if (!in.good()) break;
            auto* pen = new GrPen(colour, width, PS_SOLID);
            pen->SetScreenWidth(width);
            // The reverse of the writer's thousandths: a stored 350 is set as 0.35. The pen's
            // style is not in the stream and is taken as PS_SOLID.
            pen->SetPaperWidth(float(paper) / 1000.0f);
            pens_.Add(pen);
        } else {
            in >> colour >> width;
            if (!in.good()) break;
            pens_.Add(new GrPen(colour, width, PS_SOLID));
        }
    }
    return in.good();
}

// ---------------------------------------------------------------- GrDashCurveData

GrDashCurveData::GrDashCurveData(bool smart, unsigned reserve) : smart_(smart) { patterns_.reserve(reserve); }

// Pictures are cloned, so the copies can be changed apart. The lengths saved by ScaleVisibleDash
// are not copied: a copy taken before RestoreAfterScale keeps the scaled dashes.
GrDashCurveData::GrDashCurveData(const GrDashCurveData& other) : smart_(other.smart_), directPen_(other.directPen_) {
    patterns_.reserve(other.patterns_.size());
    for (const GrCurveFontPattern& p : other.patterns_)
        patterns_.push_back({p.dash, p.gap, p.picture ? std::make_unique<GrCurveFontPicture>(*p.picture) : nullptr});
}

void GrDashCurveData::AddPattern(float dash, float gap) { patterns_.push_back({dash, gap, nullptr}); }

void GrDashCurveData::RemovePattern(unsigned i) {
    if (i < patterns_.size()) patterns_.erase(patterns_.begin() + i);
}

float GrDashCurveData::GetPatternLength(unsigned i, bool dash) const {
    if (i >= patterns_.size()) return 0;
    return dash ? patterns_[i].dash : patterns_[i].gap;
}

void GrDashCurveData::SetPatternLength(unsigned i, float length, bool dash) {
    if (i >= patterns_.size()) return;
    (dash ? patterns_[i].dash : patterns_[i].gap) = length;
}

// Takes the picture over in any case: an index out of range deletes it, so the caller must not use
// or delete it afterwards. Null removes the present picture.
void GrDashCurveData::SetPicture(unsigned i, GrCurveFontPicture* picture) {
    if (i >= patterns_.size()) {
        delete picture;
        return;
    }
    patterns_[i].picture.reset(picture);
}

GrCurveFontPicture* GrDashCurveData::GetPicture(unsigned i) const {
    return i < patterns_.size() ? patterns_[i].picture.get() : nullptr;
}

bool GrDashCurveData::ExistPicture() const {
    for (const GrCurveFontPattern& p : patterns_)
        if (p.picture) return true;
    return false;
}

bool GrDashCurveData::ExistFilling() const {
    for (const GrCurveFontPattern& p : patterns_)
        if (p.picture && p.picture->GetFills().Count() > 0) return true;
    return false;
}

// Returns dashes and gaps together; either output may be null. Patterns of 10 + 2 and 1 + 2 give
// 15, with 11 in dashes and 4 in gaps.
float GrDashCurveData::GetFullLength(float* dashes, float* gaps) const {
    float full = 0, d = 0, g = 0;
    for (const GrCurveFontPattern& p : patterns_) {
        full += float(p.dash + p.gap);
        d += p.dash;
        g += p.gap;
    }
    if (dashes) *dashes = d;
    if (gaps) *gaps = g;
    return full;
}

float GrDashCurveData::GetMaxGap() const {
    float m = 0;
    for (const GrCurveFontPattern& p : patterns_) m = std::max(m, p.gap);
    return m;
}

// Moves a picture along with its pattern but leaves its lines and fills at their size.
void GrDashCurveData::ScaleDash(float k) {
    for (GrCurveFontPattern& p : patterns_) {
        p.dash *= k;
        p.gap *= k;
        if (p.picture) p.picture->SetPosition(p.picture->GetPosition() * k);
    }
}

// Stretches the dashes, not the gaps, until RestoreAfterScale undoes it. A second call without a
// restore between would save the stretched lengths as the originals. The pattern at index kept is
// left alone; a negative kept spares none.
void GrDashCurveData::ScaleVisibleDash(float k, int kept) {
    saved_.Flush();
    for (unsigned i = 0; i < patterns_.size(); ++i) {
        GrCurveFontPattern& p = patterns_[i];
        const float d = p.dash;
        const float position = p.picture ? p.picture->GetPosition() : 0;
        // Two values go in for each pattern, also for the kept one and for those without a
        // picture, so pattern i is found at 2 * i and 2 * i + 1.
        saved_.Add(d);
        saved_.Add(position);
        if (int(i) == kept) continue;
        p.dash = d * k;
        // A picture in the gap keeps its place behind the dash.
        if (p.picture) p.picture->SetPosition(d <= position ? (position - d) + d * k : position * k);
    }
}

void GrDashCurveData::RestoreAfterScale() {
    // If patterns were added or removed since the scaling, the saved values no longer belong to
    // their indexes; they are then dropped and the lengths stay as they are.
    if (saved_.Count() == 2 * patterns_.size()) {
        for (unsigned i = 0; i < patterns_.size(); ++i) {
            patterns_[i].dash = saved_[2 * i];
            if (patterns_[i].picture) patterns_[i].picture->SetPosition(saved_[2 * i + 1]);
        }
    }
    saved_.Flush();
}

// Lengths are compared exactly, without the tolerance used for picture points. Values saved for a
// restore do not count.
bool GrDashCurveData::operator==(const GrDashCurveData& other) const {
    if (patterns_.size() != other.patterns_.size() || smart_ != other.smart_ || directPen_ != other.directPen_)
        return false;
    for (unsigned i = 0; i < patterns_.size(); ++i) {
        const GrCurveFontPattern& a = patterns_[i];
        const GrCurveFontPattern& b = other.patterns_[i];
        if (a.dash != b.dash || a.gap != b.gap) return false;
        if (!a.picture || !b.picture) {
            if (a.picture || b.picture) return false;
        } else if (*a.picture != *b.picture) {
            return false;
        }
    }
    return true;
}

void GrDashCurveData::Write(o1::writer& out) const {
    out << static_cast<unsigned char>(1);
    const std::int32_t v = out.version();
    // The older layout has only pairs of lengths, so pictures are lost when writing for such a
    // version.
    if (v < kPatternArraysSince) {
        o1::WriteCOUNT(out, std::uint32_t(patterns_.size()));
        for (const GrCurveFontPattern& p : patterns_) out << p.dash << p.gap;
    } else {
        out << static_cast<unsigned char>(1);
        o1::WriteCOUNT(out, std::uint32_t(patterns_.size()));
        for (const GrCurveFontPattern& p : patterns_) {
            if (!out.good()) break;
            out << static_cast<unsigned char>(1) << p.dash << p.gap;
            if (p.picture)
                p.picture->Write(out);
            else
                out << static_cast<unsigned char>(0);
        }
    }
    if (v < kSkippedFloatBefore) out << 0.0f;
    // Bit 0 is the smart flag and bit 1 the direct pen, the latter only for versions whose reader
    // looks at it.
    unsigned char flags = smart_ ? 1 : 0;
    if (directPenStored(v) && directPen_) flags |= 2;
    out << flags;
}

// Returns null when the presence byte is 0, the style's mark for having no dash. If the stream
// fails later, the patterns read so far are still returned, so the stream's state has to be looked
// at as well.
std::unique_ptr<GrDashCurveData> GrDashCurveData::Read(o1::reader& in) {
    unsigned char present = 0;
    in >> present;
    if (!in.good() || present == 0) return nullptr;
    auto dash = std::make_unique<GrDashCurveData>();
    const std::int32_t v = in.version();
    if (v < kPatternArraysSince) {
        const unsigned n = detail::ReadArrayCount(in, 8);
        for (unsigned i = 0; i < n && in.good(); ++i) {
            float d = 0, g = 0;
            in >> d >> g;
            if (in.good()) dash->AddPattern(d, g);
        }
    } else {
        unsigned char owns = 0;
        in >> owns;
        const unsigned n = in.good() ? detail::ReadArrayCount(in, sizeof(void*)) : 0;
        for (unsigned i = 0; i < n && in.good(); ++i) {
            unsigned char patternPresent = 0;
            in >> patternPresent;
            // An absent pattern is skipped and not added, so the list can end up shorter than n.
            // The picture below therefore goes to the last pattern added and not to index i.
            if (!in.good() || !patternPresent) continue;
            float d = 0, g = 0;
            in >> d >> g;
            unsigned char picturePresent = 0;
            in >> picturePresent;
            if (!in.good()) break;
            dash->AddPattern(d, g);
            if (picturePresent) {
                auto picture = std::make_unique<GrCurveFontPicture>();
                if (!picture->Read(in)) break;
                dash->SetPicture(dash->GetPatternsCount() - 1, picture.release());
            }
        }
    }
    if (v < kSkippedFloatBefore) {
        float unused = 0;
        in >> unused;
    }
    unsigned char flags = 0;
    in >> flags;
    dash->smart_ = flags & 1;
    if (directPenStored(v)) dash->directPen_ = (flags & 2) != 0;
    return dash;
}

// Reaches only the pens inside pictures; the style's own pen is not touched. SetScreenMode covers
// the same pens.
void GrDashCurveData::SetPaperPenMode(float scale, bool black, bool systemWidth) {
    for (GrCurveFontPattern& p : patterns_)
        if (p.picture)
            for (GrPen* pen : p.picture->Pens())
                if (pen) pen->SetPaperMode(scale, black, systemWidth);
}

void GrDashCurveData::SetScreenMode() {
    for (GrCurveFontPattern& p : patterns_)
        if (p.picture)
            for (GrPen* pen : p.picture->Pens())
                if (pen) pen->SetScreenMode();
}

// ---------------------------------------------------------------- GrCurveStyle

GrCurveStyle::GrCurveStyle(const char16_t* name, const GrPen& pen, GrDashCurveData* dash, bool hatch)
    : WsStyle(name), pen_(const_cast<GrPen*>(&pen)), dash_(dash) {
    // The pen is kept by address and not copied: it has to outlive the style, and
    // CompareAndEditPen changes its widths through this pointer. The dash, in contrast, becomes
    // the style's own.
    setFlag(kHatch, hatch);
}

GrCurveStyle::GrCurveStyle(const char16_t* name, GrDashCurveData* dash, bool hatch) : WsStyle(name), dash_(dash) {
    setFlag(kHatch, hatch);
}

GrCurveStyle::GrCurveStyle(const GrCurveStyle& other) : SpoolBase(other), WsStyle() { GrCurveStyle::Assign(other); }

GrCurveStyle::~GrCurveStyle() {
    if (OwnsPen()) delete pen_;
}

// A style without a pen reads as the shared default pen and stays without one, unlike with the
// non-const overload.
const GrPen& GrCurveStyle::GetPen() const { return pen_ ? *pen_ : defaultPen(); }

// Changes the style even if the caller only reads: a style without a pen owns one afterwards and
// no longer equals a style that has none, since sameDrawing compares ownership.
GrPen& GrCurveStyle::GetPen() {
    if (!pen_) {
        // A style asked for a pen it does not have gets one of its own to change.
        setFlag(kOwnsPen, true);
        pen_ = newPenFrom(defaultPen());
    }
    return *pen_;
}

void GrCurveStyle::SetDash(const GrDashCurveData* dash) {
    // The copy is made before reset deletes the old dash, so passing the style's own dash works.
    // The argument stays with the caller.
    dash_.reset(dash ? new GrDashCurveData(*dash) : nullptr);
}

// Takes the lengths as pairs of dash and gap and drops an odd last value: 5, 2, 1 gives the single
// pattern 5 + 2. Writing the loop test as i + 1 < Count also keeps an empty array from wrapping
// below zero.
void GrCurveStyle::SetDash(bool smart, const SArray<float>& lengths) {
    auto dash = std::make_unique<GrDashCurveData>(smart, std::max(1u, lengths.Count() / 2));
    for (unsigned i = 0; i + 1 < lengths.Count(); i += 2) dash->AddPattern(lengths[i], lengths[i + 1]);
    dash_ = std::move(dash);
}

// Const for the style but not for its dash: the lengths behind dash_ do change. Returns false if
// there is nothing to scale.
bool GrCurveStyle::ScaleDash(float k) const {
    if (!dash_) return false;
    dash_->ScaleDash(k);
    return true;
}

void GrCurveStyle::SetOwnsPen() {
    if (OwnsPen()) return;
    setFlag(kOwnsPen, true);
    // Replaces a shared pen by a copy, so later changes stay within this style and the destructor
    // has a pen of its own to delete.
    pen_ = pen_ ? newPenFrom(*pen_) : nullptr;
}

WsStyle* GrCurveStyle::Duplicate() const { return new GrCurveStyle(*this); }

// For another kind of style, or for the style itself, only the WsStyle part is assigned. Whether
// the pen is copied or shared depends on the ownership flag of this style, not on that of the
// source.
void GrCurveStyle::Assign(const WsStyle& other) {
    WsStyle::Assign(other);
    const auto* curve = dynamic_cast<const GrCurveStyle*>(&other);
    if (!curve || curve == this) return;
    // Brings the source's pen up to the option widths first, so that a copied pen starts with
    // current values.
    curve->CompareAndEditPen();
    SetPenKind(curve->GetPenKind());
    if (OwnsPen())
        takePen(curve->pen_ ? newPenFrom(*curve->pen_) : nullptr);
    else
        pen_ = curve->pen_;
    setFlag(kHatch, curve->IsPossibleForHatchBoundary());
    SetDash(curve->dash_.get());
}

// Ownership counts: a style with its own pen differs from one sharing a pen of the same look. A
// missing pen compares as the default pen.
bool GrCurveStyle::sameDrawing(const GrCurveStyle& other) const {
    if (IsPossibleForHatchBoundary() != other.IsPossibleForHatchBoundary()) return false;
    if (!dash_ || !other.dash_) {
        if (dash_ || other.dash_) return false;
    } else if (*dash_ != *other.dash_) {
        return false;
    }
    if (OwnsPen() != other.OwnsPen()) return false;
    if (GetPen() != other.GetPen()) return false;
    return GetPenKind() == other.GetPenKind();
}

bool GrCurveStyle::operator==(const WsStyle& other) const {
    const auto* curve = dynamic_cast<const GrCurveStyle*>(&other);
    return curve && sameDrawing(*curve) && !WsStyle::operator!=(other);
}

bool GrCurveStyle::IsEquivalentData(const WsStyle& other) const {
    const auto* curve = dynamic_cast<const GrCurveStyle*>(&other);
    return curve && sameDrawing(*curve) && WsStyle::IsEquivalentData(other);
}

void GrCurveStyle::SetPaperPenMode(float scale, bool black, bool systemWidth) {
    if (dash_) dash_->SetPaperPenMode(scale, black, systemWidth);
}

void GrCurveStyle::SetScreenMode() {
    if (dash_) dash_->SetScreenMode();
}

// Does nothing here; GrUserCurveStyle overrides it to take over a copy of the pen.
void GrCurveStyle::SetPen(GrPen&) {}

// Sets the widths of a pen of a standard kind to those in the options; a kind other than OwnPen,
// BasicLine and ThinLine gets the heavy widths. It is const because the pen changes and not the
// style, and with a shared pen the change shows in the other styles that use it.
void GrCurveStyle::CompareAndEditPen() const {
    const unsigned char kind = GetPenKind();
    if (kind == OwnPen || !pen_) return;
    ObjsOpt& o = GetObjsOpt();
    const int screen = kind == BasicLine ? int(o.basicLineWidth) : kind == ThinLine ? int(o.thinLineWidth) : int(o.heavyLineWidth);
    const float paper = kind == BasicLine ? float(o.pBasicLineWidth) : kind == ThinLine ? float(o.pThinLineWidth) : float(o.pHeavyLineWidth);
    if (pen_->GetScreenWidth() != (screen & 0x7F)) pen_->SetScreenWidth(static_cast<unsigned char>(screen));
    pen_->SetPaperWidth(paper);
}

// ---------------------------------------------------------------- GrUserCurveStyle

GrUserCurveStyle::GrUserCurveStyle() { setFlag(kOwnsPen, true); }

GrUserCurveStyle::GrUserCurveStyle(o1::SpoolReading tag) : GrCurveStyle(tag) { setFlag(kOwnsPen, true); }

GrUserCurveStyle::GrUserCurveStyle(const char16_t* name, const GrPen& pen, GrDashCurveData* dash, bool hatch)
    : GrCurveStyle(name, dash, hatch) {
    // Set before the pen is assigned, since the base destructor deletes pen_ only under this flag.
    setFlag(kOwnsPen, true);
    pen_ = newPenFrom(pen);
}

GrUserCurveStyle::GrUserCurveStyle(const GrCurveStyle& other) : SpoolBase(other), GrCurveStyle(other) { SetOwnsPen(); }

// The base constructor may leave the pen shared with other; SetOwnsPen then gives the new style
// its own copy.
GrUserCurveStyle::GrUserCurveStyle(const GrUserCurveStyle& other) : SpoolBase(other), GrCurveStyle(other) {
    SetOwnsPen();
}

WsStyle* GrUserCurveStyle::Duplicate() const { return new GrUserCurveStyle(*this); }

void GrUserCurveStyle::SetPen(GrPen& pen) { takePen(newPenFrom(pen)); }

void GrUserCurveStyle::Write(o1::writer& out, const GrUserCurveStyle* style) {
    WsStyle::Write(out, style);
    // The const overload: a style without a pen writes the default pen, so it has a real one when
    // read back.
    const GrPen& pen = style->GetPen();
    out << static_cast<std::uint32_t>(pen.GetScreenColor()) << pen.GetScreenWidth() << pen.style
        << float(pen.GetPaperWidth()) / 1000.0f;
    out << style->GetPenKind();
    if (style->dash_)
        style->dash_->Write(out);
    else
        out << static_cast<unsigned char>(0);
    out << static_cast<unsigned char>(style->IsPossibleForHatchBoundary() ? 1 : 0);
}

void GrUserCurveStyle::Read(o1::reader& in, GrUserCurveStyle* style) {
    WsStyle::Read(in, style);
    if (!in.good()) return;
    std::uint32_t colour = 0;
    unsigned char width = 1, penStyle = PS_SOLID, kind = 0;
    float paper = 0;
    in >> colour >> width >> penStyle >> paper >> kind;
    // The pen's values are read into locals, so a stream that fails up to here leaves the old pen
    // in place.
    if (!in.good()) return;
    style->takePen(new GrPen(colour, width, paper, penStyle));
    style->SetPenKind(kind);
    // Needs both the pen and its kind set: for the standard kinds the option widths replace the
    // stored ones, while OwnPen keeps what was read.
    style->CompareAndEditPen();
    style->dash_ = GrDashCurveData::Read(in);
    unsigned char hatch = 0;
    in >> hatch;
    style->setFlag(kHatch, hatch != 0);
}

// ---------------------------------------------------------------- GrAxialCurveStyle

std::unique_ptr<AxialOpt> GrAxialCurveStyle::axialOpt;

GrAxialCurveStyle::GrAxialCurveStyle(const char16_t* name) : GrCurveStyle(name, GetOptSystemPen(2), nullptr, false) {
    // With useGiven 0 the lengths 10, 2 and 2 are ignored and the options, or 15, 1.5 and 1.5
    // without options, apply. Length 7 gives one dash, so the pattern keeps the plain lengths
    // until a real line length is set.
    SetAxialDash(7.0, AxialLongEnds, 0, 1, 10, 2, 2, 0);
}

GrAxialCurveStyle::GrAxialCurveStyle(const GrAxialCurveStyle& other) : SpoolBase(other), GrCurveStyle(other) {
    // Fits the dash again from the other's length, with AxialLongEnds whatever target the other
    // was last fitted for.
    SetAxialDash(other.length_, AxialLongEnds, 0, 1, 10, 2, 2, 0);
}

WsStyle* GrAxialCurveStyle::Duplicate() const { return new GrAxialCurveStyle(*this); }

void GrAxialCurveStyle::Assign(const WsStyle& other) {
    GrCurveStyle::Assign(other);
    if (const auto* axial = dynamic_cast<const GrAxialCurveStyle*>(&other); axial && axial != this)
        SetAxialDash(axial->length_, AxialLongEnds, 0, 1, 10, 2, 2, 0);
}

bool GrAxialCurveStyle::IsPrvateFieldsEquivalent(const WsStyle& other) const {
    const auto* axial = dynamic_cast<const GrAxialCurveStyle*>(&other);
    return axial && axial->length_ == length_ && axial->count_ == count_;
}

bool GrAxialCurveStyle::operator==(const WsStyle& other) const {
    return GrCurveStyle::operator==(other) && IsPrvateFieldsEquivalent(other);
}

bool GrAxialCurveStyle::IsEquivalentData(const WsStyle& other) const {
    return GrCurveStyle::IsEquivalentData(other) && IsPrvateFieldsEquivalent(other);
}

// Finds how many long dashes suit the length and returns 1 if that agrees with the stored state.
// Half dashes compare the length, the other targets the count, so two lengths with the same count
// are equivalent there. An interval or dot near zero means the option value, or 1.5 without
// options.
int GrAxialCurveStyle::IsLengthEquivalent(const double& length, double* count, AxialCalculationTarget target,
                                          double interval, double dot) const {
    double I = interval, D = dot;
    if (D < LengthEps) D = axialOpt ? axialOpt->GetOptAxialDottedLineLength() : 1.5;
    if (I < LengthEps) I = axialOpt ? axialOpt->GetOptAxialIntervalLength() : 1.5;
    const double L = length;
    const double f = 2 * I + D;
    const double g = 2 * (f + 7);
    // Built on a shortest dash of 7. With intervals and dot of 1.5, f is 4.5: for AxialLongEnds
    // two dashes need more than 4.5 + 14 = 18.5, and above h = 30 three dashes of 7 with two dots
    // between them fit.
    const double h = target == AxialLongEnds ? g + 7 : target == AxialLongEndsLong ? 1.5 * g : target == AxialHalfDashes ? 2 * f + 17.5 : 0;
    double r = 1;
    if (L <= h) {
        r = ((target == AxialLongEnds && L > f + 14) || (target == AxialLongEndsLong && L > g)) ? 2 : 1;
    } else {
        const double e = target == AxialLongEnds ? (f + L) / h
                         : target == AxialLongEndsLong ? L / g
                         : target == AxialHalfDashes ? (L - 3.5) / (f + 7)
                                                     : 0;
        if (e > 0) {
            // AxialLongEnds with L = 100 and f = 4.5: e = 104.5 / 30 = 3.48, so t = 2; u = 100 /
            // 34.5 - 2 = 0.90, and the count is 0 + 2 + 3 = 5.
            const double t = std::trunc(std::log(e) / std::log(2.236)) + 1;
            const double F = f + 30;
            if (target == AxialHalfDashes) {
                const double u = (L - 3.5) / F - t;
                r = u < 0 ? std::trunc(u) + t + 1 : std::trunc(u) + t + 2;
            } else if (target == AxialLongEnds || target == AxialLongEndsLong) {
                const double u = L / F - t;
                r = u < 0 ? std::trunc(u) + t + 2 : std::trunc(u) + t + 3;
            }
        }
    }
    const bool eq = target == AxialHalfDashes ? std::fabs(L - length_) < LengthEps : std::fabs(r - count_) < LengthEps;
    if (count) *count = r;
    return eq ? 1 : 0;
}

// Fits dash and dot lengths to a line of length L and builds the two patterns. useGiven chooses
// between the arguments and the options, and force rebuilds even if nothing has changed. With
// detection off, the other targets keep the lengths as they are and leave count_ and length_
// alone.
void GrAxialCurveStyle::SetAxialDash(double L, AxialCalculationTarget target, int useGiven, int autoDetect, float dash,
                                     float interval, float dot, int force) {
    double A = dash, I = interval, D = dot;
    if (!useGiven) {
        A = axialOpt ? axialOpt->GetOptAxialDashLength() : 15;
        I = axialOpt ? axialOpt->GetOptAxialIntervalLength() : 1.5;
        D = axialOpt ? axialOpt->GetOptAxialDottedLineLength() : 1.5;
    }
    bool changed = true;
    if (dash_ && !force)
        changed = !(std::fabs(dash_->GetPatternLength(0, true) - A) < LengthEps &&
                    std::fabs(dash_->GetPatternLength(0, false) - I) < LengthEps &&
                    std::fabs(dash_->GetPatternLength(1, true) - D) < LengthEps);
    const bool autoOn = useGiven ? autoDetect != 0 : (!axialOpt || axialOpt->IsOptAxialAutoDetectionDL() != 0);
    if (autoOn) {
        double count = 0;
        // Compares with the old count_ and length_, so it has to run before they are overwritten
        // below.
        const bool eq = IsLengthEquivalent(L, &count, target, I, D) != 0;
        count_ = count;
        length_ = L;
        if (eq && !changed) return;
        if ((target == AxialLongEnds || target == AxialLongEndsLong) && count_ > 1) {
            double n = count_ + 1;
            do {
                n -= 1;
                // Makes n dashes and n - 1 groups of interval, dot, interval fill L exactly: for L
                // = 100 and n = 5, A = 104.5 / 5 - 4.5 = 16.4, and 5 * 16.4 + 4 * 4.5 = 100. The
                // loop takes a dash away until each is at least 7 long or one is left.
                A = (L + 2 * I + D) / n - 2 * I - D;
                count_ = n;
            } while (!(A >= 7 || n <= 1));
        } else if (target == AxialHalfDashes) {
            double n = count_ + 1;
            do {
                n -= 1;
                // Here n groups go with n + 0.5 dashes. For L = 100 and n = 4 that gives A = (100
                // - 18) / 4.5 = 18.2.
                A = (L - (2 * I + D) * n) / (n + 0.5);
                count_ = n;
            } while (!(A >= 7 || n <= 1));
        }
    } else if (target == AxialHalfDashes) {
        length_ = L;
        const double q = L / (A + 2 * I + D);
        const double whole = std::round(q);
        // A line that holds a whole number of periods has no room for the last half dash.
        const double count = std::fabs(q - whole) < LengthEps ? whole - 1 : std::trunc(q);
        count_ = count;
        if (count <= 0) {
            count_ = 0;
            dash_.reset();
            return;
        }
        // Stretches dashes and dots but not the intervals: for L = 63 and three periods k = 54 /
        // 57 = 0.947, and 3.5 * 14.21 + 3 * 1.42 + 9 = 63.
        const double k = (L - 2 * count * I) / ((count + 0.5) * A + count * D);
        A *= k;
        D *= k;
    }
    dash_.reset();
    // A line too short for a dash of 7 is left without a dash. This asks the argument autoDetect,
    // not autoOn, so it can also apply when the options have detection off.
    if (autoDetect && A < 7) return;
    dash_ = std::make_unique<GrDashCurveData>(true, 2);
    dash_->AddPattern(float(A), float(I));
    dash_->AddPattern(float(D), float(I));
    if (target == AxialHalfDashes) dash_->SetSmart(false);
}

bool IsAuxilCurve(const WsStyleId& id) { return id == WsStyleId(8, WsStyleId::SystemStyle); }

// Number and kind have to match together: 3 counts only as a hidden style, 2 only as a system
// style.
bool IsAxialCurve(const WsStyleId& id) {
    return id == WsStyleId(2, WsStyleId::SystemStyle) || id == WsStyleId(3, WsStyleId::HiddenStyle);
}

} // namespace ornil2
