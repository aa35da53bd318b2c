#include "outside/vantrel/RecordingDraw.h"

#include <cmath>
#include <charconv>

namespace outside::vantrel {

RecordingDraw::RecordingDraw(double unitsPerMm, bool yDown) : unitsPerMm_(unitsPerMm), yDown_(yDown) {
    paperMatrixChanged();
}

RecordingDraw::RecordingDraw(const RecordingDraw& other)
    : GrDraw(other), unitsPerMm_(other.unitsPerMm_), yDown_(other.yDown_) {
    paperMatrixChanged();
}

RecordingDraw::~RecordingDraw() { Destroy(); }

void RecordingDraw::SetScale(double scale) {
    GrDraw::SetScale(scale);
    paperMatrixChanged();
}

void RecordingDraw::paperMatrixChanged() {
    const double k = unitsPerMm_ * GetScale();
    paperToDevice_.Init();
    paperToDevice_(0, 0) = k;
    paperToDevice_(1, 1) = yDown_ ? -k : k;
    annToDevice_ = AnnMatr() * paperToDevice_;
    geoToDevice_ = GeoMatr() * paperToDevice_;
}

void RecordingDraw::OnAnnMatrChanged() {
    ++annChanges;
    annToDevice_ = AnnMatr() * paperToDevice_;
}

void RecordingDraw::OnGeoMatrChanged() {
    ++geoChanges;
    geoToDevice_ = GeoMatr() * paperToDevice_;
}

void RecordingDraw::map(const QgMatrix& m, double x, double y, double& ox, double& oy) {
    m.Map(x, y);
    ox = x;
    oy = y;
}

// Through the inverse of the matrix's plane part; a singular matrix leaves the point as it is.
void RecordingDraw::unmap(const QgMatrix& m, double x, double y, double& ox, double& oy) {
    const double det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    if (std::fabs(det) < 1e-300) {
        ox = x;
        oy = y;
        return;
    }
    const double u = x - m(2, 0), v = y - m(2, 1);
    const double px = (u * m(1, 1) - v * m(1, 0)) / det;
    const double py = (v * m(0, 0) - u * m(0, 1)) / det;
    ox = px;
    oy = py;
}

void RecordingDraw::DPtoPPCoords(double x, double y, double& px, double& py) const { unmap(paperToDevice_, x, y, px, py); }
void RecordingDraw::DPtoPPPoint(QgCartPoint& p) const { unmap(paperToDevice_, p.x, p.y, p.x, p.y); }
void RecordingDraw::PPtoDPCoords(double x, double y, double& dx, double& dy) const { map(paperToDevice_, x, y, dx, dy); }

ornil2::Point_<long> RecordingDraw::PPtoDPPoint(const QgCartPoint& p) const {
    double x, y;
    map(paperToDevice_, p.x, p.y, x, y);
    return {std::lround(x), std::lround(y)};
}

void RecordingDraw::DPtoAPCoords(double x, double y, double& ax, double& ay) const { unmap(annToDevice_, x, y, ax, ay); }
void RecordingDraw::DPtoGPCoords(double x, double y, double& gx, double& gy) const { unmap(geoToDevice_, x, y, gx, gy); }

void RecordingDraw::PPtoAPCoords(double x, double y, double& ax, double& ay) const { unmap(AnnMatr(), x, y, ax, ay); }
void RecordingDraw::APtoDPCoords(double x, double y, double& dx, double& dy) const { map(annToDevice_, x, y, dx, dy); }
void RecordingDraw::GPtoDPCoords(double x, double y, double& dx, double& dy) const { map(geoToDevice_, x, y, dx, dy); }
void RecordingDraw::APtoPPCoords(double x, double y, double& px, double& py) const { map(AnnMatr(), x, y, px, py); }
void RecordingDraw::GPtoPPCoords(double x, double y, double& px, double& py) const { map(GeoMatr(), x, y, px, py); }

void RecordingDraw::APtoDPSpecCoords(double x, double y, double& dx, double& dy) const {
    map(annToDevice_, x, y, dx, dy);
    dx += GetShiftTextOutSpecRegimeX();
    dy += GetShiftTextOutSpecRegimeY();
}

ornil2::HFONT RecordingDraw::SelectFontInDrawTool(ornil2::HFONT font, double) {
    ornil2::HFONT previous = font_;
    font_ = font;
    return previous;
}

ornil2::COLORREF RecordingDraw::SetTextColor(ornil2::COLORREF colour) {
    const ornil2::COLORREF previous = textColour_;
    textColour_ = colour;
    return previous;
}

std::vector<std::pair<double, double>> RecordingDraw::DashesAlongX() const {
    std::vector<std::pair<double, double>> out;
    double at = 0;
    for (const Move& m : moves) {
        if (m.down) {
            if (!out.empty() && std::fabs(out.back().second - at) < 1e-9)
                out.back().second = m.x;
            else
                out.emplace_back(at, m.x);
        }
        at = m.x;
    }
    return out;
}

std::string MovesText(int style, const std::vector<RecordingDraw::Move>& moves) {
    std::string text;
    auto number = [](double v) {
        if (std::fabs(v) < 5e-7) v = 0;
        // Not printf: the program's locale may write a decimal comma.
        char buf[48];
        const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6).ptr;
        std::string s(buf, end);
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    for (const RecordingDraw::Move& m : moves) {
        text += std::to_string(style) + '\t' + (m.down ? "down" : "up") + '\t' + number(m.x) + '\t' + number(m.y) + '\n';
    }
    return text;
}

} // namespace outside::vantrel
