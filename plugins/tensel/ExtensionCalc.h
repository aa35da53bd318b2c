#pragma once

// The engineering of the extension spring: a close-wound spring with an initial tension F0 and two
// hooks. It shares the state, the catalogue lookups and the rounding rules with the compression spring.

#include "plugins/spring/DesignSearch.h"
#include "plugins/spring/SpringCore.h"

namespace plugins::tensel {

using spring::SpringState;

class ExtensionCore : public spring::SpringCore {
public:
    explicit ExtensionCore(spring::SpringTableAccess tables);
    // D, the extensions f1..f3 from F0 on, L0 (body of n + 1 wire diameters and both hooks), L1..L3, H,
    // Tau, rTau, the safety ratio, Lr of the working coils, Mass and C. A floating-point error sets H and
    // L2 to twice their targets and keeps what was computed before it.
    void CalcSpring() override;
    // The design form's defaults with the extension spring's hooks and wanted stroke and length.
    void SetDesignDefaults(const QString& materialName, const QString& otherMaterialName) override;
};

// Coils that give the wanted length L2 under F2: the length left by the hooks over a coil's wire
// and its extension per coil.
double ExtensionLengthCoils(const spring::SpringState& s, double d);
// The wanted length holds the body's two wire diameters and both hooks.
bool ExtensionLengthAllows(const spring::SpringState& s, double d);
extern const spring::SearchFormulas ExtensionFormulas;

// The design search of the extension spring from F3 = F0 + (F2 − F0) / (1 − δ) on.
spring::SearchOutcome RunDesignSearch(spring::SpringCore& core, int roundLimit = spring::StrokeSearchRoundLimit);

}  // namespace plugins::tensel
