#include "plugins/spring/SpringCalc.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"

#include <cmath>
#include <numbers>

namespace plugins::pressel {

namespace {

constexpr long double extendedPi = std::numbers::pi_v<long double>;

}  // namespace

void SpringCore::CalcSpring() {
    SpringState& s = state;
    try {
        const double D = s.D1 - s.d;
        const double d4 = IntPower(4, s.d);
        const double D3 = IntPower(3, D);
        s.f1 = Checked(8 * D3 * s.n * s.F1 / d4 / s.G);
        s.f2 = Checked(8 * D3 * s.n * s.F2 / d4 / s.G);
        s.f3 = Checked(8 * D3 * s.n * s.F3 / d4 / s.G);
        s.n1 = Checked(2 * s.n2 + s.n);
        s.L3 = RoundToStep(0.01, Checked((s.n1 + 1 - 2 * s.n3) * s.d));
        // Each length is rounded from the rounded lengths before it.
        s.L0 = RoundToStep(0.01, Checked(s.L3 + s.f3));
        s.L1 = RoundToStep(0.01, Checked(s.L0 - s.f1));
        s.L2 = RoundToStep(0.01, Checked(s.L0 - s.f2));
        s.H = RoundToStep(0.01, Checked(s.L1 - s.L2));
        const double c = Checked(D / s.d);
        const double k = Checked(Checked((4 * c - 1) / (4 * c - 4)) + Checked(0.615 / c));
        s.Tau = Checked(double(k * 8 * s.F3 * D / extendedPi / IntPower(3, s.d)));
        s.rTau = AllowableStress(s.d);
        s.safety = Checked(s.rTau / s.Tau);
        const double alpha = Checked(std::atan(Checked(double(s.d / (extendedPi * D)))));
        s.Lr = RoundLength(Checked(double(extendedPi * D * s.n1 / std::cos(alpha))));
        s.Mass = Checked(double(s.d * s.d * extendedPi * s.Lr * s.Ro / 4 / 1e9));
        s.C = Checked(d4 * s.G / 8 / D3 / s.n);
    } catch (const PluginError&) {
        s.H = 2 * s.targetH;
        s.L2 = 2 * s.targetL2;
    }
}

}  // namespace plugins::pressel
