/*
 * Computes the deflections, lengths, stress and mass of an extension spring and supplies the
 * formulas that fit the shared design search to it. CalcSpring reads its input from `state` and
 * writes its results back there, with later steps building on earlier ones. RunDesignSearch hands
 * the coil count and the length test to the common search through `ExtensionFormulas`.
 */
#include "plugins/tensel/ExtensionCalc.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"

#include <cmath>

namespace plugins::tensel {

using spring::Checked;

ExtensionCore::ExtensionCore(spring::SpringTableAccess tables)
    : SpringCore(std::move(tables), spring::SpringKind::Extension) {}

void ExtensionCore::SetDesignDefaults(const QString& materialName, const QString& otherMaterialName) {
    // The base defaults go first, because the lines below overwrite some of them.
    SpringCore::SetDesignDefaults(materialName, otherMaterialName);
    spring::SpringState& s = state;
    // The compression spring's end coils do not exist here.
    s.n2 = 0;
    s.n3 = 0;
    s.L_Left_Hook = 30;
    s.L_Right_Hook = 30;
    s.targetL2 = 125;
    s.targetH = 35;
}

void ExtensionCore::CalcSpring() {
    spring::SpringState& s = state;
    try {
        const double D = s.D1 - s.d;
        s.D = D;
        const double d4 = IntPower(4, s.d);
        const double D3 = IntPower(3, D);
        s.f1 = spring::Checked(8 * D3 * s.n * (s.F1 - s.F0) / d4 / s.G);
        s.f2 = spring::Checked(8 * D3 * s.n * (s.F2 - s.F0) / d4 / s.G);
        s.f3 = spring::Checked(8 * D3 * s.n * (s.F3 - s.F0) / d4 / s.G);
        // For example, n = 10, d = 2 and two hooks of 30 give 11 * 2 + 60 = 82 before rounding.
        s.L0 = spring::RoundedLength((s.n + 1) * s.d + s.L_Right_Hook + s.L_Left_Hook);
        // Each length is rounded from the rounded free length.
        s.L1 = spring::RoundedLength(s.L0 + s.f1);
        s.L2 = spring::RoundedLength(s.L0 + s.f2);
        s.L3 = spring::RoundedLength(s.L0 + s.f3);
        s.H = spring::RoundedLength(s.L2 - s.L1);
        const double c = spring::Checked(D / s.d);
        // The Wahl factor for the curvature of the wire: c = 5 gives 19 / 16 + 0.123 = 1.3105. At
        // c = 1, where D equals d, the first denominator is zero.
        const double k = spring::Checked(spring::Checked((4 * c - 1) / (4 * c - 4)) + spring::Checked(0.615 / c));
        s.Tau = spring::Checked(double(8 * k * s.F3 * D / (Pi * IntPower(3, s.d))));
        s.rTau = AllowableStress(s.d);
        s.safety = spring::Checked(s.rTau / s.Tau);
        // Close-wound: the pitch is one wire diameter. Only the working coils count, not the hooks.
        const double alpha = spring::Checked(std::atan(spring::Checked(double(s.d / (Pi * D)))));
        s.Lr = spring::RoundLength(spring::Checked(double(Pi * D * s.n / std::cos(alpha))));
        // Dividing by 1e9 turns cubic millimetres into cubic metres.
        s.Mass = spring::Checked(double(s.d * s.d * Pi * s.Lr * s.Ro / 4 / 1e9));
        s.C = spring::Checked(d4 * s.G / 8 / D3 / s.n);
    } catch (const PluginError&) {
        // Replaces H and L2 even when they were already computed before the failing step.
        s.H = 2 * s.targetH;
        s.L2 = 2 * s.targetL2;
    }
}

// Solves L2 = (n + 1) * d + hooks + n * perCoil for n. With a wanted length of 125, hooks of 30
// each, d = 5 and 5 of extension per coil, that is (125 - 60 - 5) / 10 = 6 coils.
double ExtensionLengthCoils(const spring::SpringState& s, double d) {
    const double D = s.D1 - d;
    const double perCoil = spring::Checked(8 * (s.F2 - s.F0) * IntPower(3, D) / (IntPower(4, d) * s.G));
    return spring::Checked((s.targetL2 - s.L_Right_Hook - s.L_Left_Hook - d) / (perCoil + d));
}

bool ExtensionLengthAllows(const spring::SpringState& s, double d) {
    // An exact fit is allowed: a length of 125 with 60 of hooks admits wire up to 32.5.
    return !(s.targetL2 - 2 * d < s.L_Left_Hook + s.L_Right_Hook);
}

const spring::SearchFormulas ExtensionFormulas{&ExtensionLengthCoils, true, &ExtensionLengthAllows};

spring::SearchOutcome RunDesignSearch(spring::SpringCore& core, int roundLimit) {
    return spring::RunSpringSearch(core, ExtensionFormulas, roundLimit);
}

}  // namespace plugins::tensel
