#include "ornil2/drawing/GrFilter.h"

#include <cstring>

namespace ornil2 {

namespace {
constexpr int kTypes = 64;
constexpr std::uint16_t kLayerPrintBits = GrFilter::kUseLayerPrint | GrFilter::kUnprintLayer;
unsigned key(const WsStyleId& id) { return id.GetUint16Value(); }
} // namespace

int IDArray::Find(const WsStyleId& id) const {
    const unsigned n = Count();
    if (n == 0) return -1;
    const unsigned v = key(id);
    if (v < key((*this)[0]) || v > key((*this)[n - 1])) return -1;
    unsigned lo = 0, hi = n - 1;
    while (lo <= hi) {
        const unsigned mid = (lo + hi) / 2;
        const unsigned m = key((*this)[mid]);
        if (m == v) return int(mid);
        if (m < v)
            lo = mid + 1;
        else if (mid == 0)
            break;
        else
            hi = mid - 1;
    }
    return -1;
}

WsStyleId* IDArray::Add(const WsStyleId& id) {
    const unsigned n = Count();
    if (n == 0) return SArray::Add(id);
    const unsigned v = key(id);
    if (v < key((*this)[0])) return InsertInd(0, id);
    if (v > key((*this)[n - 1])) return SArray::Add(id);
    unsigned lo = 0, hi = n - 1;  // key[lo] <= v <= key[hi]
    if (key((*this)[lo]) == v || key((*this)[hi]) == v) return nullptr;
    while (hi - lo > 1) {
        const unsigned mid = (lo + hi) / 2;
        const unsigned m = key((*this)[mid]);
        if (m == v) return nullptr;
        if (m < v)
            lo = mid;
        else
            hi = mid;
    }
    return InsertInd(hi, id);
}

GrFilter::GrFilter(const IDArray* styles, std::uint16_t mask)
    : flags_(static_cast<std::uint16_t>(~mask & ~kLayerPrintBits)), types_(new unsigned char[kTypes]()) {
    if (styles) styles_ = *styles;
}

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
    if ((disabled_ == 0) != (other.disabled_ == 0) || flags_ != other.flags_ || drawSelected_ != other.drawSelected_)
        return false;
    if (std::memcmp(types_, other.types_, kTypes) != 0) return false;
    if (styles_.Count() != other.styles_.Count()) return false;
    for (unsigned i = 0; i < styles_.Count(); ++i)
        if (styles_[i] != other.styles_[i]) return false;
    return true;
}

void GrFilter::EnableType(MdeObjectType t, bool on) {
    if (t >= 0 && t < kTypes) types_[t] = on ? 0 : 1;
}

bool GrFilter::IsType(MdeObjectType t) const {
    if (t != kRasterObjectType && t != 29 && disabled_ != 0) return true;
    return t < 0 || t >= kTypes || types_[t] == 0;
}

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
    case WsStyleId::SystemStyle: return styles_.Find(id) < 0;
    case WsStyleId::HiddenStyle: return true;
    default: return bit(kUserStyles);
    }
}

void GrFilter::EnableStyle(const WsStyleId& id, bool on) {
    if (id.IsUndef()) return;
    if (on) {
        for (unsigned i = 0; i < styles_.Count(); ++i)
            if (styles_[i] == id) {
                styles_.RemoveInd(i);
                return;
            }
    } else {
        styles_.Add(id);
    }
}

} // namespace ornil2
