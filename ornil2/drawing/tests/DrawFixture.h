#pragma once
// The world of drawing tests: that of the style tests (private folders, the library started, the
// banks gone afterwards), the screen's output values, and a tool of the host's kind that records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/GrDraw.h"
#include "ornil2/drawing/styles/tests/StylesFixture.h"
#include "outside/vantrel/RecordingDraw.h"

namespace ornil2::testing {

using outside::vantrel::RecordingDraw;
namespace qt = outside::quetra;

class DrawTest : public StylesTest {
protected:
    void SetUp() override {
        StylesTest::SetUp();
        SyVars::Reset();
        SyVars::SetVars(SetScreenVars, nullptr);
        SyVars::colorScheme.Disable();
    }
    void TearDown() override {
        SyVars::Reset();
        SetViewerDrawRegime(false);
        SetTextDrawingFlag(0);
        StylesTest::TearDown();
    }
    static WsStyleId sys(unsigned short n) { return WsStyleId(n, WsStyleId::SystemStyle); }
};

// Two lists of dashes are equal within a tolerance (a micrometre).
inline ::testing::AssertionResult sameDashes(const std::vector<std::pair<double, double>>& got,
                                             const std::vector<std::pair<double, double>>& want,
                                             double tolerance = 1e-6) {
    auto text = [](const std::vector<std::pair<double, double>>& v) {
        std::string s;
        for (const auto& [a, b] : v) s += "(" + std::to_string(a) + ", " + std::to_string(b) + ") ";
        return s;
    };
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = std::fabs(got[i].first - want[i].first) < tolerance &&
               std::fabs(got[i].second - want[i].second) < tolerance;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << text(got) << "\nwant " << text(want);
}

} // namespace ornil2::testing
