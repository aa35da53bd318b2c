/*
 * Converts points between device units, paper millimetres and the annotation and geometry spaces,
 * as a layer over a drawing base class that owns the scale and the matrix stacks. Three cached
 * matrices lead to device units: one from paper, and two that are products of a stack's matrix
 * with it. A new scale rebuilds all three, a change of one stack only its own product; the
 * conversions then go through map or unmap.
 */
#pragma once
// The host's kind of coordinate conversions for a drawing tool: paper millimetres map onto
// device-logical units through a matrix (units per millimetre, y up or down, an origin in device
// units), annotation and geometry points reach the paper through the tool's matrix stacks. The
// recording tool and the raster tool of the host share them.
#include <cmath>

#include "ornil2/drawing/GrDraw.h"

namespace outside::vantrel {

template <class Base>
class PaperTool : public Base {
public:
    using QgCartPoint = outside::quetra::QgCartPoint;
    using QgMatrix = outside::quetra::QgMatrix;

    // The base must take the scale first, because paperMatrixChanged reads it back through
    // GetScale.
    void SetScale(double scale) override {
        Base::SetScale(scale);
        paperMatrixChanged();
    }
    // Points are row vectors, so the left matrix acts first: annotation to paper, then paper to
    // device. Without this refresh the annotation conversions would go on using the former stack
    // matrix.
    void OnAnnMatrChanged() override { annToDevice_ = this->AnnMatr() * paperToDevice_; }
    void OnGeoMatrChanged() override { geoToDevice_ = this->GeoMatr() * paperToDevice_; }
    double GetGeoCurveScale() override { return this->SumGeoScale(); }
    double GetAnnCurveScale() override { return this->SumAnnScale(); }
    void DPtoPPCoords(double x, double y, double& px, double& py) const override { unmap(paperToDevice_, x, y, px, py); }
    void DPtoPPPoint(QgCartPoint& p) const override { unmap(paperToDevice_, p.x, p.y, p.x, p.y); }
    void PPtoDPCoords(double x, double y, double& dx, double& dy) const override { map(paperToDevice_, x, y, dx, dy); }
    // Rounds to the nearest unit, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
    ornil2::Point_<long> PPtoDPPoint(const QgCartPoint& p) const override {
        double x, y;
        map(paperToDevice_, p.x, p.y, x, y);
        return {std::lround(x), std::lround(y)};
    }
    void DPtoAPCoords(double x, double y, double& ax, double& ay) const override { unmap(annToDevice_, x, y, ax, ay); }
    void DPtoGPCoords(double x, double y, double& gx, double& gy) const override { unmap(geoToDevice_, x, y, gx, gy); }
    void PPtoAPCoords(double x, double y, double& ax, double& ay) const override { unmap(this->AnnMatr(), x, y, ax, ay); }
    void APtoDPCoords(double x, double y, double& dx, double& dy) const override { map(annToDevice_, x, y, dx, dy); }
    void GPtoDPCoords(double x, double y, double& dx, double& dy) const override { map(geoToDevice_, x, y, dx, dy); }
    void APtoPPCoords(double x, double y, double& px, double& py) const override { map(this->AnnMatr(), x, y, px, py); }
    void GPtoPPCoords(double x, double y, double& px, double& py) const override { map(this->GeoMatr(), x, y, px, py); }
    void APtoDPSpecCoords(double x, double y, double& dx, double& dy) const override {
        map(annToDevice_, x, y, dx, dy);
        // The shift is in device units, so it is added after the mapping and is not scaled by the
        // matrix.
        dx += this->GetShiftTextOutSpecRegimeX();
        dy += this->GetShiftTextOutSpecRegimeY();
    }

protected:
    PaperTool(double unitsPerMm, bool yDown, double originX = 0, double originY = 0)
        : unitsPerMm_(unitsPerMm), yDown_(yDown), originX_(originX), originY_(originY) {
        paperMatrixChanged();
    }
    PaperTool(const PaperTool& other)
        : Base(other), unitsPerMm_(other.unitsPerMm_), yDown_(other.yDown_), originX_(other.originX_), originY_(other.originY_) {
        // The cached matrices are not copied but built again from the copied base, scale factor
        // and origin.
        paperMatrixChanged();
    }

    void paperMatrixChanged() {
        // With 4 units per mm, scale 1, y down and origin (10, 20), paper point (5, 3) maps to (5
        // * 4 + 10, 3 * -4 + 20) = (30, 8).
        const double k = unitsPerMm_ * this->GetScale();
        paperToDevice_.Init();
        paperToDevice_(0, 0) = k;
        paperToDevice_(1, 1) = yDown_ ? -k : k;
        paperToDevice_(2, 0) = originX_;
        paperToDevice_(2, 1) = originY_;
        annToDevice_ = this->AnnMatr() * paperToDevice_;
        geoToDevice_ = this->GeoMatr() * paperToDevice_;
    }

    // x and y come by value, so a caller may pass the same variables as input and output, as
    // DPtoPPPoint does with unmap.
    static void map(const QgMatrix& m, double x, double y, double& ox, double& oy) {
        m.Map(x, y);
        ox = x;
        oy = y;
    }
    // Through the inverse of the matrix's plane part; a singular matrix leaves the point as it is.
    static void unmap(const QgMatrix& m, double x, double y, double& ox, double& oy) {
        const double det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
        if (std::fabs(det) < 1e-300) {
            ox = x;
            oy = y;
            return;
        }
        // Takes the translation off first, then applies the inverse of the 2 x 2 part. For the
        // matrix with factors 4 and -4 and origin (10, 20), device (30, 8) gives u = 20, v = -12,
        // det = -16, and so paper (5, 3).
        const double u = x - m(2, 0), v = y - m(2, 1);
        const double px = (u * m(1, 1) - v * m(1, 0)) / det;
        const double py = (v * m(0, 0) - u * m(0, 1)) / det;
        ox = px;
        oy = py;
    }

    double unitsPerMm_;
    bool yDown_;
    double originX_, originY_;
    QgMatrix paperToDevice_;
    QgMatrix annToDevice_;
    QgMatrix geoToDevice_;
};

} // namespace outside::vantrel
