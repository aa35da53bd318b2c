/*
 * Counts matrix changes, keeps the current font and text colour, and turns recorded pen moves into
 * forms that are easy to compare. The setters hand back the previous value so that a caller can
 * restore it. DashesAlongX and MovesText only read the moves, in recorded order.
 */
#include "outside/vantrel/RecordingDraw.h"

#include <cmath>
#include <charconv>

namespace outside::vantrel {

RecordingDraw::RecordingDraw(double unitsPerMm, bool yDown) : PaperTool(unitsPerMm, yDown) {}

// The copy takes over the base's state only; its records and counters start afresh.
RecordingDraw::RecordingDraw(const RecordingDraw& other) : PaperTool(other) {}

RecordingDraw::~RecordingDraw() { Destroy(); }

void RecordingDraw::OnAnnMatrChanged() {
    ++annChanges;
    PaperTool::OnAnnMatrChanged();
}

void RecordingDraw::OnGeoMatrChanged() {
    ++geoChanges;
    PaperTool::OnGeoMatrChanged();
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

// The pen starts at x = 0 and y is ignored. Up 0, down 2, down 5, up 7, down 8 gives (0, 5) and
// (7, 8): a stroke starting where the last run ended extends it.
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
        // Values that would round to zero are made plain zero, so no "-0" is written.
        if (std::fabs(v) < 5e-7) v = 0;
        // Not printf: the program's locale may write a decimal comma.
        char buf[48];
        const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6).ptr;
        std::string s(buf, end);
        while (!s.empty() && s.back() == '0') s.pop_back();
        // 3.000000 has become "3." by now and ends as "3"; 2.500000 is already "2.5".
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    for (const RecordingDraw::Move& m : moves) {
        text += std::to_string(style) + '\t' + (m.down ? "down" : "up") + '\t' + number(m.x) + '\t' + number(m.y) + '\n';
    }
    return text;
}

} // namespace outside::vantrel
