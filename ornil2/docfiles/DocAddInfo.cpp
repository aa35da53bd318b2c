/*
 * Stores and reloads the preview of a document as one file entry of its container. Writer and
 * reader walk the same version-dependent layout, so a change to one needs the matching change in
 * the other. The entry helpers open the stream, and the code here closes it once the result has
 * been taken from it. Reading drops the old picture, and the object handed in then loads itself
 * from the stream.
 */
#include "ornil2/docfiles/DocAddInfo.h"

#include <cmath>

#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/docfiles/DocInfo.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

VantrelDocAddInfo::VantrelDocAddInfo(const VantrelDocAddInfo& other)
    : image_(other.image_ ? other.image_->Duplicate() : nullptr), background_(other.background_),
      point_(other.point_) {
    // A null tip is copied as null, so the tips keep their positions.
    for (const auto& tip : other.tips_) tips_.push_back(tip ? std::make_unique<o1::string>(*tip) : nullptr);
}

int VantrelDocAddInfo::DefaultResolution(double pixelsPerMillimetre) {
    // With 25.4 mm to the inch, 3.78 pixels per millimetre give 96.012 and so 96; 4 give 101.6 and
    // so 102.
    return int(std::lround(pixelsPerMillimetre * 25.4));
}

int VantrelDocAddInfo::DefaultResolution() { return DefaultResolution(SyVars::InverseXDiskrete); }

bool VantrelDocAddInfo::WriteToCatalog(o1::Catalog& c) {
    if (!image_ || !c.good()) return false;
    o1::writer* w = CreateEntryForWriting(c, o1::EntryName(kPreviewEntry));
    if (!w) return false;
    const std::int32_t v = w->version();
    // Before kPreviewTipsVersion the colour comes first; from that version on it follows the point
    // and a label.
    if (v < kPreviewTipsVersion) *w << background_;
    if (v >= kPreviewPointVersion) *w << point_.x << point_.y;
    if (v >= kPreviewTipsVersion) *w << o1::string(u"DOCUMENT_IMAGE") << background_;
    const bool ok = w->good() && image_->Write(*w, false) && w->good();
    if (ok && v >= kPreviewTipsVersion) {
        *w << std::uint32_t(tips_.size());
        for (const auto& tip : tips_) *w << (tip ? *tip : o1::string());
    }
    c.close();
    return ok;
}

bool VantrelDocAddInfo::ReadFromCatalog(o1::Catalog& c, ItDib* picture) {
    std::unique_ptr<ItDib> given(picture);
    image_.reset();
    o1::reader* r = c.good() ? OpenEntryForReading(c, o1::EntryName(kPreviewEntry)) : nullptr;
    // A container without a preview entry is not an error: the picture is gone, the other fields
    // stay as they were.
    if (!r) return c.good();
    const std::int32_t v = r->version();
    if (v < kPreviewTipsVersion) *r >> background_;
    point_ = PreviewPoint{};
    if (v >= kPreviewPointVersion) *r >> point_.x >> point_.y;
    if (v >= kPreviewTipsVersion) {
        o1::string label;
        *r >> label >> background_;
    }
    if (r->good() && given) {
        if (given->Read(*r, false)) image_ = std::move(given);
        else r->setstate(o1::kStateFailed);
    }
    if (r->good() && v >= kPreviewTipsVersion) {
        // The count is widened to 64 bits for the check below, since 0x40000000 times 4 would wrap
        // to 0 in 32 bits and pass.
        std::uint32_t n = 0;
        *r >> n;
        // Each tip takes at least its 4-byte length.
        if (r->good() && std::uint64_t(n) * 4 > r->bytesLeft()) r->setstate(o1::kStateFailed);
        for (std::uint32_t i = 0; i < n && r->good(); ++i) {
            o1::string tip;
            *r >> tip;
            if (r->good()) tips_.push_back(tip.empty() ? nullptr : std::make_unique<o1::string>(tip));
        }
    }
    const bool ok = r->good();
    c.close();
    return ok && c.good();
}

} // namespace ornil2
