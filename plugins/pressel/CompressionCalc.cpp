/*
 * Calculates a compression spring and supplies the coil formula for its design search. CalcSpring
 * reads dimensions, coils and forces from the shared state and writes its results back there, each
 * step using earlier ones. RunDesignSearch passes CompressionFormulas to the common spring search,
 * which gets its coil count from CompressionLengthCoils.
 */
#include "plugins/pressel/CompressionCalc.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"

#include <cmath>

namespace plugins::pressel {

using spring::Checked;
using spring::RoundLength;

CompressionCore::CompressionCore(spring::SpringTableAccess tables)
    : SpringCore(std::move(tables), spring::SpringKind::Compression) {}

void CompressionCore::CalcSpring() {
    spring::SpringState& s = state;
    try {
        const double D = s.D1 - s.d;
        const double d4 = IntPower(4, s.d);
        const double D3 = IntPower(3, D);
        s.f1 = spring::Checked(8 * D3 * s.n * s.F1 / d4 / s.G);
        s.f2 = spring::Checked(8 * D3 * s.n * s.F2 / d4 / s.G);
        s.f3 = spring::Checked(8 * D3 * s.n * s.F3 / d4 / s.G);
        s.n1 = spring::Checked(2 * s.n2 + s.n);
        // With n = 6, n2 = 1, n3 = 0.75 and d = 2, n1 is 8 and L3 is (8 + 1 - 1.5) * 2 = 15.
        s.L3 = spring::RoundedLength((s.n1 + 1 - 2 * s.n3) * s.d);
        // Each length is rounded from the rounded lengths before it.
        s.L0 = spring::RoundedLength(s.L3 + s.f3);
        s.L1 = spring::RoundedLength(s.L0 - s.f1);
        s.L2 = spring::RoundedLength(s.L0 - s.f2);
        s.H = spring::RoundedLength(s.L1 - s.L2);
        const double c = spring::Checked(D / s.d);
        // The Wahl factor for the wire's curvature: c = 5 gives 1.1875 + 0.123 = 1.3105. At c = 1
        // the first divisor is zero.
        const double k = spring::Checked(spring::Checked((4 * c - 1) / (4 * c - 4)) + spring::Checked(0.615 / c));
        s.Tau = spring::Checked(double(k * 8 * s.F3 * D / Pi / IntPower(3, s.d)));
        s.rTau = AllowableStress(s.d);
        s.safety = spring::Checked(s.rTau / s.Tau);
        const double alpha = spring::Checked(std::atan(spring::Checked(double(s.d / (Pi * D)))));
        s.Lr = spring::RoundLength(spring::Checked(double(Pi * D * s.n1 / std::cos(alpha))));
        s.Mass = spring::Checked(double(s.d * s.d * Pi * s.Lr * s.Ro / 4 / 1e9));
        s.C = spring::Checked(d4 * s.G / 8 / D3 / s.n);
    } catch (const PluginError&) {
        s.H = 2 * s.targetH;
        s.L2 = 2 * s.targetL2;
    }
}

double CompressionLengthCoils(const spring::SpringState& s, double d) {
    const double D = s.D1 - d;
    // The travel per coil left between F2 and the solid spring. L2 is this travel plus d for each
    // coil, plus the end coils' share, and the next line solves that for the coils.
    const double spring = spring::Checked(8 * s.F2 * IntPower(3, D) * s.Clearance / (IntPower(4, d) * s.G * (1 - s.Clearance)));
    return spring::Checked((s.targetL2 - (2 * s.n2 + 1 - 2 * s.n3) * d) / (spring + d));
}

const spring::SearchFormulas CompressionFormulas{&CompressionLengthCoils, false, nullptr};

spring::SearchOutcome RunDesignSearch(spring::SpringCore& core, int roundLimit) {
    return spring::RunSpringSearch(core, CompressionFormulas, roundLimit);
}

}  // namespace plugins::pressel
