/*
 * Decides which object types and line styles get drawn by recording what is switched off: a byte
 * of 1 per hidden type, and a sorted list of suppressed styles. The enabling calls edit these
 * records and the queries read them. A nonzero disabled_ makes the queries pass nearly everything
 * without touching the records.
 */
#include "ornil2/drawing/GrFilter.h"

#include <algorithm>
#include <cstring>

namespace ornil2 {

namespace {
constexpr int kTypes = 64;
constexpr std::uint16_t kLayerPrintBits = GrFilter::kUseLayerPrint | GrFilter::kUnprintLayer;
} // namespace

int IDArray::Find(const WsStyleId& id) const {
    const WsStyleId* at = std::lower_bound(begin(), end(), id);
    return at != end() && *at == id ? int(at - begin()) : -1;
}

// Inserting at the lower bound keeps the array sorted, which the binary search in Find relies on;
// a duplicate is refused with null.
WsStyleId* IDArray::Add(const WsStyleId& id) {
    const WsStyleId* at = std::lower_bound(begin(), end(), id);
    if (at != end() && *at == id) return nullptr;
    return InsertInd(unsigned(at - begin()), id);
}

GrFilter::GrFilter(const IDArray* styles, std::uint16_t mask)
    : flags_(static_cast<std::uint16_t>(~mask & ~kLayerPrintBits)), types_(new unsigned char[kTypes]()) {
    if (styles) styles_ = *styles;
}

// Unlike assignment, copying clears the layer print bits and does not take over drawSelected_.
GrFilter::GrFilter(const GrFilter& other)
    : disabled_(other.disabled_),
      flags_(static_cast<std::uint16_t>(other.flags_ & ~kLayerPrintBits)),
      types_(new unsigned char[kTypes]) {
    std::memcpy(types_, other.types_, kTypes);
    styles_ = other.styles_;
}

GrFilter& GrFilter::operator=(const GrFilter& other) {
    if (this != &other) {
        disabled_ = other.disabled_;
        flags_ = other.flags_;
        std::memcpy(types_, other.types_, kTypes);
        styles_ = other.styles_;
        drawSelected_ = other.drawSelected_;
    }
    return *this;
}

GrFilter::~GrFilter() { delete[] types_; }

bool GrFilter::operator==(const GrFilter& other) const {
    // disabled_ counts only as zero or nonzero, so 1 and 3 compare equal.
    if ((disabled_ == 0) != (other.disabled_ == 0) || flags_ != other.flags_ || drawSelected_ != other.drawSelected_)
        return false;
    return std::memcmp(types_, other.types_, kTypes) == 0 && styles_ == other.styles_;
}

void GrFilter::EnableType(MdeObjectType t, bool on) {
    if (t >= 0 && t < kTypes) types_[t] = on ? 0 : 1;
}

bool GrFilter::IsType(MdeObjectType t) const {
    // These two types obey their own byte even while the filter is disabled.
    if (t != kRasterObjectType && t != 29 && disabled_ != 0) return true;
    return t < 0 || t >= kTypes || types_[t] == 0;
}

// Bits are only OR-ed in, so the caller must zero both words first. Hidden type 33 sets bit 1 of
// high.
void GrFilter::TypePack(unsigned long& low, unsigned long& high) const {
    for (int t = 0; t < kTypes; ++t)
        if (types_[t] == 1) {
            if (t < 32)
                low |= 1ul << t;
            else
                high |= 1ul << (t - 32);
        }
}

void GrFilter::TypeUnPack(unsigned long low, unsigned long high) {
    for (int t = 0; t < kTypes; ++t) types_[t] = ((t < 32 ? low >> t : high >> (t - 32)) & 1) ? 1 : 0;
}

bool GrFilter::IsStyle(const WsStyleId& id) const {
    if (disabled_ != 0) return true;
    switch (id.GetType()) {
    // The list holds exclusions, so a system style absent from it is drawn.
    case WsStyleId::SystemStyle: return styles_.Find(id) < 0;
    case WsStyleId::HiddenStyle: return true;
    default: return bit(kUserStyles);
    }
}

void GrFilter::EnableStyle(const WsStyleId& id, bool on) {
    if (id.IsUndef()) return;
    if (!on)
        styles_.Add(id);
    else if (const int i = styles_.Find(id); i >= 0)
        styles_.RemoveInd(unsigned(i));
}

} // namespace ornil2
