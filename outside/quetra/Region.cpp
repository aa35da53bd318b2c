/*
 * Builds curves out of other curves, and regions out of such contours, sharing the parts through
 * reference counts. AddSegment and Init take a reference, DeleteSegments and clear give it back,
 * and the destructors call those two. A contour answers questions by passing them on to its
 * segments and converting between its own parameter and theirs.
 */
#include "outside/quetra/Region.h"

#include <algorithm>
#include <memory>

namespace outside::quetra {

QgContour::QgContour(const QgContour& other) : QgCurve(other) {
    // Duplicated rather than shared, because Transform changes segments in place and would
    // otherwise move both contours.
    for (QgCurve* s : other.segments_) AddSegment(s->Duplicate());
}

QgContour::~QgContour() { DeleteSegments(); }

void QgContour::AddSegment(QgCurve* curve) {
    if (!curve) return;
    curve->AddRef();
    segments_.push_back(curve);
}

void QgContour::DeleteSegments() {
    for (QgCurve* s : segments_) s->Release();
    segments_.clear();
}

QgCartPoint QgContour::PointOn(double t) const {
    if (segments_.empty()) return {};
    t = std::clamp(t, 0.0, GetTMax());
    // At t equal to GetTMax the whole part is one past the last index, so it is held back: with
    // two segments, t = 2 gives i = 1 and a fraction of 1, the end of the last segment.
    const std::size_t i = std::min(std::size_t(t), segments_.size() - 1);
    const QgCurve& s = *segments_[i];
    return s.PointOn(s.GetTMin() + (s.GetTMax() - s.GetTMin()) * (t - double(i)));
}

bool QgContour::IsStraight() const {
    return std::all_of(segments_.begin(), segments_.end(), [](const QgCurve* s) { return s->IsStraight(); });
}

void QgContour::Transform(const QgMatrix& m) {
    for (QgCurve* s : segments_) s->Transform(m);
}

void QgContour::ApproxParams(double sag, std::vector<double>& ts) const {
    ts.clear();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const QgCurve& s = *segments_[i];
        std::vector<double> local;
        s.ApproxParams(sag, local);
        const double span = s.GetTMax() - s.GetTMin();
        // Each segment after the first starts where the one before ended.
        for (std::size_t k = i == 0 ? 0 : 1; k < local.size(); ++k)
            ts.push_back(double(i) + (span > 0 ? (local[k] - s.GetTMin()) / span : 0));
    }
}

QgRegion::~QgRegion() { clear(); }

void QgRegion::clear() {
    for (QgContour* c : contours_) c->Release();
    contours_.clear();
}

void QgRegion::Init(const std::vector<QgContour*>& contours) {
    // New references are taken before clear drops the old ones, so a contour found in both lists
    // cannot be deleted in between.
    for (QgContour* c : contours)
        if (c) c->AddRef();
    clear();
    for (QgContour* c : contours)
        if (c) contours_.push_back(c);
}

bool QgRegion::IsAnyCurvilinear() const {
    return std::any_of(contours_.begin(), contours_.end(), [](const QgContour* c) { return !c->IsStraight(); });
}

void QgRegion::CalculatePolygons(double sag, std::vector<QgPolygon*>& out) const {
    for (const QgContour* c : contours_) {
        auto poly = std::make_unique<QgPolygon>();
        c->CalculatePolygon(sag, *poly);
        out.push_back(poly.release());
    }
}

} // namespace outside::quetra
