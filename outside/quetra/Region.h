#pragma once
// Contours (curves joined end to end) and regions (an outer contour and holes).
#include <vector>

#include "outside/quetra/Curve.h"

namespace outside::quetra {

// Segments joined end to end; parameter i..i+1 runs over segment i. Keeps a reference to each.
class QgContour : public QgCurve {
public:
    QgContour() = default;
    explicit QgContour(QgCurve* curve) { AddSegment(curve); }
    QgContour(const QgContour& other);
    ~QgContour() override;
    QgContour& operator=(const QgContour&) = delete;

    void AddSegment(QgCurve* curve);
    void DeleteSegments();
    std::size_t SegmentsCount() const { return segments_.size(); }
    QgCurve* GetSegment(std::size_t i) const { return i < segments_.size() ? segments_[i] : nullptr; }

    int IsA() const override { return kContour; }
    double GetTMin() const override { return 0; }
    double GetTMax() const override { return double(segments_.size()); }
    QgCartPoint PointOn(double t) const override;
    bool IsStraight() const override;
    void Transform(const QgMatrix& m) override;
    QgCurve* Duplicate() const override { return new QgContour(*this); }
    void ApproxParams(double sag, std::vector<double>& ts) const override;

private:
    std::vector<QgCurve*> segments_;
};

// The first contour bounds the region, the others are its holes. Keeps a reference to each.
class QgRegion {
public:
    QgRegion() = default;
    explicit QgRegion(const std::vector<QgContour*>& contours) { Init(contours); }
    ~QgRegion();
    QgRegion(const QgRegion&) = delete;
    QgRegion& operator=(const QgRegion&) = delete;

    void Init(const std::vector<QgContour*>& contours);
    std::size_t GetContoursCount() const { return contours_.size(); }
    QgContour* GetContour(std::size_t i) const { return i < contours_.size() ? contours_[i] : nullptr; }
    bool IsAnyCurvilinear() const;
    // One new polygon per contour, owned by the caller.
    void CalculatePolygons(double sag, std::vector<QgPolygon*>& out) const;
    template <class Array>
    void CalculatePolygonsTo(double sag, Array& out) const {
        std::vector<QgPolygon*> polys;
        CalculatePolygons(sag, polys);
        for (QgPolygon* p : polys) out.Add(p);
    }

private:
    void clear();
    std::vector<QgContour*> contours_;
};

} // namespace outside::quetra
